// The ministry files' viewers on large files: a batch edit report of 32,000
// batches read and shown in its viewer, and a remittance advice of 16,000
// message pages read, shown in its viewer and paged through.
// Aim: each well under a second, growing with what is shown.
#include "bench/support/WindowBench.h"
#include "core/controls/Form.h"
#include "reconciliation/LoadData.h"
#include "reconciliation/frmView.h"
#include "reconciliation/frmViewBatchEdit.h"
#include "tests/support/RaGenerator.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One batch in the current layout; every seventh refused with a message
// that fills its field, the rest with messages of a few kinds.
QByteArray BatchRecord(int n)
{
    QByteArray line = "HEBV03";
    line += QByteArray::number(n % 100000).rightJustified(5, '0');
    line += "OP0001";
    line += "20240110";
    line += QByteArray::number(n % 10000).rightJustified(4, '0');
    line += "MS000000001ME001HCP/WCB1234123456";
    line += QByteArray::number(1 + n % 50).rightJustified(5, ' ');
    line += QByteArray::number(3 + n % 200).rightJustified(6, ' ');
    line += "20240112";
    const QByteArray message = n % 7 == 0 ? QByteArray("CLAIMS BATCH REFUSED: HEADER TOTALS BADR")
                                          : "BATCH TOTALS OK " + QByteArray::number(n % 5);
    line += message.leftJustified(40, ' ');
    return line;
}

void BM_BatchEditReadAndShown(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BA123456.001"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int n = 1; n <= state.range(0); ++n)
            f.write(BatchRecord(n) + "\r\n");
    }
    int columns = 0;
    SetModalFormRunner([&columns](Form& form) {
        if (auto* v = qobject_cast<frmViewBatchEdit*>(&form))
            columns = v->gridB.Cols() - 1;
    });
    for (auto _ : state) {
        LoadDataInputs in;
        in.sFilePath = path;
        LoadData(in);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SetModalFormRunner(nullptr);
    if (columns != state.range(0))
        state.SkipWithError("not every batch was shown");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BatchEditReadAndShown)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A remittance advice of payment header and message pages only, each page
// one line of text, as a damaged file of small pages gives; read without
// reconciling and shown, the last page and the first shown again.
void BM_MessagePagesReadAndShown(benchmark::State& state)
{
    QTemporaryDir dir;
    RaGenerator g;
    g.hr1();
    for (int p = 1; p <= state.range(0); ++p) {
        if (p > 1)
            g.hr8(QStringLiteral("*"));
        g.hr8(QStringLiteral("MESSAGE PAGE %1 ---- PLEASE READ").arg(p));
    }
    const QString path = dir.filePath(QStringLiteral("PS1234.001"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(g.file());
    }
    int pages = 0;
    SetModalFormRunner([&pages](Form& form) {
        if (auto* v = qobject_cast<frmView*>(&form)) {
            v->imgArrow_Click(0);
            v->imgArrow_Click(1);
            pages = v->MessagePageCount();
        }
    });
    for (auto _ : state) {
        LoadDataInputs in;
        in.sFilePath = path;
        in.bNoReconcile = true;
        LoadData(in);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SetModalFormRunner(nullptr);
    if (pages != state.range(0))
        state.SkipWithError("not every page was shown");
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MessagePagesReadAndShown)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
