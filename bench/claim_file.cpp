// A large claim file: 10,000 claims of three items, one in ten reciprocal
// billing, built from their rows straight into the batch's bytes and written
// a batch at a time as the preparation does, in two batches (a batch trailer counts at
// most 9999 claims). Measured against writing the
// same bytes from one prepared buffer, in the same iterations: within 3x.
#include "bench/support/Baseline.h"
#include "submission/modClaimFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Claims {
    std::vector<ClaimRow> claims;
    std::vector<std::vector<ItemRow>> items;
};

const Claims& TheClaims()
{
    static const Claims data = [] {
        Claims d;
        const int count = 10000;
        d.claims.reserve(count);
        d.items.reserve(count);
        for (int i = 0; i < count; ++i) {
            ClaimRow c;
            const bool rmb = i % 10 == 0;
            c.AcctNum = QString::number(1000000 + i);
            c.PayProg = rmb ? QStringLiteral("RMB") : (i % 3 ? QStringLiteral("HCP - P") : QStringLiteral("HCP - S"));
            c.HealthNum = QString::number(1000000000LL + i * 7919LL);
            c.VersionCode = QStringLiteral("AB");
            c.DOB = QDate(1940 + i % 60, 1 + i % 12, 1 + i % 28);
            c.FName = QStringLiteral("Jean Paul");
            c.LName = QStringLiteral("O'Brien-Smith");
            c.Sex = i % 2 ? QStringLiteral("F") : QStringLiteral("M");
            c.Province = rmb ? QStringLiteral("BC") : QStringLiteral("ON");
            c.RefDoc = i % 4 ? QVariant() : QVariant(QStringLiteral("654321"));
            c.ManualReview = i % 50 == 0;
            c.SLI = QStringLiteral("OFF");
            d.claims.push_back(c);
            std::vector<ItemRow> items;
            for (int k = 1; k <= 3; ++k) {
                ItemRow it;
                it.ItemID = k;
                it.ServiceCode = k == 1 ? QStringLiteral("A007A") : (k == 2 ? QStringLiteral("G365A") : QStringLiteral("E542A"));
                it.DiagCode = QStringLiteral("401");
                it.NumServ = k;
                it.FeeSubm = QVariant::fromValue(Currency::fromCents(805 + 1000 * k + i % 100));
                it.ServiceDate = QDate(2024, 3, 1 + i % 28);
                items.push_back(it);
            }
            d.items.push_back(std::move(items));
        }
        return d;
    }();
    return data;
}

// The preparation writes every claim file under a new name. A file truncated
// and written again instead waits at its next truncation for the write-out
// its last close started (about 1.7 ms here, more than the whole baseline), so
// both parts start from no file.
void freshFile(const QString& path) { QFile::remove(path); }

long BuildAndWrite(benchmark::State& state, const Claims& data, const QString& path)
{
    long records = 0;
    {
        freshFile(path);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // As the preparation writes: each batch gathers in memory and goes to
        // the file in one write.
        QByteArray batch;
        ClaimFileOutput out;
        out.pending = &batch;
        out.showCounter = [](const QString& caption) { benchmark::DoNotOptimize(caption); };
        const size_t half = data.claims.size() / 2;
        for (size_t from : {size_t(0), half}) {
            out.lRecordCount = 0;
            batch.clear();
            ReserveBatchBytes(batch, half);
            const QString provider = from ? QStringLiteral("234567") : QStringLiteral("123456");
            BuiltRecord heb = BuildHEB(QStringLiteral("N"), QStringLiteral("AB12"), provider, QStringLiteral("00"),
                                       QDate(2024, 3, 15));
            WriteRecord(out, heb.value);
            BatchCounts counts;
            for (size_t i = from; i < from + half; ++i) {
                const ClaimRecords cr = WriteClaimRecords(out, data.claims[i], data.items[i]);
                if (!cr.ok())
                    state.SkipWithError("a claim was refused");
                counts.add(cr);
            }
            BuiltRecord hee = BuildHEE(counts);
            if (!hee.ok())
                state.SkipWithError("the trailer was refused");
            WriteRecord(out, hee.value);
            records += out.lRecordCount;
            if (file.write(batch) != batch.size())
                state.SkipWithError("the file was not written");
        }
        file.close();
    }
    return records;
}

void BM_BuildAndWriteClaimFile(benchmark::State& state)
{
    const Claims& data = TheClaims();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/HCAB12.001");
    const QString barePath = dir.path() + QStringLiteral("/HCAB12.002");
    BuildAndWrite(state, data, path);
    QByteArray bytes;
    {
        QFile made(path);
        made.open(QIODevice::ReadOnly);
        bytes = made.readAll();
    }
    long records = 0;
    BaselineRatio::Measure(
        state,
        [&] {
            freshFile(barePath);
            QFile file(barePath);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(bytes);
            file.close();
        },
        [&] { records = BuildAndWrite(state, data, path); });
    QFile made(path);
    made.open(QIODevice::ReadOnly);
    if (made.readAll() != bytes)
        state.SkipWithError("the file changed between runs");
    state.counters["records"] = double(records);
}
BENCHMARK(BM_BuildAndWriteClaimFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
