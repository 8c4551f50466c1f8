#pragma once
// The session form: never shown, one session at a time. It owns the modem
// line and the HTML session log; a caller loads it, sets the parameters,
// calls its steps one after the other, reads the public variables after each
// and unloads it, which finishes the log.
//
// Outside text (what the host sends, what is sent, parameters, error texts)
// is HTML-escaped in the log, and every row and error detail is cleaned of
// the session's passwords, so a host that echoes one cannot put it in the file.
#include "core/controls/Form.h"
#include "platform/serial/ModemLine.h"
#include "submission/FileTransfer.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

class frmEDT : public Form {
    Q_OBJECT
public:
    explicit frmEDT(QWidget* parent = nullptr);
    ~frmEDT() override;

    QString DownloadPath;
    long iEDTError = 0;
    QString sEDTError;
    QString sOHIPMessage;

    void SetParam(long iParamIndex, const QString& sParamValue);
    QString Param(long iParamIndex) const;
    bool Dial();
    void PrintHTML(const QString& s1, const QString& s2, const QString& BGColor);
    void CreateLog(const QString& sDebugFileName, const QString& sLogType);
    bool LoadDefaults(const QString& sDebugFileName, const QString& sLogType);
    void Log(const QString& s);
    void CloseLog();
    // secret: s is a password (and perhaps its line end), shown masked.
    void Send(const QString& s, bool secret = false);
    QString Receive();
    long WaitFor(const QString& s, long& TimeOut);
    bool HangUp();
    bool LogonDataPac();
    bool LogonGoNet(QString sDoctor);
    void Logout();
    bool UploadFile(const QString& FilePath, const QString& FileName);
    bool UploadFile_OBEC(const QString& FilePath, const QString& FileName);
    void UploadToUser(const QString& sUserTo, const QString& sSubject, const QString& FilePath, const QString& FileName);
    bool Download();

    // What moves files over the line; the form owns it. ZMODEM unless set.
    void SetFileTransfer(std::unique_ptr<FileTransfer> transfer) { m_transfer = std::move(transfer); }

    // A password the user typed for this session: never shown in the log.
    void AddSecret(const QString& password);
    // The text with every password of the session masked.
    QString WithoutSecrets(const QString& text) const;

    // The synchronisation's transfers: the file sent, or every file the peer
    // sends received into folder under a plain name (others refused and
    // logged); the final status as the FileTransfer seam gives it.
    int SendByProtocol(const QString& filePath);
    int ReceiveByProtocol(const QString& folder);
    // A lost carrier redials the session's number; a peer-to-peer exchange
    // that cannot resume where it broke turns this off.
    bool RedialOnCarrierLoss = true;

    // What the latest WaitFor read.
    const QString& LastReceived() const { return m_lastReceived; }
    bool Connected() const { return m_connected; }
    long RedialCount() const { return m_redialCount; }
    long LastCommEvent() const { return m_lastCommEvent; }

    // The serial line, for the synchronisation's own port use.
    ModemLine SaxComm1;

protected:
    void Form_Unload(short& Cancel) override;

private:
    void SaxComm1_OnComm(int code);
    // Lets window events run and reads carrier detect, which raises the line's events.
    void letEventsRun();
    bool dialAttempt(bool& again);
    bool upload(const QString& FilePath, const QString& FileName, bool validation);
    // The password change the host asked for; false when the user cancelled.
    bool changeGoNetPassword(const QString& profile);
    // Stores the waiting password (row "3") of every provider sharing the user id.
    void storeWaitingPassword(const QString& profile, const QString& password);
    // The accepted password becomes the current one of every sharing provider.
    void storeAcceptedPassword(const QString& profile, const QString& password);
    QStringList sharingProviders(const QString& profile) const;
    void takeHostMessage();
    int receiveOneFile(const QString& staging);
    // Moves what arrived in the staging folder into DownloadPath, refusing
    // every name that is not a plain file name.
    void moveReceived(const QString& staging);
    void downloadExit();
    FileTransfer& transfer();
    // Polls the transfer, letting events run, until it ends; its final status.
    int waitForTransfer();
    long secondsSince(qint64 startTick) const;
    void row(const QString& s1, const QString& s2, const QString& color = QString());
    void writeLine(const QString& line);
    QStringList secrets() const;

    QString m_params[11];
    QStringList m_typedSecrets;
    std::unique_ptr<FileTransfer> m_transfer;
    bool m_connected = false;
    bool m_dialing = false;
    long m_redialCount = 0;
    QString m_lastReceived;
    QString m_lastSentShown;  // the latest Send as the log shows it
    long m_lastCommEvent = 0;
    bool m_logging = false;
    std::unique_ptr<QFile> m_logFile;
    long m_waitSeconds = 0;
    bool m_readFailed = false;        // the latest read failed
    bool m_readFailureShown = false;  // a read failure was reported in this session
};

// The serial port number a text begins with ("3 - COM 3" is 3); 0 for none.
int LeadingPortNumber(const QString& text);
// The device of serial port n: the setting Ports/COMn, else /dev/ttyS(n-1).
QString ModemPortDevice(int port);
// The text shown for a password.
QString MaskedPassword(const QString& password);
// Every character below 32 written as "#" and its code.
QString VisibleControls(const QString& text);
// A name a received file may keep: no folder part, "..", control character
// or leading "-".
bool IsPlainFileName(const QString& name);
// The received text as the log shows it, before escaping.
QString CleanReceivedText(const QString& text);

// When a session holds the line, tells the user and returns true.
bool ModemSessionBusy();
