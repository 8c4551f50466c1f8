/*
 * Gives each appointment test its own writable copy of the blank database and puts the program's
 * globals into a known state. SetUp copies and opens the file, points gMainDb at it, then sets the
 * grid and loads the slot types; TearDown undoes this in turn. The static helpers all reach the
 * database through gMainDb, so they work only between the two. Derived fixtures call this SetUp
 * before their own steps and this TearDown after them.
 */
#pragma once
// A program folder with a fresh copy of the blank template as the main
// database, the appointment grid set as the book sets it (15-minute rows,
// 17 pixels high), its slot types loaded, scripted dialogs, and helpers to
// store appointments, day templates and patients.
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QFile>
#include <QVariant>
#include <memory>

// A Wednesday: weekday 3 counted from Monday.
inline const QDate kSheetDay(2024, 1, 17);

// One appointments row; a null QVariant stores Null.
struct AppRow {
    long id = 0;
    QString doctor = QStringLiteral("A1");
    QDate date = kSheetDay;
    QVariant time = 540;
    QVariant length = 15;
    QVariant slotType = 0;
    QVariant patientID = 0;
    QVariant name{};
    QVariant phone{};
    QVariant notes{};
    QVariant status = 0;
};

class AppointmentsDbTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        dialogs = std::make_unique<ScriptedDialogs>();
        const QString db = path(QStringLiteral("medical.mdb"));
        // Tests write to the copy, so the template stays blank for the next one. A failed copy
        // ends SetUp here, before anything is opened.
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), db));
        // QFile::copy carries the source's permissions over, so a read-only template would
        // otherwise give a database that refuses writes.
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gOpenedDb = dao::Database::Open(db);
        gMainDb = gOpenedDb;
        for (bool& option : gOptions)
            option = false;
        gSlotsPerHour = 4;
        // In twips, at 15 to the pixel: 17 x 15 = 255.
        gSlotHeight = 255;
        // Has to follow the opening, as the slot types come from the database.
        LoadSlotTypes();
    }

    void TearDown() override
    {
        CloseMainDatabase();
        // These globals outlive the test, so whatever it loaded is dropped here, the columns a
        // derived fixture may have read included.
        gSlotTypes.clear();
        gSlotTypeMax = 0;
        gAppColumns.clear();
        gAppColumnCount = 0;
        gSlotsPerHour = 0;
        gSlotHeight = 0;
        for (bool& option : gOptions)
            option = false;
        dialogs.reset();
        ProgramFolderTest::TearDown();
    }

    static void exec(const QString& sql, const QVariantList& values = {})
    {
        // With dbFailOnError a statement that fails raises an error instead of passing unnoticed.
        if (values.isEmpty())
            gMainDb->Execute(sql, dao::dbFailOnError);
        else
            gMainDb->Execute(sql, values, dao::dbFailOnError);
    }
    static QVariant scalar(const QString& sql)
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
        // The first field of the first row, or an invalid QVariant when there are no rows.
        return rs->EOF_() ? QVariant() : rs->Fields(0);
    }

    static void addAppointment(const AppRow& r)
    {
        exec(QStringLiteral("Insert Into appointments (AppID, DoctorID, PatientID, PatientName, PatientPhone, "
                            "AppDate, AppTime, AppLength, SlotType, Notes, Status) "
                            "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {qlonglong(r.id), r.doctor, r.patientID, r.name, r.phone, r.date, r.time, r.length, r.slotType, r.notes,
              r.status});
    }
    static void addTemplate(const QString& doctor, long day, long time, long slot)
    {
        // Max over an empty table is Null, which converts to 0, so the first template gets ID 1;
        // after a highest ID of 7 comes 8.
        const long id = scalar(QStringLiteral("Select Max(AppTempID) From apptemplates")).toLongLong() + 1;
        exec(QStringLiteral("Insert Into apptemplates (AppTempID, DoctorID, Day, TemplateTime, TimeSlot) "
                            "Values (?, ?, ?, ?, ?)"),
             {qlonglong(id), doctor, qlonglong(day), qlonglong(time), qlonglong(slot)});
    }
    // A patient; a null QVariant stores Null.
    static void addPatient(long id, const QVariant& first, const QVariant& last, const QVariant& dob = QVariant(),
                           const QVariant& status = QVariant(), const QVariant& home = QVariant(),
                           const QVariant& work = QVariant())
    {
        exec(QStringLiteral("Insert Into patients (PatientID, FName, LName, DOB, Status, HPhone, WPhone) "
                            "Values (?, ?, ?, ?, ?, ?, ?)"),
             {qlonglong(id), first, last, dob, status, home, work});
    }

    std::unique_ptr<ScriptedDialogs> dialogs;
};
