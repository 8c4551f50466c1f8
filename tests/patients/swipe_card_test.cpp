// Reading the first track of a health card, the texts the card panel shows,
// the generated test swipe and the clock texts of the appointment line.
#include "appointments/details/modApp.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "patients/swipe/SwipeCard.h"

#include <gtest/gtest.h>

namespace {

// A fixed day keeps the expiry results independent of the date on which the tests run.
const QDate kToday(2024, 1, 15);
// Passes the Ontario check digit; "1234567890" does not.
const QString kNumber = QStringLiteral("1234567897");

// A card text with the given parts; the rest as a card carries it.
QString cardText(const QString& start = QStringLiteral("%B610054"), const QString& number = kNumber,
                 const QString& name = QStringLiteral("SMITH/JOHN"), const QString& expiry = QStringLiteral("3012"),
                 const QString& sex = QStringLiteral("1"), const QString& version = QStringLiteral("AB"))
{
    // After the second caret the parts have fixed widths and no separators: four digits of expiry
    // as year and month, three more digits, one for sex, eight of birth date, two of version code,
    // five letters, and six of issue date. A part of another length would shift all that follow
    // it.
    return start + number + QLatin1Char('^') + name + QLatin1Char('^') + expiry + QStringLiteral("799") + sex +
           QStringLiteral("19800215") + version + QStringLiteral("smith") + QStringLiteral("230115") +
           QStringLiteral("01?");
}

CardReading readSwipe(const QString& text, SwipedCard& card, int& picture)
{
    return ReadCardText(text, card, kToday, picture);
}

// The eight starts are the combinations of % or 5, B or b, and 6 or ^. On a US keyboard 5 and %
// share a key, as do 6 and ^, so a reader that types its text can produce either, depending on
// Shift. The trailing return must not disturb the reading.
TEST(SwipeCardTest, EveryAcceptedStartReadsAlike)
{
    for (const char* start : {"%B610054", "%b610054", "5B610054", "5b610054", "%B^10054", "%b^10054", "5B^10054",
                              "5b^10054"}) {
        SCOPED_TRACE(start);
        SwipedCard card;
        int picture = 0;
        ASSERT_EQ(readSwipe(cardText(QString::fromLatin1(start)) + QStringLiteral("\r"), card, picture),
                  CardReading::Accepted);
        EXPECT_EQ(card.HealthNum, kNumber);
        EXPECT_EQ(card.LastName, QStringLiteral("Smith"));
        EXPECT_EQ(card.FirstName, QStringLiteral("John"));
        EXPECT_EQ(card.MiddleName, QString());
        EXPECT_TRUE(card.NameSplit);
        // The card gives only year and month, so 3012 becomes the first day of December 2030.
        EXPECT_EQ(card.ExpiryDate, QStringLiteral("2030/12/01"));
        EXPECT_EQ(card.Sex, QStringLiteral("M"));
        EXPECT_EQ(card.BirthDate, QStringLiteral("1980/02/15"));
        EXPECT_EQ(card.VersionCode, QStringLiteral("AB"));
        EXPECT_EQ(card.IssueDate, QStringLiteral("2023/01/15"));
        EXPECT_EQ(picture, picturePhotoCard);
    }
}

TEST(SwipeCardTest, RefusedTextsSayWhyAndKeepTheEarlierCard)
{
    // The last digit must bring the sum to a multiple of ten. For 123456789 every second digit
    // from the first is doubled, with the digits of a product added: 2+2+6+4+1+6+5+8+9 = 43, so
    // the tenth digit has to be 7 and 1234567890 is refused.
    struct Case {
        QString text;
        CardReading reading;
        QString healthNum;  // what the card holds afterwards
    } cases[] = {
        {QStringLiteral(";610054") + kNumber + QStringLiteral("=3012?"), CardReading::NotACard, QStringLiteral("old")},
        {cardText(QStringLiteral("%B610055")), CardReading::NotACard, QStringLiteral("old")},
        {cardText(QStringLiteral("%BX10054")), CardReading::NotACard, QStringLiteral("old")},
        {cardText(QStringLiteral("%B610054"), QStringLiteral("1234567890")), CardReading::InvalidNumber,
         QStringLiteral("1234567890")},
        {cardText(QStringLiteral("%B610054"), QStringLiteral("12345678A7")), CardReading::InvalidNumber,
         QStringLiteral("12345678A7")},
        {QStringLiteral("%B610054") + kNumber + QStringLiteral("^SMITH/JOHN"), CardReading::InvalidCard, kNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SwipedCard card;
        card.HealthNum = QStringLiteral("old");
        card.LastName = QStringLiteral("Earlier");
        int picture = 0;
        EXPECT_EQ(readSwipe(c.text, card, picture), c.reading);
        // A text that is no card changes nothing. Once the start is accepted, the number is stored
        // before it is checked, so a refused card still leaves its number here.
        EXPECT_EQ(card.HealthNum, c.healthNum);
        // The name, in contrast, is kept from the earlier card in every refusal, even when the
        // text contained a valid one.
        EXPECT_EQ(card.LastName, QStringLiteral("Earlier"));
    }
}

TEST(SwipeCardTest, NamesSplitAtTheSlashOrItsShiftedTwin)
{
    // The slash and the question mark share a key on a US keyboard, so either divides the name.
    // What follows is cut at the first blank: "ANNA MARIE LOUISE" gives Anna and "Marie Louise".
    // Without a divider the whole text becomes the last name and its capitals are left alone.
    struct Case {
        const char* name;
        const char* last;
        const char* first;
        const char* middle;
        bool split;
    } cases[] = {
        {"SMITH?JOHN", "Smith", "John", "", true},
        {"O'BRIEN/MARY ANN", "O'Brien", "Mary", "Ann", true},
        {"LEE/ANNA MARIE LOUISE", "Lee", "Anna", "Marie Louise", true},
        {"SMITHJOHN", "SMITHJOHN", "", "", false},  // as typed; no given names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwipedCard card;
        int picture = 0;
        ASSERT_EQ(readSwipe(cardText(QStringLiteral("%B610054"), kNumber, QString::fromLatin1(c.name)), card, picture),
                  CardReading::Accepted);
        EXPECT_EQ(card.LastName, QString::fromLatin1(c.last));
        EXPECT_EQ(card.FirstName, QString::fromLatin1(c.first));
        EXPECT_EQ(card.MiddleName, QString::fromLatin1(c.middle));
        EXPECT_EQ(card.NameSplit, c.split);
        // The three parts are joined with a blank on each side of the middle name, so John Smith
        // without one has two blanks between his names.
        EXPECT_EQ(CardNameText(card), c.split ? QString::fromLatin1(c.first) + ' ' + c.middle + ' ' + c.last
                                              : QString::fromLatin1(c.last));
    }
}

TEST(SwipeCardTest, ASixEndsTheNameOnlyWhereNoCaretComesFirst)
{
    const QString head = QStringLiteral("%B610054") + kNumber + QLatin1Char('^');
    // The text stops after the version code, with no issue date, and is still accepted.
    const QString tail = QStringLiteral("3012") + QStringLiteral("799") + QStringLiteral("1") +
                         QStringLiteral("19800215") + QStringLiteral("AB");
    // One card serves both readings, so the second must replace the name and not add to the first.
    SwipedCard card;
    int picture = 0;
    // No caret: the first "6" ends the name.
    ASSERT_EQ(readSwipe(head + QStringLiteral("LEE/AMY6") + tail, card, picture), CardReading::Accepted);
    EXPECT_EQ(card.FirstName, QStringLiteral("Amy"));
    EXPECT_EQ(card.ExpiryDate, QStringLiteral("2030/12/01"));
    // A "6" leading the name does not end it when a caret follows.
    ASSERT_EQ(readSwipe(head + QStringLiteral("6LEE/AMY^") + tail, card, picture), CardReading::Accepted);
    EXPECT_EQ(card.LastName, QStringLiteral("6Lee"));
}

TEST(SwipeCardTest, ExpiryChoosesThePicture)
{
    // The two-digit year 30 is read as 2030 and 31 as 1931, which makes the card 3112 long
    // expired. All zeros mean a card without expiry, while an unreadable date such as 24X1 also
    // gives no date but counts as expired.
    struct Case {
        const char* expiry;
        QDate today;
        const char* date;
        int picture;
    } cases[] = {
        {"0000", kToday, "", pictureNoExpiry},
        {"3012", kToday, "2030/12/01", picturePhotoCard},
        {"3112", kToday, "1931/12/01", pictureExpired},
        {"2401", QDate(2024, 1, 1), "2024/01/01", picturePhotoCard},  // valid on the first day
        {"2401", QDate(2024, 1, 2), "2024/01/01", pictureExpired},
        {"24X1", kToday, "", pictureExpired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry);
        SwipedCard card;
        int picture = 0;
        // Calls ReadCardText directly because the day differs from case to case, while readSwipe
        // always uses kToday.
        ASSERT_EQ(ReadCardText(cardText(QStringLiteral("%B610054"), kNumber, QStringLiteral("SMITH/JOHN"),
                                        QString::fromLatin1(c.expiry)),
                               card, c.today, picture),
                  CardReading::Accepted);
        EXPECT_EQ(card.ExpiryDate, QString::fromLatin1(c.date));
        EXPECT_EQ(picture, c.picture);
    }
}

TEST(SwipeCardTest, SexAndVersionCode)
{
    // Only "1" reads as M; the other values tried, including a blank, read as F. The version code
    // is put in capitals and loses its blanks, so two blanks give an empty code.
    struct Case {
        const char* sex;
        const char* version;
        const char* readSex;
        const char* readVersion;
    } cases[] = {
        {"1", "ab", "M", "AB"}, {"2", "  ", "F", ""}, {" ", "K ", "F", "K"}, {"9", "AB", "F", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sex);
        SwipedCard card;
        int picture = 0;
        ASSERT_EQ(readSwipe(cardText(QStringLiteral("%B610054"), kNumber, QStringLiteral("SMITH/JOHN"),
                                QStringLiteral("3012"), QString::fromLatin1(c.sex), QString::fromLatin1(c.version)),
                       card, picture),
                  CardReading::Accepted);
        EXPECT_EQ(card.Sex, QString::fromLatin1(c.readSex));
        EXPECT_EQ(card.VersionCode, QString::fromLatin1(c.readVersion));
    }
}

TEST(SwipeCardTest, PanelTexts)
{
    const QString bullet(QChar(0x2022));
    EXPECT_EQ(CardDateText(QStringLiteral("1980/02/15")),
              QStringLiteral("1980 ") + bullet + QStringLiteral(" 02 ") + bullet + QStringLiteral(" 15"));
    // A date of zeros and an empty one come back unchanged, without bullets.
    EXPECT_EQ(CardDateText(QStringLiteral("0000/00/00")), QStringLiteral("0000/00/00"));
    EXPECT_EQ(CardDateText(QString()), QString());
    // The ten digits are grouped as four, three and three.
    EXPECT_EQ(CardHealthNumberText(kNumber),
              QStringLiteral("1234 ") + bullet + QStringLiteral(" 567 ") + bullet + QStringLiteral(" 897"));
}

TEST(SwipeCardTest, GeneratedTextsReadBack)
{
    struct Case {
        const char* last;
        const char* first;
        QVariant expiry;
        const char* sex;
        const char* version;
    } cases[] = {
        {"Smith", "John", QVariant(QDate(2027, 6, 30)), "M", "AB"},
        {"Li", "Amy", QVariant(), "F", ""},  // a short last name and no expiry
    };
    // One thousand days before kToday is 2021/04/20, a date that differs from every other date in
    // the text, so a mix-up of fields would show.
    const QDate issued = kToday.addDays(-1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        const QString text = TestSwipeText(kNumber, QString::fromLatin1(c.last), QString::fromLatin1(c.first),
                                           c.expiry, QString::fromLatin1(c.sex), QVariant(QDate(1975, 3, 9)),
                                           QString::fromLatin1(c.version), issued);
        EXPECT_TRUE(text.startsWith(QStringLiteral("%b610054")));
        SwipedCard card;
        int picture = 0;
        // Generator and reader check each other: if the width of a part changed in only one of
        // them, the parts behind it would be misread. The short name "Li" and the empty version
        // code are the inputs most likely to come out too narrow.
        ASSERT_EQ(readSwipe(text, card, picture), CardReading::Accepted);
        EXPECT_EQ(card.HealthNum, kNumber);
        EXPECT_EQ(card.LastName, QString::fromLatin1(c.last));
        EXPECT_EQ(card.FirstName, QString::fromLatin1(c.first));
        // The day is lost on the card, so an expiry of 2027/06/30 comes back as the first of June.
        EXPECT_EQ(card.ExpiryDate, c.expiry.isNull() ? QString() : QStringLiteral("2027/06/01"));
        EXPECT_EQ(card.Sex, QString::fromLatin1(c.sex));
        EXPECT_EQ(card.BirthDate, QStringLiteral("1975/03/09"));
        EXPECT_EQ(card.VersionCode, QString::fromLatin1(c.version));
        EXPECT_EQ(card.IssueDate, issued.toString(QStringLiteral("yyyy/MM/dd")));
    }
}

TEST(SwipeCardTest, RandomHealthNumbersPassTheCheck)
{
    // The fixed seed repeats the same 2000 numbers in each run, so a failure can be reproduced.
    SeedRandom(7);
    for (int i = 0; i < 2000; ++i) {
        const QString number = RandomHealthNumber();
        ASSERT_EQ(number.size(), 10);
        ASSERT_TRUE(IsOntarioHealthNumber(number)) << number.toStdString();
    }
}

TEST(SwipeCardTest, MinutesToTimeOnTheTwelveHourClock)
{
    // Midnight and noon both show 12, and the change from am to pm lies between 719 and 720. An
    // hour of one digit gets a leading blank, so 540 minutes read " 9:00 am" and the times line
    // up.
    const std::pair<long, const char*> cases[] = {
        {0, "12:00 am"}, {5, "12:05 am"},  {60, " 1:00 am"},  {540, " 9:00 am"},  {719, "11:59 am"},
        {720, "12:00 pm"}, {780, " 1:00 pm"}, {1439, "11:59 pm"}, {1440, "12:00 pm"}, {1500, " 1:00 pm"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(MinutesToTime(minutes), QString::fromLatin1(text)) << minutes;
    // Hour12 gives the bare hour; the leading blank is added only in the full time text.
    EXPECT_EQ(Hour12(13), QStringLiteral("1"));
}

}  // namespace
