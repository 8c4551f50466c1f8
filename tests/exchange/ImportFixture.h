#pragma once
// A program folder with a fresh copy of the blank template as the main
// database, scripted dialogs, recorded error reports and helpers to write an
// import file, store patients and read rows back; the import window is
// unloaded after each case.
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/controls/Form.h"
#include "platform/db/Dao.h"
#include "tests/support/ErrorRecorder.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariant>
#include <memory>

class ImportDbTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogs>();
        errors = std::make_unique<ErrorRecorder>();
        const QString db = path(QStringLiteral("medical.mdb"));
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gMainDb = dao::Database::Open(db);
        gNextIDUnder = 0;
    }

    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        UnloadAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseMainDatabase();
        errors.reset();
        dialogs.reset();
        ProgramFolderTest::TearDown();
    }

    // An import file of the given lines, each ended by CR LF.
    QString importFile(const QString& name, const QStringList& lines) const
    {
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += l.toLatin1() + "\r\n";
        return writeFile(name, bytes);
    }

    static void exec(const QString& sql, const QVariantList& values = {})
    {
        if (values.isEmpty())
            gMainDb->Execute(sql, dao::dbFailOnError);
        else
            gMainDb->Execute(sql, values, dao::dbFailOnError);
    }
    static QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenSnapshot);
        const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
        rs->Close();
        return v;
    }
    static long count(const QString& sql) { return long(scalar(sql).toLongLong()); }
    // One column of a patient, as text ("" for Null); dates as yyyy/MM/dd.
    static std::string patientText(long id, const QString& column) { return patientQText(id, column).toStdString(); }
    static QString patientQText(long id, const QString& column)
    {
        const QVariant v = scalar(QStringLiteral("Select ") + column + QStringLiteral(" From patients Where PatientID=?"),
                                  {qlonglong(id)});
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
        return v.toString();
    }
    static void addPatient(long id, const QString& health, const QString& last, const QString& first = QString())
    {
        exec(QStringLiteral("Insert Into patients (PatientID, HealthNum, LName, FName) Values (?, ?, ?, ?)"),
             {qlonglong(id), health, last, first});
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<ErrorRecorder> errors;
};
