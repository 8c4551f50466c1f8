// The builders take the rows as the blank template's schema holds them and as
// the batch preparation reads them.
#include "platform/db/Dao.h"
#include "tests/submission/claimfile_support.h"

namespace {

// Each test gets its own copy of the blank template, opened through dao, so the rows it inserts
// are gone for the next test and cvblank.db stays blank. The tests insert rows with SQL, read them
// back through ClaimRowFrom and ItemRowFrom, and hand the results to the record builders.
class ClaimFileRowsTest : public ClaimFileTest {
protected:
    void SetUp() override
    {
        ClaimFileTest::SetUp();
        const QString file = path("medical.mdb");
        ASSERT_TRUE(QFile::copy(binaryDir() + QStringLiteral("/bin/cvblank.db"), file)) << "the build makes cvblank.db";
        // QFile::copy carries the permissions over, so a read-only template would give a copy that
        // the inserts could not write to.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        db = dao::Database::Open(file);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the database is closed and released before the
        // base fixture under it goes.
        db->Close();
        db.reset();
        ClaimFileTest::TearDown();
    }
    std::shared_ptr<dao::Database> db;
};

TEST_F(ClaimFileRowsTest, StoredClaimGivesTheFixtureRecords)
{
    db->Execute("Insert Into doctors (DoctorID, GroupNum, ProviderNum, SpecCode, MOHOffice) "
                "Values ('A', '0000', '123456', '00', 'N')", dao::dbFailOnError);
    db->Execute("Insert Into claims (ClaimID, BatchID, AcctNum, DoctorID, PayProg, HealthNum, VersionCode, DOB, FName, "
                "LName, Sex, Province, RefDoc, FacilityNum, AdmitDate, RefLab, ManualReview, SLI, DateCreated) "
                "Values (1, '000000000000', '123', 'A', 'HCP - P', '1234567890', 'AB', #1980/05/17#, 'Mary', 'Smith', "
                "'F', 'ON', '654321', '3456', #2024/02/28#, Null, True, 'HOP', #2024/03/01 10:20:00#)",
                dao::dbFailOnError);
    db->Execute("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate) "
                "Values (1, 2, 'G365A', '401', 1, 8.05, #2024/03/01#)", dao::dbFailOnError);
    // Item 1 goes in after item 2, so only the query's Order By ItemID puts A007A ahead of G365A.
    db->Execute("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, FeeSubm, ServiceDate) "
                "Values (1, 1, 'A007A', '401', 1, 33.70, #2024/03/01#)", dao::dbFailOnError);

    auto doctor = db->OpenRecordset("Select * From doctors Where DoctorID='A'", dao::dbOpenSnapshot);
    const BuiltRecord heb = BuildHEB(doctor->Fields("MOHOffice"), doctor->Fields("GroupNum"),
                                     doctor->Fields("ProviderNum"), doctor->Fields("SpecCode"), QDate(2024, 3, 15));
    doctor->Close();
    auto claims = db->OpenRecordset("Select * From claims Where BatchID='000000000000' Order By AcctNum",
                                    dao::dbOpenSnapshot);
    ASSERT_FALSE(claims->EOF_());
    const ClaimRow claim = ClaimRowFrom(*claims);
    auto rs = db->OpenRecordset("Select * From items Where ClaimID=1 Order By ItemID", dao::dbOpenSnapshot);
    std::vector<ItemRow> items;
    // ItemRowFrom reads the row the recordset stands on, so MoveNext must come after it.
    for (; !rs->EOF_(); rs->MoveNext())
        items.push_back(ItemRowFrom(*rs));
    rs->Close();
    claims->Close();

    const ClaimRecords cr = BuildClaimRecords(claim, items);
    ASSERT_TRUE(cr.ok()) << cr.refusal.problem.toStdString();
    ASSERT_TRUE(heb.ok()) << heb.refusal.problem.toStdString();
    BatchCounts counts;
    counts.add(cr);
    const BuiltRecord hee = BuildHEE(counts);
    // The lines are joined here without WriteRecord, which would pad them, so the builders
    // themselves must give each record the exact bytes of its fixture line.
    QByteArray lines = heb.value + "\r\n";
    for (const QByteArray& r : cr.records)
        lines += r + "\r\n";
    lines += hee.value + "\r\n";
    EXPECT_EQ(lines.toStdString(), fixture("solo_hcp_p.txt").toStdString());
    // 33.70 and 8.05 make 41.75, held as 4175 cents.
    EXPECT_EQ(counts.total, Currency::fromCents(4175));
}

TEST_F(ClaimFileRowsTest, StoredRowOfNullsAndFalseGivesBlanks)
{
    // AcctNum is a written Null, while columns such as HealthNum and DOB are left to what the
    // schema gives a new row. ManualReview is False, which must leave its place as blank as a
    // missing value does.
    db->Execute("Insert Into claims (ClaimID, AcctNum, PayProg, ManualReview) Values (2, Null, 'HCP - S', False)",
                dao::dbFailOnError);
    db->Execute("Insert Into items (ClaimID, ItemID, ServiceCode) Values (2, 1, 'A001A')", dao::dbFailOnError);
    auto claims = db->OpenRecordset("Select * From claims Where ClaimID=2", dao::dbOpenSnapshot);
    auto items = db->OpenRecordset("Select * From items Where ClaimID=2 Order By ItemID", dao::dbOpenSnapshot);

    const ClaimRecords cr = BuildClaimRecords(ClaimRowFrom(*claims), {ItemRowFrom(*items)});

    ASSERT_TRUE(cr.ok()) << cr.refusal.problem.toStdString();
    // One header and one item, with no third record. Both are 79 wide: 3 + 28 + 4 + 44 for the
    // header, 18 + 61 for the item. The digits of the item are filled in although the insert names
    // neither fee nor count.
    ASSERT_EQ(cr.records.size(), 2u);
    EXPECT_EQ(cr.records[0].toStdString(), "HEH" + std::string(28, ' ') + "HCPS" + std::string(44, ' '));
    EXPECT_EQ(cr.records[1].toStdString(), "HETA001A  00000001" + std::string(61, ' '));
    EXPECT_TRUE(cr.total.isZero());
}

}  // namespace
