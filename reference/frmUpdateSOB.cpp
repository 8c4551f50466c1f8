/*
 * Turns the text of the path box into a schedule file, has UpdateFeeSchedules store it, and shows
 * a running count meanwhile. Browse only fills the path box; cmdStart_Click resolves the text
 * through ScheduleFile, locks Start and Close, and lends the update a callback that writes to
 * lblCount. That callback sits in the global gFeeScheduleProgress and points into this window, so
 * it has to be cleared before the window goes away. The window ends by hiding itself, which leaves
 * bUpdated readable for whoever showed it.
 */
#include "reference/frmUpdateSOB.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "reference/modFeeSchedules.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace {

constexpr int kUpdateSOBWidth = 5400, kUpdateSOBHeight = 3000;

// The part after the last folder separator.
qsizetype NameStart(const QString& path)
{
    // Without a separator both searches give -1, so the result is 0 and the whole text counts as
    // the name. For "C:\sob\a.txt" the last separator is at 6 and the name starts at 7.
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1;
}

}  // namespace

frmUpdateSOB::frmUpdateSOB(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmUpdateSOB"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Update SOB"));
    Move(0, 0, kUpdateSOBWidth, kUpdateSOBHeight);
    lblNote.setText(QStringLiteral("Please insert the Schedule of Benefits (SOB) diskette that you received from OHIP, "
                                   "or hit Browse to find the SOB file that you downloaded."));
    lblNote.setWordWrap(true);
    MoveTwips(lblNote, 180, 600, 5040, 660);
    lblPath.setText(QStringLiteral("&Update From:"));
    lblPath.setBuddy(txtPath.textBox());
    MoveTwips(lblPath, 180, 1440, 1140, 255);
    txtPath.Move(1320, 1380, 3900, 315);
    MoveTwips(cmdBrowse, 1320, 2460, 1140, 375);
    MoveTwips(cmdStart, 2700, 2460, 1140, 375);
    MoveTwips(cmdClose, 4080, 2460, 1140, 375);
    for (QPushButton* b : {&cmdBrowse, &cmdStart, &cmdClose})
        b->setAutoDefault(false);
    cmdBrowse.setObjectName(QStringLiteral("cmdBrowse"));
    cmdStart.setObjectName(QStringLiteral("cmdStart"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    SetCancelButton(&cmdClose);
    MoveTwips(fra, 180, 1800, 5040, 555);
    fra.setAutoFillBackground(true);
    lblWait.setText(QStringLiteral("Please wait..."));
    lblWait.move(6, 2);
    lblCount.setObjectName(QStringLiteral("lblCount"));
    MoveTwips(lblCount, 90, 270, 4800, 255);
    // The frame carries the wait text and the count; it is visible only while cmdStart_Click runs
    // an update.
    fra.hide();

    connect(&cmdBrowse, &QPushButton::clicked, this, &frmUpdateSOB::cmdBrowse_Click);
    connect(&cmdStart, &QPushButton::clicked, this, &frmUpdateSOB::cmdStart_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmUpdateSOB::cmdClose_Click);
    connect(&txtPath, &CoolBox::KeyPress, this, &frmUpdateSOB::txtPath_KeyPress);
}

frmUpdateSOB::~frmUpdateSOB()
{
    // The callback captures this window, so a call after its destruction would reach dead labels.
    gFeeScheduleProgress = nullptr;
}

void frmUpdateSOB::Form_Load()
{
    // Half of the space left over on each axis centres the window, counted in twips like its own
    // size. Without a screen it stays at the 0, 0 set by the constructor.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - kUpdateSOBWidth) / 2,
             (PixelsToTwips(screen->geometry().height()) - kUpdateSOBHeight) / 2);
    QPalette p = fra.palette();
    p.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    fra.setPalette(p);
}

void frmUpdateSOB::Form_Activate()
{
    // Start is disabled during an update, and the window can be activated then because the update
    // lets events through.
    if (cmdStart.isEnabled())
        cmdStart.setFocus();
}

QString frmUpdateSOB::ScheduleFile(const QString& path)
{
    const qsizetype at = NameStart(path);
    static const QRegularExpression named(QStringLiteral("^.*sob.*\\..*$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Only the name part is tested, so a folder called "sob" does not count. A matching name is
    // returned without a look at the disk; a missing file shows up when the update opens it.
    if (named.match(path.mid(at).toLower()).hasMatch())
        return path;
    // A folder prefix: the first schedule its folder holds, by any case.
    QString folder = path.left(at);
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : QString(folder).replace(u'\\', u'/'));
    const QStringList found = dir.entryList({path.mid(at) + QStringLiteral("*sob*.???")}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : folder + found.first();
}

void frmUpdateSOB::cmdBrowse_Click()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Select OHIP File");
    request.filter = QStringLiteral("OHIP Files (???SOB* ???sob*);;All Files (*)");
    const std::optional<QString> chosen = Dialogs().openFile(request);
    // A cancelled dialog leaves the typed path as it was and puts the focus back on it.
    if (chosen && !chosen->isEmpty()) {
        txtPath.SetText(*chosen);
        cmdStart.setFocus();
    } else {
        txtPath.SetFocus();
    }
}

void frmUpdateSOB::txtPath_KeyPress(short& KeyAscii)
{
    // Return moves the focus on to Start; it does not begin the update.
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        cmdStart.setFocus();
    }
}

void frmUpdateSOB::cmdStart_Click()
{
    try {
        const QString file = ScheduleFile(txtPath.Text());
        if (file.isEmpty()) {
            MsgBox(QStringLiteral("This disk is not an OHIP Schedule of Benefits disk,\r\nor it is defective."),
                   vbExclamation, QStringLiteral("Error"));
            return;
        }
        // UpdateFeeSchedules processes window events between its runs of lines, so an enabled
        // Start could begin a second update inside the first, and Close could hide the window in
        // the middle of one.
        cmdStart.setEnabled(false);
        cmdClose.setEnabled(false);
        lblCount.clear();
        fra.show();
        // The count reaches the screen because the update processes events right after each call.
        gFeeScheduleProgress = [this](long processed) {
            lblCount.setText(QStringLiteral("Processed %1 codes").arg(processed));
        };
        const bool done = UpdateFeeSchedules(file, true);
        gFeeScheduleProgress = nullptr;
        bUpdated = true;
        fra.hide();
        // On false UpdateFeeSchedules has already shown its own message, so only success is
        // announced here.
        if (done)
            MsgBox(QStringLiteral("Successfully updated %1 service codes.\r\n(%2 terminated codes.)\r\n"
                                  "%3 new codes were added,\r\n%4 codes' fees were changed.")
                       .arg(gCodesProcessed)
                       .arg(gCodesTerminated)
                       .arg(gCodesAdded)
                       .arg(gCodesChanged),
                   vbInformation, QStringLiteral("Finished"));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdStart_Click"));
    }
    // Both the normal path and the caught error arrive here, so the callback and the buttons are
    // restored either way. The early return for a missing schedule happens before any of them is
    // touched.
    gFeeScheduleProgress = nullptr;
    cmdStart.setEnabled(true);
    cmdClose.setEnabled(true);
    if (bUpdated)
        Hide();
}

void frmUpdateSOB::cmdClose_Click()
{
    bUpdated = false;
    Hide();
}
