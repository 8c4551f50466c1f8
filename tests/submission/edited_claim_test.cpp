// A sent claim opened on the claim form, changed and saved: what the form does
// not show of it stays, and every road that reads it afterwards still finds
// it: the invoice it went out on, the batches it was sent in, the remittance
// advice that answered it and the ministry's claim number.
#include "claims/history/ClaimsReport.h"
#include "claims/history/Invoices.h"
#include "claims/history/PastClaimsFilters.h"
#include "submission/modBatch.h"
#include "tests/submission/MeanwhileFixture.h"
#include "tests/support/RowsText.h"

#include <gtest/gtest.h>

namespace {

class EditedClaimTest : public MeanwhileTest {
protected:
    void SetUp() override
    {
        MeanwhileTest::SetUp();
        addScheduleCodes();
    }
    // Claim 50 opened as the lists open a stored claim, its first fee changed, saved.
    void editedAndSaved()
    {
        savable();
        frmClaim& c = FormInstance<frmClaim>();
        c.LookupByClaimID(QStringLiteral("50"), QString());
        ASSERT_EQ(c.txtClaimID->Text(), QStringLiteral("50"));
        c.txtFee[0].SetText(QStringLiteral("35.00"));
        dialogs->clear();
        ASSERT_TRUE(c.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        ASSERT_EQ(FieldText(value(QStringLiteral("Select FeeSubm From items Where ClaimID = 50 And ItemID = 1"))),
                  QStringLiteral("35")) << "the edit itself is written";
    }
    // The lines the past-claims window finds with these boxes (the provider S, the batch and status filters on).
    static int pastClaimsFind(pastclaims::FilterBoxes boxes)
    {
        boxes.doctor = QStringLiteral("S");
        const QString where = pastclaims::BuildFilterWhere(boxes, {true, false}, [](const QString& number) {
            const std::optional<qint64> id = invoices::InvoiceIdOf(*gMainDb, number);
            return id ? std::optional<long>(long(*id)) : std::nullopt;
        });
        return value(claimsreport::CountQuery(where, false)).toInt();
    }
    static QString claimColumn(const char* column)
    {
        const QVariant v = value(QStringLiteral("Select ") + QLatin1String(column) + QStringLiteral(" From claims Where ClaimID = 50"));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
};

TEST_F(EditedClaimTest, WhatTheFormDoesNotShowStaysForEveryRoadThatReadsIt)
{
    QString invoice;
    const struct {
        const char* name;
        std::function<void()> before;  // of the edit
        std::function<void()> after;   // the road that reads what was kept
    } cases[] = {
        {"the invoice it went out on",
         [&] { invoice = invoices::RecordInvoice(*gMainDb, QString(), QStringLiteral("Acme"), Now(), {50}).number; },
         [&] {
             EXPECT_EQ(claimColumn("InvoiceNum"), QStringLiteral("1!"));
             pastclaims::FilterBoxes boxes;
             boxes.invoice = invoice;
             EXPECT_EQ(pastClaimsFind(boxes), 2) << "the past claims' invoice look-up finds both its lines";
             EXPECT_EQ(invoices::CloseInvoicePaid(1), 1) << "Invoice Paid closes it";
             EXPECT_EQ(statuses(50), (QStringList{"3", "3"}));
         }},
        {"the batches it was sent in",
         [] {},
         [this] {
             EXPECT_EQ(claimColumn("AllBatches"), QStringLiteral("202403150001!"));
             pastclaims::FilterBoxes boxes;
             boxes.batch = QString::fromLatin1(kBatch);
             EXPECT_EQ(pastClaimsFind(boxes), 4) << "the batch look-up finds it with claim 51";
             // Paid for its first sending while waiting to be sent again: taken out, back into its batch.
             read(Desks::One);
             EXPECT_EQ(batchOf(50), QString::fromLatin1(kBatch));
             EXPECT_TRUE(dialogs->messages().join('\n').contains(
                 QStringLiteral("Account 00000050, back in batch 202403150001")))
                 << dialogs->messages().join('\n').toStdString();
             EXPECT_EQ(nextFile(), QStringList()) << "what the ministry paid is not billed again";
         }},
        {"the remittance advice that answered it",
         [this] { read(Desks::One); },
         [] {
             EXPECT_EQ(claimColumn("RA"), QStringLiteral("PC123456.001!"));
             EXPECT_EQ(claimColumn("MOHClaim"), QStringLiteral("AB000000050"));
             pastclaims::FilterBoxes boxes;
             boxes.ra = QStringLiteral("PC123456.001");
             EXPECT_EQ(pastClaimsFind(boxes), 4) << "the remittance advice look-up finds it with claim 51";
             QStringList lists;
             auto rs = gMainDb->OpenRecordset(QStringLiteral("Select distinct(RA) from claims"), dao::dbOpenSnapshot);
             for (; !rs->EOF_(); rs->MoveNext())
                 lists << FieldText(rs->Fields(0));
             EXPECT_EQ(pastclaims::RAFileEntries(lists), (QStringList{pastclaims::kAllRAFiles, "PC123456.001"}));
         }},
        {"its split mark",
         [] { exec(QStringLiteral("Update claims Set SplitFlag = True Where ClaimID = 50")); },
         [] { EXPECT_TRUE(value(QStringLiteral("Select SplitFlag From claims Where ClaimID = 50")).toBool()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sentClaims();
        exec(QStringLiteral("Delete From Invoices"));
        c.before();
        editedAndSaved();
        EXPECT_EQ(batchOf(50), kPendingBatchID) << "billed again";
        EXPECT_EQ(statuses(50), (QStringList{"0", "0"})) << "its lines wait for the ministry's answer";
        EXPECT_EQ(claimColumn("DateCreated"), QStringLiteral("2024-03-15")) << "billed today";
        c.after();
        dialogs->clear();
    }
}

TEST_F(EditedClaimTest, ALineWrittenOverKeepsItsOwnItemWhenTheOtherDeskNumberedThemAnew)
{
    sentClaims();
    savable();
    exec(QStringLiteral("Update items Set OrderID = 'ORD-1' Where ClaimID = 50 And ItemID = 1"));
    exec(QStringLiteral("Update items Set OrderID = 'ORD-2' Where ClaimID = 50 And ItemID = 2"));
    frmClaim& c = FormInstance<frmClaim>();
    c.LookupByClaimID(QStringLiteral("50"), QString());
    c.txtFee[1].SetText(QStringLiteral("9.00"));
    // There the first line is deleted and the second takes its number, as the claim details do.
    onDesk(Desks::Two, [] {
        gMainDb->Execute(QStringLiteral("Delete From items Where ClaimID = 50 And ItemID = 1"), dao::dbFailOnError);
        gMainDb->Execute(QStringLiteral("Update items Set ItemID = 1 Where ClaimID = 50 And ItemID = 2"),
                         dao::dbFailOnError);
    });
    dialogs->clear();
    dialogs->answer(vbYes);  // what is on the screen, in its place
    ASSERT_TRUE(c.cmdSave_Click()) << dialogs->messages().join('\n').toStdString();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    const QString rows = RowsText(
        *gMainDb, QStringLiteral("Select ServiceCode, FeeSubm, OrderID From items Where ClaimID = 50 Order By ItemID"));
    // The line whose item was deleted there has no order left; the other finds its own under its new number.
    EXPECT_EQ(rows, "A007A|33.7|<null>|\nE409A|9|ORD-2|\n") << rows.toStdString();
}

}  // namespace
