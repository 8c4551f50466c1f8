#include "printing/frmPatientNotes.h"

#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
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
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
}

QStringList frmPatientNotes::NoteLines() const
{
    QStringList field = Tag.split(QLatin1Char('~'));
    while (field.size() < 7)
        field << QString();
    const frmClaim& claim = FormInstance<frmClaim>();
    QStringList lines;
    lines << QLocale().toString(Today(), QLocale::LongFormat) << QString() << QString();
    lines << field[0] + QLatin1Char(' ') + field[1] << field[2]
          << field[3] + QLatin1Char(' ') + field[4] + QStringLiteral(", ") + field[5];
    lines << field[6] << QString() << QString() << QString();
    lines << QString(29, QLatin1Char(' ')) + QStringLiteral("Manual Review Notes - PatientID: ") +
                 claim.txtPatientID->Text() + QStringLiteral(" (Acct #: ") + claim.txtAcctNum->Text() +
                 QLatin1Char(')');
    lines << QString() << QString() << QString();
    lines << QStringLiteral("Patient: ") + claim.txtFName->Text() + QLatin1Char(' ') + claim.txtLName->Text();
    lines << QStringLiteral("Health#: ") + claim.txtHealthNum->Text() + QLatin1Char(' ') + claim.txtVerCode->Text();
    // The typed note keeps its own line breaks.
    lines << Text1.toPlainText().split(QLatin1Char('\n'));
    lines << QString() << QStringLiteral("See attached claim printout.");
    return lines;
}

void frmPatientNotes::Command1_Click()
{
    int step = 0;
    try {
        PrinterObject& printer = Printer();
        step = 1;
        printer.KillDoc();
        step = 2;
        for (const QString& line : NoteLines())
            printer.Print(line);
        step = 11;
        printer.EndDoc();
        step = 12;
    } catch (const std::exception& e) {
        Printer().KillDoc();
        ReportError(e, QStringLiteral("Manual Review Note\r\nStep: ") + QString::number(step));
    }
    Unload();
}

void frmPatientNotes::Command2_Click()
{
    Unload();
}
