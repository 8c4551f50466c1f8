#pragma once
// Two workstations over one database, as claims are sent, paid and sent
// again: this one (gMainDb) and another one on a connection of its own, where
// any piece of work can run; claims 50 and 51 sent in one file, and the
// month's remittance advice of that file.
#include "claims/entry/frmClaim.h"
#include "reconciliation/LoadData.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/RaGenerator.h"

#include <gtest/gtest.h>

class MeanwhileTest : public PrepareTest {
public:
    enum class Desks { One, Two };

protected:
    static constexpr Desks kBothDesks[] = {Desks::One, Desks::Two};
    static const char* named(Desks d) { return d == Desks::One ? "one workstation" : "two workstations"; }

    static constexpr const char* kBatch = "202403150001";

    void SetUp() override
    {
        PrepareTest::SetUp();
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
        SetModalFormRunner([](Form& form) { form.Hide(); });
    }
    void TearDown() override
    {
        if (other)
            other->Close();
        other.reset();
        PrepareTest::TearDown();
    }

    // Claims 50 and 51, two lines each, billed in the file of batch 202403150001.
    void sentClaims()
    {
        for (const char* table : {"batches", "items", "claims", "ministryfiles"})
            if (gMainDb->TableExists(QLatin1String(table)))
                exec(QStringLiteral("Delete From ") + QLatin1String(table));
        forgetBatchIDs();
        gDiskIDCounter = 0;
        addClaim(50, QStringLiteral("S"), QStringLiteral("00000050"), QStringLiteral("HCP - P"));
        addItem(50, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        addItem(50, 2, QStringLiteral("E409A"), 805, QDate(2024, 3, 1));
        addClaim(51, QStringLiteral("S"), QStringLiteral("00000051"), QStringLiteral("HCP - P"));
        addItem(51, 1, QStringLiteral("A003A"), 2170, QDate(2024, 3, 2));
        addItem(51, 2, QStringLiteral("A007A"), 3370, QDate(2024, 3, 2));
        ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("S")));
        ASSERT_EQ(batchOf(50), QString::fromLatin1(kBatch));
    }
    // The schedule rows of the codes of claims 50 and 51, which the claim form's checks look up.
    static void addScheduleCodes()
    {
        for (const char* row : {"'A007', 33.70", "'E409', 8.05", "'A003', 21.70"})
            exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values (") +
                 QString::fromLatin1(row) + QStringLiteral(", 0)"));
    }
    // What the claim form needs of a claim to save it without a question.
    static void savable() { exec(QStringLiteral("Update claims Set Province = 'ON', Sex = 'F', VersionCode = 'AB'")); }
    // The month's remittance advice of that file: every line paid in full.
    QString remittance(const QString& name = QStringLiteral("PC123456.001")) const
    {
        RaGenPayment payment;
        payment.amountCents = 3370 + 805 + 2170 + 3370;
        RaGenerator ra;
        ra.hr1(payment);
        const auto claim = [&ra](const char* number, const char* account) {
            RaGenClaim c;
            c.claimNum = QString::fromLatin1(number);
            c.acctNum = QString::fromLatin1(account);
            ra.hr4(c);
        };
        const auto line = [&ra](const QDate& date, const char* code, qint64 cents) {
            ra.hr5({date, 1, QString::fromLatin1(code), cents, cents, QString()});
        };
        claim("AB000000050", "00000050");
        line(QDate(2024, 3, 1), "A007A", 3370);
        line(QDate(2024, 3, 1), "E409A", 805);
        claim("AB000000051", "00000051");
        line(QDate(2024, 3, 2), "A003A", 2170);
        line(QDate(2024, 3, 2), "A007A", 3370);
        return writeFile(QStringLiteral("DownLoad/") + name, ra.file());
    }
    // The remittance advice read and applied on this workstation or on the other one.
    void read(Desks desks)
    {
        LoadDataInputs in;
        in.sFilePath = remittance();
        onDesk(desks, [&in] { LoadData(in); });
    }
    void onDesk(Desks desks, const std::function<void()>& work)
    {
        if (desks == Desks::One) {
            work();
            return;
        }
        if (!other)
            other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
        const std::shared_ptr<dao::Database> mine = gMainDb;
        gMainDb = other;
        work();
        gMainDb = mine;
    }
    // The outstanding list as it stands, every row selected.
    static frmClaim& outstanding(bool reload = true)
    {
        frmClaim& c = FormInstance<frmClaim>();
        if (reload)
            c.LoadOutstandingClaims();
        FlexGrid& g = *c.gridOutstanding;
        g.SetRow(1);
        g.SetRowSel(g.Rows() - 1);
        return c;
    }
    static QStringList listed(const FlexGrid& grid)
    {
        QStringList ids;
        for (int r = 1; r < grid.Rows(); ++r)
            if (!ids.contains(grid.TextMatrix(r, grid.Cols() - 1)))
                ids << grid.TextMatrix(r, grid.Cols() - 1);
        ids.sort();
        return ids;
    }
    static QStringList statuses(long claim)
    {
        QStringList texts;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Status From items Where ClaimID = ? Order By ItemID"),
                                         {QVariant::fromValue(claim)}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            texts << rs->Fields(0).toString();
        return texts;
    }
    // The claims the next Start bills, by their accounts in the file.
    QStringList nextFile()
    {
        dialogs->clear();
        if (!prep().PrepareBatch(QStringLiteral("S")))
            return {};
        QStringList accounts;
        for (const QByteArray& line : fileBytes(prep().sBatchFileName).split('\n'))
            if (line.startsWith("HEH"))
                accounts << QString::fromLatin1(line.mid(23, 8));
        return accounts;
    }

    std::shared_ptr<dao::Database> other;
};
