/*
 * Takes the text of a swiped health card apart by position and writes test texts with the same
 * layout. ReadCardText works from left to right and removes each part once it is read, so the
 * order of its steps is the layout of the card. TestSwipeText builds the counterpart, and
 * MakeTestSwipe feeds it a stored or made-up person; a change to the widths on one side has to be
 * made on the other.
 */
#include "patients/swipe/SwipeCard.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/RandomData.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QStringList>

namespace {

const QChar kBullet(0x2022);

// Every pairing of a character with its shifted twin on the reader's keyboard
// layout: "%"/"5", "B"/"b", "6"/"^".
bool IsAcceptedStart(const QString& start)
{
    static const QStringList starts = {
        QStringLiteral("%B610054"), QStringLiteral("%b610054"), QStringLiteral("5B610054"),
        QStringLiteral("5b610054"), QStringLiteral("%B^10054"), QStringLiteral("%b^10054"),
        QStringLiteral("5B^10054"), QStringLiteral("5b^10054"),
    };
    return starts.contains(start);
}

std::optional<QDate> CardDate(const QString& text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

}  // namespace

CardReading ReadCardText(const QString& text, SwipedCard& card, const QDate& today, int& picture)
{
    QString rest = text;
    // Carriage returns go first, since the cuts below count characters.
    rest.remove(QLatin1Char('\r'));
    if (!IsAcceptedStart(rest.left(8)))
        return CardReading::NotACard;
    rest.remove(0, 8);
    card.HealthNum = rest.left(10);
    if (!IsOntarioHealthNumber(card.HealthNum))
        return CardReading::InvalidNumber;
    // Eleven characters: the ten of the number and the separator after them, which is not looked
    // at and so may be "^" or "6".
    rest.remove(0, 11);

    // A reader may type "6" for the "^" that ends the name; a "6" leading the
    // name is not taken for one.
    int n = int(rest.indexOf(QLatin1Char('^')));
    const int m = int(rest.indexOf(QLatin1Char('6')));
    // In "SMITH/JOHN^2612" n is 10 and the 6 at 12 comes later, so n stays. In "SMITH/JOHN62512"
    // there is no "^", so n takes m, again 10. With neither mark n stays negative.
    if (n < 0 || (m > 0 && m < n))
        n = m;
    if (n < 0)
        return CardReading::InvalidCard;
    const QString name = rest.left(n);
    rest.remove(0, n + 1);

    qsizetype k = name.indexOf(QLatin1Char('/'));
    // "?" is the shifted "/" of the same key.
    if (k < 0)
        k = name.indexOf(QLatin1Char('?'));
    card.NameSplit = k >= 0;
    if (k < 0) {
        card.LastName = name;
        card.FirstName.clear();
        card.MiddleName.clear();
    } else {
        card.LastName = ProperCaseName(name.left(k));
        const QString given = ProperCaseName(name.mid(k + 1));
        // Only the first blank divides: "JOHN PAUL LEE" gives JOHN as the first name and PAUL LEE
        // as the middle name.
        const qsizetype blank = given.indexOf(QLatin1Char(' '));
        if (blank < 0) {
            card.FirstName = given;
            card.MiddleName.clear();
        } else {
            card.FirstName = ProperCaseName(given.left(blank));
            card.MiddleName = ProperCaseName(given.mid(blank + 1));
        }
    }

    const QString expiry = rest.left(4);
    if (expiry == QLatin1String("0000")) {
        card.ExpiryDate.clear();
        picture = pictureNoExpiry;
    } else {
        // The card gives year and month only, so "2512" becomes "251201".
        card.ExpiryDate = DateFromYYMMDD(expiry + QStringLiteral("01"));
        // Texts of the form yyyy/MM/dd sort like their dates, so they are compared as they are. An
        // expiry that could not be read is "", which sorts before today and gives pictureExpired.
        picture = card.ExpiryDate < today.toString(QStringLiteral("yyyy/MM/dd")) ? pictureExpired
                                                                                   : picturePhotoCard;
    }
    // Seven characters: the four of the expiry and three that are not used.
    rest.remove(0, 7);
    card.Sex = rest.startsWith(QLatin1Char('1')) ? QStringLiteral("M") : QStringLiteral("F");
    card.BirthDate = DateFromYYYYMMDD(rest.mid(1, 8));
    rest.remove(0, 9);
    card.VersionCode = rest.left(2).toUpper().trimmed();
    // The two of the version code and five more that are not used; TestSwipeText fills those with
    // the start of the last name.
    rest.remove(0, 7);
    card.IssueDate = DateFromYYMMDD(rest.left(6));
    // After the name nothing is refused: left, mid and remove accept a text that is too short, so
    // one cut off there is still Accepted.
    return CardReading::Accepted;
}

QString CardDateText(const QString& date)
{
    const auto d = CardDate(date);
    if (!d)
        return date;
    const QString sep = QLatin1Char(' ') + kBullet + QLatin1Char(' ');
    return d->toString(QStringLiteral("yyyy")) + sep + d->toString(QStringLiteral("MM")) + sep +
           d->toString(QStringLiteral("dd"));
}

QString CardHealthNumberText(const QString& number)
{
    const QString sep = QLatin1Char(' ') + kBullet + QLatin1Char(' ');
    return number.mid(0, 4) + sep + number.mid(4, 3) + sep + number.mid(7, 3);
}

QString CardNameText(const SwipedCard& card)
{
    if (card.FirstName.isEmpty() && card.MiddleName.isEmpty())
        return card.LastName;
    return card.FirstName + QLatin1Char(' ') + card.MiddleName + QLatin1Char(' ') + card.LastName;
}

QString TestSwipeText(const QString& healthNum, const QString& lastName, const QString& firstName,
                      const QVariant& expYear, const QString& sex, const QVariant& dob, const QString& versionCode,
                      const QDate& issued)
{
    const auto expiry = ToDate(expYear);
    const auto birth = ToDate(dob);
    const QString last = lastName.toLower();
    // Each part must keep the width ReadCardText removes: expiry 4 + 3 = 7, sex 1 + birth date 8 =
    // 9, version 2 + name 5 = 7, so "li" is padded to five. A missing birth date adds nothing and
    // would shift the rest, so MakeTestSwipe passes only persons who have one.
    return QStringLiteral("%b610054") + healthNum + QLatin1Char('^') + last + QLatin1Char('/') +
           firstName.toLower() + QLatin1Char('^') +
           (expiry ? expiry->toString(QStringLiteral("yyMM")) : QStringLiteral("0000")) + QStringLiteral("799") +
           (sex == QLatin1String("F") ? QLatin1Char('2') : QLatin1Char('1')) +
           (birth ? birth->toString(QStringLiteral("yyyyMMdd")) : QString()) +
           versionCode.left(2).leftJustified(2, QLatin1Char(' ')) + last.left(5).leftJustified(5, QLatin1Char(' ')) +
           issued.toString(QStringLiteral("yyMMdd")) + QStringLiteral("01?");
}

QString MakeTestSwipe()
{
    try {
        const QDate issued = Today().addDays(-1000);
        auto range = OpenMainRecordset(QStringLiteral("Select Min(PatientID), Max(PatientID) From patients"),
                                       dao::dbOpenForwardOnly);
        const long low = NullToLong(range->Fields(0));
        const long high = NullToLong(range->Fields(1));
        range->Close();
        // The -1 takes RandomInt as counting from 1: for ids 5 to 8 the bound is 4, and draws of 1
        // and 4 give 5 and 8. A gap in the numbers or an empty table finds no row and leads to the
        // made-up person.
        const long id = low + RandomInt(high - low + 1) - 1;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                         QVariantList{qlonglong(id)}, dao::dbOpenForwardOnly);
        // A stored patient without a last name or a birth date would give a
        // text that cannot be read back: a made-up person serves instead.
        if (!rs->EOF_() && IsOntarioHealthNumber(rs->Fields(QStringLiteral("HealthNum")).toString()) &&
            !rs->Fields(QStringLiteral("LName")).toString().isEmpty() &&
            ToDate(rs->Fields(QStringLiteral("DOB")))) {
            return TestSwipeText(rs->Fields(QStringLiteral("HealthNum")).toString(),
                                 rs->Fields(QStringLiteral("LName")).toString(),
                                 rs->Fields(QStringLiteral("FName")).toString(), rs->Fields(QStringLiteral("ExpYear")),
                                 rs->Fields(QStringLiteral("Sex")).toString(), rs->Fields(QStringLiteral("DOB")),
                                 rs->Fields(QStringLiteral("VersionCode")).toString(), issued);
        }
        rs->Close();
        const QString number = RandomHealthNumber();
        const QString last = RandomLastName();
        const QString first = RandomFirstName();
        // December of this year.
        const QDate expiry(Today().year(), 12, 1);
        const QString sex = RandomInt(2) == 1 ? QStringLiteral("M") : QStringLiteral("F");
        // The dereference relies on RandomDate giving a text that ParseDate can read.
        const QVariant dob = QVariant::fromValue(*ParseDate(RandomDate(1930, 1990)));
        long length = 0;
        const QString version = RandomWord(length).left(2).toUpper();
        return TestSwipeText(number, last, first, QVariant(expiry), sex, dob, version, issued);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return QString();
}
