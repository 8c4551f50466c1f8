// Pricing a claim line against a whole schedule of benefits (8,000 codes):
// a practitioner's code, a code with base units and a typed count, a
// percentage premium over the five lines above it, and a key typed into the
// top fee of a claim of 6 to 200 lines with a premium on every other line,
// which prices again the premiums that count it and should cost the same at
// every length.
#include "bench/support/WindowBench.h"
#include "claims/entry/frmClaim.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCodes = 8000;

struct Schedule {
    QTemporaryDir dir;
    Schedule()
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        gMainDb->Execute(QStringLiteral("Insert Into doctors (DoctorID, FName, LName) Values ('001', 'F', 'L')"), {},
                         dao::dbFailOnError);
        for (int i = 0; i < kCodes; ++i) {
            // Every hundredth code a 30 % premium.
            const double general = i % 100 == 99 ? -30.0 : 10.0 + i % 97;
            gMainDb->Execute(QStringLiteral("Insert Into servicecodes (ServiceCode, Description, FeeGeneral, "
                                            "FeeSpecialist, FeeAssistant, UnitsAssistant, FeeAna, UnitsAna) "
                                            "Values (?, ?, ?, ?, ?, 3, ?, 5)"),
                             {BenchServiceCode(i), QStringLiteral("Code %1").arg(i), general, 12.5, 100.0, 75.05},
                             dao::dbFailOnError);
        }
        gMainDb->CommitTrans();
    }
    ~Schedule() { CloseMainDatabase(); }
};

QString Code(int n, char suffix)
{
    return BenchServiceCode(n) + QLatin1Char(suffix);
}

void BM_LineFeeOfACode(benchmark::State& state)
{
    Schedule schedule;
    frmClaim& f = FormInstance<frmClaim>();
    f.Load();
    int n = 0;
    for (auto _ : state) {
        n = (n + 7919) % kCodes;
        f.txtServiceCode[0].SetText(Code(n, state.range(0) ? 'C' : 'A'));
        f.txtNumServ[0].SetText(state.range(0) ? QStringLiteral("7") : QString());
        benchmark::DoNotOptimize(f.LookupLineFees(0, 100));
    }
    UnloadForm<frmClaim>();
}
BENCHMARK(BM_LineFeeOfACode)->Arg(0)->Arg(1)->ArgName("units")->Unit(benchmark::kMicrosecond);

void BM_PremiumOverFiveLines(benchmark::State& state)
{
    Schedule schedule;
    frmClaim& f = FormInstance<frmClaim>();
    f.Load();
    for (int i = 1; i <= 5; ++i)
        f.AddLine(true);
    for (int i = 0; i < 5; ++i) {
        f.txtServiceCode[i].SetText(Code(1000 + 13 * i, 'A'));
        f.LookupLineFees(i, 100);
    }
    f.txtServiceCode[5].SetText(Code(99, 'A'));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.LookupLineFees(5, 100));
    UnloadForm<frmClaim>();
}
BENCHMARK(BM_PremiumOverFiveLines)->Unit(benchmark::kMicrosecond);

// A hospital claim as typed: daily visits of a few codes, each followed by its premium.
void BM_KeyInTheTopFee(benchmark::State& state)
{
    Schedule schedule;
    frmClaim& f = FormInstance<frmClaim>();
    f.Load();
    const int lines = int(state.range(0));
    while (f.iLineCount < lines)
        f.AddLine(true);
    for (int i = 0; i < lines; ++i) {
        f.txtServiceCode[i].SetText(i % 2 ? Code(99, 'A') : Code(1000 + 13 * (i / 2 % 4), 'A'));
        f.LookupLineFees(i, 100);
    }
    // What a key in the cell does: the fee text changes.
    const QString fees[] = {QStringLiteral("50.00"), QStringLiteral("50.01")};
    int n = 0;
    for (auto _ : state)
        f.txtFee[0].SetText(fees[++n % 2]);
    benchmark::DoNotOptimize(f.txtFee[1].Text());
    UnloadForm<frmClaim>();
}
BENCHMARK(BM_KeyInTheTopFee)->Arg(6)->Arg(20)->Arg(50)->Arg(100)->Arg(200)->ArgName("lines")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
