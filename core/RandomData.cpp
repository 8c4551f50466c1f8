#include "core/RandomData.h"

#include "core/Conversions.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <cmath>
#include <random>

namespace {

std::mt19937_64& engine()
{
    static std::mt19937_64 source(quint64(QDateTime::currentMSecsSinceEpoch()) ^ 0x9E3779B97F4A7C15ull);
    return source;
}

const char kVowels[] = "aaaaeeiooouu";
const char kConsonants[] = "bbcddfghjkllmmnnpprrsstvwz";

const char* const kMaleNames[28] = {
    "Andrew", "Alex", "Bob", "Chris", "David", "Ed", "Frank", "George", "Hugh", "Ian", "James", "Jeremy", "Jim",
    "John", "Joseph", "Karl", "Mario", "Michael", "Newt", "Otto", "Paul", "Peter", "Robert", "Richard", "Thomas",
    "Victor", "William", "Yannis"};
const char* const kFemaleNames[22] = {
    "Andrea", "Ann", "Bing", "Eva", "Fiona", "Heather", "Holly", "Ivana", "Jenny", "Jane", "Kate",
    "Laura", "Maria", "Mavis", "Melinda", "Melissa", "Pat", "Rebecca", "Sally", "Tania", "Yolanda", "Zoe"};

std::function<double()>& replacedSource()
{
    static std::function<double()> source;
    return source;
}

bool isVowel(QChar c)
{
    return QStringLiteral("aeiou").contains(c.toLower());
}

}  // namespace

void Randomize()
{
    SeedRandom(quint64(Now().toMSecsSinceEpoch()) ^ (quint64(TickCount()) << 20));
}

void SeedRandom(quint64 seed)
{
    engine().seed(seed);
}

void SetRandomSource(std::function<double()> source)
{
    replacedSource() = std::move(source);
}

double RandomDraw()
{
    if (replacedSource())
        return replacedSource()();
    // 53 random bits: every double in [0, 1) on an even grid.
    return double(engine()() >> 11) * (1.0 / 9007199254740992.0);
}

long RandomInt(long n)
{
    return long(std::floor(RandomDraw() * double(n))) + 1;
}

QString RandomDigits(long count)
{
    QString s;
    s.reserve(std::max(0L, count));
    for (long i = 0; i < count; ++i)
        s += QChar(u'0' + char16_t(RandomInt(10) - 1));
    return s;
}

QString RandomLettersDigits(long count)
{
    QString s;
    s.reserve(std::max(0L, count));
    for (long i = 0; i < count; ++i) {
        const long r = RandomInt(35);
        s += r <= 25 ? QChar(u'A' + char16_t(r - 1)) : QChar(u'0' + char16_t(r - 26));
    }
    return s;
}

bool StartsWithVowel(const QString& text)
{
    return !text.isEmpty() && isVowel(text[0]);
}

QString RandomWord(long& length)
{
    if (length == 0)
        length = RandomInt(3) + 3;
    const long start = RandomInt(2) - 1;
    QString word;
    word.reserve(std::max(0L, length));
    for (long i = 1; i <= length; ++i) {
        const bool vowel = (i % 2 == 1 && start == 0) || (i % 2 == 0 && start == 1);
        word += vowel ? QLatin1Char(kVowels[RandomInt(12) - 1]) : QLatin1Char(kConsonants[RandomInt(26) - 1]);
    }
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

QString RandomWord()
{
    long length = 0;
    return RandomWord(length);
}

QString RandomDate(std::optional<long> firstYear, std::optional<long> lastYear)
{
    const long thisYear = Today().year();
    long year;
    if (!firstYear) {
        year = 1930 + RandomInt(thisYear - 1930);
    } else {
        const long last = lastYear.value_or(thisYear);
        year = *firstYear + RandomInt(last - *firstYear);
    }
    const long month = RandomInt(12);
    const long day = RandomInt(28);
    return QStringLiteral("%1/%2/%3").arg(year).arg(month).arg(day);
}

QString RandomMaleName()
{
    return QString::fromLatin1(kMaleNames[RandomInt(28) - 1]);
}

QString RandomFemaleName()
{
    return QString::fromLatin1(kFemaleNames[RandomInt(22) - 1]);
}

QString RandomFirstName()
{
    const long c = RandomInt(2);
    const QString male = RandomMaleName();
    const QString female = RandomFemaleName();
    return c == 1 ? male : female;
}

QString RandomHealthNumber()
{
    const QString digits = RandomDigits(9);
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        int d = digits[i].digitValue();
        if (i % 2 == 0) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
    }
    return digits + QChar(u'0' + char16_t((10 - sum % 10) % 10));
}

QString RandomLastName()
{
    const QString word = RandomWord();
    const bool endings = RandomInt(4) > 1;
    const QChar last = word.back();

    QString name = word;
    for (const char* prefix : {"Mc", "O'", "Mac", "De"}) {
        if (RandomInt(10) == 1 && !StartsWithVowel(word)) {
            name = QString::fromLatin1(prefix) + word;
            break;
        }
    }
    if (endings && name.startsWith(QLatin1Char('B')))
        name.insert(1, QLatin1Char('r'));

    const auto is = [&](char c) { return last == QLatin1Char(c); };
    const qsizetype length = name.size();
    if (is('o') && endings)
        name += QStringLiteral("vski");
    else if (is('e') && endings)
        name += QStringLiteral("vich");
    else if (is('u') && endings)
        name = name.left(length - 1) + QStringLiteral("ou");
    else if (is('i') && length == 6)
        name += QStringLiteral("ta");
    else if (isVowel(last) && endings)
        name += QStringLiteral("ng");
    else if (length >= 3 && name[2] == QLatin1Char('n') && endings)
        name = name.left(3) + QLatin1Char('g');
    else if (is('n') && endings)
        name += QStringLiteral("escu");
    else if (is('l') && endings)
        name += QStringLiteral("ski");
    else if (is('r') && endings)
        name += QStringLiteral("son");
    else if (is('t') && length == 5 && endings)
        name += QLatin1Char('t');
    else if ((is('t') || is('s')) && endings)
        name += QLatin1Char('h');
    else if (is('c') || is('k'))
        name = name.left(length - 1) + QStringLiteral("ck");
    return name;
}

void PauseSeconds(long seconds)
{
    // The start is the time of day rounded to a whole second; the time since
    // is measured on the monotonic clock, so midnight, a change to standard
    // time or a corrected system clock cannot stretch the wait.
    const double secondsOfDay = Now().time().msecsSinceStartOfDay() / 1000.0;
    const double offset = secondsOfDay - RoundHalfEven(secondsOfDay);
    const qint64 startTick = TickCount();
    const auto elapsed = [&] { return offset + (TickCount() - startTick) / 1000.0; };
    while (elapsed() < double(seconds))
        IdleWait(50);
}
