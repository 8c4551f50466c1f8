/*
 * Checks the typing rules of the details dialog as plain functions, without a window or a
 * database. Key functions take the present value and a key and return an outcome: the key left for
 * the box (0 when it is used up), a new text or time if there is one, and whether to move on or
 * select. Other functions convert between minutes of the day and the three time boxes, match
 * shortcut letters, pick the target of an arrow key, and check or fill the box texts. The tests
 * are mostly tables of cases chosen at the limits, such as midnight, the last status and empty
 * text.
 */
#include "appointments/details/AppDetailsInput.h"
#include "appointments/controls/SheetMetrics.h"
#include "core/controls/KeyMapping.h"

#include <gtest/gtest.h>

namespace {

// Sets the slots per hour for one test and puts the old value back when it goes out of scope, also
// when an assertion ends the test early. Without that the changed global would leak into later
// tests.
struct SlotStepGuard {
    // The old value is saved in the initialiser, before the body overwrites the global.
    explicit SlotStepGuard(long perHour) : saved(gSlotsPerHour) { gSlotsPerHour = perHour; }
    ~SlotStepGuard() { gSlotsPerHour = saved; }
    long saved;
};

TEST(AppDetailsInput, TimeBoxesShowTheTwelveHourClock)
{
    struct Case {
        long t;
        const char *hour, *minute, *ampm;
    };
    // Both twelves are covered: minute 0 shows as 12:00 am and 720 as 12:00 pm. 779 is 12 * 60 +
    // 59 and still reads 12:59 pm; 1439 is the last minute of the day. Minutes always have two
    // digits here, hours do not.
    for (const Case c : {Case{0, "12", "00", "am"}, Case{5, "12", "05", "am"}, Case{540, "9", "00", "am"},
                         Case{720, "12", "00", "pm"}, Case{779, "12", "59", "pm"}, Case{1439, "11", "59", "pm"}}) {
        const TimeBoxTexts texts = TimeBoxesFor(c.t);
        EXPECT_EQ(texts.hour, QLatin1String(c.hour)) << c.t;
        EXPECT_EQ(texts.minute, QLatin1String(c.minute)) << c.t;
        EXPECT_EQ(texts.ampm, QLatin1String(c.ampm)) << c.t;
    }
}

TEST(AppDetailsInput, TimeBoxesReadBackOnlyWithinTheDay)
{
    struct Case {
        const char *hour, *minute, *ampm;
        long expected;  // -1: nothing taken
    };
    // "12" with am becomes hour 0. An hour above 12 is taken as it stands, so 13 gives 780 with
    // either half of the day and pm does not add another twelve. 9:30 PM is 21 * 60 + 30 = 1290.
    // Empty boxes count as midnight, while hour 24, minute 60 and a negative hour give no time at
    // all.
    for (const Case c : {Case{"12", "00", "am", 0}, Case{"12", "00", "pm", 720}, Case{"0", "00", "pm", 720},
                         Case{"13", "00", "am", 780}, Case{"13", "00", "pm", 780}, Case{"9", "30", "AM", 570},
                         Case{"9", "30", "PM", 1290}, Case{"", "", "", 0}, Case{"24", "00", "am", -1},
                         Case{"1", "60", "am", -1}, Case{"-1", "00", "am", -1}, Case{"11", "59", "pm", 1439}}) {
        const std::optional<long> v = TimeFromBoxes(QLatin1String(c.hour), QLatin1String(c.minute),
                                                    QLatin1String(c.ampm));
        if (c.expected < 0)
            EXPECT_FALSE(v.has_value()) << c.hour << ":" << c.minute;
        else
            EXPECT_EQ(v.value_or(-1), c.expected) << c.hour << ":" << c.minute << " " << c.ampm;
    }
}

TEST(AppDetailsInput, HourKeysTypeTwoDigitHoursAndStepByAnHour)
{
    // "1" then "2" makes 12 and moves on; a lone digit above 2 moves on at once.
    BoxKeyOutcome r = HourKey(60, QStringLiteral("1"), '2');
    // A key of 0 means that the function has dealt with it and the box must not type it as well.
    // The whole new text is returned instead.
    EXPECT_EQ(r.key, 0);
    EXPECT_EQ(r.text.value_or(QString()), QStringLiteral("12"));
    EXPECT_TRUE(r.nextBox);
    r = HourKey(60, QStringLiteral(""), '5');
    EXPECT_EQ(r.text.value_or(QString()), QStringLiteral("5"));
    EXPECT_TRUE(r.nextBox);
    // With a 9 already in the box, a 1 cannot complete an hour, so the key is passed on and
    // nothing moves.
    r = HourKey(540, QStringLiteral("9"), '1');
    EXPECT_EQ(r.key, '1') << "left to the box";
    EXPECT_FALSE(r.text.has_value());
    EXPECT_FALSE(r.nextBox);

    struct Step {
        long t;
        short key;
        long expected;  // -1: unchanged
    };
    // A step may not leave the day: 1390 + 60 is 1450 and is refused, 1379 + 60 is 1439 and just
    // fits. Downwards, 59 would go below zero and 60 reaches exactly 0.
    for (const Step s : {Step{1390, '+', -1}, Step{1379, '+', 1439}, Step{59, '-', -1}, Step{60, '-', 0}}) {
        r = HourKey(s.t, QString(), s.key);
        EXPECT_EQ(r.key, 0);
        // No time in the outcome reads as -1, which no valid time can be, so "unchanged" can stand
        // in the same table.
        EXPECT_EQ(r.time.value_or(-1), s.expected) << s.t << " " << char(s.key);
    }
    // Backspace, letters and the space are used up without effect.
    for (short key : {short(vbKeyBack), short('a'), short(' ')})
        EXPECT_EQ(HourKey(540, QStringLiteral("9"), key).key, 0) << key;
    EXPECT_TRUE(HourKey(540, QString(), vbKeyReturn).nextBox);
}

TEST(AppDetailsInput, MinuteAndLengthKeysStepByTheSlot)
{
    // Four slots an hour make a step of 60 / 4 = 15 minutes. The guard must come before the first
    // call of AppSlotStep, which depends on the global.
    const SlotStepGuard quarter(4);
    ASSERT_EQ(AppSlotStep(), 15);
    struct Step {
        long t;
        short key;
        long expected;
    };
    // 1425 + 15 would be 1440, the first minute of the next day, so 1425 is the last time a plus
    // can reach.
    for (const Step s : {Step{1425, '+', -1}, Step{1410, '+', 1425}, Step{0, '-', -1}, Step{15, '-', 0}}) {
        const BoxKeyOutcome r = MinuteKey(s.t, AppSlotStep(), s.key);
        EXPECT_EQ(r.time.value_or(-1), s.expected) << s.t << " " << char(s.key);
        // The text is selected only when the step was taken; a refused step leaves the box as it
        // is.
        EXPECT_EQ(r.selectAll, s.expected >= 0);
    }
    // Digits are left to the box to type, but Backspace is not.
    EXPECT_EQ(MinuteKey(0, 15, '7').key, '7');
    EXPECT_EQ(MinuteKey(0, 15, vbKeyBack).key, 0);

    struct Length {
        long t;
        const char* length;
        short key;
        const char* expected;  // nullptr: unchanged
    };
    // At 1425 a length of 10 ends at 1435 and may still grow to 25, while a length of 15 already
    // ends at 1440 and may not. Minus stops before zero, so 15 stays and 30 becomes 15. An empty
    // box counts as zero, so plus gives 15.
    for (const Length c : {Length{1425, "10", '+', "25"}, Length{1425, "15", '+', nullptr},
                           Length{540, "15", '-', nullptr}, Length{540, "30", '-', "15"},
                           Length{540, "", '+', "15"}}) {
        const BoxKeyOutcome r = LengthKey(c.t, QLatin1String(c.length), 15, c.key);
        EXPECT_EQ(r.key, 0);
        if (c.expected)
            EXPECT_EQ(r.text.value_or(QString()), QLatin1String(c.expected)) << c.t << " " << c.length;
        else
            EXPECT_FALSE(r.text.has_value()) << c.t << " " << c.length;
    }
    // Letters and the signs between them are refused; digits and Backspace are typed.
    for (short key : {short('A'), short('z'), short('_'), short('[')})
        EXPECT_EQ(LengthKey(0, QString(), 15, key).key, 0) << key;
    // The refusal covers letters and the signs around them, so a full stop still gets through to
    // the box.
    for (short key : {short('0'), short('9'), short(vbKeyBack), short('.')})
        EXPECT_EQ(LengthKey(0, QString(), 15, key).key, key) << key;
}

TEST(AppDetailsInput, AmPmKeysSwallowEverything)
{
    struct Case {
        const char* text;
        short key;
        const char* expected;
    };
    // Plus and minus both switch to the other half, and the letters work in either case. The text
    // itself is compared exactly: "PM" is not "pm", so plus turns it into "pm". Any other key
    // gives the present text back.
    for (const Case c : {Case{"am", 'p', "pm"}, Case{"pm", 'A', "am"}, Case{"am", '+', "pm"}, Case{"pm", '+', "am"},
                         Case{"PM", '+', "pm"}, Case{"am", '-', "pm"}, Case{"pm", '-', "am"}, Case{"am", 'x', "am"},
                         Case{"pm", vbKeyBack, "pm"}}) {
        const BoxKeyOutcome r = AmPmKey(QLatin1String(c.text), c.key);
        EXPECT_EQ(r.key, 0);
        EXPECT_EQ(r.text.value_or(QString()), QLatin1String(c.expected)) << c.text << " " << c.key;
        EXPECT_TRUE(r.selectAll);
    }
    // Enter moves on and returns no text, so the box is not rewritten.
    const BoxKeyOutcome enter = AmPmKey(QStringLiteral("am"), vbKeyReturn);
    EXPECT_TRUE(enter.nextBox);
    EXPECT_FALSE(enter.text.has_value());
}

TEST(AppDetailsInput, StatusKeysStopAtBilled)
{
    struct Case {
        int index;
        short key;
        int expected;
    };
    // Plus stops at 6 and also leaves 8 alone, so the entries past Billed are not reached by
    // stepping. Minus stops at 0, and a space goes back to 0 from anywhere. Unknown keys and
    // Backspace return the index they were given.
    for (const Case c : {Case{6, '+', 6}, Case{5, '+', 6}, Case{0, '-', 0}, Case{3, '-', 2}, Case{1, 'n', 5},
                         Case{1, 'N', 5}, Case{4, ' ', 0}, Case{0, 'o', 1}, Case{0, 'c', 2}, Case{0, 'w', 3},
                         Case{0, 's', 4}, Case{0, 'b', 6}, Case{8, 'x', 8}, Case{8, '+', 8}, Case{2, vbKeyBack, 2}}) {
        EXPECT_EQ(StatusKey(c.index, c.key), c.expected) << c.index << " " << c.key;
    }
    // The size is asserted first because entries 8 and 9 are read by index.
    ASSERT_EQ(AppDetailsStatusList().size(), 10);
    EXPECT_EQ(AppDetailsStatusList()[8], QStringLiteral("Rescheduled"));
    EXPECT_EQ(AppDetailsStatusList()[9], QStringLiteral("Requistion"));
}

TEST(AppDetailsInput, ShortcutLettersMatchEveryTypeInIdOrder)
{
    // A type's place in the vector is its number. Places 0, 1, 2, 4 and 6 keep default records,
    // the gaps left by unused numbers, and type 8 has an empty shortcut.
    std::vector<SlotTypeRecord> types(9);
    types[3] = SlotTypeRecord{3, QStringLiteral("Annual"), 0, 0, QStringLiteral("A")};
    types[5] = SlotTypeRecord{5, QStringLiteral("Blood"), 0, 0, QStringLiteral("B")};
    types[7] = SlotTypeRecord{7, QStringLiteral("Allergy"), 0, 0, QStringLiteral("al")};
    types[8] = SlotTypeRecord{8, QStringLiteral("None"), 0, 0, QString()};
    // Only the first letter counts and case does not: 'a' finds both "A" and "al". The order
    // matters, because the dialog walks the matches and ends on the last one.
    EXPECT_EQ(ShortcutMatches(types, 'a'), (std::vector<long>{3, 7}));
    EXPECT_EQ(ShortcutMatches(types, 'B'), (std::vector<long>{5}));
    EXPECT_TRUE(ShortcutMatches(types, 'z').empty());
    EXPECT_TRUE(ShortcutMatches(types, ' ').empty()) << "gaps carry no shortcut";
}

TEST(AppDetailsInput, ArrowsFollowTheBoxesTopToBottom)
{
    using B = DetailBox;
    struct Case {
        B from;
        short key;
        // No target means that the focus stays where it is. Whether the key is used up is
        // separate: a move can happen with the key still passed on.
        std::optional<B> target;
        bool swallowed;
    };
    // The ends of the chain have no target: Up from the doctor and Down from the diagnosis code.
    // Left moves nothing. The hour, minute, am/pm and slot-type boxes use up the arrow when they
    // move, whereas the length and status boxes let it through.
    for (const Case c : {
             Case{B::Doctor, vbKeyUp, std::nullopt, false}, Case{B::Doctor, vbKeyDown, B::PatientID, false},
             Case{B::Date, vbKeyDown, B::Hour, false}, Case{B::Hour, vbKeyUp, B::Date, true},
             Case{B::Minute, vbKeyDown, B::AmPm, true}, Case{B::AmPm, vbKeyDown, B::Length, true},
             Case{B::Length, vbKeyUp, B::AmPm, false}, Case{B::TimeSlot, vbKeyDown, B::Notes, true},
             Case{B::Status, vbKeyUp, B::Notes, false}, Case{B::ServiceCode, vbKeyDown, B::DiagCode, false},
             Case{B::DiagCode, vbKeyDown, std::nullopt, false}, Case{B::Name, vbKeyLeft, std::nullopt, false}}) {
        const ArrowMove m = ArrowTarget(c.from, c.key);
        EXPECT_EQ(m.target, c.target) << int(c.from) << " " << c.key;
        EXPECT_EQ(m.swallowed, c.swallowed) << int(c.from) << " " << c.key;
    }
    // The notes leave only from their first or last character.
    EXPECT_EQ(ArrowTarget(B::Notes, vbKeyUp, true, false).target, B::TimeSlot);
    EXPECT_TRUE(ArrowTarget(B::Notes, vbKeyUp, true, false).swallowed);
    // The two flags say whether the caret is at the start and at the end. Up looks at the first
    // and Down at the second, so the wrong one gives no move and leaves the key to the editor.
    EXPECT_FALSE(ArrowTarget(B::Notes, vbKeyUp, false, true).target.has_value());
    EXPECT_FALSE(ArrowTarget(B::Notes, vbKeyUp, false, true).swallowed);
    EXPECT_EQ(ArrowTarget(B::Notes, vbKeyDown, false, true).target, B::Status);
    EXPECT_FALSE(ArrowTarget(B::Notes, vbKeyDown, true, false).target.has_value());
}

TEST(AppDetailsInput, FieldProblemsComeInOrderInOneText)
{
    // The index is the box number: doctor 1, date 5, length 7 and type 8. These four are enough
    // for a valid appointment; the patient number and the rest may stay empty.
    AppBoxTexts good;
    good[1] = QStringLiteral("AB");
    good[5] = QStringLiteral("2024-01-17");
    good[7] = QStringLiteral("15");
    good[8] = QStringLiteral("0");
    EXPECT_EQ(AppointmentFieldProblems(good), QString());

    struct Case {
        int box;
        const char* text;
        const char* message;
    };
    // Each case spoils one box. The patient number may be empty but not "12a". February 30 has the
    // right shape and is still no date. A length of "00" is a number and counts as zero, while an
    // empty one or "1O", with a letter, is not a number at all.
    for (const Case c : {Case{1, "", "Doctor ID must be entered.\r\n"}, Case{2, "12a", "Invalid Patient ID.\r\n"},
                         Case{2, "", ""}, Case{5, "", "Date must be entered.\r\n"},
                         Case{5, "2024-02-30", "Invalid date.\r\n"}, Case{7, "0", "Length must be greater than zero.\r\n"},
                         Case{7, "00", "Length must be greater than zero.\r\n"}, Case{7, "", "Invalid Length.\r\n"},
                         Case{7, "1O", "Invalid Length.\r\n"}, Case{8, "", "Invalid type.\r\n"},
                         Case{8, "x", "Invalid type.\r\n"}}) {
        // A fresh copy of the valid texts for each case, so exactly one message can be due.
        AppBoxTexts boxes = good;
        boxes[size_t(c.box)] = QLatin1String(c.text);
        EXPECT_EQ(AppointmentFieldProblems(boxes), QLatin1String(c.message)) << c.box << " " << c.text;
    }
    // All boxes are empty except the patient number, which is bad. One text collects all five
    // problems in box order, each on its own line.
    AppBoxTexts all;
    all[2] = QStringLiteral("x");
    EXPECT_EQ(AppointmentFieldProblems(all),
              QStringLiteral("Doctor ID must be entered.\r\nInvalid Patient ID.\r\nDate must be entered.\r\n"
                             "Invalid Length.\r\nInvalid type.\r\n"));
}

TEST(AppDetailsInput, PatientRecordFillsNameAndKeepsTypedNotes)
{
    const QDate dob(1970, 3, 4);
    const PatientNameFill plain = PatientFillFor("Jane", "Doe", "555-1234", dob, false);
    EXPECT_EQ(plain.name, QStringLiteral("Jane Doe"));
    EXPECT_EQ(plain.phone, QStringLiteral("555-1234"));
    // The date format may vary, so only the prefix is compared. "DOB: " has 5 characters, so a
    // longer text means that a date follows it.
    EXPECT_TRUE(plain.notes.startsWith(QStringLiteral("DOB: ")));
    EXPECT_GT(plain.notes.size(), 5);
    EXPECT_EQ(PatientFillFor("Jane", "Doe", "", dob, true).name, QStringLiteral("Doe, Jane"));
    // Without a birth date the note is the bare prefix, which the check below treats as
    // replaceable, so a date can still be filled in later.
    EXPECT_EQ(PatientFillFor("", "Doe", "", std::nullopt, false).notes, QStringLiteral("DOB: "));

    // Notes may be overwritten when they are empty or hold nothing beyond the prefix and a date.
    for (const char* notes : {"", "DOB: ", "DOB: 1970/03/04"})
        EXPECT_TRUE(NotesTakeBirthDate(QLatin1String(notes))) << notes;
    // Anything a person added keeps the notes, even a single word after the date. The prefix must
    // match in case, so "dob:" counts as typed text.
    for (const char* notes : {"Bring the x-ray", "DOB: 1970/03/04 diabetic", "dob: 1970/03/04"})
        EXPECT_FALSE(NotesTakeBirthDate(QLatin1String(notes))) << notes;
}

}  // namespace
