#pragma once
// The appointment details dialog over the test database: the day sheet of
// DaySheetTest for the callers, slot types, and the dialog shown modally
// with a test's work done while it is shown.
#include "appointments/details/frmAppDetails.h"
#include "core/modSettings.h"
#include "tests/appointments/DaySheetFixture.h"
#include "tests/support/ErrorRecorder.h"

#include <QApplication>
#include <QTest>
#include <sqlite3.h>
#include <functional>

class AppDetailsTest : public DaySheetTest {
protected:
    void TearDown() override
    {
        SetModalFormRunner(nullptr);
        UnloadForm<frmAppDetails>();
        DaySheetTest::TearDown();
    }

    static void addSlotType(long id, const QString& name, long color, const QString& shortcut,
                            const QVariant& length = QVariant(), const QVariant& service = QVariant(),
                            const QVariant& diag = QVariant())
    {
        exec(QStringLiteral("Insert Into apptimeslots (ID, Name, Color, QuickCode, Type, DefaultLength, "
                            "DefaultServiceCode, DefaultDiagCode) Values (?, ?, ?, ?, 0, ?, ?, ?)"),
             {qlonglong(id), name, qlonglong(color), shortcut, length, service, diag});
    }
    static void addDoctor(const QString& id, const QString& first, const QString& last)
    {
        exec(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values (?, ?, ?)"), {id, first, last});
    }
    static void setOption(const char* key, const char* value)
    {
        SaveSetting(AppName(), QStringLiteral("Options"), QLatin1String(key), QLatin1String(value));
    }

    // The dialog loaded on a stored appointment.
    static frmAppDetails& opened(long appID)
    {
        frmAppDetails& f = FormInstance<frmAppDetails>();
        f.lAppID = appID;
        EXPECT_TRUE(f.LoadAppointment());
        return f;
    }
    // Shows the dialog modally; `work` acts on it while it is shown.
    static void showModal(frmAppDetails& f, const std::function<void(frmAppDetails&)>& work)
    {
        SetModalFormRunner([&work](Form& window) {
            QApplication::setActiveWindow(&window);
            work(static_cast<frmAppDetails&>(window));
        });
        f.Show(vbModal);
        SetModalFormRunner(nullptr);
    }
    static void type(CoolBox& box, const QString& text) { QTest::keyClicks(box.textBox(), text); }
    static void key(CoolBox& box, Qt::Key k) { QTest::keyClick(box.textBox(), k); }

    // A column of a stored appointment; "<no row>" when there is no such row.
    static QVariant stored(long appID, const char* column)
    {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select %1 From appointments Where AppID=?").arg(QLatin1String(column)),
            QVariantList{qlonglong(appID)}, dao::dbOpenSnapshot);
        return rs->EOF_() ? QVariant(QStringLiteral("<no row>")) : rs->Fields(0);
    }
    // Takes back a refusal of RefuseWrites.
    void allowWrites(const QString& operation) const { allowWritesOn(QStringLiteral("appointments"), operation); }
    void allowWritesOn(const QString& table, const QString& operation) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path(QStringLiteral("medical.mdb")).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        const QByteArray sql = "DROP TRIGGER refuse_" + table.toUtf8() + "_" + operation.toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    static long count(const QString& sql) { return long(scalar(sql).toLongLong()); }

    static QStringList marks(const frmAppDetails& f)
    {
        QStringList marked;
        for (int i = 0; i < frmAppDetails::kBoxCount; ++i)
            if (f.txtFields[i].Tag() == QLatin1String("1"))
                marked << f.lblFieldNames[i].property("Tag").toString();
        return marked;
    }
};
