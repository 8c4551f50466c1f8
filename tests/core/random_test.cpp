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
        SeedRandom(20240115);
    }
    void TearDown() override
    {
        SetRandomSource({});
        ProgramFolderTest::TearDown();
    }
    // Makes the next draws give these RandomInt results (result, out of n).
    void script(std::initializer_list<std::pair<long, long>> results)
    {
        for (const auto& [k, n] : results)
            m_draws.push_back((double(k) - 0.5) / double(n));
        SetRandomSource([this] {
            if (m_draws.empty()) {
                ADD_FAILURE() << "more draws than scripted";
                return 0.0;
            }
            const double d = m_draws.front();
            m_draws.pop_front();
            return d;
        });
    }
    size_t unusedDraws() const { return m_draws.size(); }

private:
    std::deque<double> m_draws;
};

TEST_F(RandomTest, RandomIntCoversItsRangeOnly)
{
    std::set<long> seen;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(RandomInt(1), 1);
        EXPECT_EQ(RandomInt(0), 1);
        const long r = RandomInt(6);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 6);
        seen.insert(r);
    }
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
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Y0-9]+$")).match(mixed).hasMatch());
    EXPECT_TRUE(mixed.contains(QLatin1Char('Y')));
    EXPECT_TRUE(mixed.contains(QLatin1Char('9')));
    EXPECT_TRUE(RandomDigits(0).isEmpty());
}

TEST_F(RandomTest, WordsAlternateVowelsAndConsonants)
{
    const QRegularExpression word(QStringLiteral("^(?:[AEIOU](?:[bcdfghjklmnprstvwz][aeiou])*[bcdfghjklmnprstvwz]?"
                                                 "|[BCDFGHJKLMNPRSTVWZ](?:[aeiou][bcdfghjklmnprstvwz])*[aeiou]?)$"));
    for (int i = 0; i < 300; ++i) {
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
        EXPECT_LE(any.captured(3).toInt(), 28);
        const auto same = form.match(RandomDate(1990, 1990));
        ASSERT_TRUE(same.hasMatch());
        EXPECT_EQ(same.captured(1).toInt(), 1991);
        const int ranged = form.match(RandomDate(2000)).captured(1).toInt();
        EXPECT_GE(ranged, 2001);
        EXPECT_LE(ranged, 2024);
    }
}

TEST_F(RandomTest, FirstNamesComeFromTheLists)
{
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
        EXPECT_EQ(unusedDraws(), 0u) << c.name;
    }
}

TEST_F(RandomTest, RandomLastNamesNeverPrefixAVowel)
{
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
    EXPECT_GT(withPrefix, 0);
}

TEST_F(RandomTest, PauseSecondsRunsTimersAndCrossesMidnight)
{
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
        dst.setEnabled(false);
        clock().setNow(Now().addSecs(-3600));
    });
    dst.setInterval(500);
    dst.setEnabled(true);
    const qint64 start = TickCount();
    PauseSeconds(5);
    const qint64 waited = TickCount() - start;
    EXPECT_GE(waited, 4500);
    EXPECT_LE(waited, 5500);
}

}  // namespace
