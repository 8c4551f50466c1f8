#pragma once
// The main window's fixture with the EDT setup's needs: every statement all
// or nothing, the error reports recorded, and the EDT key in a store of the
// test's own that a case can swap for another workstation's.
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "platform/sibling/SiblingPassword.h"
#include "tests/core/MainWindowFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QApplication>
#include <QStringList>
#include <map>
#include <utility>

class MemorySecrets final : public SecretStore {
public:
    std::optional<QString> read(const QString& account) override
    {
        const auto it = values.find(account);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void write(const QString& account, const QString& secret) override { values[account] = secret; }
    void remove(const QString& account) override { values.erase(account); }
    std::map<QString, QString> values;
};

class EdtTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gExecOptions = dao::dbFailOnError;
        gEDTPasswordReminderDays = 0;
        SetSecretStore(&here);
    }

    void TearDown() override
    {
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetSecretStore(nullptr);
        MainWindowTest::TearDown();
    }

    static void exec(const QString& sql) { gMainDb->Execute(sql, dao::dbFailOnError); }
    static void put(const QString& name, const QString& value)
    {
        gMainDb->Execute(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values (?, ?)"), {name, value},
                         dao::dbFailOnError);
    }
    static void addProvider(const QString& id, const QString& fname = QStringLiteral("Anne"),
                            const QString& lname = QStringLiteral("Brown"))
    {
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, ?, ?)"),
                         {id, fname, lname}, dao::dbFailOnError);
    }
    // Every row in table order, as "name=value".
    static QStringList rows()
    {
        QStringList all;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamName, ParamValue From edtparams"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            all << rs->Fields(0).toString() + QLatin1Char('=') + rs->Fields(1).toString();
        return all;
    }
    // The value of the named row; a missing row gives a null text.
    static QString value(const QString& name)
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName = ?"),
                                         {name}, dao::dbOpenSnapshot);
        return rs->EOF_() ? QString() : rs->Fields(0).toString();
    }

    MemorySecrets here;     // this workstation's user
    MemorySecrets other;    // another workstation's
    ErrorRecorder errors;
};
