/*
 * Turns stored codes into display texts and resolves what is typed for a referring doctor, through
 * short queries on the main database. EnterRefDoc leads the typed text to RefDocText when it is a
 * six-digit number, and otherwise to FindRefDocByText, which runs the statement of
 * RefDocSearchSql; several matches go on to the onChooseRefDoc callback. The display texts all
 * come from RefDocDisplayText, so the name order follows one option. CheckHealthNumberLength
 * compares a number's length with the province's format and lets the user overrule it.
 */
#include "core/modLookups.h"

#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/controls/CoolBox.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <exception>

namespace {

// Option8: names on screen as "last, first".
bool LastNameFirst() { return gOptions[7]; }

std::unique_ptr<dao::Recordset> OpenForwardOnly(const QString& sql)
{
    return OpenMainRecordset(sql, dao::dbOpenForwardOnly);
}

QString Text(const dao::Recordset& rs, const QString& field) { return rs.Fields(field).toString(); }

QString DisplayTextOfRow(const QString& providerNum, const dao::Recordset& rs)
{
    return RefDocDisplayText(providerNum, Text(rs, QStringLiteral("Salutation")), Text(rs, QStringLiteral("FName")),
                             Text(rs, QStringLiteral("LName")));
}

// A code stored as "1" is shown "01"; codes that are not numbers stay as stored.
QString TwoDigitCode(const QString& code)
{
    if (IsAllDigits(code) && code.size() < 2)
        return code.rightJustified(2, QLatin1Char('0'));
    return code;
}

}  // namespace

// Uses the first row only. Without a row the name stays empty, with no lone blank between two
// missing parts.
QString DoctorName(const QString& doctorId)
{
    auto rs = OpenForwardOnly(QStringLiteral("Select * From doctors Where DoctorID='") + QuoteSql(doctorId) +
                              QLatin1Char('\''));
    QString name;
    if (!rs->EOF_())
        name = Text(*rs, QStringLiteral("FName")) + QLatin1Char(' ') + Text(*rs, QStringLiteral("LName"));
    rs->Close();
    return name;
}

QString SpecialtyName(const QString& specCode)
{
    auto rs = OpenForwardOnly(QStringLiteral("Select * From speccodes Where SpecCode='") + QuoteSql(specCode) +
                              QLatin1Char('\''));
    QString description;
    if (!rs->EOF_())
        description = Text(*rs, QStringLiteral("Description"));
    rs->Close();
    return description;
}

void FillSpecialtyList(CoolBox& box)
{
    try {
        auto rs = OpenForwardOnly(QStringLiteral("Select * From speccodes Order By SpecCode"));
        while (!rs->EOF_()) {
            // Columns are taken by position: the code must be the first column of speccodes and
            // the description the second.
            box.AddItem(TwoDigitCode(rs->Fields(0).toString()) + QStringLiteral(" - ") + rs->Fields(1).toString());
            rs->MoveNext();
        }
        rs->Close();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// "Smith, Jo" gives LName Like 'Smith*' And FName Like 'Jo*'. "Jo Ann Smith" is split at its last
// blank, into last name "Smith" and first name "Jo Ann". Names match from their beginning, digits
// anywhere in the provider number.
QString RefDocSearchSql(const QString& typedText)
{
    QString sql;
    if (IsAllDigits(typedText)) {
        // Digits only: the text is safe as it stands.
        sql = QStringLiteral("Select * from doctorsother Where ProviderNum like '*") + typedText +
              QStringLiteral("*'");
    } else {
        QString lastName;
        QString firstName;
        const int comma = typedText.indexOf(QLatin1Char(','));
        const int blank = typedText.lastIndexOf(QLatin1Char(' '));
        // A comma decides before a blank does, so "Van Dyk, Jo" keeps "Van Dyk" together as the
        // last name.
        if (comma >= 0) {
            lastName = typedText.left(comma).trimmed();
            firstName = typedText.mid(comma + 1).trimmed();
        } else if (blank >= 0) {
            lastName = typedText.mid(blank + 1).trimmed();
            firstName = typedText.left(blank).trimmed();
        } else {
            lastName = typedText;
        }
        // The asterisk is added after QuoteSearchText has handled the typed part, so it stays a
        // wildcard.
        sql = QStringLiteral("Select * From doctorsother Where LName Like '") + QuoteSearchText(lastName) +
              QStringLiteral("*'");
        // A text such as "Smith," leaves no first name and searches by last name alone.
        if (!firstName.isEmpty())
            sql += QStringLiteral(" And FName Like '") + QuoteSearchText(firstName) + QStringLiteral("*'");
    }
    return sql + QStringLiteral(" Order By LName,FName");
}

// Last name first gives "123456 - Smith, Jo", without the salutation; the other order gives
// "123456 - Dr. Jo Smith".
QString RefDocDisplayText(const QString& providerNum, const QString& salutation, const QString& firstName,
                          const QString& lastName)
{
    if (LastNameFirst())
        return providerNum + QStringLiteral(" - ") + lastName + QStringLiteral(", ") + firstName;
    return providerNum + QStringLiteral(" - ") + salutation + QLatin1Char(' ') + firstName + QLatin1Char(' ') +
           lastName;
}

QString RefDocText(const QString& providerNum)
{
    // Built outside the try block so that the handler can pass the statement to ReportError.
    const QString sql = QStringLiteral("Select * From doctorsother Where ProviderNum='") + QuoteSql(providerNum) +
                        QLatin1Char('\'');
    try {
        auto rs = OpenForwardOnly(sql);
        QString text = providerNum;
        if (!rs->EOF_())
            text = DisplayTextOfRow(providerNum, *rs);
        rs->Close();
        return text;
    } catch (const std::exception& e) {
        ReportError(e, sql);
    }
    return QString();
}

// Looks at two rows at most: the second is fetched only to learn whether the match is unique,
// which saves counting them all.
bool FindRefDocByText(QString& text)
{
    try {
        auto rs = OpenForwardOnly(RefDocSearchSql(text));
        if (rs->EOF_()) {
            rs->Close();
            text.clear();
            return false;
        }
        // The first column of doctorsother is taken as the provider number.
        text = DisplayTextOfRow(rs->Fields(0).toString(), *rs);
        rs->MoveNext();
        if (!rs->EOF_())
            text.clear();  // ambiguous: the caller lets the user choose
        rs->Close();
        return true;
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return false;
}

// Tries the cheapest answer first: empty text, then an exact provider number, then the search,
// then the chooser.
bool EnterRefDoc(QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Tests the text as typed, before trimming: six digits with a blank beside them go to the
    // search. A six-digit number without a row is accepted and stays as it is.
    if (text.size() == 6 && IsAllDigits(text)) {
        text = RefDocText(text);
        return true;
    }
    // The search works on a copy, because FindRefDocByText empties its argument when nothing or
    // more than one row matches, while the field must keep what was typed.
    QString found = trimmed;
    if (!FindRefDocByText(found))
        return false;
    if (!found.isEmpty()) {
        text = found;
        return true;
    }
    // Several matches: the user chooses.
    const QString chosen = onChooseRefDoc ? onChooseRefDoc(trimmed) : QString();
    // An unset callback ends here too, as if the user had chosen nothing.
    if (chosen.isEmpty())
        return false;
    text = chosen;
    return true;
}

// An unknown province or one without a format accepts any number. The length is compared as text:
// format "10" fits a number of ten characters and makes one of nine ask the user.
bool CheckHealthNumberLength(const QString& healthNumber, const QString& provinceCode)
{
    try {
        auto rs = OpenForwardOnly(QStringLiteral("Select * From provincodes Where ProvinCode='") +
                                  QuoteSearchText(provinceCode) + QLatin1Char('\''));
        if (rs->EOF_()) {
            rs->Close();
            return true;
        }
        const QVariant format = rs->Fields(QStringLiteral("Format"));
        const QString provinceName = Text(*rs, QStringLiteral("ProvName"));
        // The values are copied out first, so no result set stays open while the message box
        // waits.
        rs->Close();
        const QString formatText = format.toString().trimmed();
        if (formatText.isEmpty() || formatText == QString::number(healthNumber.size()))
            return true;
        const QString crlf = QStringLiteral("\r\n");
        const QString prompt = QStringLiteral("Health card number (registration number)") + crlf +
                               QStringLiteral("should be ") + formatText + QStringLiteral(" digits for ") +
                               provinceName + QLatin1Char('.') + crlf + crlf +
                               QStringLiteral("If you are sure that the Health Number is correct,") + crlf +
                               QStringLiteral("click Yes. To correct it, click No.");
        return MsgBox(prompt, vbYesNo | vbQuestion, QStringLiteral("Invalid Health Number")) != vbNo;
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return false;
}
