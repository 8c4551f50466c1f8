/*
 * Reads a response file into memory in one pass and writes it to the patients in a second, so a
 * bad line stops the work before the database is touched. The reader fills the lines and a digest
 * of their raw bytes; the storing step needs both and uses the digest to recognise a file already
 * applied. Call the storing step only after the reader returned true.
 */
#include "reconciliation/ValidationResponses.h"

#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modUpgrade.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/MinistryFiles.h"

#include <optional>

namespace {

// Two characters, digits after any leading blanks.
std::optional<int> responseCode(QStringView text)
{
    if (text.size() != 2)
        return std::nullopt;
    // Only leading blanks are dropped: " 5" gives 5, while "5 " and two blanks give no code.
    QStringView digits = text;
    while (!digits.isEmpty() && digits.front() == QLatin1Char(' '))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    int code = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        code = code * 10 + (c.unicode() - '0');
    }
    return code;
}

}  // namespace

int ResponseStatus(int code)
{
    if (code >= 50 && code <= 55)
        return 1;
    // Must come before the test for a leading 9, which would turn 90 and 99 into 5. That test also
    // catches a plain 9.
    if (code == 90 || code == 99)
        return 4;
    if (QString::number(code).startsWith(QLatin1Char('9')))
        return 5;
    return 2;
}

bool ReadValidationResponses(MinistryFileReader& file, ValidationResponses& vr, QLabel* lblCount)
{
    RecordDigest digest;
    QByteArrayView raw;
    QString line;
    // Stays Stopped even after a successful read; only storing changes it.
    vr.outcome = ResponsesOutcome::Stopped;
    while (file.ReadLine(raw)) {
        if (raw.isEmpty()) {
            if (file.OnlyEmptyLinesFollow())
                break;
            ShowLineError(QStringLiteral("Empty line before the end of the file"), QString(), QString());
            vr.lines.clear();
            return false;
        }
        digest.Add(raw);
        MinistryFileReader::Latin1(raw, line);
        // Offset 12 counts from zero. A line too short yields fewer than two characters, which
        // responseCode refuses.
        const QString sent = line.mid(12, 2);
        const std::optional<int> code = responseCode(sent);
        if (!code) {
            ShowLineError(QStringLiteral("Invalid response code"), sent.isEmpty() ? QStringLiteral("(none)") : sent,
                          QStringLiteral("Number"));
            vr.lines.clear();
            return false;
        }
        vr.lines.push_back({line.left(10), sent, *code});
        if (gLinesRead % 16 == 0)
            ShowReadProgress(file, lblCount);
    }
    vr.digest = digest.Result();
    return true;
}

void StoreValidationResponses(const QString& fileName, ValidationResponses& vr)
{
    vr.lStored = 0;
    vr.lUnmatched = 0;
    // Returns before the file is recorded, so an empty file never counts as applied.
    if (vr.lines.empty()) {
        vr.outcome = ResponsesOutcome::Stored;
        return;
    }
    EnsureMinistryFilesTable();
    const QString kind = QString::fromLatin1(kMinistryFileResponses);
    WriteTransaction trans(*gMainDb);
    if (const std::optional<QDateTime> when = MinistryFileAppliedOn(kind, vr.digest)) {
        trans.Rollback();
        vr.outcome = ResponsesOutcome::AlreadyApplied;
        vr.dAppliedOn = *when;
        return;
    }
    const QDateTime now = Now();
    for (const ResponseLine& l : vr.lines) {
        // When several patients share the number, the lowest PatientID gets the response. If a
        // number occurs twice in the file, the later line overwrites the earlier.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("SELECT PatientID FROM patients WHERE HealthNum = ? ORDER BY PatientID"),
                                         {l.sHealthNum}, dao::dbOpenForwardOnly);
        if (rs->EOF_()) {
            ++vr.lUnmatched;
            continue;
        }
        const QVariant patientID = rs->Fields(0);
        rs->Close();
        gMainDb->Execute(QStringLiteral("UPDATE patients SET Response = ?, Status = ?, HNCheckDate = ? WHERE PatientID = ?"),
                         {l.sResponse, ResponseStatus(l.iCode), now, patientID}, dao::dbFailOnError);
        ++vr.lStored;
    }
    // Recorded in the same transaction as the updates, so the file counts as applied only if they
    // are committed.
    RecordMinistryFile(fileName, kind, vr.digest);
    trans.Commit();
    vr.outcome = ResponsesOutcome::Stored;
}
