/*
 * Keeps the EDT passwords in edtparams up to date, where a row's name joins a provider's ID to
 * what the row holds: ID + "1" the user ID, ID + "2" and ID + "3" sealed passwords, "MODE" + ID
 * the change mode. RotateEDTPasswords first collects the automatic modes, then takes each one that
 * is due, widens it to the providers sharing its user ID, and checks that this workstation can
 * open their passwords. Only then does it store one new password and a restarted mode for them
 * all, in one transaction. A failure is reported and ends only that provider's turn.
 */
#include "submission/modEDTPasswords.h"

#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "submission/EdtSecrets.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"

#include <QRandomGenerator>
#include <QSet>
#include <optional>
#include <utility>
#include <vector>

QString DoctorsWithUserID(const QString& userId)
{
    // Without this an empty ID would match rows whose value is empty and tie unrelated providers
    // together.
    if (userId.isEmpty())
        return {};
    // A provider's ID has one to three characters; the longer names ending
    // in "1" are other kinds of rows ("MODE" + ID, "-" + ID).
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select ParamName From edtparams Where ParamValue = ? And Len(ParamName) Between 2 And 4"),
        {userId}, dao::dbOpenSnapshot);
    QString list;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Fields(0).toString();
        // The length test in the query lets other suffixes through, so the name is checked here:
        // "AB1" gives "AB!", while "AB3" and "-A1" are passed over.
        if (name.endsWith(QLatin1Char('1')) && !name.startsWith(QLatin1Char('-')))
            list += name.chopped(1) + QLatin1Char('!');
    }
    return list;
}

QStringList ProviderIDsOf(const QString& list)
{
    return list.split(QLatin1Char('!'), Qt::SkipEmptyParts);
}

QString NewEDTPassword()
{
    const QString digits = Today().toString(QStringLiteral("yyMMdd"));
    QRandomGenerator* random = QRandomGenerator::system();
    // bounded(26) gives 0 to 25, so the letters run from "a" to "z".
    const auto letter = [random] { return QChar(char16_t(u'a' + random->bounded(26))); };
    QString password;
    for (QChar digit : digits) {
        password += letter();
        password += digit;
    }
    password += letter();
    return password;
}

namespace {

// The rows of a provider do not make a valid automatic change.
constexpr long kRotateError = 5;

// A start date written yyyy/mm/dd (leading zeros optional).
std::optional<QDate> ModeStartDate(const QString& text)
{
    // Empty parts are kept, so "2024//5" still has three parts and fails at the empty month
    // instead of shifting the day into its place.
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Leaves by an exception, which the loop in RotateEDTPasswords catches and reports before it goes
// on to the next provider.
[[noreturn]] void ProviderFails(const QString& id, const QString& why)
{
    RaiseError(kRotateError, QStringLiteral("Provider %1: %2").arg(id, why), QStringLiteral("RotateEDTPasswords"));
}

std::optional<QString> ParamValue(const QString& name)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamValue From edtparams Where ParamName = ?"), {name},
                                     dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    return rs->Fields(0).toString();
}

// A password row sealed under another workstation's key.
bool Unreadable(const QString& name)
{
    const std::optional<QString> stored = ParamValue(name);
    // A row that does not exist is no obstacle: only a stored value that cannot be opened counts.
    return stored && !EdtSecrets::Open(*stored).readable;
}

// Deleting first makes this work whether or not the row exists. The caller holds the transaction,
// since a failure between the two statements would otherwise lose the old value.
void ReplaceParam(const QString& name, const QString& value)
{
    gMainDb->Execute(QStringLiteral("Delete From edtparams Where ParamName = ?"), {name}, dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Insert Into edtparams (ParamName, ParamValue) Values (?, ?)"), {name, value},
                     dao::dbFailOnError);
}

}  // namespace

void RotateEDTPasswords()
{
    std::vector<std::pair<QString, QString>> modes;
    // The start goes on whatever happens here.
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ParamName, ParamValue From edtparams"),
                                         dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = rs->Fields(0).toString();
            const QString value = rs->Fields(1).toString();
            if (name.startsWith(QLatin1String("MODE")) && value.startsWith(QLatin1Char('2')))
                modes.emplace_back(name.mid(4), value);
        }
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("Rotate EDT passwords"));
        return;
    }
    QSet<QString> rewritten;  // upper case: the table compares names without case
    for (const auto& [id, value] : modes) {
        // The mode text collected above is out of date for a provider changed along with an
        // earlier one. Going on would give the shared user ID a second new password.
        if (rewritten.contains(id.toUpper()))
            continue;
        try {
            const QString rest = value.mid(2);
            const qsizetype comma = rest.indexOf(QLatin1Char(','));
            if (comma < 0)
                ProviderFails(id, QStringLiteral("the password-change mode \"%1\" has no number of days.").arg(value));
            const std::optional<QDate> start = ModeStartDate(rest.left(comma));
            if (!start)
                ProviderFails(id, QStringLiteral("the start date of the mode \"%1\" is not a date.").arg(value));
            const QString daysText = rest.mid(comma + 1).trimmed();
            bool ok = false;
            const int days = daysText.toInt(&ok);
            if (!ok)
                ProviderFails(id, QStringLiteral("the number of days of the mode \"%1\" is not a number.").arg(value));
            // The last day counts as passed: a start on March 1 with 30 days is due from March 31.
            if (Today() < start->addDays(days))
                continue;

            const std::optional<QString> userId = ParamValue(id + QLatin1Char('1'));
            if (!userId || userId->isEmpty())
                ProviderFails(id, QStringLiteral("there is no GONet user ID."));
            QStringList providers = ProviderIDsOf(DoctorsWithUserID(*userId));
            // The search finds only IDs of up to three characters, so the provider itself is added
            // when its own ID is missing from the result.
            if (!providers.contains(id, Qt::CaseInsensitive))
                providers.prepend(id);
            // One unreadable row holds back everyone on the user ID, because they must all keep
            // the same password.
            bool readable = true;
            for (const QString& p : providers)
                readable = readable && !Unreadable(p + QLatin1Char('2')) && !Unreadable(p + QLatin1Char('3'));
            if (!readable)
                continue;

            // Made once, outside the loop, so that every provider of the group stores the same
            // password.
            const QString sealed = EdtSecrets::Seal(NewEDTPassword());
            const QString mode = QStringLiteral("2,") + Today().toString(QStringLiteral("yyyy/MM/dd")) +
                                 QLatin1Char(',') + daysText;
            WriteTransaction trans(*gMainDb);
            for (const QString& p : providers) {
                ReplaceParam(p + QLatin1Char('3'), sealed);
                ReplaceParam(QStringLiteral("MODE") + p, mode);
            }
            trans.Commit();
            // Noted only after the commit, so a group whose write failed is tried again when
            // another of its providers comes up.
            for (const QString& p : providers)
                rewritten.insert(p.toUpper());
        } catch (const std::exception& e) {
            ReportError(e, QStringLiteral("Rotate EDT passwords"));
        }
    }
}
