/*
 * Runs a modem session with a host: dials, logs on to the network and the host, sends and fetches
 * files, and keeps an HTML log with passwords masked. LoadDefaults or SetParam supplies the
 * parameters Dial uses; LogonGoNet fills the last three for one provider. The dialogue rests on
 * Send and on WaitFor, which polls the port until one of several texts arrives and returns its
 * index. File bytes go through a FileTransfer while the port's own reader is paused. Methods
 * report by return value, with the words for the user in sEDTError.
 */
#include "submission/frmEDT.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modFiles.h"
#include "core/RandomData.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/PrinterPort.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/EdtGeneralRows.h"
#include "submission/EdtSecrets.h"
#include "submission/modEDTPasswords.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kPollMs = 50;
constexpr long kErrBadFile = 52;

QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

QString NowText()
{
    const QDateTime now = Now();
    return FormatShortDate(QVariant(now.date())) + QLatin1Char(' ') + FormatLongTime(now.time());
}

// The text with every occurrence of the found alternative set in bold, each
// piece escaped on its own so the bold tags never cut through an entity.
QString BoldedHtml(const QString& text, const QString& found)
{
    if (found.isEmpty())
        return Html(text);
    const QStringList pieces = text.split(found, Qt::KeepEmptyParts, Qt::CaseSensitive);
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("<B>") + Html(found) + QStringLiteral("</B>");
        out += Html(pieces[i]);
    }
    return out;
}

}  // namespace

// The number at the start of a port setting: "3 internal" gives 3, while "COM3", which does not
// begin with a digit, gives 0. Six digits at most are converted, so a long run of digits cannot
// overflow the int.
int LeadingPortNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).left(6).toInt() : 0;
}

QString ModemPortDevice(int port)
{
    return PrinterPortDevice(QStringLiteral("COM") + QString::number(port), [](const QString& name) {
        return GetSetting(AppName(), QStringLiteral("Ports"), name);
    });
}

// The mask has one fixed length, so it does not tell how long the password is. An empty password
// stays empty, which lets the log show that there is none.
QString MaskedPassword(const QString& password)
{
    return password.isEmpty() ? QString() : QStringLiteral("********");
}

// Characters below 32 become "#" and their decimal code, so a carriage return reads "#13". WaitFor
// puts the text it looked for through this too, so that "\nPress" can be found in the shown text
// as "#10Press".
QString VisibleControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 32)
            out += QLatin1Char('#') + QString::number(c.unicode());
        else
            out += c;
    }
    return out;
}

// Tidies received text for the log only; m_lastReceived keeps what came in. The order matters:
// escape-E becomes a line end before repeated line ends are collapsed, and leading control
// characters go last. Two escape-E before "Menu" become two line ends, then one, then none.
QString CleanReceivedText(const QString& text)
{
    QString s = text.isEmpty() ? QStringLiteral("[absolutely nothing]") : text;
    s.remove(QChar(0));
    s.remove(QChar(15));
    s.replace(QStringLiteral("\x1b" "E"), kCrLf);
    while (s.contains(QStringLiteral("\r\n\r\n")))
        s.replace(QStringLiteral("\r\n\r\n"), kCrLf);
    s.remove(QLatin1Char('@'));
    s.remove(QLatin1Char('/'));
    if (s.size() > 1) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).unicode() < 32)
            ++i;
        s.remove(0, i);
    }
    return s;
}

bool ModemSessionBusy()
{
    if (!IsLoaded<frmEDT>())
        return false;
    MsgBox(QStringLiteral("A modem session is already running. Please wait until it has finished and try again."),
           vbExclamation);
    return true;
}

frmEDT::frmEDT(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmEDT"));
    SaxComm1.setDeviceResolver(ModemPortDevice);
    SaxComm1.onComm = [this](int code) { SaxComm1_OnComm(code); };
}

frmEDT::~frmEDT() = default;

void frmEDT::Form_Unload(short& /*Cancel*/)
{
    CloseLog();
    SaxComm1.setPortOpen(false);
    m_connected = false;
}

// Parameters are numbered from 1 to 11 for callers and kept from 0, so number 6, the network
// password, is m_params[5]. As used below, the array holds port, phone number, text sent to reach
// the host's logon, upload choice, network user id and password, line settings, dial seconds, then
// the GONet user id, password and waiting new password.
void frmEDT::SetParam(long iParamIndex, const QString& sParamValue)
{
    if (iParamIndex < 1 || iParamIndex > 11)
        RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("frmEDT.SetParam"));
    m_params[iParamIndex - 1] = sParamValue;
}

QString frmEDT::Param(long iParamIndex) const
{
    if (iParamIndex < 1 || iParamIndex > 11)
        RaiseError(vbErrSubscript, QStringLiteral("Subscript out of range"), QStringLiteral("frmEDT.Param"));
    return m_params[iParamIndex - 1];
}

// Passwords stay on this list after the parameter that held them changes. When a new GONet
// password replaces m_params[9], the old one was added here as it was sent, and so is still masked
// in later log lines.
void frmEDT::AddSecret(const QString& password)
{
    if (!password.isEmpty() && !m_typedSecrets.contains(password))
        m_typedSecrets << password;
}

QStringList frmEDT::secrets() const
{
    QStringList list;
    for (const QString& s : {m_params[5], m_params[9], m_params[10]})
        if (!s.isEmpty())
            list << s;
    list << m_typedSecrets;
    // Longer ones first, so a password holding a shorter one is masked whole.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return list;
}

// Replaces each known password by the mask, in the shapes it can have by the time it is logged.
// PrintHTML receives text that is escaped already, so a password holding "<" has to be looked for
// in its escaped form too.
QString frmEDT::WithoutSecrets(const QString& text) const
{
    QString out = text;
    const QString mask = MaskedPassword(QStringLiteral("x"));
    for (const QString& secret : secrets()) {
        // As written, as the log escapes it and as control characters show.
        for (const QString& form : {secret, Html(secret), VisibleControls(secret), Html(VisibleControls(secret))})
            if (!form.isEmpty())
                out.replace(form, mask);
    }
    return out;
}

// ---- the log -------------------------------------------------------------------

void frmEDT::writeLine(const QString& line)
{
    // Unlike row, PrintHTML and Log, this raises an error when no log is open (52) or the write
    // comes up short (57).
    if (!m_logFile)
        RaiseError(kErrBadFile, QStringLiteral("Bad file name or number"), QStringLiteral("frmEDT"));
    const QByteArray bytes = (line + kCrLf).toLatin1();
    if (m_logFile->write(bytes) != bytes.size())
        RaiseError(57, QStringLiteral("Device I/O error"), QStringLiteral("frmEDT"));
    m_logFile->flush();
}

// Opens the log once and writes the page header; a second call while it is open adds a header to
// the same file. m_logging turns true only after the whole header is written, so after a failure,
// which is reported and not thrown, row and Log stay silent.
void frmEDT::CreateLog(const QString& sDebugFileName, const QString& sLogType)
{
    m_logging = false;
    try {
        if (!m_logFile) {
            auto file = std::make_unique<QFile>(GetAppPath() + sDebugFileName);
            if (!ownerfiles::OpenOwnerFile(*file, QIODevice::WriteOnly | QIODevice::Truncate))
                RaiseError(75, QStringLiteral("Path/File access error (") + file->errorString() + QStringLiteral(")"),
                           QStringLiteral("frmEDT"));
            m_logFile = std::move(file);
        }
        const QString type = Html(sLogType);
        writeLine(QStringLiteral("<HTML><HEAD><TITLE>Corvantile Log File - ") + type + QStringLiteral("</TITLE>"));
        writeLine(QStringLiteral("<STYLE TYPE=\"text/css\">"));
        writeLine(QStringLiteral("<!--"));
        writeLine(QStringLiteral("body,table {font-family: Tahoma; font-size: 12px; }"));
        writeLine(QStringLiteral("-->"));
        writeLine(QStringLiteral("</STYLE>"));
        writeLine(QStringLiteral("</HEAD>"));
        writeLine(QStringLiteral("<BODY><FONT SIZE=4>Corvantile Log File - ") + type + QStringLiteral("</FONT><BR>"));
        writeLine(QStringLiteral("Start: ") + NowText() + QStringLiteral("<BR><HR>"));
        m_logging = true;
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("CreateLog") + kCrLf + sDebugFileName + kCrLf + sLogType);
    }
}

// Fills m_params[0] to [7] from the stored rows and says whether a session can be dialled: port,
// phone number, upload choice and line settings must all be present. An empty sDebugFileName
// starts no log, but the table written next needs one open, since writeLine raises an error
// without it.
bool frmEDT::LoadDefaults(const QString& sDebugFileName, const QString& sLogType)
{
    if (!sDebugFileName.isEmpty())
        CreateLog(sDebugFileName, sLogType);
    writeLine(QStringLiteral("<TABLE BORDER=2 WIDTH=300 BGCOLOR=#C0C0C0>"));
    const EdtGeneralRows rows = ReadEdtGeneralRows();
    // Only counts when there is a network user id in m_params[4]; without one LogonDataPac sends
    // no password at all.
    bool passwordReadable = true;
    for (int i = 0; i < 8; ++i) {
        QString value = i < rows.count ? rows.values[size_t(i)] : QString();
        if (i == 7 && i >= rows.count)
            value = QStringLiteral("45");
        if (i == 5) {
            const EdtSecrets::Opened opened = EdtSecrets::Open(value);
            passwordReadable = opened.readable;
            value = opened.password;
        }
        m_params[i] = value;
    }
    // Logged in a second pass, when the password is already in m_params[5], so that WithoutSecrets
    // also masks it where it occurs in an earlier parameter.
    if (m_logging) {
        for (int i = 0; i < 8; ++i) {
            const QString shown = i == 5 ? MaskedPassword(m_params[i]) : WithoutSecrets(m_params[i]);
            writeLine(QStringLiteral("<TR><TD>Param.") + QString::number(i + 1) + QStringLiteral("</TD><TD>") + Html(shown) +
                      QStringLiteral("</TD></TR>"));
        }
        writeLine(QStringLiteral("</TABLE><BR>"));
        writeLine(QStringLiteral("<TABLE BORDER=2 WIDTH=100% BGCOLOR=#C0C0C0>"));
    }
    // A password sealed elsewhere cannot be sent: the setup must be saved anew here.
    if (!m_params[4].isEmpty() && !passwordReadable)
        return false;
    return !(m_params[0].isEmpty() || m_params[1].isEmpty() || m_params[3].isEmpty() || m_params[6].isEmpty());
}

// Both cells must arrive as HTML: nothing is escaped here, which is what lets WaitFor pass bold
// tags, and why other callers put their text through Html first. BGColor is a hex colour without
// the "#"; an empty one leaves the row uncoloured.
void frmEDT::PrintHTML(const QString& s1, const QString& s2, const QString& BGColor)
{
    if (!m_logFile)
        return;
    const QString a = BGColor.isEmpty() ? QString() : QStringLiteral(" BGCOLOR=\"#") + BGColor + QStringLiteral("\"");
    try {
        writeLine(QStringLiteral("<TR><TD VALIGN=TOP WIDTH=150 ") + a + QStringLiteral(">") + WithoutSecrets(s1) +
                  QStringLiteral("</TD><TD") + a + QStringLiteral(">") + WithoutSecrets(s2) + QStringLiteral("</TD></TR>"));
    } catch (const AppError&) {
        // A log write never stops a session.
    }
}

void frmEDT::row(const QString& s1, const QString& s2, const QString& color)
{
    if (m_logging)
        PrintHTML(s1, s2, color);
}

void frmEDT::Log(const QString& s)
{
    if (!m_logging || !m_logFile)
        return;
    try {
        writeLine(WithoutSecrets(s));
    } catch (const AppError&) {
    }
}

void frmEDT::CloseLog()
{
    if (!m_logging || !m_logFile)
        return;
    try {
        writeLine(QStringLiteral("</TABLE><BR><HR>Finish: ") + NowText() + QStringLiteral("<BR>"));
        writeLine(QStringLiteral("</BODY></HTML>"));
    } catch (const AppError&) {
    }
    m_logFile->close();
    m_logFile.reset();
    m_logging = false;
}

// ---- the terminal dialogue -------------------------------------------------------

long frmEDT::secondsSince(qint64 startTick) const
{
    return long((TickCount() - startTick) / 1000);
}

// One step of waiting. The carrier is asked each time though the answer is dropped; dialAttempt
// and the transfer's carrier test read lastCarrier() afterwards.
void frmEDT::letEventsRun()
{
    IdleWait(kPollMs);
    SaxComm1.carrierDetect();
}

// Logs a text, writes it to the line and waits until it has gone out. Callers must pass secret for
// a password: it is then masked and remembered. With "abc" and a carriage return the log shows the
// mask followed by "#13", and only "abc" joins the secrets, so that it is also found where no line
// end follows.
void frmEDT::Send(const QString& s, bool secret)
{
    QString shown;
    if (secret) {
        // The password masked, the line end after it still shown.
        qsizetype end = s.size();
        while (end > 0 && s.at(end - 1).unicode() < 32)
            --end;
        AddSecret(s.left(end));
        shown = MaskedPassword(s.left(end)) + VisibleControls(s.mid(end));
    } else {
        shown = VisibleControls(WithoutSecrets(s));
    }
    m_lastSentShown = shown;
    row(QStringLiteral("Send"), Html(shown), QStringLiteral("A0A0E0"));
    DoEvents();
    SaxComm1.output(s);
    SaxComm1.waitUntilSent();
    DoEvents();
}

// Reads what has arrived, which may be nothing. A failed read also returns an empty text, so
// WaitFor tells the two apart by m_readFailed, which is reset at each call.
QString frmEDT::Receive()
{
    m_readFailed = false;
    try {
        return SaxComm1.input();
    } catch (const AppError& e) {
        m_readFailed = true;
        const bool automation = e.description().toUpper().startsWith(QLatin1String("AUTOMATION ERROR"));
        if (!m_readFailureShown) {
            // A line that fails once fails at every poll: tell it once.
            m_readFailureShown = true;
            row(QStringLiteral("*** ERROR (") + QString::number(m_waitSeconds) + QStringLiteral(")"),
                QStringLiteral("Number: ") + QString::number(e.number(), 16).toUpper() + QStringLiteral("<BR>") +
                    Html(WithoutSecrets(e.description())));
            if (!automation)
                ReportError(AppError(e.number(), WithoutSecrets(e.description()), e.source()), QStringLiteral("Receive") + kCrLf);
        }
    }
    return {};
}

// Collects incoming text until it contains one of the alternatives in s, separated by ";", and
// returns that one's index from 0, or -1 on timeout, failed read or error. Case is ignored.
// TimeOut is in seconds and is set to 0 on a timeout, so callers set it again before each call.
// Callers switch on the index: inserting an alternative shifts the ones after it.
long frmEDT::WaitFor(const QString& s, long& TimeOut)
{
    const long timeOutGiven = TimeOut;
    row(QStringLiteral("WaitFor ") + QString::number(TimeOut), Html(VisibleControls(s)), QStringLiteral("C0C0E0"));
    const QStringList alternatives = s.split(QLatin1Char(';'));
    QString collected;
    long result = -1;
    const qint64 start = TickCount();
    try {
        qsizetype test = 0;
        for (;;) {
            m_waitSeconds = secondsSince(start);
            // Tested with > on whole seconds, so a limit of 10 gives up once 11 have passed.
            if (m_waitSeconds > TimeOut) {
                TimeOut = 0;
                result = -1;
                break;
            }
            letEventsRun();
            collected += Receive();
            if (m_readFailed) {
                result = -1;
                break;
            }
            // One alternative is tested at each poll, against everything collected so far, so a
            // text that came in early is still found when its turn comes. If several are present,
            // the first in turn wins, not the one that arrived first.
            const QString& alternative = alternatives.at(test);
            if (collected.contains(alternative, Qt::CaseInsensitive)) {
                result = long(test);
                break;
            }
            test = (test + 1) % alternatives.size();
        }
    } catch (const AppError& e) {
        ReportError(AppError(e.number(), WithoutSecrets(e.description()), e.source()),
                    QStringLiteral("Waitfor") + kCrLf + WithoutSecrets(s) + kCrLf + QStringLiteral("Timeout: ") +
                        QString::number(timeOutGiven));
        result = -1;
    }
    m_lastReceived = collected;
    if (m_logging) {
        QString text = CleanReceivedText(collected);
        QString found;
        if (result >= 0) {
            text += QLatin1Char(' ');
            found = VisibleControls(alternatives.at(result));
        }
        row(QStringLiteral("Received (") + QString::number(secondsSince(start)) + QStringLiteral(")"),
            BoldedHtml(VisibleControls(WithoutSecrets(text)), found));
        if (TimeOut == 0)
            row(QStringLiteral("<B>Error</B>"), QStringLiteral("WaitFor Timed Out!"), QStringLiteral("FF4040"));
    }
    return result;
}

// ---- dialling ------------------------------------------------------------------

bool frmEDT::Dial()
{
    iEDTError = 0;
    // Keeps SaxComm1_OnComm from hanging up and redialling while dialAttempt opens and closes the
    // port itself. It is cleared after the try block, so a dial that fails with an AppError clears
    // it too.
    m_dialing = true;
    bool success = false;
    try {
        // Another try is made only when dialAttempt asks for one through again, which it does for
        // a refusal within three seconds.
        for (int attempt = 0; attempt < 5; ++attempt) {
            bool again = false;
            success = dialAttempt(again);
            m_connected = success;
            if (!again)
                break;
        }
    } catch (const AppError& e) {
        iEDTError = e.number();
        sEDTError = WithoutSecrets(e.description());
        row(QStringLiteral("*** Dialing Failed"), Html(QString::number(e.number()) + QLatin1Char(' ') + sEDTError));
        m_connected = false;
        success = false;
    }
    m_dialing = false;
    return success;
}

// One attempt, from opening the port to the carrier or a reason for its absence, which goes to
// sEDTError in words for the user. again is set when the modem gave up so soon that the number is
// dialled once more.
bool frmEDT::dialAttempt(bool& again)
{
    if (SaxComm1.portOpen()) {
        SaxComm1.setPortOpen(false);
        DoEvents();
    }
    SaxComm1.setSettings(m_params[6]);
    SaxComm1.setPortNumber(LeadingPortNumber(m_params[0]));

    // Seconds to wait for the carrier: blank gives 45, "20" is raised to 30, and a text that is no
    // number raises a type mismatch.
    long t = 45;
    if (!m_params[7].trimmed().isEmpty()) {
        bool ok = false;
        const double value = m_params[7].trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("frmEDT.Dial"));
        t = std::max(30L, long(RoundHalfEven(value)));
    }

    // A remark in square brackets after the number is not dialled: "555 0100 [office]" gives "555
    // 0100".
    QString number = m_params[1].trimmed();
    const qsizetype bracket = number.indexOf(QLatin1Char('['));
    if (bracket >= 0)
        number = number.left(bracket).trimmed();

    SaxComm1.setPortOpen(true);
    DoEvents();
    const qint64 start = TickCount();

    // Carrier before any dialling tells nothing about the call, so it cannot show when the host
    // answers. The number is dialled, the full t seconds are waited out and the call is taken as
    // connected.
    if (SaxComm1.carrierDetect()) {
        row(QStringLiteral("<B>CDHolding Detected</B>"), QStringLiteral("Using alternate dialing method"),
            QStringLiteral("FF8080"));
        SaxComm1.dial(QStringLiteral("ATDT") + number);
        while (secondsSince(start) < t)
            letEventsRun();
        return true;
    }

    SaxComm1.dial(QStringLiteral("ATDT") + number);
    row(QStringLiteral("*** Dial Start"), Html(QStringLiteral("Dialing ") + m_params[1]));
    QString collected = number;
    long n = 0;
    // "NO DIAL" is matched short so that "NO DIALTONE" and "NO DIAL TONE" both count.
    const auto answered = [&collected] {
        const QString upper = collected.toUpper();
        return upper.contains(QLatin1String("NO DIAL")) || upper.contains(QLatin1String("NO CARRIER")) ||
               upper.contains(QLatin1String("BUSY"));
    };
    while (!SaxComm1.carrierDetect() && !answered() && secondsSince(start) < t) {
        collected += Receive();
        n = secondsSince(start);
        // NO CARRIER stays in collected, so once a retry is noted the loop ends by answered() and
        // the branch below returns false with again still true. From three seconds on it counts as
        // a real refusal and is not retried.
        if (collected.toUpper().contains(QLatin1String("NO CARRIER")) && n < 3) {
            // Refused at once: try the number again.
            SaxComm1.setPortOpen(false);
            WaitSeconds(1);
            again = true;
        }
        letEventsRun();
    }

    const QString upper = collected.toUpper();
    const QString secs = QString::number(n);
    // An open port is required too, because the retry above closes it and a carrier seen before
    // that must not count.
    if (SaxComm1.lastCarrier() && SaxComm1.portOpen()) {
        sEDTError = QStringLiteral("Dial was successful.");
        row(QStringLiteral("*** Dial Success"), QStringLiteral("(") + secs + QStringLiteral(" seconds)"));
        again = false;
        return true;
    }
    if (upper.contains(QLatin1String("BUSY"))) {
        sEDTError = QStringLiteral("The line is busy.") + kCrLf + QStringLiteral("Please try again later.");
        row(QStringLiteral("*** Dial Fail"), QStringLiteral("The line is busy. (") + secs + QStringLiteral(" second(s))"));
        return false;
    }
    if (upper.contains(QLatin1String("NO CARRIER"))) {
        sEDTError = QStringLiteral("There is no carrier.");
        row(QStringLiteral("*** Dial Fail"), QStringLiteral("There is no carrier. (") + secs + QStringLiteral(" second(s))"));
        return false;
    }
    if (upper.contains(QLatin1String("NO DIAL"))) {
        const QStringList advice = n >= 2 ? QStringList{QStringLiteral("Please make sure that you don't have"),
                                                        QStringLiteral("messages waiting on the phone line,"),
                                                        QStringLiteral("and the phone line is properly"),
                                                        QStringLiteral("connected to your modem.")}
                                          : QStringList{QStringLiteral("Please make sure that a phone line is"),
                                                        QStringLiteral("properly connected to the modem,"),
                                                        QStringLiteral("and you don't have messages waiting"),
                                                        QStringLiteral("on the phone line.")};
        sEDTError = QStringLiteral("*** There is no dial tone. ***") + kCrLf + kCrLf + advice.join(kCrLf);
        row(QStringLiteral("*** Dial Fail"), QStringLiteral("There is no dial tone. (") + secs + QStringLiteral(" second(s))"));
        return false;
    }
    const QString ts = QString::number(t);
    sEDTError = QStringLiteral("Time out error.") + kCrLf + QStringLiteral("(Could not establish connection within ") + ts +
                QStringLiteral(" seconds.)") + kCrLf + kCrLf +
                QStringLiteral("Please make sure that you have a phone line connected to your modem,") + kCrLf +
                QStringLiteral("check the modem port and phone number settings,") + kCrLf +
                QStringLiteral("and try again later.");
    row(QStringLiteral("*** Dial Fail"),
        QStringLiteral("Timed Out in ") + ts + QStringLiteral(" seconds - ") + Html(VisibleControls(WithoutSecrets(collected))));
    return false;
}

// ---- logons -------------------------------------------------------------------

bool frmEDT::LogonDataPac()
{
    // Without a network user id the office dials the host directly.
    if (m_params[4].isEmpty())
        return true;
    const QString cr = QStringLiteral("\r");
    long timeOut = 10;
    Send(QStringLiteral("..") + cr);
    WaitFor(QStringLiteral("DATAPAC"), timeOut);
    for (int attempt = 0; attempt < 3; ++attempt) {
        Send(QStringLiteral("nui ") + m_params[4] + cr);
        timeOut = 5;
        WaitFor(QStringLiteral("password"), timeOut);
        Send(m_params[5] + cr, true);
        timeOut = 5;
        // 0 is a logon, 1 a rejected id or password, 2 a dropped line. Only -1 leads to the next
        // of the three tries, so a rejected password is not sent again.
        switch (WaitFor(QStringLiteral("active;error;NO CARRIER"), timeOut)) {
        case 0:
            sEDTError = QStringLiteral("Successfully logged on to DataPac.");
            return true;
        case 1:
            sEDTError = QStringLiteral("DataPac (NUI) UserID or password was rejected.");
            return false;
        case 2:
            sEDTError = QStringLiteral("You were disconnected from DataPac.");
            return false;
        default:
            break;
        }
    }
    sEDTError = QStringLiteral("DataPac timeout error.");
    return false;
}

namespace {

// The value of one edtparams row; nullopt when there is none.
std::optional<QString> EdtRow(const QString& name)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName = ?"), {name},
                                     dao::dbOpenSnapshot);
    if (rs->EOF_())
        return std::nullopt;
    return rs->Fields(0).toString();
}

// Replaces by deleting and inserting, which works whether or not the row exists. Callers run it
// inside a WriteTransaction, so that the two take effect together.
void ReplaceEdtRow(const QString& name, const QString& value)
{
    gMainDb->Execute(QStringLiteral("Delete From edtparams Where ParamName = ?"), {name}, dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values (?, ?)"), {name, value},
                     dao::dbFailOnError);
}

// Maps a range of answers from the last WaitFor in changeGoNetPassword, both ends included, to the
// words told to the user.
struct PasswordRejection {
    int first;
    int last;
    const char* because;
};

}  // namespace

// The providers a stored password applies to: those of doctors with the user id in m_params[8],
// and the profile itself even if it is not among them. m_params[8] must be filled first.
QStringList frmEDT::sharingProviders(const QString& profile) const
{
    QStringList ids = ProviderIDsOf(DoctorsWithUserID(m_params[8]));
    if (!ids.contains(profile, Qt::CaseInsensitive))
        ids.prepend(profile);
    return ids;
}

// A waiting password is one the office has chosen but the host has not confirmed. It goes to the
// row ending in 3 and leaves the one ending in 2, the password in use, alone.
void frmEDT::storeWaitingPassword(const QString& profile, const QString& password)
{
    const QString sealed = EdtSecrets::Seal(password);
    WriteTransaction trans(*gMainDb);
    for (const QString& id : sharingProviders(profile))
        ReplaceEdtRow(id + QLatin1Char('3'), sealed);
    trans.Commit();
}

// Makes a confirmed password the current one for all who share the user id: row 2 takes it, row 3
// is emptied and the row named "-" plus the id gets today's date. One commit covers them all, so
// the sharing providers stay in step.
void frmEDT::storeAcceptedPassword(const QString& profile, const QString& password)
{
    const QString sealed = EdtSecrets::Seal(password);
    const QString today = Today().toString(QStringLiteral("yyyy/MM/dd"));
    WriteTransaction trans(*gMainDb);
    for (const QString& id : sharingProviders(profile)) {
        ReplaceEdtRow(id + QLatin1Char('2'), sealed);
        ReplaceEdtRow(id + QLatin1Char('3'), QString());
        ReplaceEdtRow(QLatin1Char('-') + id, today);
    }
    trans.Commit();
}

// Logs one provider on to the host. True means the dialogue got past the password, whether or not
// the menu prompt that follows was seen. A false returned inside the try leaves its reason in
// sEDTError; an error caught below goes to ReportError instead.
bool frmEDT::LogonGoNet(QString sDoctor)
{
    const QString cr = QStringLiteral("\r");
    QString profile = sDoctor;
    bool loggedOn = false;
    m_lastSentShown.clear();
    try {
        // A short value in the user-id row names the provider whose profile is used.
        if (const auto reference = EdtRow(sDoctor + QLatin1Char('1'))) {
            const QString id = reference->trimmed();
            // Up to three characters are taken as a provider id, anything longer as a real user
            // id. A value of "12" makes rows 120 to 129 the ones read below.
            if (!id.isEmpty() && id.size() <= 3)
                profile = id;
        }
        QVariantList names;
        QStringList marks;
        for (char digit = '0'; digit <= '9'; ++digit) {
            names << profile + QLatin1Char(digit);
            marks << QStringLiteral("?");
        }
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName In (") +
                                             marks.join(QLatin1Char(',')) + QStringLiteral(") Order By ParamName"),
                                         names, dao::dbOpenSnapshot);
        bool readable = true;
        // Rows are taken in the order of their names: the first is the user id, stored plainly,
        // the next two are the sealed current and waiting passwords. Slots with no row are
        // cleared, so nothing remains from an earlier provider's logon.
        for (int i = 8; i < 11; ++i) {
            m_params[i].clear();
            if (rs->EOF_())
                continue;
            const QString value = rs->Fields(0).toString();
            if (i == 8) {
                m_params[i] = value;
            } else {
                const EdtSecrets::Opened opened = EdtSecrets::Open(value);
                readable = readable && opened.readable;
                m_params[i] = opened.password;
            }
            rs->MoveNext();
        }
        const QString green = QStringLiteral("60E060");
        row(QStringLiteral("Login"), Html(QStringLiteral("Getting GONet login information from profile ") + profile), green);
        row(QStringLiteral("Login 1"), Html(m_params[8]), green);
        row(QStringLiteral("Login 2"), MaskedPassword(m_params[9]), green);
        row(QStringLiteral("Login 3"), MaskedPassword(m_params[10]), green);

        // A password sealed on another workstation cannot be sent either.
        if (m_params[8].isEmpty() || m_params[9].isEmpty() || !readable) {
            sEDTError = QStringLiteral("EDT Setup is incomplete (") + profile + QStringLiteral(").");
            return false;
        }

        Send(m_params[2] + cr);
        long timeOut = 15;
        // Only a dropped line ends the logon here; after a timeout the user id is sent all the
        // same.
        if (WaitFor(QStringLiteral("Please log on;NO CARRIER"), timeOut) == 1) {
            sEDTError = QStringLiteral("You were disconnected.");
            return false;
        }

        const auto mode = EdtRow(QStringLiteral("MODE") + profile);
        // With a mode beginning with 1 each logon chooses a new password. It is stored as waiting
        // before the host is asked to change anything, so the office still has it if the session
        // breaks off.
        if (mode && mode->startsWith(QLatin1Char('1'))) {
            const QString fresh = NewEDTPassword();
            AddSecret(fresh);
            storeWaitingPassword(profile, fresh);
            m_params[10] = fresh;
        }

        // "-np" is sent exactly when a new password is waiting. Answer 5 below, "Enter a new",
        // leads to changeGoNetPassword; if it comes with no password waiting, the user is asked
        // for one there.
        Send(m_params[8] + (m_params[10].isEmpty() ? QString() : QStringLiteral(" -np")) + cr);
        timeOut = 10;
        WaitFor(QStringLiteral("\nPass;word?"), timeOut);
        Send(m_params[9] + cr, true);
        PauseSeconds(2);
        timeOut = 10;
        // The fifth alternative is a filler that keeps "Enter a new" at index 5; without it that
        // answer would be 4 and end in the default branch as a disconnection.
        const long answer =
            WaitFor(QStringLiteral("\nPress;<RETURN> to continue;Invalid Login;Access Denied;BLAHBLAHYOUCANTCHOOSETHISONE;"
                                   "Enter a new"),
                    timeOut);
        switch (answer) {
        case 2:
        case 3:
            sEDTError = QStringLiteral("The GONet UserID or password was rejected.");
            return false;
        case 0:
        case 1:
            loggedOn = true;
            break;
        case 5:
            // Set before the change, since the host has accepted the current password by now: an
            // error while changing is still reported as a logon. Cancelling is not, and returns
            // false.
            loggedOn = true;
            if (!changeGoNetPassword(profile)) {
                sEDTError = QStringLiteral("The GONet password change was cancelled.");
                return false;
            }
            break;
        default:
            sEDTError = QStringLiteral("You were disconnected from GONet.");
            return false;
        }

        // Must come before the next WaitFor, which overwrites m_lastReceived.
        takeHostMessage();
        Send(cr);
        timeOut = 15;
        WaitFor(QStringLiteral("Enter the num;number of the;the function you;you require"), timeOut);
        return true;
    } catch (const AppError& e) {
        ReportError(AppError(e.number(), WithoutSecrets(e.description()), e.source()),
                    QStringLiteral("Logon GONet") + kCrLf + QStringLiteral("Doctor: ") + profile + kCrLf +
                        QStringLiteral("Last sent: '") + m_lastSentShown + QStringLiteral("'"));
        // A failure before the host let the provider in is no logon.
        return loggedOn;
    }
}

// Carries on after the host has asked for a new password. A waiting password is sent without
// asking the user; otherwise, and after each rejection, the user types one, until the host
// accepts, no known answer comes or the user cancels. Only a cancel returns false.
bool frmEDT::changeGoNetPassword(const QString& profile)
{
    // Answer 8, "characters together", falls in 7 to 8 and gives the reason about identical
    // characters; 12 is in no range and gets the plain sentence only.
    static const PasswordRejection rejections[] = {
        {2, 4, "because it was used previously."},
        {5, 6, "because it is too short (should be at least 8 characters)."},
        {7, 8, "because it has identical characters together."},
        {9, 10, "because it is too similar to your UserID."},
        {11, 11, "because it is too long."},
    };
    const QString cr = QStringLiteral("\r");
    QString prompt;
    if (m_params[10].isEmpty())
        prompt = QStringLiteral("The GONet password was accepted,but you must change your password now.");
    for (;;) {
        if (!prompt.isEmpty()) {
            bool cancelled = false;
            const QString typed =
                PasswordBox(prompt + kCrLf + kCrLf + QStringLiteral("Please enter a NEW password (") + profile +
                                QStringLiteral("):"),
                            QStringLiteral("GONet Password Change"), &cancelled);
            if (cancelled)
                return false;
            AddSecret(typed);
            m_params[10] = typed;
            prompt.clear();
            // Kept before the host hears it, so a lost answer never leaves
            // the host with a password the office does not have.
            storeWaitingPassword(profile, typed);
        }
        Send(m_params[10] + cr, true);
        long timeOut = 10;
        WaitFor(QStringLiteral("password again"), timeOut);
        Send(m_params[10] + cr, true);
        timeOut = 10;
        const long answer = WaitFor(QStringLiteral("RETURN;to continue;matches a;previously;initial;least minimum;"
                                                   "length specified;identical char;characters together;similar to;"
                                                   "registered;do not match;a new pass"),
                                    timeOut);
        // No answer leaves it open whether the host took the password. It stays in the waiting row
        // and the current one is kept, while the logon goes on.
        if (answer < 0)
            return true;
        if (answer <= 1) {
            storeAcceptedPassword(profile, m_params[10]);
            m_params[9] = m_params[10];
            return true;
        }
        const QString start =
            QStringLiteral("GONet did not accept '") + MaskedPassword(m_params[10]) + QStringLiteral("' as a new password");
        prompt = start + QLatin1Char('.');
        for (const PasswordRejection& r : rejections)
            if (answer >= r.first && answer <= r.last)
                prompt = start + kCrLf + QString::fromLatin1(r.because);
    }
}

// Cuts the host's notice out of the last text received and puts it in sOHIPMessage. It is what
// follows the cursor-home sequence, or else what stands from the first "***" up to "Press"; with
// neither, the whole text.
void frmEDT::takeHostMessage()
{
    QString text = m_lastReceived;
    const qsizetype home = text.indexOf(QStringLiteral("\x1b[H"));
    if (home >= 0) {
        text = text.mid(home + 3);
    } else if (text.contains(QStringLiteral("***")) && text.contains(QStringLiteral("Press"))) {
        const qsizetype from = text.indexOf(QStringLiteral("***"));
        // Searched from the stars on, so a "Press" before them is ignored. "Hi *** Closed ***", a
        // line feed and "Press" give "*** Closed ***" and a line end.
        const qsizetype press = text.indexOf(QStringLiteral("Press"), from);
        text = press >= 0 ? text.mid(from, press - from) : text.mid(from);
    }
    text.replace(QLatin1Char('\n'), kCrLf);
    text.replace(QStringLiteral("\x1b" "E"), kCrLf);
    sOHIPMessage = text;
    m_lastReceived = text;
}

void frmEDT::Logout()
{
    Send(QStringLiteral("LO\r"));
    row(QStringLiteral("*** Logout"), QString());
}

// ---- file transfer --------------------------------------------------------------

FileTransfer& frmEDT::transfer()
{
    if (!m_transfer)
        m_transfer = MakeFileTransfer();
    return *m_transfer;
}

// Call it right after startSend or startReceive. It returns once running() says the transfer is
// over, with its status, where upload takes 0 as success.
int frmEDT::waitForTransfer()
{
    // The transfer works the line itself: the port's reader must not take its bytes.
    SaxComm1.setBackgroundReading(false);
    // A guard, so reading is turned on again even if the loop is left by an error.
    const auto resume = qScopeGuard([this] { SaxComm1.setBackgroundReading(true); });
    while (transfer().running()) {
        IdleWaitWithoutSockets(kPollMs);
        SaxComm1.carrierDetect();
    }
    return transfer().status();
}

bool frmEDT::UploadFile(const QString& FilePath, const QString& FileName)
{
    return upload(FilePath, FileName, false);
}

bool frmEDT::UploadFile_OBEC(const QString& FilePath, const QString& FileName)
{
    return upload(FilePath, FileName, true);
}

// Picks the upload in the host's menus, waits for the invitation and sends the file. validation
// takes the route over choices 3 and 2; otherwise m_params[3] is the choice. The transfer's status
// alone decides the result: the host's closing words are waited for but do not change it.
bool frmEDT::upload(const QString& FilePath, const QString& FileName, bool validation)
{
    const QString file = FilePath + FileName;
    // Checked before anything is sent, so a missing file leaves the host at the menu it was in.
    if (!QFileInfo(file).isFile()) {
        row(QStringLiteral("*** Skipped File"), Html(file));
        sEDTError = QStringLiteral("The file to be submitted (") + FileName + QStringLiteral(") does not exist.");
        return false;
    }
    const QString cr = QStringLiteral("\r");
    long timeOut = 0;
    if (validation) {
        Send(QStringLiteral("3") + cr);
        timeOut = 30;
        WaitFor(QStringLiteral("Please select a function"), timeOut);
        Send(QStringLiteral("2") + cr);
    } else {
        Send(m_params[3] + cr);
    }
    timeOut = 100;
    bool offered = WaitFor(QStringLiteral("or press F3 to cancel."), timeOut) >= 0;
    if (offered) {
        Send(QStringLiteral("T") + FileName + cr);
        timeOut = 20;
        offered = WaitFor(QStringLiteral("PLEASE BEGIN;YOUR UPLOAD;UPLOAD NOW"), timeOut) >= 0;
    }
    if (!offered) {
        sEDTError = QStringLiteral("Time out error occurred.");
        return false;
    }
    const QString color = QStringLiteral("FFE040");
    row(QStringLiteral("*** Upload Started"), Html(file), color);
    DoEvents();
    transfer().startSend(SaxComm1, file);
    row(QStringLiteral("*** Uploading..."), QString(), color);
    const int status = waitForTransfer();
    row(QStringLiteral("*** Upload Finished"),
        QStringLiteral("Status ") + QString::number(status) + QLatin1Char(' ') + TransferStatusWord(status), color);
    timeOut = 20;
    WaitFor(QStringLiteral("TRANSFER SUCCESSFUL;Application Fin;Returning to M;ing to Menu"), timeOut);
    if (status == 0) {
        sEDTError = QStringLiteral("File uploaded successfully!");
        return true;
    }
    sEDTError = QStringLiteral("Upload was not successful.");
    return false;
}

// Sends a file to another user of the host. There is no result: without "Please begin" the
// transfer is left out, and its status is not looked at.
void frmEDT::UploadToUser(const QString& sUserTo, const QString& sSubject, const QString& FilePath,
                          const QString& FileName)
{
    const QString cr = QStringLiteral("\r");
    Send(QStringLiteral("EDTUP") + cr);
    long timeOut = 50;
    WaitFor(QStringLiteral("or press F3 to cancel."), timeOut);
    Send(sUserTo + sSubject + QLatin1Char('\t') + QLatin1Char('T') + FileName + cr);
    timeOut = 100;
    if (WaitFor(QStringLiteral("Please begin"), timeOut) >= 0) {
        transfer().startSend(SaxComm1, FilePath + FileName);
        waitForTransfer();
    }
    timeOut = 50;
    WaitFor(QStringLiteral("Application Finish;Returning to Menu"), timeOut);
}

// Whether a received name may be used as it stands in the download folder. Refused are an empty
// name, one with a leading dash, a slash either way or a control character, and one with two dots
// in a row anywhere, so "a..b" is refused as well as "..".
bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

// Leaves the download screen and waits for the menu prompt at which LogonGoNet also ends, so that
// the next choice finds the host there. Missed prompts are not reported.
void frmEDT::downloadExit()
{
    Send(QStringLiteral("\x1b" "3"));
    long timeOut = 10;
    WaitFor(QStringLiteral("Application Finish;Returning to Menu"), timeOut);
    Send(QStringLiteral("\r"));
    timeOut = 10;
    WaitFor(QStringLiteral("number of the;of the function;you require"), timeOut);
}

void frmEDT::moveReceived(const QString& staging)
{
    // The transfer receives into a folder within the staging folder, so a
    // name that climbs out of it still lands inside the staging folder.
    const QString in = QDir(staging).absoluteFilePath(QStringLiteral("in"));
    // Listed in full before the first file is moved, because moving files during the walk would
    // change what it finds.
    QFileInfoList entries;
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.fileInfo();
    }
    for (const QFileInfo& info : entries) {
        // Real folders are passed over silently, their contents being in the list themselves; a
        // link to a folder goes on and is refused below.
        if (info.isDir() && !info.isSymLink())
            continue;
        const bool plain = info.absolutePath() == in && info.isFile() && !info.isSymLink() &&
                           IsPlainFileName(info.fileName());
        if (!plain) {
            row(QStringLiteral("Download"), Html(QStringLiteral("*** Refused File Name - ") + VisibleControls(info.fileName())),
                QStringLiteral("FFE040"));
            continue;
        }
        const QString target = QDir(DownloadPath).filePath(info.fileName());
        // The transfer gives what it receives the umask's mode.
        if (!ownerfiles::MoveOwnerFile(info.absoluteFilePath(), target))
            row(QStringLiteral("Download"), Html(QStringLiteral("*** Could not keep ") + info.fileName()),
                QStringLiteral("FF4040"));
    }
    // Nothing refused stays behind.
    QDir(staging).removeRecursively();
    // Download receives into the same staging folder several times, so the inner folder must be
    // there again.
    ownerfiles::MakeOwnerFolder(in);
}

int frmEDT::SendByProtocol(const QString& filePath)
{
    transfer().startSend(SaxComm1, filePath);
    return waitForTransfer();
}

// Receives with no menu dialogue. moveReceived puts files into DownloadPath, so that is pointed at
// folder for the transfer and set back after it. The staging folder is temporary and goes away on
// return.
int frmEDT::ReceiveByProtocol(const QString& folder)
{
    QTemporaryDir staging;
    if (!staging.isValid() || !ownerfiles::MakeOwnerFolder(QDir(staging.path()).filePath(QStringLiteral("in"))))
        RaiseError(75, QStringLiteral("Path/File access error (no staging folder)"), QStringLiteral("frmEDT.Receive"));
    const QString kept = DownloadPath;
    DownloadPath = folder;
    const int status = receiveOneFile(staging.path());
    DownloadPath = kept;
    return status;
}

// One receiving run, which may bring several files. They are moved out of staging whatever the
// status, so those that arrived before a break are kept.
int frmEDT::receiveOneFile(const QString& staging)
{
    const QString color = QStringLiteral("FFE040");
    row(QStringLiteral("Download"), QStringLiteral("*** Download Started"), color);
    transfer().startReceive(SaxComm1, QDir(staging).filePath(QStringLiteral("in")));
    row(QStringLiteral("Download"), QStringLiteral("*** Wait For Download To Finish"), color);
    const int status = waitForTransfer();
    moveReceived(staging);
    row(QStringLiteral("Download"),
        QStringLiteral("*** Download Finished - Status ") + QString::number(status) + QLatin1Char(' ') +
            TransferStatusWord(status),
        color);
    return status;
}

// Each round opens the download screen, asks for the files and then receives as often as the host
// announces a transfer. True comes only from the answers "Invalid" or "was found", which end the
// download. A failed transfer, a screen that does not come up, three rounds without an ending or
// too many returns to the menu give false.
bool frmEDT::Download()
{
    const QString esc = QStringLiteral("\x1b");
    const QString cr = QStringLiteral("\r");
    QTemporaryDir staging;
    if (!staging.isValid() || !ownerfiles::MakeOwnerFolder(QDir(staging.path()).filePath(QStringLiteral("in"))))
        RaiseError(75, QStringLiteral("Path/File access error (no staging folder)"), QStringLiteral("frmEDT.Download"));
    // A host that goes back to its menu after every choice would restart the download for ever.
    constexpr int kMaxRestarts = 3;
    int restarts = 0;
    int attempts = 3;
    while (attempts > 0) {
        bool answered = false;
        for (int i = 0; i < 2 && !answered; ++i) {
            Send(QStringLiteral("download") + cr);
            long timeOut = 30;
            answered = WaitFor(QStringLiteral("for DOWNLOAD or;or DELETE"), timeOut) >= 0;
        }
        if (answered) {
            answered = false;
            for (int i = 0; i < 2 && !answered; ++i) {
                Send(esc + QLatin1Char('8'));
                long timeOut = 30;
                answered = WaitFor(QStringLiteral("file(s) you wish;wish to download"), timeOut) >= 0;
            }
        }
        if (!answered) {
            downloadExit();
            return false;
        }
        Send(esc + QLatin1Char('0'));
        bool restart = false;
        // Waits of 20 seconds without a known answer: four at the start, and three anew after each
        // receiving run. When they are used up the round ends, and the next begins by sending
        // "download" again.
        int waits = 4;
        while (waits > 0 && !restart) {
            long timeOut = 20;
            switch (WaitFor(QStringLiteral("PLEASE PREPARE;FOR DOWNLOAD;Invalid;was found;FAILED"), timeOut)) {
            case 0:
            case 1:
                receiveOneFile(staging.path());
                waits = 3;
                break;
            case 2:
            case 3:
                downloadExit();
                return true;
            case 4:
                sEDTError = QStringLiteral("Could not download: the file transfer failed.") + kCrLf +
                            QStringLiteral("Try the reconciliation again.");
                return false;
            default:
                if (m_lastReceived.toLower().contains(QLatin1String("select a service"))) {
                    // The count goes up before it is compared, so three restarts are made and the
                    // fourth return to the menu gives up.
                    if (++restarts > kMaxRestarts) {
                        downloadExit();
                        return false;
                    }
                    attempts = 3;
                    restart = true;
                } else {
                    --waits;
                }
            }
        }
        // A restart has just set attempts to 3 and must not use one up.
        if (!restart)
            --attempts;
    }
    return false;
}

// Closes the port without sending the logout text, so a caller that wants a proper logoff runs
// Logout first. On a closed port it only clears m_connected and logs. The result is always true.
bool frmEDT::HangUp()
{
    if (SaxComm1.portOpen())
        SaxComm1.setPortOpen(false);
    m_connected = false;
    row(QStringLiteral("*** Hangup"), QString());
    return true;
}

// Follows the carrier between the dialogue's steps. A loss counts only while connected and with
// the carrier really gone; the line is then hung up and, if RedialOnCarrierLoss is set, dialled
// again, at most twice, as m_redialCount is not set back here. Redialling restores the line only:
// no logon is repeated.
void frmEDT::SaxComm1_OnComm(int code)
{
    if (code != m_lastCommEvent)
        m_lastCommEvent = code;
    if (code == comEvCD && SaxComm1.lastCarrier()) {
        m_connected = true;
    } else if (code == comEventCDLost && m_connected && !SaxComm1.lastCarrier()) {
        // A dial under way decides the line itself.
        if (m_dialing)
            return;
        HangUp();
        if (RedialOnCarrierLoss && m_redialCount < 2) {
            ++m_redialCount;
            Dial();
        }
    }
}
