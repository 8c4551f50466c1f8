/*
 * Drives the list of faulty claims through its buttons and checks the outcome in the grid, the
 * claim entry window, the recorded dialogs and the recorded print job. The fixture's helpers put
 * rows straight into the grid, so no claim has to fail first. Row 0 holds the headers and claims
 * start at row 1, so the buttons act on whichever row SetRow made current. Emptying the list
 * unloads the window, which the tests detect with IsLoaded rather than through the old reference.
 */
#include "claims/entry/frmClaim.h"
#include "claims/history/frmClaimErrors.h"
#include "tests/claims/HistoryFixture.h"
#include "tests/support/PrintedLayout.h"

namespace {

class ClaimErrorsTest : public HistoryTest {
protected:
    // The window with one row per entry: problem, patient id and the last name.
    frmClaimErrors& filled(const QList<QStringList>& claims)
    {
        frmClaimErrors& f = FormInstance<frmClaimErrors>();
        for (const QStringList& cells : claims)
            f.gridClaims.AddItem(cells.join(QLatin1Char('\t')));
        return f;
    }
    static QStringList row(const QString& problem, const QString& lastName = QStringLiteral("Doe"))
    {
        // Thirteen cells in the grid's column order. Cell 1 is the patient ID, where "0" means
        // that no patient is known, cell 9 the service date, and cell 11 the facility that some
        // tests fill in.
        return {problem, "0", "Jane", lastName, "1234567890", "", "A007A", "1", "401", "2006/01/10", "", "", ""};
    }
    static QStringList problems(const frmClaimErrors& f)
    {
        QStringList out;
        // Starts at 1 to skip the header row.
        for (int r = 1; r < f.gridClaims.Rows(); ++r)
            out << f.gridClaims.TextMatrix(r, 0);
        return out;
    }
};

TEST_F(ClaimErrorsTest, TheListHasItsThirteenColumnsAndStartsEmpty)
{
    frmClaimErrors& f = FormInstance<frmClaimErrors>();
    EXPECT_EQ(f.Caption(), QStringLiteral("Claim Errors"));
    // The header row is counted, so an empty list has one row, not none.
    EXPECT_EQ(f.gridClaims.Rows(), 1);
    EXPECT_EQ(f.gridClaims.Cols(), 13);
    EXPECT_EQ(f.gridClaims.TextMatrix(0, 0), QStringLiteral("Problem"));
    EXPECT_EQ(f.gridClaims.TextMatrix(0, 12), QStringLiteral("Admit Date"));
    EXPECT_EQ(f.gridClaims.ColWidth(0), 2100);
    EXPECT_EQ(f.gridClaims.ColWidth(7), 450);
    EXPECT_EQ(f.gridClaims.RowHeight(0), 510);
    EXPECT_EQ(f.WindowState(), vbMaximized);
}

TEST_F(ClaimErrorsTest, DeleteRemovesTheCurrentRowAndTheLastRowClosesTheList)
{
    frmClaimErrors& f = filled({row("one"), row("two"), row("three")});
    // With the header current, neither Delete nor Edit may take a row, so all three must still be
    // there.
    f.gridClaims.SetRow(0);
    f.cmdDelete.click();
    f.cmdEdit.click();
    EXPECT_EQ(problems(f).size(), 3) << "the header row current does nothing";

    f.gridClaims.SetRow(2);
    f.cmdDelete.click();
    EXPECT_EQ(problems(f), (QStringList{"one", "three"}));
    f.gridClaims.SetRow(1);
    f.cmdDelete.click();
    EXPECT_EQ(problems(f), QStringList{"three"});
    // Only "three" is left, so this deletion empties the list and unloads the window.
    f.gridClaims.SetRow(1);
    f.cmdDelete.click();
    EXPECT_FALSE(IsLoaded<frmClaimErrors>()) << "the only row closes the list, without a question";
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimErrorsTest, EditClaimMovesTheRowIntoTheClaimWindow)
{
    // The stored name differs from the row's Jane Doe, so finding Ann in the claim window proves
    // that the patient was read from the table and not copied from the grid.
    exec("Insert Into patients (PatientID, FName, LName, HealthNum) Values (42, 'Ann', 'Ray', '1234567897')");
    QStringList stored = row("stored");
    stored[1] = "42";
    stored[11] = "5678";
    QStringList unknown = row("unknown");
    // An empty ID cell must be treated like the "0" in the row called "typed".
    unknown[1] = "";
    frmClaimErrors& f = filled({stored, row("typed"), unknown});
    f.gridClaims.SetRow(1);
    f.cmdEdit.click();
    frmClaim& claim = FormInstance<frmClaim>();
    EXPECT_EQ(claim.tabClaims.Tab(), frmClaim::tabEntry);
    EXPECT_EQ(claim.txtPatientID->Text(), "42") << "looked up by its number";
    EXPECT_TRUE(claim.bPatientShown);
    EXPECT_EQ(claim.txtFName->Text(), "Ann");
    EXPECT_EQ(claim.txtServiceCode[0].Text(), "A007A");
    EXPECT_EQ(claim.txtDiagCode[0].Text(), "401");
    EXPECT_EQ(claim.txtNumServ[0].Text(), "1");
    EXPECT_EQ(claim.txtServiceDate[0].Text(), "2006/01/10");
    EXPECT_EQ(claim.txtFacility->Text(), "5678");
    // Edit removes the row it moved, so the next claim becomes row 1 and the loop below can pick
    // row 1 each time.
    EXPECT_EQ(problems(f), (QStringList{"typed", "unknown"}));

    // Patient ID 0, or none: the names and the health number instead.
    for (const char* problem : {"typed", "unknown"}) {
        // The same claim window is filled again. After the first claim left patient 42 and
        // facility 5678 in it, each pass must also clear what the new row does not supply.
        f.gridClaims.SetRow(1);
        ASSERT_EQ(f.gridClaims.TextMatrix(1, 0), QString::fromLatin1(problem));
        f.cmdEdit.click();
        EXPECT_EQ(claim.txtPatientID->Text(), "") << problem;
        EXPECT_FALSE(claim.bPatientShown) << problem;
        EXPECT_EQ(claim.txtFName->Text(), "Jane") << problem;
        EXPECT_EQ(claim.txtLName->Text(), "Doe") << problem;
        EXPECT_EQ(claim.txtHealthNum->Text(), "1234567890") << problem;
        EXPECT_EQ(claim.txtFacility->Text(), "") << problem;
    }
    EXPECT_FALSE(IsLoaded<frmClaimErrors>()) << "the only row closes the list";
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimErrorsTest, TheCloseBoxAsksAndTheCloseButtonDoesNot)
{
    frmClaimErrors& f = filled({row("one")});
    f.Show();
    // The answer is set before the unload, because the question is asked and answered inside that
    // call.
    dialogs->answer(vbNo);
    // vbFormControlMenu stands for the window's close box. A No makes Unload return false and
    // keeps the window loaded.
    EXPECT_FALSE(f.Unload(vbFormControlMenu));
    EXPECT_TRUE(IsLoaded<frmClaimErrors>());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, QStringLiteral("You still have some claims with errors.\r\nYou will lose them if you "
                                                   "close this window.\r\n\r\nAre you sure?"));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Claims"));
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbExclamation);
    dialogs->answer(vbYes);
    EXPECT_TRUE(f.Unload(vbFormControlMenu));

    frmClaimErrors& again = filled({row("one")});
    // Forgets the question asked above, so that the empty list at the end speaks for the Close
    // button alone.
    dialogs->clear();
    again.cmdClose.click();
    EXPECT_FALSE(IsLoaded<frmClaimErrors>());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ClaimErrorsTest, PrintHasOneRecordBetweenRulesAndTheCount)
{
    // Facility, phone and referring doctor are each filled in just one of the three records, so
    // the counts below can show that an empty field prints no label.
    QStringList facility = row("No such service code", "Roe");
    facility[frmClaimErrors::colFacility] = "1234";
    QStringList phone = row("Missing health number", "Poe");
    phone[frmClaimErrors::colPhone] = "416-555-1234";
    phone[frmClaimErrors::colRefDoc] = "123456";
    frmClaimErrors& f = filled({row("Unknown patient"), facility, phone});
    f.cmdPrint.click();
    const RecordedDocument& doc = printed();
    ASSERT_TRUE(doc.ended);
    EXPECT_EQ(doc.title, QStringLiteral("Claim Errors")) << "what a PDF file of it is named by";
    QStringList texts;
    size_t rules = 0;
    for (const RecordedPage& page : doc.pages) {
        texts << page.texts();
        // Rules are recorded as rectangles and added up over all pages.
        rules += page.itemsOfKind(RecordedItem::Rectangle).size();
    }
    // One rule above the first record and one after each of the three makes four.
    EXPECT_EQ(rules, 4u);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains(QStringLiteral("3 error(s).")));
    for (const char* t : {"Claim Errors", "During Palm HotSync", "Problem: Unknown patient", "Number of Services",
                          "Health Num.", "Fac. Num.", "1234", "Admit Date", "Phone", "416-555-1234", "Ref. Doc.",
                          "123456", "Page 1"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t << "\n" << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("Fac. Num.")), 1) << "only the record with a facility";
    EXPECT_EQ(texts.count(QStringLiteral("Phone")), 1);
    // The count follows the last rule.
    const RecordedPage& last = doc.pages.back();
    // The count must stand on the last page, and strictly below every rule there.
    const int countY = last.findText(QStringLiteral("3 error(s)."))->y;
    for (const RecordedItem* rule : last.itemsOfKind(RecordedItem::Rectangle))
        EXPECT_LT(rule->y, countY);
}

TEST_F(ClaimErrorsTest, PrintKeepsTheLongestValuesApartAndItsNumbersAndDatesWhole)
{
    recorder->setMeasuresWithFonts(true);
    // One long value for every column, so that neighbouring fields have the least room between
    // them.
    const QStringList longest = {"The service code is not valid on the date of service for this provider's specialty",
                                 "99999999", kLongFirstName, kLongLastName, "123456789012", "(905) 555-0199 x1234",
                                 "E078A", "99", "401", "2026/12/31", "654321", "1234", "2026/12/24"};
    // Two identical records also bring the end of one up against the start of the next.
    frmClaimErrors& f = filled({longest, longest});
    f.cmdPrint.click();
    // LayoutProblems returns its findings as text, so an empty string means none. The listed
    // strings have to appear whole; the problem text and the names are not among them.
    EXPECT_EQ(LayoutProblems(printed(), recorder->metrics(),
                             {"Patient ID", "99999999", "Number of Services", "Health Num.", "123456789012",
                              "Service Date", "2026/12/31", "Admit Date", "2026/12/24", "(905) 555-0199 x1234"},
                             QStringLiteral("claim errors")),
              "");
    const RecordedItem* number = printed().pages.at(0).findText(QStringLiteral("Page 1"));
    const RecordedItem* line = printed().pages.at(0).findText(QStringLiteral("Patient ID"));
    ASSERT_TRUE(number && line);
    EXPECT_EQ(number->font.height, line->font.height) << "the page number in the body font, not the heading's";
}

TEST_F(ClaimErrorsTest, TheListFillsTheWindowBelowTheButtons)
{
    frmClaimErrors& f = filled({row("one")});
    f.Show();
    // The window opens maximized, so it is made normal before a size is set.
    f.SetWindowState(vbNormal);
    f.SetClientSize(9000, 6000);
    EXPECT_EQ(f.gridClaims.Top(), 600);
    EXPECT_EQ(f.gridClaims.Width(), 9000);
    // The grid starts 600 twips down, so a client height of 6000 leaves 5400.
    EXPECT_EQ(f.gridClaims.Height(), 5400);
    f.SetClientSize(900, 1000);
    // Neither side shrinks below 1200 twips: the width would be 900 and the height 1000 - 600 =
    // 400, and both are held at 1200.
    EXPECT_EQ(f.gridClaims.Width(), 1200);
    EXPECT_EQ(f.gridClaims.Height(), 1200);
    f.cmdClose.click();
}

}  // namespace
