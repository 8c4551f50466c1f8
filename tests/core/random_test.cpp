/*
 * Checks the generators of random names, dates, addresses and numbers, and the pause that runs on
 * the program's clock. Some tests draw many times from a seeded sequence and check form and range;
 * others script each draw and compare one exact result. A script has to list the draws in the
 * order in which the generator makes them: too few fail inside the source, and leftovers show in
 * unusedDraws(). The random source is global, so it is put back after each test.
 */
#include "core/RandomData.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "tests/support/TestEnvironment.h"

#include <QRegularExpression>
#include <deque>
#include <set>

namespace {

class RandomTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A fixed seed keeps the tests that draw many times from passing on one run and failing on
        // the next.
        SeedRandom(20240115);
    }
    void TearDown() override
    {
        // The scripted source captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        SetRandomSource({});
        ProgramFolderTest::TearDown();
    }
    // Makes the next draws give these RandomInt results (result, out of n).
    void script(std::initializer_list<std::pair<long, long>> results)
    {
        // Takes the middle of the k-th of n equal parts of the range 0 to 1. For {3, 9} that is
        // 2.5 / 9, which scaled by 9 gives 2.5 and so falls in the third part. The half step keeps
        // rounding errors away from the borders between parts.
        for (const auto& [k, n] : results)
            m_draws.push_back((double(k) - 0.5) / double(n));
        SetRandomSource([this] {
            // ADD_FAILURE() does not stop the test, so a value must still be returned; calling
            // front() on an empty deque would be undefined.
            if (m_draws.empty()) {
                ADD_FAILURE() << "more draws than scripted";
                return 0.0;
            }
            const double d = m_draws.front();
            m_draws.pop_front();
            return d;
        });
    }
    // Checked for 0 after scripted cases, because script() adds its draws behind any that are left
    // and a leftover would shift the following case.
    size_t unusedDraws() const { return m_draws.size(); }

private:
    std::deque<double> m_draws;
};

TEST_F(RandomTest, RandomIntCoversItsRangeOnly)
{
    std::set<long> seen;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(RandomInt(1), 1);
        // A range of 0 is treated like a range of 1 and gives 1.
        EXPECT_EQ(RandomInt(0), 1);
        const long r = RandomInt(6);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 6);
        seen.insert(r);
    }
    // With 2000 draws a missing value is practically impossible, so six different values show that
    // both ends are reached.
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(RandomTest, SeedingRepeatsTheSequence)
{
    SeedRandom(7);
    const QString first = RandomDigits(20) + RandomLastName();
    SeedRandom(7);
    EXPECT_EQ(RandomDigits(20) + RandomLastName(), first);
}

TEST_F(RandomTest, DigitsAndLettersStayInTheirSets)
{
    const QString digits = RandomDigits(500);
    EXPECT_EQ(digits.size(), 500);
    EXPECT_TRUE(IsAllDigits(digits));
    const QString mixed = RandomLettersDigits(5000);
    EXPECT_EQ(mixed.size(), 5000);
    // The letters stop at Y; Z is not drawn. In 5000 characters the upper ends Y and 9 are all but
    // certain to turn up, which the next two checks use.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Y0-9]+$")).match(mixed).hasMatch());
    EXPECT_TRUE(mixed.contains(QLatin1Char('Y')));
    EXPECT_TRUE(mixed.contains(QLatin1Char('9')));
    EXPECT_TRUE(RandomDigits(0).isEmpty());
}

TEST_F(RandomTest, WordsAlternateVowelsAndConsonants)
{
    // One alternative starts with a vowel, the other with a consonant, and each may end on either
    // kind, so odd and even lengths both fit. The consonants leave out q, x and y.
    const QRegularExpression word(QStringLiteral("^(?:[AEIOU](?:[bcdfghjklmnprstvwz][aeiou])*[bcdfghjklmnprstvwz]?"
                                                 "|[BCDFGHJKLMNPRSTVWZ](?:[aeiou][bcdfghjklmnprstvwz])*[aeiou]?)$"));
    for (int i = 0; i < 300; ++i) {
        // The length is passed by reference: 0 asks for a random length, which is written back,
        // while the 5 below is used and left unchanged.
        long length = 0;
        const QString w = RandomWord(length);
        EXPECT_GE(length, 4);
        EXPECT_LE(length, 6);
        EXPECT_EQ(w.size(), length);
        EXPECT_TRUE(word.match(w).hasMatch()) << w.toStdString();
        long five = 5;
        EXPECT_EQ(RandomWord(five).size(), 5);
        EXPECT_EQ(five, 5);
    }
}

TEST_F(RandomTest, DatesExistAndCarryNoLeadingZeros)
{
    const QRegularExpression form(QStringLiteral("^(\\d{4})/([1-9]\\d?)/([1-9]\\d?)$"));
    for (int i = 0; i < 500; ++i) {
        const auto any = form.match(RandomDate());
        ASSERT_TRUE(any.hasMatch());
        EXPECT_GE(any.captured(1).toInt(), 1931);
        EXPECT_LE(any.captured(1).toInt(), 2024);  // this year, by the clock
        EXPECT_LE(any.captured(2).toInt(), 12);
        // Stopping at 28 makes each day valid in February too, whatever the year.
        EXPECT_LE(any.captured(3).toInt(), 28);
        const auto same = form.match(RandomDate(1990, 1990));
        ASSERT_TRUE(same.hasMatch());
        // The first year is itself excluded: results start one year after it, even when both
        // limits are the same, so 1990 to 1990 can only give 1991.
        EXPECT_EQ(same.captured(1).toInt(), 1991);
        const int ranged = form.match(RandomDate(2000)).captured(1).toInt();
        EXPECT_GE(ranged, 2001);
        EXPECT_LE(ranged, 2024);
    }
}

TEST_F(RandomTest, FirstNamesComeFromTheLists)
{
    // Three draws are made whichever list the first one selects: the choice, then one out of 28
    // and one out of 22. The two scripts pick the last and the first entries.
    script({{1, 2}, {28, 28}, {22, 22}});
    EXPECT_EQ(RandomFirstName(), QStringLiteral("Yannis"));
    script({{2, 2}, {1, 28}, {1, 22}});
    EXPECT_EQ(RandomFirstName(), QStringLiteral("Andrea"));
    EXPECT_EQ(unusedDraws(), 0u);
}

TEST_F(RandomTest, LastNamesFollowTheEndingRules)
{
    // Draws: length (of 3), start (of 2), the letters, F (of 4), then the
    // prefix tries (of 10) until one succeeds. Consonants by position:
    // b1 c3 k10 m13 n15 t23; vowels: a1 i7 u11.
    struct Case {
        const char* name;
        std::initializer_list<std::pair<long, long>> draws;
        const char* expected;
    };
    // The first case reads: length draw 2, start with a consonant, the letters t a m a k, F off,
    // four prefix tries that miss. That makes "Tamak", which the ending rule turns into "Tamack".
    // Length draws 1, 2 and 3 stand for 4, 5 and 6 letters before an ending is applied.
    const Case cases[] = {
        {"rule 12 applies with F off",
         {{2, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {10, 26}, {1, 4}, {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Tamack"},
        {"rule 4 applies with F off",
         {{3, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {10, 26}, {7, 12}, {1, 4},
          {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Tamakita"},
        {"first prefix that draws 1 wins",
         {{2, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {10, 26}, {1, 4}, {5, 10}, {1, 10}},
         "O'Tamack"},
        {"no prefix before a vowel",
         {{1, 3}, {1, 2}, {1, 12}, {13, 26}, {1, 12}, {10, 26}, {1, 4}, {1, 10}, {1, 10}, {1, 10}, {1, 10}},
         "Amack"},
        {"B becomes Br when F is on",
         {{2, 3}, {2, 2}, {1, 26}, {1, 12}, {13, 26}, {1, 12}, {15, 26}, {2, 4}, {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Bramanescu"},
        {"third character n",
         {{2, 3}, {2, 2}, {23, 26}, {1, 12}, {15, 26}, {1, 12}, {1, 26}, {4, 4}, {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Tang"},
        {"final u",
         {{1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {11, 12}, {2, 4}, {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Tamou"},
        {"final u with F off stays",
         {{1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {11, 12}, {1, 4}, {5, 10}, {5, 10}, {5, 10}, {5, 10}},
         "Tamu"},
    };
    for (const Case& c : cases) {
        script(c.draws);
        EXPECT_EQ(RandomLastName(), QString::fromLatin1(c.expected)) << c.name;
        // Also pins the number of prefix tries. "O'Tamack" stops at its second try, while "Amack"
        // uses up all four although each draws 1: the vowel blocks the prefix, not the draw.
        EXPECT_EQ(unusedDraws(), 0u) << c.name;
    }
}

TEST_F(RandomTest, RandomLastNamesNeverPrefixAVowel)
{
    // The capital after the prefix is required, so an ordinary name that merely begins with "Mac"
    // or "De" is not counted.
    const QRegularExpression prefixed(QStringLiteral("^(?:Mc|O'|Mac|De)([A-Z])"));
    int withPrefix = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString name = RandomLastName();
        const auto m = prefixed.match(name);
        if (!m.hasMatch())
            continue;
        ++withPrefix;
        EXPECT_FALSE(QStringLiteral("AEIOU").contains(m.captured(1))) << name.toStdString();
    }
    // Without this the loop would also pass if no name ever received a prefix.
    EXPECT_GT(withPrefix, 0);
}

TEST_F(RandomTest, PauseSecondsRunsTimersAndCrossesMidnight)
{
    // One second before midnight, so the pause ends on the next day, where the time of day has
    // dropped back to almost 0.
    clock().setNow(QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59)));
    ClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++fired; });
    timer.setInterval(500);
    timer.setEnabled(true);
    const qint64 start = TickCount();
    PauseSeconds(2);
    const qint64 waited = TickCount() - start;
    EXPECT_GE(waited, 1500);
    EXPECT_LE(waited, 2500);
    EXPECT_EQ(Today(), QDate(2024, 1, 16));
    // A timer of 500 ms has room for about four firings in 2 seconds; three or more show that
    // timers keep running during the pause.
    EXPECT_GE(fired, 3);
    const qint64 before = TickCount();
    PauseSeconds(0);
    EXPECT_EQ(TickCount(), before);
}

TEST_F(RandomTest, PauseSecondsIgnoresTheWallClockGoingBack)
{
    // The end of summer time sets the clock back an hour during the pause.
    clock().setNow(QDateTime(QDate(2024, 11, 3), QTime(1, 59, 59)));
    ClockTimer dst;
    QObject::connect(&dst, &ClockTimer::timeout, [&] {
        // Switched off at its first firing, so the clock goes back only once, from about 1:59:59.5
        // to 0:59:59.5.
        dst.setEnabled(false);
        clock().setNow(Now().addSecs(-3600));
    });
    dst.setInterval(500);
    dst.setEnabled(true);
    const qint64 start = TickCount();
    PauseSeconds(5);
    const qint64 waited = TickCount() - start;
    EXPECT_GE(waited, 4500);
    // A pause measured by the wall clock would last about an hour longer; by tick count it stays
    // near 5 seconds.
    EXPECT_LE(waited, 5500);
}

}  // namespace

TEST_F(RandomTest, PhonesCompaniesAndStreetsDrawByDraw)
{
    struct Case {
        const char* name;
        // Holds a generator without arguments; RandomEmail needs two, so its cases wrap it in a
        // lambda.
        std::function<QString()> make;
        std::initializer_list<std::pair<long, long>> draws;
        const char* expected;
    };
    // Words: length (of 3), start (of 2), then the letters; "Tama" is t23 a1 m13 a1.
    const Case cases[] = {
        {"phone", RandomPhone, {{1, 899}, {7, 9999}}, "(101) 555-0007"},
        {"phone at the top", RandomPhone, {{899, 899}, {9999, 9999}}, "(999) 555-9999"},
        {"colour", RandomColor, {{9, 9}}, "yellow"},
        {"name word", RandomNameWord, {{2, 2}, {12, 12}}, "international"},
        {"company of two words",
         RandomCompany,
         {{1, 2}, {3, 9}, {1, 4}, {2, 2}, {9, 12}, {2, 4}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {6, 6}},
         "Brown Cyber Tama Limited"},
        {"street with a name word and no type",
         RandomStreet,
         {{1, 3}, {99, 99}, {2, 3}, {2, 2}, {1, 12}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {6, 6}},
         "99 North Tama"},
        {"street without a name word",
         RandomStreet,
         {{2, 3}, {999, 999}, {1, 3}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {5, 6}},
         "999 Tama Drive"},
        {"mail with a made-up domain",
         [] { return RandomEmail(QStringLiteral("Ann"), QStringLiteral("O'Neil")); },
         {{3, 3}, {4, 4}, {1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {2, 3}},
         "ann_o'neil@tama.net"},
        {"mail with a number", [] { return RandomEmail(QStringLiteral("Ann"), QStringLiteral("Lee")); },
         {{2, 3}, {8999, 8999}, {2, 4}}, "ann9999@example.net"},
        {"mail without a last name", [] { return RandomEmail(QStringLiteral("Ann"), std::nullopt); },
         {{1, 3}, {2, 2}, {23, 26}, {1, 12}, {13, 26}, {1, 12}, {1, 4}}, "tama@example.com"},
    };
    for (const Case& c : cases) {
        script(c.draws);
        EXPECT_EQ(c.make().toStdString(), c.expected) << c.name;
        EXPECT_EQ(unusedDraws(), 0u) << c.name;
    }
}

TEST_F(RandomTest, PlacesByCountry)
{
    struct Case {
        std::initializer_list<std::pair<long, long>> draws;
        const char *city, *province, *postal, *country;
    };
    // The first draw, out of 11, settles the country: 1 and 5 lead to Canada, 6 and 10 to the USA,
    // 11 to Japan. Canadian codes take letters out of 25 and digits out of 9, so 25, 9, 1, 1, 13,
    // 5 gives "Y9A 1M5". American codes join 10 plus a draw and 100 plus a draw: 1 and 899 give
    // "11999".
    const Case cases[] = {
        {{{1, 11}, {1, 3}, {9, 9}, {25, 25}, {9, 9}, {1, 25}, {1, 9}, {13, 25}, {5, 9}}, "Whitby", "ONT", "Y9A 1M5",
         "Canada"},
        {{{5, 11}, {3, 3}, {3, 3}, {1, 25}, {1, 9}, {1, 25}, {1, 9}, {1, 25}, {1, 9}}, "Saskatchewan", "AB", "A1A 1A1",
         "Canada"},
        {{{6, 11}, {4, 6}, {1, 89}, {899, 899}}, "New York", "NY", "11999", "USA"},
        {{{10, 11}, {6, 6}, {3, 3}, {89, 89}, {1, 899}}, "Albany", "GA", "99101", "USA"},
        {{{11, 11}, {1, 89}, {89, 89}}, "Tokyo", "", "11-99", "Japan"},
    };
    for (const Case& c : cases) {
        script(c.draws);
        QString city, province, postal, country;
        RandomCity(city, province, postal, country);
        EXPECT_EQ(city.toStdString(), c.city);
        EXPECT_EQ(province.toStdString(), c.province);
        EXPECT_EQ(postal.toStdString(), c.postal);
        EXPECT_EQ(country.toStdString(), c.country);
        EXPECT_EQ(unusedDraws(), 0u) << c.city;
    }
    // Takes the script away, since the loop below needs free draws.
    SetRandomSource({});
    const QRegularExpression canadian(QStringLiteral("^[A-Y][1-9][A-Y] [1-9][A-Y][1-9]$"));
    for (int i = 0; i < 3000; ++i) {
        QString city, province, postal, country;
        RandomCity(city, province, postal, country);
        if (country == QLatin1String("Canada")) {
            EXPECT_TRUE(canadian.match(postal).hasMatch()) << postal.toStdString();
        }
        const QString mail = RandomEmail(RandomFirstName(), RandomLastName());
        EXPECT_EQ(mail, mail.toLower());
        EXPECT_EQ(mail.count(QLatin1Char('@')), 1);
    }
}

TEST_F(RandomTest, HealthNumbersPassTheCheck)
{
    for (int i = 0; i < 10000; ++i) {
        // One number proves little, because a wrong check digit still fits by chance about once in
        // ten. ASSERT stops at the first bad number and so avoids thousands of repeated failures.
        const QString number = RandomHealthNumber();
        ASSERT_EQ(number.size(), 10);
        ASSERT_TRUE(IsOntarioHealthNumber(number)) << number.toStdString();
    }
}
