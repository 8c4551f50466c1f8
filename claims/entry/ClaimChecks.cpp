/*
 * Decides what stands in the way of saving a claim. CheckClaimValues tests the header and
 * CheckRowsValues the service lines; both append every problem they find to a CheckOutcome instead
 * of stopping at the first, and CheckClaimMessage wraps the collected text for display. The three
 * question functions cover doubtful but permitted claims and return nullopt when there is nothing
 * to ask. The rules ask for stored data through the ClaimLookups they are given, and
 * DbClaimLookups answers from the main database, keeping the text of its latest query in m_last.
 */
#include "claims/entry/ClaimChecks.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QRegularExpression>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString Letter(const QString& payProg)
{
    return payProg.left(1);
}

// Each problem ends with its own line break, so callers pass bare sentences. The last problem that
// names a focus wins: a bad date of birth followed by a bad admit date leaves the focus on the
// admit date, while a problem without a focus leaves the earlier choice alone.
void Add(CheckOutcome& out, const QString& line, CheckFocus focus = CheckFocus::None)
{
    out.problems += line + kCrLf;
    if (focus != CheckFocus::None)
        out.focus = focus;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A null flag counts as no, so a requirement left unset in the table is not enforced.
bool IsYes(const QVariant& v)
{
    return !v.isNull() && v.toBool();
}

QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// VB's Val of a stored code: its leading number, 0 for none.
long LeadingInteger(const QString& text)
{
    // Anchored at the start, so "05" gives 5, "12A" gives 12 and "A12" gives 0. This lets a
    // specialty code stored as text be compared with the doctor's numeric one whatever its leading
    // zeros or trailing text. A number too large for long also gives 0.
    static const QRegularExpression lead(QStringLiteral("^\\s*[-+]?\\d+"));
    const auto m = lead.match(text);
    return m.hasMatch() ? m.captured().trimmed().toLong() : 0;
}

// "99" and four digits: the office's own made-up referring-doctor numbers.
bool IsMadeUpRefDoc(const QString& six)
{
    // The length test matters because callers pass the first six characters of a text that may be
    // shorter.
    return six.size() == 6 && six.startsWith(QLatin1String("99")) && IsAllDigits(six);
}

// "C", two digits, then anything.
bool IsCDiagnosis(const QString& d)
{
    // QChar::isDigit also accepts the digits of other scripts; the comparison with 128 keeps this
    // to 0 to 9. The size test comes first because the indexing below needs three characters.
    return d.size() >= 3 && d[0] == u'C' && d[1].isDigit() && d[1].unicode() < 128 && d[2].isDigit()
        && d[2].unicode() < 128;
}

}  // namespace

const QString kCannotSaveHeading = QStringLiteral("Cannot save this claim due to the following problem(s):");

// Everything but the letters D and T counts, an empty program included, so an unknown program gets
// the stricter rules.
bool IsMinistryClaimType(const QString& payProg)
{
    const QString letter = Letter(payProg);
    return letter != QLatin1String("D") && letter != QLatin1String("T");
}

// --- the header ---------------------------------------------------------------------------------

void CheckClaimValues(const ClaimHeaderValues& h, const QDate& today, bool optionNoProvinceLength,
                      ClaimLookups& lookups, CheckOutcome& out)
{
    // Only the first letter of the program selects the rules. R is a ministry type as well, so it
    // goes through the ministry rules below except where rmb excludes it, and then through the
    // block of its own.
    const QString letter = Letter(h.payProg);
    const bool ministry = IsMinistryClaimType(h.payProg);
    const bool rmb = letter == QLatin1String("R");

    // 1
    if (!h.patientId.isEmpty() && !IsAllDigits(h.patientId))
        Add(out, QStringLiteral("Invalid Patient ID."), CheckFocus::PatientID);

    // 2
    if (ministry) {
        // One message at most comes from this rule: a missing number is reported as missing, not
        // also as invalid. H demands an Ontario number, R is left to the length check against the
        // province's row further down, and the other ministry types are checked for the claim's
        // province.
        if (h.healthNum.isEmpty())
            Add(out, QStringLiteral("You must enter a health card number."));
        else if (letter == QLatin1String("H")) {
            if (!IsOntarioHealthNumber(h.healthNum))
                Add(out, QStringLiteral("You must enter a valid Ontario health card number."));
        } else if (!rmb && !IsValidHealthNumber(h.healthNum, h.provCode))
            Add(out, QStringLiteral("You must enter a valid health card number."));
    }

    // 3
    const QString ver = h.verCode.trimmed();
    // The check runs on the trimmed text, but the message describes the text as entered, with its
    // length and the code of each character, so that invisible characters show up. For " A1" it
    // reads "Length: 3; #32; #65; #49".
    if (!ver.isEmpty() && !CheckTextFormat(ver, fmtLetters)) {
        QString line = QStringLiteral("Version code is invalid, must be letters only. (Length: ")
            + QString::number(h.verCode.size());
        for (const char32_t c : h.verCode.toUcs4())
            line += QStringLiteral("; #") + QString::number(quint32(c));
        Add(out, line + QLatin1Char(')'));
    }

    // 4
    const std::optional<QDate> dob = h.dob.isEmpty() ? std::nullopt : ParseDate(h.dob);
    // An empty optional stands for both a missing and an unreadable date, so the text itself is
    // tested to tell them apart. A missing date is a problem for ministry claims only; a wrong or
    // future one is a problem for every claim. The parsed date is used again by the admit date
    // rule.
    if (!h.dob.isEmpty() && !dob)
        Add(out, Quoted(h.dob) + QStringLiteral(" is not a valid date of birth."), CheckFocus::DOB);
    else if (dob && *dob > today)
        Add(out, QStringLiteral("Date of birth cannot be a future date."), CheckFocus::DOB);
    else if (h.dob.isEmpty() && ministry)
        Add(out, QStringLiteral("Date of Birth must be entered."), CheckFocus::DOB);

    // 5
    const bool noSex = h.sex.trimmed().isEmpty();
    // Only blankness is judged on the trimmed text. The comparison is exact, so "m" or "M " is
    // refused.
    if (!noSex && h.sex != QLatin1String("M") && h.sex != QLatin1String("F"))
        Add(out, QStringLiteral("Invalid sex ('") + h.sex + QStringLiteral("'; must be 'M' or 'F')."));
    else if (noSex && ministry)
        Add(out, QStringLiteral("The patient's sex must be entered."));

    // 6: the payer's identifier is what its list entry shows before " - ".
    if (letter == QLatin1String("T")) {
        // "12 - Name" yields "12"; an entry without the separator is taken whole.
        const qsizetype dash = h.thirdParty.indexOf(QLatin1String(" - "));
        const QString id = (dash < 0 ? h.thirdParty : h.thirdParty.left(dash)).trimmed();
        if (IsAllDigits(id)) {
            // Digits too many for 64 bits make the conversion fail. They are then reported as an
            // unknown identifier without asking the database.
            bool ok = false;
            const qint64 value = id.toLongLong(&ok);
            if (!ok || !lookups.thirdPartyExists(value))
                Add(out, Quoted(id) + QStringLiteral(" is not a valid Third Party ID."));
        } else
            Add(out, QStringLiteral("Please select which third party to bill."));
    }

    // 7
    if (ministry && !rmb && h.provCode != QLatin1String("ON"))
        Add(out, QStringLiteral("The province must be ''ON'' for OHIP (HCP,WCB) claims."));

    if (rmb) {
        // 8, 9
        const std::optional<ProvinceRow> prov = lookups.province(h.provCode);
        // The length is compared with the number as entered, so spaces and dashes count as
        // characters.
        if (!prov)
            Add(out, QStringLiteral("Invalid province (") + h.provCode + QStringLiteral(")."));
        else if (!optionNoProvinceLength && prov->format && *prov->format != h.healthNum.size())
            Add(out, QStringLiteral("Health card number (registration number) must be ")
                         + QString::number(*prov->format) + QStringLiteral(" digits for ") + prov->name
                         + QLatin1Char('.'));
        // 10, 11
        if (h.fName.trimmed().isEmpty() || h.lName.trimmed().isEmpty())
            Add(out, QStringLiteral("The patient's full name must be entered. (RMB)"));
        if (noSex)
            Add(out, QStringLiteral("The patient's sex must be entered. (RMB)"));
    }

    // 12
    const QString refSix = h.refDoc.left(6);
    // Only the first six characters are examined, so text after the number does no harm: "123456
    // Name" is judged as "123456". Numbers such as "991234" pass the digit test and are caught by
    // the second branch.
    if (!h.refDoc.isEmpty() && !IsAllDigits(refSix))
        Add(out, Quoted(h.refDoc) + QStringLiteral(" is not a valid referring doctor code (it must be a 6 digit number)."),
            CheckFocus::RefDoc);
    else if (IsMadeUpRefDoc(refSix))
        Add(out, QStringLiteral("Invalid referring doctor number."), CheckFocus::RefDoc);

    // 13
    if (!h.facility.isEmpty() && !CheckTextFormat(h.facility, fmtAlphaNumeric, 4))
        Add(out, Quoted(h.facility) + QStringLiteral(" is not a valid facility number."), CheckFocus::Facility);

    // 14
    if (!h.admit.isEmpty()) {
        const std::optional<QDate> admit = ParseDate(h.admit);
        // The comparison with the date of birth is skipped when that date is missing or
        // unreadable. An admission on the day of birth or today is accepted.
        if (!admit)
            Add(out, Quoted(h.admit) + QStringLiteral(" is not a valid admit date."), CheckFocus::Admit);
        else if (*admit > today)
            Add(out, QStringLiteral("The admit date cannot be a future date."), CheckFocus::Admit);
        else if (dob && *admit < *dob)
            Add(out, QStringLiteral("The admit date cannot be earlier than the date of birth."), CheckFocus::Admit);
    }

    // 15
    if (!h.refLab.isEmpty() && !CheckTextFormat(h.refLab, fmtAlphaNumeric, 4))
        Add(out, Quoted(h.refLab) + QStringLiteral(" is not a valid referring lab number."), CheckFocus::RefLab);

    // 16
    const QString doctor = h.doctor.trimmed();
    // The lookup runs for an empty identifier too, so a claim without a doctor is reported here
    // unless such a row exists.
    if (!lookups.doctorExists(doctor))
        Add(out, Quoted(doctor) + QStringLiteral(" is not a valid doctor ID."));
}

QString CheckClaimMessage(const QString& problems)
{
    // The text tells the user to press 'Yes', so whatever shows it must offer that button.
    return kCannotSaveHeading + kCrLf + kCrLf + problems + kCrLf + kCrLf
        + QStringLiteral("If you would like to save this claim anyway, press 'Yes'");
}

// --- the lines ------------------------------------------------------------------------------------

void CheckRowsValues(const ClaimHeaderValues& h, const std::vector<ClaimLineValues>& lines, long doctorSpecCode,
                     ClaimLookups& lookups, CheckOutcome& out)
{
    // Lines are checked independently and a line can add several problems. For D and T claims the
    // rules on existence, count, fee and date still apply, but not the limits attached to a
    // service code.
    const QString letter = Letter(h.payProg);
    const bool ministry = IsMinistryClaimType(h.payProg);
    // Requirements on the header are gathered over all lines and tested once after the loop, so
    // three lines that need an admit date give one message.
    bool needAdmit = false, needRefDoc = false, needFacility = false;
    bool anyLine = false;

    for (size_t i = 0; i < lines.size(); ++i) {
        // Set for blank lines as well, so after the loop it holds the zero-based index of the last
        // line, whichever line had a problem. With no lines it is left as the caller set it.
        out.row = long(i);
        const ClaimLineValues& l = lines[i];
        // A line without a service code is skipped whole: a fee or date left on it is not
        // examined, and it does not count as an entered line.
        if (l.serviceCode.trimmed().isEmpty())
            continue;
        anyLine = true;
        const QString& c = l.serviceCode;

        // 1: the kind of code and whether it exists
        std::optional<ServiceCodeRow> row;
        // A code of digits alone belongs to the direct list, which ministry claims may not use.
        // Any other code must have the right form before it is looked up by its first four
        // characters, so "A007A" is found as "A007". The row is filled in only by that second
        // lookup and stays empty for direct codes, which keeps them out of the rules below.
        if (IsAllDigits(c)) {
            if (ministry)
                Add(out, Quoted(c) + QStringLiteral(" is not a valid service code."));
            else if (!lookups.directCodeExists(c))
                Add(out, Quoted(c) + QStringLiteral(" is not a valid direct service code."));
        } else if (!IsValidServiceCode(c))
            Add(out, Quoted(c) + QStringLiteral(" is not a valid service code."));
        else if (!(row = lookups.serviceCode(c.left(4))))
            Add(out, Quoted(c) + QStringLiteral(" is not a valid service code."));

        if (row && ministry) {
            // 2
            if (letter == QLatin1String("W") && (c.startsWith(u'T') || c.startsWith(u'V')))
                Add(out, QStringLiteral("Service codes prefixed by T or V are excluded from WCB submissions."));
            // 3
            needAdmit = needAdmit || row->reqAdmitDate;
            // The order of the operands does not matter here, as both are plain flags; once a line
            // has set a requirement, later lines cannot clear it.
            needRefDoc = needRefDoc || row->reqRefDoctor;
            needFacility = needFacility || row->reqFacilityNum;
            // Codes ending in B or C are excused from the diagnosis even when the stored row asks
            // for one. The test looks at the code as entered, since the row was found without its
            // last character.
            const bool needsDiag = row->reqDiagCode && !c.endsWith(u'C') && !c.endsWith(u'B');
            // 4
            if (!row->specCode.isEmpty() && LeadingInteger(row->specCode) != doctorSpecCode)
                Add(out, QStringLiteral("Service Code ") + c
                             + QStringLiteral(" can only be billed by a provider with specialty code ") + row->specCode
                             + QLatin1Char('.'));
            // 5
            if ((row->sex == QLatin1String("M") || row->sex == QLatin1String("F")) && h.sex != row->sex)
                Add(out, QStringLiteral("Service Code ") + c + QStringLiteral(" can only be billed for ")
                             + (row->sex == QLatin1String("M") ? QStringLiteral("male") : QStringLiteral("female"))
                             + QStringLiteral(" patients."));
            // 6
            if (needsDiag) {
                const QString& d = l.diagCode;
                // A diagnosis must have at least three characters and be either a number that is
                // not negative or a C code such as "C50". Only then is it looked up, so "25" and
                // "ABC" are reported as malformed and a well-formed but unknown code as not
                // listed.
                const std::optional<double> number = ParseNumber(d);
                if (d.isEmpty())
                    Add(out, QStringLiteral("Service Code ") + c + QStringLiteral(" requires a diagnostic code."));
                else if (d.size() >= 3 && !(number && *number < 0) && (IsCDiagnosis(d) || number)) {
                    if (!lookups.diagCodeExists(d))
                        Add(out, Quoted(d) + QStringLiteral(" is not listed in Corvantile as a valid diagnostic code."));
                } else
                    Add(out, Quoted(d) + QStringLiteral(" is not a valid diagnostic code."));
            }
        }

        // 7
        bool countOk = false;
        // countOk stays false for text that is not all digits and turns false on overflow, so
        // those cases fail the next test along with 0 and 100. "07" passes as 7.
        const long count = IsAllDigits(l.numServ) ? l.numServ.toLong(&countOk) : 0;
        if (!countOk || count < 1 || count > 99)
            Add(out, Quoted(l.numServ) + QStringLiteral(" is invalid for number of services (must be 1-99)."));

        // 8
        if (l.fee.trimmed().isEmpty())
            Add(out, QStringLiteral("Fee must be entered."));
        else if (const std::optional<Currency> fee = TryParseLineFee(l.fee); !fee)
            Add(out, Quoted(l.fee) + QStringLiteral(" is not a valid fee."));
        // Before the zero check: "0.004" is a slip, not a fee of nothing, and no slip is rounded into a fee.
        else if (HasFractionOfCent(l.fee))
            Add(out, FractionOfCentRefusal(int(i + 1), c, l.fee));
        else if (fee->toDouble() <= 0)
            Add(out, QStringLiteral("Fee must be greater than zero."));
        else if (fee->toDouble() > 5000 && ministry)
            Add(out, QStringLiteral("Fee cannot be greater $5,000."));

        // 9
        if (l.serviceDate.isEmpty())
            Add(out, QStringLiteral("Service date must be entered."));
        else if (!IsDate(l.serviceDate))
            Add(out, Quoted(l.serviceDate) + QStringLiteral(" is not a valid service date."));
    }

    // 10 to 13
    if (!anyLine)
        Add(out, QStringLiteral("You must enter at least one service code."));
    // These problems follow those of the lines. When several requirements are unmet, the last one
    // added takes the focus, so the referring doctor wins over the facility and the facility over
    // the admit date.
    if (needAdmit && !IsDate(h.admit))
        Add(out, QStringLiteral("This service code requires an admit date."), CheckFocus::Admit);
    if (needFacility && !CheckTextFormat(h.facility, fmtAlphaNumeric, 4))
        Add(out, QStringLiteral("This service code requires a 4-digit facility number."), CheckFocus::Facility);
    if (needRefDoc && !IsAllDigits(h.refDoc.left(6)))
        Add(out, QStringLiteral("This service code requires a 6-digit referring doctor number."), CheckFocus::RefDoc);
}

// --- the warnings ---------------------------------------------------------------------------------

std::optional<QString> ExpiredCardQuestion(const std::optional<QDate>& expiry, const QDate& today)
{
    // A card is still good on its expiry date itself, and a card without a stored expiry raises no
    // question.
    if (!expiry || *expiry >= today)
        return std::nullopt;
    return QStringLiteral("This patient's health card expired on ") + FormatShortDate(*expiry) + kCrLf
        + QStringLiteral("Are you sure you want to save this claim?");
}

std::optional<QString> ServiceDatesQuestion(const QString& payProg, const std::vector<ClaimLineValues>& lines,
                                            const QDate& today)
{
    const bool ministry = IsMinistryClaimType(payProg);
    // The limit is exclusive: a service exactly six months old passes without a warning. The age
    // applies to ministry claims only, while a future date is questioned for every type.
    const std::optional<QDate> limit = ParseDate(SubtractMonths(DateText(today), 6));
    QString text;
    for (const ClaimLineValues& l : lines) {
        if (l.serviceCode.trimmed().isEmpty())
            continue;
        const std::optional<QDate> date = ParseDate(l.serviceDate);
        // A date that cannot be read has nothing to compare; CheckRowsValues is where invalid
        // dates are reported.
        if (!date)
            continue;
        if (*date > today)
            text += QStringLiteral("The service date '") + l.serviceDate + QStringLiteral("' is a future date.") + kCrLf;
        else if (ministry && limit && *date < *limit)
            text += QStringLiteral("The service date '") + l.serviceDate
                + QStringLiteral("' is more than 6 months ago.") + kCrLf;
    }
    if (text.isEmpty())
        return std::nullopt;
    // The remark on rejection is added once below the list, not per line, and also when the only
    // finding is a future date.
    if (ministry)
        text += kCrLf + QStringLiteral("If you submit this claim to OHIP it may be rejected.");
    return text + kCrLf + QStringLiteral("Are you sure you want to save this claim?");
}

std::optional<QString> DuplicateItemsQuestion(const std::vector<StoredItem>& stored,
                                              const std::vector<ClaimLineValues>& lines)
{
    // Parsed once up front and kept at the same index as the lines, as every stored item is
    // compared with every line. An unreadable date stays empty and can never match, because stored
    // items without a date are skipped.
    std::vector<std::optional<QDate>> lineDates;
    lineDates.reserve(lines.size());
    for (const ClaimLineValues& l : lines)
        lineDates.push_back(ParseDate(l.serviceDate));
    QString list;
    for (const StoredItem& item : stored) {
        // Without a diagnosis or a date, two items cannot be told to be the same service, so such
        // stored items raise no question.
        if (item.diagCode.isEmpty() || !item.serviceDate)
            continue;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Code, diagnosis and date must all agree exactly; fee and number of services play no
            // part. A stored item is listed once for each line it matches, so two identical lines
            // list it twice.
            if (item.serviceCode == lines[i].serviceCode && item.diagCode == lines[i].diagCode
                && lineDates[i] == item.serviceDate)
                list += QStringLiteral("Service Code: ") + item.serviceCode + QStringLiteral("  |  Diag. Code: ")
                    + item.diagCode + QStringLiteral("  |  Service Date: ") + FormatShortDate(*item.serviceDate)
                    + kCrLf;
        }
    }
    if (list.isEmpty())
        return std::nullopt;
    return QStringLiteral("The items below have already") + kCrLf + QStringLiteral("been billed for this patient:")
        + kCrLf + kCrLf + list + kCrLf + QStringLiteral("Are you sure you want to submit it again?");
}

// --- the look-ups on the main database -----------------------------------------------------------

namespace {

// The query text is noted before the query is opened, so it is already in place if opening fails.
// The values appear in brackets for the reader only, as in "Where DiagCode=? [250]"; the query
// itself receives them as parameters. The recordset runs forward only, so its rows can be read
// once, in order.
std::unique_ptr<dao::Recordset> OpenChecked(QString& last, const QString& sql, const QVariantList& values)
{
    QStringList shown;
    for (const QVariant& v : values)
        shown << v.toString();
    last = sql + QStringLiteral(" [") + shown.join(QStringLiteral(", ")) + QLatin1Char(']');
    return gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
}

}  // namespace

bool DbClaimLookups::thirdPartyExists(qint64 id)
{
    // The recordset is a temporary that lives until the end of the statement, long enough to test
    // for a row. The other existence checks work the same way.
    return !OpenChecked(m_last, QStringLiteral("Select ThirdPartyID From thirdparty Where ThirdPartyID=?"), {id})->EOF_();
}

std::optional<ProvinceRow> DbClaimLookups::province(const QString& code)
{
    auto rs = OpenChecked(m_last, QStringLiteral("Select ProvName, Format From provincodes Where ProvinCode=?"), {code});
    if (rs->EOF_())
        return std::nullopt;
    ProvinceRow row{TextOf(rs->Fields(0)), std::nullopt};
    const QVariant format = rs->Fields(1);
    // A null or empty Format leaves the length unset, which CheckClaimValues takes as no length
    // rule for the province.
    if (!format.isNull() && !format.toString().isEmpty())
        row.format = format.toLongLong();
    return row;
}

bool DbClaimLookups::doctorExists(const QString& doctorId)
{
    return !OpenChecked(m_last, QStringLiteral("Select DoctorID From doctors Where DoctorID=?"), {doctorId})->EOF_();
}

std::optional<ServiceCodeRow> DbClaimLookups::serviceCode(const QString& code)
{
    // The row carries ReqManualReview and the age bounds too; no rule of the save uses them.
    auto rs = OpenChecked(m_last,
                   QStringLiteral("Select ReqDiagCode, ReqRefDoctor, ReqFacilityNum, ReqAdmitDate, SpecCode, Sex "
                                  "From servicecodes Where ServiceCode=?"),
                   {code});
    if (rs->EOF_())
        return std::nullopt;
    // Values are matched by position: the column order of the query must follow the field order of
    // ServiceCodeRow. Swapping two of the flags would still compile and would enforce the wrong
    // requirement.
    return ServiceCodeRow{IsYes(rs->Fields(0)), IsYes(rs->Fields(1)), IsYes(rs->Fields(2)), IsYes(rs->Fields(3)),
                          TextOf(rs->Fields(4)), TextOf(rs->Fields(5))};
}

bool DbClaimLookups::directCodeExists(const QString& code)
{
    return !OpenChecked(m_last, QStringLiteral("Select ServiceCode From servicecodesdirect Where ServiceCode=?"), {code})
                ->EOF_();
}

bool DbClaimLookups::diagCodeExists(const QString& code)
{
    return !OpenChecked(m_last, QStringLiteral("Select DiagCode From diagcodes Where DiagCode=?"), {code})->EOF_();
}

// Supplies the stored items DuplicateItemsQuestion compares with the lines. The excluded claim
// keeps a stored claim that is saved again from matching its own items. The program must be equal
// in full, not just in its first letter.
std::vector<StoredItem> DbClaimLookups::otherClaimItems(qint64 patientId, const QString& doctorId,
                                                        const QString& payProg, qint64 exceptClaimId)
{
    auto rs = OpenChecked(m_last,
                   QStringLiteral("Select I.ServiceCode, I.DiagCode, I.ServiceDate From claims As C Inner Join items "
                                  "As I On C.ClaimID=I.ClaimID Where C.PatientID=? And C.DoctorID=? And C.PayProg=? "
                                  "And C.ClaimID<>? Order By C.ClaimID, I.ItemID"),
                   {patientId, doctorId, payProg, exceptClaimId});
    std::vector<StoredItem> items;
    // A null diagnosis becomes an empty text here, and DuplicateItemsQuestion passes over such an
    // item.
    for (; !rs->EOF_(); rs->MoveNext())
        items.push_back({TextOf(rs->Fields(0)), TextOf(rs->Fields(1)), ToDate(rs->Fields(2))});
    return items;
}
