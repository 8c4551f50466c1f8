/*
 * Builds claim rows from plain values and runs them through the record builders and WriteRecord
 * into a real file. HEE has to come last because it is built from the counts gathered while the
 * claims are written. A refused claim reaches neither the file nor the counts, and its field is
 * handed back to the test instead.
 */
#pragma once
// Rows and a batch writer for the claim file tests: the batch is written the
// way the preparation writes it (HEB, each claim's records, HEE).
#include "submission/modClaimFile.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QLocale>
#include <vector>

struct TestClaim {
    ClaimRow row;
    std::vector<ItemRow> items;
};

// Whole cents keep the amount exact: 3370 stands for 33.70.
inline QVariant money(qint64 cents)
{
    return QVariant::fromValue(Currency::fromCents(cents));
}

inline QVariant day(int y, int m, int d)
{
    return QVariant(QDate(y, m, d));
}

// Sets just these five fields; a test that needs others, such as FName or DateCreated, sets them
// on the returned row.
inline ClaimRow claimRow(const QString& acctNum, const QString& payProg, const QString& healthNum,
                         const QVariant& versionCode, const QVariant& dob)
{
    ClaimRow c;
    c.AcctNum = acctNum;
    c.PayProg = payProg;
    c.HealthNum = healthNum;
    c.VersionCode = versionCode;
    c.DOB = dob;
    return c;
}

inline ItemRow itemRow(int itemID, const QVariant& code, const QVariant& fee, const QVariant& numServ,
                       const QVariant& serviceDate, const QVariant& diag)
{
    ItemRow i;
    i.ItemID = itemID;
    i.ServiceCode = code;
    i.FeeSubm = fee;
    i.NumServ = numServ;
    i.ServiceDate = serviceDate;
    i.DiagCode = diag;
    return i;
}

struct BatchHeader {
    QVariant mohOffice, groupNum, providerNum, specCode;
    QDate prepared;
};

// records counts HEB and HEE too, so a batch whose claims are all refused still has 2. refused
// holds one field name for each refused claim, in claim order.
struct WrittenBatch {
    BatchCounts counts;
    long records = 0;
    std::vector<QString> refused;
};

class ClaimFileTest : public ProgramFolderTest {
protected:
    // Writes one batch to path, noting claims without items as the preparation does.
    static WrittenBatch writeBatch(const QString& path, const BatchHeader& h, const std::vector<TestClaim>& claims)
    {
        WrittenBatch result;
        QFile file(path);
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot stand
        // in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        ClaimFileOutput out;
        out.iSubmitFileNum = &file;
        BuiltRecord heb = BuildHEB(h.mohOffice, h.groupNum, h.providerNum, h.specCode, h.prepared);
        EXPECT_TRUE(heb.ok()) << heb.refusal.problem.toStdString();
        WriteRecord(out, heb.value);
        for (const TestClaim& c : claims) {
            ClaimRecords cr = BuildClaimRecords(c.row, c.items);
            if (!cr.ok()) {
                result.refused.push_back(cr.refusal.field);
                continue;
            }
            // The claim is noted but not skipped: the records it has are still written and
            // counted.
            if (cr.kind == ClaimRecords::NoItems)
                LogHeaderNoItems(c.row.AcctNum.toString(), c.row.FName.toString(), c.row.LName.toString(),
                                 c.row.HealthNum.toString(), c.row.DateCreated);
            // WriteRecord empties the record it is given, hence the non-const reference. When
            // counts.add runs, the entries of cr.records are empty, though their number is
            // unchanged.
            for (QByteArray& r : cr.records)
                WriteRecord(out, r);
            result.counts.add(cr);
        }
        BuiltRecord hee = BuildHEE(result.counts);
        EXPECT_TRUE(hee.ok());
        WriteRecord(out, hee.value);
        result.records = out.lRecordCount;
        file.close();
        return result;
    }

    // A claim file written by hand from the record tables.
    static QByteArray fixture(const QString& name)
    {
        return readFile(sourceDir() + QStringLiteral("/tests/submission/fixtures/") + name);
    }
};
