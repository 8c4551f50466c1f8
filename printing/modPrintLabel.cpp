/*
 * Drives an external label program over a conversation link or, as the other way out, makes a
 * backup label printer current and later hands the former one back. ConnectLabelProgram looks up
 * the install folder in the registry and fills the globals that name the program; commands then go
 * through LabelPrograms(), and opening, setting text and printing are each followed by a poll for
 * ready. LabelProgramStarted carries over from connecting to closing, so a program that was
 * already running is left open. BackupLabelJob wraps the change of printer and undoes it in its
 * destructor.
 */
#include "printing/modPrintLabel.h"

#include <exception>

#include "core/WindowLook.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/labelprog/LabelProgram.h"
#include "platform/printer/Printer.h"
#include "printing/frmBackupDymo.h"

#include <QApplication>
#include <QGuiApplication>

QString LabelProgramFolder;
bool LabelProgramIsNewer = false;
QString LabelProgramExe;
QString LabelDdeApp;
bool LabelProgramStarted = false;
QString LabelBackupPrinter;
QString LabelPreviousPrinter;

// FirstInstallPath reads only the rows whose flag matches; among those the first one with a path
// wins, so the order of the rows is a priority.
const LabelProgramKey LabelProgramKeys[4] = {
    {"Software\\Dymo-CoStar\\LabelWriter", true},
    {"Software\\Dymo\\LabelWriter", true},
    {"Software\\CoStar\\Easy Suite", false},
    {"Software\\Dymo\\Dymo LabelWriter", false},
};

namespace {

const QString Topic = QStringLiteral("System");
// One turn of the polling loops.
constexpr int PollMs = 50;

// InstallPath under one key, without the terminating NUL the store hands back.
QString InstallPathUnder(const char* key)
{
    const QVariant value = GetRegistryValue(HKEY_LOCAL_MACHINE, QString::fromLatin1(key), QStringLiteral("InstallPath"));
    if (value.metaType().id() != QMetaType::QString)
        return QString();
    QString path = value.toString();
    // WithSeparator looks at the last character: a NUL left there would hide an ending separator
    // and end up inside the path of the program to launch.
    while (path.endsWith(QChar(0)))
        path.chop(1);
    return path;
}

QString FirstInstallPath(bool newer)
{
    for (const LabelProgramKey& k : LabelProgramKeys) {
        if (k.newer != newer)
            continue;
        const QString path = InstallPathUnder(k.key);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// A Windows path ends in "\"; a path written with "/" gets "/".
QString WithSeparator(const QString& folder)
{
    // "C:\Dymo" becomes "C:\Dymo\" and "C:/Dymo" becomes "C:/Dymo/"; a folder with both kinds, or
    // an empty one, gets the backslash.
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    const bool slashes = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\'));
    return folder + (slashes ? QLatin1Char('/') : QLatin1Char('\\'));
}

bool TryConnect()
{
    try {
        LabelProgram& program = LabelPrograms();
        program.connect(LabelDdeApp, Topic);
        return program.isConnected();
    } catch (...) {
        return false;
    }
}

QString NotFoundMessage()
{
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("Corvantile will work with Dymo or CoStar Label Printers only.") + crlf + crlf
         + QStringLiteral("Corvantile could not find your Label Printer.") + crlf + QStringLiteral("(Looked for: ")
         + LabelProgramExe + QStringLiteral(")") + crlf + crlf
         + QStringLiteral("Possible cause: the printer's driver is not installed.");
}

}  // namespace

void ConnectLabelProgram()
{
    QString folder = FirstInstallPath(true);
    LabelProgramIsNewer = !folder.isEmpty();
    if (LabelProgramIsNewer) {
        LabelProgramExe = QStringLiteral("DYMOLBL.EXE");
        LabelDdeApp = QStringLiteral("DYMO");
    } else {
        // Reached also when neither program has a path: the older names then serve for the attempt
        // to connect and for the error message.
        folder = FirstInstallPath(false);
        LabelProgramExe = QStringLiteral("LWPRINT.EXE");
        LabelDdeApp = QStringLiteral("EZLABEL");
    }
    LabelProgramFolder = WithSeparator(folder);

    if (TryConnect()) {
        LabelProgramStarted = false;
        return;
    }

    bool launched = false;
    try {
        launched = LabelPrograms().launch(LabelProgramFolder + LabelProgramExe);
    } catch (...) {
        launched = false;
    }
    {
        WaitCursor busy;
        DoEvents();
        // Nothing to wait for when the program could not even be started.
        const qint64 deadline = TickCount() + LabelStartTimeoutMs;
        // Without a launch the loop is skipped; otherwise it tries about every 50 ms for up to 3
        // seconds, and the outcome of TryConnect is read through isConnected at the next turn.
        while (launched && !LabelPrograms().isConnected() && TickCount() < deadline) {
            IdleWait(PollMs);
            TryConnect();
        }
    }
    DoEvents();
    if (TryConnect()) {
        LabelProgramStarted = true;
        return;
    }
    MsgBox(NotFoundMessage(), vbExclamation | vbOKOnly, QStringLiteral("Error"));
}

bool WaitLabelProgramReady()
{
    // The status is asked before the clock is looked at, so at least one reply is read; 15000 ms
    // at 50 ms a turn makes about 300 polls at most.
    const qint64 deadline = TickCount() + LabelReadyTimeoutMs;
    for (;;) {
        QString reply;
        try {
            reply = LabelPrograms().status();
        } catch (...) {
            return false;
        }
        if (reply.toUpper().contains(QLatin1String("READY")))
            return true;
        if (TickCount() >= deadline)
            return false;
        IdleWait(PollMs);
    }
}

bool OpenLabelFile(const QString& fileName)
{
    try {
        // Must come first: it sets LabelProgramIsNewer, which decides the file ending below.
        ConnectLabelProgram();
        QString name = fileName;
        // "PATIENT.LB8" has 11 characters: the first 7 are kept and the result is "PATIENT.LWT".
        // The floor of 0 covers names shorter than four characters, which become ".LWT".
        if (LabelProgramIsNewer)
            name = name.left(std::max<qsizetype>(0, name.size() - 4)) + QStringLiteral(".LWT");
        LabelPrograms().open(name);
        return WaitLabelProgramReady();
    } catch (...) {
        return false;
    }
}

void SetLabelText(const QString& objectName, const QString& text)
{
    try {
        LabelPrograms().setObjectText(objectName, text);
        // Keeps the next command from reaching a busy program; the result is dropped, so a
        // time-out goes unreported.
        WaitLabelProgramReady();
    } catch (...) {
    }
}

void PrintLabels(long count)
{
    try {
        // Both early ways out pass by CloseLabelProgram; a count of 0 prints nothing but still
        // closes.
        for (long i = 0; i < count; ++i) {
            LabelPrograms().print();
            if (!WaitLabelProgramReady())
                return;
        }
    } catch (...) {
        return;
    }
    CloseLabelProgram();
}

void CloseLabelProgram()
{
    if (!LabelProgramStarted)
        return;
    // Two separate attempts, so that a failing exit still drops the link; the flag is cleared even
    // when both fail.
    try {
        LabelPrograms().exit();
    } catch (...) {
    }
    try {
        LabelPrograms().disconnect();
    } catch (...) {
    }
    LabelProgramStarted = false;
}

bool SkipLabelProgram()
{
    const QString section = QStringLiteral("Options"), key = QStringLiteral("SkipDymoSoftware");
    // The marker tells a setting never stored from one stored as "0" or empty; only the former is
    // written below.
    const QString skip = GetSetting(AppName(), section, key, QStringLiteral("<unset>"));
    if (LabelPrograms().isAvailable())
        return skip == QLatin1String("1");
    // No label program can run here: the labels go to the backup label
    // printer whatever the office chose for a machine that has one (an
    // options dialog saved unticked stores "0").
    if (skip == QLatin1String("<unset>"))
        SaveSetting(AppName(), section, key, QStringLiteral("1"));
    return true;
}

bool SelectBackupLabelPrinter()
{
    for (;;) {
        LabelBackupPrinter = GetSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"));
        // Taken while the former printer is still current. A second call without
        // RestorePreviousLabelPrinter in between would record the backup printer here.
        LabelPreviousPrinter = Printer().DeviceName();
        if (LabelBackupPrinter.isEmpty()) {
            const QStringList installed = PrinterDeviceNames();
            if (installed.isEmpty()) {
                // The window would offer nothing to choose.
                MsgBox(QStringLiteral("No printers are installed."), vbExclamation);
                return false;
            }
            const std::optional<QString> chosen =
                FormInstance<frmBackupDymo>().ChoosePrinter(installed, QApplication::activeWindow());
            if (!chosen)
                return false;
            LabelBackupPrinter = *chosen;
            SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), LabelBackupPrinter);
        }
        if (!LabelBackupPrinter.isEmpty()) {
            if (const InstalledPrinter* printer = FindPrinter(LabelBackupPrinter)) {
                SetPrinter(*printer);
                return true;
            }
        }
        // Removed since it was chosen (or nothing was chosen): ask again.
        SaveSetting(AppName(), QStringLiteral("General"), QStringLiteral("BackupDymoPrinter"), QString());
    }
}

void RestorePreviousLabelPrinter()
{
    if (!LabelPreviousPrinter.isEmpty())
        SetPrinterByName(LabelPreviousPrinter);
}

namespace {
bool g_backupLabelFailed = false;
}

bool TakeBackupLabelFailure()
{
    const bool failed = g_backupLabelFailed;
    g_backupLabelFailed = false;
    return failed;
}

bool BackupLabelJob::Begin(const QString& title)
{
    // Kept for the destructor, which may run while an exception older than this job is still in
    // flight; only a higher count means that this label failed.
    m_failuresUnderWay = std::uncaught_exceptions();
    // The printer object keeps these through a change of printer, so they are
    // the office's until the label sets its own.
    const PrinterObject& p = Printer();
    m_orientation = p.Orientation;
    m_fontName = p.FontName;
    m_fontSize = p.FontSize;
    m_fontBold = p.FontBold;
    m_fontItalic = p.FontItalic;
    m_fontUnderline = p.FontUnderline;
    m_currentX = p.CurrentX;
    m_currentY = p.CurrentY;
    m_begun = SelectBackupLabelPrinter();
    if (m_begun)
        Printer().DocumentTitle = title;
    return m_begun;
}

BackupLabelJob::~BackupLabelJob()
{
    if (!m_begun)
        return;
    // From 0 at Begin to 1 here means the label is being left by an exception; 1 at both ends
    // means the exception came from outside the job.
    if (std::uncaught_exceptions() > m_failuresUnderWay)
        g_backupLabelFailed = true;
    PrinterObject& p = Printer();
    // Ends the document while the label printer is still current. An exception leaving a
    // destructor would end the whole program, so it is dropped.
    try {
        p.EndDoc();
    } catch (...) {
    }
    p.Orientation = m_orientation;
    try {
        // The label printer's device context takes the orientation back too:
        // it may be the one another job prints on.
        if (p.isInstalled())
            p.hDC();
    } catch (...) {
    }
    // Comes after the document's end and the orientation above, which must reach the label printer
    // and not the one restored here.
    RestorePreviousLabelPrinter();
    PrinterObject& previous = Printer();
    previous.Orientation = m_orientation;
    previous.FontName = m_fontName;
    previous.FontSize = m_fontSize;
    previous.FontBold = m_fontBold;
    previous.FontItalic = m_fontItalic;
    previous.FontUnderline = m_fontUnderline;
    previous.CurrentX = m_currentX;
    previous.CurrentY = m_currentY;
}
