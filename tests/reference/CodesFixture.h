#pragma once
// The main window's fixture (a program folder holding a fresh copy of the
// blank template as the main database, settings bound to "Norv", scripted
// dialogs, no login) with every action statement all or nothing, no
// remembered defaults, the error reports recorded, and helpers to fill code
// tables and to read them back.
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "reference/frmCodes.h"
#include "reference/modCodes.h"
#include "tests/core/MainWindowFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QApplication>
#include <QStringList>

class CodesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        gExecOptions = dao::dbFailOnError;
        gDefaultQuickCode.clear();
        gDefaultCityCode.clear();
    }

    void TearDown() override
    {
        // A case that expects a report checks it and clears the recorder.
        EXPECT_TRUE(errors.reports.empty()) << errors.messages().join(QLatin1Char('\n')).toStdString();
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gDefaultQuickCode.clear();
        gDefaultCityCode.clear();
        MainWindowTest::TearDown();
    }

    static void exec(const QString& sql) { gMainDb->Execute(sql, dao::dbFailOnError); }

    // The first column of every row a query gives, "" for Null.
    static QStringList column(const QString& sql)
    {
        QStringList values;
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            values << rs->Fields(0).toString();
        return values;
    }
    static long count(const QString& table)
    {
        return column(QStringLiteral("Select Count(*) From ") + table).value(0).toLong();
    }

    // Service codes with a description each, inserted in the order given.
    static void addServiceCodes(const QStringList& codes)
    {
        for (const QString& code : codes)
            exec(QStringLiteral("Insert Into servicecodes (ServiceCode, Description) Values ('%1', 'Code %1')").arg(code));
    }

    // The code manager shown (modeless, so the test can work it) and active.
    frmCodes& open()
    {
        frmCodes& f = FormInstance<frmCodes>();
        f.Show();
        QApplication::setActiveWindow(&f);
        return f;
    }

    ErrorRecorder errors;
};
