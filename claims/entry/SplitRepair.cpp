/*
 * Finds split claims that lack one line of a B and C pair and inserts the partner line.
 * RepairSplitLines walks the items table in windows ordered by ClaimID, has ReadLines fetch the
 * lines with the suffix at hand and passes each to RepairLine. RepairLine makes every check before
 * its single insert, so a refused line leaves the tables untouched. The place reached in the walk
 * is only a claim number, which is why a window must never end inside a claim.
 */
#include "claims/entry/SplitRepair.h"

#include "claims/history/modSplit.h"
#include "core/Conversions.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modUpgrade.h"
#include "platform/db/Dao.h"

#include <limits>
#include <vector>

namespace splitrepair {

std::optional<QString> OrdinaryClaimId(const QString& claimId)
{
    if (claimId.size() != 8)
        return std::nullopt;
    // "21234567" becomes "11234567"; an identifier that already begins with 1 comes back
    // unchanged.
    return QLatin1Char('1') + claimId.right(7);
}

namespace {

constexpr int kWindow = 2000;

// The copied columns, in the order both the read and the insert name them.
const QString kCopied = QStringLiteral("DiagCode, NumServ, ServiceDate, FeePaid, Status, Errors, OrderID, OrderNum, "
                                       "Orderstatus, PlacerID, Description1, Description2");
// Must equal the number of names in kCopied: ReadLines stops after this many fields, and
// RepairLine takes a longer list as proof that ErrorList was read.
constexpr int kCopiedCount = 12;

// With an error report's whole list after them, where the file keeps one.
QString CopiedColumns(bool errorList)
{
    return errorList ? kCopied + QStringLiteral(", ErrorList") : kCopied;
}

struct Line {
    qlonglong claimId = 0;
    QString code;
    QVariantList copied;
};

// The condition is spliced into the SQL as text, so it must hold one question mark for each entry
// in values. With limited false the Top clause is dropped and the read has no row limit.
std::vector<Line> ReadLines(const QString& condition, const QVariantList& values, QChar suffix, bool limited)
{
    std::vector<Line> lines;
    const bool errorList = HasErrorListColumn();
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ") + (limited ? QStringLiteral("Top %1 ").arg(kWindow) : QString()) +
                                         QStringLiteral("ClaimID, ServiceCode, ") + CopiedColumns(errorList) +
                                         QStringLiteral(" From items Where Mid(ServiceCode,5,1)='") + suffix +
                                         QStringLiteral("' And ") + condition +
                                         QStringLiteral(" Order By ClaimID"),
                                     values, dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext()) {
        Line line;
        line.claimId = rs->Fields(0).toLongLong();
        line.code = FieldText(rs->Fields(1));
        // Fields 0 and 1 are the claim and the code, so the copied columns start at field 2.
        for (int c = 0; c < kCopiedCount + (errorList ? 1 : 0); ++c)
            line.copied << rs->Fields(2 + c);
        lines.push_back(std::move(line));
    }
    rs->Close();
    return lines;
}

// Looks at the suffix alone: a claim holding A001C and G002B counts as having a B line, even
// though the first four characters differ.
bool HasLineWithSuffix(qlonglong claimId, QChar suffix)
{
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select Top 1 ClaimID From items Where ClaimID=? And Mid(ServiceCode,5,1)=?"),
        QVariantList{claimId, QString(suffix)}, dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

bool HasLine(const QString& claimId, const QString& code)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Top 1 ClaimID From items Where ClaimID=? And ServiceCode=?"),
                                     QVariantList{claimId.toLongLong(), code}, dao::dbOpenForwardOnly);
    return !rs->EOF_();
}

std::optional<qlonglong> HighestItemId(qlonglong claimId)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Max(ItemID) From items Where ClaimID=?"), QVariantList{claimId},
                                     dao::dbOpenForwardOnly);
    // Max over no rows gives one row holding Null, so the Null test is the one that detects a
    // claim without lines.
    if (rs->EOF_() || rs->Fields(0).isNull())
        return std::nullopt;
    return rs->Fields(0).toLongLong();
}

// Adds the partner line of one examined line; false when it is not added.
bool RepairLine(Repair repair, const Line& line)
{
    const bool addB = repair == Repair::AddB;
    const QChar own = addB ? QLatin1Char('C') : QLatin1Char('B');
    const QChar wanted = addB ? QLatin1Char('B') : QLatin1Char('C');
    // The length test must come first, because at(4) needs a fifth character. Both cases of the
    // suffix are accepted, and the new code is written in capitals.
    if (line.code.size() < 5 || line.code.at(4).toUpper() != own)
        return false;
    if (HasLineWithSuffix(line.claimId, wanted))
        return false;
    const QString proper = line.code.left(4).toUpper();
    const QString newCode = proper + wanted;
    const QString claimText = QString::number(line.claimId);

    auto claim = gMainDb->OpenRecordset(QStringLiteral("Select BatchID, DoctorID From claims Where ClaimID=?"),
                                        QVariantList{line.claimId}, dao::dbOpenForwardOnly);
    if (claim->EOF_())
        return false;
    const bool open = IsSplitCandidateBatch(FieldText(claim->Fields(0)));
    const QString doctor = FieldText(claim->Fields(1));
    claim->Close();
    // Only AddC asks for a doctor identifier starting with "T"; the open batch is required for
    // both repairs.
    if (!open || (!addB && !doctor.startsWith(QLatin1Char('T'))))
        return false;

    qlonglong target = line.claimId;
    if (addB) {
        // The partner may already stand in the companion claim, and then nothing is added here.
        if (HasLine(CompanionClaimID(claimText), newCode))
            return false;
    } else {
        // Companions always have eight digits; a shorter identifier has no settled partner.
        const std::optional<QString> ordinary = OrdinaryClaimId(claimText);
        if (!ordinary || HasLine(*ordinary, newCode))
            return false;
        target = ordinary->toLongLong();
    }
    auto fees = gMainDb->OpenRecordset(
        QStringLiteral("Select FeeAssistant, FeeNonAna, FeeAna From servicecodes Where ServiceCode=?"), QVariantList{proper},
        dao::dbOpenForwardOnly);
    if (fees->EOF_())
        return false;
    QVariant fee;
    if (addB) {
        fee = fees->Fields(0);
    } else {
        fee = fees->Fields(1);
        // A zero FeeNonAna gives way to FeeAna: 0 and 15.00 submit 15.00. A Null FeeNonAna is kept
        // as Null and does not fall back.
        if (!fee.isNull() && Currency::fromVariant(fee).isZero())
            fee = fees->Fields(2);
    }
    fees->Close();
    // The new line takes the next number in the target claim, 4 after a highest of 3. A target
    // without any lines gets none, so no line is added to an ordinary claim that has no items.
    const std::optional<qlonglong> highest = HighestItemId(target);
    if (!highest)
        return false;
    QVariantList values{target, *highest + 1, newCode, fee};
    values += line.copied;
    QString marks = QStringLiteral("?");
    // One mark for each value: 4 own and 12 copied make 16, or 17 with ErrorList.
    for (qsizetype k = 1; k < values.size(); ++k)
        marks += QStringLiteral(", ?");
    gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm, ") +
                         CopiedColumns(line.copied.size() > kCopiedCount) + QStringLiteral(") Values (") + marks +
                         QLatin1Char(')'),
                     values, dao::dbFailOnError);
    return true;
}

}  // namespace

long RepairSplitLines(Repair repair, const std::function<void()>& betweenWindows)
{
    const QChar own = repair == Repair::AddB ? QLatin1Char('C') : QLatin1Char('B');
    long added = 0;
    // Starts below any real claim number, so the first window begins at the lowest one.
    qlonglong after = std::numeric_limits<qlonglong>::min();
    for (;;) {
        std::vector<Line> lines = ReadLines(QStringLiteral("ClaimID>?"), {after}, own, true);
        if (lines.empty())
            break;
        // A full window may have cut its last claim in two, and "ClaimID>?" would then skip the
        // rest of it. If the last 3 of 2000 rows belong to claim 57, they are dropped here and the
        // next window begins with 57. A claim that fills the window alone is read again without
        // the limit, as dropping it would leave nothing.
        if (lines.size() == size_t(kWindow)) {
            // A window ends on whole claims: the last claim is read again whole.
            const qlonglong last = lines.back().claimId;
            if (lines.front().claimId == last)
                lines = ReadLines(QStringLiteral("ClaimID=?"), {last}, own, false);
            else
                while (lines.back().claimId == last)
                    lines.pop_back();
        }
        // Taken after the trimming, so a dropped claim still lies ahead. Inserted lines carry the
        // other suffix, so the walk never meets its own additions.
        after = lines.back().claimId;
        // One commit a window, not one a line; each insert stays all or nothing on its own.
        WriteTransaction trans(*gMainDb);
        long addedHere = 0;
        for (const Line& line : lines) {
            try {
                if (RepairLine(repair, line))
                    ++addedHere;
            } catch (const std::exception&) {
                // The line is left as it was and not counted; the walk goes on.
            }
        }
        trans.Commit();
        // Counted only once the commit has returned.
        added += addedHere;
        if (betweenWindows)
            betweenWindows();
    }
    return added;
}

}  // namespace splitrepair
