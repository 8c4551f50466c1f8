/*
 * Builds the import window and carries a chosen file through to a result message. A click reaches
 * cmdBrowse_Click, which asks for a path and picks the import by button index. A patient import
 * reads the file into lines, parses them, stops if the file was refused or found empty, then hands
 * the parsed records to ApplyPatientImport and shows what came back. The billing import takes a
 * similar path but stores nothing if a single line is listed as wrong. The code here sets the
 * order of these steps and what the user is told.
 */
#include "exchange/imports/frmUpdate.h"

#include "appointments/book/BookProviders.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "claims/entry/ClaimListsReload.h"
#include "exchange/imports/BillingImport.h"
#include "exchange/imports/PatientImport.h"
#include "platform/AppError.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <functional>

namespace {

// Sizes and places are in twips. The lowest import button ends at 3720 + 375 = 4095 and the Close
// button runs from 4200 to 4545, which fits the height of 4725.
constexpr int kWidth = 3630, kHeight = 4725;
constexpr int kButtonWidth = 1575, kButtonHeight = 375;
constexpr int kProgressStep = 16;

// The index is more than a place in the table: it is the key in cmdBrowse, it selects the import
// in cmdBrowse_Click and the file type in BrowseRequest, and the constructor disables a button by
// it. Renumbering a row means changing those places too.
struct BrowseButton {
    int index;
    const char* caption;
    int left, top, width;
};

// Two columns start at 240 and 1800, with rows 360 apart. The last button spans both columns: 1800
// + 1575 - 240 = 3135.
const BrowseButton kButtons[] = {
    {0, "Service Codes", 240, 1080, kButtonWidth},
    {1, "Diagnostic Codes", 240, 1440, kButtonWidth},
    {2, "MOH Offices", 240, 1800, kButtonWidth},
    {3, "Speciality Codes", 240, 2160, kButtonWidth},
    {4, "Patient Profile", 1800, 1080, kButtonWidth},
    {5, "Province Codes", 1800, 1440, kButtonWidth},
    {6, "ServiceCode REQ's", 1800, 1800, kButtonWidth},
    {7, "Import &Quorrin", 240, 2640, kButtonWidth},
    {8, "&Import MediTech", 1800, 2640, kButtonWidth},
    {9, "Import &Fenwicke", 240, 3360, kButtonWidth},
    {10, "Import MediTech BP", 1800, 3000, kButtonWidth},
    {11, "Import Northvalley", 240, 3000, kButtonWidth},
    {12, "Import Billing/Pat.csv", 240, 3720, 3135},
};

const QString kWindowTitle = QStringLiteral("Import Patient Demographics");
const QString kBillingTitle = QStringLiteral("Import Billing");

// The whole file as lines; nullopt after telling why it could not be read.
std::optional<ImportText> ReadImportFile(const QString& path)
{
    // Opened without QIODevice::Text, so line ends reach ReadImportText as they stand in the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportError(AppError(53, QStringLiteral("The file cannot be read: ") + file.errorString()), path);
        return std::nullopt;
    }
    QString why;
    std::optional<ImportText> text = ReadImportText(file, &why);
    // The failure is reported here and nullopt passed on, so the callers just return without a
    // message of their own.
    if (!text)
        ReportError(AppError(57, QStringLiteral("The file cannot be read: ") + why), path);
    return text;
}

// Whether the file was refused as no export of its kind, after saying so.
bool Refused(const QString& path, const std::optional<QString>& reason, const ImportText& text,
             const QString& title = kWindowTitle)
{
    // The reason is both flag and text: nullopt means the file was accepted, and it may be
    // dereferenced only past this test.
    if (!reason)
        return false;
    MsgBox(RefusedFileText(path, *reason, text.lines), vbExclamation, title);
    return true;
}

// Whether the file holds nothing to import, after saying so: a plain fact for the user, no program error.
bool Empty(const QString& path, bool empty, const QString& title = kWindowTitle)
{
    if (!empty)
        return false;
    MsgBox(QStringLiteral("The file ") + path + QStringLiteral(" is empty; nothing was imported."), vbExclamation,
           title);
    return true;
}

// source: the import procedure the error dialog names.
void ShowPatientResult(const PatientImportResult& r, const QString& source)
{
    // The two failures are tested first and return, so "Finished" is shown only for an import that
    // went through.
    if (r.fatal) {
        ReportError(AppError(vbErrInvalidCall, *r.fatal, source),
                    QStringLiteral("Nothing was imported."));
        return;
    }
    // This failure belongs to a line of the file: a failedLine of 12 puts "Line #:12" above the
    // note that nothing was imported.
    if (r.error) {
        ReportError(*r.error, QStringLiteral("Line #:") + QString::number(r.failedLine) +
                                  QStringLiteral("\r\nNothing was imported: the file can be imported again."));
        return;
    }
    // Listed lines do not stop a patient import. The user sees them first and then the counts of
    // patients added and updated.
    if (!r.listed.empty())
        MsgBox(QStringLiteral("These lines were not imported:\r\n\r\n") + ListedLinesText(r.listed), vbExclamation,
               kWindowTitle);
    MsgBox(PatientImportFinishedText(r.added, r.updated), vbInformation, QStringLiteral("Finished"));
}

}  // namespace

frmUpdate::frmUpdate(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmUpdate"));
    SetCaption(kWindowTitle);
    SetBorderStyle(vbFixedSingle);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    DrawTitleBand(this, QStringLiteral("Update"));
    SetClientSize(kWidth, kHeight);
    // Centring reads Width() and Height(), so it must follow SetClientSize. Without a primary
    // screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);

    lblInstructions.setObjectName(QStringLiteral("lblInstructions"));
    MoveTwips(lblInstructions, 240, 720, 1695, 255);
    lblCount.setObjectName(QStringLiteral("lblCount"));
    lblCount.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MoveTwips(lblCount, 2160, 720, 1215, 240);

    // The etched separator: a shadow line over a highlight line.
    Line1.setFrameStyle(QFrame::HLine | QFrame::Plain);
    Line2.setFrameStyle(QFrame::HLine | QFrame::Plain);
    {
        // palette() gives a const reference, so the colour is changed in a copy that is then set
        // back. A plain QFrame line is drawn in the WindowText colour.
        QPalette dark = Line1.palette();
        dark.setColor(QPalette::WindowText, VbColorToQColor(vbButtonShadow));
        Line1.setPalette(dark);
        QPalette light = Line2.palette();
        light.setColor(QPalette::WindowText, VbColorToQColor(vb3DHighlight));
        Line2.setPalette(light);
    }
    // Line1 covers 960 to 975 and Line2 starts at 975, so the two touch and look like one groove.
    MoveTwips(Line1, 240, 960, 3120, 15);
    MoveTwips(Line2, 240, 975, 3120, 15);

    // The panel lies beneath the seven disabled buttons that share its place.
    Panel1.setObjectName(QStringLiteral("Panel1"));
    // Without this the panel would not fill itself with the Window colour set below.
    Panel1.setAutoFillBackground(true);
    {
        QPalette tip = Panel1.palette();
        tip.setColor(QPalette::Window, VbColorToQColor(vbInfoBackground));
        Panel1.setPalette(tip);
    }
    // The height reaches from the first button row to the foot of the fourth: 1080 + 1455 = 2160 +
    // 375 = 2535.
    MoveTwips(Panel1, 240, 1080, 3135, 1455);
    Image1.setObjectName(QStringLiteral("Image1"));
    MoveTwips(Image1, 240, 1080, 3135, 1455);

    for (const BrowseButton& b : kButtons) {
        auto* button = cmdBrowse.Add(b.index, new QPushButton(QString::fromUtf8(b.caption), this));
        button->setObjectName(QStringLiteral("cmdBrowse"));
        // In a dialog a push button is auto-default unless told otherwise, and Enter could then
        // start an import.
        button->setAutoDefault(false);
        MoveTwips(button, b.left, b.top, b.width, kButtonHeight);
        if (b.index <= 6)
            button->setEnabled(false);
        // Keeps the button above Panel1 and Image1, which cover the same rectangle as the first
        // four rows.
        button->raise();
        // The lambda outlives the loop, so it captures its own copy of the index.
        const int index = b.index;
        connect(button, &QPushButton::clicked, this, [this, index] { cmdBrowse_Click(index); });
    }

    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdClose.setAutoDefault(false);
    MoveTwips(cmdClose, 2235, 4200, 1125, 345);
    SetCancelButton(&cmdClose);
    connect(&cmdClose, &QPushButton::clicked, this, &frmUpdate::cmdClose_Click);
}

FileDialogRequest frmUpdate::BrowseRequest(int index, const QString& caption)
{
    // Only indexes 8 and 12 have a file type of their own; the rest take text files. Index 10 with
    // the caption "Import MediTech BP" gives the title "Select 'Import MediTech BP' File" and the
    // suffix TXT.
    FileDialogRequest request;
    request.title = QStringLiteral("Select '") + caption + QStringLiteral("' File");
    if (index == 8) {
        request.filter = QStringLiteral("Data Files (*.dat);;All Files (*)");
        request.defaultSuffix = QStringLiteral("DAT");
    } else if (index == 12) {
        request.filter = QStringLiteral("Data Files (*.csv);;All Files (*)");
        request.defaultSuffix = QStringLiteral("CSV");
    } else {
        request.filter = QStringLiteral("Text Files (*.txt);;All Files (*)");
        request.defaultSuffix = QStringLiteral("TXT");
    }
    return request;
}

QString frmUpdate::CutLeft(QString& text, int count)
{
    // The leading :: picks the free function. Without it the name would find this member again and
    // recurse without end. The text is passed by reference, so the caller's string can change.
    return ::CutLeft(text, count);
}

void frmUpdate::cmdBrowse_Click(int Index)
{
    const std::optional<QString> chosen = Dialogs().openFile(BrowseRequest(Index, cmdBrowse[Index].text()));
    // No path, or an empty one, ends the click with nothing read and no message.
    if (!chosen || chosen->isEmpty())
        return;
    switch (Index) {
    case 7:
        ImportPatients(*chosen);
        break;
    case 8:
        ImportMeditech(*chosen);
        break;
    case 9:
        ImportFenwicke(*chosen);
        break;
    case 10:
        ImportMeditechPB(*chosen);
        break;
    case 11:
        ImportNorthvalley(*chosen);
        break;
    case 12:
        ImportLarchmeade(*chosen);
        break;
    // Indexes 0 to 6 have no import. Their buttons are disabled, so a click does not bring them
    // here.
    default:
        break;
    }
}

void frmUpdate::cmdClose_Click()
{
    Unload();
}

void frmUpdate::ShowCount(long added)
{
    // setText only schedules a paint for the event loop, which does not run during the import,
    // hence the direct repaint after it.
    lblCount.setText(QString::number(added));
    // Repainted only: no events may run while the import holds the write lock.
    lblCount.repaint();
}

void frmUpdate::ImportPatients(const QString& path)
{
    const std::optional<ImportText> text = ReadImportFile(path);
    if (!text)
        return;
    const ParsedPatients parsed = ReadHeaderDefinedPatients(*text);
    // The || stops at the first true test, so the user gets one message at most, and a refusal
    // wins over emptiness.
    if (Refused(path, parsed.refused, *text) || Empty(path, parsed.empty))
        return;
    // A warning only: the import goes on with what was parsed.
    if (parsed.tooManyHeaders)
        MsgBox(QStringLiteral("Too many column headers!"), vbCritical);
    ShowPatientResult(ApplyPatientImport(parsed), QStringLiteral("ImportPatients"));
}

namespace {

// Shared by the four fixed-column imports, which differ in the layout kind and in the source name
// shown for a fatal result. ShowCount is private to the window, so the callers pass it in as the
// progress callback.
void RunFixedImport(frmUpdate& window, const QString& path, FixedLayoutKind kind, const QString& source,
                    const std::function<void(long)>& progress)
{
    const std::optional<ImportText> text = ReadImportFile(path);
    if (!text)
        return;
    const ParsedPatients parsed = ReadFixedColumnPatients(*text, kind);
    if (Refused(path, parsed.refused, *text) || Empty(path, parsed.empty))
        return;
    PatientImportHooks hooks;
    // Layouts without these rules get empty hooks, so lblCount keeps its text throughout their
    // import.
    if (FixedLayoutOf(kind).meditechRules) {
        hooks.progress = progress;
        hooks.progressStep = kProgressStep;
    }
    const PatientImportResult r = ApplyPatientImport(parsed, hooks);
    // The running count is cleared before the result box opens. After a failure the last count
    // stays visible.
    if (FixedLayoutOf(kind).meditechRules && !r.error && !r.fatal)
        window.lblCount.setText(QString());
    ShowPatientResult(r, source);
}

}  // namespace

void frmUpdate::ImportMeditech(const QString& path)
{
    RunFixedImport(*this, path, FixedLayoutKind::Meditech, QStringLiteral("ImportMeditech"),
                   [this](long n) { ShowCount(n); });
}

void frmUpdate::ImportMeditechPB(const QString& path)
{
    RunFixedImport(*this, path, FixedLayoutKind::MeditechPB, QStringLiteral("ImportMeditechPB"),
                   [this](long n) { ShowCount(n); });
}

void frmUpdate::ImportNorthvalley(const QString& path)
{
    RunFixedImport(*this, path, FixedLayoutKind::Northvalley, QStringLiteral("ImportNorthvalley"),
                   [this](long n) { ShowCount(n); });
}

void frmUpdate::ImportFenwicke(const QString& path)
{
    RunFixedImport(*this, path, FixedLayoutKind::Fenwicke, QStringLiteral("ImportFenwicke"),
                   [this](long n) { ShowCount(n); });
}

void frmUpdate::ImportLarchmeade(const QString& path)
{
    const std::optional<ImportText> text = ReadImportFile(path);
    // The text check runs on the raw lines before parsing, so ReadHospitalBilling is not given a
    // file that NotTextReason turned down.
    if (!text || Refused(path, NotTextReason(*text), *text, kBillingTitle))
        return;
    const ParsedBilling parsed = ReadHospitalBilling(*text);
    // Emptiness is tested before refusal here, the reverse of the patient imports.
    if (Empty(path, parsed.empty, kBillingTitle) || Refused(path, parsed.refused, *text, kBillingTitle))
        return;
    if (parsed.fatal) {
        ReportError(AppError(vbErrInvalidCall, *parsed.fatal, QStringLiteral("ImportLarchmeade")),
                    QStringLiteral("Nothing was imported."));
        return;
    }
    // Unlike a patient import, which skips listed lines and goes on, one listed line stops the
    // whole billing file before ApplyHospitalBilling is called. The corrected file can therefore
    // be imported again in full.
    if (!parsed.listed.empty()) {
        MsgBox(QStringLiteral("Nothing was imported. Correct these lines of the export and import the file again.") +
                   QStringLiteral("\r\n\r\n") + ListedLinesText(parsed.listed),
               vbExclamation, kBillingTitle);
        return;
    }
    const BillingImportResult r = ApplyHospitalBilling(parsed);
    if (r.error) {
        ReportError(*r.error, QStringLiteral("Line #:") + QString::number(r.failedLine) +
                                  QStringLiteral("\r\nNothing was imported: the file can be imported again."));
        return;
    }
    // Reached only when the billing was applied without error, so the open lists are not reloaded
    // after a failed import.
    ReloadClaimLists();
    // Providers the file named and the office had not are new columns of the book.
    AppBookProvidersChanged();
    MsgBox(BillingFinishedText(r), vbInformation, QStringLiteral("Finished"));
}

void OpenImportWindow()
{
    // The try covers both getting the window and showing it, so no exception from either reaches
    // the caller.
    try {
        FormInstance<frmUpdate>().Show(vbModal);
    } catch (...) {
        // The hotkey ignores a window that cannot be shown.
    }
}
