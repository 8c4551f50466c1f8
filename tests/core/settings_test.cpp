/*
 * Exercises the settings store and the machine-key reader by putting text on disk, running the
 * load, save and query functions, and comparing the file, the returned values and the global
 * mirrors. One fixture resets the mirrors before a test; its helpers write the INI file by hand,
 * read through the store, or read the file with a separate QSettings, so both ends of a value can
 * be checked. A derived fixture adds a second file holding typed machine keys. The mirrors are
 * globals that saves read and loads fill, so a test proving a load must first reset or change
 * them.
 */
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "tests/support/SettingsMirrors.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// Serves as both folder and file name: the first test expects .config/Norv/Norv.ini.
const QString kApp = QStringLiteral("Norv");

class SettingsTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The mirrors are globals, so values set by one test would otherwise still be there in the
        // next one run by the same process.
        ResetSettingsMirrors();
    }

    QString iniPath() const { return SettingsFilePath(kApp); }

    // Writes the settings file by hand, as a user or an older copy might have.
    void writeIni(const QByteArray& content) const
    {
        // QFile does not create missing folders, so the path has to exist before the open.
        QDir().mkpath(QFileInfo(iniPath()).absolutePath());
        QFile f(iniPath());
        // A failed ASSERT returns from this helper only; the calling test carries on. Truncate
        // makes a second call replace the earlier content.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes are flushed when f is destroyed on return, so callers can read the file
        // straight after the call.
        f.write(content);
    }

    // What a fresh reader of the file sees, independent of the store's own state.
    static QString stored(const QString& path, const QString& sectionKey)
    {
        QSettings s(path, QSettings::IniFormat);
        // The marker tells an absent key from one stored with empty text, which would also come
        // back as "".
        return s.value(sectionKey, QStringLiteral("<missing>")).toString();
    }
    QString stored(const QString& sectionKey) const { return stored(iniPath(), sectionKey); }

    // Reads through the store with the same marker as stored(), so the two answers can be compared
    // directly.
    static QString get(const QString& section, const QString& key)
    {
        return GetSetting(kApp, section, key, QStringLiteral("<missing>"));
    }
};

TEST_F(SettingsTest, StoreLivesInTheConfigFolder)
{
    // home() is joined without a separator, so the expected path relies on it ending in a slash.
    EXPECT_EQ(iniPath(), home() + QStringLiteral(".config/Norv/Norv.ini"));
    EXPECT_EQ(MachineKeysFilePath(), home() + QStringLiteral(".config/Norv/Machine.ini"));
}

TEST_F(SettingsTest, FirstRunAppliesDefaultsOnceAndOption26FromFirstSave)
{
    LoadAllSettings();

    for (const char* key : {"Option3", "Option6", "Option8", "OptionChartLabel1", "OptionChartLabel2"})
        EXPECT_EQ(stored(QStringLiteral("Options/") + key), "1") << key;
    // Loading writes the first-run options but leaves Option1 absent. It first appears, as "0",
    // after the save below.
    EXPECT_EQ(stored("Options/Option1"), "<missing>");
    EXPECT_EQ(stored("Corvantile/O70"), "0");
    EXPECT_EQ(stored("Corvantile/O70C"), "");
    EXPECT_EQ(stored("Corvantile/O70P"), "0");
    EXPECT_EQ(stored("General/Open"), "1");
    EXPECT_EQ(stored("General/AppPath"), home());

    // The array counts from 0 and the keys from 1: indexes 2, 5 and 7 are Option3, Option6 and
    // Option8.
    for (int i = 0; i < kOptionCount; ++i)
        EXPECT_EQ(gOptions[i], i == 2 || i == 5 || i == 7) << "Option" << i + 1;
    for (int i = 0; i < kChartLabelOptionCount; ++i)
        EXPECT_EQ(gChartLabelOptions[i], i < 2) << "OptionChartLabel" << i + 1;
    EXPECT_EQ(LabelCount, 1);
    EXPECT_EQ(gPrinterPort, "LPT1");
    EXPECT_EQ(gAppBookSettings.iTimeSlot, 2);  // 15 minutes
    EXPECT_EQ(gAppBookSettings.sHourStart, "08:00 AM");
    EXPECT_TRUE(gAppBookSettings.bPrintOptions);
    EXPECT_FALSE(gAppBookSettings.bPrintColor);
    EXPECT_EQ(gDbPath, home());
    EXPECT_EQ(gDbPPath, home());
    EXPECT_EQ(gBoldOn, "#27#69#27#71");
    EXPECT_DOUBLE_EQ(gPrintLineHeight, 1.2);
    EXPECT_EQ(gPrintHeaderFontSize, 22);

    SaveAllSettings();
    // The first save switches Option26 on in memory as well as in the file.
    EXPECT_TRUE(gOptions[25]);
    EXPECT_EQ(stored("Options/Option26"), "1");
    EXPECT_EQ(stored("Options/Option1"), "0");
    EXPECT_EQ(stored("General/Open"), "0");
    // The expected date is a constant, so this check holds only if the date does not come from the
    // real clock.
    EXPECT_EQ(stored("General/RunDateLast"), "2024/01/15");

    // Switched off by the user: neither first-run rule comes back.
    gOptions[2] = false;
    gOptions[25] = false;
    SaveAllSettings();
    // Both mirrors are already false, so this load is checked for not switching them on again.
    // Option1 is stored by now, which holds back the first-run defaults.
    LoadAllSettings();
    EXPECT_FALSE(gOptions[2]);
    EXPECT_FALSE(gOptions[25]);
    EXPECT_EQ(stored("Options/Option3"), "0");
    EXPECT_EQ(stored("Options/Option26"), "0");
}

TEST_F(SettingsTest, StoredOption1SuppressesFirstRunDefaults)
{
    // The presence of Option1 counts, not its value: even a stored 0 keeps the defaults out of
    // both the file and the mirrors.
    writeIni("[Options]\nOption1=0\n");
    LoadAllSettings();
    EXPECT_EQ(stored("Options/Option3"), "<missing>");
    EXPECT_FALSE(gOptions[2]);
    EXPECT_FALSE(gChartLabelOptions[0]);
}

TEST_F(SettingsTest, ValuesSurviveExactly)
{
    // These texts hold characters that mean something in an INI file: outer blanks, commas that
    // QSettings would split into a list, a leading @ that it uses to mark types, backslashes,
    // percent escapes and line breaks.
    const QString values[] = {
        "  two leading blanks", "trailing blank ", " ", "", "a,b, c", "x=y=z", "first_|_second", "\"quoted\"",
        "'single'", "semi;colon", "#not a comment", "@at start", "@@", "back\\slash\\", "C:\\Norv\\", "tab\tinside",
        "line\nbreak", "%41%", "[section]", "caf\u00e9 \u00e0 \u20ac", "/slash/", "true",
    };
    int n = 0;
    for (const QString& v : values)
        SaveSetting(kApp, QStringLiteral("Exact"), QStringLiteral("Key%1").arg(n++), v);
    // Keys are numbered by position, so the count restarts to pair Key0 with the first text again.
    // Reading begins after the last write, which also shows a later write damaging an earlier key.
    n = 0;
    for (const QString& v : values) {
        const QString key = QStringLiteral("Key%1").arg(n++);
        EXPECT_EQ(GetSetting(kApp, "Exact", key), v) << key.toStdString();
        // For the empty text this also proves that the key was written, since an absent key would
        // give "<missing>".
        EXPECT_EQ(stored("Exact/" + key), v) << "as a fresh reader sees it: " << key.toStdString();
    }
}

TEST_F(SettingsTest, SectionsAndKeysMatchWithoutCase)
{
    writeIni("[general]\nlastdoctor=12\n"
             "[options]\nSplitOpt=1\nOptPCnoDoc=1\noption3=0\noption1=0\n"
             "[Print]\nlineheight=\" 1.5\"\n");
    EXPECT_EQ(get("Options", "splitopt"), "1");
    EXPECT_EQ(get("OPTIONS", "OptPCNoDoc"), "1");
    EXPECT_EQ(get("General", "LastDoctor"), "12");

    // An existing key is written back under its stored spelling, a new key in
    // the stored spelling of its section.
    SaveSetting(kApp, "Options", "splitopt", "0");
    SaveSetting(kApp, "OPTIONS", "NewKey", "n");
    QSettings raw(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("options/SplitOpt").toString(), "0");
    // A second entry under the requested spelling would show up here, so the save must have
    // replaced SplitOpt in place.
    EXPECT_FALSE(raw.contains("options/splitopt"));
    EXPECT_EQ(raw.value("options/NewKey").toString(), "n");
    EXPECT_FALSE(raw.childGroups().contains("OPTIONS"));

    // The lower-case option1 has to count as Option1; if it were overlooked, the load would take
    // this for a first run and could switch Option3 on.
    LoadAllSettings();
    EXPECT_EQ(gLastDoctor, "12");
    EXPECT_FALSE(gOptions[2]);
    EXPECT_DOUBLE_EQ(gPrintLineHeight, 1.5);
}

TEST_F(SettingsTest, MessagesKeepTheirLineBreaks)
{
    // CRLF, a bare LF and a bare CR each become one "_|_" in the file, so a CRLF must not count as
    // two breaks. Loading turns each marker into CRLF, which means bare breaks do not return in
    // their first form. The translation belongs to the messages: SaveSetting itself keeps
    // "first_|_second" unchanged.
    gInvoiceMessage = QStringLiteral("Thank you.\r\nPayment due in 30 days");
    gReceiptMessage = QStringLiteral("Bare LF\nand bare CR\rboth kept");
    SaveAllSettings();
    EXPECT_EQ(stored("Options/InvoiceMessage"), "Thank you._|_Payment due in 30 days");
    EXPECT_EQ(stored("Options/ReceiptMessage"), "Bare LF_|_and bare CR_|_both kept");
    // Empties the mirrors so that the texts checked below can only come from the file.
    ResetSettingsMirrors();
    LoadAllSettings();
    EXPECT_EQ(gInvoiceMessage, "Thank you.\r\nPayment due in 30 days");
    EXPECT_EQ(gReceiptMessage, "Bare LF\r\nand bare CR\r\nboth kept");
    EXPECT_EQ(gReferralFormMessage, "");
}

TEST_F(SettingsTest, NumbersAreWrittenInTheirOwnForms)
{
    gNextIDUnder = 5000;
    gPrintColor = 255;
    gPrintLineHeight = 1.5;
    gPrintFontSize = 10;
    gDiskIDCounter = 12;
    gAppBookSettings.iTimeSlot = 4;
    gAppBookSettings.dLineHeight = 1.25;
    SaveAllSettings();
    // Three of these keys carry a leading blank where a minus sign would stand: 5000 is stored as
    // " 5000" and 0 as " 0", but -1 as "-1". The other keys are written without it.
    EXPECT_EQ(stored("Options/NextIDUnder"), " 5000");
    EXPECT_EQ(stored("Print/PrintColor"), " 255");
    EXPECT_EQ(stored("Print/LineHeight"), " 1.5");
    EXPECT_EQ(stored("Print/FontSize"), "10");
    EXPECT_EQ(stored("General/DiskIDCounter"), "12");
    EXPECT_EQ(stored("Appointment/TimeSlot"), "4");
    EXPECT_EQ(stored("Appointment/LineHeight"), "1.25");
    EXPECT_EQ(stored("Options/PrintLabelCount"), "1");
    // The leading blank reaches the file (quoted by the INI form) and comes back.
    EXPECT_TRUE(ProgramFolderTest::readFile(iniPath()).contains("NextIDUnder=\" 5000\""));

    gPrintColor = -1;
    gNextIDUnder = 0;
    SaveAllSettings();
    EXPECT_EQ(stored("Print/PrintColor"), "-1");
    EXPECT_EQ(stored("Options/NextIDUnder"), " 0");

    ResetSettingsMirrors();
    // Values other than the expected 0 are set first, so a 0 afterwards must come from the load
    // and not from the reset.
    gNextIDUnder = 9;
    gPrintColor = 255;
    LoadAllSettings();
    EXPECT_EQ(gPrintColor, 0);   // not a colour: the default
    EXPECT_EQ(gNextIDUnder, 0);
    EXPECT_DOUBLE_EQ(gPrintLineHeight, 1.5);
    EXPECT_DOUBLE_EQ(gAppBookSettings.dLineHeight, 1.25);
    EXPECT_EQ(gAppBookSettings.iTimeSlot, 4);
}

// How a stored text becomes the mirror: the "whole" and "real" keys keep the
// mirror on a text they cannot convert, the "number" keys read the leading number.
TEST_F(SettingsTest, StoredTextBecomesTheMirrorByItsKind)
{
    // One row stores text under section/key, puts before into the mirror, loads, and expects
    // after. Double can carry the whole-number mirrors as well as the real ones.
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        double before;
        double after;
    };
    // Where before equals after, the mirror must be kept: "12abc" leaves NextIDUnder at 77,
    // whereas " 14pt" gives FontSize 14. Blanks inside a "number" text are skipped, so "1 0" reads
    // as 10. Fractions depend on the key: PrintColor rounds 12.6 to 13, while SubmitMethod cuts
    // 2.9 to 2 and -1.9 to -1.
    const Case cases[] = {
        {"Options", "NextIDUnder", "abc", 77, 77},
        {"Options", "NextIDUnder", " 42", 77, 42},
        {"Options", "NextIDUnder", "", 77, 77},
        {"Options", "NextIDUnder", "12abc", 77, 77},
        {"Options", "NextIDUnder", "99999999999", 77, 77},
        {"Appointment", "TimeSlot", "x", 3, 3},
        {"Appointment", "TimeSlot", " 5 ", 3, 5},
        {"Appointment", "TimeSlot", "2.5", 3, 2},  // halves to even
        {"Appointment", "TimeSlot", "7", 3, 2},    // past the six lengths: 15 minutes
        {"Appointment", "TimeSlot", "-1", 3, 2},
        {"Appointment", "LineHeight", "zz", 1.4, 1.4},
        {"Appointment", "LineHeight", "1.75", 1.4, 1.75},
        {"Print", "LineHeight", "abc", 1.7, 1.7},
        {"Print", "LineHeight", " 1.5", 1.7, 1.5},
        {"Print", "FontSize", "abc", 10, 12},   // 0 is no font size: the default
        {"Print", "FontSize", " 14pt", 12, 14},
        {"Print", "FontSize", "1 0", 12, 10},
        {"Print", "PrintColor", "12.6", 0, 13},
        {"Print", "PrintColor", " 255", 0, 255},
        {"General", "SubmitMethod", "2.9", 0, 2},
        {"General", "SubmitMethod", "-1.9", 0, -1},
        {"Options", "PrintLabelCount", "x", 1, 0},
        {"General", "DiskIDCounter", "1e3", 0, 1000},
    };
    auto mirror = [](const Case& c) -> double {
        // The section has to be part of the comparison, because Appointment and Print both have a
        // LineHeight.
        const QString k = QString::fromLatin1(c.section) + '/' + c.key;
        if (k == "Options/NextIDUnder") return gNextIDUnder;
        if (k == "Appointment/TimeSlot") return gAppBookSettings.iTimeSlot;
        if (k == "Appointment/LineHeight") return gAppBookSettings.dLineHeight;
        if (k == "Print/LineHeight") return gPrintLineHeight;
        if (k == "Print/FontSize") return gPrintFontSize;
        if (k == "Print/PrintColor") return gPrintColor;
        if (k == "General/SubmitMethod") return gSubmitMethod;
        if (k == "Options/PrintLabelCount") return LabelCount;
        if (k == "General/DiskIDCounter") return gDiskIDCounter;
        ADD_FAILURE() << "no mirror for " << k.toStdString();
        return 0;
    };
    // A new key in the table needs a branch here and in mirror(); only mirror() reports a missing
    // one.
    auto setMirror = [](const Case& c) {
        const QString k = QString::fromLatin1(c.section) + '/' + c.key;
        if (k == "Options/NextIDUnder") gNextIDUnder = long(c.before);
        if (k == "Appointment/TimeSlot") gAppBookSettings.iTimeSlot = long(c.before);
        if (k == "Appointment/LineHeight") gAppBookSettings.dLineHeight = c.before;
        if (k == "Print/LineHeight") gPrintLineHeight = c.before;
        if (k == "Print/FontSize") gPrintFontSize = long(c.before);
        if (k == "Print/PrintColor") gPrintColor = long(c.before);
        if (k == "General/SubmitMethod") gSubmitMethod = long(c.before);
        if (k == "Options/PrintLabelCount") LabelCount = long(c.before);
        if (k == "General/DiskIDCounter") gDiskIDCounter = long(c.before);
    };
    for (const Case& c : cases) {
        SaveSetting(kApp, c.section, c.key, QString::fromUtf8(c.text));
        // Set right before the load, so a kept value can only be this one. Texts from earlier rows
        // stay in the file and are loaded again, but a row checks just its own mirror.
        setMirror(c);
        LoadAllSettings();
        EXPECT_DOUBLE_EQ(mirror(c), c.after) << c.section << "/" << c.key << " = \"" << c.text << "\"";
    }
}

TEST_F(SettingsTest, TypedHelpersWorkOnTheCurrentSection)
{
    // The typed helpers take no section argument, so this call has to come before them.
    SetSettingsSection("Typed");
    SaveSettingSwitch("On", true);
    SaveSettingSwitch("Off", false);
    SaveSettingNumber("Count", -42);
    EXPECT_EQ(get("Typed", "On"), "1");
    EXPECT_EQ(get("Typed", "Off"), "0");
    EXPECT_EQ(get("Typed", "Count"), "-42");
    // The default is the opposite of the stored value, so the answer must come from the store;
    // "on" also has to find "On".
    EXPECT_TRUE(GetSettingSwitch("on", "0"));
    EXPECT_FALSE(GetSettingSwitch("Off", "1"));
    // For an absent key the default text is judged by the same rule: "1" is on, an empty text is
    // off.
    EXPECT_TRUE(GetSettingSwitch("Missing", "1"));
    EXPECT_FALSE(GetSettingSwitch("Missing", ""));
    SaveSetting(kApp, "Typed", "Yes", "yes");
    EXPECT_FALSE(GetSettingSwitch("Yes", "1"));  // only "1" is on

    struct Case { const char* text; double number; };
    // Blanks are skipped, the leading number is read and its fraction cut toward zero. "1 2 3"
    // gives 123, "7.5.1" stops at the second point and gives 7, and "abc" has no number and gives
    // 0.
    const Case numbers[] = {{" 12.7", 12}, {"-3.9", -3}, {"abc", 0}, {"1 2 3", 123}, {"7.5.1", 7}, {".9", 0}, {"+8x", 8}};
    for (const Case& c : numbers) {
        SaveSetting(kApp, "Typed", "N", c.text);
        EXPECT_DOUBLE_EQ(GetSettingNumber("N", "0"), c.number) << c.text;
    }
    // The default goes through the same cut, so "5.9" becomes 5.
    EXPECT_DOUBLE_EQ(GetSettingNumber("NotStored", "5.9"), 5);
}

TEST_F(SettingsTest, LastDoctorLongerThanThreeIsDropped)
{
    // Both keys get the same four characters, which shows that the length limit applies to
    // LastDoctor alone.
    writeIni("[General]\nLastDoctor=ABCD\nLastDoctorApp=ABCD\n");
    LoadAllSettings();
    EXPECT_EQ(gLastDoctor, "");
    EXPECT_EQ(gLastDoctorApp, "ABCD");
}

TEST_F(SettingsTest, Over70Rule)
{
    // A list written by hand without quotes still reads as the text it is.
    writeIni("[Corvantile]\nO70=1\nO70C=E070A,E071A\nO70P=1\n");
    LoadAllSettings();
    EXPECT_EQ(gOver70AutoCodes, "1");
    EXPECT_EQ(gOver70Codes, "E070A,E071A");
    EXPECT_EQ(gOver70Prompt, "1");
    // QSettings splits an unquoted value at its commas into a list, and a list of two has no plain
    // string form. The store must therefore return the joined text.
    EXPECT_EQ(get("Corvantile", "O70C"), "E070A,E071A");

    SaveSetting(kApp, "Corvantile", "O70", "0");
    // With O70 at "0" the load clears more than the mirror: it also writes an empty O70C and a "0"
    // for O70P over the values stored above.
    LoadAllSettings();
    EXPECT_EQ(gOver70Codes, "");
    EXPECT_EQ(stored("Corvantile/O70C"), "");
    EXPECT_EQ(stored("Corvantile/O70P"), "0");
}

TEST_F(SettingsTest, ChangesMadeOutsideAreSeen)
{
    // This read comes before the file is written, so the store must notice a file that appears
    // afterwards and then one that changes between two reads.
    EXPECT_EQ(get("Options", "Track0"), "<missing>");
    writeIni("[Options]\nTrack0=yes\n");
    EXPECT_EQ(get("Options", "Track0"), "yes");
    writeIni("[Options]\nTrack0=longer text\n");
    EXPECT_EQ(get("Options", "Track0"), "longer text");
}

TEST_F(SettingsTest, FailedWriteReachesTheCaller)
{
    // A folder where the file should be: no write can succeed, even as root.
    QDir().mkpath(iniPath());
    try {
        SaveAllSettings();
        // FAIL returns from the test without throwing, so the handler below sees only what
        // SaveAllSettings throws.
        FAIL() << "the failed write was reported as success";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    // rmdir removes only an empty folder, so the failed save must have left nothing inside it.
    QDir().rmdir(iniPath());
    SaveSetting(kApp, "General", "After", "ok");  // the store recovers once the file can be written
    EXPECT_EQ(stored("General/After"), "ok");
}

TEST_F(SettingsTest, NoApplicationNameIsRefused)
{
    gAppName.clear();
    EXPECT_THROW(SaveSetting(gAppName, "General", "X", "1"), AppError);
    // Reading without a name must throw too, not quietly return a default.
    EXPECT_THROW(GetSetting(QString(), "General", "X"), AppError);
}

// Adds a machine-key file in the form of a registry export to the settings fixture. Its two root
// sections both hold an InstallPath, with different values, so a lookup under the wrong root would
// show.
class MachineKeysTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QDir().mkpath(QFileInfo(MachineKeysFilePath()).absolutePath());
        QFile f(MachineKeysFilePath());
        // A fatal failure during SetUp keeps the test body from running, so no test goes on
        // without this file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The C++ escapes halve on the way to disk: the quoted InstallPath keeps doubled
        // backslashes in the file, and the reader has to undo those.
        f.write("; label programs\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\LabelMaker\\Writer]\n"
                "InstallPath=\"C:\\\\Program Files\\\\Writer\\\\\"\n"
                "Plain=/opt/writer/\n"
                "Version=dword:0000000a\n"
                "Negative=dword:ffffffff\n"
                "Blob=hex:01,02,03\n"
                "@=default text\n"
                "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
                "InstallPath=elsewhere\n");
    }
};

TEST_F(MachineKeysTest, ValuesComeBackByType)
{
    const QString key = QStringLiteral("SOFTWARE\\LabelMaker\\Writer");
    // Text values come back with a NUL as their last character, so an expected text matches only
    // with this appended.
    const QChar nul(0);
    struct Case { const char* name; QVariant expected; };
    // The dword digits are hexadecimal and read as a signed 32-bit number: 0000000a is 10 and
    // ffffffff is -1. An empty name selects the "@" entry, and a hex blob gives an invalid result
    // just like a missing name.
    const Case cases[] = {
        {"InstallPath", QString("C:\\Program Files\\Writer\\") + nul},
        {"installpath", QString("C:\\Program Files\\Writer\\") + nul},
        {"Plain", QString("/opt/writer/") + nul},
        {"Version", QVariant::fromValue<qint32>(10)},
        {"Negative", QVariant::fromValue<qint32>(-1)},
        {"", QString("default text") + nul},
        {"Blob", QVariant()},
        {"Missing", QVariant()},
    };
    for (const Case& c : cases) {
        const QVariant v = GetRegistryValue(HKEY_LOCAL_MACHINE, key, c.name);
        EXPECT_EQ(v.isValid(), c.expected.isValid()) << c.name;
        // Compared separately because QVariant can treat numbers of different types as equal.
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
    // The key path matches without regard to case and may end in a backslash.
    EXPECT_EQ(GetRegistryValue(HKEY_LOCAL_MACHINE, "software\\labelmaker\\writer\\", "Plain"), QString("/opt/writer/") + nul);
    EXPECT_FALSE(GetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", "InstallPath").isValid());
    // Other exists only under the current-user root, so the search must not cross over to it.
    EXPECT_FALSE(GetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", "InstallPath").isValid());
    EXPECT_EQ(GetRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Other", "InstallPath"), QString("elsewhere") + nul);
}

TEST_F(MachineKeysTest, QueryOnAnOpenedKey)
{
    long handle = 0;
    // Asserted because the queries below need an open handle.
    ASSERT_EQ(OpenMachineKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\LabelMaker\\Writer", handle), ERROR_SUCCESS);
    QVariant v = QStringLiteral("stale");
    EXPECT_EQ(QueryRegistryValue(handle, "Version", v), ERROR_SUCCESS);
    EXPECT_EQ(v.toInt(), 10);
    EXPECT_NE(QueryRegistryValue(handle, "Blob", v), ERROR_SUCCESS);
    // v held 10 from the query before, so a failed query must clear the result and not leave the
    // old value behind.
    EXPECT_FALSE(v.isValid());
    EXPECT_EQ(QueryRegistryValue(handle, "Missing", v), ERROR_FILE_NOT_FOUND);
    CloseMachineKey(handle);
    // The variable still holds the old number after closing, but that number no longer opens
    // anything.
    EXPECT_EQ(QueryRegistryValue(handle, "Version", v), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(v.isValid());

    EXPECT_EQ(OpenMachineKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", handle), ERROR_FILE_NOT_FOUND);
    // handle held the closed number until this call, so the 0 shows that a failed open resets it.
    EXPECT_EQ(handle, 0);
    QFile::remove(MachineKeysFilePath());
    // The same value was readable earlier in this test, so it must not be served from memory once
    // the file is gone.
    EXPECT_FALSE(GetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\LabelMaker\\Writer", "Version").isValid());
}

} // namespace
