/*
 * Tests the manual review note in two ways: the text lines that each print step yields, and a PDF
 * file produced by the form's print button. Both tests fill the claim window's boxes first, then
 * set the note form's Tag, which carries the provider's fields joined by ~, and its text box. The
 * claim window has to be open before the note is built, because the heading takes the patient and
 * account numbers from its boxes.
 */
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/frmPatientNotes.h"
#include "tests/claims/ClaimsFixture.h"

#include <QFile>

namespace {

// The manual review note printed from the claim window's boxes.
class ReviewNoteTest : public ClaimsTest {
protected:
    frmPatientNotes& note(frmClaim& f)
    {
        f.txtPatientID->SetText(QStringLiteral("77"));
        f.txtAcctNum->SetText(QStringLiteral("00000501"));
        f.txtFName->SetText(QStringLiteral("Jane"));
        f.txtLName->SetText(QStringLiteral("Roe"));
        f.txtHealthNum->SetText(QStringLiteral("1234567890"));
        f.txtVerCode->SetText(QStringLiteral("AB"));
        frmPatientNotes& n = FormInstance<frmPatientNotes>();
        n.Tag = QStringLiteral("Ann~Lee~1 Main St~Ottawa~ON~K1A 0B1~613-555-0100");
        n.Text1.setPlainText(QStringLiteral("Long assessment, see the times.\nSecond line."));
        return n;
    }
};

TEST_F(ReviewNoteTest, EachStepPrintsItsLinesAndTheNoteEndsTheList)
{
    frmClaim& f = openClaim();
    // Entry 0 is step 2, so index plus 2 gives the step number: the heading in steps[5] is step 7.
    const std::vector<QStringList> steps = note(f).NoteSteps();
    ASSERT_EQ(steps.size(), 9u) << "steps 2 to 10";
    EXPECT_EQ(steps[1], QStringList{"Ann Lee"});
    EXPECT_EQ(steps[3], QStringList{"Ottawa ON, K1A 0B1"});
    EXPECT_EQ(steps[4].size(), 4) << "the phone and three blank lines";
    EXPECT_EQ(steps[5].at(0), QString(29, QLatin1Char(' ')) +
                                  QStringLiteral("Manual Review Notes - PatientID: 77 (Acct #: 00000501)"));
    // The typed text is split at its line break into separate entries, then a blank line and the
    // closing sentence follow.
    EXPECT_EQ(steps[8], (QStringList{"Long assessment, see the times.", "Second line.", "",
                                     "See attached claim printout."}));
}

TEST_F(ReviewNoteTest, APdfOfTheNote)
{
    const QString file = path(QStringLiteral("note.pdf"));
    ScopedInstalledPrinters pdf(std::vector<InstalledPrinter>{InstalledPrinter(QStringLiteral("PDF"), CreatePdfPrinterDC(file))});
    frmClaim& f = openClaim();
    note(f).Command1_Click();
    ASSERT_TRUE(QFile::exists(file));
    // Command1_Click unloads the form itself once the note is printed, so n from note() dangles
    // after this call.
    EXPECT_FALSE(IsLoaded<frmPatientNotes>());
    if (qEnvironmentVariableIsSet("CV_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("CV_KEEP_PDF") + QStringLiteral("/note.pdf"));
}

}  // namespace
