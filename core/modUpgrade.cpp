/*
 * Adds to an older database what the program expects. UpgradeDatabase compares kColumns and
 * kTables with the schema of gMainDb, runs the statement of each missing entry, then creates
 * indexes, sets index statistics and widens edtparams. The functions after it also serve databases
 * that the upgrade passes over in network mode: an Ensure function makes one column or table on
 * demand, and the text helpers give SQL that fits the file with or without the ErrorList column.
 */
#include "core/modUpgrade.h"

#include "core/modDatabase.h"
#include "core/PlannerStatistics.h"
#include "core/modSql.h"
#include "core/WriteTransaction.h"
#include "platform/AppError.h"
#include "platform/db/Dao.h"
#include "platform/db/IndexStatistics.h"

namespace {

// Shared by kColumns and EnsureErrorListColumn, so both routes create the column with the same
// type.
const char* const kErrorListColumn = "ALTER TABLE items ADD ErrorList Memo;";
const char* const kFeeBilledColumn = "ALTER TABLE items ADD FeeBilled Currency;";

// HasColumn looks for table and column, and statement runs when it finds nothing. All three must
// name the same column, or the ALTER would be tried again on every start.
struct ColumnAddition {
    const char* table;
    const char* column;
    const char* statement;
};

// In this order they stand at the end of their tables in an upgraded file.
const ColumnAddition kColumns[] = {
    {"claims", "SLI", "ALTER TABLE claims ADD SLI Text(4);"},
    {"claims", "SplitFlag", "ALTER TABLE claims ADD SplitFlag Bit;"},
    {"claims", "ACFlag", "ALTER TABLE claims ADD ACFlag YesNo;"},
    {"claims", "InvoiceNum", "ALTER TABLE claims ADD InvoiceNum text(250);"},
    {"items", "OrderID", "ALTER TABLE items ADD OrderID Text(50);"},
    {"items", "OrderNum", "ALTER TABLE items ADD OrderNum Text(50);"},
    {"items", "Orderstatus", "ALTER TABLE items ADD Orderstatus Text(50);"},
    {"items", "PlacerID", "ALTER TABLE items ADD PlacerID Text(50);"},
    {"items", "Description1", "ALTER TABLE items ADD Description1 Text(50);"},
    {"items", "Description2", "ALTER TABLE items ADD Description2 Text(50);"},
    {"patients", "BatchID", "ALTER TABLE patients ADD BatchID Text(12);"},
    {"patients", "HNCheckDate", "ALTER TABLE patients ADD HNCheckDate datetime;"},
    {"patients", "Response", "ALTER TABLE patients ADD Response text(10);"},
    {"claims", "MOHClaim", "ALTER TABLE claims ADD MOHClaim text(50);"},
    {"patients", "Status", "ALTER TABLE patients ADD Status long;"},
    {"ServiceCodes", "Q200Flag", "ALTER TABLE ServiceCodes ADD Q200Flag bit;"},
    {"ServiceCodes", "Prereq", "ALTER TABLE ServiceCodes ADD Prereq text(200);"},
    {"ServiceCodes", "MinAge2", "ALTER TABLE ServiceCodes ADD MinAge2 long;"},
    {"ServiceCodes", "MaxAge2", "ALTER TABLE ServiceCodes ADD MaxAge2 long;"},
    {"ServiceCodes", "MinAge3", "ALTER TABLE ServiceCodes ADD MinAge3 long;"},
    {"ServiceCodes", "MaxAge3", "ALTER TABLE ServiceCodes ADD MaxAge3 long;"},
    {"ServiceCodes", "KeyWords", "ALTER TABLE ServiceCodes ADD KeyWords long;"},
    {"Doctors", "ExplCode", "ALTER TABLE Doctors ADD ExplCode text(50);"},
    {"Doctors", "Modifier", "ALTER TABLE Doctors ADD Modifier text(3);"},
    {"Items", "facility", "ALTER TABLE Items ADD facility text(50);"},
    {"patients", "HL7PatID", "ALTER TABLE patients ADD HL7PatID text(50);"},
    {"quickservcodes", "Description", "ALTER TABLE quickservcodes ADD Description text(50);"},
    {"quickservcodes", "NumServ", "ALTER TABLE quickservcodes ADD NumServ long;"},
    {"quickservcodes", "Colour", "ALTER TABLE quickservcodes ADD Colour text(20);"},
    {"quickservcodes", "length", "ALTER TABLE quickservcodes ADD length long;"},
    {"quickservcodes", "NumServString", "ALTER TABLE quickservcodes ADD NumServString text(50);"},
    {"Patients", "Flag", "ALTER TABLE Patients ADD Flag bit;"},
    {"Claims", "AllBatches", "ALTER TABLE Claims ADD AllBatches text(250);"},
    {"Claims", "RA", "ALTER TABLE Claims ADD RA text(250);"},
    {"Doctors", "SLI", "ALTER TABLE Doctors ADD SLI text(30);"},
    {"items", "ErrorList", kErrorListColumn},
    {"items", "FeeBilled", kFeeBilledColumn},
};

const char* const kMinistryFilesTable =
    "Create Table ministryfiles (FileName text(255),Kind text(10),Digest text(64),DateApplied datetime);";

struct TableCreation {
    const char* name;  // lower case, as the table walk compares
    const char* statement;
};

// The name must suit HasTable's lower-case comparison even though the statement spells the table
// HNBatches; a name with capitals would never be found, and its Create Table would run at every
// start.
const TableCreation kTables[] = {
    {"hnbatches",
     "Create Table HNBatches (BatchID text(12),MOHUserID text(8),Provider text(6),Operator text(8),"
     "Records long,SubmitDate datetime,FileName Text(12));"},
    {"otherparams", "Create Table OtherParams(ParamName text(50),ParamValue text(50));"},
    {"invoices", "Create Table Invoices (ID long,InvoiceNum text(50));"},
    {"enhfee",
     "Create Table EnhFee (Services text(200),BillDate text(20),"
     "Percent1 text(8),Code1 text(5),Percent2 text(8),Code2 text(5),Percent3 text(8),Code3 text(5),"
     "Percent4 text(8),Code4 text(5),Percent5 text(8),Code5 text(5),Percent6 text(8),Code6 text(5),"
     "Percent7 text(8),Code7 text(5),Percent8 text(8),Code8 text(5));"},
    {"ministryfiles", kMinistryFilesTable},
};

// The monthly totals read the items of a month by their service date; the
// index carries what they sum, so the items themselves are not read. The
// claim lists read the open and the rejected items, a few among many paid ones.
// The claim history searches by billed date as well as by service date.
// The day sheet reads one provider's appointments of one day; the book's
// find page the appointments of a booked name.
// The HL7 timer's bag-label pass reads, each minute, the few lines whose label
// state is still open among a practice's million.
const char* const kIndexes[] = {
    "CREATE INDEX items_ServiceDate ON items (ServiceDate, ClaimID, FeeSubm, FeePaid);",
    "CREATE INDEX items_Status ON items (Status, ClaimID);",
    "CREATE INDEX claims_DateCreated ON claims (DateCreated);",
    "CREATE INDEX appointments_DoctorDate ON appointments (DoctorID, AppDate);",
    "CREATE INDEX items_Description1 ON items (Description1);",
    "CREATE INDEX appointments_PatientName ON appointments (PatientName);",
};
// The engine's number for an index that is there already.
constexpr long errIndexExists = 3375;

// Compares both names in lower case, so the spelling in kColumns need not match the case of the
// field in the file.
bool HasColumn(const QString& table, const QString& column)
{
    const QString wanted = column.toLower();
    const auto def = gMainDb->TableDefs(table);  // throws when the table is missing
    for (const auto& field : def.Fields) {
        if (field.Name.toLower() == wanted)
            return true;
    }
    return false;
}

// Walks the list instead of asking for the table by name, so a missing table gives false, where
// HasColumn throws. System tables do not count.
bool HasTable(const QString& lowerName)
{
    for (const auto& def : gMainDb->TableDefs()) {
        if (!def.IsSystem() && def.Name.toLower() == lowerName)
            return true;
    }
    return false;
}

// A sealed EDT password takes 77 characters. SQLite cannot retype a column,
// so a narrower table is copied into a wide one, all in one transaction.
void WidenEdtParams()
{
    if (!HasTable(QStringLiteral("edtparams")))
        return;
    for (const auto& field : gMainDb->TableDefs(QStringLiteral("edtparams")).Fields) {
        // A size of 255 or a type other than text ends the work here, so the rebuild is not
        // repeated: the new table is Text(255) and passes this test at the next start.
        if (field.Name.compare(QLatin1String("ParamValue"), Qt::CaseInsensitive) == 0 &&
            (field.Type != dao::dbText || field.Size >= 255))
            return;
    }
    // dbFailOnError is added whatever gExecOptions holds: a row that fails to copy must raise
    // before the Drop Table is reached.
    const long options = gExecOptions | dao::dbFailOnError;
    WriteTransaction trans(*gMainDb);
    // The rows are copied twice, because the wide table must end up under the name edtparams,
    // which is free only after the old one is dropped. Only ParamName and ParamValue are carried
    // over; a further column would have to be named in both creates and both inserts.
    for (const char* statement : {
             "Create Table edtparams_wide (ParamName Text(30), ParamValue Text(255));",
             "Insert Into edtparams_wide (ParamName, ParamValue) Select ParamName, ParamValue From edtparams;",
             "Drop Table edtparams;",
             "Create Table edtparams (ParamName Text(30), ParamValue Text(255));",
             "Insert Into edtparams (ParamName, ParamValue) Select ParamName, ParamValue From edtparams_wide;",
             "Drop Table edtparams_wide;",
         })
        gMainDb->Execute(QString::fromLatin1(statement), options);
    trans.Commit();
}

}  // namespace

bool UpgradeDatabase()
{
    // Answers true so that the caller sees nothing to do; the Ensure functions cover such a
    // database piece by piece.
    if (gNetworkMode)
        return true;
    if (!gMainDb)
        RaiseError(3420, QStringLiteral("Object invalid or no longer set."), QStringLiteral("UpgradeDatabase"));

    bool upToDate = true;
    // Each ALTER runs by itself. If one throws, the next start finds the columns already added and
    // goes on with the first missing one.
    for (const auto& c : kColumns) {
        if (!HasColumn(QString::fromLatin1(c.table), QString::fromLatin1(c.column))) {
            gMainDb->Execute(QString::fromLatin1(c.statement), gExecOptions);
            upToDate = false;
        }
    }
    for (const auto& t : kTables) {
        if (!HasTable(QString::fromLatin1(t.name)))
            gMainDb->Execute(QString::fromLatin1(t.statement), gExecOptions);
    }
    // The indexes come after the columns because they may need them: items_Description1 is built
    // on items.Description1, which the first loop adds to an older file. CREATE INDEX is tried
    // every time, and the error number tells an existing index from a real failure.
    for (const char* statement : kIndexes) {
        try {
            gMainDb->Execute(QString::fromLatin1(statement), gExecOptions);
        } catch (const AppError& e) {
            if (e.number() != errIndexExists)
                throw;
        }
    }
    // The figures belong to named indexes, so the indexes are created first.
    for (const auto& s : kPlannerStatistics)
        dao::SetIndexStatistics(*gMainDb, QString::fromLatin1(s.table), QString::fromLatin1(s.index),
                                QString::fromLatin1(s.figures));
    // Does not affect the answer: a widened table alone still returns true.
    WidenEdtParams();
    return upToDate;
}

// Runs the same statement as kTables, so the table has the same columns whichever route made it.
// gMainDb must be open.
void EnsureMinistryFilesTable()
{
    if (!HasTable(QStringLiteral("ministryfiles")))
        gMainDb->Execute(QString::fromLatin1(kMinistryFilesTable), gExecOptions);
}

bool HasErrorListColumn()
{
    return HasColumn(QStringLiteral("items"), QStringLiteral("ErrorList"));
}

void EnsureErrorListColumn()
{
    if (!HasErrorListColumn())
        gMainDb->Execute(QString::fromLatin1(kErrorListColumn), gExecOptions);
}

// The text begins with a comma, so it has to follow another assignment in the Set list, such as
// Errors='A'.
QString ErrorListCleared()
{
    return HasErrorListColumn() ? QStringLiteral(", ErrorList = Null") : QString();
}

// Nz takes Errors only where ErrorList is Null. The alias i gives Nz(i.ErrorList,i.Errors) As
// Errors, or plain i.Errors in a file without the column, where naming ErrorList would make the
// query fail.
QString ShownErrorsColumn(const QString& alias)
{
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    if (!HasErrorListColumn())
        return prefix + QStringLiteral("Errors");
    return QStringLiteral("Nz(") + prefix + QStringLiteral("ErrorList,") + prefix + QStringLiteral("Errors) As Errors");
}

bool HasFeeBilledColumn()
{
    return HasColumn(QStringLiteral("items"), QStringLiteral("FeeBilled"));
}

void EnsureFeeBilledColumn()
{
    if (!HasFeeBilledColumn())
        gMainDb->Execute(QString::fromLatin1(kFeeBilledColumn), gExecOptions);
}
