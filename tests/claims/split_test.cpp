// The split's rules, the split by hand and its dialog.
#include "claims/history/frmSplitAndStart.h"
#include "tests/claims/SplitFixture.h"

#include <QTest>

namespace {

// Checks the three questions a split asks about a claim: which number its companion gets, whether
// its batch is still open to a split, and which of its lines belong to the pass.
TEST(SplitRules, CompanionNumbersCandidateBatchesAndLines)
{
    // Up to seven digits are filled with leading sevens to eight places, so 123 gives 77777123.
    // With eight digits the first is replaced by 7, so 12345678 and 92345678 share one companion
    // and 72345678 is its own. Nine digits stay as they are.
    const struct {
        const char* claim;
        const char* companion;
    } companions[] = {
        {"123", "77777123"},      {"1234567", "71234567"},   {"12345678", "72345678"}, {"92345678", "72345678"},
        {"72345678", "72345678"}, {"123456789", "123456789"}, {"7", "77777777"},       {"7123", "77777123"},
    };
    for (const auto& c : companions) {
        EXPECT_EQ(CompanionClaimID(QString::fromLatin1(c.claim)), QString::fromLatin1(c.companion)) << c.claim;
        // The numeric overload has to agree with the text one, since claims are looked up by
        // either form.
        EXPECT_EQ(CompanionClaimID(QString::fromLatin1(c.claim).toLongLong()), QString::fromLatin1(c.companion).toLongLong());
    }

    // The batch is compared without regard to case or surrounding spaces, but as a whole:
    // "Direct2" and a row of eleven zeros instead of twelve are both refused.
    for (const char* open : {"000000000000", "Direct", " Direct     ", "thirdparty", " thirdparty ", "THIRDPARTY"})
        EXPECT_TRUE(IsSplitCandidateBatch(QString::fromLatin1(open))) << open;
    for (const char* closed : {"202612010001", "111111111111", "", "Direct2", "00000000000"})
        EXPECT_FALSE(IsSplitCandidateBatch(QString::fromLatin1(closed))) << closed;

    // Only the last character counts, and only in upper case; a lone "B" is enough. A null string
    // and an empty variant belong to neither pass. The split repair differs here: it takes "x100c"
    // as a "C" line.
    const struct {
        QVariant code;
        bool technical, professional;
    } codes[] = {
        {QStringLiteral("X100B"), true, false}, {QStringLiteral("X100C"), false, true},
        {QStringLiteral("X100b"), false, false}, {QStringLiteral("X100c"), false, false},
        {QStringLiteral("B"), true, false},      {QString(), false, false},
        {QVariant(), false, false},              {QStringLiteral("X100A"), false, false},
    };
    for (const auto& c : codes) {
        EXPECT_EQ(IsSplitLine(c.code, SplitPass::Technical), c.technical) << c.code.toString().toStdString();
        EXPECT_EQ(IsSplitLine(c.code, SplitPass::Professional), c.professional) << c.code.toString().toStdString();
    }
}

// Two notations are read here. A setting value is a source and a target with the pass as the sign
// between them; a file line has '!' twice, with a condition as its third part.
TEST(SplitRules, SettingValuesAndFileLines)
{
    // '!' stands for the technical pass and '$' for the professional one, and '!' is preferred:
    // "A$B!C" is split at '!' and leaves "A$B" as the source. A target may carry a name, and
    // targetProvider() keeps only what precedes " - ". An empty target still makes a rule, so
    // callers can meet a provider of "".
    const struct {
        const char* value;
        bool rule;
        SplitPass pass;
        const char* source;
        const char* target;
        const char* provider;
    } values[] = {
        {"ABC!DEF", true, SplitPass::Technical, "ABC", "DEF", "DEF"},
        {"ABC$DEF", true, SplitPass::Professional, "ABC", "DEF", "DEF"},
        {"A$B!C", true, SplitPass::Technical, "A$B", "C", "C"},
        {"ABC!DEF - Dr Name", true, SplitPass::Technical, "ABC", "DEF - Dr Name", "DEF"},
        {"ABC - Ann!DEF", true, SplitPass::Technical, "ABC - Ann", "DEF", "DEF"},
        {"ABC!", true, SplitPass::Technical, "ABC", "", ""},
        {"ABCDEF", false, SplitPass::Technical, "", "", ""},
    };
    for (const auto& v : values) {
        const std::optional<SplitRule> rule = ParseSplitRule(QString::fromLatin1(v.value));
        ASSERT_EQ(rule.has_value(), v.rule) << v.value;
        // A value that is no rule has nothing more to compare, and reading through an empty
        // optional is undefined.
        if (!rule)
            continue;
        EXPECT_EQ(rule->pass, v.pass) << v.value;
        EXPECT_EQ(rule->source, QString::fromLatin1(v.source)) << v.value;
        EXPECT_EQ(rule->target, QString::fromLatin1(v.target)) << v.value;
        EXPECT_EQ(rule->targetProvider(), QString::fromLatin1(v.provider)) << v.value;
    }

    // '#' makes a comment only in the first column; after a space it is part of the source. Two
    // '!' are required, and the condition is all that follows the second, so "Description1 =
    // 'a!b'" keeps its own '!'. The condition may be empty, but its '!' may not be left out.
    const struct {
        const char* line;
        bool rule;
        const char* source;
        const char* target;
        const char* condition;
    } lines[] = {
        {"#x!DEF!1=1", false, "", "", ""},
        {" #x!DEF!1=1", true, " #x", "DEF", "1=1"},
        {"", false, "", "", ""},
        {"   ", false, "", "", ""},
        {"ABC!DEF", false, "", "", ""},
        {"ABC!DEF - Dr!Description1 = 'a!b'", true, "ABC", "DEF - Dr", "Description1 = 'a!b'"},
        {"ABC!DEF!", true, "ABC", "DEF", ""},
    };
    for (const auto& l : lines) {
        const std::optional<SplitFileRule> rule = ParseSplitFileLine(QString::fromLatin1(l.line));
        ASSERT_EQ(rule.has_value(), l.rule) << l.line;
        if (!rule)
            continue;
        EXPECT_EQ(rule->source, QString::fromLatin1(l.source)) << l.line;
        EXPECT_EQ(rule->target, QString::fromLatin1(l.target)) << l.line;
        EXPECT_EQ(rule->condition, QString::fromLatin1(l.condition)) << l.line;
    }
}

// A suite of its own, because GoogleTest doesn't let TEST and TEST_F share a suite name.
class SplitRulesListTest : public ProgramFolderTest {};

// Split2 is no rule and is skipped without ending the list. Split4 is never saved and reads as
// empty, which ends it, so Split5 isn't reached. Two rules remain, from Split1 and Split3.
TEST_F(SplitRulesListTest, TheListEndsAtTheFirstEmptyValue)
{
    SaveSetting(AppName(), "Split", "Split1", "ABC!DEF");
    SaveSetting(AppName(), "Split", "Split2", "no rule");
    SaveSetting(AppName(), "Split", "Split3", "GHI$JKL");
    SaveSetting(AppName(), "Split", "Split5", "MNO!PQR");
    const std::vector<SplitRule> rules = ReadSplitRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].source, "ABC");
    EXPECT_EQ(rules[1].source, "GHI");
    EXPECT_EQ(rules[1].pass, SplitPass::Professional);
}

// --- the split by hand ------------------------------------------------------------------------

TEST_F(SplitTest, CandidatesTheirCodesAndTheCompanionRow)
{
    // All six claims get the same two lines, so the batch alone decides which are split. The
    // padded and lower-case batches must pass just as the plain ones do.
    const struct {
        long id;
        const char* batch;
        bool candidate;
    } claims[] = {
        {1, "000000000000", true}, {2, "Direct", true},        {3, " Direct     ", true},
        {4, "thirdparty", true},   {5, " thirdparty ", true}, {6, "202612010001", false},
    };
    for (const auto& c : claims) {
        addClaim({.id = c.id, .batch = QString::fromLatin1(c.batch)});
        line(c.id, 1, "A007A");
        line(c.id, 2, "X100B");
    }
    // Another provider's claim is no candidate either.
    addClaim({.id = 7, .doctor = "PRO"});
    line(7, 1, "X100B");
    // Codes that never move.
    addClaim({.id = 8});
    // None of the first three codes belongs to either pass. The "C" line in fourth place is left
    // by the technical pass and is the one that the professional pass takes at the end of this
    // test.
    line(8, 1, "X100b");
    line(8, 2, "X100c");
    line(8, 3, "");
    line(8, 4, "X100C");
    // Only claim 1 gets patient details and the split mark, so that their arrival in companion
    // 77777771 can be told from default values.
    exec("Update claims Set HealthNum = '1234567890', Sex = 'F', RefDoc = '123456', DOB = #1970/05/06#, "
         "SplitFlag = True Where ClaimID = 1");

    // The result counts lines moved, not claims. Here the two agree, as each of the five
    // candidates has one "B" line.
    const SplitOutcome done = SplitProviderClaims("AB", "TEC", SplitPass::Technical);
    EXPECT_EQ(done.moved, 5);
    EXPECT_EQ(done.clashes, 0);
    for (const auto& c : claims) {
        SCOPED_TRACE(c.id);
        const qint64 companion = CompanionClaimID(qint64(c.id));
        EXPECT_EQ(lines(companion), c.candidate ? QStringList{QStringLiteral("1 X100B (%1.2)").arg(c.id)} : QStringList{});
        EXPECT_EQ(lines(c.id).size(), c.candidate ? 1 : 2);
        if (c.candidate) {
            // The batch is compared exactly as stored, padding included, so a companion has to
            // stay in the same batch text as its source. The provider is the target's, while the
            // patient, 100 plus the claim number, is the source's.
            EXPECT_EQ(claim(companion), QStringLiteral("TEC|%1|%2|%3|Lee%4|HCP - P|%5")
                                            .arg(QString::fromLatin1(c.batch))
                                            .arg(companion)
                                            .arg(100 + c.id)
                                            .arg(c.id)
                                            .arg(c.id == 1 ? "marked" : "unmarked"));
        }
    }
    EXPECT_EQ(lines(77777777).size(), 0);
    EXPECT_EQ(lines(8).size(), 4);
    // In Access SQL, '&' turns Null into an empty text, so IIf is needed to tell a missing invoice
    // number from an empty one.
    EXPECT_EQ(column("Select HealthNum & '|' & Sex & '|' & RefDoc & '|' & Format(DOB, 'yyyy/mm/dd') & '|' & "
                     "IIf(InvoiceNum Is Null, 'no invoice', InvoiceNum) From claims Where ClaimID = 77777771"),
              QStringList{"1234567890|F|123456|1970/05/06|no invoice"});

    // The professional pass of the same claims: the "C" line of claim 8 only.
    EXPECT_EQ(SplitProviderClaims("AB", "PRO", SplitPass::Professional).moved, 1);
    EXPECT_EQ(lines(77777778), QStringList{"1 X100C (8.4)"});
}

// With ClaimAccount off, the companion's account is its own number, 77777123; with it on, the
// source's account A124 is carried over. Each round uses a claim of its own, since a companion
// left from the first round would be joined and not created.
TEST_F(SplitTest, TheCompanionsAccountFollowsClaimAccount)
{
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own);
        const long id = own ? 124 : 123;
        addClaim({.id = id, .account = QStringLiteral("A%1").arg(id)});
        line(id, 1, "X100B");
        setting("Options", "ClaimAccount", own ? "1" : "0");
        SplitProviderClaims("AB", "TEC", SplitPass::Technical);
        EXPECT_EQ(column(QStringLiteral("Select AcctNum From claims Where ClaimID = %1").arg(77777000 + id)),
                  QStringList{own ? QStringLiteral("A124") : QStringLiteral("77777123")});
    }
}

TEST_F(SplitTest, LinesAreAppendedAfterTheCompanionsHighestLine)
{
    // A companion already holding lines 1 and 2; three technical lines join it in the order met.
    addClaim({.id = 5});
    line(5, 1, "X100B");
    line(5, 2, "A007A");
    line(5, 4, "X200B");
    line(5, 6, "X300B");
    // The patient must be 105, the one that claim 5 has by default. With another patient the
    // number would count as taken and no line would move.
    addClaim({.id = 77777775, .doctor = "TEC", .patient = 105});
    line(77777775, 1, "X900B");
    line(77777775, 2, "X901B");
    EXPECT_EQ(SplitProviderClaims("AB", "TEC", SplitPass::Technical).moved, 3);
    EXPECT_EQ(lines(77777775), QStringList({"1 X900B (77777775.1)", "2 X901B (77777775.2)", "3 X100B (5.1)",
                                            "4 X200B (5.4)", "5 X300B (5.6)"}));
    EXPECT_EQ(lines(5), QStringList{"2 A007A (5.2)"}) << "the other lines keep their numbers";

    // The professional lines later go to another provider: the same companion, its provider kept.
    line(5, 7, "X100C");
    // The target provider matters only when a companion is created. This one exists under TEC, so
    // the line joins it and no second companion is made for PRO.
    EXPECT_EQ(SplitProviderClaims("AB", "PRO", SplitPass::Professional).moved, 1);
    EXPECT_EQ(lines(77777775).value(5), "6 X100C (5.7)");
    EXPECT_EQ(claim(77777775).section('|', 0, 0), "TEC");
    EXPECT_EQ(count("claims Where ClaimID > 70000000"), 1);

    // A companion taken as a candidate is its own: its lines of the pass move once, after its highest line.
    exec("Update claims Set DoctorID = 'AB' Where ClaimID = 77777775");
    EXPECT_EQ(SplitProviderClaims("AB", "PRO", SplitPass::Technical).moved, 5);
    EXPECT_EQ(lines(77777775), QStringList({"6 X100C (5.7)", "7 X900B (77777775.1)", "8 X901B (77777775.2)",
                                            "9 X100B (5.1)", "10 X200B (5.4)", "11 X300B (5.6)"}));
    EXPECT_EQ(claim(77777775).section('|', 0, 0), "AB");
}

// Being empty isn't enough for a claim to be deleted: the run itself must have moved its last
// line. Claim 1 loses both lines and goes, claim 2 keeps A007A and stays, and claims 3 and 4 were
// empty beforehand and stay.
TEST_F(SplitTest, OnlyTheSourcesThisRunEmptiedAreDeleted)
{
    addClaim({.id = 1});
    line(1, 1, "X100B");
    line(1, 2, "X200B");
    addClaim({.id = 2});
    line(2, 3, "X100B");
    line(2, 5, "A007A");
    // Claims without lines: the source's own (perhaps still being written) and another provider's.
    addClaim({.id = 3});
    addClaim({.id = 4, .doctor = "PRO"});
    // Nothing of the pass: the claim is not touched.
    addClaim({.id = 6});
    line(6, 1, "A007A");
    EXPECT_EQ(SplitProviderClaims("AB", "TEC", SplitPass::Technical).moved, 3);
    // An empty text from claim() means that no such row is left.
    EXPECT_EQ(claim(1), QString());
    EXPECT_EQ(lines(77777771), QStringList({"1 X100B (1.1)", "2 X200B (1.2)"}));
    EXPECT_EQ(lines(2), QStringList{"5 A007A (2.5)"});
    EXPECT_NE(claim(3), QString());
    EXPECT_NE(claim(4), QString());
    // A companion is created only when there is a line to move, so claim 6 leaves none behind.
    EXPECT_EQ(claim(77777776), QString());
}

// A companion may be joined only if it has the same patient and its batch is still open. Otherwise
// the source keeps its lines and counts as one clash.
TEST_F(SplitTest, ACompanionNumberHeldByAnotherClaimLeavesTheSourceWhole)
{
    // 123 and 7123 share the companion 77777123; they belong to two patients.
    addClaim({.id = 123, .patient = 500});
    line(123, 1, "X100B");
    addClaim({.id = 7123, .patient = 501});
    line(7123, 1, "X100B");
    // The companion number of 9 is held by a submitted claim of the same patient.
    addClaim({.id = 9, .patient = 77});
    line(9, 1, "X100B");
    // The patient is the same here, so the submitted batch is the only thing that keeps claim 9
    // out.
    addClaim({.id = 77777779, .batch = "202612010001", .doctor = "TEC", .patient = 77});
    line(77777779, 1, "X900B");
    // 12345678 and 92345678 of one patient share theirs: both join it.
    addClaim({.id = 12345678, .patient = 600});
    line(12345678, 1, "X100B");
    // Both numbers have eight digits and differ only in the first, which is replaced by 7: each
    // leads to 72345678.
    addClaim({.id = 62345678, .patient = 600});
    line(62345678, 1, "X200B");

    const SplitOutcome done = SplitProviderClaims("AB", "TEC", SplitPass::Technical);
    // The three lines are those of 123, 12345678 and 62345678. The two clashes are 7123, which
    // finds 77777123 already made for patient 500, and 9.
    EXPECT_EQ(done.moved, 3);
    EXPECT_EQ(done.clashes, 2);
    EXPECT_EQ(lines(77777123), QStringList{"1 X100B (123.1)"});
    EXPECT_EQ(lines(7123), QStringList{"1 X100B (7123.1)"});
    EXPECT_EQ(lines(9), QStringList{"1 X100B (9.1)"});
    EXPECT_EQ(lines(77777779), QStringList{"1 X900B (77777779.1)"});
    EXPECT_EQ(lines(72345678), QStringList({"1 X100B (12345678.1)", "2 X200B (62345678.1)"}));
}

// --- the dialog -------------------------------------------------------------------------------

class SplitDialogTest : public SplitTest {
protected:
    // Opens the dialog from the pending list's Split button; inside runs while it is shown.
    void openDialog(const std::function<void(frmSplitAndStart&)>& inside)
    {
        frmClaim& f = openClaim();
        bool ran = false;
        // The runner stands in for the modal loop and must be set before the click, which doesn't
        // return until the dialog is done. An ASSERT in here leaves only the lambda, and without
        // the check on ran a dialog that never opened would pass unnoticed.
        SetModalFormRunner([&](Form& form) {
            auto* dialog = qobject_cast<frmSplitAndStart*>(&form);
            ASSERT_NE(dialog, nullptr);
            ran = true;
            // Sent by hand so that the dialog's activation code runs before the callback, whatever
            // the window system does.
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(dialog, &activate);
            inside(*dialog);
        });
        f.cmdSplitAndStart_Click();
        // The runner holds references to locals of this function, so it must not outlive the call.
        SetModalFormRunner(nullptr);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(IsLoaded<frmSplitAndStart>()) << "unloaded once hidden";
    }
    // KeyPress hands its key over by reference, and a handler discards the key by setting it to 0.
    // Emitting the signal with a local variable makes that visible afterwards.
    static void key(CoolBox& box, short ascii, short expectedAfter = 0)
    {
        short k = ascii;
        Q_EMIT box.KeyPress(k);
        EXPECT_EQ(k, expectedAfter) << "every key is discarded";
    }
};

TEST_F(SplitDialogTest, StartSplitsRemembersTheSourceAndCloses)
{
    addClaim({.id = 1});
    line(1, 1, "X100B");
    line(1, 2, "X100C");
    line(1, 3, "X200B");
    // Only the identifier is stored at first. The dialog has to find the full entry for it, and
    // the run then saves that entry, "AB - Ann Lee", in its place.
    setting("General", "SLastDoctor", "AB");
    openDialog([&](frmSplitAndStart& d) {
        const QStringList entries{"AB - Ann Lee", "PRO - Pro Reader", "TEC - Tech Lab"};
        for (CoolBox* box : {&d.cboForDoc, &d.cboDoc[0], &d.cboDoc[1]}) {
            QStringList shown;
            for (int i = 0; i < box->ListCount(); ++i)
                shown << box->List(i);
            EXPECT_EQ(shown, entries);
        }
        EXPECT_EQ(d.cboForDoc.Text(), "AB - Ann Lee") << "the remembered source shown as its entry";
        EXPECT_EQ(d.cboForDoc.ListIndex(), 0);
        EXPECT_TRUE(d.optSel[0].isChecked());
        EXPECT_EQ(d.Width(), 5040);
        EXPECT_EQ(d.Height(), 4665);
        EXPECT_EQ(d.BorderStyle(), vbFixedSingle);
        EXPECT_EQ(d.Label1.text(), "From The Provider Profile Below...");
        EXPECT_EQ(d.lblFields[0].text(), "Split Technical Claims Into:");
        EXPECT_EQ(d.lblFields[1].text(), "Split Professional Claims Into:");
        EXPECT_EQ(d.cmdSplit.text(), "&Start");
        EXPECT_EQ(d.cmdCancel.text(), "&Cancel");
        EXPECT_EQ(d.cboForDoc.ToolTipText(),
                  "Select the provider whose claim[s] you wish to split into Tech [B] and Pro [C] claims");
        // Top to bottom as the design has them.
        EXPECT_LT(d.cboForDoc.Top(), d.lblFields[0].y() * 15);
        EXPECT_LT(d.cboDoc[0].Top(), d.lblFields[1].y() * 15);
        EXPECT_LT(d.cboDoc[1].Top(), d.cmdSplit.y() * 15);
        // The entries are sorted by identifier, so 2 is TEC. No option is clicked, as the
        // technical pass is already chosen when the dialog opens.
        d.cboDoc[0].SetListIndex(2);
        dialogs->answer(vbOK);
        // Enter in a box starts the run just as the Start button does.
        enter(d.cboDoc[0]);
        // The message counts lines: both come from claim 1. Its "C" line stays behind, so the
        // claim isn't deleted.
        EXPECT_EQ(dialogs->last().text, "2 Technical pending claim(s) were added for TEC.");
        EXPECT_EQ(dialogs->last().icon(), vbInformation);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(GetSetting(AppName(), "General", "SLastDoctor"), "AB - Ann Lee");
    EXPECT_EQ(lines(77777771), QStringList({"1 X100B (1.1)", "2 X200B (1.3)"}));
    frmClaim& f = FormInstance<frmClaim>();
    // Row 0 is the heading, so a row above 0 means that the claim is in the list.
    EXPECT_EQ(rowOfClaim(*f.gridPending, 77777771) > 0, true) << "the pending list reloaded";
}

TEST_F(SplitDialogTest, RefusalsAndEmptyRunsLeaveItOpenOrSayNothingMoved)
{
    addClaim({.id = 1});
    line(1, 1, "X100C");
    openDialog([&](frmSplitAndStart& d) {
        // An unknown source: refused, though remembered.
        d.cboForDoc.SetText("ZZ - Nobody");
        dialogs->answer(vbOK);
        d.cmdSplit.click();
        EXPECT_EQ(dialogs->last().text, "For Doctor selected does not exist.");
        EXPECT_EQ(dialogs->last().icon(), vbCritical);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(GetSetting(AppName(), "General", "SLastDoctor"), "ZZ - Nobody");

        // The professional pass without its target, though the technical one has one.
        d.cboForDoc.SetListIndex(0);
        d.cboDoc[0].SetListIndex(2);
        // A space in a target box selects the pass that belongs to it, here the professional one.
        key(d.cboDoc[1], ' ');
        EXPECT_TRUE(d.optSel[1].isChecked());
        dialogs->answer(vbOK);
        d.cmdSplit.click();
        EXPECT_EQ(dialogs->last().text, "Please Select a Technical or Professional Doctor");
        EXPECT_EQ(dialogs->last().icon(), vbCritical);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(lines(1).size(), 1);

        // The technical pass finds nothing to move: it still says so, and closes.
        // Enter where no box takes it starts the run.
        key(d.cboDoc[0], ' ');
        // Claim 1 has only a "C" line, so the technical pass moves 0. That isn't treated as a
        // refusal: the dialog reports it and closes.
        dialogs->answer(vbOK);
        QTest::keyClick(&d.optSel[0], Qt::Key_Return);
        EXPECT_EQ(dialogs->last().text, "0 Technical pending claim(s) were added for TEC.");
        EXPECT_FALSE(d.isVisible());
    });
}

// Claim 123 goes first and creates 77777123 for patient 500. Claim 7123 of patient 501 leads to
// the same number and is left whole, and the second paragraph of the message appears only because
// of it.
TEST_F(SplitDialogTest, TheMessageCountsClaimsWhoseCompanionNumberIsTaken)
{
    addClaim({.id = 123, .patient = 500});
    line(123, 1, "X100C");
    addClaim({.id = 7123, .patient = 501});
    line(7123, 1, "X100C");
    openDialog([&](frmSplitAndStart& d) {
        d.cboForDoc.SetListIndex(0);
        d.optSel[1].setChecked(true);
        d.cboDoc[1].SetListIndex(1);
        dialogs->answer(vbOK);
        d.cmdSplit.click();
        EXPECT_EQ(dialogs->last().text, "1 Professional pending claim(s) were added for PRO.\r\n\r\n"
                                        "1 claim(s) could not be split: their companion number is taken.");
    });
    EXPECT_EQ(lines(7123).size(), 1);
}

// Each claim is split completely or not at all. Claim 1 is done before the failure and stays
// split; claim 2 fails on its second line, and its first, already moved, has to come back.
TEST_F(SplitDialogTest, AFailureKeepsTheClaimsBeforeItAndTheFailingClaimWhole)
{
    addClaim({.id = 1});
    line(1, 1, "X100B");
    addClaim({.id = 2});
    line(2, 1, "X100B");
    line(2, 2, "X200B");
    line(2, 3, "A007A");
    // Claim 2's companion has room for one more line only: its second move overflows ItemID.
    addClaim({.id = 77777772, .doctor = "TEC", .patient = 102});
    // The highest value of a 32-bit number is 2147483647. The first line moved takes it, and the
    // next would need one more.
    line(77777772, 2147483646, "X900B");
    openDialog([&](frmSplitAndStart& d) {
        d.cboForDoc.SetListIndex(0);
        d.cboDoc[0].SetListIndex(2);
        dialogs->answer(vbOK);
        d.cmdSplit.click();
        EXPECT_EQ(dialogs->last().title, "Error 3349");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_FALSE(dialogs->last().text.isEmpty());
        EXPECT_EQ(dialogs->asked().size(), 1u) << "no count after a failure";
        EXPECT_TRUE(d.isVisible());
        // The list is reloaded after a failure too, because the claims finished before it have
        // changed.
        EXPECT_EQ(rowOfClaim(*FormInstance<frmClaim>().gridPending, 77777771) > 0, true) << "the list reloaded";
        // A failure leaves the dialog open, so the test has to close it; openDialog expects it to
        // be unloaded at the end.
        d.cmdCancel.click();
    });
    EXPECT_EQ(lines(77777771), QStringList{"1 X100B (1.1)"});
    EXPECT_EQ(claim(1), QString());
    EXPECT_EQ(lines(2), QStringList({"1 X100B (2.1)", "2 X200B (2.2)", "3 A007A (2.3)"}));
    EXPECT_EQ(lines(77777772), QStringList{"2147483646 X900B (77777772.2147483646)"});
}

// '+' and '-' step through the entries and stop at both ends, a space selects the pass, Esc
// closes, and other keys change nothing.
TEST_F(SplitDialogTest, KeysChooseFromTheListsAndNothingIsTyped)
{
    openDialog([&](frmSplitAndStart& d) {
        CoolBox& box = d.cboDoc[1];
        ASSERT_EQ(box.ListIndex(), -1);
        key(box, '-');
        EXPECT_EQ(box.ListIndex(), -1) << "'-' with nothing chosen";
        key(box, '+');
        EXPECT_EQ(box.ListIndex(), 0) << "'+' with nothing chosen takes the first";
        key(box, '-');
        EXPECT_EQ(box.ListIndex(), 0) << "nothing before the first";
        // Three steps from entry 0 would lead to 3, but there are only entries 0 to 2.
        for (int i = 0; i < 3; ++i)
            key(box, '+');
        EXPECT_EQ(box.ListIndex(), 2) << "nothing after the last";
        EXPECT_EQ(box.Text(), "TEC - Tech Lab");
        key(box, 'x');
        key(box, '8');
        EXPECT_EQ(box.Text(), "TEC - Tech Lab");
        EXPECT_FALSE(d.optSel[1].isChecked());
        key(box, ' ');
        EXPECT_TRUE(d.optSel[1].isChecked());

        // Nothing is remembered in this test, so the box starts empty: the first '+' takes AB, the
        // second PRO.
        key(d.cboForDoc, '+');
        key(d.cboForDoc, '+');
        EXPECT_EQ(d.cboForDoc.Text(), "PRO - Pro Reader");
        key(d.cboForDoc, 'q');
        EXPECT_EQ(d.cboForDoc.Text(), "PRO - Pro Reader");
        key(d.cboForDoc, 27);
        EXPECT_FALSE(d.isVisible()) << "Esc closes without a run";
    });
    // The source is remembered only by a run, so closing with Esc leaves the setting empty.
    EXPECT_EQ(GetSetting(AppName(), "General", "SLastDoctor"), QString());
    EXPECT_TRUE(dialogs->asked().empty());
}

}  // namespace
