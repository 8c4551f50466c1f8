// A claim sent again while the ministry pays its first sending: the payment
// takes it out of the next file and the office is told; a resubmission of
// lines already paid says so first. On one workstation and on two.
#include "claims/entry/frmClaim.h"
#include "reconciliation/LoadData.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/RaGenerator.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

enum class Desks { One, Two };

const char* Named(Desks d)
{
    return d == Desks::One ? "one workstation" : "two workstations";
}

class PaidMeanwhileTest : public PrepareTest {
protected:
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

const Desks kDesks[] = {Desks::One, Desks::Two};

TEST_F(PaidMeanwhileTest, AClaimResubmittedBeforeTheRemittanceAdviceIsTakenOutOfTheNextFile)
{
    for (Desks desks : kDesks) {
        SCOPED_TRACE(Named(desks));
        sentClaims();
        // Both sent again from the outstanding list; 51 as if resubmitted alone
        // and saved from the claim form, which keeps none of its batches.
        frmClaim& c = outstanding();
        dialogs->answer(vbYes);
        c.cmdResubmit2_Click();
        ASSERT_EQ(batchOf(50), QStringLiteral("000000000000"));
        ASSERT_EQ(batchOf(51), QStringLiteral("000000000000"));
        exec(QStringLiteral("Update claims Set AllBatches = Null Where ClaimID = 51"));

        dialogs->clear();
        read(desks);
        EXPECT_EQ(dialogs->messages(),
                  QStringList{QStringLiteral(
                      "2 claims this remittance advice pays were waiting to be sent again (resubmitted or reversed "
                      "after they were sent). They were taken out of the pending claims, so that what the ministry paid "
                      "is not billed again:\r\n\r\nAccount 00000050, back in batch 202403150001\r\nAccount 00000051, "
                      "without a batch (none of it is recorded)\r\n\r\nA line the ministry did not pay stays in the "
                      "outstanding or rejected list, to be resubmitted from there.")});
        EXPECT_EQ(batchOf(50), QString::fromLatin1(kBatch));
        EXPECT_TRUE(value(QStringLiteral("Select BatchID From claims Where ClaimID = 51")).isNull());
        EXPECT_EQ(statuses(50), (QStringList{"2", "2"}));
        EXPECT_EQ(statuses(51), (QStringList{"2", "2"}));
        c.LoadPendingClaims();
        c.LoadOutstandingClaims();
        EXPECT_EQ(listed(*c.gridPending), QStringList());
        EXPECT_EQ(listed(*c.gridOutstanding), QStringList());
        EXPECT_EQ(nextFile(), QStringList());
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("No claims to submit.")});
    }
}

TEST_F(PaidMeanwhileTest, APaymentReadAtAnotherWorkstationDuringAPreparationStopsIt)
{
    sentClaims();
    frmClaim& c = outstanding();
    dialogs->answer(vbYes);
    c.cmdResubmit2_Click();
    frmPrepare& f = prep();
    bool paid = false;
    f.onBeforeRecording = [this, &paid] {
        read(Desks::Two);
        paid = true;
    };
    dialogs->clear();
    EXPECT_FALSE(f.PrepareBatch(QStringLiteral("S")));
    f.onBeforeRecording = nullptr;
    ASSERT_TRUE(paid);
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("2 claims this remittance advice pays")));
    EXPECT_TRUE(dialogs->messages()[1].startsWith(QStringLiteral("Nothing was prepared")));
    EXPECT_TRUE(dialogs->messages()[1].contains(QStringLiteral("00000050")));
    EXPECT_EQ(batchOf(50), QString::fromLatin1(kBatch));
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC123456.002")}, QDir::Files), QStringList());
    EXPECT_EQ(nextFile(), QStringList());
}

TEST_F(PaidMeanwhileTest, AResubmissionFromAListShownBeforeThePaymentSaysSoFirst)
{
    const struct {
        int answer;
        QStringList billed;  // by the next file
    } cases[] = {
        {vbCancel, {}},
        {vbNo, {}},
        {vbYes, {QStringLiteral("00000050"), QStringLiteral("00000051")}},  // knowingly
    };
    for (Desks desks : kDesks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Named(desks)) + " answer " + std::to_string(c.answer));
            sentClaims();
            frmClaim& claims = outstanding();
            ASSERT_EQ(listed(*claims.gridOutstanding), (QStringList{"50", "51"}));
            dialogs->clear();
            // Paid before the click here; there, while the first question waits.
            if (desks == Desks::One)
                read(desks);
            else
                dialogs->meanwhile([this] { read(Desks::Two); });
            dialogs->clear();
            dialogs->answer(vbYes).answer(c.answer);
            claims.cmdResubmit2_Click();
            const QStringList told = dialogs->messages();
            const QString question = told.filter(QStringLiteral("already paid")).value(0);
            EXPECT_EQ(question,
                      // In the list's order, the latest service first.
                      QStringLiteral("These accounts have lines already paid or closed:\r\n\r\n00000051: A003A of ") +
                          FormatShortDate(QDate(2024, 3, 2)) + QStringLiteral(", paid $21.70; A007A of ") +
                          FormatShortDate(QDate(2024, 3, 2)) + QStringLiteral(", paid $33.70\r\n00000050: A007A of ") +
                          FormatShortDate(QDate(2024, 3, 1)) + QStringLiteral(", paid $33.70; E409A of ") +
                          FormatShortDate(QDate(2024, 3, 1)) +
                          QStringLiteral(", paid $8.05\r\n\r\nResubmitting sends those lines to the ministry again.\r\n"
                                         "Yes resubmits these accounts with the others.\r\nNo leaves these accounts as "
                                         "they are and resubmits the others.\r\nCancel resubmits nothing."));
            const bool again = c.answer == vbYes;
            EXPECT_EQ(batchOf(50), again ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch));
            EXPECT_EQ(statuses(51), again ? QStringList({"0", "0"}) : QStringList({"2", "2"}));
            EXPECT_EQ(nextFile(), c.billed);
        }
    }
}

TEST_F(PaidMeanwhileTest, ALinePaidAtAnotherWorkstationWhileTheOfficeIsAskedStaysPaid)
{
    sentClaims();
    frmClaim& claims = outstanding();
    // 50's first line was paid before the click; 51's at the other desk while the question about 50 waits.
    exec(QStringLiteral("Update items Set Status = 2, FeePaid = 33.70 Where ClaimID = 50 And ItemID = 1"));
    dialogs->clear();
    dialogs->answer(vbYes).answer(vbYes);
    dialogs->meanwhile([this] {
        dialogs->meanwhile([this] {
            onDesk(Desks::Two, [] {
                gMainDb->Execute(QStringLiteral("Update items Set Status = 2, FeePaid = 21.70 Where ClaimID = 51 And ItemID = 1"),
                                 dao::dbFailOnError);
            });
        });
    });
    claims.cmdResubmit2_Click();
    ASSERT_EQ(dialogs->messages().size(), 3);
    EXPECT_EQ(dialogs->messages()[1],
              QStringLiteral("These accounts have lines already paid or closed:\r\n\r\n00000050: A007A of ") +
                  FormatShortDate(QDate(2024, 3, 1)) +
                  QStringLiteral(", paid $33.70\r\n\r\nResubmitting sends those lines to the ministry again.\r\n"
                                 "Yes resubmits these accounts with the others.\r\nNo leaves these accounts as they are "
                                 "and resubmits the others.\r\nCancel resubmits nothing."));
    EXPECT_EQ(dialogs->messages()[2],
              QStringLiteral("These accounts were not resubmitted: lines of them were paid or closed at another "
                             "workstation meanwhile:\r\n\r\n00000051: A003A of ") +
                  FormatShortDate(QDate(2024, 3, 2)) +
                  QStringLiteral(", paid $21.70\r\n\r\nSelect them again to resubmit them all the same."));
    EXPECT_EQ(batchOf(50), QStringLiteral("000000000000")) << "resubmitted as the office said";
    EXPECT_EQ(batchOf(51), QString::fromLatin1(kBatch));
    EXPECT_EQ(statuses(51), (QStringList{"2", "0"}));
    EXPECT_EQ(nextFile(), QStringList{QStringLiteral("00000050")});
}

}  // namespace
