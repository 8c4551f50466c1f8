/*
 * Makes up sample people, companies, addresses, dates and numbers. Each value comes down to
 * RandomDraw, mostly by way of RandomInt, which picks from 1 to n; table lookups subtract 1. The
 * draws come from one shared engine or from a source set in its place, so a repeated seed gives
 * the same values only while the number and order of draws stay the same. PauseSeconds stands
 * apart and waits by the clock.
 */
#include "core/RandomData.h"

#include "core/Conversions.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <cmath>
#include <random>

namespace {

std::mt19937_64& engine()
{
    // Built on the first draw or seeding, from the time, so that draws differ between runs even if
    // nobody calls Randomize.
    static std::mt19937_64 source(quint64(QDateTime::currentMSecsSinceEpoch()) ^ 0x9E3779B97F4A7C15ull);
    return source;
}

// Repeated letters weight the draw: "a" comes four times in twelve, "i" once. RandomWord draws
// with the literal lengths 12 and 26, which must follow a change to these strings.
const char kVowels[] = "aaaaeeiooouu";
const char kConsonants[] = "bbcddfghjkllmmnnpprrsstvwz";

// RandomMaleName draws with the literal 28; the count there must change with this table, as with
// the other tables below.
const char* const kMaleNames[28] = {
    "Andrew", "Alex", "Bob", "Chris", "David", "Ed", "Frank", "George", "Hugh", "Ian", "James", "Jeremy", "Jim",
    "John", "Joseph", "Karl", "Mario", "Michael", "Newt", "Otto", "Paul", "Peter", "Robert", "Richard", "Thomas",
    "Victor", "William", "Yannis"};
const char* const kFemaleNames[22] = {
    "Andrea", "Ann", "Bing", "Eva", "Fiona", "Heather", "Holly", "Ivana", "Jenny", "Jane", "Kate",
    "Laura", "Maria", "Mavis", "Melinda", "Melissa", "Pat", "Rebecca", "Sally", "Tania", "Yolanda", "Zoe"};

const char* const kColors[9] = {"black", "blue", "brown", "gray", "green", "purple", "red", "white", "yellow"};
const char* const kNameWords[12] = {"north", "east", "south", "west", "old", "new", "super", "hyper", "cyber",
                                    "fast", "universal", "international"};
const char* const kCompanyEndings[6] = {"Inc.", "Incorporated", "Comp.", "Company", "Ltd.", "Limited"};
const char* const kStreetTypes[5] = {" Rd.", " Ave.", " St.", " Alley", " Drive"};
const char* const kMailEndings[3] = {".com", ".net", ".org"};
// Reserved for examples: no made-up address can reach a real mailbox.
const char* const kMailDomains[3] = {"example.com", "example.net", "example.org"};

const char* const kOntario[9] = {"Toronto", "Missassauga", "Barrie", "London", "Bradford", "New Liskerd",
                                 "Peterborough", "Belleville", "Whitby"};
const char* const kBritishColumbia[5] = {"Vancouver", "Kitimat", "Kamloops", "Seattle", "Portland"};
const char* const kAlberta[3] = {"Edmonton", "Calgary", "Saskatchewan"};

struct State {
    const char* code;
    // The list only points at its elements; they last because kStates is built in place at
    // namespace scope.
    std::initializer_list<const char*> cities;
};
const State kStates[6] = {
    {"FL", {"Tampa", "Miami", "Orlando", "Melbourne"}},
    {"AR", {"Pine Bluff", "Little Rock", "Hot Springs"}},
    {"NV", {"Las Vegas", "Sparks", "Eureka", "Boulder City"}},
    {"NY", {"New York"}},
    {"MI", {"Columbus", "Jackson"}},
    {"GA", {"Columbus", "Athens", "Albany"}},
};

QString Capitalised(const QString& word)
{
    return word.left(1).toUpper() + word.mid(1).toLower();
}

std::function<double()>& replacedSource()
{
    // An empty function means the engine is used, so setting an empty source brings the engine
    // back.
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
    // Seeds the engine only; while a replaced source is set, the draws do not change.
    SeedRandom(quint64(Now().toMSecsSinceEpoch()) ^ (quint64(TickCount()) << 20));
}

void SeedRandom(quint64 seed)
{
    engine().seed(seed);
}

void SetRandomSource(std::function<double()> source)
{
    // The source must answer at least 0 and less than 1: a 1.0 would make RandomInt(28) give 29,
    // past the end of the name table.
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
    // For n = 10, a draw of 0.0 gives 1 and 0.999 gives 10. An n of 0 gives 1, not 0.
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
        // 1 to 25 become A to Y and 26 to 35 become 0 to 9, so 26 gives "0".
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
    // A length of 0 asks for a random one, 4 to 6, which the caller gets back through the
    // reference.
    if (length == 0)
        length = RandomInt(3) + 3;
    const long start = RandomInt(2) - 1;
    QString word;
    word.reserve(std::max(0L, length));
    for (long i = 1; i <= length; ++i) {
        // Vowels and consonants alternate: start 0 puts vowels at positions 1, 3, 5, start 1 at 2,
        // 4, 6.
        const bool vowel = (i % 2 == 1 && start == 0) || (i % 2 == 0 && start == 1);
        word += vowel ? QLatin1Char(kVowels[RandomInt(12) - 1]) : QLatin1Char(kConsonants[RandomInt(26) - 1]);
    }
    // A negative length leaves the word empty, with no first letter to raise.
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
        // Without a first year, lastYear is not looked at; the year runs from 1931 to this one.
        year = 1930 + RandomInt(thisYear - 1930);
    } else {
        const long last = lastYear.value_or(thisYear);
        // RandomInt begins at 1, so 2000 and 2005 give 2001 to 2005.
        year = *firstYear + RandomInt(last - *firstYear);
    }
    const long month = RandomInt(12);
    // Stopping at 28 keeps the day valid in every month, February included.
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
    // Both names are drawn whichever is used, so a call takes three draws either way and later
    // values do not depend on the choice.
    const QString male = RandomMaleName();
    const QString female = RandomFemaleName();
    return c == 1 ? male : female;
}

QString RandomPhone()
{
    // The area code runs from 101 to 999, and the last part is padded to four digits: 7 becomes
    // "0007".
    return QStringLiteral("(%1) 555-%2").arg(RandomInt(899) + 100).arg(RandomInt(9999), 4, 10, QLatin1Char('0'));
}

QString RandomEmail(const std::optional<QString>& firstName, const std::optional<QString>& lastName)
{
    QString address;
    // A null string counts as a missing name, an empty one does not. Both names are needed, even
    // for the form that uses the first alone.
    if (!firstName || firstName->isNull() || !lastName || lastName->isNull()) {
        address = RandomWord();
    } else {
        switch (RandomInt(3)) {
        case 1:
            address = firstName->left(1) + *lastName;
            break;
        case 2:
            // The number runs from 1001 to 9999, so it has four digits.
            address = *firstName + QString::number(RandomInt(8999) + 1000);
            break;
        default:
            address = *firstName + QLatin1Char('_') + *lastName;
            break;
        }
    }
    address += QLatin1Char('@');
    const long d = RandomInt(4);
    if (d <= 3) {
        address += QLatin1String(kMailDomains[d - 1]);
    } else {
        address += RandomWord();
        address += QLatin1String(kMailEndings[RandomInt(3) - 1]);
    }
    return address.toLower();
}

QString RandomColor()
{
    return QString::fromLatin1(kColors[RandomInt(9) - 1]);
}

QString RandomNameWord()
{
    if (RandomInt(2) == 1)
        return RandomColor();
    return QString::fromLatin1(kNameWords[RandomInt(12) - 1]);
}

QString RandomCompany()
{
    QString name;
    // One word is certain, and each further one follows with a chance of one in four.
    do {
        name += Capitalised(RandomNameWord()) + QLatin1Char(' ');
    } while (RandomInt(4) == 1);
    name += RandomWord() + QLatin1Char(' ');
    name += QLatin1String(kCompanyEndings[RandomInt(6) - 1]);
    return name;
}

QString RandomStreet()
{
    const long c = RandomInt(3);
    // One street in three gets a number up to 99, the others up to 999.
    QString street = QString::number(RandomInt(c == 1 ? 99 : 999));
    if (RandomInt(3) > 1)
        street += QLatin1Char(' ') + Capitalised(RandomNameWord());
    street += QLatin1Char(' ') + RandomWord();
    const long t = RandomInt(6);
    // A 6 leaves the street without a type.
    if (t <= 5)
        street += QLatin1String(kStreetTypes[t - 1]);
    return street;
}

void RandomCity(QString& city, QString& province, QString& postalCode, QString& country)
{
    // Five in eleven are Canadian, five American and one Japanese. Each branch sets all four
    // results, so nothing of the caller's old values remains.
    const long r = RandomInt(11);
    if (r <= 5) {
        switch (RandomInt(3)) {
        case 1:
            province = QStringLiteral("ONT");
            city = QString::fromLatin1(kOntario[RandomInt(9) - 1]);
            break;
        case 2:
            province = QStringLiteral("BC");
            city = QString::fromLatin1(kBritishColumbia[RandomInt(5) - 1]);
            break;
        default:
            province = QStringLiteral("AB");
            city = QString::fromLatin1(kAlberta[RandomInt(3) - 1]);
            break;
        }
        // Letters run from A to Y and digits from 1 to 9.
        const auto letter = [] { return QChar(u'A' + char16_t(RandomInt(25) - 1)); };
        const auto digit = [] { return QChar(u'0' + char16_t(RandomInt(9))); };
        postalCode.clear();
        // One draw per statement fixes their order; joined with + in one expression, the operands
        // could be evaluated in another order and the same seed could give another code.
        postalCode += letter();
        postalCode += digit();
        postalCode += letter();
        postalCode += QLatin1Char(' ');
        postalCode += digit();
        postalCode += letter();
        postalCode += digit();
        country = QStringLiteral("Canada");
    } else if (r <= 10) {
        const State& state = kStates[RandomInt(6) - 1];
        province = QString::fromLatin1(state.code);
        const long n = long(state.cities.size());
        // New York is the only city of its state and takes no draw.
        city = QString::fromLatin1(n == 1 ? *state.cities.begin() : state.cities.begin()[RandomInt(n) - 1]);
        // Drawn apart from the second part for the same fixed order: 11 to 99, then 101 to 999,
        // five digits together.
        const long first = RandomInt(89) + 10;
        postalCode = QString::number(first) + QString::number(RandomInt(899) + 100);
        country = QStringLiteral("USA");
    } else {
        city = QStringLiteral("Tokyo");
        province.clear();
        const long first = RandomInt(89) + 10;
        postalCode = QString::number(first) + QLatin1Char('-') + QString::number(RandomInt(89) + 10);
        country = QStringLiteral("Japan");
    }
}

QString RandomHealthNumber()
{
    const QString digits = RandomDigits(9);
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        int d = digits[i].digitValue();
        // The Luhn check: every second digit from the first is doubled and the digits of the
        // result added, so 7 becomes 14 and counts 5.
        if (i % 2 == 0) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
    }
    // 123456789 sums to 43, so the check digit is 7. The outer remainder turns the 10 of a sum
    // ending in 0 into 0.
    return digits + QChar(u'0' + char16_t((10 - sum % 10) % 10));
}

QString RandomLastName()
{
    const QString word = RandomWord();
    const bool endings = RandomInt(4) > 1;
    // RandomWord gives at least four letters here, so there is a last one. It is kept from the
    // bare word, as are the tests on it below, while length is taken from the name with its
    // prefix.
    const QChar last = word.back();

    QString name = word;
    for (const char* prefix : {"Mc", "O'", "Mac", "De"}) {
        // The draw stands before the vowel test, so a word starting with a vowel still takes four
        // draws though it never gets a prefix.
        if (RandomInt(10) == 1 && !StartsWithVowel(word)) {
            name = QString::fromLatin1(prefix) + word;
            break;
        }
    }
    // Only an unprefixed word can start with "B" here: "Bako" becomes "Brako", and its "o" then
    // makes "Brakovski".
    if (endings && name.startsWith(QLatin1Char('B')))
        name.insert(1, QLatin1Char('r'));

    const auto is = [&](char c) { return last == QLatin1Char(c); };
    const qsizetype length = name.size();
    // The first match wins, so the special vowels must stand before the general one: "Tobu"
    // becomes "Tobou", "Toma" becomes "Tomang". The third-letter test likewise goes before the
    // consonants: "Danak" becomes "Dang", not "Danack". A six-letter name in "i" and the final "c"
    // or "k" do not depend on endings.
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
    // Between -0.5 and 0.5: a start at 10.3 seconds gives 0.3 and a pause of 2 lasts about 1.7
    // seconds; a start at 10.7 gives -0.3 and about 2.3.
    const double offset = secondsOfDay - RoundHalfEven(secondsOfDay);
    const qint64 startTick = TickCount();
    const auto elapsed = [&] { return offset + (TickCount() - startTick) / 1000.0; };
    // The time is checked between waits of 50, so the pause can run over by about one of them.
    while (elapsed() < double(seconds))
        IdleWait(50);
}
