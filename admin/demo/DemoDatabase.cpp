/*
 * Fills the open database with made-up doctors, patients, claims and appointments, and takes them
 * out again on request. RunDemoStages runs the stages in a fixed order, each in a transaction of
 * its own, while DemoRun carries the referring doctors' base number, the patients and the doctors
 * from earlier stages to later ones. Codes, doctors, patients and third parties are recorded in
 * demodata with a mark; claims, items and appointments are not, since removal finds them through
 * their doctor. RemoveDemoDatabase works through those records in one transaction and deletes only
 * rows that still match.
 */
#include "admin/demo/DemoDatabase.h"

#include "appointments/book/BookProviders.h"
#include "claims/entry/ClaimListsReload.h"
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/WriteTransaction.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "patients/frmPatients.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"
#include "reference/frmProvider.h"
#include "submission/frmEDTSetup.h"
#include "submission/frmPrepare.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

const QString kCR = QStringLiteral("\r\n");
const QString kPending = QStringLiteral("000000000000");
constexpr int kReferringDoctors = 100, kPatients = 5000, kDoctors = 2, kThirdParties = 5, kClaims = 1000,
              kDays = 50;
constexpr long kMasterLevel = 0;

// Answers the first column of the first row, or an invalid QVariant when there is no row. Max over
// no rows gives null; toLongLong turns both into 0, so the stages that number from a maximum start
// at 1 in an empty table.
QVariant Scalar(const QString& sql, const QVariantList& values = {})
{
    auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    return v;
}

// An insert whose texts are cut to their columns: the place lists hold a
// three-letter "ONT" for two-letter province columns, and a long company
// name would refuse the row.
class DemoInsert {
public:
    explicit DemoInsert(const QString& table)
        : m_def(gMainDb->TableDefs(table)), m_builder(table)
    {
    }
    DemoInsert& text(const QString& column, const QString& value)
    {
        // Only a text column with a known size cuts its value; for a column the definition does
        // not have, the text goes on whole.
        const dao::Field* f = m_def.FindField(column);
        m_builder.AddColumnValue(column, f && f->Type == dao::dbText && f->Size > 0 ? value.left(f->Size) : value);
        return *this;
    }
    DemoInsert& number(const QString& column, qint64 value)
    {
        // Each column is given twice: the value to bind when the insert runs, and its literal form
        // for the statement text kept for an error report.
        m_builder.AddColumnValue(column, QVariant(value), QString::number(value));
        return *this;
    }
    DemoInsert& money(const QString& column, Currency value)
    {
        m_builder.AddColumnValue(column, value.toVariant(), value.toString());
        return *this;
    }
    DemoInsert& date(const QString& column, const QDate& value)
    {
        // An invalid date leaves the column out of the insert altogether, so the row takes the
        // column's default.
        if (value.isValid())
            m_builder.AddColumnValue(column, QVariant(value),
                                     QLatin1Char('#') + value.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#'));
        return *this;
    }
    DemoInsert& flag(const QString& column, bool value)
    {
        m_builder.AddColumnValue(column, QVariant(value), value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return *this;
    }
    void run(DemoRun& r) const
    {
        // Stored before the insert runs, so that when Execute throws, RunDemoStages can report the
        // very statement that failed.
        r.statement = m_builder.literalSql();
        gMainDb->Execute(m_builder.boundSql(), m_builder.values(), dao::dbFailOnError);
    }

private:
    // Held by reference, so the table definition must outlive the insert.
    const dao::TableDef& m_def;
    InsertBuilder m_builder;
};

// What tells that a recorded row is still the demonstration's: creation
// records the value of the mark beside the key, and removal deletes the row
// only while it still has that value. A key that the office reused after the
// demonstration row went another way (a purge, the third-party window) then
// belongs to a row whose mark differs, and the row stays. Rows recorded
// before marks were kept carry none; for them the telephone and provider
// number marks every demonstration row bears stand in.
struct DemoTable {
    // Written in lower case: RemoveDemoDatabase lower-cases the names it reads from demodata and
    // then looks them up by this exact text.
    const char* table;
    const char* key;
    bool numericKey;
    const char* mark;    // an expression over the row
    const char* legacy;  // the condition for a row recorded without a mark; none: never removed
};

// In the order removal goes through them: the doctors' claims before the codes they bill.
constexpr DemoTable kDemoTables[] = {
    {"doctorsother", "ProviderNum", false, "Phone", "Len(ProviderNum)=6 And Left(ProviderNum, 2)='55'"},
    {"patients", "PatientID", true, "HPhone", "HPhone Like '*) 555-*'"},
    {"thirdparty", "ThirdPartyID", true, "Phone", "Phone Like '*) 555-*'"},
    {"doctors", "DoctorID", false, "Phone", "Phone Like '*) 555-*'"},
    // A loaded schedule of benefits keeps the description and writes every
    // fee and the dates, the general fee even where it stays the same.
    {"servicecodes", "ServiceCode", false, "Description & '|' & FeeGeneral & '|' & FeeSpecialist & '|' & DateStart",
     nullptr},
    {"diagcodes", "DiagCode", false, "Description", nullptr},
};

// A table missing from the list raises an error, which makes Record fail its stage instead of
// leaving a row that removal would not know how to handle.
const DemoTable& DemoTableOf(const QString& table)
{
    for (const DemoTable& t : kDemoTables) {
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return t;
    }
    RaiseError(vbErrInvalidCall, QStringLiteral("No demonstration rows are kept in ") + table);
}

// demodata keeps every key as text, so the key of a numeric column is turned back into a number
// before it is compared.
QVariant DemoKey(const DemoTable& t, const QString& key)
{
    return t.numericKey ? QVariant(key.toLongLong()) : QVariant(key);
}

// Creates the table on first use and adds the Mark column to one made without it. Record names
// that column, so this has to run before it.
void EnsureDemoTable()
{
    if (!gMainDb->TableExists(QStringLiteral("demodata"))) {
        gMainDb->Execute(QStringLiteral("Create Table demodata (TableName Text(20), KeyValue Text(20), Mark Text(255))"),
                         dao::dbFailOnError);
    } else if (!gMainDb->TableDefs(QStringLiteral("demodata")).FindField(QStringLiteral("Mark"))) {
        gMainDb->Execute(QStringLiteral("Alter Table demodata Add Mark Text(255)"), dao::dbFailOnError);
    }
}

// Records the row of the key with the mark it has now.
void Record(const QString& table, const QString& key)
{
    // The mark is read from the row itself by Insert ... Select, so the row must already be in the
    // table. If no row has the key, nothing is recorded and no error is raised.
    const DemoTable& t = DemoTableOf(table);
    gMainDb->Execute(QStringLiteral("Insert Into demodata (TableName, KeyValue, Mark) Select ?, ?, ") +
                         QLatin1String(t.mark) + QStringLiteral(" From ") + QLatin1String(t.table) +
                         QStringLiteral(" Where ") + QLatin1String(t.key) + QStringLiteral("=?"),
                     {QString::fromLatin1(t.table), key, DemoKey(t, key)}, dao::dbFailOnError);
}

// The condition, with its values, that a recorded row still is the demonstration's.
QString StillDemo(const DemoTable& t, const QString& key, const QVariant& mark, QVariantList& values)
{
    // The values follow the order of the placeholders, key first and mark second. For a patient
    // the result is "PatientID=? And (HPhone)=?" with the identifier and the recorded telephone.
    values = {DemoKey(t, key)};
    QString where = QLatin1String(t.key) + QStringLiteral("=? And ");
    // Without a mark the table's legacy condition decides. Where there is none the answer is
    // empty, which tells the caller to leave the row alone.
    if (mark.isNull()) {
        if (!t.legacy)
            return {};
        return where + QStringLiteral("(") + QLatin1String(t.legacy) + QStringLiteral(")");
    }
    values << mark.toString();
    return where + QStringLiteral("(") + QLatin1String(t.mark) + QStringLiteral(")=?");
}

// One stage: its caption and count on the progress window, one transaction
// holding the write lock, progress repainted without letting events run.
class Stage {
public:
    // An empty caption leaves the progress window as it is.
    Stage(DemoRun& run, const QString& caption, long count)
    {
        if (run.onStage && !caption.isEmpty())
            run.onStage(caption, count);
        // The stages also work without a progress window; each use of it is guarded by this check.
        if (IsLoaded<frmWorking>() && !caption.isEmpty()) {
            frmWorking& w = FormInstance<frmWorking>();
            w.lblCaption.setText(caption);
            w.Min = 0;
            w.Max = double(count);
            w.StepTo(0);
            w.LetEventsRun = false;
        }
        // Done before the transaction begins, so the table and its column stay even if the stage
        // is rolled back.
        EnsureDemoTable();
        // The write lock is taken before a stage reads its highest key. No other writer can then
        // use the numbers that follow before this stage commits.
        dao::BeginTransImmediate(*gMainDb);
        m_open = true;
    }
    ~Stage()
    {
        if (m_open) {
            // The destructor may be running because of an exception; a second one leaving it would
            // end the program.
            try {
                gMainDb->Rollback();
            } catch (...) {
                // A closed database has nothing left to roll back.
            }
        }
        // Done after success and failure alike, since the constructor switched events off for the
        // length of the stage.
        if (IsLoaded<frmWorking>())
            FormInstance<frmWorking>().LetEventsRun = true;
    }
    void step()
    {
        if (IsLoaded<frmWorking>())
            FormInstance<frmWorking>().StepOne();
    }
    void commit()
    {
        gMainDb->CommitTrans();
        m_open = false;  // a failed commit leaves the transaction open for the rollback
    }

private:
    bool m_open = false;
};

// One RandomCity draw.
struct Place {
    // One draw fills all four, so the columns of a row agree with each other; a draw per column
    // would mix several.
    QString city, province, postal, country;
    Place() { RandomCity(city, province, postal, country); }
};

// The address and contact columns the doctors and the third parties share.
void AddAddressAndContacts(DemoInsert& row, const Place& place, const QString& first, const QString& last)
{
    row.text(QStringLiteral("Address"), RandomStreet());
    row.text(QStringLiteral("City"), place.city);
    row.text(QStringLiteral("Province"), place.province);
    row.text(QStringLiteral("PostalCode"), place.postal);
    row.text(QStringLiteral("Country"), place.country);
    row.text(QStringLiteral("Phone"), RandomPhone());
    row.text(QStringLiteral("Fax"), RandomPhone());
    row.text(QStringLiteral("Email"), RandomEmail(first, last));
}

QDate DateOf(const QString& text)
{
    // Text that cannot be read as a date becomes an invalid QDate, which DemoInsert::date then
    // leaves out of the row.
    return ParseDate(text).value_or(QDate());
}

// n counts from 1 at the locale's first day of the week, while Qt numbers Monday 1 to Sunday 7.
// With Sunday first (7), n = 1 gives 6 % 7 + 1 = 7, Sunday, and n = 2 gives 7 % 7 + 1 = 1, Monday.
QString WeekdayName(long n)
{
    const QLocale locale;
    const int first = int(locale.firstDayOfWeek());
    return locale.dayName((first - 1 + int(n) - 1) % 7 + 1, QLocale::LongFormat);
}

QString AvailableOn()
{
    return QStringLiteral(" available on ") + WeekdayName(RandomInt(7)) + QLatin1Char('s');
}

// The codes the claims bill, brought along for a database whose service
// codes hold none of those the claims draw (a fresh installation ships none):
// assessments in the office and in the emergency department, the supplies of
// the second lines, and the diagnoses the first lines name.
struct DemoCodeRow {
    const char* code;
    const char* description;
    // The general fee in cents: 8935 is 89.35.
    qint64 cents;
    // Whether a claim with the code needs a facility number and a diagnosis; they fill
    // ReqFacilityNum and ReqDiagCode.
    bool facility, diagnosis;
};
constexpr DemoCodeRow kDemoCodeRows[] = {
    {"A003", "General assessment", 8935, false, true},
    {"A004", "General re-assessment", 3940, false, true},
    {"A005", "Consultation", 8230, false, true},
    {"A006", "Repeat consultation", 4905, false, true},
    {"A007", "Intermediate assessment - or well baby care", 3795, false, true},
    {"H003", "Emergency department - minor assessment", 2120, true, true},
    {"H004", "Emergency department - comprehensive assessment", 3660, true, true},
    {"H005", "Emergency department - multiple systems assessment", 3770, true, true},
    {"H006", "Emergency department - re-assessment", 2120, true, true},
    {"H007", "Emergency department - intermediate assessment", 3370, true, true},
    {"K991", "Sterile tray", 500, false, false},
    {"K992", "Dressing supplies", 450, false, false},
    {"K993", "Injection tray", 600, false, false},
    {"K994", "Urine dipstick test", 310, false, false},
    {"K995", "Blood glucose test", 520, false, false},
    {"K996", "Urine pregnancy test", 800, false, false},
};
// These are the four diagnoses DemoAddClaims names outright, so a change there needs the same
// change here.
constexpr std::pair<const char*, const char*> kDemoDiagnoses[] = {
    {"381", "Otitis media - acute or chronic"},
    {"460", "Acute nasopharyngitis - common cold"},
    {"709", "Other skin conditions"},
    {"787", "Nausea, vomiting, heartburn and other digestive symptoms"},
};

// The statement must be a count with one placeholder for the key.
bool Exists(const QString& sql, const QString& key)
{
    return Scalar(sql, {key}).toLongLong() > 0;
}

}  // namespace

bool DemoAddCodes(DemoRun& run)
{
    // One usable code is enough for the claims stage, so a database that has any keeps its codes
    // untouched and nothing is recorded.
    if (!DemoServiceCodes().empty())
        return false;
    Stage stage(run, QString(), 0);
    for (const DemoCodeRow& c : kDemoCodeRows) {
        const QString code = QString::fromLatin1(c.code);
        // A code that is already there is neither overwritten nor recorded, so removal will not
        // take it away. This can happen for K991, say, when the table holds supplies but no
        // assessments.
        if (Exists(QStringLiteral("Select Count(*) From servicecodes Where ServiceCode=?"), code))
            continue;
        DemoInsert row(QStringLiteral("servicecodes"));
        row.text(QStringLiteral("ServiceCode"), code);
        row.text(QStringLiteral("Description"), QString::fromLatin1(c.description));
        row.money(QStringLiteral("FeeGeneral"), Currency::fromCents(c.cents));
        row.flag(QStringLiteral("ReqDiagCode"), c.diagnosis);
        row.flag(QStringLiteral("ReqRefDoctor"), false);
        row.flag(QStringLiteral("ReqFacilityNum"), c.facility);
        row.flag(QStringLiteral("ReqAdmitDate"), false);
        row.flag(QStringLiteral("ReqManualReview"), false);
        row.run(run);
        Record(QStringLiteral("servicecodes"), code);
    }
    for (const auto& [diag, description] : kDemoDiagnoses) {
        const QString code = QString::fromLatin1(diag);
        if (Exists(QStringLiteral("Select Count(*) From diagcodes Where DiagCode=?"), code))
            continue;
        DemoInsert row(QStringLiteral("diagcodes"));
        row.text(QStringLiteral("DiagCode"), code);
        row.text(QStringLiteral("Description"), QString::fromLatin1(description));
        row.run(run);
        Record(QStringLiteral("diagcodes"), code);
    }
    stage.commit();
    return true;
}

std::vector<DemoServiceCode> DemoServiceCodes()
{
    std::vector<DemoServiceCode> codes;
    // In these patterns # stands for one digit and [3-7] for one of that range. They cover the
    // codes DemoAddClaims draws, so both places must change together.
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ServiceCode, FeeGeneral, ReqFacilityNum, ReqAdmitDate From servicecodes "
                       "Where ServiceCode Like 'R###' Or ServiceCode Like 'A00[3-7]' Or ServiceCode Like 'H00[3-7]'"),
        dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString code = rs->Fields(0).toString();
        // The claims stage looks codes up by exactly four characters, so any other length could
        // never be found.
        if (code.size() != 4)
            continue;
        // Like may match without regard to case, but the lookup in DemoAddClaims does not, hence
        // the upper case.
        codes.push_back({code.toUpper(), NullToCurrency(rs->Fields(1)), rs->Fields(2).toBool(), rs->Fields(3).toBool()});
    }
    rs->Close();
    return codes;
}

QString DemoPatientNote(const QString& firstName, bool cashPatient)
{
    QString note;
    for (;;) {
        // Each draw below 6 adds a sentence and the first draw of 6 or more ends the note, so it
        // can be empty or hold several sentences.
        const long r = RandomInt(12);
        if (r >= 6)
            break;
        switch (r) {
        case 1: {
            // Drawn into a variable first, because C++ does not fix the order in which the
            // operands of + are evaluated. With both draws in one expression the same seed could
            // give different notes.
            const QString word = RandomWord();
            note += QStringLiteral("The patients' ") + (word + QStringLiteral(" is ") + RandomColor()).toLower() +
                    QStringLiteral(". ");
            break;
        }
        case 2: {
            const QString word = RandomWord();
            const QString negation = RandomInt(2) != 1 ? QStringLiteral("not ") : QString();
            note += QStringLiteral("The ") + (word + QStringLiteral(" is ") + negation + RandomNameWord()).toLower() +
                    QStringLiteral(". ");
            break;
        }
        case 3: {
            const QString color = RandomColor();
            note += firstName + QStringLiteral(" has a ") + (color + QLatin1Char(' ') + RandomWord()).toLower() +
                    QStringLiteral(". ");
            break;
        }
        case 4: {
            const QString color = RandomColor();
            note += QStringLiteral("Has to see specialist about ") + (color + QLatin1Char(' ') + RandomWord()).toLower() +
                    QStringLiteral(". ");
            break;
        }
        default: {
            const QString start = RandomInt(2) == 1 ? QStringLiteral("Not") : QStringLiteral("Only");
            note += start + AvailableOn() + QStringLiteral(". ");
            break;
        }
        }
    }
    // Put in front before the cut below, so this line survives however long the sentences are. The
    // 200 characters include it.
    if (cashPatient)
        note = QStringLiteral("Cash patient.") + kCR + note;
    return note.left(200);
}

QString DemoAppointmentNote()
{
    // Draws without a case of their own leave the appointment without a note.
    switch (RandomInt(5)) {
    case 1: {
        const QString which = RandomInt(2) == 1 ? QStringLiteral("not") : QStringLiteral("only");
        return QStringLiteral("Must be confirmed, ") + which + AvailableOn() + QLatin1Char('.');
    }
    case 2:
        if (RandomInt(2) == 1)
            return QStringLiteral("Also coming wife ") + RandomFemaleName() + QLatin1Char('.');
        return QStringLiteral("Also coming husband ") + RandomMaleName() + QLatin1Char('.');
    case 3: {
        QString text = RandomWord();
        // Words are added until a draw gives 7, so the length has no bound of its own; 249
        // characters and the full stop make at most 250.
        while (RandomInt(10) != 7)
            text += QLatin1Char(' ') + RandomWord().toLower();
        return text.left(249) + QLatin1Char('.');
    }
    default:
        return {};
    }
}

void DemoAddReferringDoctors(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo Referring Doctor Database"), kReferringDoctors);
    // Six digits beginning "555".
    const QVariant highest =
        Scalar(QStringLiteral("Select Max(ProviderNum) From doctorsother Where ProviderNum Like '555###'"));
    // Without such numbers the base is 555000 and the rows get 555001 to 555100; a second run then
    // starts from 555100 and adds 555101 onwards. The text maximum is also the highest number,
    // since all of them have six digits.
    run.refDocBase = highest.isNull() ? 555000 : highest.toString().toLongLong();
    for (int i = 1; i <= kReferringDoctors; ++i) {
        const QString number = QStringLiteral("%1").arg(run.refDocBase + i, 6, 10, QLatin1Char('0'));
        DemoInsert row(QStringLiteral("doctorsother"));
        row.text(QStringLiteral("ProviderNum"), number);
        row.text(QStringLiteral("SpecCode"), RandomInt(2) == 1 ? QStringLiteral("00") : QString::number(RandomInt(20) + 12));
        row.text(QStringLiteral("Salutation"), QStringLiteral("Dr."));
        row.text(QStringLiteral("FName"), RandomMaleName());
        row.text(QStringLiteral("LName"), RandomLastName());
        if (RandomInt(3) == 1) {
            row.text(QStringLiteral("Address"), RandomCompany());
            row.text(QStringLiteral("Address2"), RandomStreet());
        } else {
            row.text(QStringLiteral("Address"), RandomStreet());
        }
        QString city, province, postal, country;
        RandomCity(city, province, postal, country);
        row.text(QStringLiteral("City"), city);
        // The drawn province is not used: every referring doctor is entered for ON.
        row.text(QStringLiteral("Province"), QStringLiteral("ON"));
        row.text(QStringLiteral("PostalCode"), postal);
        row.text(QStringLiteral("Phone"), RandomPhone());
        row.text(QStringLiteral("Fax"), RandomPhone());
        row.run(run);
        // Follows the insert within the same transaction, so the row and its record are committed
        // or rolled back together.
        Record(QStringLiteral("doctorsother"), number);
        stage.step();
    }
    stage.commit();
}

void DemoAddPatients(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo Patient Database"), kPatients);
    qint64 id = Scalar(QStringLiteral("Select Max(PatientID) From patients")).toLongLong();
    const QDate today = Today();
    // The claims and appointments stages pick from this list, so it must hold this run's patients
    // only.
    run.patients.clear();
    run.patients.reserve(kPatients);
    for (int i = 1; i <= kPatients; ++i) {
        DemoPatient p;
        p.id = ++id;
        QString city, province, postal, country;
        RandomCity(city, province, postal, country);
        const bool male = RandomInt(2) == 1;
        p.sex = male ? QStringLiteral("M") : QStringLiteral("F");
        const QString first = male ? RandomMaleName() : RandomFemaleName();

        DemoInsert row(QStringLiteral("patients"));
        row.number(QStringLiteral("PatientID"), p.id);
        // Decides what kind of patient this is: 7 has a nine-digit number from NB, 8 is from ON
        // without a health number, and the rest are from ON with a number and a version code. The
        // claims stage later chooses the payment program by this province.
        switch (RandomInt(8)) {
        case 7:
            p.province = QStringLiteral("NB");
            p.healthNum = RandomDigits(9);
            break;
        case 8:
            p.province = QStringLiteral("ON");
            break;
        default:
            p.province = QStringLiteral("ON");
            p.healthNum = RandomHealthNumber();
            p.versionCode = RandomWord().left(2).toUpper();
            break;
        }
        row.text(QStringLiteral("Province"), p.province);
        row.text(QStringLiteral("HealthNum"), p.healthNum);
        row.text(QStringLiteral("VersionCode"), p.versionCode);
        row.date(QStringLiteral("ExpYear"), today.addDays(RandomInt(600) + 30));
        p.firstName = first;
        // 'A' has the code 65, so a draw of 1 gives A and 26 gives Z. The initial becomes part of
        // the first name that the claims copy, while the note below uses the name without it.
        if (RandomInt(10) == 1)
            p.firstName += QLatin1Char(' ') + QChar(char16_t(RandomInt(26) + 64)) + QLatin1Char('.');
        row.text(QStringLiteral("FName"), p.firstName);
        p.lastName = RandomLastName();
        row.text(QStringLiteral("LName"), p.lastName);
        p.dob = DateOf(RandomInt(10) == 1 ? RandomDate(1980, today.year() - 1) : RandomDate(1920, 1976));
        row.date(QStringLiteral("DOB"), p.dob);
        row.text(QStringLiteral("Sex"), p.sex);
        row.text(QStringLiteral("Address"), RandomStreet());
        row.text(QStringLiteral("City"), city);
        row.text(QStringLiteral("PostalCode"), postal);
        row.text(QStringLiteral("Country"), QStringLiteral("Canada"));
        row.text(QStringLiteral("HPhone"), RandomPhone());
        if (RandomInt(3) != 1) {
            QString work = RandomPhone();
            if (RandomInt(3) == 1)
                work += QStringLiteral(" Ex") + RandomDigits(3);
            row.text(QStringLiteral("WPhone"), work);
        }
        // The referring and family doctors are this run's own referring doctors.
        const auto refDoc = [&run] { return QString::number(run.refDocBase + 1 + RandomDigits(2).toLong()); };
        // Two random digits span 0 to 99, so the numbers run from refDocBase + 1 to refDocBase +
        // 100, just the rows the first stage added. With a smaller kReferringDoctors some would
        // name a doctor without a row.
        row.text(QStringLiteral("RefDoc"), refDoc());
        if (RandomInt(2) != 1)
            row.text(QStringLiteral("FamDoc"), refDoc());
        if (RandomInt(3) == 1) {
            row.text(QStringLiteral("FacilityNum"), QString::number(RandomInt(7) * 1406));
            QDate admitted = DateOf(RandomDate(1997, 1998));
            // One born since is admitted after the birth, never before it.
            if (admitted < p.dob)
                admitted = p.dob.addDays(RandomInt(long(std::max<qint64>(1, p.dob.daysTo(today)))) - 1);
            row.date(QStringLiteral("AdmitDate"), admitted);
        }
        // An empty health number is what makes the note open with "Cash patient."
        row.text(QStringLiteral("Notes"), DemoPatientNote(first, p.healthNum.isEmpty()));
        row.run(run);
        Record(QStringLiteral("patients"), QString::number(p.id));
        // p is moved from here and must not be read afterwards, so its key is recorded first.
        run.patients.push_back(std::move(p));
        stage.step();
    }
    stage.commit();
}

void DemoAddDoctors(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo Doctor Database"), kDoctors);
    run.doctors.clear();
    // Counts accepted doctors rather than attempts, because a pair of initials already in use is
    // thrown away below and drawn again.
    while (run.doctors.size() < kDoctors) {
        const Place place;
        const QString first = RandomMaleName();
        const QString last = RandomLastName();
        // The identifier is made of the two initials, such as JS, so clashes are likely. The check
        // that follows also sees the doctor this run has just added, as it reads within the same
        // transaction.
        const QString id = (first.left(1) + last.left(1)).toUpper();
        if (Scalar(QStringLiteral("Select Count(*) From doctors Where DoctorID=?"), {id}).toLongLong() > 0)
            continue;
        DemoInsert row(QStringLiteral("doctors"));
        row.text(QStringLiteral("DoctorID"), id);
        row.text(QStringLiteral("GroupNum"), QStringLiteral("0000"));
        row.text(QStringLiteral("ProviderNum"), RandomDigits(6));
        row.text(QStringLiteral("SpecCode"), QStringLiteral("00"));
        row.text(QStringLiteral("MOHOffice"), QStringLiteral("N"));
        row.text(QStringLiteral("FName"), QStringLiteral("Dr. ") + first);
        row.text(QStringLiteral("LName"), last);
        row.text(QStringLiteral("Title"), QStringLiteral("General Practice"));
        AddAddressAndContacts(row, place, first, last);
        row.text(QStringLiteral("FacilityNum"), RandomDigits(4));
        row.run(run);
        Record(QStringLiteral("doctors"), id);
        // Claims and appointments are both booked for the last entry of this list, so its order
        // matters to the later stages.
        run.doctors << id;
        stage.step();
    }
    stage.commit();
}

void DemoAddThirdParties(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo Third Party Database"), kThirdParties);
    qint64 id = Scalar(QStringLiteral("Select Max(ThirdPartyID) From thirdparty")).toLongLong();
    for (int i = 1; i <= kThirdParties; ++i) {
        const Place place;
        const QString first = RandomFirstName();
        const QString last = RandomLastName();
        DemoInsert row(QStringLiteral("thirdparty"));
        // Raised as it is used, so the record made further down names the same number.
        row.number(QStringLiteral("ThirdPartyID"), ++id);
        row.text(QStringLiteral("Name"), RandomCompany().left(50));
        row.text(QStringLiteral("Contact"), first + QLatin1Char(' ') + last);
        AddAddressAndContacts(row, place, first, last);
        row.run(run);
        Record(QStringLiteral("thirdparty"), QString::number(id));
        stage.step();
    }
    stage.commit();
}

void DemoAddClaims(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo Pending claims and items"), kClaims);
    // Keyed by the four-character code in upper case, the form in which the loop below composes
    // its candidates.
    QHash<QString, DemoServiceCode> codes;
    for (const DemoServiceCode& c : DemoServiceCodes())
        codes.insert(c.code, c);
    // Checked before the loops: without codes the draw below would never end, and without patients
    // or doctors there would be nothing to index. The error leaves through Stage, which rolls
    // back.
    if (codes.isEmpty() || run.patients.empty() || run.doctors.isEmpty())
        RaiseError(vbErrInvalidCall, QStringLiteral("The demonstration claims need service codes, patients and doctors."));
    // New claims stay below the split companions' numbers, as every claim writer does.
    const ClaimNumbers highest = HighestClaimNumbers(*gMainDb);
    qint64 claimId = highest.claimId;
    qint64 account = highest.acctNum;
    const QString doctor = run.doctors.back();
    const QDate today = Today();
    size_t position = 0;
    for (int j = 1; j <= kClaims; ++j) {
        ++claimId;
        ++account;
        // The claims walk this run's patients only.
        position += size_t(RandomInt(10));
        // Starting over at the first patient keeps the index valid for a list of any length above
        // zero.
        if (position >= run.patients.size())
            position = 0;
        const DemoPatient& p = run.patients[position];

        // Draws until a candidate is among the loaded codes. The pointer leads into the hash,
        // which must therefore not change after it is filled.
        const DemoServiceCode* code = nullptr;
        while (!code) {
            QString candidate;
            if (RandomInt(8) == 1) {
                candidate = QLatin1Char('R') + RandomDigits(3);
            } else {
                const QChar letter = QLatin1Char(RandomInt(10) < 8 ? 'A' : 'H');
                // The number added to 2 gives a last digit from 3 to 7, the range of the patterns
                // in DemoServiceCodes.
                candidate = letter + QStringLiteral("00") + QString::number(RandomInt(5) + 2);
            }
            const auto found = codes.constFind(candidate);
            if (found != codes.constEnd())
                code = &found.value();
        }
        const long services = RandomInt(8) == 1 ? RandomInt(5) : 1;

        DemoInsert claim(QStringLiteral("claims"));
        claim.number(QStringLiteral("ClaimID"), claimId);
        claim.text(QStringLiteral("BatchID"), kPending);
        // Padded with zeros to eight digits: 123 becomes 00000123.
        claim.text(QStringLiteral("AcctNum"), QStringLiteral("%1").arg(account, 8, 10, QLatin1Char('0')));
        claim.text(QStringLiteral("DoctorID"), doctor);
        // Patients from outside ON keep this program; those from ON get one of the two below.
        QString payProg = QStringLiteral("RMB");
        if (p.province == QLatin1String("ON"))
            payProg = RandomInt(10) == 1 ? QStringLiteral("WCB") : QStringLiteral("HCP - P");
        claim.text(QStringLiteral("PayProg"), payProg);
        claim.number(QStringLiteral("PatientID"), p.id);
        // The claim carries its own copy of the patient's details, taken from the list the
        // patients stage kept rather than read back from the table.
        claim.text(QStringLiteral("HealthNum"), p.healthNum);
        claim.text(QStringLiteral("VersionCode"), p.versionCode);
        claim.date(QStringLiteral("DOB"), p.dob);
        claim.text(QStringLiteral("FName"), p.firstName);
        claim.text(QStringLiteral("LName"), p.lastName);
        claim.text(QStringLiteral("Sex"), p.sex);
        claim.text(QStringLiteral("Province"), p.province);
        claim.text(QStringLiteral("RefDoc"), QString::number(run.refDocBase + RandomInt(9)));
        // Filled only for codes that ask for it, such as the emergency assessments of the codes
        // brought along.
        if (code->needsFacility)
            claim.text(QStringLiteral("FacilityNum"), RandomDigits(4));
        QDate serviceDate;
        if (code->needsAdmission) {
            serviceDate = today.addDays(-RandomInt(30));
            claim.date(QStringLiteral("AdmitDate"), serviceDate.addDays(RandomInt(5)));
        } else {
            serviceDate = today.addDays(-RandomInt(90));
        }
        claim.text(QStringLiteral("RefLab"), RandomDigits(4));
        claim.date(QStringLiteral("DateCreated"), today);
        // A complete claim: a false flag would hand it to the completion of HL7 claims.
        claim.flag(QStringLiteral("ACFlag"), true);
        claim.run(run);

        QString diag;
        switch (RandomInt(4)) {
        case 1:
            diag = QStringLiteral("460");
            break;
        case 2:
            diag = QStringLiteral("787");
            break;
        case 3:
            diag = QStringLiteral("381");
            break;
        default: {
            // Takes the first row the engine returns above a random three-digit text. When there
            // is none, Scalar is invalid and 709 is used instead.
            const QVariant found = Scalar(QStringLiteral("Select DiagCode From diagcodes Where DiagCode>?"),
                                          {RandomDigits(3)});
            diag = found.isNull() ? QStringLiteral("709") : found.toString();
            break;
        }
        }
        DemoInsert item(QStringLiteral("items"));
        item.number(QStringLiteral("ClaimID"), claimId);
        item.number(QStringLiteral("ItemID"), 1);
        // The stored code has a fifth character: A003 is billed as A003A, while the code table and
        // the hash hold only the first four.
        item.text(QStringLiteral("ServiceCode"), code->code + QLatin1Char('A'));
        item.text(QStringLiteral("DiagCode"), diag);
        item.number(QStringLiteral("NumServ"), services);
        // The fee covers all services of the line: 37.95 for three of them is 113.85.
        item.money(QStringLiteral("FeeSubm"), code->feeGeneral * qint64(services));
        item.date(QStringLiteral("ServiceDate"), serviceDate);
        item.number(QStringLiteral("Status"), 0);
        item.run(run);
        // A second line has no diagnosis and takes its code from K991 to K996, the supplies
        // DemoAddCodes brings along.
        if (RandomInt(10) == 1) {
            DemoInsert second(QStringLiteral("items"));
            second.number(QStringLiteral("ClaimID"), claimId);
            second.number(QStringLiteral("ItemID"), 2);
            second.text(QStringLiteral("ServiceCode"), QStringLiteral("K99") + QString::number(RandomInt(6)) +
                                                           QLatin1Char('A'));
            second.number(QStringLiteral("NumServ"), 1);
            // The fee is drawn in steps of ten cents and not looked up: a draw of 20 gives (20 +
            // 30) * 10 = 500 cents.
            second.money(QStringLiteral("FeeSubm"), Currency::fromCents((RandomInt(50) + 30) * 10));
            second.date(QStringLiteral("ServiceDate"), serviceDate);
            second.number(QStringLiteral("Status"), 0);
            second.run(run);
        }
        stage.step();
    }
    stage.commit();
}

void DemoAddAppointments(DemoRun& run)
{
    Stage stage(run, QStringLiteral("Creating Demo appointments"), kDays);
    if (run.patients.empty() || run.doctors.isEmpty())
        RaiseError(vbErrInvalidCall, QStringLiteral("The demonstration appointments need patients and doctors."));
    // Appointments numbered from kSplitKeyBase up are left out of the maximum, so the new ones go
    // on from the highest number below it.
    qint64 id = Scalar(QStringLiteral("Select Max(AppID) From appointments Where AppID<?"), {kSplitKeyBase}).toLongLong();
    const QString doctor = run.doctors.back();
    const QDate today = Today();
    for (int n = 1; n <= kDays; ++n) {
        // The days run backwards from nine days ahead (n = 1) to forty days ago (n = 50), so the
        // book shows both past and coming appointments.
        const QDate day = today.addDays(10 - n);
        long time = 540;
        // The limit applies to the start only, so the last appointment of a day may run past 1020.
        while (time < 1020) {
            const long length = RandomInt(6) * 15;
            const QString note = DemoAppointmentNote();
            const long status = RandomInt(3) == 1 ? RandomInt(6) : 0;
            // The run's own 109th to 202nd patients, by the time of day.
            const size_t patient = std::min(run.patients.size(), size_t(time / 5 + 1)) - 1;
            DemoInsert row(QStringLiteral("appointments"));
            row.number(QStringLiteral("AppID"), ++id);
            row.text(QStringLiteral("DoctorID"), doctor);
            // At 540 the index is min(5000, 109) - 1 = 108. A shorter list falls back to its last
            // patient, and the check for an empty one above keeps the subtraction from wrapping
            // round.
            row.number(QStringLiteral("PatientID"), run.patients[patient].id);
            row.date(QStringLiteral("AppDate"), day);
            row.number(QStringLiteral("AppTime"), time);
            row.number(QStringLiteral("AppLength"), length);
            row.number(QStringLiteral("SlotType"), 0);
            row.text(QStringLiteral("Notes"), note);
            row.number(QStringLiteral("Status"), status);
            row.run(run);
            // The next start is moved past this appointment before any gap is added, so those of
            // one day do not overlap.
            time += length;
            if (RandomInt(3) == 3)
                time += RandomInt(6) * 15;
        }
        stage.step();
    }
    stage.commit();
}

namespace {

// The windows that list doctors and referring doctors, then the claim lists.
void ReloadDemoLists()
{
    FormInstance<frmClaim>().LoadDoctors();
    // Lets waiting events be handled between the reloads, so the windows keep responding.
    DoEvents();
    FormInstance<frmClaim>().LoadDoctorsOther();
    DoEvents();
    FormInstance<frmPatients>().LoadDoctorsOther();
    DoEvents();
    FormInstance<frmProvider>().LoadProviders();
    DoEvents();
    FormInstance<frmProvider>().RefreshRefDoc();
    DoEvents();
    AppBookProvidersChanged();
    FormInstance<frmEDTSetup>().LoadDoctors();
    DoEvents();
    FormInstance<frmPrepare>().LoadDoctors();
    DoEvents();
    ReloadClaimLists();
}

}  // namespace

bool RunDemoStages(DemoRun& run)
{
    // Shown before the first stage with that stage's caption, because DemoAddCodes runs ahead of
    // it and passes an empty caption.
    ShowProgress(0, kReferringDoctors, QStringLiteral("Creating Demo Referring Doctor Database"));
    try {
        DemoAddCodes(run);
        // The order matters from here on: patients need refDocBase from this stage, and claims and
        // appointments need both the patients and the doctors.
        DemoAddReferringDoctors(run);
        DemoAddPatients(run);
        DemoAddDoctors(run);
        DemoAddThirdParties(run);
        DemoAddClaims(run);
        DemoAddAppointments(run);
    } catch (const std::exception& e) {
        // The progress window is closed before the error is shown. The failed stage has been
        // rolled back by now, while the stages before it stay committed.
        UnloadForm<frmWorking>();
        // The overload is chosen at compile time, so the cast is needed to hand an AppError over
        // as one.
        if (const auto* app = dynamic_cast<const AppError*>(&e))
            ReportError(*app, run.statement);
        else
            ReportError(e, run.statement);
        return false;
    }
    UnloadForm<frmWorking>();
    DoEvents();
    return true;
}

void CreateDemoDatabase()
{
    if (!HasAccess(kMasterLevel)) {
        ShowAccessDenied(kMasterLevel);
        return;
    }
    const QString question = QStringLiteral("This will create a demo database") + kCR +
                             QStringLiteral("by adding made-up doctors, patients and claims.") + kCR + kCR +
                             QStringLiteral("*** This is for demonstration purposes only! ***") + kCR + kCR +
                             QStringLiteral("Create Demo Database?");
    // The second button, No, is the default, so pressing Enter by habit creates nothing.
    if (MsgBox(question, vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Create Demo")) != vbYes)
        return;
    // Seeds the generator once, ahead of all the draws of the run.
    Randomize();
    DemoRun run;
    if (RunDemoStages(run))
        ReloadDemoLists();
}

void RemoveDemoDatabase()
{
    if (!HasAccess(kMasterLevel)) {
        ShowAccessDenied(kMasterLevel);
        return;
    }
    if (MsgBox(QStringLiteral("Remove Demo Database?"), vbYesNo | vbQuestion, QStringLiteral("Demo")) != vbYes)
        return;
    try {
        // Without this table no run has recorded anything, so there is nothing to remove and no
        // message is shown.
        if (!gMainDb->TableExists(QStringLiteral("demodata")))
            return;
        WriteTransaction trans(*gMainDb);
        struct Recorded {
            QString key;
            QVariant mark;
        };
        // The records are read into memory and the set is closed before the first delete, grouped
        // by table so they can be taken in the order of kDemoTables.
        QHash<QString, std::vector<Recorded>> recorded;
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From demodata"), dao::dbOpenForwardOnly);
            // Removal does not add a missing Mark column. Without it every mark stays null and
            // StillDemo goes by the legacy conditions.
            const bool marked = rs->FieldIndex(QStringLiteral("Mark")) >= 0;
            for (; !rs->EOF_(); rs->MoveNext())
                recorded[rs->Fields(QStringLiteral("TableName")).toString().toLower()].push_back(
                    {rs->Fields(QStringLiteral("KeyValue")).toString(),
                     marked ? rs->Fields(QStringLiteral("Mark")) : QVariant()});
            rs->Close();
        }
        QVariantList values;
        for (const DemoTable& t : kDemoTables) {
            const QString table = QString::fromLatin1(t.table);
            for (const Recorded& r : recorded.value(table)) {
                const QString still = StillDemo(t, r.key, r.mark, values);
                if (still.isEmpty())
                    continue;
                if (table == QLatin1String("doctors")) {
                    // Checked before anything that depends on the doctor is touched. If the
                    // identifier now belongs to another doctor, that doctor's claims and
                    // appointments must stay.
                    if (Scalar(QStringLiteral("Select Count(*) From doctors Where ") + still, values).toLongLong() == 0)
                        continue;
                    // The doctor's own rows go with it.
                    const QVariantList doctor{r.key};
                    gMainDb->Execute(QStringLiteral("Delete From appointments Where DoctorID=?"), doctor,
                                     dao::dbFailOnError);
                    gMainDb->Execute(QStringLiteral("Delete From apptemplates Where DoctorID=?"), doctor,
                                     dao::dbFailOnError);
                    // Items carry no doctor and are found through their claims, so they must go
                    // before the claims do.
                    gMainDb->Execute(
                        QStringLiteral("Delete From items Where ClaimID In (Select ClaimID From claims Where DoctorID=?)"),
                        doctor, dao::dbFailOnError);
                    gMainDb->Execute(QStringLiteral("Delete From claims Where DoctorID=?"), doctor, dao::dbFailOnError);
                }
                // The condition is part of the delete itself, so a row that has changed its mark
                // is simply not matched.
                gMainDb->Execute(QStringLiteral("Delete From ") + table + QStringLiteral(" Where ") + still, values,
                                 dao::dbFailOnError);
            }
        }
        // Clears the records of rows that were kept as well, so a later removal will not consider
        // those rows again.
        gMainDb->Execute(QStringLiteral("Delete From demodata"), dao::dbFailOnError);
        trans.Commit();
    } catch (const AppError& e) {
        ReportError(e);
        return;
    }
    // Reached only after the commit, so the lists are read from the final data.
    ReloadDemoLists();
}
