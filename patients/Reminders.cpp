/*
 * Words, checks and composes the texts of reminders. The functions share no state: each works on
 * its arguments alone and returns a new text or list, so they may be called in any order. The one
 * link between them is length: the block that ReminderPatientBlock builds is counted by
 * NewReminderProblems through the entry's blockLength, so the caller must pass the length of the
 * very block it will store.
 */
#include "patients/Reminders.h"

#include "core/Conversions.h"
#include "core/Validation.h"

#include <algorithm>

namespace {

// VB's Trim: blanks only.
QString TrimBlanks(const QString& text)
{
    // Both loops stop at the first character that is not a blank, so tabs and line breaks at the
    // ends survive. An all-blank text ends with start equal to end and gives an empty string.
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

}  // namespace

QString ReminderScheduleText(const QVariant& incType, const QVariant& incSize)
{
    // A Null type reads as 0, which is also the index of "days". Both tests below therefore ask
    // for Null again; without that a row with no type would be listed in days.
    const long kind = incType.isNull() ? 0 : incType.toLongLong();
    if (!incType.isNull() && kind == intervalOnce)
        return QStringLiteral("Once");
    static const char* const units[] = {"days", "weeks", "months", "years"};
    QString text = QStringLiteral("Every ") + (incSize.isNull() ? QString() : incSize.toString()) + QLatin1Char(' ');
    // The range test also keeps the index inside the table of four units.
    if (!incType.isNull() && kind >= intervalDays && kind <= intervalYears)
        text += QString::fromLatin1(units[kind]);
    return text;
}

QString ReminderListMessage(const QString& message)
{
    // Line breaks are matched as the pair CR LF; a lone CR or LF stays in the text.
    return ReplaceAll(ReplaceAll(message, QStringLiteral("\r\n"), QStringLiteral("  ")), QStringLiteral("\t"),
                      QStringLiteral(" "));
}

QStringList NewReminderProblems(const NewReminderEntry& entry)
{
    QStringList problems;
    // The limit applies to what is stored, block included. With a block of 60 and a message of 150
    // characters this is 210, and the problem text offers 200 - 60 = 140; a block longer than 200
    // offers 0 instead of a negative number.
    const qsizetype stored = entry.blockLength + entry.message.size();
    if (TrimBlanks(entry.message).isEmpty()) {
        problems << QStringLiteral("Please enter a message for this reminder.");
    } else if (entry.blockLength == 0 && stored > kReminderMessageMax) {
        problems << QStringLiteral("The message is too long (") + QString::number(stored) +
                        QStringLiteral(" characters). Please enter a shorter one up to 200 characters.");
    } else if (stored > kReminderMessageMax) {
        // The patient's name and phones go in front of the message and count too.
        problems << QStringLiteral("The message is too long (") + QString::number(stored) +
                        QStringLiteral(" characters with the patient's name and phones). Please enter a shorter "
                                       "one up to ") +
                        QString::number(std::max(0, kReminderMessageMax - entry.blockLength)) +
                        QStringLiteral(" characters.");
    }
    // The date, the message and the interval are checked independently, so one press of Save can
    // list a problem of each.
    if (entry.date.isEmpty())
        problems << QStringLiteral("Please enter the reminder date.");
    else if (!IsDate(entry.date))
        problems << QStringLiteral("Invalid reminder date.");
    if (entry.every) {
        if (!IsAllDigits(entry.amount))
            problems << QStringLiteral("Please enter a positive integer number for reminder interval. (Every... nn ") +
                            entry.unit + QLatin1Char(')');
        else if (entry.amount.toInt() == 0)
            problems << QStringLiteral("Every 0 (zero) ") + entry.unit +
                            QStringLiteral(" is not valid, please type a number greater than one, or use 'Once' "
                                           "for one time reminders.");
    }
    return problems;
}

QString ReminderPatientBlock(const QString& lname, const QString& fname, const QString& healthNum,
                             const QString& versionCode, const QString& dobText, const QString& hphone,
                             const QString& wphone)
{
    const QString crlf = QStringLiteral("\r\n");
    return lname + QStringLiteral(", ") + fname + QStringLiteral(" (") + healthNum + versionCode +
           QStringLiteral(") ") + dobText + crlf + QStringLiteral("HPhone: ") + hphone + QStringLiteral(" WPhone: ") +
           wphone + crlf + crlf;
}

bool ReminderStartsSentence(const QString& textBeforeCaret)
{
    // Blanks before the caret are dropped first, so "Call back. " ends in a full stop and counts
    // as a sentence's end. A line break is not dropped and does not start a sentence.
    const QString before = TrimBlanks(textBeforeCaret);
    if (before.isEmpty())
        return true;
    const QChar last = before.back();
    return last == QLatin1Char('.') || last == QLatin1Char('!') || last == QLatin1Char('?');
}
