/*
 * Feeds one damaged ministry file to the reader its name selects and judges the result by the
 * tables. ReadMinistryFile writes the bytes into the program folder, then takes either LoadData or
 * ReadStraight, which opens, reads and applies the file without viewers. Both roads come down to
 * one flag, whether the file went through. When it did not, the tables must still equal the seeded
 * ones; in either case the seeded rows are put back for the next input.
 */
#include "tests/fuzz/MinistryFuzz.h"

#include "platform/AppError.h"
#include "reconciliation/BatchEdit.h"
#include "reconciliation/LoadData.h"
#include "reconciliation/RemittanceReconcile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <exception>

namespace fuzz {
namespace {

// Read once, while the program's statics are set up; a later change of the variable has no effect.
// An empty value counts as not set.
bool gThroughWindows = !qEnvironmentVariableIsEmpty("CV_FUZZ_WINDOWS");

// What LoadData does between opening the file and showing its viewer; true
// when the file went through.
bool ReadStraight(const QString& path, QLabel& count)
{
    const QString name = MinistryFileName(path);
    MinistryFileReader file;
    if (!file.Open(path))
        return false;
    try {
        // The name alone picks the reader, so damaged bytes cannot steer a target to another one.
        switch (MinistryFileKindOf(name)) {
        case MinistryFileKind::Remittance: {
            RemittanceAdvice ra;
            ra.sFileName = name;
            ra.sGroupNum = RemittanceGroupNumber(name);
            if (!ReadRemittanceAdvice(file, ra, &count))
                return false;
            file.Close();
            ReconcileRemittanceAdvice(ra);
            // A file with nothing to apply, or one applied before, counts as through; any other
            // outcome counts as refused and puts the tables under the check in ReadMinistryFile.
            return ra.outcome == RaOutcome::Applied || ra.outcome == RaOutcome::AlreadyApplied ||
                   ra.outcome == RaOutcome::NothingToApply;
        }
        case MinistryFileKind::ErrorReport: {
            EdtErrorReport er;
            er.sFileName = name;
            er.sPrintName = name;
            if (!ReadErrorReport(file, er, &count))
                return false;
            file.Close();
            MarkErrorReport(er);
            return er.outcome == ErOutcome::Marked || er.outcome == ErOutcome::AlreadyApplied ||
                   er.outcome == ErOutcome::NothingToMark;
        }
        case MinistryFileKind::BatchEdit: {
            std::vector<QStringList> batches;
            // Only read: no step stores the batches, which are dropped on return.
            return ReadBatchEdit(file, batches);
        }
        case MinistryFileKind::Responses: {
            ValidationResponses vr;
            if (!ReadValidationResponses(file, vr, &count))
                return false;
            file.Close();
            StoreValidationResponses(name, vr);
            return vr.outcome == ResponsesOutcome::Stored || vr.outcome == ResponsesOutcome::AlreadyApplied;
        }
        default:
            return false;
        }
    } catch (const AppError&) {
        return false;  // LoadData's error exit
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void SetThroughWindows(bool on)
{
    gThroughWindows = on;
}

void ReadMinistryFile(const QString& name, const std::uint8_t* data, std::size_t size)
{
    Start();
    ClearCounts();
    const QString path = WriteInput(QStringLiteral("DownLoad/") + name, data, size);
    QLabel wait, count;
    bool through = false;
    if (gThroughWindows) {
        LoadDataInputs in;
        in.sFilePath = path;
        in.lblWait = &wait;
        in.lblCount = &count;
        through = LoadData(in).bReadThrough;
        // The viewers unloaded are deleted by the event loop, which a fuzzer
        // never returns to: thousands of them would slow every later input.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } else {
        through = ReadStraight(path, count);
    }
    // A file that went through may change rows, so the comparison is made for a refused one only.
    if (!through && Tables() != SeededTables())
        Fail(name + QStringLiteral(": a file not read through changed rows"));
    RestoreIfChanged();
}

}  // namespace fuzz
