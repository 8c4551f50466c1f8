// A repair's placeholders of submitted claims never reach a claim file: the
// reversal of their batch, a re-submission from the lists and the preparation
// leave them out, and the office is told which.
#include "claims/entry/frmClaim.h"
#include "core/RepairPlaceholders.h"
#include "patients/frmPatients.h"
#include "submission/modBatch.h"
#include "tests/submission/PrepareFixture.h"
#include "tests/support/RowsText.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kSentBatch = "202403010001";

class LostClaimsTest : public PrepareTest {
protected:
    // Claims 1 to 4 sent in one batch, claim 5 in another; the lost page held
    // claims 2 and 3, whose lines survived. The indexes still told claim 2's
    // account, and the batch and provider of both.
    void repairedOffice()
    {
        addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
        exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, "
                            "SubmitDate, FileName) Values (?, '0000', '123456', '00', 4, 10, 134.8, ?, 'HC123456.001')"),
             {QString::fromLatin1(kSentBatch), QDate(2024, 3, 1)});
        for (long id = 1; id <= 5; ++id) {
            addClaim(id, QStringLiteral("S"), QStringLiteral("%1").arg(100 + id, 8, 10, QLatin1Char('0')),
                     QStringLiteral("HCP - P"), QStringLiteral("2222222222"), QDate(1970, 1, 1),
                     id == 5 ? QStringLiteral("202403010002") : QString::fromLatin1(kSentBatch));
            addItem(id, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, int(id)));
        }
        exec(QStringLiteral("Delete From claims Where ClaimID In (2, 3)"));
        const QVariantMap sent{{QStringLiteral("BatchID"), QString::fromLatin1(kSentBatch)},
                               {QStringLiteral("DoctorID"), QStringLiteral("S")}};
        QVariantMap second = sent;
        second.insert(QStringLiteral("AcctNum"), QStringLiteral("00000102"));
        const Placeholders made = MakePlaceholders(*gMainDb, {{QStringLiteral("claims"), {{2, second}, {3, sent}}}});
        ASSERT_EQ(made.claims, 2);
        ASSERT_EQ(batchOf(2), QString::fromLatin1(kSentBatch));
        ASSERT_EQ(batchOf(3), QString::fromLatin1(kSentBatch));
    }
    static int rowOf(const FlexGrid& grid, long claim)
    {
        for (int r = 1; r < grid.Rows(); ++r)
            if (grid.TextMatrix(r, grid.Cols() - 1) == QString::number(claim))
                return r;
        return -1;
    }
};

}  // namespace

TEST_F(LostClaimsTest, ReversalResubmissionAndTheStartLeavePlaceholdersOutAndSaySo)
{
    repairedOffice();
    const QString lostText = QStringLiteral("placeholders of claims lost in a repair of the database");

    // Reverse Submission of the batch: its real claims are pending again.
    frmPrepare& f = prep();
    f.LoadBatches();
    f.gridBatches->SetRow(1);
    dialogs->answer(vbYes);
    f.ReverseSubmission();
    EXPECT_EQ(batchOf(1), kPendingBatchID);
    EXPECT_EQ(batchOf(4), kPendingBatchID);
    EXPECT_EQ(batchOf(2), QString::fromLatin1(kSentBatch));
    EXPECT_EQ(batchOf(3), QString::fromLatin1(kSentBatch));
    ASSERT_EQ(dialogs->asked().size(), 2u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Reverse Submission"));
    EXPECT_TRUE(dialogs->last().text.contains(lostText)) << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("\r\n\r\n00000102\r\n00000003\r\n\r\n")))
        << dialogs->last().text.toStdString();

    // The Outstanding list shows them by name; a re-submission of several
    // accounts takes claim 5 and leaves them out, and so does one of them alone.
    frmClaim& claims = FormInstance<frmClaim>();
    claims.tabClaims.SetTab(frmClaim::tabOutstanding);
    FlexGrid& g = *claims.gridOutstanding;
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(rowOf(g, 2), 4), LostInRepairName());
    g.SetRow(1);
    g.SetRowSel(3);
    dialogs->answer(vbYes);
    claims.cmdResubmit2_Click();
    EXPECT_EQ(batchOf(5), kPendingBatchID);
    EXPECT_EQ(batchOf(2), QString::fromLatin1(kSentBatch));
    EXPECT_EQ(batchOf(3), QString::fromLatin1(kSentBatch));
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Resubmit"));
    EXPECT_TRUE(dialogs->last().text.contains(lostText)) << dialogs->last().text.toStdString();
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("00000102")) &&
                dialogs->last().text.contains(QStringLiteral("00000003")))
        << dialogs->last().text.toStdString();
    int opened = 0;
    claims.onLookupByClaimID = [&](const QString&, const QString&) { return ++opened > 0; };
    ASSERT_EQ(g.Rows(), 3);
    g.SetRow(rowOf(g, 3));
    g.SetRowSel(rowOf(g, 3));
    claims.cmdResubmit2_Click();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(dialogs->last().text.startsWith(QStringLiteral("This account is a placeholder of a claim lost in a "
                                                               "repair of the database; it was not resubmitted:\r\n\r\n"
                                                               "00000003")))
        << dialogs->last().text.toStdString();
    EXPECT_EQ(batchOf(3), QString::fromLatin1(kSentBatch));

    // A placeholder found pending all the same (a workstation of an older
    // program put it back): the Start writes the real claims only.
    exec(QStringLiteral("Update claims Set BatchID = ? Where ClaimID = 3"), {kPendingBatchID});
    const size_t asked = dialogs->asked().size();
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    const QByteArray file = fileBytes(f.sBatchFileName);
    EXPECT_EQ(file.count("HEH"), 3) << file.toStdString();
    for (const char* account : {"00000101", "00000104", "00000105"})
        EXPECT_TRUE(file.contains(account)) << account;
    EXPECT_FALSE(file.contains("20240303")) << "the placeholder's line, of March 3";
    EXPECT_EQ(batchOf(3), kPendingBatchID) << "left pending";
    bool told = false;
    for (size_t i = asked; i < dialogs->asked().size(); ++i)
        told |= dialogs->asked()[i].title == QStringLiteral("Claims Left Pending") &&
                dialogs->asked()[i].text.contains(QStringLiteral("\r\n00000003: it is a placeholder of a claim lost in a "
                                                                 "repair of the database"));
    EXPECT_TRUE(told) << dialogs->messages().join(QStringLiteral(" | ")).toStdString();
}

// A placeholder left in today's reversed batch keeps that batch's number: the
// next batch of the day takes another, so neither its fee modifier nor a later
// reversal of it reaches the lost claim.
TEST_F(LostClaimsTest, TheNextBatchNeverTakesTheNumberAPlaceholderCarries)
{
    const QString today = QStringLiteral("202403150001");
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"), 90);
    exec(QStringLiteral("Insert Into batches (BatchID, GroupNum, ProviderNum, SpecCode, H, Records, Total, SubmitDate, "
                        "FileName) Values (?, '0000', '123456', '00', 2, 6, 67.4, ?, 'HC123456.001')"),
         {today, QDate(2024, 3, 15)});
    for (long id : {1, 2}) {
        addClaim(id, QStringLiteral("S"), QStringLiteral("%1").arg(100 + id, 8, 10, QLatin1Char('0')),
                 QStringLiteral("HCP - P"), QStringLiteral("2222222222"), QDate(1970, 1, 1), today);
        addItem(id, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 14));
    }
    exec(QStringLiteral("Update claims Set LName = ?, PayProg = Null Where ClaimID = 2"), {LostInRepairName()});
    exec(QStringLiteral("Update items Set FeeBilled = FeeSubm"));  // as the preparation keeps it
    const QVariant lostFee = value(QStringLiteral("Select FeeSubm From items Where ClaimID = 2"));

    frmPrepare& f = prep();
    f.LoadBatches();
    f.gridBatches->SetRow(1);
    dialogs->answer(vbYes);
    f.ReverseSubmission();
    ASSERT_EQ(batchOf(1), kPendingBatchID);
    ASSERT_EQ(batchOf(2), today);
    ASSERT_TRUE(f.PrepareBatch(QStringLiteral("S")));
    EXPECT_EQ(batchOf(1), QStringLiteral("202403150002"));
    EXPECT_EQ(batchOf(2), today);
    EXPECT_EQ(value(QStringLiteral("Select FeeSubm From items Where ClaimID = 2")), lostFee);
    EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches Where BatchID = '202403150001'")), 0);
}

// A placeholder of a sent claim, whose patient was lost too, completed from
// the chart: saved, it is sent again only where the office says so, also
// once the patient is entered again.
TEST_F(LostClaimsTest, APlaceholderOfASentClaimCompletedFromTheChartIsSentAgainOnlyWhenTheOfficeSaysSo)
{
    addDoctor(QStringLiteral("S"), QStringLiteral("0000"), QStringLiteral("123456"), QStringLiteral("00"));
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values ('A007', 33.7, 0)"));
    exec(QStringLiteral("Insert Into diagcodes (DiagCode, Description) Values ('401', 'Hypertension')"));
    for (long id : {2, 3}) {
        addClaim(id, QStringLiteral("S"), QStringLiteral("%1").arg(100 + id, 8, 10, QLatin1Char('0')),
                 QStringLiteral("HCP - P"), QStringLiteral("2222222222"), QDate(1970, 1, 1), QString::fromLatin1(kSentBatch));
        addItem(id, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, int(id)));
    }
    exec(QStringLiteral("Delete From claims"));
    QVariantMap sent{{QStringLiteral("BatchID"), QString::fromLatin1(kSentBatch)},
                     {QStringLiteral("DoctorID"), QStringLiteral("S")},
                     {QStringLiteral("PatientID"), 22}};
    QVariantMap two = sent, three = sent;
    two.insert(QStringLiteral("AcctNum"), QStringLiteral("00000102"));
    three.insert(QStringLiteral("AcctNum"), QStringLiteral("00000103"));
    const Placeholders made = MakePlaceholders(
        *gMainDb, {{QStringLiteral("claims"), {{2, two}, {3, three}}},
                   {QStringLiteral("patients"), {{22, {{QStringLiteral("LName"), QStringLiteral("Oak")},
                                                       {QStringLiteral("FName"), QStringLiteral("Ida")},
                                                       {QStringLiteral("HealthNum"), QStringLiteral("2222222222")}}}}}});
    ASSERT_EQ(made.claims, 2);
    ASSERT_EQ(made.patients, 1);

    // Each opened as the lists open an account, completed and saved: the
    // office is asked, claim 3 kept as sent (the answer offered first),
    // claim 2 sent again.
    frmClaim& claims = FormInstance<frmClaim>();
    const struct {
        long claim;
        int answer;
        QString batch;
    } saves[] = {{3, vbNo, QString::fromLatin1(kSentBatch)}, {2, vbYes, kPendingBatchID}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.claim);
        claims.LookupByClaimID(QString::number(s.claim), QString::fromLatin1(kSentBatch));
        ASSERT_EQ(claims.txtClaimID->Text(), QString::number(s.claim));
        claims.txtPayProg->SetText(QStringLiteral("HCP - P"));
        claims.txtProvCode->SetText(QStringLiteral("ON"));
        claims.txtHealthNum->SetText(QStringLiteral("2222222222"));
        claims.txtDOB->SetText(QStringLiteral("1970/01/01"));
        claims.txtSex->SetText(QStringLiteral("F"));
        const size_t asked = dialogs->asked().size();
        dialogs->answer(s.answer);
        ASSERT_TRUE(claims.cmdSave_Click()) << dialogs->messages().join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(dialogs->asked().size(), asked + 1) << dialogs->messages().join(QStringLiteral(" | ")).toStdString();
        const AskedDialog& question = dialogs->last();
        EXPECT_EQ(question.title, QStringLiteral("Claim Sent Before the Repair"));
        EXPECT_EQ(question.flags, vbYesNo | vbExclamation | vbDefaultButton2);
        EXPECT_EQ(question.text, QStringLiteral("Account %1 was sent to the ministry before the database was "
                                                "repaired, in batch 202403010001. Sent again, its services are "
                                                "billed twice.\r\n\r\nClick Yes to send it again with the next claim "
                                                "file, or No to save it as sent.")
                                     .arg(100 + s.claim, 8, 10, QLatin1Char('0')));
        EXPECT_EQ(batchOf(s.claim), s.batch);
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From items Where ClaimID = %1").arg(s.claim)), 1);
    }

    // The patient entered again from the chart: the claims bill a patient
    // of their own; only the one the office sent again goes in the next file.
    frmPatients& patient = FormInstance<frmPatients>();
    patient.Show();
    {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=22"),
                                         dao::dbOpenForwardOnly);
        ASSERT_FALSE(rs->EOF_());
        patient.DisplayPatient(*rs, true);
    }
    patient.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Oak"));
    patient.txtFields[frmPatients::boxFName].SetText(QStringLiteral("Ida"));
    dialogs->answer(vbYes);
    patient.cmdOK_Click();
    ASSERT_TRUE(patient.bLastSaveOk) << dialogs->messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(value(QStringLiteral("Select Count(*) From claims Where LName = 'Oak'")).toInt(), 2);
    ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("S")));
    const QByteArray file = fileBytes(prep().sBatchFileName);
    EXPECT_EQ(file.count("HEH"), 1) << file.toStdString();
    EXPECT_TRUE(file.contains("00000102")) << file.toStdString();
    EXPECT_FALSE(file.contains("00000103")) << file.toStdString();
    EXPECT_EQ(batchOf(3), QString::fromLatin1(kSentBatch));
}

TEST_F(LostClaimsTest, APlaceholderSavedAsSentKeepsWhatTheMinistryAnsweredOfTheLinesAsBilled)
{
    exec(QStringLiteral("Insert Into servicecodes (ServiceCode, FeeGeneral, FeeSpecialist) Values ('A007', 33.7, 0)"));
    exec(QStringLiteral("Insert Into diagcodes (DiagCode, Description) Values ('401', 'Hypertension')"));
    const struct {
        int answer;
        QString batch, created;
        QString lines;  // Status|FeePaid|Errors|FeeSubm| of each line afterwards
    } saves[] = {
        // Kept as sent: the line as billed keeps its payment, the corrected one waits for an answer.
        {vbNo, QString::fromLatin1(kSentBatch), QStringLiteral("2024-03-01"), "2|33.7|55|33.7|\n0|<null>|<null>|40|\n"},
        // Sent again: billed again today, both wait.
        {vbYes, kPendingBatchID, QStringLiteral("2024-03-15"), "0|<null>|<null>|33.7|\n0|<null>|<null>|40|\n"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.answer == vbNo ? "kept as sent" : "sent again");
        clearPreparations(path(QString()));
        repairedOffice();
        // Claim 3's lines survived the repair with the ministry's answers: one paid, one rejected.
        exec(QStringLiteral("Update items Set Status = 2, FeePaid = 33.70, Errors = '55' Where ClaimID = 3"));
        addItem(3, 2, QStringLiteral("A007A"), 3370, QDate(2024, 3, 4));
        exec(QStringLiteral("Update items Set Status = 1, Errors = 'EH1' Where ClaimID = 3 And ItemID = 2"));
        exec(QStringLiteral("Update claims Set DateCreated = ? Where ClaimID = 3"), {QDate(2024, 3, 1)});

        frmClaim& claims = FormInstance<frmClaim>();
        claims.LookupByClaimID(QStringLiteral("3"), QString::fromLatin1(kSentBatch));
        ASSERT_EQ(claims.txtClaimID->Text(), QStringLiteral("3"));
        claims.txtPayProg->SetText(QStringLiteral("HCP - P"));
        claims.txtProvCode->SetText(QStringLiteral("ON"));
        claims.txtHealthNum->SetText(QStringLiteral("2222222222"));
        claims.txtDOB->SetText(QStringLiteral("1970/01/01"));
        claims.txtSex->SetText(QStringLiteral("F"));
        claims.txtFee[1].SetText(QStringLiteral("40.00"));
        dialogs->answer(s.answer);
        ASSERT_TRUE(claims.cmdSave_Click()) << dialogs->messages().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(batchOf(3), s.batch);
        EXPECT_EQ(value(QStringLiteral("Select DateCreated From claims Where ClaimID = 3")).toString(), s.created);
        const QString lines = RowsText(
            *gMainDb, QStringLiteral("Select Status, FeePaid, Errors, FeeSubm From items Where ClaimID = 3 Order By ItemID"));
        EXPECT_EQ(lines, s.lines) << lines.toStdString();
        dialogs->clear();
    }
}
