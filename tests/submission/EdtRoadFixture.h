#pragma once
// The upload road over the fake modem: the submission fixture with the EDT
// settings of a direct dial on COM3, providers' logons, and a host that logs
// them on, takes files and logs them out. The transfer is scripted per file.
#include "submission/FileTransfer.h"
#include "submission/frmEDT.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/submission/ScriptedTransfer.h"
#include "tests/support/FakeModem.h"

#include <QFileInfo>
#include <deque>
#include <memory>
#include <vector>

// Each send ends with the next scripted status (0 when none is left).
class StatusTransfer final : public FileTransfer {
public:
    void startSend(ModemLine& /*line*/, const QString& filePath) override
    {
        sent.push_back(QFileInfo(filePath).fileName());
        QFile file(filePath);
        bytes.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        m_status = statuses.empty() ? 0 : statuses.front();
        if (!statuses.empty())
            statuses.pop_front();
        m_left = 2;
    }
    void startReceive(ModemLine& /*line*/, const QString& /*folder*/) override
    {
        m_status = 0;
        m_left = 0;
    }
    bool running() override { return m_left-- > 0; }
    int status() override { return m_status; }

    std::deque<int> statuses;
    std::vector<QString> sent;
    std::vector<QByteArray> bytes;  // of each file sent, as it went

private:
    int m_status = 0;
    int m_left = 0;
};

class EdtRoadTest : public PrepareTest {
protected:
    void SetUp() override
    {
        PrepareTest::SetUp();
        modem = std::make_unique<FakeModem>(clock());
        SetFileTransferFactory([this] { return std::make_unique<SharedTransfer>(transfer); });
    }
    void TearDown() override
    {
        if (IsLoaded<frmEDT>())
            UnloadForm<frmEDT>();
        SetFileTransferFactory(nullptr);
        modem.reset();
        PrepareTest::TearDown();
    }

    static void param(const QString& name, const QString& value)
    {
        exec(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values (?, ?)"), {name, value});
    }
    // The general rows of a direct dial, no network user.
    static void edtSetup()
    {
        const char* values[8] = {"3", "5551234", "", "mohclaim", "", "", "57600,n,8,1", "45"};
        for (int i = 0; i < 8; ++i)
            param(QString::number(i + 1), QString::fromLatin1(values[i]));
    }
    // A provider's GONet logon (an older plain password).
    static void logon(const QString& doctor, const QString& user)
    {
        param(doctor + QLatin1Char('1'), user);
        param(doctor + QLatin1Char('2'), QStringLiteral("pw-") + user);
    }

    // The host: the call, the logon of user with its welcome text, the menu.
    void hostLogsOn(const QByteArray& user)
    {
        modem->connects(QStringLiteral("5551234"), 1000);
        modem->expect("\r").reply("\r\nPlease log on\r\n");
        modem->expect(user + "\r").reply("\r\nPassword?");
        modem->expect("pw-" + user + "\r");
        modem->reply("\r\n*** GONET EDT SERVICE ***\r\nClaims received by 18:00 are processed tonight.\r\n"
                     "Press <RETURN> to continue");
        modem->expect("\r").reply("Enter the number of the function you require:");
    }
    // The host takes one file through the mailbox menu (way: what opens it).
    void hostTakes(const QString& name, const QByteArray& way = "mohclaim\r")
    {
        modem->expect(way).reply("Enter file name or press F3 to cancel.\r\n");
        modem->expect("T" + name.toLatin1() + "\r").reply("PLEASE BEGIN YOUR UPLOAD\r\n");
        modem->silence(200).reply("TRANSFER SUCCESSFUL\r\nReturning to Menu\r\n");
    }
    void hostValidationTakes(const QString& name)
    {
        modem->expect("3\r").reply("Please select a function\r\n");
        hostTakes(name, "2\r");
    }
    // The logout ends the session: the line is hung up before the fake reads it,
    // so the session log shows it.
    void hostLogsOut() { m_logoutExpected = true; }

    void writeProgramFile(const QString& name, const QByteArray& bytes = "HEBV03\r\n")
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString edtLog() const { return QString::fromLatin1(fileBytes(QStringLiteral("EDT-LOG.HTM"))); }
    void expectScriptDone()
    {
        EXPECT_TRUE(modem->done()) << modem->transcript().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(modem->failures().isEmpty()) << modem->failures().join(QLatin1Char('\n')).toStdString() << "\n"
                                                 << modem->transcript().join(QLatin1Char('\n')).toStdString();
        if (m_logoutExpected) {
            EXPECT_TRUE(edtLog().contains(QStringLiteral("*** Logout")));
        }
        m_logoutExpected = false;
    }

    std::unique_ptr<FakeModem> modem;
    StatusTransfer transfer;

private:
    bool m_logoutExpected = false;
};
