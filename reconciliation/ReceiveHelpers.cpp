/*
 * Turns digit fields and stored values into amounts and dates, tidies and compares text, and finds
 * folder entries whatever their case. The functions keep no state, so they can be called in any
 * order; only the download folder look-up builds on another one here. Input that does not fit
 * gives a neutral result, such as a zero amount or an invalid date, so callers cannot tell a bad
 * amount from a real zero.
 */
#include "reconciliation/ReceiveHelpers.h"

#include "core/Conversions.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

Currency AmountFromCents(QStringView text)
{
    if (text.isEmpty())
        return Currency();
    qint64 cents = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Currency();
        cents = cents * 10 + (c.unicode() - '0');
        // Tested after each digit, so the next multiplication by ten cannot overflow.
        if (cents > qint64(1) << 50)  // far beyond any field; keeps the sum exact
            return Currency();
    }
    return Currency::fromCents(cents);
}

QString SqueezeSeparator(const QString& text, const QString& sep)
{
    // An empty separator matches everywhere without moving i, so the loop below would never end.
    if (sep.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (QStringView(text).mid(i).startsWith(sep)) {
            result += sep;
            while (QStringView(text).mid(i).startsWith(sep))
                i += sep.size();
        } else {
            result += text[i++];
        }
    }
    // Text made only of separators is down to one here and ends up empty.
    if (result.startsWith(sep))
        result.remove(0, sep.size());
    if (result.endsWith(sep))
        result.chop(sep.size());
    return result;
}

QString PrepLine(const QString& text)
{
    QString result = text;
    qsizetype i = 0;
    while (i < result.size()) {
        if (result[i] != QLatin1Char('-')) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < result.size() && result[end] == QLatin1Char('-'))
            ++end;
        if (end - i >= 2) {
            // Replaced one for one, so the length and end stay valid: "A--B-C" changes only
            // positions 1 and 2.
            for (qsizetype k = i; k < end; ++k)
                result[k] = QChar(0x00AD);
        }
        i = end;
    }
    return result;
}

QString FormatAsCurrency(const Currency& amount)
{
    return QLocale().toCurrencyString(amount.roundedToCents().toDouble(), QString(), 2);
}

QString PathNoCase(const QString& folder, const QString& name)
{
    const QString exact = folder + name;
    if (QFileInfo::exists(exact))
        return exact;
    // Hidden and system entries are listed too, and folders as well as files, which DownloadFolder
    // needs.
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + entry;
    return exact;
}

QString DownloadFolder()
{
    return PathNoCase(GetAppPath(), QStringLiteral("DownLoad")) + QLatin1Char('/');
}

bool SameDbText(const QString& a, const QString& b)
{
    // Views are shortened, not the texts; leading blanks still count, so "Ab " equals "AB" but "
    // Ab" does not.
    QStringView x(a), y(b);
    while (x.endsWith(QLatin1Char(' ')))
        x.chop(1);
    while (y.endsWith(QLatin1Char(' ')))
        y.chop(1);
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

QDate DateOnly(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        // Midnight marks a pure date; 00:01 on the same day gives an invalid one.
        return dt.time() == QTime(0, 0) ? dt.date() : QDate();
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return ToDate(v).value_or(QDate());
}
