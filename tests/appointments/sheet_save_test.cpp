// The day sheet's save of a typed box: a new row under the next AppID (the
// same-day question first when it has a patient), the four columns of a
// stored one, the placer of the patient's day, three attempts, and two
// workstations saving at once.
#include "tests/appointments/DaySheetFixture.h"

#include "appointments/controls/SheetStore.h"
#include "platform/db/DbInternal.h"

#include <set>
#include <sqlite3.h>
#include <thread>

namespace {

const QString kSameDayB = QStringLiteral("This patient already has\r\nan appointment for today\r\nwith B at  9:00 am."
                                         "\r\n\r\nAre you sure you want to save it?");

// Makes the next inserts into appointments fail as a duplicate key, counting
// every insert tried; the count lives outside the database, so a rollback
// does not undo it.
struct Collisions {
    int left = 0;
    int tried = 0;
};

void CountCollisions(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* c = static_cast<Collisions*>(sqlite3_user_data(ctx));
    ++c->tried;
    sqlite3_result_int(ctx, c->left-- > 0 ? 1 : 0);
}

}  // namespace

class SheetSaveTest : public DaySheetTest {
protected:
    // A box typed on the sheet at start minute time, as the sheet adds it.
    int typeBox(long time, const QString& name, double patientID = 0, const QString& notes = QString(),
                long slotType = 0)
    {
        AppItem box;
        box.AppTime = time;
        box.AppLength = 15;
        box.SlotType = slotType;
        box.PatientID = patientID;
        box.PatientName = name;
        box.PatientPhone = QStringLiteral("555-0100");
        box.Notes = notes;
        box.ServiceCode = QStringLiteral("A007");
        box.DiagCode = QStringLiteral("250");
        sheet->Apps[size_t(++sheet->lAppCount)] = box;
        return int(sheet->lAppCount);
    }
    static QString text(const QString& column, long appID)
    {
        return scalar(QStringLiteral("Select %1 From appointments Where AppID=%2").arg(column).arg(appID)).toString();
    }
    static long rows() { return scalar(QStringLiteral("Select Count(*) From appointments")).toInt(); }
    void collide(Collisions& c)
    {
        sqlite3* db = gMainDb->impl()->db;
        ASSERT_EQ(sqlite3_create_function(db, "cv_collide", 0, SQLITE_UTF8, &c, CountCollisions, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TEMP TRIGGER collide BEFORE INSERT ON appointments WHEN cv_collide() "
                               "BEGIN SELECT RAISE(ABORT, '#3022#Duplicate key.'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // Patient 5 is booked today with provider B at 9:00 (placer P77), and
    // later in the day under a higher AppID with another placer.
    void bookPatient5WithB()
    {
        addPatient(5, "Ann", "Smith");
        addAppointment({.id = 4, .doctor = QStringLiteral("B"), .time = 540, .patientID = 5});
        addAppointment({.id = 9, .doctor = QStringLiteral("C"), .time = 480, .patientID = 5});
        exec(QStringLiteral("Update appointments Set PlacerID='P77' Where AppID=4"));
        exec(QStringLiteral("Update appointments Set PlacerID='P99' Where AppID=9"));
    }
};

TEST_F(SheetSaveTest, ATypedNameTakesTheNextAppIDAndANewPlacerOfItsOwn)
{
    SaveSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PrefixPlacer"), QStringLiteral("lab"));
    sheet->LoadDay();
    sheet->SaveApp(typeBox(600, QStringLiteral("Walk In"), 0, QStringLiteral("cough"), 2));
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(sheet->iSavedApp, 1);
    EXPECT_EQ(sheet->lEditAppID, 1);
    EXPECT_EQ(loadedIDs(), QList<long>{1});
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From appointments Where AppID=1"), dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->EOF_());
    const QStringList stored{rs->Fields("DoctorID").toString(),     rs->Fields("PatientID").toString(),
                             rs->Fields("PatientName").toString(),  rs->Fields("PatientPhone").toString(),
                             ToDate(rs->Fields("AppDate"))->toString(Qt::ISODate),
                             rs->Fields("AppTime").toString(),      rs->Fields("AppLength").toString(),
                             rs->Fields("SlotType").toString(),     rs->Fields("Notes").toString(),
                             rs->Fields("Status").toString(),       rs->Fields("ServiceCode").toString(),
                             rs->Fields("DiagCode").toString(),     rs->Fields("PlacerID").toString()};
    EXPECT_EQ(stored, (QStringList{"A1", "0", "Walk In", "555-0100", "2024-01-17", "600", "15", "2", "cough", "0",
                                   "A007", "250", "LAB1"}));

    // A second walk-in the same day is another laboratory order.
    sheet->SaveApp(typeBox(615, QStringLiteral("Other Walk In")));
    EXPECT_EQ(loadedIDs(), (QList<long>{1, 2}));
    EXPECT_EQ(text(QStringLiteral("PlacerID"), 2), "LAB2");
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(SheetSaveTest, APatientBookedTodayIsAskedAboutWithTheFirstAppointmentsProviderAndTime)
{
    bookPatient5WithB();
    sheet->LoadDay();

    // No: nothing stored, and the reload drops the typed box.
    dialogs->answer(vbNo);
    sheet->SaveApp(typeBox(660, QStringLiteral("Ann Smith"), 5));
    ASSERT_EQ(dialogs->messages(), QStringList{kSameDayB});
    EXPECT_EQ(dialogs->last().title, "Question");
    EXPECT_EQ(dialogs->last().icon(), vbQuestion);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(sheet->lAppCount, 0);

    // Yes: stored, sharing the laboratory order of the first appointment by AppID.
    dialogs->clear();
    dialogs->answer(vbYes);
    sheet->SaveApp(typeBox(660, QStringLiteral("Ann Smith"), 5));
    EXPECT_EQ(dialogs->messages(), QStringList{kSameDayB});
    EXPECT_EQ(loadedIDs(), QList<long>{10});
    EXPECT_EQ(text(QStringLiteral("PlacerID"), 10), "P77");
    EXPECT_EQ(text(QStringLiteral("DoctorID"), 10), "A1");
}

TEST_F(SheetSaveTest, ATableWithoutThePlacerColumnSavesWithoutAPlacerStep)
{
    bookPatient5WithB();
    exec(QStringLiteral("Alter Table appointments Drop Column PlacerID"));
    sheet->LoadDay();
    sheet->SaveApp(typeBox(600, QStringLiteral("Walk In")));
    dialogs->answer(vbYes);
    sheet->SaveApp(typeBox(660, QStringLiteral("Ann Smith"), 5));
    EXPECT_EQ(dialogs->messages(), QStringList{kSameDayB});
    EXPECT_EQ(loadedIDs(), (QList<long>{10, 11}));
    EXPECT_EQ(text(QStringLiteral("PatientName"), 11), "Ann Smith");
}

TEST_F(SheetSaveTest, AStoredBoxChangesItsPatientNamePhoneAndNotesOnly)
{
    addPatient(5, "Ann", "Smith");
    // An earlier walk-in and an earlier appointment of patient 5, each with its order.
    addAppointment({.id = 1, .time = 480, .name = "First Walk In"});
    addAppointment({.id = 2, .time = 500, .patientID = 5});
    exec(QStringLiteral("Update appointments Set PlacerID='W1' Where AppID=1"));
    exec(QStringLiteral("Update appointments Set PlacerID='P5' Where AppID=2"));
    addAppointment({.id = 3, .time = 540, .length = 30, .slotType = 1, .name = "Bo", .phone = "1", .notes = "old",
                    .status = 2});
    addAppointment({.id = 7, .time = 600, .name = "Cy"});
    exec(QStringLiteral("Update appointments Set ServiceCode='A001', DiagCode='123', PlacerID='OWN3' Where AppID=3"));
    const auto others = [] {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select DoctorID, AppDate, AppTime, AppLength, SlotType, Status, ServiceCode, DiagCode "
                           "From appointments Where AppID=3"),
            dao::dbOpenSnapshot);
        QStringList values;
        for (int i = 0; i < rs->FieldCount(); ++i)
            values << rs->Fields(i).toString();
        return values;
    };
    const QStringList before = others();
    sheet->LoadDay();

    const int typedIndex = indexOf(3);
    AppItem& typed = sheet->Apps[size_t(typedIndex)];
    typed.PatientName = QStringLiteral("Bo Brown");
    typed.PatientPhone = QStringLiteral("555-0123");
    typed.Notes = QStringLiteral("new");
    typed.AppTime = 900;  // moved in memory only: the save keeps the stored time
    typed.Status = 4;
    sheet->SaveApp(typedIndex);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(others(), before);
    EXPECT_EQ(text(QStringLiteral("PatientName"), 3), "Bo Brown");
    EXPECT_EQ(text(QStringLiteral("PatientPhone"), 3), "555-0123");
    EXPECT_EQ(text(QStringLiteral("Notes"), 3), "new");
    // A typed name keeps its own order, never the day's first walk-in's.
    EXPECT_EQ(text(QStringLiteral("PlacerID"), 3), "OWN3");
    EXPECT_EQ(item(3).AppTime, 540);

    // Linked to patient 5, it joins the patient's order of the day.
    const int linkedIndex = indexOf(7);
    sheet->Apps[size_t(linkedIndex)].PatientID = 5;
    sheet->SaveApp(linkedIndex);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(text(QStringLiteral("PatientID"), 7), "5");
    EXPECT_EQ(text(QStringLiteral("PlacerID"), 7), "P5");
    EXPECT_EQ(sheet->lEditAppID, 0);  // an update allocates nothing
}

TEST_F(SheetSaveTest, QuotesAndBarsRoundTripAsTyped)
{
    const QString name = QStringLiteral("O'Brien | 50%");
    const QString notes = QStringLiteral("it's \"urgent\" | 100% ' Or 1=1 --");
    sheet->LoadDay();
    sheet->SaveApp(typeBox(600, name, 0, notes));
    EXPECT_EQ(text(QStringLiteral("PatientName"), 1), name);
    EXPECT_EQ(text(QStringLiteral("Notes"), 1), notes);
    EXPECT_EQ(item(1).PatientName, name);
    EXPECT_EQ(item(1).Notes, notes);
}

TEST_F(SheetSaveTest, AValueTooLongIsShownAtEachOfThreeAttemptsAndTheBoxStaysUnsaved)
{
    sheet->LoadDay();
    sheet->SaveApp(typeBox(600, QString(51, QLatin1Char('x'))));
    ASSERT_EQ(dialogs->asked().size(), 3u);
    for (const AskedDialog& box : dialogs->asked()) {
        EXPECT_TRUE(box.title.startsWith("Error 3")) << box.title.toStdString();
        EXPECT_EQ(box.icon(), vbExclamation);
    }
    EXPECT_EQ(rows(), 0);
    // Not reloaded: the typed box is still on the sheet.
    EXPECT_EQ(loadedIDs(), QList<long>{0});
}

TEST_F(SheetSaveTest, ADuplicateKeyIsTriedAgainWithANewMaximumAtMostThreeTimes)
{
    addAppointment({.id = 6, .time = 480});
    sheet->LoadDay();
    Collisions twice{.left = 2};
    collide(twice);
    sheet->SaveApp(typeBox(600, QStringLiteral("Walk In")));
    EXPECT_EQ(twice.tried, 3);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(loadedIDs(), (QList<long>{6, 7}));
    EXPECT_FALSE(text(QStringLiteral("PlacerID"), 7).isEmpty());

    // Three in a row: no fourth attempt, no message, no reload, nothing stored.
    Collisions always{.left = 100};
    sqlite3_exec(gMainDb->impl()->db, "DROP TRIGGER collide", nullptr, nullptr, nullptr);
    collide(always);
    sheet->SaveApp(typeBox(615, QStringLiteral("Another")));
    EXPECT_EQ(always.tried, 3);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(loadedIDs(), (QList<long>{6, 7, 0}));
}

TEST_F(SheetSaveTest, TwoWorkstationsSavingAtOnceTakeDistinctAppIDsAndPlacers)
{
    constexpr int kPerThread = 15;
    const auto saver = [path = gMainDb->Name()](std::vector<SheetAppWriteResult>* out, QString name) {
        auto db = dao::Database::Open(path);
        db->SetBusyTimeout(30000);
        SheetAppWrite in;
        in.app = {.DoctorID = QStringLiteral("A1"), .PatientName = name, .AppDate = kSheetDay, .AppTime = 600,
                  .AppLength = 15};
        in.placer = PlacerStep::New;
        for (int i = 0; i < kPerThread; ++i)
            out->push_back(WriteSheetApp(*db, in));
        db->Close();
    };
    std::vector<SheetAppWriteResult> a, b;
    std::thread t1(saver, &a, QStringLiteral("A")), t2(saver, &b, QStringLiteral("B"));
    t1.join();
    t2.join();
    std::set<long> ids;
    for (const auto* results : {&a, &b})
        for (const SheetAppWriteResult& r : *results) {
            ASSERT_TRUE(r.stored) << (r.error ? r.error->description().toStdString() : std::string());
            ids.insert(r.appID);
        }
    EXPECT_EQ(ids.size(), size_t(2 * kPerThread));
    EXPECT_EQ(rows(), 2 * kPerThread);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From (Select Distinct PlacerID From appointments)")).toInt(),
              2 * kPerThread);
}
