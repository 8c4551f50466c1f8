/*
 * Prints the covering note for a claim: the user types the text, and Print sends it with the
 * provider's and the patient's details. NoteSteps builds the page as groups of lines from Tag, the
 * claim window and Text1. Command1_Click prints those groups in order and counts them, so that an
 * error message can name the group that failed. Tag and the claim window's fields have to be
 * filled in before Print is pressed, since they are read at that moment.
 */
#include "printing/frmPatientNotes.h"

#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "platform/Dialogs.h"
#include "platform/printer/Printer.h"

#include "core/controls/Twips.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

frmPatientNotes::frmPatientNotes(QWidget* parent) : Form(parent)
{
    SetCaption(QStringLiteral("Manual Review Note"));
    SetBorderStyle(vbFixedDialog);
    // No control box: the window is left by Print or Cancel.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    SetClientSize(6630, 3075);
    Frame1.setFrameShape(QFrame::StyledPanel);
    MoveTwips(Frame1, 0, 0, 6615, 2535);
    MoveTwips(Text1, 120, 120, 6375, 2295);
    Text1.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MoveTwips(Command1, 3720, 2640, 1335, 375);
    MoveTwips(Command2, 5160, 2640, 1335, 375);
    SetCancelButton(&Command2);
    connect(&Command1, &QPushButton::clicked, this, &frmPatientNotes::Command1_Click);
    connect(&Command2, &QPushButton::clicked, this, &frmPatientNotes::Command2_Click);
    // The position is worked out from the window's own size, so this has to follow SetClientSize.
    // With no primary screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
}

std::vector<QStringList> frmPatientNotes::NoteSteps() const
{
    QStringList field = Tag.split(QLatin1Char('~'));
    // A provider without a phone or address still gets the note, with the field empty.
    while (field.size() < 7)
        field << QString();
    const frmClaim& claim = FormInstance<frmClaim>();
    const QString blank;
    // An empty note still gives one empty line, because split returns a list holding one empty
    // string.
    QStringList note = Text1.toPlainText().split(QLatin1Char('\n'));
    note << blank << QStringLiteral("See attached claim printout.");
    return {
        {QLocale().toString(Today(), QLocale::LongFormat), blank, blank},
        {field[0] + QLatin1Char(' ') + field[1]},
        {field[2]},
        {field[3] + QLatin1Char(' ') + field[4] + QStringLiteral(", ") + field[5]},
        {field[6], blank, blank, blank},
        {QString(29, QLatin1Char(' ')) + QStringLiteral("Manual Review Notes - PatientID: ") +
             claim.txtPatientID->Text() + QStringLiteral(" (Acct #: ") + claim.txtAcctNum->Text() + QLatin1Char(')'),
         blank, blank, blank},
        {QStringLiteral("Patient: ") + claim.txtFName->Text() + QLatin1Char(' ') + claim.txtLName->Text()},
        {QStringLiteral("Health#: ") + claim.txtHealthNum->Text() + QLatin1Char(' ') + claim.txtVerCode->Text()},
        // The typed note keeps its own line breaks.
        note,
    };
}

QStringList frmPatientNotes::NoteLines() const
{
    QStringList lines;
    for (const QStringList& step : NoteSteps())
        lines << step;
    return lines;
}

namespace {

// Throws away the printer's unfinished document; a printer that cannot be reached has none.
void AbandonDocument()
{
    try {
        Printer().KillDoc();
    } catch (const std::exception&) {
    }
}

}  // namespace

void frmPatientNotes::Command1_Click()
{
    // The number quoted in the error message: 0 while the lines are built and the printer is
    // fetched, 1 while the document is prepared, 2 to 10 for the nine groups of NoteSteps, 11 for
    // EndDoc. A failure in the "Patient:" line, the seventh group, is quoted as PatReview [8].
    int step = 0;
    try {
        const std::vector<QStringList> steps = NoteSteps();
        PrinterObject& printer = Printer();
        step = 1;
        printer.KillDoc();
        printer.DocumentTitle = QStringLiteral("Manual Review Note");
        for (size_t i = 0; i < steps.size(); ++i) {
            step = int(i) + 2;
            for (const QString& line : steps[i])
                printer.Print(line);
        }
        step = 11;
        printer.EndDoc();
        step = 12;
    } catch (const std::exception&) {
        AbandonDocument();
        MsgBox(QStringLiteral("There was an error. Please contact technical support.\r\n\r\nPlease Quote: PatReview [") +
                   QString::number(step) + QLatin1Char(']'),
               vbCritical);
    }
    // Reached after a failed print as well, so the window closes once the message has been
    // answered.
    Unload();
}

void frmPatientNotes::Command2_Click()
{
    Unload();
}
