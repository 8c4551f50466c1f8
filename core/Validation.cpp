/*
 * Checks health numbers by province, guesses a province from a number, and tests service codes and
 * plain text formats. IsValidHealthNumber picks the rule for a province: a check digit, a
 * character pattern or just a length. GuessProvince goes the other way, choosing by length and
 * then trying the rules in a fixed order. The check-digit rules share the mod-10 and mod-11
 * helpers, except for the Ontario and Luhn rules, which do their own sums and reject non-digits on
 * the way.
 */
#include "core/Validation.h"

#include "core/Conversions.h"
#include "core/modSettings.h"

namespace {

// Plain 0 to 9 only, so that subtracting '0' gives the value; digits of other scripts do not
// count.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isLetter(QChar c)
{
    // Only the 26 plain letters: accented letters are not letters here.
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
// Digit value, with anything that is not a digit counting as 0.
int digitValue(QChar c) { return isDigit(c) ? c.unicode() - u'0' : 0; }
// Tens plus units of a number below 20.
int digitSum(int n) { return n / 10 + n % 10; }

// Weighted mod-11 rules: the check value 11 - (sum mod 11); 10 and 11 match
// no character.
bool matchesMod11(const QString& number, int sum)
{
    // The check value runs from 1 to 11, never 0, so a number ending in 0 always fails. A sum of
    // 156 leaves 2 and asks for a final 9.
    const int check = 11 - sum % 11;
    return check <= 9 && digitValue(number.back()) == check;
}

// Mod-10 rules with alternate positions doubled (1-based positions of parity
// doubledParity are doubled) over all but the last character.
bool matchesMod10(const QString& number, int doubledParity)
{
    int sum = 0;
    for (qsizetype i = 0; i + 1 < number.size(); ++i) {
        const int pos = int(i) + 1;
        const int d = digitValue(number[i]);
        // A doubled digit above 9 counts as the sum of its two digits: 7 gives 14, which adds 5.
        sum += (pos % 2 == doubledParity) ? digitSum(d * 2) : d;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of 10.
    return digitValue(number.back()) == (10 - sum % 10) % 10;
}

bool allOf(const QString& text, bool (*test)(QChar))
{
    // Without this an empty text would pass every test, as the loop would find nothing to refuse.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!test(c))
            return false;
    return true;
}

}  // namespace

bool IsOntarioHealthNumber(const QString& number)
{
    if (number.size() != 10)
        return false;
    int total = 0;
    for (int i = 0; i < 10; ++i) {
        if (!isDigit(number[i]))
            return false;
        const int d = number[i].unicode() - u'0';
        // The last digit, at index 9, is added undoubled and so completes the total: 1234567897
        // gives 43 + 7 = 50 and passes.
        total += (i % 2 == 0) ? digitSum(d * 2) : d;
    }
    return total % 10 == 0;
}

bool IsBCHealthNumber(const QString& number)
{
    if (number.size() != 10 || number[0] != QLatin1Char('9'))
        return false;
    // The weights apply to the eight characters after the leading 9, which itself stays out of the
    // sum. For 9123456702 the reduced products add up to 42, which leaves 9 and asks for a final
    // 2.
    static const int weights[8] = {2, 4, 8, 5, 10, 9, 7, 3};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (digitValue(number[i + 1]) * weights[i]) % 11;
    return matchesMod11(number, sum);
}

bool IsSKHealthNumber(const QString& number)
{
    if (number.size() != 9)
        return false;
    int sum = 0;
    // The weights fall from 9 to 2: 12345678 gives 156, so 123456789 passes.
    for (int i = 0; i < 8; ++i)
        sum += digitValue(number[i]) * (9 - i);
    return matchesMod11(number, sum);
}

bool IsNSHealthNumber(const QString& number)
{
    return number.size() == 10 && matchesMod10(number, 1);
}

bool IsNBHealthNumber(const QString& number)
{
    // Parity 0 doubles the 2nd, 4th, 6th and 8th characters: 12345678 gives 38, so 123456782
    // passes.
    return number.size() == 9 && matchesMod10(number, 0);
}

bool IsNTHealthNumber(const QString& number)
{
    return number.size() == 8 && isLetter(number[0]) && allOf(number.mid(1), isDigit);
}

bool IsQUHealthNumber(const QString& number)
{
    return number.size() == 12 && allOf(number.left(4), isLetter) && allOf(number.mid(4), isDigit);
}

bool IsLuhnNumber(const QString& number)
{
    if (number.isEmpty())
        return false;
    int sum = 0;
    bool doubled = true;  // the character just before the check digit is doubled
    // Going from right to left ties the doubling to the check digit, so it works for numbers of
    // odd and even length alike.
    for (qsizetype i = number.size() - 2; i >= 0; --i) {
        if (!isDigit(number[i]))
            return false;
        const int d = number[i].unicode() - u'0';
        sum += doubled ? digitSum(d * 2) : d;
        doubled = !doubled;
    }
    return digitValue(number.back()) == (10 - sum % 10) % 10;
}

bool IsValidHealthNumber(const QString& number, const QString& province)
{
    const bool onlyOntarioChecked = gOptions[0];
    if (province == QLatin1String("ON"))
        return IsOntarioHealthNumber(number);
    // With this option on, a number of any other province passes unseen, even an empty one.
    if (onlyOntarioChecked)
        return true;
    if (province == QLatin1String("AB"))
        return IsAllDigits(number);
    if (province == QLatin1String("BC"))
        return IsBCHealthNumber(number);
    if (province == QLatin1String("MB"))
        return CheckTextFormat(number, fmtDigits, 6);
    if (province == QLatin1String("NL"))
        return CheckTextFormat(number, fmtDigits, 12);
    if (province == QLatin1String("NB"))
        return IsNBHealthNumber(number);
    if (province == QLatin1String("NT"))
        return IsNTHealthNumber(number);
    if (province == QLatin1String("NS"))
        return IsNSHealthNumber(number);
    if (province == QLatin1String("PE"))
        return number.size() == 8 && IsAllDigits(number);
    if (province == QLatin1String("SK"))
        return IsSKHealthNumber(number);
    if (province == QLatin1String("YT"))
        return number.size() == 9 && IsAllDigits(number);
    // For a province not named above, ten characters must pass the Ontario rule; other lengths
    // from 6 to 12 are accepted without a look at the characters.
    if (number.size() == 10)
        return IsOntarioHealthNumber(number);
    return number.size() >= 6 && number.size() <= 12;
}

QString GuessProvince(const QString& number)
{
    // A guess is no proof of validity: the last choice for a length is returned although no rule
    // confirmed it. 123456782 fails the SK rule, which asks for 9, and passes NB; a nine-character
    // number failing both gives YT.
    switch (number.size()) {
    case 6: return QStringLiteral("MB");
    case 8: return IsNTHealthNumber(number) ? QStringLiteral("NT") : QStringLiteral("PE");
    case 9:
        if (IsSKHealthNumber(number))
            return QStringLiteral("SK");
        return IsNBHealthNumber(number) ? QStringLiteral("NB") : QStringLiteral("YT");
    case 10:
        if (IsOntarioHealthNumber(number))
            return QStringLiteral("ON");
        if (IsBCHealthNumber(number))
            return QStringLiteral("BC");
        return IsNSHealthNumber(number) ? QStringLiteral("NS") : QStringLiteral("ON");
    case 11: return IsLuhnNumber(number) ? QStringLiteral("AB") : QString();
    case 12: return IsQUHealthNumber(number) ? QStringLiteral("QU") : QStringLiteral("NL");
    default: return QString();
    }
}

bool IsValidServiceCode(const QString& code)
{
    if (code.size() != 5)
        return false;
    const auto in = [](QChar c, char16_t lo, char16_t hi) { return c.unicode() >= lo && c.unicode() <= hi; };
    // Capitals are required: "A007A" passes, "a007A" and "A007D" do not.
    return in(code[0], u'A', u'Z') && in(code[1], u'0', u'9') && in(code[2], u'0', u'9') && in(code[3], u'0', u'9')
        && in(code[4], u'A', u'C');
}

bool IsAllDigits(const QString& text) { return allOf(text, isDigit); }
bool IsAllLetters(const QString& text) { return allOf(text, isLetter); }
bool IsAlphaNumeric(const QString& text)
{
    return allOf(text, [](QChar c) { return isDigit(c) || isLetter(c); });
}

bool CheckTextFormat(const QVariant& value, long kind, long length)
{
    if (value.isNull())
        return false;
    const QString text = value.toString();
    // A length of 0 means any length, though an empty text still fails the digit and letter kinds
    // through allOf.
    if (length != 0 && text.size() != length)
        return false;
    switch (kind) {
    case fmtDigits: return IsAllDigits(text);
    case fmtLetters: return IsAllLetters(text);
    case fmtAlphaNumeric: return IsAlphaNumeric(text);
    case fmtDate: return IsDate(text);
    default: return false;
    }
}
