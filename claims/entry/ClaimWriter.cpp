/*
 * Turns the values of the entry page into rows of claims and items, and reads stored claims back
 * as digests that show whether two readings hold the same values. WriteClaim ties the parts
 * together in one transaction: it takes the write lock, compares an edited claim with the reading
 * the page was filled from, copies the stored rows into memory, deletes them, and inserts the
 * claim row and then its items. The row builders merge page values with the stored columns the
 * page does not write, so the copy has to come before the deletion. InsertBuilder holds both forms
 * of an insert, the bound one that is executed and the literal one kept for an error report.
 */
#include "claims/entry/ClaimWriter.h"

#include "claims/entry/FeeCalc.h"
#include "core/Conversions.h"
#include "core/NumberMarks.h"
#include "core/PlacerIds.h"
#include "core/RowDigest.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"
#include "submission/modBatch.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// HighestClaimNumbers reads the marks under these names and MarkClaimNumbersTaken raises them, so
// both must keep using the same two texts.
const QString kClaimMark = QStringLiteral("ClaimID");
const QString kAccountMark = QStringLiteral("AcctNum");

// Serves the literal form of a statement; the bound form takes its values unquoted.
QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QuoteLoggedText(text) + QLatin1Char('\'');
}

// The leading digits of a text as a number, as the account numbers are read.
qint64 LeadingDigits(const QString& text)
{
    // Stops at the first character that is not a digit: "00001234" gives 1234, while an empty text
    // or one that starts with a letter gives 0.
    qint64 value = 0;
    for (const QChar c : text.trimmed()) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Pads to eight digits, so 1234 becomes "00001234"; a longer number is written whole. With equal
// widths the order of the texts is the order of the numbers, which matters where account numbers
// are compared as text.
QString AccountText(qint64 acctNum)
{
    return QStringLiteral("%1").arg(acctNum, 8, 10, QLatin1Char('0'));
}

// Raises with the field's name and the offending text instead of binding a doubtful key. Within
// WriteClaim the raise ends the write and rolls it back; a caller of ClaimInsert meets it
// directly.
qint64 RequireWhole(const QString& text, const QString& what)
{
    const std::optional<qint64> n = WholeNumber(text);
    if (!n)
        RaiseError(vbErrTypeMismatch, what + QStringLiteral(" is not a whole number: '") + text + QLatin1Char('\''));
    return *n;
}

// A number box bound as a number when it reads as one, else as typed.
void AddNumberText(InsertBuilder& b, const QString& column, const QString& text)
{
    if (text.isEmpty())
        return;
    // The logged literal keeps what was typed: "007" is bound as 7 and logged as '007'.
    if (const std::optional<qint64> n = WholeNumber(text))
        b.AddColumnValue(column, QVariant(*n), Quoted(text));
    else
        b.AddColumnValue(column, text);
}

// An empty cell leaves the column out, and text that does not parse as a fee is bound as typed.
// The literal keeps the typed text in either case.
void AddFee(InsertBuilder& b, const QString& column, const QString& text)
{
    if (text.isEmpty())
        return;
    // The cell shows the fee in the user's format ("1,234.50"); the column takes the amount.
    if (const std::optional<Currency> fee = TryParseLineFee(text))
        b.AddColumnValue(column, QVariant::fromValue(*fee), Quoted(text));
    else
        b.AddColumnValue(column, text);
}

// DateValue and DateLiteral parse the same text, so the bound date and the logged one agree. An
// empty box leaves the column Null.
void AddDate(InsertBuilder& b, const QString& column, const QString& text)
{
    if (!text.isEmpty())
        b.AddColumnValue(column, DateValue(text), DateLiteral(text));
}

// Reads the first field of the first row as a number. Text values go through LeadingDigits, so a
// padded account number such as "00001234" counts as 1234.
qint64 Scalar(dao::Database& db, const QString& sql, const QVariantList& values, QString& last)
{
    // Set before the query is opened, so the caller holds the statement even if opening it raises.
    last = sql;
    auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    // Max over no rows gives Null; returning 0 makes the first number handed out 1.
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QString ? LeadingDigits(v.toString()) : v.toLongLong();
}

// A stored row as read: each column with its value.
struct StoredRow {
    std::vector<std::pair<QString, QVariant>> columns;
    // A column the row lacks gives an invalid QVariant, which is also null, so callers treat a
    // missing column and a stored Null alike.
    QVariant value(const QString& column) const
    {
        for (const auto& [name, v] : columns)
            if (name.compare(column, Qt::CaseInsensitive) == 0)
                return v;
        return QVariant();
    }
};

// Copies the values out of the recordset, so they outlast both it and the later deletion of the
// row.
StoredRow RowOf(const dao::Recordset& rs)
{
    StoredRow row;
    for (int i = 0, n = rs.FieldCount(); i < n; ++i)
        row.columns.emplace_back(rs.FieldInfo(i).Name, rs.Fields(i));
    return row;
}

// The edited claim as stored, read under the lock before it is deleted.
struct StoredClaim {
    std::optional<StoredRow> claim;
    std::map<qint64, StoredRow> items;  // by ItemID
};

// Without a claims row the result is empty and its items are not read. WriteClaim then writes an
// edit with nothing carried over.
StoredClaim ReadStoredClaim(dao::Database& db, qint64 claimId)
{
    StoredClaim stored;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select * From claims Where ClaimID=?"), QVariantList{claimId},
                                   dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return stored;
        stored.claim = RowOf(*rs);
    }
    auto rs = db.OpenRecordset(QStringLiteral("Select * From items Where ClaimID=?"), QVariantList{claimId},
                               dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        // An item without a number cannot be keyed and is left out; should a number repeat,
        // emplace keeps the first row.
        const QVariant itemId = rs->Fields(QStringLiteral("ItemID"));
        if (!itemId.isNull())
            stored.items.emplace(itemId.toLongLong(), RowOf(*rs));
    }
    return stored;
}

// Ignores case because the names compared come from the database in its own spelling.
bool Among(const QString& column, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) {
        return column.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    });
}

// The columns of claims the page writes; an edit keeps every other one.
constexpr std::initializer_list<const char*> kPageClaimColumns = {
    "ClaimID", "AcctNum", "BatchID", "DoctorID", "HealthNum", "VersionCode", "FName", "LName",
    "DOB", "Province", "Sex", "SLI", "PatientID", "PayProg", "ThirdPartyID", "RegNum",
    "RefDoc", "FacilityNum", "AdmitDate", "RefLab", "ManualReview", "DateCreated", "ACFlag"};
// Those of items the page writes or decides line by line.
constexpr std::initializer_list<const char*> kPageItemColumns = {
    "ClaimID", "ItemID", "ServiceCode", "FeeSubm", "NumServ", "ServiceDate", "DiagCode", "PlacerID",
    "Description1", "Description2", "FeeBilled"};
// What was answered of a line: billed again, it waits for a new answer.
constexpr std::initializer_list<const char*> kAnswerColumns = {"Status", "FeePaid", "Errors", "ErrorList"};

QString ValueLiteral(const QVariant& v)
{
    // Currency is a type of its own, not one of the built-in ids the switch lists, so it is tested
    // by metatype first.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    switch (v.typeId()) {
    case QMetaType::QString:
        return Quoted(v.toString());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDate:
        return QLatin1Char('#') + v.toDate().toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#');
    case QMetaType::QDateTime:
        return QLatin1Char('#') + v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QLatin1Char('#');
    default:
        return v.toString();
    }
}

// A stored value written again as it was read; Null stays out.
void Keep(InsertBuilder& b, const QString& column, const QVariant& value)
{
    // Uses the overload that takes a literal, so a stored empty text is written back as empty text
    // and does not turn into Null.
    if (!value.isNull())
        b.AddColumnValue(column, value, ValueLiteral(value));
}

// An exact comparison: a difference in case makes it another code.
bool SameCode(const ClaimLineInput& line, const StoredRow& item)
{
    return line.serviceCode == FieldText(item.value(QStringLiteral("ServiceCode")));
}

// Compares numbers, not texts: "02" matches a stored 2. A box that is not a whole number, or a
// stored Null, counts as different.
bool SameCount(const ClaimLineInput& line, const StoredRow& item)
{
    const QVariant stored = item.value(QStringLiteral("NumServ"));
    const std::optional<qint64> n = WholeNumber(line.numServ);
    return n && !stored.isNull() && *n == stored.toLongLong();
}

// Compares amounts, so "1,234.50" matches a stored 1234.5. A fee that does not parse, or a stored
// Null, counts as different.
bool FeeIs(const ClaimLineInput& line, const QVariant& stored)
{
    const std::optional<Currency> fee = TryParseLineFee(line.fee);
    return fee && !stored.isNull() && *fee == Currency::fromVariant(stored);
}

// The line as the stored item holds it: nothing of what it bills was changed.
bool AsStored(const ClaimLineInput& line, const StoredRow& item)
{
    // A date that cannot be read makes the line count as changed, and so does a stored Null date,
    // even when the line's date is empty too. The stored value is cut to its day before the
    // comparison.
    const std::optional<QDate> date = ParseDate(line.serviceDate);
    const QVariant storedDate = item.value(QStringLiteral("ServiceDate"));
    return SameCode(line, item) && SameCount(line, item) && FeeIs(line, item.value(QStringLiteral("FeeSubm"))) &&
           line.diagCode == FieldText(item.value(QStringLiteral("DiagCode"))) && date && !storedDate.isNull() &&
           *date == storedDate.toDate();
}

// Still the item the line was filled from, under the same number.
bool IsItemOfLine(const StoredRow& item, const StoredItemOfLine& of)
{
    // Compares with the code and date the item had when the page was filled, not with what the
    // line says now. A line whose code was retyped therefore still finds its item.
    return FieldText(item.value(QStringLiteral("ServiceCode"))) == of.serviceCode &&
           item.value(QStringLiteral("ServiceDate")).toDate() == of.serviceDate.toDate();
}

// The stored item each line stands for: the one under its number, else (the
// items numbered anew meanwhile) one of its code and date left over; a stored
// item stands for one line only.
std::vector<const StoredRow*> ItemsOfLines(const std::vector<ClaimLineInput>& lines,
                                           const std::map<qint64, StoredRow>& items)
{
    // Runs parallel to lines, with nullptr for a line that has no stored item. The pointers lead
    // into the items map, which must stay unchanged while they are used.
    std::vector<const StoredRow*> found(lines.size(), nullptr);
    std::set<qint64> taken;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::optional<StoredItemOfLine>& of = lines[n].storedItem;
        if (!of || of->itemID.isNull())
            continue;
        const auto item = items.find(of->itemID.toLongLong());
        // The insert into taken has to come last: it then marks an item only after the number,
        // code and date agree, and it fails for a second line claiming the same item.
        if (item != items.end() && IsItemOfLine(item->second, *of) && taken.insert(item->first).second)
            found[n] = &item->second;
    }
    // Runs after the first pass is complete, so a match by code and date cannot take an item that
    // a later line holds by number. For example, a line read as item 2 that now sits under 3 fails
    // above and is found here, if no other line took 3.
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::optional<StoredItemOfLine>& of = lines[n].storedItem;
        if (found[n] || !of)
            continue;
        // The map is in ItemID order, so several lines of the same code and date take the leftover
        // items from the lowest number up.
        for (const auto& [id, row] : items)
            if (!taken.count(id) && IsItemOfLine(row, *of)) {
                taken.insert(id);
                found[n] = &row;
                break;
            }
    }
    return found;
}

// Builds one item's insert; stored is the item the line stands for, or nullptr for a line with
// none. The caller has already settled the placer, and an empty one leaves PlacerID out.
InsertBuilder ItemInsert(dao::Database& db, const ClaimInput& in, const ClaimLineInput& line, qint64 claimId,
                         const QString& placer, const StoredRow* stored)
{
    InsertBuilder b(QStringLiteral("items"));
    b.AddColumnValue(QStringLiteral("ClaimID"), QVariant(claimId), QString::number(claimId));
    // Follows the grid position, not the position in the vector: lines at grid rows 0 and 2 become
    // items 1 and 3.
    b.AddColumnValue(QStringLiteral("ItemID"), QVariant(qint64(line.index + 1)), QString::number(line.index + 1));
    b.AddColumnValue(QStringLiteral("ServiceCode"), line.serviceCode);
    AddFee(b, QStringLiteral("FeeSubm"), line.fee);
    AddNumberText(b, QStringLiteral("NumServ"), line.numServ);
    AddDate(b, QStringLiteral("ServiceDate"), line.serviceDate);
    b.AddColumnValue(QStringLiteral("DiagCode"), line.diagCode);
    // A claim kept in its batch is not billed again: a line as billed keeps its answer.
    const bool answered = stored && !in.keepBatch.isEmpty() && !in.saveAsPaid && AsStored(line, *stored);
    // Keep skips Null, so a line stored without a status stays without one here and is not given
    // 0.
    if (answered) {
        for (const char* column : kAnswerColumns)
            Keep(b, QString::fromLatin1(column), stored->value(QString::fromLatin1(column)));
    } else {
        // Saved as paid, a line is closed with status 3 and its submitted fee as the payment;
        // otherwise status 0 leaves it waiting for an answer.
        const int status = in.saveAsPaid ? 3 : 0;
        b.AddColumnValue(QStringLiteral("Status"), QVariant(status), QString::number(status));
        if (in.saveAsPaid)
            AddFee(b, QStringLiteral("FeePaid"), line.fee);
    }
    b.AddColumnValue(QStringLiteral("PlacerID"), placer);
    // The label of an order's line is printed, or waits, as before the edit.
    const QVariant label = stored ? stored->value(QStringLiteral("Description1")) : QVariant();
    // Covers a line with no stored item as well as a stored item whose label is Null.
    if (label.isNull())
        b.AddColumnValue(QStringLiteral("Description1"), QStringLiteral("done"));
    else
        Keep(b, QStringLiteral("Description1"), label);
    bool described = false;
    // Descriptions are looked up by the first four characters of the code, so "A007A" is searched
    // as "A007".
    if (in.enablePlacer) {
        auto rs = db.OpenRecordset(QStringLiteral("Select Description From servicecodes Where ServiceCode=?"),
                                   QVariantList{line.serviceCode.left(4)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            b.AddColumnValue(QStringLiteral("Description2"), rs->Fields(0).toString());
            // Set by finding the code, even if its description is empty; the stored description is
            // then not used in its place.
            described = true;
        }
        rs->Close();
    }
    if (!stored)
        return b;
    // The stored text describes the stored code, so it is carried over only while the code is the
    // same and the lookup above found nothing.
    if (!described && SameCode(line, *stored))
        Keep(b, QStringLiteral("Description2"), stored->value(QStringLiteral("Description2")));
    // What its file billed stays known while the line bills that; a fee changed by hand is not known.
    const QVariant billed = stored->value(QStringLiteral("FeeBilled"));
    // With 33.70 submitted and 30.00 billed, a line showing either amount keeps the 30.00. One
    // showing 35.00, or with another code or count, loses it.
    if (SameCode(line, *stored) && SameCount(line, *stored) &&
        (FeeIs(line, stored->value(QStringLiteral("FeeSubm"))) || FeeIs(line, billed)))
        Keep(b, QStringLiteral("FeeBilled"), billed);
    // Columns handled above are skipped because naming one twice would spoil the insert. A column
    // newly written by this function must therefore also be added to kPageItemColumns.
    for (const auto& [column, value] : stored->columns)
        if (!Among(column, kPageItemColumns) && !Among(column, kAnswerColumns))
            Keep(b, column, value);
    return b;
}

// Built afresh for each attempt, since a retry changes both numbers. It can raise on the patient
// or third-party number; in an edit the old rows are deleted by then, and the rollback restores
// them.
InsertBuilder ClaimRow(const ClaimInput& in, qint64 claimId, qint64 acctNum, const StoredRow* stored)
{
    InsertBuilder b(QStringLiteral("claims"));
    b.AddColumnValue(QStringLiteral("ClaimID"), QVariant(claimId), QString::number(claimId));
    b.AddColumnValue(QStringLiteral("AcctNum"), AccountText(acctNum));
    b.AddColumnValue(QStringLiteral("BatchID"), in.keepBatch.isEmpty() ? BatchIdFor(in.payProg) : in.keepBatch);
    b.AddColumnValue(QStringLiteral("DoctorID"), in.doctor.trimmed());
    b.AddColumnValue(QStringLiteral("HealthNum"), in.healthNum);
    b.AddColumnValue(QStringLiteral("VersionCode"), in.verCode);
    b.AddColumnValue(QStringLiteral("FName"), in.fName);
    b.AddColumnValue(QStringLiteral("LName"), in.lName);
    AddDate(b, QStringLiteral("DOB"), in.dob);
    b.AddColumnValue(QStringLiteral("Province"), in.province);
    b.AddColumnValue(QStringLiteral("Sex"), in.sex);
    b.AddColumnValue(QStringLiteral("SLI"), in.sli);
    // A blank patient number is allowed and stays Null; anything else must be a whole number.
    if (!in.patientId.trimmed().isEmpty()) {
        const qint64 id = RequireWhole(in.patientId, QStringLiteral("The patient number"));
        b.AddColumnValue(QStringLiteral("PatientID"), QVariant(id), QString::number(id));
    }
    b.AddColumnValue(QStringLiteral("PayProg"), in.payProg);
    // A programme starting with T needs a payer, so an empty box raises. For the others
    // ThirdPartyID is left out, and as it is listed among the page's columns the stored one is not
    // carried over: changing the programme drops the payer.
    if (in.payProg.startsWith(QLatin1Char('T'))) {
        const qint64 id = RequireWhole(ThirdPartyIdText(in.thirdParty), QStringLiteral("The third party"));
        b.AddColumnValue(QStringLiteral("ThirdPartyID"), QVariant(id), QString::number(id));
    }
    b.AddColumnValue(QStringLiteral("RegNum"), in.regNum);
    b.AddColumnValue(QStringLiteral("RefDoc"), in.refDoc.left(6));
    b.AddColumnValue(QStringLiteral("FacilityNum"), in.facility);
    AddDate(b, QStringLiteral("AdmitDate"), in.admit);
    b.AddColumnValue(QStringLiteral("RefLab"), in.refLab);
    // Text not starting with a capital Y, the empty text included, is written as FALSE, so the
    // column is not left Null.
    const bool review = in.review.startsWith(QLatin1Char('Y'));
    b.AddColumnValue(QStringLiteral("ManualReview"), QVariant(review),
                     review ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    // Billed again, the claim is dated today; kept in its batch, it was billed when it was.
    const QVariant billedOn =
        stored && !in.keepBatch.isEmpty() ? stored->value(QStringLiteral("DateCreated")) : QVariant();
    // Also reached when a claim kept in its batch has no stored date; it then gets today's.
    if (billedOn.isNull())
        b.AddColumnValue(QStringLiteral("DateCreated"), QVariant(in.today),
                         QLatin1Char('#') + in.today.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#'));
    else
        Keep(b, QStringLiteral("DateCreated"), billedOn);
    b.AddColumnValue(QStringLiteral("ACFlag"), QVariant(true), QStringLiteral("TRUE"));
    // Columns set above must be listed in kPageClaimColumns, or an edit would name them twice. The
    // list also keeps the old ClaimID and AcctNum from returning here.
    if (stored)
        for (const auto& [column, value] : stored->columns)
            if (!Among(column, kPageClaimColumns))
                Keep(b, column, value);
    return b;
}

}  // namespace

void InsertBuilder::AddColumnValue(const QString& column, const QString& text)
{
    if (text.isEmpty())
        return;
    AddColumnValue(column, QVariant(text), Quoted(text));
}

// The three lists grow together, so one position in each belongs to the same column. There is no
// test for emptiness as in the text overload: the value is written as given.
void InsertBuilder::AddColumnValue(const QString& column, const QVariant& value, const QString& literal)
{
    m_columns << column;
    m_values << value;
    m_literals << literal;
}

// The marks follow the order of the columns, so values() must be bound in its own order. Two
// columns give "Insert Into items (ClaimID,ItemID) Values (?,?);".
QString InsertBuilder::boundSql() const
{
    QStringList marks;
    marks.reserve(m_columns.size());
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("Insert Into ") + m_table + QStringLiteral(" (") + m_columns.join(QLatin1Char(',')) +
           QStringLiteral(") Values (") + marks.join(QLatin1Char(',')) + QStringLiteral(");");
}

QString InsertBuilder::literalSql() const
{
    return QStringLiteral("Insert Into ") + m_table + QStringLiteral(" (") + m_columns.join(QLatin1Char(',')) +
           QStringLiteral(") Values (") + m_literals.join(QLatin1Char(',')) + QStringLiteral(");");
}

std::optional<qint64> WholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Eighteen digits fit in a qint64 whatever they are, so the conversion below cannot overflow.
    // Signs, decimal points and thousands separators are refused.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

QString ThirdPartyIdText(const QString& box)
{
    // Cuts at the first separator, so "12 - North - East" gives "12"; a hyphen without blanks
    // around it does not cut. Without a separator the whole box is taken.
    const qsizetype dash = box.indexOf(QLatin1String(" - "));
    return (dash < 0 ? box : box.left(dash)).trimmed();
}

QVariant DateValue(const QString& text)
{
    if (const std::optional<QDate> date = ParseDate(text))
        return *date;
    return text;
}

QString DateLiteral(const QString& text)
{
    if (const std::optional<QDate> date = ParseDate(text))
        return QLatin1Char('#') + date->toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#');
    return Quoted(text);
}

// The three forms are each twelve characters wide, blanks included, so the padding is part of the
// stored value. A programme starting with neither letter, or an empty one, gets the zeros.
QString BatchIdFor(const QString& payProg)
{
    if (payProg.startsWith(QLatin1Char('T')))
        return QStringLiteral(" thirdparty ");
    if (payProg.startsWith(QLatin1Char('D')))
        return QStringLiteral(" Direct     ");
    return QStringLiteral("000000000000");
}

// Without a stored row the claim is dated today, even when keepBatch names a batch.
InsertBuilder ClaimInsert(const ClaimInput& in, qint64 claimId, qint64 acctNum)
{
    return ClaimRow(in, claimId, acctNum, nullptr);
}

// Takes the larger of the highest stored number and the mark: with 500 in the table and a mark of
// 520 the next claim is 521.
ClaimNumbers HighestClaimNumbers(dao::Database& db)
{
    QString statement;
    ClaimNumbers n;
    n.claimId = Scalar(db, QStringLiteral("Select Max(ClaimID) From claims Where ClaimID<?"), QVariantList{kSplitKeyBase},
                       statement);
    n.acctNum = Scalar(db, QStringLiteral("Select Max(AcctNum) From claims Where AcctNum<?"),
                       QVariantList{QString::number(kSplitKeyBase)}, statement);
    // A claim deleted or purged keeps its numbers taken.
    n.claimId = std::max(n.claimId, NumberMark(db, kClaimMark));
    n.acctNum = std::max(n.acctNum, NumberMark(db, kAccountMark));
    return n;
}

void MarkClaimNumbersTaken(dao::Database& db, const ClaimNumbers& taken)
{
    RaiseNumberMark(db, kClaimMark, taken.claimId);
    RaiseNumberMark(db, kAccountMark, taken.acctNum);
}

// Call this before done(), which digests the items only for a claim that was found.
void ClaimReading::claimRow(const dao::Recordset& rs)
{
    m_claim.found = true;
    m_claim.claimId = rs.Fields(QStringLiteral("ClaimID")).toLongLong();
    m_claim.batchID = FieldText(rs.Fields(QStringLiteral("BatchID")));
    QByteArray values;
    AppendRowValues(rs, values);
    m_claim.claim = DigestOf(values);
}

void ClaimReading::itemRow(const dao::Recordset& rs)
{
    m_claim.lines.push_back({rs.Fields(QStringLiteral("ItemID")), FieldText(rs.Fields(QStringLiteral("ServiceCode"))),
                             rs.Fields(QStringLiteral("ServiceDate")), NullToLong(rs.Fields(QStringLiteral("Status"))),
                             rs.Fields(QStringLiteral("FeePaid")), FieldText(rs.Fields(QStringLiteral("Errors")))});
    // The rows' values are strung together in the order they arrive, so rows read in another order
    // would give another digest for the same claim.
    AppendRowValues(rs, m_items);
}

// A claim without items gets the digest of no bytes, while one not found keeps both digests empty,
// so two readings that found nothing compare equal. The result is moved out, so a reader serves
// for one claim.
ClaimAsRead ClaimReading::done()
{
    if (m_claim.found)
        m_claim.items = DigestOf(m_items);
    return std::move(m_claim);
}

// Reads the claim the way ClaimReading expects it. WriteClaim uses it before an edit to detect a
// change and after the inserts to report the new state.
ClaimAsRead ReadClaimAsStored(dao::Database& db, qint64 claimId)
{
    ClaimReading reader;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select * From claims Where ClaimID=?"), QVariantList{claimId},
                                   dao::dbOpenSnapshot);
        if (rs->EOF_())
            return {};
        reader.claimRow(*rs);
    }
    auto rs = db.OpenRecordset(QStringLiteral("Select * From items Where ClaimID=? Order By ItemID"),
                               QVariantList{claimId}, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        reader.itemRow(*rs);
    rs->Close();
    return reader.done();
}

// The checks go from the strongest change to the weakest. Once the claim is found deleted or in
// another prepared batch, its lines are not described.
ClaimChangeSince DescribeClaimChange(const ClaimAsRead& before, const ClaimAsRead& now)
{
    ClaimChangeSince change;
    if (!now.found) {
        change.kind = ClaimChangeSince::Deleted;
        return change;
    }
    // Batch identifiers may be stored padded with blanks, so they are compared trimmed.
    const QString was = before.batchID.trimmed(), is = now.batchID.trimmed();
    if (is != was && IsPreparedBatchID(is)) {
        change.kind = ClaimChangeSince::Batched;
        change.batchID = is;
        return change;
    }
    // True only on the way from a prepared batch to pending; the kind stays Changed.
    change.backToPending = is == kPendingBatchID && IsPreparedBatchID(was);
    for (const ClaimAsReadLine& line : now.lines) {
        // Statuses 1 to 3 are the answers reported here: 1 as rejected, 2 and 3 as settled. A line
        // still waiting is passed over.
        if (line.status < 1 || line.status > 3)
            continue;
        const auto earlier = std::find_if(before.lines.begin(), before.lines.end(),
                                          [&](const ClaimAsReadLine& b) { return b.itemID == line.itemID; });
        // A line whose status is the same in both readings is no news. One whose item number was
        // absent before is reported with the state it has now.
        if (earlier != before.lines.end() && earlier->status == line.status)
            continue;
        if (line.status == 1)
            change.rejected << line.code + QStringLiteral(" of ") + FormatShortDate(line.serviceDate) +
                                   (line.errors.trimmed().isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (") + line.errors.trimmed() + QLatin1Char(')'));
        else
            change.settled << SettledLineText(line.code, line.serviceDate, line.status, line.feePaid);
    }
    return change;
}

ClaimWriteResult WriteClaim(dao::Database& db, const ClaimInput& in, const ClaimWriteHooks& hooks)
{
    ClaimWriteResult r;
    QString statement;
    // Tells the failure path whether a transaction is open. It is set after the begin succeeds, so
    // a failed begin is not rolled back.
    bool began = false;
    const long options = dao::dbFailOnError;
    try {
        dao::BeginTransImmediate(db);
        began = true;
        qint64 claimId = 0, acctNum = 0;
        StoredClaim stored;
        bool fresh = in.claimId.trimmed().isEmpty();
        if (!fresh) {
            claimId = RequireWhole(in.claimId, QStringLiteral("The claim number"));
            // The stored account text is padded; AccountText pads the number again when the row is
            // written.
            acctNum = LeadingDigits(in.acctNum);
            // Under the lock: nothing can change it between this look and the commit.
            if (in.asLoaded) {
                // The statement is noted before each step here, so the catch blocks can report the
                // one that was running.
                statement = QStringLiteral("Select * From claims Where ClaimID=") + QString::number(claimId);
                ClaimAsRead now = ReadClaimAsStored(db, claimId);
                if (!now.sameAs(*in.asLoaded)) {
                    r.changedTo = std::move(now);
                    statement.clear();
                    // Cleared before the rollback, so if that raises, the failure path does not
                    // try a second one.
                    began = false;
                    db.Rollback();
                    return r;
                }
            }
            statement = QStringLiteral("Select * From claims Where ClaimID=") + QString::number(claimId);
            // Has to precede the deletions: these copies are the source of the columns, answers
            // and placer identifiers the new rows keep.
            stored = ReadStoredClaim(db, claimId);
            statement = QStringLiteral("Delete From items Where ClaimID=") + QString::number(claimId);
            db.Execute(QStringLiteral("Delete From items Where ClaimID=?"), QVariantList{claimId}, options);
            statement = QStringLiteral("Delete From claims Where ClaimID=") + QString::number(claimId);
            db.Execute(QStringLiteral("Delete From claims Where ClaimID=?"), QVariantList{claimId}, options);
        } else {
            const ClaimNumbers highest = HighestClaimNumbers(db);
            claimId = highest.claimId + 1;
            acctNum = highest.acctNum + 1;
            if (hooks.afterMaxima)
                hooks.afterMaxima(claimId, acctNum);
        }
        for (;;) {
            // An edit starts with fresh false, so a duplicate key ends it at once. A new claim
            // refused as 501 is rebuilt as 502 with the next account number, and a second refusal
            // is passed on.
            const InsertBuilder claim = ClaimRow(in, claimId, acctNum, stored.claim ? &*stored.claim : nullptr);
            statement = claim.literalSql();
            try {
                db.Execute(claim.boundSql(), claim.values(), options);
                break;
            } catch (const AppError& e) {
                // Only a number taken meanwhile is tried again, once.
                if (e.number() != dao::errDuplicateKey || !fresh)
                    throw;
                fresh = false;
                ++claimId;
                ++acctNum;
            }
        }
        // Tests the input and not fresh, which a retry has cleared. Placed after the loop, it
        // marks the numbers that were really inserted.
        if (in.claimId.trimmed().isEmpty())
            MarkClaimNumbersTaken(db, {claimId, acctNum});
        const std::vector<const StoredRow*> itemsOfLines = ItemsOfLines(in.lines, stored.items);
        // Created by the first line that needs a new identifier; a claim whose lines have theirs
        // starts no sequence.
        std::optional<PlacerSequence> placers;
        for (size_t n = 0; n < in.lines.size(); ++n) {
            const ClaimLineInput& line = in.lines[n];
            const StoredRow* was = itemsOfLines[n];
            // A line of an order keeps its identifier unless one is typed for the claim.
            const QString storedPlacer = was ? FieldText(was->value(QStringLiteral("PlacerID"))) : QString();
            QString placer;
            // A typed identifier goes on every line and wins over stored ones; next comes the
            // line's stored one, and a new one is drawn only when neither applies and placers are
            // enabled without accToPlacer.
            if (in.accToPlacer && !in.placer.isEmpty()) {
                placer = in.placer;
            } else if (!storedPlacer.isEmpty()) {
                placer = storedPlacer;
            } else if (!in.accToPlacer && in.enablePlacer) {
                if (!placers) {
                    placers.emplace(db, in.placerPrefix);
                    // Read after the deletion: the stored lines' identifiers stay theirs.
                    for (const auto& [id, row] : stored.items)
                        placers->inUse(FieldText(row.value(QStringLiteral("PlacerID"))));
                }
                placer = placers->next();
                r.lastPlacer = placer;
            }
            // Raised before the insert is built, so a failed description lookup also counts as the
            // item's failure, and lowered once the row is in.
            r.itemFailed = true;
            const InsertBuilder item = ItemInsert(db, in, line, claimId, placer, was);
            statement = item.literalSql();
            db.Execute(item.boundSql(), item.values(), options);
            r.itemFailed = false;
        }
        statement = QStringLiteral("Select * From claims Where ClaimID=") + QString::number(claimId);
        // Read before the commit, while the lock is still held, so the reading holds this write's
        // values and not a later change from another workstation.
        r.written = ReadClaimAsStored(db, claimId);
        statement.clear();
        db.CommitTrans();
        // Cleared after the commit returns, so a commit that raises is still rolled back below.
        began = false;
        r.stored = true;
        r.claimId = claimId;
        r.acctNum = acctNum;
    } catch (const AppError& e) {
        r.error = e;
    } catch (const std::exception& e) {
        r.error = AppError(vbErrInvalidCall, QString::fromLocal8Bit(e.what()));
    }
    if (!r.stored) {
        if (began) {
            // A failing rollback must not escape the function or replace the error already
            // recorded.
            try {
                db.Rollback();
            } catch (...) {
                // A closed database has nothing left to roll back.
            }
        }
        r.statement = statement;
        // An identifier drawn during a failed write was rolled back with its item, so it is not
        // reported.
        r.lastPlacer.clear();
    }
    return r;
}
