#pragma once
// Session cases: a program folder with a fresh copy of the template as the
// main database, a fake modem on COM3, and the session form loaded.
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "submission/frmEDT.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/FakeModem.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <memory>

class EdtSessionTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        ResetSettingsMirrors();
        const QString target = path(QStringLiteral("medical.mdb"));
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gOpenedDb = dao::Database::Open(target);
        gMainDb = gOpenedDb;
        dialogs = std::make_unique<ScriptedDialogs>();
        modem = std::make_unique<FakeModem>(clock());
        edt = &FormInstance<frmEDT>();
    }
    void TearDown() override
    {
        UnloadForm<frmEDT>();
        edt = nullptr;
        modem.reset();
        CloseMainDatabase();
        dialogs.reset();
        ProgramFolderTest::TearDown();
    }

    void addParam(const QString& name, const QVariant& value)
    {
        gMainDb->Execute(QStringLiteral("INSERT INTO edtparams (ParamName, ParamValue) VALUES (?, ?)"), {name, value},
                         dao::dbFailOnError);
    }
    // A log with the session parameters of a direct dial on COM3.
    void startSession(const QString& phone = QStringLiteral("5551234"), const QString& seconds = QString())
    {
        const QString values[8] = {QStringLiteral("3"), phone, QString(), QStringLiteral("mohclaim"), QString(), QString(),
                                   QStringLiteral("57600,n,8,1"), seconds};
        for (int i = 0; i < 8; ++i)
            addParam(QString::number(i + 1), values[i]);
        ASSERT_TRUE(edt->LoadDefaults(QStringLiteral("EDT-LOG.HTM"), QStringLiteral("Submission")));
    }
    // Opens the line as a dial would, with a carrier already up.
    void openLine()
    {
        edt->SaxComm1.setSettings(QStringLiteral("57600,n,8,1"));
        edt->SaxComm1.setPortNumber(3);
        edt->SaxComm1.setPortOpen(true);
    }
    QString log() const { return QString::fromLatin1(readFile(path(QStringLiteral("EDT-LOG.HTM")))); }
    // The log as it stands once the form is unloaded.
    QString finishedLog()
    {
        UnloadForm<frmEDT>();
        return log();
    }
    void expectScriptDone() const
    {
        EXPECT_TRUE(modem->done()) << modem->transcript().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(modem->failures().isEmpty()) << modem->failures().join(QLatin1Char('\n')).toStdString()
                                                 << "\n" << modem->transcript().join(QLatin1Char('\n')).toStdString();
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<FakeModem> modem;
    frmEDT* edt = nullptr;
};
