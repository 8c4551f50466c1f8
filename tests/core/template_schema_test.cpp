// The built blank template against the schema every part of the program
// relies on: each table, its columns in stored order with their types and
// widths, its key and its foreign keys. A dropped column, a column out of
// place or a narrower text fails here, not at an office's first save.
#include "platform/db/Dao.h"
#include "tests/core/dbfile_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace {

// A null key or columns pointer has no meaning here; a table without a key gives an empty string.
// The texts are compared as exact strings once Split has cut them up, so the spelling, the case
// and the single space between name and type all count.
struct ExpectedTable {
    const char* name;
    // An empty string is itself a claim: Split turns it into an empty list, so a table that has
    // gained a key fails just as one that has lost its key does.
    const char* key;      // key columns, "," between; "" for none
    // The compiler joins the adjacent literals of one entry, so a continued line must still end in
    // its comma. Without it "FName Text(50)" and "LName Text(50)" would run together into one
    // column. The space after a comma is optional, since Split trims it.
    const char* columns;  // "Name Type" in stored order, "," between; Text with its width
};

// Integer is the 16-bit whole number, Long the 32-bit one.
const ExpectedTable kSchema[] = {
    {"patients", "PatientID",
      "PatientID Long, HealthNum Text(12), VersionCode Text(2), ExpYear DateTime, FName Text(50),"
      "LName Text(50), DOB DateTime, Sex Text(1), Address Text(50), City Text(30), Province Text(2),"
      "PostalCode Text(10), Country Text(30), HPhone Text(20), WPhone Text(20), RefDoc Text(6),"
      "FamDoc Text(6), FacilityNum Text(4), AdmitDate DateTime, Notes Text(200), BatchID Text(12),"
      "HNCheckDate DateTime, Response Text(10), Status Long, HL7PatID Text(50), Flag YesNo"},
    {"claims", "ClaimID",
      "ClaimID Long, BatchID Text(12), AcctNum Text(8), DoctorID Text(3), PayProg Text(11),"
      "ThirdPartyID Long, PatientID Long, HealthNum Text(12), VersionCode Text(2), DOB DateTime,"
      "FName Text(50), LName Text(50), Sex Text(1), Province Text(2), RefDoc Text(6), FacilityNum Text(4),"
      "AdmitDate DateTime, RefLab Text(4), ManualReview YesNo, RegNum Text(30), DateCreated DateTime,"
      "SLI Text(4), SplitFlag YesNo, ACFlag YesNo, InvoiceNum Text(250), MOHClaim Text(50),"
      "AllBatches Text(250), RA Text(250)"},
    {"items", "",
      "ClaimID Long, ItemID Long, ServiceCode Text(5), DiagCode Text(4), NumServ Integer,"
      "FeeSubm Currency, ServiceDate DateTime, FeePaid Currency, Status Integer, Errors Text(22),"
      "OrderID Text(50), OrderNum Text(50), Orderstatus Text(50), PlacerID Text(50),"
      "Description1 Text(50), Description2 Text(50), facility Text(50), ErrorList Memo, FeeBilled Currency"},
    {"doctors", "DoctorID",
      "DoctorID Text(3), GroupNum Text(4), ProviderNum Text(6), SpecCode Text(2), MOHOffice Text(1),"
      "FName Text(30), LName Text(30), Title Text(50), Address Text(50), City Text(30), Province Text(2),"
      "PostalCode Text(10), Country Text(30), Phone Text(20), Fax Text(20), Email Text(50),"
      "FacilityNum Text(4), LocationCode Text(4), ExplCode Text(50), Modifier Text(3), SLI Text(30)"},
    {"doctorsother", "",
      "ProviderNum Text(6), SpecCode Text(2), Salutation Text(20), FName Text(60), LName Text(60),"
      "Address Text(100), Address2 Text(100), City Text(30), Province Text(2), PostalCode Text(10),"
      "Phone Text(20), Fax Text(20)"},
    {"thirdparty", "ThirdPartyID",
      "ThirdPartyID Long, Name Text(50), Contact Text(50), Address Text(255), City Text(30),"
      "Province Text(2), PostalCode Text(10), Country Text(30), Phone Text(20), Fax Text(20),"
      "Email Text(50)"},
    {"servicecodes", "ServiceCode",
      "ServiceCode Text(5), Description Text(255), FeeGeneral Currency, FeeAssistant Currency,"
      "UnitsAssistant Integer, FeeSpecialist Currency, FeeAna Currency, UnitsAna Integer,"
      "FeeNonAna Currency, UnitsNonAna Integer, ReqDiagCode YesNo, ReqRefDoctor YesNo,"
      "ReqFacilityNum YesNo, ReqAdmitDate YesNo, ReqManualReview YesNo, DateStart DateTime,"
      "DateTerm DateTime, SpecCode Text(2), InterVal Text(8), MinimumAge Integer, MaximumAge Integer,"
      "Sex Text(1), Modifier YesNo, Q200Flag YesNo, Prereq Text(200), MinAge2 Long, MaxAge2 Long,"
      "MinAge3 Long, MaxAge3 Long, KeyWords Long"},
    {"servicecodesdirect", "ServiceCode",
      "ServiceCode Text(5), Description Text(50), Fee Currency"},
    {"diagcodes", "",
      "DiagCode Text(4), Description Text(200)"},
    {"quickservcodes", "",
      "QuickCode Text(5), Code Text(29), DiagCode Text(4), FeePercent Integer, IsDefault Text(1),"
      "Description Text(50), NumServ Long, Colour Text(20), length Long, NumServString Text(50)"},
    {"quickdiagcodes", "",
      "QuickCode Text(5), DiagCode Text(4)"},
    {"quickfaccodes", "",
      "QuickCode Text(3), FacilityNum Text(4), Description Text(30)"},
    {"quickcitycodes", "",
      "QuickCode Text(3), City Text(30), PhoneArea Text(3), IsDefault Text(1)"},
    {"provincodes", "ProvinCode",
      "ProvinCode Text(2), ProvName Text(30), Format Integer"},
    {"speccodes", "SpecCode",
      "SpecCode Text(2), Description Text(80)"},
    {"mohoffices", "MOHOffice",
      "MOHOffice Text(1), ClaimCard Text(1), City Text(30)"},
    // The ministry's longest explanations run to 158 characters.
    {"ExplCodes", "ExplCode",
      "ExplCode Text(2), Section Text(60), Description Text(255)"},
    {"appointments", "AppID",
      "AppID Long, DoctorID Text(3), PatientID Long, PatientName Text(50), PatientPhone Text(20),"
      "AppDate DateTime, AppTime Long, AppLength Long, SlotType Long, Notes Text(250), Status Long,"
      "ServiceCode Text(5), DiagCode Text(4), PlacerID Text(50)"},
    {"apptemplates", "AppTempID",
      "AppTempID Long, DoctorID Text(3), Day Long, TemplateTime Long, TimeSlot Long"},
    {"apptimeslots", "ID",
      "ID Long, Name Text(50), Color Long, QuickCode Text(5), Type Long, DefaultLength Long,"
      "DefaultServiceCode Text(5), DefaultDiagCode Text(4)"},
    {"appcolumns", "ID",
      "ID Long, Name Text(50), Visible YesNo, Print YesNo, Width Long, Align Long, ColumnOrder Long"},
    {"batches", "BatchID",
      "BatchID Text(12), MOHOffice Text(1), Operator Text(8), GroupNum Text(4), ProviderNum Text(6),"
      "SpecCode Text(2), H Long, R Long, T Long, Records Long, Total Currency, SubmitDate DateTime,"
      "FileName Text(12)"},
    {"HNBatches", "",
      "BatchID Text(12), MOHUserID Text(8), Provider Text(6), Operator Text(8), Records Long,"
      "SubmitDate DateTime, FileName Text(12)"},
    {"edtparams", "",
      "ParamName Text(30), ParamValue Text(255)"},
    {"alarms", "",
      "FirstDate DateTime, AlarmDate DateTime, IncType Integer, IncSize Integer, HealthNum Text(10),"
      "Message Text(200)"},
    {"OtherParams", "",
      "ParamName Text(50), ParamValue Text(50)"},
    {"Invoices", "",
      "ID Long, InvoiceNum Text(50)"},
    {"menus", "MenuID",
      "MenuID Long, SubMenuID Long, MenuPosition Long, Caption Text(50), Action Long, ActionParam Long,"
      "ShortCutMod Long, ShortCutKey Long"},
    // The ministry files already applied, so that none is applied twice.
    {"ministryfiles", "",
      "FileName Text(255), Kind Text(10), Digest Text(64), DateApplied DateTime"},
    {"patientprofiles", "",
      "PatientID Long, SectionID Long, CounterID Long, Message Text(100)"},
    {"patientprofilesetup", "SectionID",
      "SectionID Long, SectionName Text(30)"},
    {"EnhFee", "",
      "Services Text(200), BillDate Text(20), Percent1 Text(8), Code1 Text(5), Percent2 Text(8),"
      "Code2 Text(5), Percent3 Text(8), Code3 Text(5), Percent4 Text(8), Code4 Text(5), Percent5 Text(8),"
      "Code5 Text(5), Percent6 Text(8), Code6 Text(5), Percent7 Text(8), Code7 Text(5), Percent8 Text(8),"
      "Code8 Text(5)"},
};

// The three foreign keys, as "table.column>parent.column".
const QStringList kForeignKeys = {
    QStringLiteral("claims.DoctorID>doctors.DoctorID"),
    QStringLiteral("doctors.MOHOffice>mohoffices.MOHOffice"),
    QStringLiteral("doctors.SpecCode>speccodes.SpecCode"),
};

// Writes a stored column the way kSchema writes it, so that the two can be compared as text. A
// text column FName of size 50 becomes "FName Text(50)", while a date column DOB becomes "DOB
// DateTime". The size of a column that is not dbText is left out and therefore not checked.
QString Shown(const dao::Field& f)
{
    return f.Type == dao::dbText ? QStringLiteral("%1 Text(%2)").arg(f.Name).arg(f.Size)
                                 : f.Name + QLatin1Char(' ') + f.TypeName();
}

// Turns a comma list from kSchema into trimmed items in their written order; "ClaimID Long, ItemID
// Long" gives two items. No item may hold a comma of its own.
QStringList Split(const char* list)
{
    QStringList items;
    // Skipping empty parts is what makes "" an empty list. A plain split would return one empty
    // string, which could not equal the empty PrimaryKey of a table without a key.
    for (const QString& item : QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed();
    return items;
}

// Gives a test its own copy of the template, opened through the dao layer. The path is kept beside
// the open database because the foreign key test reads the same file a second time, through SQLite
// itself.
class TemplateSchemaTest : public DbFileTest {
protected:
    void SetUp() override
    {
        DbFileTest::SetUp();
        file = copyTemplate();
        db = dao::Database::Open(file);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the database lets go of its file before the base fixture takes
        // down what it set up.
        db->Close();
        DbFileTest::TearDown();
    }
    QString file;
    std::shared_ptr<dao::Database> db;
};

// Works in two passes. The first compares the set of table names, which catches extra tables as
// well as missing ones; the second looks up the tables of kSchema one by one and compares their
// columns and keys.
TEST_F(TemplateSchemaTest, EveryTableHasItsColumnsInOrderWithTheirTypesAndKey)
{
    QStringList expectedTables, actualTables;
    for (const ExpectedTable& t : kSchema)
        expectedTables << QString::fromLatin1(t.name);
    for (const dao::TableDef& def : db->TableDefs())
        if (!def.IsSystem())
            actualTables << def.Name;
    // Both lists are sorted by the same rule because kSchema is not in the database's order. Only
    // the sorting ignores case: a table stored as "explcodes" lands in the same place as
    // "ExplCodes" but still fails the comparison.
    expectedTables.sort(Qt::CaseInsensitive);
    actualTables.sort(Qt::CaseInsensitive);
    // Among those absent: Reports (made at the first print-setup save) and
    // the tables other programs or imports make.
    EXPECT_EQ(actualTables, expectedTables);

    for (const ExpectedTable& t : kSchema) {
        const QString name = QString::fromLatin1(t.name);
        // A missing table has already failed the name comparison above. This guard keeps the
        // lookup below from asking for it and lets the loop go on to the remaining tables.
        if (!db->TableExists(name)) {
            ADD_FAILURE() << "missing table " << t.name;
            continue;
        }
        const dao::TableDef& def = db->TableDefs(name);
        // The lookup takes the name from kSchema, so finding a table does not by itself prove its
        // stored spelling; this compares the name held in the definition.
        EXPECT_EQ(def.Name, name) << "spelt as its owner spells it";
        QStringList actual;
        for (const dao::Field& f : def.Fields)
            actual << Shown(f);
        // Comparing whole lists covers names, types, widths, order and number of columns at once.
        // EXPECT rather than ASSERT lets one run report several wrong tables, with the table name
        // in the message.
        EXPECT_EQ(actual, Split(t.columns)) << t.name;
        // The order of the columns in a key counts too, since this is again a comparison of lists.
        EXPECT_EQ(def.PrimaryKey, Split(t.key)) << t.name;
    }
}

// Asks SQLite directly for the keys declared in the file, on a second connection beside the one
// the fixture holds open.
TEST_F(TemplateSchemaTest, OnlyTheThreeForeignKeysExist)
{
    sqlite3* raw = nullptr;
    // Opened read-only, so the test cannot change the file, and a wrong path fails here instead of
    // creating an empty database.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    QStringList found;
    for (const ExpectedTable& t : kSchema) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QByteArray("PRAGMA foreign_key_list(\"") + t.name + "\")";
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // In a foreign_key_list row column 2 is the parent table, 3 the child column and 4 the
            // parent column. The row for claims with doctors, DoctorID and DoctorID becomes
            // "claims.DoctorID>doctors.DoctorID". A key declared without a parent column has NULL
            // in column 4, which would show as an empty name and fail.
            const auto text = [st](int column) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column))); };
            found << QStringLiteral("%1.%2>%3.%4").arg(QString::fromLatin1(t.name), text(3), text(2), text(4));
        }
        // A statement left unfinalized would make sqlite3_close refuse with SQLITE_BUSY and keep
        // the file open.
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    // This sort is by character code, and kForeignKeys must be written in that same order:
    // "doctors.MOHOffice" comes before "doctors.SpecCode". A new key has to be added at its sorted
    // place.
    found.sort();
    EXPECT_EQ(found, kForeignKeys);
}

}  // namespace
