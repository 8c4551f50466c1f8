// The Reminders page, the new-reminder dialog and the reminder pop-up.
#include "core/Conversions.h"
#include "core/modAlarms.h"
#include "patients/Reminders.h"
#include "patients/frmAlarm.h"
#include "patients/frmPatientsReminders.h"
#include "platform/printer/PrinterBackends.h"
#include "printing/modPrint.h"
#include "tests/patients/PatientsFixture.h"
#include "tests/support/PrintedLayout.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/support/Waits.h"

#include <QFileInfo>
#include <functional>
#include <QProcess>
#include <QRegularExpression>

namespace {

using Box = frmPatients::Box;
using Page = frmPatients::Page;

// Both numbers satisfy the mod 10 check digit: doubling every second digit from the first makes
// 3141592653 add up to 40. Changing the last digit to 4 gives 41, which is why 3141592654 serves
// below as a number that is not valid.
const QString kOntario = QStringLiteral("3141592653");
const QString kOther = QStringLiteral("9876543217");

// The window's processes are fakes here: the reader runs directly.
QString PdfText(const QString& path)
{
    // waitForFinished also returns false when the program could not be started, so a machine
    // without pdftotext yields an empty string here. The tests assert on that first, to tell a
    // missing tool from a wrong print.
    QProcess reader;
    // The final "-" sends the text to standard output instead of a file, and -layout keeps the
    // columns of the page side by side.
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(kGenerousWaitMs) || reader.exitCode() != 0)
        return QString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// Fixture for the page and the pop-up. It pins today to 15 May 2024, writes alarms rows straight
// into the database, and reads back both the grid and the table, so that a test can tell what is
// listed from what is stored.
class RemindersTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // Expected dates throughout rest on this day: the default of the start box and of the
        // dialog, the "t" key, the print date and which reminders are due.
        clock().setNow(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
    }
    void TearDown() override
    {
        // The printer contexts and the alarm window hook are globals that outlive a test. They are
        // cleared before the base fixture goes down, so that the next test does not print to this
        // one's PDF or raise its pop-up.
        PrinterSetupDC.reset();
        PrnDC.reset();
        SetAlarmWindow({});
        PatientsTest::TearDown();
    }
    // One alarms row; a null date as "Null".
    static void addAlarm(const QString& first, const QString& next, int kind, int size, const QString& health,
                         const QString& message)
    {
        // Turns 2024/5/20 into the SQL literal #2024/5/20#, while Null must stay bare to be read
        // as the keyword.
        const auto date = [](const QString& d) {
            return d == QLatin1String("Null") ? d : QLatin1Char('#') + d + QLatin1Char('#');
        };
        // The message and the health number travel as parameters, so quotes, line breaks and
        // pattern characters in a test message reach the table unescaped. With dbFailOnError a
        // rejected row raises an error and does not just go missing.
        gMainDb->Execute(QStringLiteral("Insert Into alarms (FirstDate, AlarmDate, IncType, IncSize, HealthNum, "
                                        "Message) Values (") +
                             date(first) + QStringLiteral(", ") + date(next) + QStringLiteral(", ?, ?, ?, ?)"),
                         QVariantList{kind, size, health, message}, dao::dbFailOnError);
    }
    // The page with the health-number box and the date boxes as given.
    frmPatients& reminders(const QString& health, const QString& start, const QString& end)
    {
        // ClearPage comes before the boxes are filled, and LoadReminders is called outright at the
        // end, so the list reflects the three given texts whether or not the tab change has
        // already loaded it.
        frmPatients& f = open();
        f.ClearPage();
        f.txtFields[Box::boxHealthNum].SetText(health);
        f.txtRemStart->SetText(start);
        f.txtRemEnd->SetText(end);
        f.tabPatient.SetTab(Page::pageReminders);
        f.LoadReminders();
        return f;
    }
    static std::vector<QStringList> rows(const frmPatients& f) { return gridTexts(*f.gridReminders); }
    static QStringList messages(const frmPatients& f)
    {
        QStringList texts;
        // The columns are first date, schedule, next date and message, so index 3 is the text as
        // the grid shows it, with line breaks already replaced.
        for (const QStringList& row : rows(f))
            texts << row[3];
        return texts;
    }
    // Sorted by message so that expectations do not depend on the order of insertion; a leading
    // ">" sorts ahead of the letters.
    static QStringList stored() { return column(QStringLiteral("Select Message From alarms Order By Message")); }
    static QString date(int y, int m, int d) { return FormatShortDate(QDate(y, m, d)); }
    // Deletes the reminder on grid row `row`, answering the question.
    void deleteRow(frmPatients& f, int row, int answer = vbYes)
    {
        // Grid rows count from 1 because row 0 is the heading, whereas messages() counts from 0:
        // row 4 here is messages(f)[3].
        f.gridReminders->SetRow(row);
        // The answer has to be queued first, since the question is asked and answered inside the
        // click.
        dialogs->answer(answer);
        f.cmdDeleteReminder_Click();
    }
};

TEST(ReminderTexts, ScheduleAndListMessage)
{
    // Kinds run from -1 for once through 0 days, 1 weeks and 2 months to 3 years. An unknown kind
    // such as 7, or a null one, gives no unit and leaves the trailing space, as in "Every 3 ".
    const struct {
        QVariant kind, size;
        const char* text;
    } cases[] = {
        {-1, 0, "Once"},           {1, 2, "Every 2 weeks"},  {0, 1, "Every 1 days"}, {2, 6, "Every 6 months"},
        {3, 1, "Every 1 years"},   {7, 3, "Every 3 "},       {QVariant(), 4, "Every 4 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReminderScheduleText(c.kind, c.size), QString::fromLatin1(c.text)) << c.text;
    // Each control character becomes one space, so the pair CR LF turns into two spaces and the
    // tab into one.
    EXPECT_EQ(ReminderListMessage(QStringLiteral("Call\r\nback\tsoon")), QStringLiteral("Call  back soon"));
}

TEST_F(RemindersTest, ListFollowsTheHealthNumberAndTheDateBoxes)
{
    addAlarm("2024/5/20", "2024/5/20", -1, 0, kOntario, "Mine later");
    addAlarm("2024/5/1", "2024/6/1", 2, 1, kOntario, "Mine monthly");
    // A null next date marks a one-time reminder that has been raised already. The cases with a
    // usable date leave it out, those without one keep it.
    addAlarm("2024/4/1", "Null", -1, 0, kOntario, "Mine raised");
    addAlarm("2024/5/2", "2024/5/16", 1, 2, kOther, "Other patient");
    // Health number "0" marks a general reminder, belonging to no patient. It also has the
    // earliest first date, so it heads the unfiltered list.
    addAlarm("2024/3/1", "2024/5/30", 0, 1, "0", "General\r\nsecond line");

    // The date boxes work on the next date, while the order follows the first date. With 15 to 31
    // May, "Mine later" (20 May) is listed and "Mine monthly" (1 June) falls out, though its first
    // date is the earlier of the two.
    const struct {
        QString health, start, end;
        QStringList listed;
    } cases[] = {
        // Both boxes empty: every reminder of every patient, by first date.
        {kOntario, "", "", {"General  second line", "Mine raised", "Mine monthly", "Other patient", "Mine later"}},
        {"", "", "", {"General  second line", "Mine raised", "Mine monthly", "Other patient", "Mine later"}},
        // A start date: this number's, not yet raised, due on or after it.
        {kOntario, date(2024, 5, 15), "", {"Mine monthly", "Mine later"}},
        {kOntario, date(2024, 5, 15), date(2024, 5, 31), {"Mine later"}},
        {kOntario, "", date(2024, 5, 31), {"Mine later"}},
        // Not a date: only the health number counts.
        {kOntario, "x", "", {"Mine raised", "Mine monthly", "Mine later"}},
        // No valid Ontario number: nothing, even with rows under "0".
        {"", date(2024, 1, 1), "", {}},
        {"0", "x", "", {}},
        {"3141592654", date(2024, 1, 1), "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.health + "|" + c.start + "|" + c.end).toStdString());
        frmPatients& f = reminders(c.health, c.start, c.end);
        EXPECT_EQ(messages(f), c.listed);
        // The grid and the label replace each other: an empty result hides the grid and shows the
        // label.
        EXPECT_EQ(f.gridReminders->isVisible(), !c.listed.isEmpty());
        EXPECT_EQ(f.lblReminders->isVisible(), c.listed.isEmpty());
    }

    // The last case above left the list empty, so it is loaded again without limits to look at
    // whole rows.
    frmPatients& f = reminders(kOntario, "", "");
    const std::vector<QStringList> all = rows(f);
    EXPECT_EQ(all[0], (QStringList{date(2024, 3, 1), "Every 1 days", date(2024, 5, 30), "General  second line"}));
    // A null next date shows as an empty cell, and kind -1 as "Once" whatever its size.
    EXPECT_EQ(all[1], (QStringList{date(2024, 4, 1), "Once", "", "Mine raised"}));
    EXPECT_EQ(all[3][1], "Every 2 weeks");
}

TEST_F(RemindersTest, TheTabListsAndAHealthNumberTypedBeforeAnyPatientCounts)
{
    addAlarm("2024/5/20", "2024/5/20", -1, 0, kOntario, "Typed number's");
    frmPatients& f = open();
    f.ClearPage();
    f.txtFields[Box::boxHealthNum].SetText(kOntario);
    EXPECT_EQ(f.txtRemStart->Text(), date(2024, 5, 15));  // today, from the load
    // LoadReminders is not called here, so changing the tab must fill the list by itself. The
    // start box holds 15 May, and the reminder due on 20 May passes it.
    f.tabPatient.SetTab(Page::pageReminders);
    EXPECT_EQ(messages(f), QStringList{"Typed number's"});
    EXPECT_TRUE(f.cmdNewReminder.isVisible());
}

TEST_F(RemindersTest, DeleteTakesExactlyTheChosenRow)
{
    // Two identical rows, a look-alike of another patient with the same first
    // date, and messages the old pattern search mangled.
    addAlarm("2024/5/1", "2024/6/1", -1, 0, kOntario, "Twin");
    addAlarm("2024/5/1", "2024/6/1", -1, 0, kOntario, "Twin");
    // The two spaces are typed here, while the next row gets its two from a line break. Once
    // listed the messages have the same shape, so shown text alone does not say what is stored.
    addAlarm("2024/5/2", "2024/6/1", -1, 0, kOther, "Call  A");
    addAlarm("2024/5/2", "2024/6/1", -1, 0, kOntario, "Call\r\nB");
    addAlarm("2024/5/3", "2024/6/1", -1, 0, kOntario, ">O'Brien [x]* #1");

    frmPatients& f = reminders(kOntario, "", "");
    // Ordered by first date: the twins of 1 May, the two calls of 2 May, then 3 May. The row
    // numbers used below count down this list.
    ASSERT_EQ(messages(f), (QStringList{"Twin", "Twin", "Call  A", "Call  B", ">O'Brien [x]* #1"}));
    // Row 4 is "Call  B", stored with CR LF. Finding it takes more than a comparison with the text
    // in the grid.
    deleteRow(f, 4);
    EXPECT_EQ(stored(), (QStringList{">O'Brien [x]* #1", "Call  A", "Twin", "Twin"}));
    EXPECT_EQ(dialogs->last().text, "Are you sure?");
    EXPECT_EQ(dialogs->last().title, "Confirm Delete");
    EXPECT_EQ(dialogs->last().flags, vbYesNo | vbQuestion);

    // The list has been reloaded and row 2 is the second twin. Its equal in row 1 must survive, so
    // a delete by matching contents alone would take one row too many.
    deleteRow(f, 2);
    EXPECT_EQ(stored(), (QStringList{">O'Brien [x]* #1", "Call  A", "Twin"}));
    EXPECT_EQ(messages(f), (QStringList{"Twin", "Call  A", ">O'Brien [x]* #1"}));

    // Three rows are left and the last holds a quote, brackets, an asterisk and a number sign,
    // characters with a meaning in SQL text or in patterns.
    deleteRow(f, 3);
    EXPECT_EQ(stored(), (QStringList{"Call  A", "Twin"}));
}

TEST_F(RemindersTest, DeleteAsksFirstAndTakesNothingElse)
{
    addAlarm("2024/5/1", "2024/6/1", -1, 0, kOntario, "Keep");
    frmPatients& f = reminders(kOntario, "", "");

    // No: the table and the list stay as they were.
    addAlarm("2024/5/2", "2024/6/1", -1, 0, kOntario, "Added meanwhile");
    // The second row was added behind the list's back. It is in the table but not in the grid
    // afterwards, which shows that answering No does not even reload.
    deleteRow(f, 1, vbNo);
    EXPECT_EQ(stored(), (QStringList{"Added meanwhile", "Keep"}));
    EXPECT_EQ(messages(f), QStringList{"Keep"});

    // Deleted by another workstation, its row number then taken by a new
    // reminder: nothing is deleted and nothing said.
    exec(QStringLiteral("Delete From alarms"));
    // Same dates, schedule and number as the row listed, with only the message different. The
    // delete must notice that the record is no longer the one the user chose.
    addAlarm("2024/5/1", "2024/6/1", -1, 0, kOntario, "New one");
    dialogs->clear();
    deleteRow(f, 1);
    // One entry means the confirmation was asked and no error or notice followed it. The list is
    // still reloaded, so the new reminder appears.
    EXPECT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(stored(), QStringList{"New one"});
    EXPECT_EQ(messages(f), QStringList{"New one"});

    // Nothing listed: no question.
    exec(QStringLiteral("Delete From alarms"));
    f.LoadReminders();
    dialogs->clear();
    f.cmdDeleteReminder_Click();
    EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(RemindersTest, DateBoxKeys)
{
    addAlarm("2024/5/1", "2024/5/20", -1, 0, kOntario, "Due");
    frmPatients& f = reminders(kOntario, "", "");
    // The handlers take the key by reference and set it to 0 to swallow it. The lambda returns
    // what is left, so 0 means handled and the key itself means it goes on to the box.
    const auto press = [&f](bool start, short key) {
        if (start)
            f.txtRemStart_KeyPress(key);
        else
            f.txtRemEnd_KeyPress(key);
        return key;
    };

    // Typed as eight digits year first, Enter fixes the text and reloads.
    f.txtRemEnd->SetText("20240501");
    // Swapping the stored row makes a reload visible: the list still shows "Due" until Enter reads
    // the table again. "Earlier", next due on 20 April, lies within the new end of 1 May.
    exec(QStringLiteral("Delete From alarms"));
    addAlarm("2024/4/1", "2024/4/20", -1, 0, kOntario, "Earlier");
    EXPECT_EQ(press(false, 13), 0);
    EXPECT_EQ(f.txtRemEnd->Text(), "2024/05/01");
    EXPECT_EQ(messages(f), QStringList{"Earlier"});

    // The start after the end: refused in either box, the list unchanged.
    f.txtRemStart->SetText(date(2024, 5, 2));
    // With the table emptied, any reload would clear the list. "Earlier" staying on show proves
    // that the refusal stops before the query.
    exec(QStringLiteral("Delete From alarms"));
    for (bool start : {true, false}) {
        dialogs->clear();
        press(start, 13);
        ASSERT_EQ(dialogs->messages(), QStringList{"Start date cannot be later than end date."});
        EXPECT_EQ(dialogs->last().title, "Error");
        EXPECT_EQ(dialogs->last().icon(), vbExclamation);
        EXPECT_EQ(messages(f), QStringList{"Earlier"});
    }

    // A start that is no date: Enter in it is refused, Enter in the end box
    // checks no order and reloads.
    f.txtRemStart->SetText("q");
    dialogs->clear();
    press(true, 13);
    EXPECT_EQ(dialogs->messages(), QStringList{"Invalid Start Date."});
    dialogs->clear();
    // The end box still holds a valid date, and with "q" as start there is no order to check. The
    // reload then finds the emptied table and the list clears.
    press(false, 13);
    EXPECT_TRUE(dialogs->asked().empty());
    EXPECT_TRUE(messages(f).isEmpty());

    // An empty box reloads at once; "t" gives today, "+" the next day.
    f.txtRemStart->SetText(QString());
    // Enter in the empty start box does not check the end box. The end text is no date, so the
    // list falls back to the health number alone and "Back" is found.
    f.txtRemEnd->SetText("Nonsense");
    addAlarm("2024/4/1", "2024/4/20", -1, 0, kOntario, "Back");
    press(true, 13);
    EXPECT_EQ(messages(f), QStringList{"Back"});
    EXPECT_EQ(press(true, 't'), 0);
    EXPECT_EQ(f.txtRemStart->Text(), date(2024, 5, 15));
    EXPECT_EQ(press(true, '+'), 0);
    EXPECT_EQ(f.txtRemStart->Text(), date(2024, 5, 16));
    // Keys without a meaning for the date pass through unchanged.
    EXPECT_EQ(press(false, 'x'), 'x');
}

// --- the new-reminder dialog -------------------------------------------------------

class NewReminderTest : public RemindersTest {
protected:
    // Kept as raw variants, so each test converts a field itself and compares the stored value,
    // not a formatted one.
    struct Stored {
        QVariant first, next, kind, size, health, message;
    };
    static std::vector<Stored> storedRows()
    {
        std::vector<Stored> rows;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FirstDate, AlarmDate, IncType, IncSize, HealthNum, "
                                                        "Message From alarms"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({rs->Fields(0), rs->Fields(1), rs->Fields(2), rs->Fields(3), rs->Fields(4),
                            rs->Fields(5)});
        return rows;
    }
    // Opens the dialog from the page; fill types into it and presses Save.
    // Whether the dialog was still shown after the press.
    bool newReminder(frmPatients& f, const std::function<void(frmPatientsReminders&)>& fill)
    {
        bool stayed = false;
        // The runner is called in place of the modal loop, so fill, Save and Cancel all happen
        // inside cmdNewReminder_Click below and the test does not block.
        SetModalFormRunner([&](Form& form) {
            // The cast is unchecked; it holds because the click opens this dialog and no other
            // modal form.
            auto& d = static_cast<frmPatientsReminders&>(form);
            fill(d);
            d.cmdSave_Click();
            // Has to be read before Cancel, which closes the dialog and would make a refused save
            // look like an accepted one.
            stayed = d.isVisible() && d.Loaded();
            if (stayed)
                d.cmdCancel_Click();
        });
        f.cmdNewReminder_Click();
        // The runner captures locals of this function by reference, so it must not stay installed
        // after the return.
        SetModalFormRunner(nullptr);
        return stayed;
    }
    frmPatients& patientShown(const QString& health, const QString& province = QStringLiteral("ON"))
    {
        // The values are spliced into SQL text, hence the doubled quote: the stored surname is
        // O'Hara.
        addPatient(7, "Ann", "O''Hara",
                   QStringLiteral("HealthNum='%1';VersionCode='AB';DOB=#1980/2/3#;HPhone='416 555 0101';"
                                  "WPhone='416 555 0202';Province='%2'")
                       .arg(health, province));
        frmPatients& f = open();
        f.ClearPage();
        // Typing the number and pressing OK brings up patient 7, as a user would, so the dialog
        // finds a patient on the page and not just a number in a box.
        f.txtFields[Box::boxPatientID].SetText("7");
        f.cmdOK_Click();
        f.tabPatient.SetTab(Page::pageReminders);
        return f;
    }
};

TEST(NewReminderChecks, ProblemsCollectedInOrder)
{
    // The check takes plain values, so it runs without a window. It collects the problems in the
    // order message, date, interval and does not stop at the first; a message of blanks counts as
    // empty.
    NewReminderEntry e;
    e.message = "   ";
    e.every = true;
    e.amount = "0";
    e.unit = "weeks";
    EXPECT_EQ(NewReminderProblems(e),
              (QStringList{"Please enter a message for this reminder.", "Please enter the reminder date.",
                           "Every 0 (zero) weeks is not valid, please type a number greater than one, or use "
                           "'Once' for one time reminders."}));
    // Exactly 200 characters is the upper limit and an interval of 1 is the lower one. Both are
    // accepted; the next step adds one character to reach 201.
    e.message = QString(200, 'x');
    e.date = "2024/5/15";
    e.amount = "1";
    EXPECT_TRUE(NewReminderProblems(e).isEmpty());
    e.amount = "";
    e.date = "2024/13/45";
    e.message += 'x';
    EXPECT_EQ(NewReminderProblems(e),
              (QStringList{"The message is too long (201 characters). Please enter a shorter one up to 200 "
                           "characters.",
                           "Invalid reminder date.",
                           "Please enter a positive integer number for reminder interval. (Every... nn weeks)"}));
    e.amount = "x1";
    EXPECT_EQ(NewReminderProblems(e).last(),
              "Please enter a positive integer number for reminder interval. (Every... nn weeks)");
    // With a one-time reminder the interval is not looked at, so the "x1" still in the amount box
    // is no longer reported.
    e.every = false;
    e.message = QString(150, 'x');
    // The block put before the message uses up the same 200 characters: 150 + 51 makes 201, and
    // 200 - 51 leaves the 149 named in the text.
    e.blockLength = 51;
    EXPECT_EQ(NewReminderProblems(e),
              (QStringList{"The message is too long (201 characters with the patient's name and phones). Please "
                           "enter a shorter one up to 149 characters.",
                           "Invalid reminder date."}));
}

TEST(NewReminderChecks, SentenceCapitals)
{
    // A sentence starts in an empty or blank text, or after a full stop, question mark or
    // exclamation mark, with or without spaces behind it.
    for (const char* before : {"", "   ", "Done.", "Really? ", "Now!  "})
        EXPECT_TRUE(ReminderStartsSentence(QString::fromLatin1(before))) << before;
    // An ordinary word before the cursor starts none, nor does the inner stop of "e.g", and a line
    // break does not begin a sentence by itself.
    for (const char* before : {"Call", "Call ", "e.g", "Line\r\n"})
        EXPECT_FALSE(ReminderStartsSentence(QString::fromLatin1(before))) << before;
}

TEST_F(NewReminderTest, DefaultsStoreAOneTimeReminderForToday)
{
    frmPatients& f = reminders("", "", "");
    const bool stayed = newReminder(f, [](frmPatientsReminders& d) {
        EXPECT_EQ(d.txtDate.Text(), date(2024, 5, 15));
        EXPECT_TRUE(d.optAlarmSchedule[0]->isChecked());
        EXPECT_EQ(d.txtIntervalAmount.Text(), "6");
        EXPECT_EQ(d.txtInterval.Text(), "months");
        // Angle bracket, apostrophe and double quotes must come back from the table exactly as
        // typed, neither taken as markup nor ending an SQL string.
        d.txtMessage.setPlainText("<Ask about O'Brien's \"results\"");
    });
    EXPECT_FALSE(stayed);
    const std::vector<Stored> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(ToDate(rows[0].first), QDate(2024, 5, 15));
    EXPECT_EQ(ToDate(rows[0].next), QDate(2024, 5, 15));
    EXPECT_EQ(rows[0].kind.toInt(), -1);
    // The amount box showed 6 all along, but for a one-time reminder the size is stored as 0.
    EXPECT_EQ(rows[0].size.toInt(), 0);
    EXPECT_EQ(rows[0].health.toString(), "0");
    EXPECT_EQ(rows[0].message.toString(), "<Ask about O'Brien's \"results\"");
    // The list was loaded again after the dialog, on the Reminders page.
    EXPECT_EQ(messages(f), QStringList{"<Ask about O'Brien's \"results\""});
    EXPECT_EQ(f.iOpeningPage, long(Page::pageReminders));
}

TEST_F(NewReminderTest, SchedulesAndUnitKeys)
{
    frmPatients& f = reminders("", "", "");
    newReminder(f, [](frmPatientsReminders& d) {
        d.txtMessage.setPlainText("Weekly");
        float x = 0, y = 0;
        short button = 1, shift = 0;
        // Nothing else in this dialog chooses the repeating schedule. Without the click's effect
        // the row would be stored as kind -1.
        d.txtIntervalAmount_MouseDown(button, shift, x, y);  // a click in the number chooses "Every"
        d.txtIntervalAmount.SetText("2");
        short key = 'w';
        d.txtInterval_KeyPress(key);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(d.txtInterval.Text(), "weeks");
        // A letter that stands for no unit leaves the chosen one in place.
        key = 'q';
        d.txtInterval_KeyPress(key);
        EXPECT_EQ(d.txtInterval.Text(), "weeks");
    });
    newReminder(f, [](frmPatientsReminders& d) {
        d.txtMessage.setPlainText("Half-yearly");
        d.optAlarmSchedule[1]->setChecked(true);
        // The leading zero is dropped on saving: "06" with the untouched unit "months" gives kind
        // 2 and size 6.
        d.txtIntervalAmount.SetText("06");
    });
    newReminder(f, [](frmPatientsReminders& d) {
        d.txtMessage.setPlainText("Daily");
        d.optAlarmSchedule[1]->setChecked(true);
        d.txtIntervalAmount.SetText("1");
        // The unit letters work in either case, so a capital D gives days, kind 0.
        short key = 'D';
        d.txtInterval_KeyPress(key);
        d.txtDate.SetText("2024/6/1");
    });
    const std::vector<Stored> rows = storedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ((std::pair{rows[0].kind.toInt(), rows[0].size.toInt()}), (std::pair{1, 2}));
    EXPECT_EQ((std::pair{rows[1].kind.toInt(), rows[1].size.toInt()}), (std::pair{2, 6}));
    EXPECT_EQ((std::pair{rows[2].kind.toInt(), rows[2].size.toInt()}), (std::pair{0, 1}));
    EXPECT_EQ(ToDate(rows[2].first), QDate(2024, 6, 1));
}

TEST_F(NewReminderTest, RefusedEntriesKeepTheDialogOpen)
{
    frmPatients& f = reminders("", "", "");
    const bool stayed = newReminder(f, [](frmPatientsReminders& d) {
        // The message is left empty too, which makes three problems at once: no message, no date
        // and an interval of zero.
        d.txtDate.SetText(QString());
        d.optAlarmSchedule[1]->setChecked(true);
        d.txtIntervalAmount.SetText("0");
    });
    EXPECT_TRUE(stayed);
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_EQ(dialogs->last().title, "Error");
    EXPECT_EQ(dialogs->last().icon(), vbExclamation);
    // All three problems come in a single box, one to a line, so splitting at the line breaks
    // gives three parts.
    EXPECT_EQ(dialogs->last().text.split("\r\n").size(), 3);
    EXPECT_TRUE(storedRows().empty());

    // 200 characters without a patient block are stored.
    dialogs->clear();
    // The page has no patient, so nothing is put before the message and all 200 characters are
    // free.
    EXPECT_FALSE(newReminder(f, [](frmPatientsReminders& d) { d.txtMessage.setPlainText(QString(200, 'y')); }));
    EXPECT_EQ(storedRows().size(), 1u);
}

TEST_F(NewReminderTest, APatientWithAnOntarioNumberIsNamedInTheMessage)
{
    frmPatients& f = patientShown(kOntario);
    // The block names the patient, the number with its version code, the birth date and both
    // phones, and ends with an empty line before the typed text. Its line breaks count towards the
    // 200 characters.
    const QString block = "O'Hara, Ann (" + kOntario + "AB) " + date(1980, 2, 3) +
                          "\r\nHPhone: 416 555 0101 WPhone: 416 555 0202\r\n\r\n";
    EXPECT_FALSE(newReminder(f, [](frmPatientsReminders& d) { d.txtMessage.setPlainText("Recall\nfor bloods"); }));
    std::vector<Stored> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].health.toString(), kOntario);
    // The edit box separates lines with LF alone; the stored text has CR LF.
    EXPECT_EQ(rows[0].message.toString(), block + "Recall\r\nfor bloods");

    // Block and message together over 200: refused, the dialog stays, nothing stored.
    dialogs->clear();
    // Worked out from the block, because its length depends on how the short date is written. One
    // character more than this gives 201 and is refused, exactly this many gives 200 and is
    // stored.
    const int room = 200 - int(block.size());
    EXPECT_TRUE(newReminder(f, [room](frmPatientsReminders& d) { d.txtMessage.setPlainText(QString(room + 1, 'z')); }));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith("The message is too long (201 characters"));
    EXPECT_EQ(storedRows().size(), 1u);
    EXPECT_FALSE(newReminder(f, [room](frmPatientsReminders& d) { d.txtMessage.setPlainText(QString(room, 'z')); }));
    EXPECT_EQ(storedRows().size(), 2u);
}

TEST_F(NewReminderTest, ANumberNotOfOntarioGivesAGeneralReminder)
{
    // Without an Ontario number the reminder is stored under "0" and the text gets no patient
    // block, although a patient is on the page.
    frmPatients& f = patientShown("1234567", "BC");
    newReminder(f, [](frmPatientsReminders& d) { d.txtMessage.setPlainText("Bare"); });
    const std::vector<Stored> rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].health.toString(), "0");
    EXPECT_EQ(rows[0].message.toString(), "Bare");
}

TEST_F(NewReminderTest, AFailedInsertSaysSoAndKeepsWhatWasTyped)
{
    frmPatients& f = reminders("", "", "");
    exec(QStringLiteral("Drop Table alarms"));
    // The message column now holds 5 characters. The 16 typed ones pass the dialog's own limit of
    // 200, so the failure comes from the database and not from the checks.
    exec(QStringLiteral("Create Table alarms (FirstDate DateTime, AlarmDate DateTime, IncType Short, IncSize Short, "
                        "HealthNum Text(10), Message Text(5))"));
    QString kept;
    // Set up by hand because newReminder presses Cancel before a test could read the text. The box
    // is read between Save and Cancel, and an empty string would mean that the dialog had closed.
    SetModalFormRunner([&](Form& form) {
        auto& d = static_cast<frmPatientsReminders&>(form);
        d.txtMessage.setPlainText("Longer than five");
        d.cmdSave_Click();
        kept = d.isVisible() ? d.txtMessage.toPlainText() : QString();
        d.cmdCancel_Click();
    });
    f.cmdNewReminder_Click();
    EXPECT_EQ(kept, "Longer than five");
    ASSERT_EQ(dialogs->asked().size(), 1u);
    EXPECT_TRUE(dialogs->last().text.startsWith("Save Reminder failed "));
    // The error text ends with the statement, its values still shown as question marks.
    EXPECT_TRUE(dialogs->last().text.endsWith("\r\nInsert Into alarms (FirstDate, AlarmDate, IncType, IncSize, "
                                              "HealthNum, Message) Values (?, ?, ?, ?, ?, ?)"));
    EXPECT_TRUE(storedRows().empty());
}

// --- prints and the pop-up --------------------------------------------------------------

TEST_F(RemindersTest, ListPrintsToPdf)
{
    addAlarm("2024/5/1", "2024/5/20", -1, 0, kOntario, "Recall for bloods");
    addAlarm("2024/5/2", "2024/5/21", 2, 6, kOntario, "Six-monthly check-up with a longer message that wraps "
                                                      "inside its column on the printed page");
    addAlarm("2024/5/3", "2024/5/22", 1, 2, kOntario, "Second line\r\nhere");
    const QString file = path(QStringLiteral("reminders.pdf"));
    // Must be in place before the print button is pressed, since it directs the print into this
    // file.
    PrinterSetupDC = CreatePdfPrinterDC(file);
    // The next dates are 20, 21 and 22 May, all within the range, which gives the count of 3 at
    // the foot.
    frmPatients& f = reminders(kOntario, date(2024, 5, 15), date(2024, 5, 31));
    f.cmdPrint_Click();
    const QString text = PdfText(file);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (const QString& expected :
         {QStringLiteral("Reminders"), QStringLiteral("Print Date: ") + QLocale().toString(QDate(2024, 5, 15),
                                                                                              QLocale::LongFormat),
          "Between " + date(2024, 5, 15) + " and " + date(2024, 5, 31), QStringLiteral("First Date"),
          QStringLiteral("Schedule"), QStringLiteral("Next Date"), QStringLiteral("Message"),
          QStringLiteral("Recall for bloods"), QStringLiteral("Every 6 months"),
          QStringLiteral("3 reminder(s).")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The message has a line break here, and the extracted text may put any white space between
    // the two parts.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Second line\\s+here"))));
    EXPECT_FALSE(text.contains(QStringLiteral("Page 1")));
    // Set CV_KEEP_PDF to a folder to look at the print afterwards. QFile::copy does not overwrite,
    // so an earlier copy there stays as it is.
    if (qEnvironmentVariableIsSet("CV_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("CV_KEEP_PDF") + "/reminders.pdf");

    // Nothing listed, nothing printed.
    const QString none = path(QStringLiteral("none.pdf"));
    PrinterSetupDC = CreatePdfPrinterDC(none);
    // The dates are still in their boxes, so without a valid number the list comes out empty, and
    // printing must not even create the file.
    f.txtFields[Box::boxHealthNum].SetText(QString());
    f.LoadReminders();
    f.cmdPrint_Click();
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(RemindersTest, RangeLineOfThePrint)
{
    // Due on 20 May, so it is listed in all three cases; an empty list would print nothing and
    // there would be no line to check.
    addAlarm("2024/5/1", "2024/5/20", -1, 0, kOntario, "R");
    // One empty box gives "After" or "Before". Text in both gives "Between" with the texts as
    // typed, even where one of them is no date.
    const struct {
        QString start, end, line;
    } cases[] = {
        {"2024/5/15", "", "After 2024/5/15"},
        {"", "2024/5/31", "Before 2024/5/31"},
        {"x", "2024/5/31", "Between x and 2024/5/31"},
    };
    for (const auto& c : cases) {
        // The first five letters, "After", "Befor" and "Betwe", differ, so each case gets a file
        // of its own.
        const QString file = path(c.line.left(5) + QStringLiteral(".pdf"));
        PrinterSetupDC = CreatePdfPrinterDC(file);
        frmPatients& f = reminders(kOntario, c.start, c.end);
        f.cmdPrint_Click();
        EXPECT_TRUE(PdfText(file).contains(c.line)) << c.line.toStdString();
    }
}

TEST_F(RemindersTest, PopUpShowsDueRemindersAndHighlightsItsArrows)
{
    // Connects the check for due reminders with the real window; TearDown takes the connection
    // away again.
    SetAlarmWindow(ShowAlarmWindow);
    addAlarm("2024/5/15", "2024/5/15", -1, 0, kOntario, "Flu shot");
    CheckAlarms();
    ASSERT_TRUE(IsLoaded<frmAlarm>());
    frmAlarm& a = FormInstance<frmAlarm>();
    EXPECT_TRUE(a.isVisible());
    // Just the start is compared, so whatever the window puts after the message does not matter
    // here.
    EXPECT_TRUE(a.txtMessage.toPlainText().startsWith("Flu shot"));
    EXPECT_TRUE(a.txtMessage.isReadOnly());
    EXPECT_EQ(a.lblPage.text(), "Page 1 out of 1");
    ASSERT_NE(a.findChild<QLabel*>("lblSidebar"), nullptr);
    EXPECT_EQ(a.findChild<QLabel*>("lblSidebar")->text(), " Reminder");
    // Every control inside the window once the strip has moved them.
    for (QWidget* w : {static_cast<QWidget*>(&a.lblHeader), static_cast<QWidget*>(&a.lblBorder),
                       static_cast<QWidget*>(&a.txtMessage), static_cast<QWidget*>(&a.cmdPrint),
                       static_cast<QWidget*>(&a.cmdClose)})
        EXPECT_TRUE(a.rect().contains(w->geometry())) << w->objectName().toStdString();

    // A copy of the picture at rest, against which the highlighted and the restored arrow are
    // compared.
    const QImage plainLeft = a.imgArrow[0]->pixmap().toImage();
    EXPECT_EQ(plainLeft.size(), QSize(48, 24));
    EXPECT_EQ(a.HighlightedArrow(), -1);
    a.imgArrow_MouseMove(0);  // the very first hover highlights
    EXPECT_EQ(a.HighlightedArrow(), 0);
    EXPECT_NE(a.imgArrow[0]->pixmap().toImage(), plainLeft);
    // No clearing in between: moving to one arrow has to restore the other by itself, or both
    // would stay lit.
    a.imgArrow_MouseMove(1);  // straight on to the right arrow
    EXPECT_EQ(a.HighlightedArrow(), 1);
    EXPECT_EQ(a.imgArrow[0]->pixmap().toImage(), plainLeft);
    a.ClearArrowHighlight();  // over the message box
    EXPECT_EQ(a.HighlightedArrow(), -1);

    // Close hides; the next due reminder comes in the same window.
    a.cmdClose_Click();
    EXPECT_FALSE(a.isVisible());
    addAlarm("2024/5/15", "2024/5/15", -1, 0, kOntario, "Second");
    CheckAlarms();
    // The address is compared to show that the window was hidden and used again, not destroyed and
    // rebuilt; the reference taken earlier is still good.
    EXPECT_EQ(&FormInstance<frmAlarm>(), &a);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(a.txtMessage.toPlainText().startsWith("Second"));
}

TEST_F(RemindersTest, PopUpPrintsToPdf)
{
    // The window is created directly and its text set by hand, so this test needs neither a stored
    // reminder nor a check for due ones.
    frmAlarm& a = FormInstance<frmAlarm>();
    const QString file = path(QStringLiteral("reminder.pdf"));
    PrinterSetupDC = CreatePdfPrinterDC(file);
    a.txtMessage.setPlainText("Call Mrs. Lee about her results\r\n\r\n(Next reminder date is 2024/5/22)\r\n\r\n"
                              "Flu shot\r\n\r\n(This is a one time reminder.)");
    a.cmdPrint_Click();
    const QString text = PdfText(file);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (const QString& expected :
         {QStringLiteral("Reminder"), QStringLiteral("Date: ") + QLocale().toString(QDate(2024, 5, 15),
                                                                                      QLocale::LongFormat),
          QStringLiteral("Message:"), QStringLiteral("Call Mrs. Lee about her results"),
          QStringLiteral("(Next reminder date is 2024/5/22)"), QStringLiteral("(This is a one time reminder.)"),
          QStringLiteral("Page 1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The bold setting is shared by all printing, so the print has to switch it off again when it
    // is done.
    EXPECT_FALSE(PrnBold);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(kGenerousWaitMs));
    const QString properties = QString::fromUtf8(info.readAllStandardOutput());
    // The line end right after the word keeps a longer title, such as "Reminders", from matching.
    EXPECT_TRUE(properties.contains(QRegularExpression(QStringLiteral("Title: +Reminder\\n"))))
        << "what a PDF file of it is named by\n" << properties.toStdString();
    if (qEnvironmentVariableIsSet("CV_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("CV_KEEP_PDF") + "/reminder.pdf");

    // An empty message: the title, the date and "Message:" all the same.
    const QString empty = path(QStringLiteral("empty.pdf"));
    PrinterSetupDC = CreatePdfPrinterDC(empty);
    a.txtMessage.clear();
    a.cmdPrint_Click();
    EXPECT_TRUE(PdfText(empty).contains(QStringLiteral("Message:")));
}

TEST_F(RemindersTest, TheListAndThePopUpKeepLongMessagesApartAndTheirDatesWhole)
{
    InstalledRecordingPrinter printer;
    // Text is measured with real fonts, so wrapping and overlaps follow from true widths and not
    // from a nominal size per character.
    printer.recorder->setMeasuresWithFonts(true);
    // The longest message the column holds, in words and in one unbroken run.
    const QString words = QStringLiteral("Recall for a repeat of the fasting blood sugar and the lipid profile, then "
                                         "book a longer visit with the nurse practitioner to go over the home readings "
                                         "and the new medication schedule before the end of the month");
    // 109 characters without a space: there is no place to wrap, so the print has to break inside
    // the run to keep it in its column.
    const QString run = QStringLiteral("https://www.example.org/ontario/health/reminders/") + QString(60, u'x');
    addAlarm("2024/5/1", "2024/5/20", -1, 0, kOntario, words.left(200));
    addAlarm("2024/5/2", "2024/5/21", 2, 999, kOntario, run);
    // 120 characters, 2 for the line break and 78 more make 200 again, this time with a forced
    // break in the middle.
    addAlarm("2024/5/3", "2024/5/22", 1, 52, kOntario, words.left(120) + QStringLiteral("\r\n") + words.left(78));
    // Each print is kept as a function and run inside the loop, after the recorder has been
    // cleared. The whole list names texts that must come out unbroken, such as the dates and the
    // wide "Every 999 months".
    const struct {
        const char* name;
        std::function<void()> print;
        QStringList whole;
        QString title;  // what a PDF file of it is named by
    } prints[] = {
        {"reminder list",
         [this] { reminders(kOntario, date(2024, 5, 15), date(2024, 5, 31)).cmdPrint_Click(); },
         {"First Date", "Schedule", "Next Date", "Message", date(2024, 5, 20), date(2024, 5, 21), "Every 999 months"},
         "Reminders"},
        {"reminder pop-up",
         [&] {
             frmAlarm& a = FormInstance<frmAlarm>();
             // The text set here is longer than a stored message may be, since it joins the full
             // wording, the line on the next date and the unbroken run.
             a.txtMessage.setPlainText(words + QStringLiteral("\r\n\r\n(Next reminder date is 2024/5/22)\r\n\r\n") + run);
             a.cmdPrint_Click();
         },
         {"Message:", "(Next reminder date is 2024/5/22)"},
         "Reminder"},
    };
    for (const auto& p : prints) {
        SCOPED_TRACE(p.name);
        printer.recorder->clear();
        p.print();
        ASSERT_EQ(printer.recorder->documents().size(), 1u);
        // The problems come back as text, so comparing with an empty string makes a failure print
        // what is wrong with the layout.
        EXPECT_EQ(LayoutProblems(printer.recorder->lastDocument(), printer.recorder->metrics(), p.whole,
                                 QString::fromLatin1(p.name)),
                  "");
        EXPECT_EQ(printer.recorder->lastDocument().title, p.title);
    }
}

}  // namespace
