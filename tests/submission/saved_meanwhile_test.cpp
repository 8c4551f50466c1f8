// A claim saved from the claim form after it changed since the form was
// filled from it: sent, paid, rejected, deleted or saved again at another
// workstation, or by this one's own windows. A claim sent or deleted is not
// saved; of any other change the office is asked; nothing is written over
// unseen, and what was typed stays on the screen.
#include "tests/submission/MeanwhileFixture.h"

#include <gtest/gtest.h>

namespace {

using Desks = MeanwhileTest::Desks;

// Each helper brings one claim onto the claim form and returns that form, so a test can change the
// stored claim behind it and then press Save. They can be called repeatedly within a test, once
// for each combination in its loops.
class SavedMeanwhileTest : public MeanwhileTest {
protected:
    void SetUp() override
    {
        MeanwhileTest::SetUp();
        addScheduleCodes();
    }
    // Claim 60, pending, one line of 33.70, opened from the pending list.
    frmClaim& pendingOpened()
    {
        // Earlier rounds of the same test leave rows behind. Clearing them and resetting the
        // identifiers and the disk counter lets each round expect the same batch 202403150001 and
        // file HC123456.001.
        for (const char* table : {"batches", "items", "claims"})
            exec(QStringLiteral("Delete From ") + QLatin1String(table));
        forgetBatchIDs();
        gDiskIDCounter = 0;
        addClaim(60, QStringLiteral("S"), QStringLiteral("00000060"), QStringLiteral("HCP - P"));
        addItem(60, 1, QStringLiteral("A007A"), 3370, QDate(2024, 3, 1));
        savable();
        frmClaim& c = FormInstance<frmClaim>();
        c.LoadPendingClaims();
        selectClaim(*c.gridPending, QStringLiteral("60"));
        // Edit fills the form from the stored claim. A change counts as made "since it was opened
        // here" only if it comes after this call.
        c.cmdEdit_Click();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(c.txtClaimID->Text(), QStringLiteral("60"));
        return c;
    }
    // Claim 50 of the sent file resubmitted alone from the outstanding list.
    frmClaim& resubmittedAlone()
    {
        sentClaims();
        savable();
        frmClaim& c = outstanding();
        selectClaim(*c.gridOutstanding, QStringLiteral("50"));
        // Cleared first, so that the check below sees only what the resubmission itself asks.
        dialogs->clear();
        // This opens the claim without making it pending yet: a test that then answers No to the
        // save still finds it in its old batch.
        c.cmdResubmit2_Click();
        EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(c.txtClaimID->Text(), QStringLiteral("50"));
        return c;
    }
    // Claim 60 saved again at the other workstation's claim form, its fee 45.00.
    static void savedThereAt4500()
    {
        // Written through WriteClaim and not through the form, so the form under test keeps what
        // it was filled with. The fee of 45.00 differs from the opened 33.70 and from the 99.99
        // typed later, so the stored fee tells whose save won.
        ClaimInput in = ClaimFormInput(60);
        in.lines.push_back({0, QStringLiteral("A007A"), QStringLiteral("401"), QStringLiteral("1"),
                            QStringLiteral("45.00"), QStringLiteral("2024/03/01")});
        // A failure here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(WriteClaim(*gMainDb, in).stored);
    }
    // Every batch the claim has gone into, not just the current one: after a single preparation it
    // reads "202403150001!".
    static QString allBatchesOf(long claim)
    {
        return FieldText(value(QStringLiteral("Select AllBatches From claims Where ClaimID = ?"), {QVariant::fromValue(claim)}));
    }
};

// The end of the refusal for a claim already sent. The refusal for a deleted claim stops after
// saying that the typing is still on the screen, as there is no batch to reverse.
const QString kNotBilledTwice = QStringLiteral(
    "What you typed is still on the screen. To bill a correction, reverse that batch on the Existing Batches page of "
    "the submission window if the file has not gone out, or resubmit the account from the Outstanding list, and make "
    "the change again.");

// Each round opens the claim, changes it behind the form, types a new fee and saves. The case
// "nothing" is the control: with no change in between, the same steps must save silently.
TEST_F(SavedMeanwhileTest, AClaimSentOrDeletedSinceTheFormOpenedItIsNotSaved)
{
    const struct {
        const char* name;
        std::function<void()> act;
        // Empty when the save is expected to succeed; the checks below take their branch from
        // this.
        QString told;
        QString batch;        // of claim 60 afterwards ("" when gone)
        QStringList billed;   // by the next Start
    } cases[] = {
        {"prepared",
         [] { ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("S"))); },
         QStringLiteral("Account 00000060 was not saved: since it was opened here it went into batch 202403150001 of "
                        "the claim file HC123456.001 at another workstation or in another window, and saving it now "
                        "would bill it again.\r\n\r\n") +
             kNotBilledTwice,
         QStringLiteral("202403150001"),
         {}},
        {"deleted",
         [] {
             // The lines go before the claim they belong to, so none is left without its claim.
             exec(QStringLiteral("Delete From items Where ClaimID = 60"));
             exec(QStringLiteral("Delete From claims Where ClaimID = 60"));
         },
         QStringLiteral("Account 00000060 was not saved: it was deleted at another workstation or in another window "
                        "since it was opened here.\r\n\r\nWhat you typed is still on the screen."),
         QString(),
         {}},
        {"nothing", [] {}, QString(), QStringLiteral("000000000000"), {QStringLiteral("00000060")}},
    };
    for (Desks desks : kBothDesks) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(named(desks)) + ", " + c.name);
            frmClaim& form = pendingOpened();
            // Has to run between opening and saving; before the opening, the form would simply be
            // filled with the changed claim.
            onDesk(desks, c.act);
            form.txtFee[0].SetText(QStringLiteral("99.99"));
            dialogs->clear();
            // The return value says whether the claim was saved, so it is true only for the case
            // without a message.
            EXPECT_EQ(form.cmdSave_Click(), c.told.isEmpty());
            EXPECT_EQ(dialogs->messages(), c.told.isEmpty() ? QStringList() : QStringList{c.told});
            if (!c.told.isEmpty()) {
                EXPECT_EQ(dialogs->last().title, QStringLiteral("Save Claim"));
                EXPECT_EQ(dialogs->last().buttons(), vbOKOnly);
                EXPECT_EQ(form.txtFee[0].Text(), QStringLiteral("99.99")) << "kept on the screen";
                EXPECT_EQ(form.txtClaimID->Text(), QStringLiteral("60"));
            }
            EXPECT_EQ(batchOf(60), c.batch);
            // A deleted claim has no line left to read a fee from.
            if (!c.batch.isEmpty()) {
                // A refused save leaves the stored 33.70 although 99.99 is on the screen.
                EXPECT_EQ(fee(60, 1), c.told.isEmpty() ? QStringLiteral("99.99") : QStringLiteral("33.70"));
            }
            // One identifier alone shows that the refused save did not lead to a second batch.
            if (c.batch == QLatin1String("202403150001")) {
                EXPECT_EQ(allBatchesOf(60), c.batch + QLatin1Char('!'));
            }
            // Comes last because it makes the next claim file and so moves a pending claim into a
            // batch, which would spoil the checks above.
            EXPECT_EQ(nextFile(), c.billed);
        }
    }
}

// The claim is still pending after the other save, so writing over it would bill nothing twice;
// the office may therefore choose, where a sent claim is refused outright.
TEST_F(SavedMeanwhileTest, AClaimSavedAgainElsewhereIsWrittenOverOnlyWhenTheOfficeSaysSo)
{
    const QString question = QStringLiteral(
        "Account 00000060 was changed at another workstation or in another window since it was opened here:\r\n\r\n"
        "Its details or its lines were changed.\r\n\r\nYes saves what is on the screen in its place.\r\nNo saves "
        "nothing; what you typed stays on the screen.");
    for (Desks desks : kBothDesks) {
        for (const int answer : {vbNo, vbYes}) {
            SCOPED_TRACE(std::string(named(desks)) + (answer == vbYes ? ", Yes" : ", No"));
            frmClaim& form = pendingOpened();
            onDesk(desks, [] { savedThereAt4500(); });
            form.txtFee[0].SetText(QStringLiteral("99.99"));
            dialogs->clear();
            dialogs->answer(answer);
            EXPECT_EQ(form.cmdSave_Click(), answer == vbYes);
            EXPECT_EQ(dialogs->messages(), QStringList{question});
            // The second button, No, is the default, so pressing Enter does not write over the
            // other workstation's work.
            EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion | vbDefaultButton2);
            // No leaves the other workstation's 45.00 and Yes stores 99.99; the 33.70 the form was
            // opened with survives neither.
            EXPECT_EQ(fee(60, 1), answer == vbYes ? QStringLiteral("99.99") : QStringLiteral("45.00"));
            if (answer == vbNo) {
                EXPECT_EQ(form.txtFee[0].Text(), QStringLiteral("99.99"));
            }
            // Whichever version was kept, the account is billed once.
            EXPECT_EQ(nextFile(), QStringList{QStringLiteral("00000060")});
        }
    }
}

// A Yes covers only the change named in the question. The claim has to be compared again after the
// answer, because it can be changed once more while the question is open.
TEST_F(SavedMeanwhileTest, AYesIsHeldAgainstWhatTheOfficeWasToldOf)
{
    frmClaim& form = pendingOpened();
    onDesk(Desks::Two, [] { savedThereAt4500(); });
    form.txtFee[0].SetText(QStringLiteral("99.99"));
    dialogs->clear();
    // The other workstation's Start while the question waits.
    dialogs->meanwhile([this] { onDesk(Desks::Two, [] { ASSERT_TRUE(prep().PrepareBatch(QStringLiteral("S"))); }); });
    // By the time this Yes is given, the claim is in a batch, so the save ends in the refusal for
    // a sent claim and not in a write.
    dialogs->answer(vbYes);
    EXPECT_FALSE(form.cmdSave_Click());
    // Fatal, since the second message is read by index below; the first is the question.
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].startsWith(QStringLiteral("Account 00000060 was not saved: since it was opened "
                                                                 "here it went into batch 202403150001")))
        << dialogs->messages()[1].toStdString();
    EXPECT_EQ(batchOf(60), QStringLiteral("202403150001"));
    // The batch was made from the other workstation's version, and the stored fee must stay what
    // that file billed.
    EXPECT_EQ(fee(60, 1), QStringLiteral("45.00"));
    EXPECT_EQ(nextFile(), QStringList());

    // Saved on: the page holds what it wrote, and a second save asks nothing.
    frmClaim& again = pendingOpened();
    again.txtFee[0].SetText(QStringLiteral("40.00"));
    again.bPrintAfterSave = true;  // the page stays, as Save & Print leaves it until the sheet is out
    dialogs->clear();
    EXPECT_TRUE(again.cmdSave_Click());
    // Back to an ordinary save for the second round.
    again.bPrintAfterSave = false;
    again.txtFee[0].SetText(QStringLiteral("41.00"));
    // The first save changed the stored claim itself. Had the form kept comparing with the claim
    // as it was opened, its own 40.00 would look like somebody else's change and raise the
    // question.
    EXPECT_TRUE(again.cmdSave_Click());
    EXPECT_TRUE(dialogs->asked().empty()) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(fee(60, 1), QStringLiteral("41.00"));
}

// Unlike a claim that went into a new batch, these changes are only asked about: the account was
// opened to be billed again, and the question names what has happened to it meanwhile.
TEST_F(SavedMeanwhileTest, AResubmittedAccountPaidOrRejectedBeforeItIsSavedAsksFirst)
{
    // Both lines of claim 50 as the question lists them, with the date in the short format of the
    // machine running the test.
    const QString lines50 = QStringLiteral("A007A of ") + FormatShortDate(QDate(2024, 3, 1)) +
                            QStringLiteral(", paid $33.70; E409A of ") + FormatShortDate(QDate(2024, 3, 1)) +
                            QStringLiteral(", paid $8.05");
    const struct {
        const char* name;
        // Takes the desk itself, because read() is handed the desk directly while the other cases
        // go through onDesk.
        std::function<void(Desks)> act;
        // The middle of the question, up to the line break before "Yes". Two cases end in a line
        // break of their own, which gives a blank line there; the paid case does not.
        QString what;
        // One status for each line of the claim, checked after a No: the answer received in the
        // meantime must survive.
        QStringList statusesKept;
        bool pendingThere = false;  // No leaves it pending, as the other workstation made it
    } cases[] = {
        {"paid by the remittance advice",
         [this](Desks d) { read(d); },
         QStringLiteral("These lines were paid or closed: ") + lines50 +
             QStringLiteral("\r\n\r\nSaving sends the lines paid or closed to the ministry again."),
         {"2", "2"}},
        {"rejected by an error report",
         [this](Desks d) {
             // Only the second line is rejected, so the question may name E409A alone and the
             // first line keeps status 0.
             onDesk(d, [] { exec(QStringLiteral("Update items Set Status = 1, Errors = 'EH1' Where ClaimID = 50 And ItemID = 2")); });
         },
         QStringLiteral("These lines were rejected: E409A of ") + FormatShortDate(QDate(2024, 3, 1)) +
             QStringLiteral(" (EH1)\r\n"),
         {"0", "1"}},
        {"resubmitted there with other accounts",
         [this](Desks d) { onDesk(d, [] { frmClaim::ResubmitClaim(50, false); }); },
         QStringLiteral("It was put back among the pending claims (resubmitted, or its batch reversed).\r\n"),
         {"0", "0"},
         true},
    };
    for (Desks desks : kBothDesks) {
        for (const auto& c : cases) {
            for (const int answer : {vbNo, vbYes}) {
                SCOPED_TRACE(std::string(named(desks)) + ", " + c.name + (answer == vbYes ? ", Yes" : ", No"));
                frmClaim& form = resubmittedAlone();
                c.act(desks);
                dialogs->clear();
                dialogs->answer(answer);
                EXPECT_EQ(form.cmdSave_Click(), answer == vbYes);
                // Only messages containing "was changed" are compared, and exactly one is
                // expected; other messages shown by the save are not judged here.
                EXPECT_EQ(dialogs->messages().filter(QStringLiteral("was changed")),
                          QStringList{QStringLiteral("Account 00000050 was changed at another workstation or in another "
                                                     "window since it was opened here:\r\n\r\n") +
                                      c.what +
                                      QStringLiteral("\r\nYes saves what is on the screen in its place.\r\nNo saves "
                                                     "nothing; what you typed stays on the screen.")});
                if (answer == vbNo) {
                    // After No the claim stays where the change left it: in its sent batch, or
                    // pending if the other workstation had resubmitted it. Only in the second case
                    // does the next file carry it.
                    EXPECT_EQ(batchOf(50), c.pendingThere ? QStringLiteral("000000000000") : QString::fromLatin1(kBatch));
                    EXPECT_EQ(statuses(50), c.statusesKept) << "the ministry's answer kept";
                    EXPECT_EQ(form.txtClaimID->Text(), QStringLiteral("50"));
                    EXPECT_EQ(nextFile(), c.pendingThere ? QStringList{QStringLiteral("00000050")} : QStringList());
                } else {
                    EXPECT_EQ(batchOf(50), QStringLiteral("000000000000"));
                    // Yes starts the claim afresh: even two lines paid as "2" go back to "0" and
                    // are billed again by the next file.
                    EXPECT_EQ(statuses(50), (QStringList{"0", "0"}));
                    EXPECT_EQ(nextFile(), QStringList{QStringLiteral("00000050")}) << "knowingly";
                }
            }
        }
    }
}

}  // namespace
