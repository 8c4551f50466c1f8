/*
 * Pins down money kept as whole ten-thousandths, which raw() shows. A double or text entering with
 * more digits is rounded half to even, while the cut to cents goes half away from zero; bad text
 * and overflow raise AppError with a set number. The QVariant test covers the way in and out,
 * where an empty variant gives zero.
 */
#include "platform/Currency.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

TEST(CurrencyType, ExactArithmeticRoundingAndText)
{
    Currency sum;
    for (int i = 0; i < 10; ++i) sum += Currency::fromDouble(0.1);
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ(Currency::fromDouble(0.00025).raw(), 2);
    EXPECT_EQ(Currency::parse("12.345").roundedToCents(), Currency::fromCents(1235));  // half away from zero
    EXPECT_EQ(Currency::parse("-12.345").roundedToCents(), Currency::fromCents(-1235));
    EXPECT_EQ(Currency::parse("$1,234.5").toFixed(2), "1234.50");
    EXPECT_EQ(Currency::parse("(3)").toString(), "-3");
    EXPECT_EQ(Currency::parse("0.00005").raw(), 0);    // tie to even
    EXPECT_EQ(Currency::parse("0.00015").raw(), 2);
    EXPECT_EQ((Currency::fromCents(1000) * 0.15).toFixed(2), "1.50");
    // 1.00 is 10000 raw; a third of that is 3333.33, kept as 3333.
    EXPECT_EQ((Currency::fromCents(100) / 3).raw(), 3333);
    Currency c;
    EXPECT_FALSE(Currency::tryParse("12a", &c));
    try {
        Currency::parse("abc");
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), vbErrTypeMismatch);
    }
    // INT64_MAX raw is the largest amount, so adding 1 must raise and not wrap around.
    try {
        (void)(Currency::fromRaw(INT64_MAX) + Currency(1));
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), vbErrOverflow);
    }
}

TEST(CurrencyType, ConvertsThroughQVariant)
{
    const QVariant v = Currency::fromCents(1250).toVariant();
    EXPECT_DOUBLE_EQ(v.toDouble(), 12.5);
    EXPECT_EQ(v.toString(), "12.5");
    EXPECT_EQ(Currency::fromVariant(QVariant("7.25")), Currency::fromCents(725));
    EXPECT_EQ(Currency::fromVariant(QVariant()), Currency());
    EXPECT_EQ(v.value<Currency>(), Currency::fromCents(1250));
}
