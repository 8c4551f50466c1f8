// The options dialog and the stored forms behind it: every key through a
// load and a save, the number rules, the split and bag lists, the placer
// base and the dialog's own dependent controls.
#include "admin/OptionSettings.h"
#include "admin/frmOptions.h"
#include "core/Conversions.h"
#include "platform/printer/Printer.h"
#include "tests/admin/AdminFixture.h"

#include <QTabBar>
#include <QTest>

#include <cstdlib>

namespace {

// GetSetting gets this as its default, so a key that was not written reads as "<absent>", while a
// key that was emptied reads as "". Several tests rely on telling the two apart.
const QString kAbsent = QStringLiteral("<absent>");

class OptionsTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The three names are the printers the dialog can find. One of them carries the DYMO name,
        // which the label software test expects to see preselected.
        printers = std::make_unique<ScopedInstalledPrinters>(std::vector<InstalledPrinter>{
            InstalledPrinter(QStringLiteral("Office Laser"), PrinterDCHandle()),
            InstalledPrinter(QStringLiteral("DYMO LabelWriter 450"), PrinterDCHandle()),
            InstalledPrinter(QStringLiteral("Bag Printer"), PrinterDCHandle())});
        // The codes 001 and 002 are used as values of the stored doctor keys, and the doctor list
        // is expected to hold exactly these two. A further row here changes that count.
        exec(QStringLiteral("INSERT INTO doctors (DoctorID, FName, LName) VALUES ('001', 'Ann', 'Lee')"));
        exec(QStringLiteral("INSERT INTO doctors (DoctorID, FName, LName) VALUES ('002', 'Bob', 'Roe')"));
    }
    void TearDown() override
    {
        // The fake printers stay installed until the base teardown is done, so anything it still
        // runs sees the same list.
        AdminTest::TearDown();
        printers.reset();
    }

    // Cuts "Options/BagType" at the first slash into section "Options" and key "BagType"; a later
    // slash would stay in the key. Writes go under gAppName while stored() reads "Norv" unless
    // told otherwise, so a put is read back only while the two names agree.
    static void put(const QString& sectionKey, const QString& value)
    {
        const QString section = sectionKey.section(QLatin1Char('/'), 0, 0);
        const QString key = sectionKey.section(QLatin1Char('/'), 1);
        SaveSetting(gAppName, section, key, value);
    }
    // The app argument is there for the label software's printer, which is kept under "DYMO"
    // instead of the program's own name.
    static QString stored(const QString& sectionKey, const QString& app = QStringLiteral("Norv"))
    {
        return GetSetting(app, sectionKey.section(QLatin1Char('/'), 0, 0), sectionKey.section(QLatin1Char('/'), 1),
                          kAbsent);
    }

    // Shows the dialog as every showing does: loaded once, then the activation.
    static frmOptions& open()
    {
        // The same form object comes back on each call. Tests therefore keep using the reference
        // from a first open() after a second one and see the reloaded state through it.
        frmOptions& f = FormInstance<frmOptions>();
        f.show();
        QEvent activate(QEvent::WindowActivate);
        // sendEvent runs the handler before it returns, so the caller can check the controls at
        // once. It also leaves ownership alone, which is why the event may live on the stack.
        QCoreApplication::sendEvent(&f, &activate);
        return f;
    }

    std::unique_ptr<ScopedInstalledPrinters> printers;
};

}  // namespace

// --- the stored forms ----------------------------------------------------------------------------

TEST(OptionNumbers, TypedNumbersFollowTheirBoxesRules)
{
    struct Count {
        const char* typed;
        long count;
    };
    // The count is held between 1 and 20: "35" gives 20, "0" and "-3" give 1. Text that is no
    // number, the empty box included, also gives 1, so there is a usable count in every case.
    for (const Count& c : {Count{"0", 1}, Count{"35", 20}, Count{"abc", 1}, Count{"7", 7}, Count{"12.5", 12},
                           Count{"-3", 1}, Count{"", 1}})
        EXPECT_EQ(LabelCountFromText(QString::fromLatin1(c.typed)), c.count) << c.typed;

    struct Font {
        const char* typed;
        std::optional<long> stored;
    };
    // nullopt means there is nothing to store, and the save then leaves the earlier font in place.
    // "0.4" belongs here because it comes down to 0, while "2.4" becomes 2.
    for (const Font& c : {Font{"0", std::nullopt}, Font{"x", std::nullopt}, Font{"2.4", 2L}, Font{"1", 1L},
                          Font{"0.4", std::nullopt}, Font{"", std::nullopt}})
        EXPECT_EQ(BackupDymoFontFromText(QString::fromLatin1(c.typed)), c.stored) << c.typed;

    struct Limit {
        const char* typed;
        long limit;
    };
    // This number is rounded, 12.6 to 13, and 5000 passes unchanged. A value too large for the
    // type, 99999999999, ends as 0 just like text that is no number.
    for (const Limit& c : {Limit{"abc", 0}, Limit{"12.6", 13}, Limit{"5000", 5000}, Limit{"99999999999", 0}})
        EXPECT_EQ(NextIdUnderFromText(QString::fromLatin1(c.typed)), c.limit) << c.typed;

    // Empty text counts as type 0, and a number past the last choice is held at 2, so "5" selects
    // index 2. This is also why a stored BagType of 5 comes back from a save as 2.
    for (const auto& [stored, index] : {std::pair{"", 0}, std::pair{"0", 0}, std::pair{"1", 1}, std::pair{"2", 2},
                                        std::pair{"5", 2}})
        EXPECT_EQ(BagTypeIndex(QString::fromLatin1(stored)), index) << stored;

    // Empty is allowed, and up to nine digits are. A tenth digit, a letter or a leading blank
    // makes the text invalid; the blank is not trimmed away first.
    for (const auto& [typed, valid] : {std::pair{"", true}, std::pair{"123456789", true}, std::pair{"12a", false},
                                       std::pair{"1234567890", false}, std::pair{" 12", false}})
        EXPECT_EQ(IsValidNextPlacer(QString::fromLatin1(typed)), valid) << typed;

    // The match ignores case, as "dymo 400" shows, and the result keeps the order of the list
    // passed in.
    EXPECT_EQ(LabelSoftwarePrinters({QStringLiteral("Office"), QStringLiteral("dymo 400"),
                                     QStringLiteral("CoStar Turbo"), QStringLiteral("Laser")}),
              (QStringList{QStringLiteral("dymo 400"), QStringLiteral("CoStar Turbo")}));
}

TEST_F(OptionsTest, SplitRulesAreReadUpToTheFirstEmptyValueAndStoredWithoutGaps)
{
    put("Split/Split1", "AB");       // neither "!" nor "$": no row
    // In the rows read back, "!" fills the second field, the Tech doctor, and "$" the third, the
    // Pro doctor. The first field is the doctor the rule is for.
    put("Split/Split2", "001!002");
    put("Split/Split3", "003$004!5");  // the first "!" decides
    put("Split/Split4", "006$007");
    EXPECT_EQ(ReadSplitRows(), (QList<SplitRow>{{"001", "002", ""}, {"003$004", "5", ""}, {"006", "", "007"}}));

    // One rule replaces four keys. The other three have to be emptied, because the reader goes on
    // until it meets an empty value: with Split2 left as it was, the old rules would return as
    // rows behind the new one.
    const QList<DroppedSplitRule> dropped = WriteSplitRules({{"010", "011", ""}});
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(stored("Split/Split1"), QStringLiteral("010!011"));
    for (const char* key : {"Split/Split2", "Split/Split3", "Split/Split4"})
        EXPECT_EQ(stored(QString::fromLatin1(key)), QString()) << key;
}

TEST_F(OptionsTest, ARuleThatChainsWithAnEarlierOneIsDroppedAndListed)
{
    struct Case {
        const char* name;
        QList<SplitRow> rows;
        QStringList stored;
        // Row numbers count from 1 over the rows passed in, as the user sees them under the grid's
        // header, not over the rules that were stored.
        QList<int> droppedRows;
    };
    // A rule is dropped when its For doctor is an earlier target or its own target is an earlier
    // source of the same kind. So after A!B, the rule C!A goes but C$A stays. Names are compared
    // with their case, so "b" is not "B". Incomplete rows are passed over without being reported,
    // and D!E moves up to Split1.
    const Case cases[] = {
        {"For is an earlier Tech target", {{"A", "B", ""}, {"B", "C", ""}}, {"A!B"}, {2}},
        {"Tech target is an earlier source", {{"A", "B", ""}, {"C", "A", ""}}, {"A!B"}, {2}},
        {"Pro target is an earlier Pro source", {{"A", "", "B"}, {"C", "", "A"}}, {"A$B"}, {2}},
        {"Pro target of an earlier Tech source is allowed", {{"A", "B", ""}, {"C", "", "A"}}, {"A!B", "C$A"}, {}},
        {"case counts", {{"A", "B", ""}, {"b", "C", ""}}, {"A!B", "b!C"}, {}},
        {"empty For and empty targets are skipped", {{"", "B", ""}, {"A", "", ""}, {"D", "E", ""}}, {"D!E"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run over the same stored list without clearing it. Each write must therefore
        // wipe what a longer earlier list left, for example Split2 when the last case stores one
        // rule after a case that stored two; the size check below would show a leftover.
        const QList<DroppedSplitRule> dropped = WriteSplitRules(c.rows);
        QList<int> rows;
        for (const DroppedSplitRule& d : dropped)
            rows.append(d.row);
        EXPECT_EQ(rows, c.droppedRows);
        EXPECT_EQ(ReadSplitRows().size(), c.stored.size());
        for (int i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(stored(QStringLiteral("Split/Split%1").arg(i + 1)), c.stored[i]);
    }
    // The message names the row, its two doctors, the kind of rule and the earlier row it clashes
    // with. With nothing dropped the text is empty.
    const QString text = DroppedSplitRulesMessage(WriteSplitRules({{"A", "B", ""}, {"B", "C", ""}}));
    EXPECT_TRUE(text.contains(QStringLiteral("Row 2 (B Tech C) conflicts with row 1"))) << text.toStdString();
    EXPECT_EQ(DroppedSplitRulesMessage({}), QString());
}

TEST_F(OptionsTest, BagCodesSkipEmptyRowsAndTheListIsRewrittenWhole)
{
    put("SC/SC1", "A001A");
    put("SC/SC2", "B002A");
    put("SC/SC3", "C003A");
    // Two codes replace three. The empty entry takes no slot, so the second code lands in SC2 and
    // SC3 is blanked. The lower case input is read back in upper case.
    WriteBagCodes({QStringLiteral("g001a"), QString(), QStringLiteral("h002a")});
    EXPECT_EQ(ReadBagCodes(), (QStringList{QStringLiteral("G001A"), QStringLiteral("H002A")}));
    EXPECT_EQ(stored("SC/SC3"), QString());
}

TEST_F(OptionsTest, ThePlacerBaseRowIsAddedWhenMissingAndUpdatedOtherwise)
{
    // Starting without a row separates the two results of the read: nullopt when there is no row,
    // an empty string when the row is there but blank. The final count of 1 shows that the second
    // write updated the row instead of adding another.
    exec(QStringLiteral("DELETE FROM OtherParams"));
    EXPECT_EQ(ReadPlacerBase(*gMainDb), std::nullopt);
    WritePlacerBase(*gMainDb, QStringLiteral("500"));
    EXPECT_EQ(ReadPlacerBase(*gMainDb), QStringLiteral("500"));
    WritePlacerBase(*gMainDb, QString());
    EXPECT_EQ(ReadPlacerBase(*gMainDb), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT Count(*) FROM OtherParams WHERE ParamName = 'PlacerID'")), 1);
}

// --- every key through a load and a save ---------------------------------------------------------

TEST_F(OptionsTest, EveryKeySurvivesALoadAndASaveWithItsEncodingAndDefault)
{
    struct Case {
        const char* key;      // section/key
        const char* before;   // nullptr: absent
        const char* after;    // nullptr: absent
    };
    // A key that is absent before shows the default the save writes for it: "0" for ClearClaim,
    // but "1" for Option26. Where before and after differ for a present key, the load or save has
    // normalised it, as with BagType 5 to 2.
    const Case cases[] = {
        {"Options/SkipDymoSoftware", "1", "1"}, {"Options/AccToPlacer", "1", "1"},
        {"Options/ClearPat", "1", "1"},         {"Options/ClearClaim", nullptr, "0"},
        {"Options/OVApp", "1", "1"},            {"Options/OptBandC", "1", "1"},
        {"Options/PatList", "1", "1"},          {"Options/OptPCnoDoc", "1", "1"},
        {"Options/InvPrint0", "1", "1"},        {"Options/InvPrint1", nullptr, "0"},
        {"Options/RecPrint0", "0", "0"},        {"Options/RecPrint1", "1", "1"},
        {"Options/DefClaim", "WCB", "WCB"},     {"Options/DefaultClaimSuffix", "B", "B"},
        {"Options/BagType", "5", "2"},          {"Options/BagPrinter", "Bag Printer", "Bag Printer"},
        {"Options/BackupDymoFont", "3", "3"},   {"Options/PrefixPlacer", "LAB", "LAB"},
        {"General/BackupDymoPrinter", "Office Laser", "Office Laser"},
        {"General/NameLabelSize", "1.5", "1.5"},
        {"General/LastInvDoc", "002", "002"},   {"General/InvDoc", "001", "001"},
        {"Options/Option5", "1", "1"},          {"Options/Option13", "0", "0"},
        {"Options/Option26", nullptr, "1"},     {"Options/Option16", "1", "1"},
        {"Options/OptionChartLabel4", "1", "1"},
        {"Options/NextIDUnder", "5000", " 5000"},  // as the settings write numbers
        {"Options/InvoiceMessage", "Thank you_|_Come again", "Thank you_|_Come again"},
        {"Options/ReceiptMessage", nullptr, ""},
        {"Options/PrintInvoice", "3", "3"},     {"Options/PrintReceipt", "2", "2"},
        {"Options/PrintLabelEnvelope", "2", "2"}, {"Options/PrintLabelChart", "3", "3"},
        {"Options/PrintLabelCount", "7", "7"},  {"Options/PrinterPort", "LPT2", "LPT2"},
        {"Options/WideOn", nullptr, "#14"},     {"Options/BoldOn", nullptr, "#27#69#27#71"},
        {"Options/BoldOff", "#27#70", "#27#70"},
        {"General/dbPath", "\\\\frontdesk\\clinic", "\\\\frontdesk\\clinic"},
        {"Corvantile/O70", "1", "1"},           {"Corvantile/O70C", "E070A,E071A", "E070A,E071A"},
        {"Corvantile/O70P", "1", "1"},
        {"SimpleLabel/SimpleC", "3", "3"},      {"SimpleLabel/SimpleA", nullptr, ""},
        {"SC/SC1", "G001A", "G001A"},           {"Split/Split1", "001$002", "001$002"},
        {"Options/HL7Inv0", "1", "1"},          {"Options/HL7Paid", "1", "1"},
    };
    put("Options/Option1", "0");  // not a first run
    for (const Case& c : cases)
        if (c.before)
            put(QString::fromLatin1(c.key), QString::fromLatin1(c.before));
    // Has to come after the puts, since it reads the keys they stored.
    LoadAllSettings();
    exec(QStringLiteral("DELETE FROM OtherParams"));

    frmOptions& f = open();
    // No control is touched between opening and saving, so any difference in a key comes from the
    // load and the save themselves.
    f.SaveOptions();
    for (const Case& c : cases)
        EXPECT_EQ(stored(QString::fromLatin1(c.key)), c.after ? QString::fromLatin1(c.after) : kAbsent) << c.key;
    // The missing placer row is added with the box's text.
    EXPECT_EQ(ReadPlacerBase(*gMainDb), QString());
    // Shown again on two lines.
    EXPECT_EQ(f.txtInvoice->toPlainText(), QStringLiteral("Thank you\nCome again"));
    // One message has three forms: "_|_" between lines in the settings, "\n" in the text box and
    // "\r\n" in the global. Changing one of them means changing the conversions to the others.
    EXPECT_EQ(gInvoiceMessage, QStringLiteral("Thank you\r\nCome again"));
}

TEST_F(OptionsTest, TheFirstRunSwitchesAreStoredOn)
{
    // Option1 is left absent here, which makes this a first run, unlike the test above that stores
    // it as "0". The switches that start off are still written, as "0", so the next load finds
    // them.
    LoadAllSettings();
    open().SaveOptions();
    for (const char* key : {"Options/Option3", "Options/Option6", "Options/Option8", "Options/OptionChartLabel1",
                            "Options/OptionChartLabel2", "Options/Option26"})
        EXPECT_EQ(stored(QString::fromLatin1(key)), QStringLiteral("1")) << key;
    for (const char* key : {"Options/Option1", "Options/Option2", "Options/OptionChartLabel3"})
        EXPECT_EQ(stored(QString::fromLatin1(key)), QStringLiteral("0")) << key;
}

TEST_F(OptionsTest, TheLabelSoftwarePrinterIsWrittenToItsOwnStoreOnlyWithTheSwitch)
{
    // With this switch on, the box is shown and already holds the one installed printer that
    // matches the label software. Saving writes that name to section Settings under "DYMO".
    put("Options/ChooseDYMO", "1");
    frmOptions& f = open();
    EXPECT_FALSE(f.txtDYMO->isHidden());
    EXPECT_EQ(f.txtDYMO->Text(), QStringLiteral("DYMO LabelWriter 450"));
    f.SaveOptions();
    EXPECT_EQ(stored("Settings/CurrentPrinter", QStringLiteral("DYMO")), QStringLiteral("DYMO LabelWriter 450"));
}

TEST_F(OptionsTest, BoxRulesOnSave)
{
    struct Case {
        const char* labelCount;
        const char* font;
        const char* nextId;
        const char* storedCount;
        const char* storedFont;
        const char* storedNextId;
    };
    // The first two rows give a font that is not stored, so the 4 put before the load remains;
    // "2.4" replaces it with 2. The third column is saved with a leading blank, so "abc" becomes "
    // 0" and "12.6" becomes " 13".
    const Case cases[] = {{"0", "0", "abc", "1", "4", " 0"},
                          {"35", "x", "12.6", "20", "4", " 13"},
                          {"abc", "2.4", "7", "1", "2", " 7"}};
    for (const Case& c : cases) {
        // Stored anew on each pass and before open(), because the dialog reads it while loading
        // and an earlier pass may have written another font.
        put("Options/BackupDymoFont", "4");
        frmOptions& f = open();
        f.txtLabelCount->SetText(QString::fromLatin1(c.labelCount));
        f.txtBackupDymoFont->SetText(QString::fromLatin1(c.font));
        f.txtNextID->SetText(QString::fromLatin1(c.nextId));
        f.SaveOptions();
        EXPECT_EQ(stored("Options/PrintLabelCount"), QString::fromLatin1(c.storedCount)) << c.labelCount;
        EXPECT_EQ(stored("Options/BackupDymoFont"), QString::fromLatin1(c.storedFont)) << c.font;
        EXPECT_EQ(stored("Options/NextIDUnder"), QString::fromLatin1(c.storedNextId)) << c.nextId;
    }
}

// --- Save and its checks -------------------------------------------------------------------------

TEST_F(OptionsTest, TheNextPlacerBoxRefusesWhatIsNoPlacerNumber)
{
    WritePlacerBase(*gMainDb, QStringLiteral("100"));
    for (const char* typed : {"12a", "1234567890"}) {
        frmOptions& f = open();
        f.chkOptions[2].setChecked(true);
        f.txtNextPlacer->SetText(QString::fromLatin1(typed));
        // The answer is queued before the click, since the message box is asked for and answered
        // while cmdSave_Click is still running.
        dialogs->answer(vbOK);
        f.cmdSave_Click();
        EXPECT_EQ(dialogs->last().text, QStringLiteral("Please Enter a valid number for next Placer ID")) << typed;
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.txtNextPlacer->Text(), QString::fromLatin1(typed));  // the edits stay
        EXPECT_EQ(ReadPlacerBase(*gMainDb), QStringLiteral("100"));
        // The box is checked before anything is written: a refused save leaves the ticked option
        // unstored as well as the placer row, so no half of the dialog is saved.
        EXPECT_EQ(stored("Options/Option2"), kAbsent);
        dialogs->clear();
    }
    frmOptions& f = open();
    // An empty box passes the check and is written as an empty base, replacing the 100. The save
    // then closes the form without a question.
    f.txtNextPlacer->SetText(QString());
    f.cmdSave_Click();
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ReadPlacerBase(*gMainDb), QString());
}

TEST_F(OptionsTest, AFailedPlacerWriteIsReportedAndTheRestIsStored)
{
    // Without the table the placer write fails. That produces one report, but the save carries on:
    // Option2 is stored and the form closes.
    exec(QStringLiteral("DROP TABLE OtherParams"));
    frmOptions& f = open();
    f.chkOptions[2].setChecked(true);
    f.txtNextPlacer->SetText(QStringLiteral("42"));
    f.cmdSave_Click();
    ASSERT_EQ(errors.reports.size(), 1u);
    errors.clear();
    EXPECT_EQ(stored("Options/Option2"), QStringLiteral("1"));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(OptionsTest, SaveListsTheSplitPairsItDidNotStore)
{
    frmOptions& f = open();
    // Row 0 is the header, so three rows hold two rules. Columns 0, 1 and 2 are For, Tech and Pro,
    // which makes these 001!002 and 002$003. Doctor 002 is the target of row 1 and the source of
    // row 2, so row 2 is dropped even though the kinds differ.
    f.flexsplit->SetRows(3);
    f.flexsplit->SetTextMatrix(1, 0, QStringLiteral("001"));
    f.flexsplit->SetTextMatrix(1, 1, QStringLiteral("002"));
    f.flexsplit->SetTextMatrix(2, 0, QStringLiteral("002"));
    f.flexsplit->SetTextMatrix(2, 2, QStringLiteral("003"));
    dialogs->answer(vbOK);
    f.cmdSave_Click();
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, QStringLiteral("Claim Split"));
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("Row 2 (002 Pro 003) conflicts with row 1")));
    EXPECT_EQ(stored("Split/Split1"), QStringLiteral("001!002"));
    // The dropped rule never reached the settings. As there was no Split2 before, the key stays
    // absent instead of being emptied.
    EXPECT_EQ(stored("Split/Split2"), kAbsent);
}

TEST_F(OptionsTest, HL7KeysStayAsTheyWereWhileAutomaticInvoicesAreOff)
{
    put("Options/HL7Inv1", "1");
    put("Options/HL7Rec0", "1");
    frmOptions& f = open();
    EXPECT_TRUE(f.chkHL7Inv[1].isHidden());
    // While the boxes are hidden the save skips their keys altogether: the two stored ones keep
    // "1" and HL7Inv0 is not created. Writing the hidden boxes would overwrite choices the user
    // cannot see.
    f.SaveOptions();
    EXPECT_EQ(stored("Options/HL7Inv1"), QStringLiteral("1"));
    EXPECT_EQ(stored("Options/HL7Rec0"), QStringLiteral("1"));
    EXPECT_EQ(stored("Options/HL7Inv0"), kAbsent);

    put("Options/AutoInvoicePrinting", "1");
    // Opening again reloads the same form, so f now shows the boxes with the stored tick. From
    // here on the save writes them all, and the untouched HL7Inv0 appears as "0".
    open();
    EXPECT_FALSE(f.chkHL7Inv[1].isHidden());
    EXPECT_TRUE(f.chkHL7Inv[1].isChecked());
    f.chkHL7Inv[1].setChecked(false);
    f.SaveOptions();
    EXPECT_EQ(stored("Options/HL7Inv1"), QStringLiteral("0"));
    EXPECT_EQ(stored("Options/HL7Inv0"), QStringLiteral("0"));
}

// --- the dialog ----------------------------------------------------------------------------------

TEST_F(OptionsTest, AdvancedSubmitOptionsGoTogether)
{
    frmOptions& f = open();
    // click() goes through the clicked handlers as a user's click does; setChecked would not emit
    // that signal. Checking 18 brings 13 with it and clearing 13 takes 18 away, so 18 is not left
    // on without 13.
    f.chkOptions[18].click();
    EXPECT_TRUE(f.chkOptions[13].isChecked());
    EXPECT_TRUE(f.chkOptions[18].isChecked());
    f.chkOptions[13].click();
    EXPECT_FALSE(f.chkOptions[13].isChecked());
    EXPECT_FALSE(f.chkOptions[18].isChecked());
    f.chkOptions[13].click();
    EXPECT_FALSE(f.chkOptions[18].isChecked());  // checking 13 alone leaves 18
}

TEST_F(OptionsTest, CustomEnablesItsTwoBoxesAndAnotherChoiceKeepsTheirTicks)
{
    frmOptions& f = open();
    // Choice 3 is the custom one in both groups. Leaving it disables the two boxes without
    // clearing them, so InvPrint0 is saved as "1" below although the stored choice is 1.
    for (auto [options, boxes] : {std::pair{&f.optPrintInvoice, &f.chkInvoice}, std::pair{&f.optPrintReceipt, &f.chkReceipt}}) {
        (*options)[3].click();
        EXPECT_TRUE((*boxes)[0].isEnabled());
        EXPECT_TRUE((*boxes)[1].isEnabled());
        (*boxes)[0].setChecked(true);
        (*options)[1].click();
        EXPECT_FALSE((*boxes)[0].isEnabled());
        EXPECT_FALSE((*boxes)[1].isEnabled());
        EXPECT_TRUE((*boxes)[0].isChecked());
    }
    f.SaveOptions();
    EXPECT_EQ(stored("Options/InvPrint0"), QStringLiteral("1"));
    EXPECT_EQ(stored("Options/PrintInvoice"), QStringLiteral("1"));

    // The same kind of link elsewhere: envelope choice 2 enables chart label box 7 and choice 0
    // disables it, while bag type 1 shows the copies grid and type 2 hides it.
    f.optPrintLabelEnvelope[2].click();
    EXPECT_TRUE(f.chkOptionsChartLabel[7].isEnabled());
    f.optPrintLabelEnvelope[0].click();
    EXPECT_FALSE(f.chkOptionsChartLabel[7].isEnabled());
    f.optBag[1].click();
    EXPECT_FALSE(f.FlexSimple->isHidden());
    f.optBag[2].click();
    EXPECT_TRUE(f.FlexSimple->isHidden());
}

TEST_F(OptionsTest, OnlyShiftHOnTheTabsRevealsTheReconcileSwitch)
{
    frmOptions& f = open();
    QTabBar* tabs = f.tabOptions.tabBar();
    // The modifiers must match exactly: neither H alone nor Ctrl+Shift+H counts. The combination
    // that works comes last, because once the switch is shown the other two could no longer prove
    // anything.
    QTest::keyClick(tabs, Qt::Key_H);
    EXPECT_TRUE(f.chkOptions[16].isHidden());
    QTest::keyClick(tabs, Qt::Key_H, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(f.chkOptions[16].isHidden());
    QTest::keyClick(tabs, Qt::Key_H, Qt::ShiftModifier);
    EXPECT_FALSE(f.chkOptions[16].isHidden());
}

TEST_F(OptionsTest, TheGridEditorsWriteTheirCellsAndCancelForgetsThem)
{
    put("Split/Split1", "001!002");
    put("Split/Split2", "003!004");
    frmOptions& f = open();
    f.tabOptions.SetTab(frmOptions::tabSplit);
    // A Pro doctor typed into row 1 empties row 1's Tech doctor only.
    f.flexsplit->SetRow(1);
    f.flexsplit->SetCol(2);
    short key = 'x';
    // Typing in a cell opens the entry box over it. The key is passed by reference and set to 0,
    // which marks it as handled; 13, the Enter key, then commits the box to the cell.
    f.flexsplit_KeyPress(key);
    EXPECT_EQ(key, 0);
    ASSERT_TRUE(f.txtentry->isVisible());
    f.txtentry->SetText(QStringLiteral("009"));
    key = 13;
    f.txtentry_KeyPress(key);
    EXPECT_TRUE(f.txtentry->isHidden());
    EXPECT_EQ(f.flexsplit->TextMatrix(1, 1), QString());
    EXPECT_EQ(f.flexsplit->TextMatrix(1, 2), QStringLiteral("009"));
    EXPECT_EQ(f.flexsplit->TextMatrix(2, 1), QStringLiteral("004"));
    // Deleting both rows leaves the header; Add gives one empty row.
    f.flexsplit->SetRow(1);
    f.cmdDelete_Click();
    // The row stays selected after the first delete, so the second rule has moved up into it and
    // goes next.
    f.cmdDelete_Click();
    EXPECT_EQ(f.flexsplit->Rows(), 1);
    // With the header alone left, this delete must remove nothing; the following Add then gives
    // exactly two rows.
    f.cmdDelete_Click();
    f.cmdAdd_Click();
    EXPECT_EQ(f.flexsplit->Rows(), 2);
    EXPECT_EQ(f.flexsplit->TextMatrix(1, 0), QString());

    // Bag codes are stored upper case.
    f.cmdBAdd_Click();
    key = 'a';
    f.flexbag_KeyPress(key);
    f.txtBentry->SetText(QStringLiteral("g001a"));
    key = 13;
    f.txtBentry_KeyPress(key);
    EXPECT_EQ(f.flexbag->TextMatrix(f.flexbag->Rows() - 1, 0), QStringLiteral("G001A"));

    // Copies: empty Enter stores 1, digits their number, anything else nothing.
    struct Copy {
        const char* typed;
        const char* cell;
    };
    f.FlexSimple->SetRow(3);
    // The order matters: "4a" is refused, so the cell still shows the 4 from the pass before it.
    // The entry box is emptied in all three cases, the refused one included.
    for (const Copy& c : {Copy{"", "1"}, Copy{"4", "4"}, Copy{"4a", "4"}}) {
        f.FlexSimple_DblClick();
        f.txtSimple->SetText(QString::fromLatin1(c.typed));
        key = 13;
        f.txtSimple_KeyPress(key);
        EXPECT_EQ(f.FlexSimple->TextMatrix(3, 1), QString::fromLatin1(c.cell)) << c.typed;
        EXPECT_EQ(f.txtSimple->Text(), QString());
    }

    // Cancel writes nothing, and the next opening fills the grids from the settings again. That
    // brings back three rows for the two stored rules, a bag list with its header only and an
    // empty copies cell.
    f.cmdCancel_Click();
    EXPECT_FALSE(f.isVisible());
    open();
    EXPECT_EQ(f.tabOptions.Tab(), frmOptions::tabSplit);  // the tab last used
    ASSERT_EQ(f.flexsplit->Rows(), 3);
    EXPECT_EQ(f.flexsplit->TextMatrix(1, 1), QStringLiteral("002"));
    EXPECT_EQ(f.flexsplit->TextMatrix(2, 0), QStringLiteral("003"));
    EXPECT_EQ(f.flexbag->Rows(), 1);
    EXPECT_EQ(f.FlexSimple->TextMatrix(3, 1), QString());
    EXPECT_EQ(stored("Split/Split1"), QStringLiteral("001!002"));
}

TEST_F(OptionsTest, TheFourListsTakeOnlyAChoice)
{
    put("Options/EnableBag", "1");
    put("Options/AutoInvoicePrinting", "1");
    put("Options/BatchInvoice", "1");
    put("Options/ChooseDYMO", "1");
    put("General/LastInvDoc", "001");
    frmOptions& f = open();
    EXPECT_EQ(f.lstInvDoc->Text(), QStringLiteral("001"));
    EXPECT_EQ(f.lstInvDoc->ListCount(), 2);
    for (CoolBox* list : {f.lstBagPrint, f.lstInvDoc, f.lstTrdInv, f.txtDYMO}) {
        // Compared with its own earlier text, because the lists start with different contents. The
        // keys go to the inner text box, where a user's typing would land.
        const QString before = list->Text();
        list->SetFocus();
        QTest::keyClicks(list->textBox(), QStringLiteral("zz9"));
        EXPECT_EQ(list->Text(), before) << list->Name().toStdString();
    }
}

TEST_F(OptionsTest, TheDialogRefusesTheSecretaryHoweverItWasOpened)
{
    setPassword(0, QStringLiteral("Master1"));
    setPassword(4, QStringLiteral("Desk1"));
    // Level 4 is turned away and level 2, further down, is let in. open() both shows and activates
    // the form, yet the refusal must be asked once, not once for each step.
    gAccessLevel = 4;
    dialogs->answer(vbOK);
    frmOptions& f = open();
    EXPECT_FALSE(f.isVisible());
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("Billing Secretary"))) << dialogs->last().text.toStdString();

    gAccessLevel = 2;
    dialogs->clear();
    open();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(OptionsTest, F9OpensTheDialogModally)
{
    frmCMain& w = load();
    bool shown = false;
    // Replaces the modal loop, which would otherwise wait for a user. The runner notes which form
    // was passed to it, hides it and returns, so RunMenuAction can finish.
    SetModalFormRunner([&](Form& form) {
        shown = form.Name() == QLatin1String("frmOptions");
        form.Hide();
    });
    RunMenuAction(21, 0);
    EXPECT_TRUE(shown);
    (void)w;
}

TEST(RegionSettings, TheFirstInstalledProgramOfTheListIsStarted)
{
    // Builds a lookup that finds one named program and reports the rest as not installed. Each
    // program brings its own arguments, and when none is found the command comes back with an
    // empty program.
    auto only = [](const char* name) {
        return [name](const QString& program) {
            return program == QLatin1String(name) ? QStringLiteral("/usr/bin/") + program : QString();
        };
    };
    const RegionSettingsCommand kde = FindRegionSettings(only("systemsettings"));
    EXPECT_EQ(kde.program, QStringLiteral("/usr/bin/systemsettings"));
    EXPECT_EQ(kde.arguments, QStringList{QStringLiteral("kcm_regionandlang")});
    EXPECT_EQ(FindRegionSettings(only("gnome-control-center")).arguments, QStringList{QStringLiteral("region")});
    EXPECT_TRUE(FindRegionSettings([](const QString&) { return QString(); }).program.isEmpty());
}

TEST_F(OptionsTest, ChangeWithoutARegionProgramSaysWhereTheFormatComesFrom)
{
    const QByteArray path = qgetenv("PATH");
    // Pointing PATH at the test's home directory leaves no region program to be found. The
    // variable belongs to the whole process, so the old value is put back right after the click,
    // before the checks.
    qputenv("PATH", home().toUtf8());
    frmOptions& f = open();
    dialogs->answer(vbOK);
    f.cmdChange_Click();
    qputenv("PATH", path);
    // Nothing was started, so the user gets the message instead, and the sample label shows
    // today's date in the short format.
    EXPECT_TRUE(processes->calls.empty());
    EXPECT_TRUE(dialogs->last().text.contains(QStringLiteral("locale")));
    EXPECT_EQ(f.lblDateSample->text(), FormatShortDate(Today()));
}
