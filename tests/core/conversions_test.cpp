/*
 * Checks the conversion helpers with tables of inputs and expected results: date reading, writing
 * and arithmetic, ages, names, text, phone numbers, sizes and database values. The fixture
 * replaces the process-wide default locale before a test and puts the old one back afterwards,
 * because parsing and formatting read it at the time of the call. Tests that need another locale
 * switch it midway, so the order of their lines matters. Expected failures are compared by error
 * number, while helpers that tolerate bad input are checked for the empty or unchanged text they
 * return.
 */
#include "core/Conversions.h"
#include "platform/AppError.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>

namespace {

// Dates depend on the locale; each case runs under a known one (month-first
// unless it says otherwise) and a manual clock on 2024-01-15 09:00.
class ConversionsTest : public ProgramFolderTest {
protected:
    // The base fixture is set up first and the current default locale is remembered before it is
    // replaced; the other way round TearDown would restore the test's own locale.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_locale = QLocale();
        useLocale(QLocale::English, QLocale::UnitedStates);
    }
    void TearDown() override
    {
        // Also undoes a switch made inside a test, which would otherwise carry over into every
        // later test of the process.
        QLocale::setDefault(m_locale);
        ProgramFolderTest::TearDown();
    }
    static void useLocale(QLocale::Language language, QLocale::Territory territory)
    {
        QLocale::setDefault(QLocale(language, territory));
    }
    // Runs the call and returns the number of the AppError it throws, or 0 if it throws nothing.
    // Exceptions of other types are not caught and fail the test by themselves.
    static long errorNumberOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const AppError& e) {
            return e.number();
        }
        return 0;
    }

private:
    QLocale m_locale;
};

// Reads the literal as UTF-8, so accented names come through whole.
QString S(const char* text) { return QString::fromUtf8(text); }

// Century years are leap years only when 400 divides them: 1900 and 2100 have 28 days in February,
// 2000 has 29. A month outside the calendar is an error and not a length of 0.
TEST_F(ConversionsTest, MonthLengthKnowsLeapYears)
{
    struct Case { long year, month, days; };
    const Case cases[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
        {2024, 1, 31}, {2024, 4, 30}, {2024, 7, 31}, {2024, 8, 31}, {2024, 9, 30}, {2024, 11, 30}, {2024, 12, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonthLength(c.year, c.month), c.days) << c.year << "/" << c.month;
    EXPECT_EQ(errorNumberOf([] { MonthLength(2024, 13); }), vbErrInvalidCall);
}

// Results come back year first without leading zeros, whatever form the date had. Subtracting 3
// days from 2024/3/2 passes the leap day and gives 2/28; 366 days back from 2024/1/1 cross the 365
// days of 2023 and land on 2022/12/31. A negative count moves nothing in either direction.
TEST_F(ConversionsTest, DayArithmeticAcrossMonthAndYearEnds)
{
    struct Case { const char* date; long days; const char* added; const char* subtracted; };
    const Case cases[] = {
        {"2023/12/31", 1, "2024/1/1", "2023/12/30"},
        {"2024/1/1", 1, "2024/1/2", "2023/12/31"},
        {"2024/3/2", 2, "2024/3/4", "2024/2/29"},
        {"2024/3/2", 3, "2024/3/5", "2024/2/28"},
        {"2024/1/30", 5, "2024/2/4", "2024/1/25"},
        {"2023/2/28", 1, "2023/3/1", "2023/2/27"},
        {"2024/1/1", 366, "2025/1/1", "2022/12/31"},
        {"2024/03/05", 0, "2024/3/5", "2024/3/5"},  // no leading zeros
        {"2024/03/05", -4, "2024/3/5", "2024/3/5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddDays(S(c.date), c.days), S(c.added)) << c.date << " + " << c.days;
        EXPECT_EQ(SubtractDays(S(c.date), c.days), S(c.subtracted)) << c.date << " - " << c.days;
    }
    // The locale's own form is a date too.
    EXPECT_EQ(AddDays(S("12/31/2023"), 1), S("2024/1/1"));
    // Text that is no date, the empty one included, is a type mismatch here, whereas
    // SubtractMonths returns an empty text for it.
    EXPECT_EQ(errorNumberOf([] { AddDays(S("not a date"), 1); }), vbErrTypeMismatch);
    EXPECT_EQ(errorNumberOf([] { SubtractDays(QString(), 1); }), vbErrTypeMismatch);
}

// The day is kept if the target month has it and cut to the month's last day if not: 31 May less 3
// months is 29 February 2024. Counts above 12 borrow years, so January 2024 less 13 months is
// December 2022.
TEST_F(ConversionsTest, MonthArithmeticClampsToTheMonthEnd)
{
    struct Case { const char* date; long months; const char* result; };
    const Case cases[] = {
        {"2024/5/31", 3, "2024/2/29"},
        {"2024/3/31", 1, "2024/2/29"},
        {"2023/3/31", 1, "2023/2/28"},
        {"2024/2/15", 14, "2022/12/15"},
        {"2024/1/15", 12, "2023/1/15"},
        {"2024/1/15", 13, "2022/12/15"},
        {"2024/7/31", 6, "2024/1/31"},
        {"2024/7/31", 0, "2024/7/31"},
        {"hello", 1, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubtractMonths(S(c.date), c.months), S(c.result)) << c.date << " - " << c.months;
}

// Kind 0 counts days, 1 weeks, 2 months and 3 years; other kinds have no next date and give an
// empty text. Two weeks from 2024/12/25 are 14 days, 2025/1/8. Months and years clamp to the
// month's end, so 29 February plus one year is 28 February 2025, but plus four years is the 29th
// again.
TEST_F(ConversionsTest, AddIntervalMovesReminders)
{
    struct Case { const char* date; long kind, count; const char* result; };
    const Case cases[] = {
        {"2024/12/25", -1, 1, ""},
        {"2024/12/25", 4, 1, ""},
        {"2024/12/25", 7, 1, ""},
        {"2024/12/25", 0, 10, "2025/1/4"},
        {"2024/12/25", 1, 2, "2025/1/8"},
        {"2024/1/31", 2, 1, "2024/2/29"},
        {"2024/1/31", 2, 13, "2025/2/28"},
        {"2024/11/30", 2, 3, "2025/2/28"},
        {"2024/12/5", 2, 1, "2025/1/5"},
        {"2024/2/29", 3, 1, "2025/2/28"},
        {"2024/2/29", 3, 4, "2028/2/29"},
        // A count below zero (a row edited by hand) still gives a real date.
        {"2024/1/15", 2, -3, "2023/10/15"},
        {"2024/3/31", 2, -13, "2023/2/28"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddInterval(S(c.date), c.kind, c.count), S(c.result)) << c.date << " kind " << c.kind;
    // A stored date that is not a date is an error, not the end of the reminder.
    EXPECT_EQ(errorNumberOf([] { AddInterval(S("2024/2/30"), 2, 1); }), vbErrTypeMismatch);
}

// Two-digit years up to 30 belong to the 2000s and those from 31 on to the 1900s. The short form
// needs exactly six digits, or the result is empty. Unlike the day arithmetic, these results keep
// their leading zeros.
TEST_F(ConversionsTest, DatesFromDigits)
{
    EXPECT_EQ(DateFromYYYYMMDD(S("20240305")), S("2024/03/05"));
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"300101", "2030/01/01"}, {"310101", "1931/01/01"}, {"000229", "2000/02/29"}, {"991231", "1999/12/31"},
        {"24035", ""}, {"2403051", ""}, {"24mar5", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateFromYYMMDD(S(c.text)), S(c.result)) << c.text;
}

// Year first is read the same in every locale. Otherwise the locale's order is tried first and the
// other order serves as a fallback, so 13/5/2024 is 13 May while 3/5/2024 is 5 March. An
// impossible part, such as hour 25, spoils the whole text even if the date before it is good.
TEST_F(ConversionsTest, TheDateParserInAMonthFirstLocale)
{
    // An invalid QDate in the table marks a text that must not be read as a date.
    struct Case { const char* text; QDate date; };
    const Case cases[] = {
        {"2024/3/5", QDate(2024, 3, 5)},
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05 14:30:00", QDate(2024, 3, 5)},
        {"3/5/2024", QDate(2024, 3, 5)},
        {"3/5/24", QDate(2024, 3, 5)},
        {"3/5/30", QDate(2030, 3, 5)},
        {"3/5/31", QDate(1931, 3, 5)},
        {"13/5/2024", QDate(2024, 5, 13)},  // only day-first reads as a date
        {"05/Mar/24", QDate(2024, 3, 5)},
        {"5 march 2024", QDate(2024, 3, 5)},
        {"Mar 5, 2024", QDate(2024, 3, 5)},
        {" 2024/3/5 ", QDate(2024, 3, 5)},
        {"2024/2/29", QDate(2024, 2, 29)},
        {"2000/2/29", QDate(2000, 2, 29)},
        {"1900/2/29", QDate()},
        {"2023/2/29", QDate()},
        {"2024/13/1", QDate()},
        {"13/13/2024", QDate()},
        {"2024\\3\\5", QDate()},
        {"2024//3//5", QDate()},
        {"2024/3_5", QDate()},
        {"20240305", QDate()},
        {"2024/3", QDate()},
        {"2024/3/5/1", QDate()},
        {"3/5/202", QDate()},
        {"3/5/2024 25:00", QDate()},
        {"", QDate()},
        {"hello", QDate()},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> d = ParseDate(S(c.text));
        if (c.date.isValid()) {
            // An assertion and not an expectation, because the next line reads the value, which
            // must not be done on an empty optional.
            ASSERT_TRUE(d.has_value()) << c.text;
            EXPECT_EQ(*d, c.date) << c.text;
        } else {
            // The message is built when the check has failed, that is, when d does hold a date, so
            // reading d there is valid.
            EXPECT_FALSE(d.has_value()) << c.text << " read as " << d->toString(Qt::ISODate).toStdString();
        }
    }
}

// A two-digit year that the window puts after today moves back a hundred years: on 2026-06-15,
// 6/15/26 is today and stays, while 6/16/26 would be tomorrow and becomes 1926. The day counts as
// well as the year. Today is passed in, so this test does not depend on the clock.
TEST_F(ConversionsTest, ABirthDateIsNeverPutAfterTodayByTheCenturyWindow)
{
    const QDate today(2026, 6, 15);
    struct Case { const char* text; QDate date; };
    const Case cases[] = {
        {"05-MAR-27", QDate(1927, 3, 5)},  // the window's 2027 is after today
        {"3/5/30", QDate(1930, 3, 5)},
        {"3/5/31", QDate(1931, 3, 5)},
        {"3/5/26", QDate(2026, 3, 5)},     // earlier this year
        {"6/15/26", QDate(2026, 6, 15)},   // today
        {"6/16/26", QDate(1926, 6, 16)},   // tomorrow
        {"1/1/00", QDate(2000, 1, 1)},
        {"2/29/28", QDate(1928, 2, 29)},
        {"Mar 5 29", QDate(1929, 3, 5)},
        {"2027/3/5", QDate(2027, 3, 5)},   // four digits stay as written, for the caller to refuse
        {"3/5/2027", QDate(2027, 3, 5)},
        {"2/30/27", QDate()},
        {"soon", QDate()},
    };
    // The table's invalid date stands for "no date", which the parser reports as an empty
    // optional.
    for (const Case& c : cases)
        EXPECT_EQ(ParseBirthDate(S(c.text), today), c.date.isValid() ? std::optional<QDate>(c.date) : std::nullopt)
            << c.text;
    EXPECT_EQ(ParseDate(S("05-MAR-27")), QDate(2027, 3, 5)) << "other dates keep the window";
}

// The same text 3/5/2024 is now 3 May. The fallback works the other way round too: 5/13/2024 has
// no month 13, so it is read month first.
TEST_F(ConversionsTest, TheDateParserAndShortDatesInADayFirstLocale)
{
    useLocale(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(ParseDate(S("3/5/2024")), QDate(2024, 5, 3));
    EXPECT_EQ(ParseDate(S("5/13/2024")), QDate(2024, 5, 13));
    EXPECT_EQ(ParseDate(S("2024/3/5")), QDate(2024, 3, 5));  // year first always
    EXPECT_EQ(FormatShortDate(S("2024/3/5")), S("05/03/2024"));
    EXPECT_EQ(AddDays(S("31/12/2023"), 1), S("2024/1/1"));
    // HandleDateKey takes the key by reference and sets it to 0 once it has used it, hence a
    // variable and not a constant.
    short key = kKeyPlus;
    EXPECT_EQ(HandleDateKey(S("28/02/2024"), key), S("29/02/2024"));
    EXPECT_EQ(key, 0);
}

TEST_F(ConversionsTest, ShortDatesAlwaysCarryFourDigitYears)
{
    // The month-first locale's short format has a two-digit year; a birth
    // date of 1925 must not come back as 2025 when read again.
    const QString shown = FormatShortDate(QDate(1925, 3, 5));
    EXPECT_EQ(shown, S("3/5/1925"));
    EXPECT_EQ(ParseDate(shown), QDate(1925, 3, 5));
    // The time of day is dropped from the shown date.
    EXPECT_EQ(FormatShortDate(QDateTime(QDate(2024, 1, 2), QTime(10, 0))), S("1/2/2024"));
    // Empty text stays empty and text that is no date comes back unchanged, so a field's content
    // is not lost by formatting it.
    EXPECT_EQ(FormatShortDate(QString()), QString());
    EXPECT_EQ(FormatShortDate(S("soon")), S("soon"));
    useLocale(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatShortDate(S("2024/3/5")), S("05.03.2024"));
    EXPECT_EQ(ParseDate(S("05.03.2024")), QDate(2024, 3, 5));
}

TEST_F(ConversionsTest, ShortDatesAreFiguresWhereTheLocaleSpellsTheMonth)
{
    // The C locale writes "14 Dec 2026", a text wider than a report's date
    // column; such a locale shows the year-first form, which reads back.
    QLocale::setDefault(QLocale::c());
    // The rest of the test means something only if this locale really spells the month, so it
    // stops here if it does not.
    ASSERT_TRUE(QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("MMM")));
    EXPECT_EQ(FormatShortDate(QDate(2026, 12, 14)), S("2026-12-14"));
    EXPECT_EQ(FormatShortDate(S("2024/3/5")), S("2024-03-05"));
    EXPECT_EQ(ParseDate(S("2024-03-05")), QDate(2024, 3, 5));
    EXPECT_EQ(ParseDate(S("14 Dec 2026")), QDate(2026, 12, 14)) << "a typed month name still reads";
    useLocale(QLocale::English, QLocale::Canada);
    EXPECT_EQ(FormatShortDate(QDate(2026, 12, 14)), S("2026-12-14"));
    // Back to figures in the locale's own order: the year-first form is a stand-by for locales
    // that spell the month, not a lasting switch.
    useLocale(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(FormatShortDate(QDate(2026, 12, 14)), S("12/14/2026"));
}

// Plus and minus move a readable date by one day and write it in the locale's short form, crossing
// months and years: 3/1/2024 less a day is 2/29/2024. The letter T, in either case, fills in today
// but only into an empty field. A key that was used becomes 0; one that was not keeps its value,
// so the caller can still handle it.
TEST_F(ConversionsTest, HandleDateKey)
{
    struct Case { const char* text; short key; const char* result; short keyAfter; };
    const Case cases[] = {
        {"2/28/2024", kKeyPlus, "2/29/2024", 0},
        {"3/1/2024", kKeyMinus, "2/29/2024", 0},
        {"2023/12/31", kKeyPlus, "1/1/2024", 0},
        {"", kKeyPlus, "", kKeyPlus},
        {"3/1/20", kKeyMinus, "2/29/2020", 0},
        {"nonsense", kKeyMinus, "nonsense", kKeyMinus},
        {"", kKeyLowerT, "1/15/2024", 0},
        {"", kKeyUpperT, "1/15/2024", 0},
        {"3/1/2024", kKeyLowerT, "3/1/2024", kKeyLowerT},
        {"3/1/2024", short('5'), "3/1/2024", short('5')},
    };
    for (const Case& c : cases) {
        // A copy, since the call may change it while the table is constant.
        short key = c.key;
        EXPECT_EQ(HandleDateKey(S(c.text), key), S(c.result)) << c.text << " key " << c.key;
        EXPECT_EQ(key, c.keyAfter) << c.text << " key " << c.key;
    }
}

// The length decides where the separators go, and the result is kept only if it reads as a date;
// 05XYZ24 therefore stays as typed. With eight digits the last four decide: 2024 is above 1800, so
// 03052024 ends in its year, while 0305 is not, so 20240305 begins with it. Backslashes turn into
// slashes in the long text, but the three-character 3\5 is left alone.
TEST_F(ConversionsTest, FixDateTextPutsInSeparators)
{
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"030524", "03/05/24"},        // six characters
        {"130524", "13/05/24"},        // read day first, as the parser does
        {"999999", "999999"},          // no date: unchanged
        {"05MAR24", "05/MAR/24"},      // seven: a month name in the middle
        {"05XYZ24", "05XYZ24"},
        {"03052024", "03/05/2024"},    // eight, a year at the end
        {"20240305", "2024/03/05"},    // eight, the last four 1800 or less: year first
        {"18000101", "1800/01/01"},
        {"2024\\3\\5", "2024/3/5"},
        {"3\\5", "3\\5"},
        {"2024/3/5", "2024/3/5"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixDateText(S(c.text)), S(c.result)) << c.text;
}

// A birthday counts from the day itself: born 2023/1/15 is 1, born a day later is still under 1. A
// birth after today and an age of 150 or more both give a question mark, so 149 is the highest age
// shown. After trimming, fewer than six characters give an empty caption, as for a date still
// being typed; six or more that are no date give the question mark.
TEST_F(ConversionsTest, AgeTextAtItsBoundaries)
{
    // Today is 2024-01-15.
    struct Case { const char* birth; const char* caption; };
    const Case cases[] = {
        {"2024/1/16", "?"},
        {"2024/1/15", "Age:<1"},
        {"2023/1/16", "Age:<1"},
        {"2023/1/15", "Age:1"},
        {"2020/2/29", "Age:3"},
        {"1874/1/16", "Age:149"},
        {"1874/1/15", "?"},
        {" 2000/1/1 ", "Age:24"},
        {"12345", ""},
        {"   1/1   ", ""},
        {"abcdef", "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgeText(S(c.birth)), S(c.caption)) << c.birth;
}

// The wait counts how often the clock's second changes, not elapsed time. From 09:00:00.600 the
// second change comes at 09:00:02, so a wait of 2 can be over after 1.4 seconds. A wait of 0
// returns at once.
TEST_F(ConversionsTest, WaitSecondsCountsChangesOfTheSecond)
{
    clock().setNow(QDateTime(QDate(2024, 1, 15), QTime(9, 0, 0, 600)));
    WaitSeconds(2);
    EXPECT_EQ(Now(), QDateTime(QDate(2024, 1, 15), QTime(9, 0, 2)));
    WaitSeconds(0);
    EXPECT_EQ(Now(), QDateTime(QDate(2024, 1, 15), QTime(9, 0, 2)));
}

// A plain mark leaves the start alone, so the gap is 250. With true the mark also becomes the new
// start, 250 + 100 = 350 after the old one, and the next gap is measured from there.
TEST_F(ConversionsTest, TimingMarks)
{
    StartTiming();
    // The start is copied because the last mark moves the global one.
    const qint64 start = gTimingStart;
    clock().advance(250);
    MarkTiming();
    EXPECT_EQ(gTimingMark - gTimingStart, 250);
    clock().advance(100);
    MarkTiming(true);
    EXPECT_EQ(gTimingStart, start + 350);
    EXPECT_EQ(gTimingMark, gTimingStart);
}

// Capitals follow a space, hyphen or digit, and the rest of a word is made small, so "mcdonald"
// has no inner capital. An apostrophe does not decide by itself: O'Brien gets one, D'arcy and
// Don't do not. Accented letters count as letters; otherwise the l after the accented e in the
// sixth-row name would start a new word.
TEST_F(ConversionsTest, NameCasing)
{
    struct Case { const char* text; const char* result; };
    const Case cases[] = {
        {"o'brien", "O'Brien"},
        {"d'arcy-smith", "D'arcy-Smith"},
        {"don't", "Don't"},
        {"mary-ann mcdonald", "Mary-Ann Mcdonald"},
        {"JEAN-PAUL ST. PIERRE", "Jean-Paul St. Pierre"},
        {"h\u00e9l\u00e8ne", "H\u00e9l\u00e8ne"},
        {"FRAN\u00c7OISE L\u00c9VESQUE-\u00c9MOND", "Fran\u00e7oise L\u00e9vesque-\u00c9mond"},
        {"'abc", "'Abc"},
        {"john2smith", "John2Smith"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProperCaseName(S(c.text)), S(c.result)) << c.text;
    // An empty text has no first character to raise and must come back empty.
    EXPECT_EQ(Capitalize(S("")), S(""));
    EXPECT_EQ(Capitalize(S("x")), S("X"));
    EXPECT_EQ(Capitalize(S("mACDONALD")), S("Macdonald"));
}

// If the replacement contains the search text, one pass is made, since repeating would never end.
// Otherwise it goes on until no occurrence is left: five blanks shrink to a single one, and "aaab"
// with "ab" to "b" becomes "aab", "ab" and then "b". An empty search text changes nothing.
TEST_F(ConversionsTest, ReplaceAllAndSqueezeSpaces)
{
    struct Case { const char* text; const char* find; const char* replacement; const char* result; };
    const Case cases[] = {
        {"abc", "", "x", "abc"},
        {"a-b-c", "a", "aa", "aa-b-c"},            // holds find: each occurrence once
        {"aaa", "a", "aa", "aaaaaa"},
        {"a b", " ", " x ", "a x b"},
        {"a     b", "  ", " ", "a b"},             // occurrences the replacing forms go too
        {"aaab", "ab", "b", "b"},
        {"416-555 1234", "-", "", "416555 1234"},
        {"%doc% and %doc%", "%doc%", "Dr. Who", "Dr. Who and Dr. Who"},
        {"nothing", "x", "y", "nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(S(c.text), S(c.find), S(c.replacement)), S(c.result)) << c.text;
    // Blanks at both ends go altogether, while a run inside shrinks to one.
    EXPECT_EQ(SqueezeSpaces(S("  John     Smith  ")), S("John Smith"));
}

// The joining text goes only between two parts: a patient without a first
// name (a repair's placeholder among them) shows no dangling comma or blank.
TEST_F(ConversionsTest, PersonNamesJoinOnlyThePartsThereAre)
{
    // The last two columns are the two orders of the same name, "last, first" and "first last".
    // With one part missing both orders give the same text.
    struct Case { const char* first; const char* last; const char* lastFirst; const char* firstFirst; };
    const Case cases[] = {
        {"Ann", "Lee", "Lee, Ann", "Ann Lee"},
        {"", "(lost in repair)", "(lost in repair)", "(lost in repair)"},
        {"Ann", "", "Ann", "Ann"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonName(S(c.first), S(c.last), true), S(c.lastFirst)) << c.last;
        EXPECT_EQ(PersonName(S(c.first), S(c.last), false), S(c.firstFirst)) << c.last;
    }
    EXPECT_EQ(JoinedName(S("Ann"), S("Lee"), S("  ")), S("Ann  Lee"));
    EXPECT_EQ(JoinedName(S(""), S("Lee"), S("  ")), S("Lee"));
}

// PadRight and PadLeft lengthen a text but never cut it; FixWidth does both, so its result has
// exactly the width asked for.
TEST_F(ConversionsTest, PaddingSplittingPhonesAndColours)
{
    EXPECT_EQ(PadRight(S("ab"), 4), S("ab  "));
    EXPECT_EQ(PadRight(S("abcdef"), 4), S("abcdef"));
    EXPECT_EQ(FixWidth(S("abcdef"), 4), S("abcd"));
    EXPECT_EQ(FixWidth(S("ab"), 4), S("ab  "));
    EXPECT_EQ(PadLeft(S("7"), 3), S("  7"));
    EXPECT_EQ(PadLeft(S("1234"), 3), S("1234"));

    QString rest = S("a!b!c");
    // The part before the separator is returned and taken off the variable together with the
    // separator. Without a separator the whole text is returned and the variable becomes empty,
    // which lets a loop end.
    EXPECT_EQ(SplitFirst(rest, QLatin1Char('!')), S("a"));
    EXPECT_EQ(rest, S("b!c"));
    rest = S("abc");
    EXPECT_EQ(SplitFirst(rest, QLatin1Char('!')), S("abc"));
    EXPECT_EQ(rest, QString());

    // Blanks and hyphens are ignored, and what remains must be ten digits. Anything else, nine
    // digits or a number with dots, is returned as typed.
    EXPECT_EQ(FormatPhone(S("416 555-1234")), S("(416) 555-1234"));
    EXPECT_EQ(FormatPhone(S("4165551234")), S("(416) 555-1234"));
    EXPECT_EQ(FormatPhone(S("416 555-123")), S("416 555-123"));
    EXPECT_EQ(FormatPhone(S("416.555.1234")), S("416.555.1234"));

    // Red is in the lowest byte and blue in the third, so 255 is red and 16711680, 255 x 65536, is
    // blue. A value that matches none of the names exactly is a custom colour.
    const std::pair<long, const char*> colours[] = {
        {0, "Black"}, {255, "Red"}, {65280, "Green"}, {65535, "Yellow"}, {16711680, "Blue"},
        {16711935, "Magenta"}, {16776960, "Cyan"}, {16777215, "White"}, {128, "Custom Color"},
    };
    for (const auto& [colour, name] : colours)
        EXPECT_EQ(ColorName(colour), S(name)) << colour;
    EXPECT_EQ(MaxLong(3, 7), 7);
    EXPECT_EQ(MaxLong(7, 3), 7);
}

// Sizes below 1500 are shown in bytes with the locale's thousands separator; from there on they
// are divided by 1024 as often as the unit needs: 1500 / 1024 is 1.46KB and 2000000 / 1048576 is
// 1.91MB. Two zero decimals are dropped, so 2048 is 2KB, but 1.50KB keeps its last zero.
TEST_F(ConversionsTest, FormatByteSize)
{
    struct Case { qint64 size; const char* us; const char* de; };
    const Case cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1, "1 byte", "1 byte"},
        {1234, "1,234 bytes", "1.234 bytes"},
        {1499, "1,499 bytes", "1.499 bytes"},
        {1500, "1.46KB", "1,46KB"},
        {1536, "1.50KB", "1,50KB"},
        {2048, "2KB", "2KB"},
        {2000000, "1.91MB", "1,91MB"},
        {3145728, "3MB", "3MB"},
        {2000000000, "1.86GB", "1,86GB"},
        {5368709120, "5GB", "5GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.size), S(c.us)) << c.size;
    // A comma decimal: its ",00" goes, not a ".00".
    useLocale(QLocale::German, QLocale::Germany);
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.size), S(c.de)) << c.size;
}

// Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, while -1.5001 is past the
// half and becomes -2. Currency is held as a whole number of ten-thousandths, so 2.5 has the raw
// value 25000. True is -1, as in VB. A null value gives 0, but an empty text is an error.
TEST_F(ConversionsTest, NullConversions)
{
    struct Case { QVariant value; long asLong; double asDouble; qint64 currencyRaw; };
    const Case cases[] = {
        {QVariant(), 0, 0, 0},
        {QVariant(2.5), 2, 2.5, 25000},
        {QVariant(3.5), 4, 3.5, 35000},
        {QVariant(-2.5), -2, -2.5, -25000},
        {QVariant(2.6), 3, 2.6, 26000},
        {QVariant(42), 42, 42, 420000},
        {QVariant(qlonglong(2147483647)), 2147483647L, 2147483647.0, 21474836470000},
        {QVariant(-2147483648.5), -2147483648L, -2147483648.5, -21474836485000},
        {QVariant(S("2.5")), 2, 2.5, 25000},
        {QVariant(S(" 12.34 ")), 12, 12.34, 123400},
        {QVariant(S("1,234.5")), 1234, 1234.5, 12345000},
        {QVariant(true), -1, -1, -10000},
        {QVariant(false), 0, 0, 0},
        {Currency::fromRaw(25000).toVariant(), 2, 2.5, 25000},
        {Currency::fromRaw(35000).toVariant(), 4, 3.5, 35000},
        {Currency::fromRaw(-15001).toVariant(), -2, -1.5001, -15001},
    };
    for (const Case& c : cases) {
        const std::string shown = c.value.toString().toStdString();
        EXPECT_EQ(NullToLong(c.value), c.asLong) << shown;
        EXPECT_DOUBLE_EQ(NullToDouble(c.value), c.asDouble) << shown;
        // The raw number is compared, so all four decimals count and no floating-point rounding
        // comes in.
        EXPECT_EQ(NullToCurrency(c.value).raw(), c.currencyRaw) << shown;
    }
    // Text that is no number is a type mismatch for all three.
    for (const QVariant& bad : {QVariant(S("abc")), QVariant(S("")), QVariant(S("12abc")), QVariant(QDate(2024, 1, 1))}) {
        EXPECT_EQ(errorNumberOf([&] { NullToLong(bad); }), vbErrTypeMismatch) << bad.toString().toStdString();
        EXPECT_EQ(errorNumberOf([&] { NullToDouble(bad); }), vbErrTypeMismatch) << bad.toString().toStdString();
        EXPECT_EQ(errorNumberOf([&] { NullToCurrency(bad); }), vbErrTypeMismatch) << bad.toString().toStdString();
    }
    // VB's Long has 32 bits: beyond it is an overflow, whatever the value's kind.
    for (const QVariant& big : {QVariant(1e30), QVariant(qlonglong(3000000000)), QVariant(qlonglong(-2147483649)),
                                QVariant(2147483647.5), QVariant(S("3000000000")), QVariant(3000000000u),
                                Currency::fromRaw(30000000000000).toVariant()})
        EXPECT_EQ(errorNumberOf([&] { NullToLong(big); }), vbErrOverflow) << big.toString().toStdString();
}

}  // namespace
