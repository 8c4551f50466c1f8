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

namespace {

const QString kClaimMark = QStringLiteral("ClaimID");
const QString kAccountMark = QStringLiteral("AcctNum");

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + QuoteLoggedText(text) + QLatin1Char('\'');
}

// The leading digits of a text as a number, as the account numbers are read.
qint64 LeadingDigits(const QString& text)
{
    qint64 value = 0;
    for (const QChar c : text.trimmed()) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString AccountText(qint64 acctNum)
{
    return QStringLiteral("%1").arg(acctNum, 8, 10, QLatin1Char('0'));
}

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
    if (const std::optional<qint64> n = WholeNumber(text))
        b.AddColumnValue(column, QVariant(*n), Quoted(text));
    else
        b.AddColumnValue(column, text);
}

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

void AddDate(InsertBuilder& b, const QString& column, const QString& text)
{
    if (!text.isEmpty())
        b.AddColumnValue(column, DateValue(text), DateLiteral(text));
}

qint64 Scalar(dao::Database& db, const QString& sql, const QVariantList& values, QString& last)
{
    last = sql;
    auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
    const QVariant v = rs->EOF_() ? QVariant() : rs->Fields(0);
    rs->Close();
    if (v.isNull())
        return 0;
    return v.typeId() == QMetaType::QString ? LeadingDigits(v.toString()) : v.toLongLong();
}

InsertBuilder ItemInsert(dao::Database& db, const ClaimInput& in, const ClaimLineInput& line, qint64 claimId,
                         const QString& placer)
{
    InsertBuilder b(QStringLiteral("items"));
    b.AddColumnValue(QStringLiteral("ClaimID"), QVariant(claimId), QString::number(claimId));
    b.AddColumnValue(QStringLiteral("ItemID"), QVariant(qint64(line.index + 1)), QString::number(line.index + 1));
    b.AddColumnValue(QStringLiteral("ServiceCode"), line.serviceCode);
    AddFee(b, QStringLiteral("FeeSubm"), line.fee);
    AddNumberText(b, QStringLiteral("NumServ"), line.numServ);
    AddDate(b, QStringLiteral("ServiceDate"), line.serviceDate);
    b.AddColumnValue(QStringLiteral("DiagCode"), line.diagCode);
    const int status = in.saveAsPaid ? 3 : 0;
    b.AddColumnValue(QStringLiteral("Status"), QVariant(status), QString::number(status));
    if (in.saveAsPaid)
        AddFee(b, QStringLiteral("FeePaid"), line.fee);
    b.AddColumnValue(QStringLiteral("PlacerID"), placer);
    b.AddColumnValue(QStringLiteral("Description1"), QStringLiteral("done"));
    if (in.enablePlacer) {
        auto rs = db.OpenRecordset(QStringLiteral("Select Description From servicecodes Where ServiceCode=?"),
                                   QVariantList{line.serviceCode.left(4)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_())
            b.AddColumnValue(QStringLiteral("Description2"), rs->Fields(0).toString());
        rs->Close();
    }
    return b;
}

}  // namespace

void InsertBuilder::AddColumnValue(const QString& column, const QString& text)
{
    if (text.isEmpty())
        return;
    AddColumnValue(column, QVariant(text), Quoted(text));
}

void InsertBuilder::AddColumnValue(const QString& column, const QVariant& value, const QString& literal)
{
    m_columns << column;
    m_values << value;
    m_literals << literal;
}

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
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toLongLong();
}

QString ThirdPartyIdText(const QString& box)
{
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

QString BatchIdFor(const QString& payProg)
{
    if (payProg.startsWith(QLatin1Char('T')))
        return QStringLiteral(" thirdparty ");
    if (payProg.startsWith(QLatin1Char('D')))
        return QStringLiteral(" Direct     ");
    return QStringLiteral("000000000000");
}

InsertBuilder ClaimInsert(const ClaimInput& in, qint64 claimId, qint64 acctNum)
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
    if (!in.patientId.trimmed().isEmpty()) {
        const qint64 id = RequireWhole(in.patientId, QStringLiteral("The patient number"));
        b.AddColumnValue(QStringLiteral("PatientID"), QVariant(id), QString::number(id));
    }
    b.AddColumnValue(QStringLiteral("PayProg"), in.payProg);
    if (in.payProg.startsWith(QLatin1Char('T'))) {
        const qint64 id = RequireWhole(ThirdPartyIdText(in.thirdParty), QStringLiteral("The third party"));
        b.AddColumnValue(QStringLiteral("ThirdPartyID"), QVariant(id), QString::number(id));
    }
    b.AddColumnValue(QStringLiteral("RegNum"), in.regNum);
    b.AddColumnValue(QStringLiteral("RefDoc"), in.refDoc.left(6));
    b.AddColumnValue(QStringLiteral("FacilityNum"), in.facility);
    AddDate(b, QStringLiteral("AdmitDate"), in.admit);
    b.AddColumnValue(QStringLiteral("RefLab"), in.refLab);
    const bool review = in.review.startsWith(QLatin1Char('Y'));
    b.AddColumnValue(QStringLiteral("ManualReview"), QVariant(review),
                     review ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    b.AddColumnValue(QStringLiteral("DateCreated"), QVariant(in.today),
                     QLatin1Char('#') + in.today.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('#'));
    b.AddColumnValue(QStringLiteral("ACFlag"), QVariant(true), QStringLiteral("TRUE"));
    return b;
}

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
    AppendRowValues(rs, m_items);
}

ClaimAsRead ClaimReading::done()
{
    if (m_claim.found)
        m_claim.items = DigestOf(m_items);
    return std::move(m_claim);
}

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

ClaimChangeSince DescribeClaimChange(const ClaimAsRead& before, const ClaimAsRead& now)
{
    ClaimChangeSince change;
    if (!now.found) {
        change.kind = ClaimChangeSince::Deleted;
        return change;
    }
    const QString was = before.batchID.trimmed(), is = now.batchID.trimmed();
    if (is != was && IsPreparedBatchID(is)) {
        change.kind = ClaimChangeSince::Batched;
        change.batchID = is;
        return change;
    }
    change.backToPending = is == kPendingBatchID && IsPreparedBatchID(was);
    for (const ClaimAsReadLine& line : now.lines) {
        if (line.status < 1 || line.status > 3)
            continue;
        const auto earlier = std::find_if(before.lines.begin(), before.lines.end(),
                                          [&](const ClaimAsReadLine& b) { return b.itemID == line.itemID; });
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
    bool began = false;
    const long options = dao::dbFailOnError;
    try {
        dao::BeginTransImmediate(db);
        began = true;
        qint64 claimId = 0, acctNum = 0;
        bool fresh = in.claimId.trimmed().isEmpty();
        if (!fresh) {
            claimId = RequireWhole(in.claimId, QStringLiteral("The claim number"));
            acctNum = LeadingDigits(in.acctNum);
            // Under the lock: nothing can change it between this look and the commit.
            if (in.asLoaded) {
                statement = QStringLiteral("Select * From claims Where ClaimID=") + QString::number(claimId);
                ClaimAsRead now = ReadClaimAsStored(db, claimId);
                if (!now.sameAs(*in.asLoaded)) {
                    r.changedTo = std::move(now);
                    statement.clear();
                    began = false;
                    db.Rollback();
                    return r;
                }
            }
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
            const InsertBuilder claim = ClaimInsert(in, claimId, acctNum);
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
        if (in.claimId.trimmed().isEmpty()) {
            RaiseNumberMark(db, kClaimMark, claimId);
            RaiseNumberMark(db, kAccountMark, acctNum);
        }
        std::optional<PlacerSequence> placers;
        for (const ClaimLineInput& line : in.lines) {
            QString placer;
            if (in.accToPlacer) {
                placer = in.placer;
            } else if (in.enablePlacer) {
                if (!placers)
                    placers.emplace(db, in.placerPrefix);
                placer = placers->next();
                r.lastPlacer = placer;
            }
            r.itemFailed = true;
            const InsertBuilder item = ItemInsert(db, in, line, claimId, placer);
            statement = item.literalSql();
            db.Execute(item.boundSql(), item.values(), options);
            r.itemFailed = false;
        }
        if (in.asLoaded && !fresh) {
            statement = QStringLiteral("Select * From claims Where ClaimID=") + QString::number(claimId);
            r.written = ReadClaimAsStored(db, claimId);
        }
        statement.clear();
        db.CommitTrans();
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
            try {
                db.Rollback();
            } catch (...) {
                // A closed database has nothing left to roll back.
            }
        }
        r.statement = statement;
        r.lastPlacer.clear();
    }
    return r;
}
