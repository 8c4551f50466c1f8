/*
 * Checks the number, code and text rules mainly by running tables of inputs with expected answers
 * through them. The health number rules are called both directly and through IsValidHealthNumber,
 * which picks a rule by province code, while GuessProvince goes the other way, from a number to a
 * province. One set of valid numbers is also expanded into its single-digit errors to test the
 * check digits. The cases share gOptions[0], which the fixture resets because it changes what
 * IsValidHealthNumber accepts.
 */
#include "core/Validation.h"
#include "core/modSettings.h"

#include <gtest/gtest.h>

namespace {

// Option1 is process-wide; every case starts with it off and leaves it off.
class ValidationTest : public ::testing::Test {
protected:
    void SetUp() override { gOptions[0] = false; }
    void TearDown() override { gOptions[0] = false; }
};

// Every variant of the number with one digit changed (each position, each
// other digit).
std::vector<QString> withOneDigitChanged(const QString& number)
{
    // A number of n digits gives 9 * n variants, so 3141592653 gives 90. Characters that are not
    // digits are left as they are and give none.
    std::vector<QString> variants;
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (!number[i].isDigit())
            continue;
        for (char16_t d = u'0'; d <= u'9'; ++d) {
            if (number[i] == QChar(d))
                continue;
            // Each variant starts from a fresh copy of the number, so exactly one position differs
            // from the original.
            QString v = number;
            v[i] = QChar(d);
            variants.push_back(v);
        }
    }
    return variants;
}

// Pairs a valid number with the rule it must pass and the province code that leads
// IsValidHealthNumber to that rule. An empty province means that the rule is only called directly.
struct Worked {
    const char* number;
    const char* province;
    bool (*rule)(const QString&);
};

// For example, 17320508074 has a Luhn sum of 30: from the right 4+5+0+7+0+1+0+4+3+5+1, where every
// second digit is doubled and 9 taken off results above 9. 30 is a multiple of ten, so the number
// passes.
const Worked kWorkedExamples[] = {
    {"3141592653", "ON", IsOntarioHealthNumber},
    {"9271828186", "BC", IsBCHealthNumber},
    {"161803393", "SK", IsSKHealthNumber},
    {"2718281823", "NS", IsNSHealthNumber},
    {"141421354", "NB", IsNBHealthNumber},
    {"17320508074", "", IsLuhnNumber},
};

TEST_F(ValidationTest, WorkedExamplesPassAndEverySingleDigitChangeFails)
{
    for (const Worked& w : kWorkedExamples) {
        const QString number = QString::fromLatin1(w.number);
        EXPECT_TRUE(w.rule(number)) << w.number;
        if (*w.province) {
            EXPECT_TRUE(IsValidHealthNumber(number, QString::fromLatin1(w.province))) << w.number;
        }
        // The six numbers have 59 digits together, which makes 531 variants, and each must fail.
        // In the Luhn check a doubled digit still maps 0 to 9 onto ten different values, so
        // changing one digit shifts the sum by 1 to 9 and it can no longer be a multiple of ten.
        for (const QString& changed : withOneDigitChanged(number)) {
            EXPECT_FALSE(w.rule(changed)) << w.number << " changed to " << changed.toStdString();
            if (*w.province) {
                EXPECT_FALSE(IsValidHealthNumber(changed, QString::fromLatin1(w.province))) << changed.toStdString();
            }
        }
    }
}

TEST_F(ValidationTest, ProvinceRulesRejectWrongShapes)
{
    struct Case { const char* number; bool (*rule)(const QString&); bool valid; };
    // Shape and check digit are separate conditions. 0000000000 and the single 0 pass because a
    // sum of 0 is a multiple of ten, while an empty text is refused although its sum would be 0 as
    // well.
    const Case cases[] = {
        {"314159265", IsOntarioHealthNumber, false},     // 9 characters
        {"31415926530", IsOntarioHealthNumber, false},   // 11
        {"314159265A", IsOntarioHealthNumber, false},    // a letter
        {"A000000000", IsOntarioHealthNumber, false},
        {"0000000000", IsOntarioHealthNumber, true},
        {"8271828186", IsBCHealthNumber, false},         // must begin with 9
        {"927182818", IsBCHealthNumber, false},
        {"16180339", IsSKHealthNumber, false},
        {"A000000000", IsNSHealthNumber, true},          // a letter counts as 0 here
        {"14142135", IsNBHealthNumber, false},
        {"X1234567", IsNTHealthNumber, true},
        {"x1234567", IsNTHealthNumber, true},
        {"X123456", IsNTHealthNumber, false},
        {"11234567", IsNTHealthNumber, false},
        {"X123456A", IsNTHealthNumber, false},
        {"ABCD12345678", IsQUHealthNumber, true},
        {"abcd12345678", IsQUHealthNumber, true},
        {"ABC112345678", IsQUHealthNumber, false},
        {"ABCD1234567", IsQUHealthNumber, false},
        {"", IsLuhnNumber, false},
        {"0", IsLuhnNumber, true},
        {"1732050807A4", IsLuhnNumber, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule(QString::fromLatin1(c.number)), c.valid) << c.number;
}

TEST_F(ValidationTest, IsValidHealthNumberByProvince)
{
    struct Case { const char* number; const char* province; bool valid; };
    // The province decides: 9271828186 passes for BC but has a Luhn sum of 47, so it fails for ON.
    // Some provinces are held only to digits and length here, such as 12 digits for NL or 8 for
    // PE, and AB takes even a single digit but not an empty text.
    const Case cases[] = {
        {"9271828186", "BC", true},
        {"9271828186", "ON", false},
        {"2718281823", "ON", true},
        {"1", "AB", true},
        {"", "AB", false},
        {"12a", "AB", false},
        {"123456", "MB", true},
        {"12345", "MB", false},
        {"12345a", "MB", false},
        {"123456789012", "NL", true},
        {"12345678901", "NL", false},
        {"X1234567", "NT", true},
        {"12345678", "PE", true},
        {"1234567", "PE", false},
        {"123456789", "YT", true},
        {"12345678A", "YT", false},
        {"161803393", "SK", true},
        {"141421354", "NB", true},
        // No or an unknown province: ten characters by the Ontario rule,
        // otherwise any text of 6 to 12 characters.
        {"3141592653", "", true},
        {"3141592654", "", false},
        {"12345", "", false},
        {"123456", "", true},
        {"abcdefghijkl", "", true},
        {"1234567890123", "", false},
        {"3141592654", "XX", false},
        {"123456", "on", true},  // codes are compared exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidHealthNumber(QString::fromLatin1(c.number), QString::fromLatin1(c.province)), c.valid)
            << c.number << " " << c.province;
}

TEST_F(ValidationTest, Option1LeavesOnlyTheOntarioRule)
{
    // With the option on, numbers of other provinces pass unread, even an empty one, and so does a
    // number without a province. ON is still checked: 2718281823 has a Luhn sum of 50, and
    // 2718281824 has 51.
    gOptions[0] = true;
    EXPECT_TRUE(IsValidHealthNumber(QStringLiteral("whatever"), QStringLiteral("NS")));
    EXPECT_TRUE(IsValidHealthNumber(QString(), QStringLiteral("BC")));
    EXPECT_TRUE(IsValidHealthNumber(QStringLiteral("1"), QString()));
    EXPECT_TRUE(IsValidHealthNumber(QStringLiteral("2718281823"), QStringLiteral("ON")));
    EXPECT_FALSE(IsValidHealthNumber(QStringLiteral("2718281824"), QStringLiteral("ON")));
    // Switching the option off within the same case shows that it is read at each call and not
    // remembered from an earlier one.
    gOptions[0] = false;
    EXPECT_FALSE(IsValidHealthNumber(QStringLiteral("whatever"), QStringLiteral("NS")));
}

TEST_F(ValidationTest, GuessProvince)
{
    struct Case { const char* number; const char* province; };
    // Length narrows the choice and the rules settle it. Nine digits that fit neither SK nor NB
    // fall back to YT, and ten that pass no rule fall back to ON. Eleven have no fallback:
    // 17320508074 gives AB, but 17320508075, with a Luhn sum of 31, gives an empty text. A guess
    // is thus no proof that the number is valid.
    const Case cases[] = {
        {"abcdef", "MB"},
        {"1234567", ""},
        {"X1234567", "NT"},
        {"12345678", "PE"},
        {"161803393", "SK"},
        {"141421354", "NB"},
        {"000000001", "YT"},
        {"3141592653", "ON"},
        {"9271828186", "BC"},
        {"A000000000", "NS"},
        {"1234567890", "ON"},  // passes no rule
        {"17320508074", "AB"},
        {"17320508075", ""},
        {"ABCD12345678", "QU"},
        {"123456789012", "NL"},
        {"1234567890123", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuessProvince(QString::fromLatin1(c.number)), QString::fromLatin1(c.province)) << c.number;
}

TEST_F(ValidationTest, ServiceCodes)
{
    struct Case { const char* code; bool valid; };
    // The accepted shape is a capital letter, three digits and a final capital A, B or C. Each
    // failing code breaks one part of it: case, last letter, length or a letter among the digits.
    const Case cases[] = {
        {"A123A", true}, {"Z999B", true}, {"K001C", true}, {"a123A", false}, {"A123a", false},
        {"A123D", false}, {"A12A", false}, {"A1234", false}, {"AA23A", false}, {"A123AB", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidServiceCode(QString::fromLatin1(c.code)), c.valid) << c.code;
}

TEST_F(ValidationTest, CharacterClasses)
{
    struct Case { QString text; bool digits, letters, alnum; };
    // An empty text is false for all three checks, though "every character is a digit" would hold
    // for it trivially. Only ASCII counts: QChar::isDigit is true for full-width digits, so
    // replacing the digit check with it would break the last case.
    const Case cases[] = {
        {QString(), false, false, false},
        {QStringLiteral("0123"), true, false, true},
        {QStringLiteral("abcXYZ"), false, true, true},
        {QStringLiteral("abc123"), false, false, true},
        {QStringLiteral("ab c"), false, false, false},
        {QStringLiteral("H\u00e9l\u00e8ne"), false, false, false},  // accented letters are no letters
        {QStringLiteral("12-3"), false, false, false},
        {QStringLiteral("\uff11\uff12"), false, false, false},    // full-width digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text.toStdString();
        EXPECT_EQ(IsAllLetters(c.text), c.letters) << c.text.toStdString();
        EXPECT_EQ(IsAlphaNumeric(c.text), c.alnum) << c.text.toStdString();
    }
}

TEST_F(ValidationTest, CheckTextFormat)
{
    // A null value is refused whatever the format, so callers that allow an empty field have to
    // test for that themselves.
    EXPECT_FALSE(CheckTextFormat(QVariant(), fmtDigits, 0));
    EXPECT_TRUE(CheckTextFormat(QStringLiteral("1234567"), fmtDigits, 0));
    // The last argument is the greatest length allowed, and 0 means no limit: seven digits pass
    // with 0 but fail with 6, while three letters pass with exactly 3.
    EXPECT_FALSE(CheckTextFormat(QStringLiteral("1234567"), fmtDigits, 6));
    EXPECT_TRUE(CheckTextFormat(QStringLiteral("abc"), fmtLetters, 3));
    EXPECT_TRUE(CheckTextFormat(QStringLiteral("ab1"), fmtAlphaNumeric, 0));
    // Dates are checked against the calendar and not only by shape: 29 February exists in 2024, a
    // leap year, but not in 2023.
    EXPECT_TRUE(CheckTextFormat(QStringLiteral("2024/2/29"), fmtDate, 0));
    EXPECT_FALSE(CheckTextFormat(QStringLiteral("2023/2/29"), fmtDate, 0));
    // A bare 4 in place of a named format is refused, even though 123 would pass as digits.
    EXPECT_FALSE(CheckTextFormat(QStringLiteral("123"), 4, 0));
    EXPECT_FALSE(CheckTextFormat(QStringLiteral(""), fmtDigits, 0));
}

}  // namespace
