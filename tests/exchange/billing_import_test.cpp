// Hospital billing: the comma-separated lines checked whole, then patients,
// placeholder providers, pending claims grouped by billing code and their
// priced items written in one transaction.
#include "appointments/book/frmAppBook.h"
#include "claims/entry/ClaimWriter.h"
#include "claims/entry/frmClaim.h"
#include "core/modSql.h"
#include "core/controls/FlexGrid.h"
#include "exchange/imports/BillingImport.h"
#include "exchange/imports/frmUpdate.h"
#include "tests/exchange/ImportFixture.h"

#include <QLocale>
#include <map>

namespace {

const QString kHeader = QStringLiteral("First,Last,HN,VC,Num,Date,Code,Diag,DOB,Ref,Admit,x,Sex,x,Prov,Fac,Doc,Bill,SLI");

// One line of the export: the defaults with the given fields replaced.
QString CsvLine(const std::map<int, QString>& changes = {})
{
    // The defaults make a line that is accepted as it stands, with the admission date (field 10)
    // left empty. The keys of changes are positions 0 to 18. Values are joined without quoting, so
    // a comma inside one would shift the fields after it.
    QStringList f = {"JOHN", "SMITH", "1234567890", "AB", "1", "2024/03/01", "A007A", "401", "1960/12/25",
                     "12345", "", "unused", "M", "unused", "ON", "0042", "ABC", "BC1", "HIP"};
    for (const auto& [field, value] : changes)
        f[field] = value;
    return f.join(QLatin1Char(','));
}

}  // namespace

// Runs lines through the import window and checks the closing message and the rows written. The
// database is a fresh copy of the template for each case, so the first imported patient and claim
// get number 1 unless the case stores some before.
class BillingImportTest : public ImportDbTest {
protected:
    void SetUp() override
    {
        // The base opens gMainDb, which the inserts below write to. The five amounts of a row
        // follow the column order in the statement, so A005 has only its last fee, FeeNonAna, set.
        ImportDbTest::SetUp();
        // A007: general fee; A001: assistant's; A005: anaesthetist's empty, the other's set; A008: specialist only.
        for (const char* row : {"'A007', 33.70, 40.00, 1.00, 2.00, 3.00", "'A001', 9.00, 9.00, 12.50, 0, 0",
                                "'A005', 0, 0, 0, 0, 20.25", "'A008', 0, 50.00, 0, 0, 0"})
            exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist, FeeAssistant, "
                                "FeeAna, FeeNonAna) Values (") + QLatin1String(row) + QLatin1Char(')'));
    }
    void run(const QStringList& lines)
    {
        QStringList all{kHeader};
        all << lines;
        FormInstance<frmUpdate>().ImportLarchmeade(importFile(QStringLiteral("billing.csv"), all));
    }
    std::string finished() const
    {
        // Only a last dialog titled "Finished" gives its text. After a refused import the result
        // is empty, so a comparison with the expected counts fails instead of matching some other
        // message.
        return dialogs->asked().empty() || dialogs->last().title != QLatin1String("Finished")
                   ? std::string()
                   : dialogs->last().text.toStdString();
    }
    // Null, an empty text and a missing row all come back as "". A check that has to tell Null
    // apart uses scalar and isNull instead.
    static std::string text(const QString& sql) { return scalar(sql).toString().toStdString(); }
    static QString fee(long claim, long item)
    {
        // The amount goes through Currency, and the expected values through Currency::parse, so
        // both sides are compared in the same text form.
        return Currency::fromVariant(scalar("Select FeeSubm From items Where ClaimID=? And ItemID=?",
                                            {qlonglong(claim), qlonglong(item)}))
            .toString();
    }
};

TEST_F(BillingImportTest, LinesOfOneBillingCodeBecomeOneClaimWithItemsPricedBySuffix)
{
    frmAppBook& book = FormInstance<frmAppBook>();  // loaded hidden, as at start-up
    // Cleared before the import, so finding it set afterwards shows that the import did it.
    book.bDocRefresh = false;
    addPatient(7, "7777777777", "Stored");
    // The three lines share one billing code, since "bc1" counts as BC1, and become items 1 to 3
    // of one claim. Two health numbers are new and the third belongs to stored patient 7, hence 2
    // added and 1 duplicate. The suffix picks the fee: A takes the general 33.70, B the
    // assistant's 12.50, and C the 20.25 of FeeNonAna because FeeAna is 0.
    run({CsvLine({{6, "A007A"}}), CsvLine({{6, "A001B"}, {0, "ANNE"}, {2, "2222222222"}}),
         CsvLine({{6, "A005C"}, {2, "7777777777"}, {10, "2024/02/27"}, {17, "bc1"}})});
    EXPECT_EQ(finished(), "Added 2 patients and 1 claims\r\nDuplicate Patients: 1 Duplicate claims: 0.");
    EXPECT_EQ(count("Select Count(*) From claims"), 1);
    EXPECT_EQ(count("Select Count(*) From items Where ClaimID=1"), 3);
    EXPECT_EQ(text("Select ServiceCode From items Where ClaimID=1 And ItemID=3"), "A005C");
    EXPECT_EQ(fee(1, 1), Currency::parse("33.70").toString());
    EXPECT_EQ(fee(1, 2), Currency::parse("12.50").toString());
    EXPECT_EQ(fee(1, 3), Currency::parse("20.25").toString());

    // The claim's own columns come from its first line, although the second and third lines name
    // other patients. JOHN SMITH is patient 8, the next number after the stored 7. The account
    // number is the claim number padded to eight digits, and the five-digit referring doctor gains
    // a leading zero.
    const std::map<QString, QString> claim = {
        {"BatchID", "000000000000"}, {"AcctNum", "00000001"}, {"PayProg", "HCP - P"}, {"PatientID", "8"},
        {"HealthNum", "1234567890"}, {"VersionCode", "AB"}, {"FName", "JOHN"}, {"LName", "SMITH"}, {"Sex", "M"},
        {"Province", "ON"}, {"RefDoc", "012345"}, {"SLI", "HIP"}, {"DoctorID", "ABC"}, {"FacilityNum", "0042"},
    };
    for (const auto& [column, value] : claim)
        EXPECT_EQ(text("Select " + column + " From claims Where ClaimID=1"), value.toStdString()) << column.toStdString();
    EXPECT_EQ(scalar("Select DateCreated From claims").toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(scalar("Select DOB From claims").toDate(), QDate(1960, 12, 25));
    EXPECT_TRUE(scalar("Select AdmitDate From claims").isNull()) << "the first line's admission date is empty";
    EXPECT_TRUE(scalar("Select ACFlag From claims").toBool()) << "a complete claim, not one left to the HL7 run";
    EXPECT_EQ(count("Select Count(*) From doctors Where DoctorID='ABC'"), 1);
    EXPECT_TRUE(book.bDocRefresh) << "the new provider is a column of the book at its next activation";
    EXPECT_EQ(text("Select BillingCodeID From LarchmeadeClaim Where ClaimID=1"), "BC1");
    EXPECT_EQ(count("Select Count(*) From patients"), 3);
    EXPECT_EQ(text("Select FName From patients Where HealthNum='2222222222'"), "ANNE");
    EXPECT_EQ(text("Select LName From patients Where PatientID=7"), "Stored") << "a found patient is not changed";
}

TEST_F(BillingImportTest, NamesOfAUtf8ExportAndOfAWindows1252OneAreStoredAsWritten)
{
    // The file starts with the UTF-8 byte order mark. Windows-1252 has no Ễ, so the second name
    // comes back whole only when the line is read as UTF-8.
    const QString utf8 = writeFile(QStringLiteral("utf8.csv"),
                                   "\xEF\xBB\xBF" + (kHeader + "\r\n" + CsvLine({{0, "FRANÇOISE"}, {1, "NGUYỄN"}}) + "\r\n").toUtf8());
    FormInstance<frmUpdate>().ImportLarchmeade(utf8);
    EXPECT_EQ(finished(), "Added 1 patients and 1 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
    // toLatin1 writes '?' for the curly apostrophe, and the replace turns it into its Windows-1252
    // byte. This works because neither the header nor the line holds another question mark.
    const QString single = writeFile(
        QStringLiteral("cp1252.csv"),
        (kHeader + "\r\n" + CsvLine({{0, "FRANÇOISE"}, {1, "O’BRIEN"}, {2, "2222222222"}, {17, "BC2"}}) + "\r\n")
            .toLatin1()
            .replace('?', '\x92'));  // Latin-1 has no ’: Windows-1252 writes it 0x92
    FormInstance<frmUpdate>().ImportLarchmeade(single);
    EXPECT_EQ(finished(), "Added 1 patients and 1 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
    for (const char* table : {"patients", "claims"}) {
        EXPECT_EQ(text(QStringLiteral("Select FName From %1 Where HealthNum='1234567890'").arg(table)), "FRANÇOISE");
        EXPECT_EQ(text(QStringLiteral("Select LName From %1 Where HealthNum='1234567890'").arg(table)), "NGUYỄN");
        EXPECT_EQ(text(QStringLiteral("Select FName From %1 Where HealthNum='2222222222'").arg(table)), "FRANÇOISE");
        EXPECT_EQ(text(QStringLiteral("Select LName From %1 Where HealthNum='2222222222'").arg(table)), "O’BRIEN");
    }
}

// A UTF-8 export with a line typed in Windows-1252: each line is read in its own encoding; a line holding both
// would store its UTF-8 names garbled, and is listed.
TEST_F(BillingImportTest, EachLineOfAUtf8ExportWithAStrayWindows1252ByteIsReadInItsOwnEncoding)
{
    const QByteArray utf8 = (kHeader + "\r\n" + CsvLine({{0, "FRANÇOISE"}, {1, "NGUYỄN"}}) + "\r\n").toUtf8();
    // In Latin-1 the É is the single byte 0xC9, here followed by a comma or a letter. That is no
    // valid UTF-8 sequence, so this line can be told from the UTF-8 line before it.
    const QByteArray typed =
        (CsvLine({{0, "ANDRÉ"}, {1, "LÉVESQUE"}, {2, "2222222222"}, {17, "BC2"}}) + "\r\n").toLatin1();
    const QByteArray both = (CsvLine({{0, "JOSÉ"}, {1, "NGUYỄN"}, {2, "3333333333"}, {17, "BC3"}}) + "\r\n").toUtf8();
    FormInstance<frmUpdate>().ImportLarchmeade(writeFile(QStringLiteral("stray.csv"), utf8 + typed));
    EXPECT_EQ(finished(), "Added 2 patients and 2 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
    for (const char* table : {"patients", "claims"}) {
        EXPECT_EQ(text(QStringLiteral("Select LName From %1 Where HealthNum='1234567890'").arg(table)), "NGUYỄN");
        EXPECT_EQ(text(QStringLiteral("Select FName From %1 Where HealthNum='2222222222'").arg(table)), "ANDRÉ");
        EXPECT_EQ(text(QStringLiteral("Select LName From %1 Where HealthNum='2222222222'").arg(table)), "LÉVESQUE");
    }

    // The tables and the recorded dialogs are emptied, so the checks below count only what the
    // second import does.
    exec("Delete From items");
    exec("Delete From claims");
    exec("Delete From patients");
    dialogs->clear();
    QByteArray mixed = both;
    mixed.replace(mixed.indexOf("JOS\xC3\x89"), 5, "JOS\xC9");
    FormInstance<frmUpdate>().ImportLarchmeade(writeFile(QStringLiteral("mixed.csv"), utf8 + mixed));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().text, "Nothing was imported. Correct these lines of the export and import the file "
                                    "again.\r\n\r\nLine 3: it holds characters of two encodings, UTF-8 and "
                                    "Windows-1252, so its names cannot be read.");
    EXPECT_EQ(count("Select Count(*) From patients"), 0);
}

TEST_F(BillingImportTest, FeesBySuffixTimesServices)
{
    struct Case { QString code, services, fee; };
    // The fee is the suffix's amount times the number of services. A008A has no general fee and
    // takes the specialist's: 2 x 50.00 = 100.00. A007A gives 3 x 33.70 = 101.10 and A007C 2 x
    // 2.00 = 4.00. An unknown suffix or code is still imported, at 0.00.
    const Case cases[] = {
        {"A008A", "2", "100.00"},  // no general fee: the second fee
        {"A007A", "3", "101.10"}, {"A007B", "1", "1.00"}, {"A007C", "2", "4.00"}, {"A005C", "1", "20.25"},
        {"A007D", "5", "0.00"},  // no fee column for the suffix
        {"Z999A", "1", "0.00"},  // no such code
    };
    QStringList lines;
    // The service code serves as the billing code too. The codes all differ, so each line becomes
    // a claim of its own and line i of the table is claim i + 1, which the check below relies on.
    for (const Case& c : cases)
        lines << CsvLine({{6, c.code}, {4, c.services}, {17, c.code}});
    run(lines);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(fee(long(i + 1), 1), Currency::parse(cases[i].fee).toString()) << cases[i].code.toStdString();
}

TEST_F(BillingImportTest, PendingServicesAreDuplicatesUntilSubmitted)
{
    // The first two lines share patient and billing code, and the third has its own of both: 2
    // patients, 2 claims and 1 duplicate patient. In the second run the three services are still
    // pending, so the duplicates are counted by line: 3, not 2.
    const QStringList file = {CsvLine(), CsvLine({{6, "A001B"}}), CsvLine({{2, "3333333333"}, {17, "BC2"}})};
    run(file);
    EXPECT_EQ(finished(), "Added 2 patients and 2 claims\r\nDuplicate Patients: 1 Duplicate claims: 0.");
    run(file);
    EXPECT_EQ(finished(), "Added 0 patients and 0 claims\r\nDuplicate Patients: 3 Duplicate claims: 3.");
    EXPECT_EQ(count("Select Count(*) From items"), 3);

    // A batch number other than twelve zeros makes the claims submitted. The same services are
    // then no longer duplicates and form two new claims, while the patients are still found.
    exec("Update claims Set BatchID='000000000042'");
    run(file);
    EXPECT_EQ(finished(), "Added 0 patients and 2 claims\r\nDuplicate Patients: 3 Duplicate claims: 0.");
    EXPECT_EQ(count("Select Count(*) From claims"), 4);

    // Within one file too, and the texts compare as the engine compares them.
    run({CsvLine({{2, "8888888888"}, {3, "ab"}}), CsvLine({{2, "8888888888"}, {3, "AB"}}),
         CsvLine({{2, "8888888888"}, {3, "AC"}})});
    // The version codes "ab" and "AB" compare equal, so the second line is a duplicate service.
    // "AC" differs, so the third line becomes another item of the same claim. The patient is found
    // by health number whatever the version code, which makes two duplicate patients.
    EXPECT_EQ(finished(), "Added 1 patients and 1 claims\r\nDuplicate Patients: 2 Duplicate claims: 1.");
}

TEST_F(BillingImportTest, ANewPatientWhoseServiceIsPendingIsAddedAndTheLineCountedAsDuplicate)
{
    exec("Insert Into doctors (DoctorID) Values ('ABC')");
    // This pending claim has no PatientID. The line can match it only by the values set here:
    // health number, version code and provider on the claim, service code and date on the item.
    exec("Insert Into claims (ClaimID, BatchID, AcctNum, HealthNum, VersionCode, DoctorID) "
         "Values (5, '000000000000', '00000005', '1234567890', 'AB', 'ABC')");
    exec("Insert Into items (ClaimID, ItemID, ServiceCode, ServiceDate) Values (5, 1, 'A007A', #2024/03/01#)");
    run({CsvLine()});
    EXPECT_EQ(finished(), "Added 1 patients and 0 claims\r\nDuplicate Patients: 0 Duplicate claims: 1.");
    EXPECT_EQ(count("Select Count(*) From patients Where HealthNum='1234567890'"), 1);
}

TEST_F(BillingImportTest, NewClaimsTakeTheNumbersAboveTheOrdinaryClaims)
{
    exec("Insert Into claims (ClaimID, BatchID, AcctNum) Values (41, '000000000001', '00000041')");
    // Claim numbers from 70000000 up are a range of their own and do not count for the next
    // ordinary number: the import takes 42, the one after 41, and not 70000006.
    exec("Insert Into claims (ClaimID, BatchID, AcctNum) Values (70000005, '000000000001', '70000005')");
    run({CsvLine()});
    EXPECT_EQ(count("Select Max(ClaimID) From claims Where ClaimID<70000000"), 42);
    EXPECT_EQ(text("Select AcctNum From claims Where ClaimID=42"), "00000042");
    EXPECT_EQ(text("Select BillingCodeID From LarchmeadeClaim"), "BC1");
}

// The ministry's answers and the charts name a patient or claim by its number: one purged or deleted after
// the import keeps it, for the program's next one and the next import alike.
TEST_F(BillingImportTest, NumbersGivenByAnImportAreNeverGivenAgain)
{
    run({CsvLine()});
    const long patient = count("Select Max(PatientID) From patients");
    const long claim = count("Select Max(ClaimID) From claims");
    ASSERT_GT(patient, 0);
    ASSERT_GT(claim, 0);
    // With the tables empty, the highest number in them can no longer tell what was given out, so
    // the numbers checked below have to be kept elsewhere.
    exec("Delete From items");
    exec("Delete From claims");
    exec("Delete From patients");
    // Asking for the next number does not use it up: the import below still gives patient + 1 to
    // its first new patient.
    EXPECT_EQ(NextPatientID(), patient + 1);
    EXPECT_EQ(HighestClaimNumbers(*gMainDb).claimId, claim);
    EXPECT_EQ(HighestClaimNumbers(*gMainDb).acctNum, claim);
    run({CsvLine({{2, QStringLiteral("9876543210")}})});
    EXPECT_EQ(count("Select Min(PatientID) From patients"), patient + 1);
    EXPECT_EQ(count("Select Min(ClaimID) From claims"), claim + 1);
}

TEST(BillingRules, ReferringDoctor)
{
    // Five digits get a leading zero, anything longer than six is cut to its first six, and other
    // lengths stay as they are. "1234567" becomes "123456", and "1234" is not padded.
    const std::pair<QString, QString> cases[] = {
        {"12345", "012345"}, {"1234567", "123456"}, {"123456", "123456"}, {"1234", "1234"}, {"", ""}};
    for (const auto& [field, refDoc] : cases)
        EXPECT_EQ(BillingRefDoc(field), refDoc) << field.toStdString();
}

TEST_F(BillingImportTest, LinesThatDoNotFitAreListedAndNothingIsImported)
{
    // The stored patient has an empty health number, as one of the lines below does. That line is
    // refused and not taken for this patient.
    addPatient(1, "", "No number");
    struct Case { QString line, reason; };
    const Case cases[] = {
        {CsvLine().section(',', 0, 17), "Line 2: 18 fields, 19 are needed."},
        {CsvLine({{4, "2x"}}), "Line 2: field 4 (number of services) '2x' is not a whole number."},
        {CsvLine({{5, "2024/02/31"}}), "Line 2: field 5 (service date) '2024/02/31' is not a date."},
        {CsvLine({{8, "soon"}}), "Line 2: field 8 (birth date) 'soon' is not a date."},
        {CsvLine({{16, "ABCD"}}), "Line 2: field 16 (provider) 'ABCD' is longer than 3 characters."},
        {CsvLine({{17, "ABCDEFGHIJKLM"}}), "Line 2: field 17 (billing code) 'ABCDEFGHIJKLM' is longer than 12 characters."},
        {CsvLine({{2, ""}}), "Line 2: field 2 (health number) is empty."},
        {CsvLine({{15, "42a"}}), "Line 2: field 15 (facility number) '42a' is not a whole number of up to four digits."},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        // The second line is valid in itself. The patient count staying at 1 shows that one bad
        // line keeps the good ones out too.
        run({c.line, CsvLine({{2, "9999999999"}})});
        ASSERT_EQ(dialogs->asked().size(), 1u) << c.reason.toStdString();
        EXPECT_TRUE(dialogs->last().text.endsWith("\r\n\r\n" + c.reason)) << dialogs->last().text.toStdString();
        EXPECT_TRUE(dialogs->last().text.startsWith("Nothing was imported."));
        EXPECT_EQ(count("Select Count(*) From patients"), 1) << c.reason.toStdString();
        EXPECT_EQ(count("Select Count(*) From claims"), 0);
        // The lines are checked before anything is created, so even the grouping table does not
        // exist afterwards.
        EXPECT_FALSE(gMainDb->TableExists("LarchmeadeClaim"));
    }
}

TEST_F(BillingImportTest, EmptyFilesAndTrailingEmptyLines)
{
    for (const QStringList& lines : {QStringList(), QStringList{"", "  "}}) {
        dialogs->clear();
        // importFile is called directly because run would add the header. The first file has no
        // bytes at all, the second only blank lines, and both are reported as empty.
        const QString file = importFile("empty.csv", lines);
        FormInstance<frmUpdate>().ImportLarchmeade(file);
        ASSERT_EQ(dialogs->asked().size(), 1u);
        EXPECT_EQ(dialogs->last().text, QStringLiteral("The file ") + file + QStringLiteral(" is empty; nothing was imported."));
        EXPECT_EQ(dialogs->last().title, "Import Billing");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    }
    EXPECT_TRUE(errors->reports.empty()) << "no program error, no internal number";
    dialogs->clear();

    // Empty lines after the data are skipped and not listed as lines with too few fields.
    run({CsvLine(), "", ""});
    EXPECT_EQ(finished(), "Added 1 patients and 1 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
}

TEST_F(BillingImportTest, AFailureHalfWayWritesNothingAndAFinishedImportReloadsTheClaimLists)
{
    BillingImportHooks failFirst;
    // An error raised in this hook comes while the lines are being written. ApplyHospitalBilling
    // hands it back in the result's error and does not let it out to the caller.
    failFirst.beforeLine = [](int) { RaiseError(3167, QStringLiteral("Record is locked.")); };
    EXPECT_TRUE(ApplyHospitalBilling(ReadHospitalBilling({kHeader, CsvLine()}), failFirst).error);
    EXPECT_FALSE(gMainDb->TableExists("LarchmeadeClaim")) << "its creation is undone with the rest";

    // One finished import leaves one row in each table. The counts of 1 after the failing import
    // then show both that nothing was added and that nothing old was lost.
    run({CsvLine()});
    ASSERT_EQ(count("Select Count(*) From LarchmeadeClaim"), 1);
    QStringList lines{kHeader};
    for (int i = 1; i <= 50; ++i)
        lines << CsvLine({{2, QString::number(5000000000LL + i)}, {17, QStringLiteral("G%1").arg(i % 7)}});
    BillingImportHooks hooks;
    hooks.beforeLine = [](int line) {
        if (line == 41)  // the fortieth line after the header
            RaiseError(3167, QStringLiteral("Record is locked."));
    };
    const BillingImportResult r = ApplyHospitalBilling(ReadHospitalBilling(lines), hooks);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.failedLine, 41);
    EXPECT_EQ(count("Select Count(*) From patients"), 1);
    EXPECT_EQ(count("Select Count(*) From claims"), 1);
    EXPECT_EQ(count("Select Count(*) From items"), 1);
    EXPECT_EQ(count("Select Count(*) From LarchmeadeClaim"), 1) << "the grouping table is not emptied either";

    // Through the window the claim window's pending list shows the new claims at once.
    frmClaim& claims = FormInstance<frmClaim>();
    // The list is loaded before the import, so the new account can appear in it only if the import
    // reloads it. The rolled-back import used up no number, so the new claim is 2.
    claims.LoadPendingClaims();
    const auto listed = [&claims](const QString& account) {
        // Row 0 is left out of the search. Every column is searched, so the check does not depend
        // on where the account number stands.
        for (int row = 1; row < claims.gridPending->Rows(); ++row)
            for (int col = 0; col < claims.gridPending->Cols(); ++col)
                if (claims.gridPending->TextMatrix(row, col) == account)
                    return true;
        return false;
    };
    ASSERT_FALSE(listed("00000002"));
    run({CsvLine({{2, "4444444444"}, {17, "NEW"}})});
    EXPECT_EQ(finished(), "Added 1 patients and 1 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
    EXPECT_TRUE(listed("00000002"));
}

TEST_F(BillingImportTest, NumbersTakenByAnotherWorkstationWhileTheFileIsPlannedAreNotTakenAgain)
{
    auto other = dao::Database::Open(gMainDb->Name());
    // Without a busy time, a write that meets the lock fails at once with errLocked and does not
    // hold up the import it is called from.
    other->SetBusyTimeout(0);
    BillingImportHooks hooks;
    // This hook runs after the lines are worked out and before the lock is taken. The other
    // connection's inserts would fail if the lock were already held. They take patient 1 and claim
    // 1, which were still free when the plan was made.
    hooks.planned = [&] {
        // Nothing holds the lock while the lines are worked out: another workstation saves a patient and a claim.
        other->Execute("Insert Into patients (PatientID, LName) Values (1, 'Other')", dao::dbFailOnError);
        other->Execute("Insert Into claims (ClaimID, BatchID, AcctNum) Values (1, '000000000001', '00000001')",
                       dao::dbFailOnError);
    };
    int refused = 0;
    // Called for both lines during the writing, so two refusals show that the lock is held from
    // the first line to the last.
    hooks.beforeLine = [&](int) {
        if (ErrorNumberOf([&] { other->Execute("Update claims Set SLI='X' Where ClaimID=1", dao::dbFailOnError); }) ==
            dao::errLocked)
            ++refused;
    };
    const BillingImportResult r =
        ApplyHospitalBilling(ReadHospitalBilling({kHeader, CsvLine(), CsvLine({{6, "A001A"}})}), hooks);
    ASSERT_FALSE(r.error) << r.error->description().toStdString();
    EXPECT_EQ(refused, 2) << "the writing holds the lock";
    EXPECT_EQ(r.patientsAdded, 1);
    EXPECT_EQ(r.claimsAdded, 1);
    // The numbers are settled under the lock, so the import moves on to patient 2 and claim 2.
    // Both lines have the same billing code and become two items of that claim.
    EXPECT_EQ(text("Select LName From patients Where PatientID=2"), "SMITH");
    EXPECT_EQ(text("Select AcctNum From claims Where ClaimID=2"), "00000002");
    EXPECT_EQ(count("Select Count(*) From items Where ClaimID=2"), 2);
    other->Close();
}

TEST_F(BillingImportTest, AFileThatIsNoTextIsRefusedWhole)
{
    QByteArray bytes = (kHeader + "\r\n" + CsvLine() + "\r\n").toLatin1();
    bytes[bytes.indexOf("SMITH") + 2] = '\x8d';
    const QString file = writeFile(QStringLiteral("billing.csv"), bytes);
    FormInstance<frmUpdate>().ImportLarchmeade(file);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Import Billing");
    EXPECT_TRUE(dialogs->last().text.startsWith(
        QStringLiteral("The file ") + file +
        QStringLiteral(" was not imported; nothing was changed.\r\n\r\nIt is not a text file of the Windows-1252 code "
                       "page: line 2 holds a byte that is no character of it.")))
        << dialogs->last().text.toStdString();
    EXPECT_EQ(count("Select Count(*) From patients"), 0);
    EXPECT_EQ(count("Select Count(*) From claims"), 0);
}

TEST_F(BillingImportTest, BirthDatesAreNeverAfterTodayWhileServiceDatesKeepTheCenturyWindow)
{
    // Today is fixed at 15 June 2026, the date the two-digit birth years and the limit below are
    // measured against.
    clock().setNow(QDateTime(QDate(2026, 6, 15), QTime(9, 0)));
    QStringList lines;
    std::map<QString, QDate> born;
    for (int yy = 0; yy < 100; ++yy) {
        // Years 00 to 26 belong to the 2000s and 27 to 99 to the 1900s. Days stop at 28, so they
        // exist in every month. The latest of these dates, for 26, is 27 March 2026, still before
        // today.
        const QDate date(yy <= 26 ? 2000 + yy : 1900 + yy, 1 + yy % 12, 1 + yy % 28);
        const QString health = QString::number(1000000000 + yy);
        // The C locale writes English month names whatever the system's language. For yy = 5 the
        // field is "06-Jun-05" and the expected date 6 June 2005.
        lines << CsvLine({{2, health},
                          {8, QLocale::c().toString(date, QStringLiteral("dd-MMM-")) +
                                  QStringLiteral("%1").arg(yy, 2, 10, QLatin1Char('0'))},
                          {17, QStringLiteral("B%1").arg(yy)}});
        born[health] = date;
    }
    // The same text "05-Mar-27" stands in both date fields: as a birth date it is 1927, because
    // 2027 lies after today, and as a service date it is 2027. The other line is born today, the
    // last birth date accepted.
    lines << CsvLine({{2, "3000000000"}, {5, "05-Mar-27"}, {8, "05-Mar-27"}, {17, "WINDOW"}})
          << CsvLine({{2, "3010000000"}, {8, "2026/06/15"}, {17, "TODAY"}});
    born["3000000000"] = QDate(1927, 3, 5);
    born["3010000000"] = QDate(2026, 6, 15);
    run(lines);
    EXPECT_EQ(finished(), "Added 102 patients and 102 claims\r\nDuplicate Patients: 0 Duplicate claims: 0.");
    for (const auto& [health, date] : born) {
        EXPECT_EQ(scalar("Select DOB From patients Where HealthNum=?", {health}).toDate(), date) << health.toStdString();
        EXPECT_EQ(scalar("Select DOB From claims Where HealthNum=?", {health}).toDate(), date) << health.toStdString();
    }
    EXPECT_EQ(scalar("Select I.ServiceDate From items As I Inner Join claims As C On C.ClaimID=I.ClaimID "
                     "Where C.HealthNum='3000000000'")
                  .toDate(),
              QDate(2027, 3, 5))
        << "a service date keeps the window";

    dialogs->clear();
    // The second birth date is one day after today. The whole file is refused, so the first line's
    // patient is not stored either.
    run({CsvLine({{2, "4000000000"}, {17, "X1"}}), CsvLine({{2, "4010000000"}, {8, "2026/06/16"}, {17, "X2"}})});
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.endsWith("\r\n\r\nLine 3: field 8 (birth date) '2026/06/16' is after today."))
        << dialogs->last().text.toStdString();
    EXPECT_EQ(count("Select Count(*) From patients Where HealthNum In ('4000000000', '4010000000')"), 0);
}
