// A claim sent again while the ministry pays its first sending: the payment
// takes it out of the next file and the office is told; a resubmission of
// lines already paid says so first. On one workstation and on two.
#include "tests/submission/MeanwhileFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Adds the two sequences that the reversal and resubmission tests share. Answers and callbacks are
// queued on dialogs before the call that asks, because that call does not return until its
// questions are answered.
class PaidMeanwhileTest : public MeanwhileTest {
protected:
    // The batch of the sent file reversed under Existing Batches, its question
    // answered Yes, then the question about lines paid answered so.
    void reverseTheBatch(int answer)
    {
        frmPrepare& f = prep();
        f.tabSubmit.SetTab(frmPrepare::pageExisting);
        f.LoadBatches();
        // Row 1 is the first batch, below the headings in row 0. LoadBatches() has to run first,
        // so that this row stands for the batch sentClaims() has just recorded and not for a list
        // from an earlier pass.
        f.gridBatches->SetRow(1);
        // Answers are used in the order they are queued: Yes goes to the question about reversing
        // the batch, and the caller's answer to the one about paid lines.
        dialogs->answer(vbYes).answer(answer);
        f.ReverseSubmission();
    }

    // 51's first line paid at the other desk while the second question waits.
    void paidAtTheOtherDeskAtTheSecondQuestion()
    {
        // The outer callback runs while the first question waits and does nothing but arm the
        // inner one, which then runs at the second. By that time the list of paid lines in the
        // second question has been made, so this payment can be noticed only by a later check.
        dialogs->meanwhile([this] {
            dialogs->meanwhile([this] {
                onDesk(Desks::Two, [] {
                    // One line of the two is enough: the tests expect the whole of claim 51 to be
                    // held back for it. dbFailOnError turns a refused update into an error, so the
                    // test cannot go on with a payment that was not stored.
                    gMainDb->Execute(QStringLiteral("Update items Set Status = 2, FeePaid = 21.70 Where ClaimID = 51 And ItemID = 1"),
                                     dao::dbFailOnError);
                });
            });
        });
    }
};

using Desks = MeanwhileTest::Desks;

TEST_F(PaidMeanwhileTest, AClaimResubmittedBeforeTheRemittanceAdviceIsTakenOutOfTheNextFile)
{
    // Each pass begins with sentClaims(), so the second does not depend on the claims and batches
    // the first one left.
    for (Desks desks : kBothDesks) {
        SCOPED_TRACE(named(desks));
        sentClaims();
        // Both sent again from the outstanding list; 51 as a claim sent before
        // its batches were kept.
        frmClaim& c = outstanding();
        dialogs->answer(vbYes);
        c.cmdResubmit2_Click();
        // Twelve zeros in BatchID mark a pending claim. Both claims must be in that state before
        // the payment is read, or the test would not show them being taken out of it.
        ASSERT_EQ(batchOf(50), QStringLiteral("000000000000"));
        ASSERT_EQ(batchOf(51), QStringLiteral("000000000000"));
        // Claim 50 goes back to its batch by what AllBatches records. With that emptied, claim 51
        // has no batch to return to, which leads to the "without a batch" line in the message and
        // the null BatchID below.
        exec(QStringLiteral("Update claims Set AllBatches = Null Where ClaimID = 51"));

        // Drops the question the resubmission asked, so that the comparison after read() sees the
        // payment's message alone.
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
        // The value must be null and not the twelve zeros, because zeros would put the claim among
        // the pending ones again and bill it a second time.
        EXPECT_TRUE(value(QStringLiteral("Select BatchID From claims Where ClaimID = 51")).isNull());
        EXPECT_EQ(statuses(50), (QStringList{"2", "2"}));
        EXPECT_EQ(statuses(51), (QStringList{"2", "2"}));
        // The form's lists were filled before the payment, so both are loaded again before they
        // are compared. The claims belong in neither: they are no longer pending, and with both
        // lines at status 2 nothing is outstanding.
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
    // The hook runs when the claims have been chosen for the file but nothing is recorded yet. The
    // payment read there puts claim 50 back in its old batch, so what the preparation picked up no
    // longer agrees with the database when it comes to record.
    f.onBeforeRecording = [this, &paid] {
        read(Desks::Two);
        paid = true;
    };
    dialogs->clear();
    EXPECT_FALSE(f.PrepareBatch(QStringLiteral("S")));
    // The hook holds a reference to the local variable paid and would pay again in the preparation
    // that nextFile() starts, so it is removed before either can happen.
    f.onBeforeRecording = nullptr;
    // Without this check a preparation that failed earlier, before it reached the hook, would also
    // return false and pass for the right result.
    ASSERT_TRUE(paid);
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[0].startsWith(QStringLiteral("2 claims this remittance advice pays")));
    EXPECT_TRUE(dialogs->messages()[1].startsWith(QStringLiteral("Nothing was prepared")));
    EXPECT_TRUE(dialogs->messages()[1].contains(QStringLiteral("00000050")));
    EXPECT_EQ(batchOf(50), QString::fromLatin1(kBatch));
    // The sent file took number 001, so 002 is the name this preparation would have used. A
    // stopped preparation must not leave a file that could be sent by hand.
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral("HC123456.002")}, QDir::Files), QStringList());
    EXPECT_EQ(nextFile(), QStringList());
}

TEST_F(PaidMeanwhileTest, AResubmissionFromAListShownBeforeThePaymentSaysSoFirst)
{
    const struct {
        // No and Cancel end alike here because both accounts in the list have paid lines, which
        // leaves no other account for No to resubmit.
        int answer;
        QStringList billed;  // by the next file
    } cases[] = {
        {vbCancel, {}},
        {vbNo, {}},
        {vbYes, {QStringLiteral("00000050"), QStringLiteral("00000051")}},  // knowingly
    };
    for (Desks desks : kBothDesks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(named(desks)) + " answer " + std::to_string(c.answer));
            sentClaims();
            frmClaim& claims = outstanding();
            ASSERT_EQ(listed(*claims.gridOutstanding), (QStringList{"50", "51"}));
            dialogs->clear();
            // Paid before the click here; there, while the first question waits.
            if (desks == Desks::One)
                read(desks);
            else
                dialogs->meanwhile([this] { read(Desks::Two); });
            // Removes what read() told on the first desk. For two desks the callback is already
            // armed at this point and has to outlast the clearing, or the payment would not happen
            // and no question about paid lines would be asked.
            dialogs->clear();
            dialogs->answer(vbYes).answer(c.answer);
            claims.cmdResubmit2_Click();
            const QStringList told = dialogs->messages();
            // The second desk's payment may add messages of its own, so the question is found by
            // its text and not by its place. If it was not asked, value(0) gives an empty string
            // and the comparison fails without reading past the list.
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
            // Resubmitting sets both lines back from 2 to 0. A refused claim keeps 2, so its
            // payment stays on record.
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
    // The second Yes covers account 50 alone, the one the question names. It must not count as
    // consent for account 51, whose payment arrives while that question is still open.
    dialogs->answer(vbYes).answer(vbYes);
    paidAtTheOtherDeskAtTheSecondQuestion();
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

TEST_F(PaidMeanwhileTest, ThePatientHistoryResubmitsLinesAlreadyPaidOnlyWhenTold)
{
    sentClaims();
    read(Desks::One);
    // Billed to the patient and saved as paid: no claim for the ministry.
    addClaim(52, QStringLiteral("S"), QStringLiteral("00000052"), QStringLiteral("Direct"), QStringLiteral("2222222222"),
             QDate(1970, 1, 1), QStringLiteral(" Direct     "));
    addItem(52, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 3));
    exec(QStringLiteral("Update items Set Status = 3, FeePaid = 33.70 Where ClaimID = 52"));
    // Puts the three claims under one patient, so that the history of patient 7 can offer each
    // account the cases below name.
    exec(QStringLiteral("Update claims Set PatientID = 7"));
    exec(QStringLiteral("Insert Into patients (PatientID, FName, LName) Values (7, 'Pat', 'Smith')"));
    const struct {
        const char* account;
        int answer;  // 0: not asked
        bool opened;
    } cases[] = {{"00000050", vbNo, false}, {"00000050", vbYes, true}, {"00000052", 0, true}};
    frmClaim& c = FormInstance<frmClaim>();
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.account) + " answer " + std::to_string(k.answer));
        // Empties the form left by the pass before. Otherwise the account number checked at the
        // end could be one opened earlier, and a refused opening would look like a successful one.
        c.ClearPage();
        dialogs->clear();
        if (k.answer)
            dialogs->answer(k.answer);
        resubmitFromHistory(7, QString::fromLatin1(k.account));
        if (k.answer) {
            ASSERT_EQ(dialogs->asked().size(), 1u);
            EXPECT_EQ(dialogs->last().title, QStringLiteral("Resubmit"));
            // The second button, No, is the default, so pressing Enter by habit does not open a
            // claim whose saving would bill paid lines again.
            EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
            EXPECT_EQ(dialogs->last().text,
                      QStringLiteral("These lines of account 00000050 were already paid or closed:\r\n\r\nA007A of ") +
                          FormatShortDate(QDate(2024, 3, 1)) + QStringLiteral(", paid $33.70\r\nE409A of ") +
                          FormatShortDate(QDate(2024, 3, 1)) +
                          QStringLiteral(", paid $8.05\r\n\r\nSaving the claim sends them to the ministry again: delete "
                                         "them on the claim form unless they are to be billed again.\r\n\r\nOpen the "
                                         "claim to resubmit it?"));
        } else {
            EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        }
        EXPECT_EQ(c.txtAcctNum->Text(), k.opened ? QString::fromLatin1(k.account) : QString());
    }
    // Holds even though one pass answered Yes: opening the claim fills the form, and the lines
    // keep status 2 until the claim is saved.
    EXPECT_EQ(statuses(50), (QStringList{"2", "2"})) << "nothing written";
}

TEST_F(PaidMeanwhileTest, AReversalOfABatchTheMinistryPaidSaysSoFirst)
{
    const QString d1 = FormatShortDate(QDate(2024, 3, 1)), d2 = FormatShortDate(QDate(2024, 3, 2));
    // Here the accounts stand in ascending order, 50 before 51, whereas the resubmission's
    // question follows the outstanding list and names 51 first.
    const QString question =
        QStringLiteral("These claims of the batch have lines already paid or closed:\r\n\r\n00000050: A007A of ") + d1 +
        QStringLiteral(", paid $33.70; E409A of ") + d1 + QStringLiteral(", paid $8.05\r\n00000051: A003A of ") + d2 +
        QStringLiteral(", paid $21.70; A007A of ") + d2 +
        QStringLiteral(", paid $33.70\r\n\r\nReversing sends those lines to the ministry again at the next Start.\r\n"
                       "Yes reverses these claims with the others.\r\nNo leaves these claims in their batch, as sent, "
                       "and reverses the others.\r\nCancel reverses nothing.");
    const struct {
        int answer;
        QStringList billed;  // by the next file
    } cases[] = {
        {vbCancel, {}},
        {vbNo, {}},  // no other claim: nothing reversed, the batch stays
        {vbYes, {QStringLiteral("00000050"), QStringLiteral("00000051")}},  // knowingly
    };
    for (Desks desks : kBothDesks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(named(desks)) + " answer " + std::to_string(c.answer));
            sentClaims();
            read(desks);
            dialogs->clear();
            reverseTheBatch(c.answer);
            ASSERT_EQ(dialogs->messages().size(), 2);
            EXPECT_EQ(dialogs->messages()[1], question);
            // The third button, Cancel, is the default, so Enter leaves the batch as it is.
            EXPECT_EQ(dialogs->last().flags, vbYesNoCancel | vbQuestion | vbDefaultButton3);
            const bool reversed = c.answer == vbYes;
            EXPECT_EQ(batchOf(50), reversed ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch));
            EXPECT_EQ(batchOf(51), reversed ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch));
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), reversed ? 0 : 1);
            // Billed again, the paid lines wait for their answer anew, as a re-submission's do.
            EXPECT_EQ(statuses(50), reversed ? QStringList({"0", "0"}) : QStringList({"2", "2"}));
            // Two claims of two lines make the 4 payments. A reversal clears the amounts together
            // with the statuses, so none of them is left to be taken for the answer to the new
            // sending.
            EXPECT_EQ(count(QStringLiteral("Select Count(*) From items Where FeePaid Is Not Null")), reversed ? 0 : 4);
            EXPECT_EQ(nextFile(), c.billed);
        }
    }
}

TEST_F(PaidMeanwhileTest, AReversalTakesTheUnpaidClaimsAndLeavesOnesPaidMeanwhileSent)
{
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer == vbYes ? "Yes" : "No");
        sentClaims();
        // 50 paid when the office is asked; 51 at the other desk while it is; a third claim unpaid.
        exec(QStringLiteral("Update items Set Status = 2, FeePaid = 33.70 Where ClaimID = 50 And ItemID = 1"));
        // Claim 52 joins the sent batch unpaid, so that each answer has one claim to reverse. That
        // is what separates No from Cancel, which could not be told apart with paid claims alone.
        addClaim(52, QStringLiteral("S"), QStringLiteral("00000052"), QStringLiteral("HCP - P"), QStringLiteral("2222222222"),
                 QDate(1970, 1, 1), QString::fromLatin1(kBatch));
        addItem(52, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 3));
        dialogs->clear();
        paidAtTheOtherDeskAtTheSecondQuestion();
        reverseTheBatch(answer);
        ASSERT_EQ(dialogs->messages().size(), 3);
        EXPECT_EQ(dialogs->messages()[1],
                  QStringLiteral("These claims of the batch have lines already paid or closed:\r\n\r\n00000050: A007A of ") +
                      FormatShortDate(QDate(2024, 3, 1)) +
                      QStringLiteral(", paid $33.70\r\n\r\nReversing sends those lines to the ministry again at the next "
                                     "Start.\r\nYes reverses these claims with the others.\r\nNo leaves these claims in "
                                     "their batch, as sent, and reverses the others.\r\nCancel reverses nothing."));
        EXPECT_EQ(dialogs->messages()[2],
                  QStringLiteral("These claims of the batch were not changed to Pending: lines of them were paid or closed "
                                 "at another workstation meanwhile:\r\n\r\n00000051: A003A of ") +
                      FormatShortDate(QDate(2024, 3, 2)) + QStringLiteral(", paid $21.70\r\n\r\nThey stay in their batch, as sent."));
        EXPECT_EQ(batchOf(50), answer == vbYes ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch));
        EXPECT_EQ(batchOf(51), QString::fromLatin1(kBatch));
        EXPECT_EQ(batchOf(52), QStringLiteral("000000000000"));
        // The batch's row goes as soon as a claim of it has been reversed, although 51, and 50
        // after No, still carry its number in BatchID. When No reverses nothing, as in the test
        // before, the row stays.
        EXPECT_EQ(count(QStringLiteral("Select Count(*) From batches")), 0);
        EXPECT_EQ(nextFile(), answer == vbYes ? QStringList({QStringLiteral("00000050"), QStringLiteral("00000052")})
                                              : QStringList{QStringLiteral("00000052")});
    }
}

}  // namespace
