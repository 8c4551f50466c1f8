/*
 * Gives a claim batch its identifier, changes and restores the fees of its claims, and brings its
 * claim file safely to its final name. Identifiers are a date plus a running sequence, tracked
 * both in the batches table and in a stored number mark. The fee as billed is copied to FeeBilled,
 * the provider's percentage then overwrites FeeSubm, and the restoring functions later read the
 * copy back. A claim file is written under temporary names, and the batches row decides whether a
 * leftover is finished or discarded. State is kept in the database and the folder, not in memory,
 * so an interrupted preparation can be picked up from there.
 */
#include "submission/modBatch.h"

#include "core/Conversions.h"
#include "core/NumberMarks.h"
#include "core/modSql.h"
#include "core/modUpgrade.h"
#include "platform/AppError.h"
#include "platform/HeldFiles.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QVariantList values(const QStringList& texts)
{
    QVariantList list;
    for (const QString& t : texts)
        list << t;
    return list;
}

}  // namespace

// Tells a real identifier, eight digits of date and four of sequence, from the two placeholder
// values, which are ruled out by name whatever they consist of.
bool IsPreparedBatchID(const QString& batchID)
{
    if (batchID.size() != 12 || batchID == kPendingBatchID || batchID == kParkedBatchID)
        return false;
    // Compared against ASCII digits because QChar::isDigit would also accept the digits of other
    // scripts.
    return std::all_of(batchID.begin(), batchID.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Three values give "?,?,?". A count of zero gives an empty string and so an empty In () list,
// which is why callers check their list first.
QString ParameterMarks(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Only the last four digits of the highest identifier count, so the sequence runs on across days:
// after 202403050017, the first candidate for 20240306 is 202403060018. Gives nullopt when all
// 9999 sequences of the day are taken.
std::optional<QString> NextBatchID(const QString& today, const QString& highestBatchID,
                                   const std::function<bool(const QString&)>& taken)
{
    // Without a batch the count starts at 0001, which may be taken all the same.
    bool isNumber = false;
    long n = highestBatchID.right(4).toLong(&isNumber);
    if (!isNumber || n < 0 || n > 9999)
        n = 0;
    for (int tries = 0; tries < 9999; ++tries) {
        // After 9999 comes 1, so 0000 is never given. The 9999 tries therefore visit each sequence
        // exactly once, wherever the count starts.
        n = n + 1 >= 10000 ? 1 : n + 1;
        const QString candidate = today + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!taken(candidate))
            return candidate;
    }
    return std::nullopt;
}

namespace {

// The mark holds the last identifier given as days since 2000-01-01 times
// 10000 plus its sequence: in the order of the identifiers, and small enough
// for the mark's column.
const QString kBatchMark = QStringLiteral("BatchID");
const QDate kBatchMarkEpoch(2000, 1, 1);

// Identifier 200001020005 is one day after the epoch with sequence 5, so its mark is 1 x 10000 + 5
// = 10005. Text that is no such identifier, the empty string included, gives 0 and so never
// outranks a real mark.
qint64 BatchMarkOf(const QString& batchID)
{
    const QDate day = QDate::fromString(batchID.left(8), QStringLiteral("yyyyMMdd"));
    bool isNumber = false;
    const long sequence = batchID.mid(8).toLong(&isNumber);
    if (batchID.size() != 12 || !day.isValid() || day < kBatchMarkEpoch || !isNumber || sequence < 0)
        return 0;
    return kBatchMarkEpoch.daysTo(day) * 10000 + sequence;
}

// The inverse of BatchMarkOf: 10005 splits into day 1 and sequence 5 and gives 200001020005. The
// padding to four digits keeps the length at twelve.
QString BatchIDOfMark(qint64 mark)
{
    return kBatchMarkEpoch.addDays(mark / 10000).toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral("%1").arg(mark % 10000, 4, 10, QLatin1Char('0'));
}

}  // namespace

QString TakeBatchID(dao::Database& db, const QString& today)
{
    QString highest;
    {
        // Identifiers of equal length made of digits sort as text in the order of date, then
        // sequence, so the first row in descending order is the latest one.
        auto rs = db.OpenRecordset(QStringLiteral("Select Top 1 BatchID From batches Order By BatchID Desc"),
                                   dao::dbOpenSnapshot);
        if (!rs->EOF_() && !rs->Fields(0).isNull())
            highest = rs->Fields(0).toString();
    }
    // A reversed or deleted batch leaves no row, but its identifier stays in
    // its claims' history of batches, in the ministry's answers and on the
    // office's papers: the sequence goes on after the last one ever given, so
    // an identifier never names two batches.
    const qint64 marked = NumberMark(db, kBatchMark);
    // The two are compared as numbers; with no batch left, the highest is empty and counts as 0,
    // so a stored mark takes over.
    if (marked > BatchMarkOf(highest))
        highest = BatchIDOfMark(marked);
    // A claim may carry a batch whose row is gone (a repair's placeholder left
    // in a reversed batch, a row the repair lost): a new batch under that
    // number would take those claims in, to its fee modifier and its reversal.
    const auto taken = [&db](const QString& candidate) {
        for (const char* sql : {"Select BatchID From batches Where BatchID = ?",
                                "Select Top 1 BatchID From claims Where BatchID = ?"}) {
            auto rs = db.OpenRecordset(QString::fromLatin1(sql), {candidate}, dao::dbOpenSnapshot);
            if (!rs->EOF_())
                return true;
        }
        return false;
    };
    const std::optional<QString> id = NextBatchID(today, highest, taken);
    if (!id)
        RaiseError(3022, QStringLiteral("No free batch identifier for today."), QStringLiteral("PrepareBatch"));
    // Raised before the identifier is handed out, so the next call goes on after it even if this
    // batch's row is later deleted.
    RaiseNumberMark(db, kBatchMark, BatchMarkOf(*id));
    return *id;
}

// Null, blank and -1 all mean that no modifier applies. Zero is not among them: it is returned as
// a percentage like the others.
std::optional<long> FeeModifier(const QVariant& modifier)
{
    if (modifier.isNull() || modifier.toString().trimmed().isEmpty())
        return std::nullopt;
    const long m = NullToLong(modifier.toString().trimmed());
    if (m == -1)
        return std::nullopt;
    return m;
}

// Works on whole numbers and rounds half a cent away from zero. 33.35 at 90 percent is 333500 x 90
// = 30015000, which gives 3001 cents and a rest of 5000, so 30.02. Fees from -0.50 to 0.50 come
// back unchanged.
Currency ModifiedFee(const Currency& fee, long percent)
{
    const qint64 raw = fee.raw();
    if (raw >= -5000 && raw <= 5000)
        return fee;
    // raw x percent / 100 in ten-thousandths is raw x percent / 10000 in cents.
    const qint64 product = raw * percent;
    qint64 cents = product / 10000;
    // Division truncates towards zero and the rest takes the sign of the product, so negative fees
    // need their own branch below.
    const qint64 rest = product % 10000;
    if (rest >= 5000)
        ++cents;
    else if (rest <= -5000)
        --cents;
    return Currency::fromCents(cents);
}

// Looks at the second and third characters for "99", whatever the first is, or at the first three
// for "E40". One such line exempts its whole claim in the callers.
bool IsModifierExemptCode(const QString& serviceCode)
{
    return serviceCode.mid(1, 2) == QLatin1String("99") || serviceCode.left(3) == QLatin1String("E40");
}

// One percentage serves all the given doctors: that of the first one found in DoctorID order.
// FeeSubm is overwritten, so this must run once per batch; a second run would take the percentage
// of fees already modified.
void ApplyFeeModifier(dao::Database& db, const QString& batchID, const QStringList& doctorIDs)
{
    if (doctorIDs.isEmpty())
        return;
    std::optional<long> percent;
    {
        auto rs = db.OpenRecordset(QStringLiteral("Select Modifier From doctors Where DoctorID In (%1) Order By DoctorID")
                                       .arg(ParameterMarks(doctorIDs.size())),
                                   values(doctorIDs), dao::dbOpenSnapshot);
        if (rs->EOF_())
            return;
        percent = FeeModifier(rs->Fields(0));
    }
    if (!percent)
        return;
    QVariantList claimParams{batchID};
    claimParams << values(doctorIDs);
    std::vector<long> claimIDs;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("Select ClaimID From claims Where BatchID = ? And DoctorID In (%1) Order By AcctNum")
                .arg(ParameterMarks(doctorIDs.size())),
            claimParams, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext())
            claimIDs.push_back(NullToLong(rs->Fields(0)));
    }
    struct Item {
        QVariant itemID, fee;
        QString code;
    };
    for (long claimID : claimIDs) {
        // The claim's lines are collected before any is changed, because an exempt code may stand
        // on the last one.
        std::vector<Item> items;
        bool exempt = false;
        {
            auto rs = db.OpenRecordset(
                QStringLiteral("Select ItemID, ServiceCode, FeeSubm From items Where ClaimID = ? Order By ItemID"),
                {QVariant::fromValue(claimID)}, dao::dbOpenSnapshot);
            for (; !rs->EOF_(); rs->MoveNext()) {
                Item item{rs->Fields(0), rs->Fields(2), rs->Fields(1).toString()};
                exempt = exempt || IsModifierExemptCode(item.code);
                items.push_back(std::move(item));
            }
        }
        if (exempt)
            continue;
        for (const Item& item : items) {
            // ReadBilledLines relies on this same test to know which lines the modifier left
            // alone; the two must stay in step.
            if (item.code.trimmed().isEmpty() || item.fee.isNull())
                continue;
            const Currency fee = NullToCurrency(item.fee);
            const Currency modified = ModifiedFee(fee, *percent);
            if (modified == fee)
                continue;
            db.Execute(QStringLiteral("Update items Set FeeSubm = ? Where ClaimID = ? And ItemID = ?"),
                       {QVariant::fromValue(modified), QVariant::fromValue(claimID), item.itemID}, dao::dbFailOnError);
        }
    }
}

// Has to run before ApplyFeeModifier, as it copies whatever FeeSubm holds at that moment.
void KeepBilledFees(dao::Database& db, const QString& batchID)
{
    EnsureFeeBilledColumn();
    db.Execute(QStringLiteral("Update items Set FeeBilled = FeeSubm Where ClaimID In (Select ClaimID From claims Where "
                              "BatchID = ?)"),
               {batchID}, dao::dbFailOnError);
}

// The billed value has three states: no value means not known, a null inside it means known to be
// empty, and otherwise it is the fee. A line without a kept fee still counts as known where the
// modifier could not have touched it.
std::vector<BilledLine> ReadBilledLines(dao::Database& db, long claimID)
{
    // The fifth field is selected only when the column exists, so Fields(4) may be read only under
    // this flag.
    const bool kept = HasFeeBilledColumn();
    std::vector<BilledLine> lines;
    bool exempt = false;
    auto rs = db.OpenRecordset(QStringLiteral("Select ItemID, ServiceCode, ServiceDate, FeeSubm") +
                                   (kept ? QStringLiteral(", FeeBilled") : QString()) +
                                   QStringLiteral(" From items Where ClaimID = ? Order By ItemID"),
                               {QVariant::fromValue(claimID)}, dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext()) {
        BilledLine line{rs->Fields(0), FieldText(rs->Fields(1)), rs->Fields(2), rs->Fields(3), std::nullopt};
        if (kept && !rs->Fields(4).isNull())
            line.billed = rs->Fields(4);
        else if (line.code.trimmed().isEmpty() || line.feeSubm.isNull())
            line.billed = line.feeSubm;
        exempt = exempt || IsModifierExemptCode(line.code);
        lines.push_back(std::move(line));
    }
    rs->Close();
    // The modifier never changes a fee of such a claim, whenever it was sent,
    // nor of one billed to the patient or a third party.
    if (!exempt) {
        auto claim = db.OpenRecordset(QStringLiteral("Select BatchID From claims Where ClaimID = ?"),
                                      {QVariant::fromValue(claimID)}, dao::dbOpenSnapshot);
        // A claim that is not found gives an empty text and is treated as subject to the modifier.
        const QString batch = claim->EOF_() ? QString() : FieldText(claim->Fields(0)).trimmed().toLower();
        exempt = batch == QLatin1String("direct") || batch == QLatin1String("thirdparty");
    }
    if (exempt)
        for (BilledLine& line : lines)
            if (!line.billed)
                line.billed = line.feeSubm;
    return lines;
}

QStringList LinesNotKnown(const std::vector<BilledLine>& lines)
{
    QStringList named;
    for (const BilledLine& line : lines)
        if (!line.billed)
            named << line.code + QStringLiteral(" of ") + FormatShortDate(line.serviceDate);
    return named;
}

// With LeaveClaim, one unknown line is enough to return the unknown lines before anything is
// written. Otherwise the known lines are restored, the unknown ones keep their stored fee, and the
// returned list is empty even then.
QStringList RestoreBilledFees(dao::Database& db, long claimID, FeeNotKnown notKnown)
{
    const std::vector<BilledLine> lines = ReadBilledLines(db, claimID);
    const QStringList unknown = LinesNotKnown(lines);
    if (!unknown.isEmpty() && notKnown == FeeNotKnown::LeaveClaim)
        return unknown;
    // Each line as billed, premiums too: nothing is priced again.
    for (const BilledLine& line : lines) {
        if (!line.billed)
            continue;
        // Skips the update when both fees are null or both hold the same amount; null against an
        // amount counts as a difference and is written.
        if (line.billed->isNull() ? line.feeSubm.isNull()
                                  : !line.feeSubm.isNull() && NullToCurrency(*line.billed) == NullToCurrency(line.feeSubm))
            continue;
        db.Execute(QStringLiteral("Update items Set FeeSubm = ? Where ClaimID = ? And ItemID = ?"),
                   {*line.billed, QVariant::fromValue(claimID), line.itemID}, dao::dbFailOnError);
    }
    return {};
}

QString SettledLineText(const QString& code, const QVariant& serviceDate, long status, const QVariant& feePaid)
{
    return code + QStringLiteral(" of ") + FormatShortDate(serviceDate) +
           (status == 2 ? QStringLiteral(", paid ") + FormatCurrency(NullToCurrency(feePaid)) : QStringLiteral(", closed"));
}

// Status 2 is worded as paid with its amount, and 3, the only other one selected, as closed.
QStringList SettledLines(dao::Database& db, long claimID)
{
    QStringList lines;
    auto rs = db.OpenRecordset(QStringLiteral("Select ServiceCode, ServiceDate, Status, FeePaid From items Where "
                                              "ClaimID = ? And Status In (2,3) Order By ItemID"),
                               {QVariant::fromValue(claimID)}, dao::dbOpenSnapshot);
    for (; !rs->EOF_(); rs->MoveNext())
        lines << SettledLineText(FieldText(rs->Fields(0)), rs->Fields(1), NullToLong(rs->Fields(2)), rs->Fields(3));
    return lines;
}

QString BilledFeesNotKnownNotice(const QString& heading, const QStringList& accountLines)
{
    return heading + QStringLiteral("\r\n\r\n") + accountLines.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\nThe fee these lines billed is not known (they were sent before the program kept it, "
                          "or their fee was changed by hand since), and the fee stored is the one after the provider's "
                          "fee modifier.\r\n\r\nPlease resubmit each account alone from the claim lists and check its "
                          "fees on the claim form.");
}

// Returns the counter itself, not reduced to three digits: from 1200 the search ends at 2199. A
// name is taken when a batches row carries it; the folder is not looked at.
std::optional<long> FreeClaimFileCounter(dao::Database& db, long from, const std::function<QString(long)>& nameOf)
{
    // The name keeps the counter's last three digits: a thousand counters give every name once.
    for (long counter = from; counter < from + 1000; ++counter) {
        auto rs = db.OpenRecordset(QStringLiteral("Select Top 1 BatchID From batches Where FileName = ?"),
                                   {nameOf(counter)}, dao::dbOpenSnapshot);
        if (rs->EOF_())
            return counter;
    }
    return std::nullopt;
}

// Has no anchors and no capturing groups, so a caller can embed it without its own group numbers
// shifting.
QString ClaimFileNamePattern()
{
    return QStringLiteral("H[A-L](?:[A-Za-z0-9]{4}|[A-Za-z0-9]{6})\\.[0-9]{3}");
}

QString ClaimFileWritingName(const QString& fileName)
{
    return fileName + QStringLiteral(".part");
}

// With the batch in the name, FinishClaimFileMoves can look up its row, as for
// HA1234.001.202403050017.part. Under the plain writing name a leftover is always discarded.
QString ClaimFileCommittingName(const QString& fileName, const QString& batchID)
{
    return fileName + QLatin1Char('.') + batchID + QStringLiteral(".part");
}

WritingFile OpenClaimFileWriting(QFile& file)
{
    // NewOnly makes the creation fail when the name exists, so two workstations cannot both write
    // it. An existing file then means Busy, anything else Failed.
    if (!ownerfiles::OpenOwnerFile(file, QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return QFileInfo::exists(file.fileName()) ? WritingFile::Busy : WritingFile::Failed;
    // Taken and removed as a leftover before it was locked: that name is another's now.
    if (!heldfiles::Lock(file.handle()) || !heldfiles::StillNamed(file.handle(), file.fileName())) {
        file.close();
        return WritingFile::Busy;
    }
    return WritingFile::Opened;
}

// Returns 0 or the errno value. On POSIX systems std::rename replaces an existing target in one
// step, where QFile::rename would refuse.
int ReplaceFile(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

// Settles what interrupted preparations left behind and returns the names put in place. The folder
// needs its trailing separator, since names are appended directly.
QStringList FinishClaimFileMoves(dao::Database& db, const QString& folder)
{
    // Only names a claim file can have, then the batch identifier when committing.
    static const QRegularExpression temporary(QStringLiteral("^(") + ClaimFileNamePattern() +
                                              QStringLiteral(")(?:\\.([0-9]{12}))?\\.part$"));
    QStringList placed;
    const QStringList names = QDir(folder).entryList({QStringLiteral("H*.part")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = temporary.match(name);
        if (!m.hasMatch())
            continue;
        const QString fileName = m.captured(1);
        const QString batchID = m.captured(2);
        // A preparation of another workstation sharing the folder holds its file open and locked.
        QFile held(folder + name);
        if (!heldfiles::TakeLeftover(held))
            continue;
        bool committed = false;
        // The row must match both the batch and the file name. Without one the batch was never
        // recorded, so its file is removed like one still being written.
        if (!batchID.isEmpty()) {
            auto rs = db.OpenRecordset(QStringLiteral("Select BatchID From batches Where BatchID = ? And FileName = ?"),
                                       {batchID, fileName}, dao::dbOpenSnapshot);
            committed = !rs->EOF_();
            rs->Close();
        }
        if (committed) {
            if (const int error = ReplaceFile(folder + name, folder + fileName))
                RaiseError(75, QStringLiteral("The claim file %1 could not be put in place: %2")
                                   .arg(fileName, QString::fromLocal8Bit(std::strerror(error))),
                           QStringLiteral("PrepareBatch"));
            placed << fileName;
        } else if (!QFile::remove(folder + name)) {
            RaiseError(75, QStringLiteral("The unfinished claim file %1 could not be removed").arg(name),
                       QStringLiteral("PrepareBatch"));
        }
    }
    return placed;
}
