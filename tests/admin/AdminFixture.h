#pragma once
// The main window's fixture with a small table "x" (id, name, born, notes)
// in the main database, the error reports recorded and the console and
// viewer unloaded after each case.
#include "admin/frmSQL.h"
#include "admin/frmTable.h"
#include "shell/MenuActions.h"
#include "tests/core/MainWindowFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QApplication>

class AdminTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("CREATE TABLE x (id LONG, name TEXT(50), born DATETIME, notes MEMO)"));
    }

    void TearDown() override
    {
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowTest::TearDown();
    }

    static void exec(const QString& sql) { gMainDb->Execute(sql, dao::dbFailOnError); }

    static long count(const QString& sql)
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
        const long n = long(rs->Fields(0).toLongLong());
        rs->Close();
        return n;
    }

    // Rows 1 to n with the given names (id = position).
    static void fill(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i)
            gMainDb->Execute(QStringLiteral("INSERT INTO x (id, name) VALUES (?, ?)"), {i + 1, names[i]},
                             dao::dbFailOnError);
    }

    ErrorRecorder errors;
};
