// The table viewer over a large practice: "Select * From items" of a million
// service items shown (the first rows painted), then the last row reached,
// and 100,000 rows exported to a file.
// Aim: first rows under 0.5 s, last row under 1 s, export under 2 s, with
// memory that does not grow with the rows.
#include "admin/frmTable.h"
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A practice of the given number of items in a folder of its own, written in one transaction so
// that the rows are not committed singly.
struct Practice {
    QTemporaryDir dir;
    explicit Practice(int items)
    {
        OpenTemplateCopy(dir.path());
        gMainDb->BeginTrans();
        const QDate served(2024, 1, 2);
        // Four items share a claim: i = 5 becomes item 1 of claim 2. The service dates repeat
        // after 365 rows.
        for (int i = 0; i < items; ++i)
            gMainDb->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID, ServiceCode, DiagCode, NumServ, "
                                            "ServiceDate, FeeSubm, FeePaid, Status) Values (?, ?, 'A007A', '401', "
                                            "1, ?, 12.5, 0, 0)"),
                             {1 + i / 4, i % 4, served.addDays(i % 365)}, dao::dbFailOnError);
        gMainDb->CommitTrans();
    }
};

// Yes to every question, the file to every save dialog.
class ExportDialogs final : public DialogProvider {
public:
    explicit ExportDialogs(QString file) : m_file(std::move(file)) {}
    int messageBox(const QString&, int, const QString&) override { return vbYes; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> passwordBox(const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const FileDialogRequest&) override { return {}; }
    // The one answer that differs from a refusal: the export gets its path here without a window.
    // The input, open, folder, printer and colour questions come back empty, as if cancelled.
    std::optional<QString> saveFile(const FileDialogRequest&) override { return m_file; }
    std::optional<QString> chooseFolder(const QString&, const QString&) override { return {}; }
    std::optional<QString> choosePrinter(const QStringList&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(const QColor&) override { return {}; }

private:
    QString m_file;
};

// Keeps one practice at a time. The same count returns the one already built; another count
// deletes it and builds anew, so a reference from an earlier call must not be used after that. In
// the order registered here, the two benchmarks of 1,000,000 rows share a practice and the export
// builds its own of 100,000.
Practice& Items(int count)
{
    static Practice* practice = nullptr;
    static int made = 0;
    if (!practice || made != count) {
        delete practice;
        practice = new Practice(count);
        made = count;
    }
    return *practice;
}

void BM_FirstRowsShown(benchmark::State& state)
{
    // Called ahead of the loop, so that building the rows is not timed.
    Items(int(state.range(0)));
    frmTable& f = FormInstance<frmTable>();
    f.resize(1200, 800);
    for (auto _ : state) {
        f.OpenSQL(QStringLiteral("Select * From items"));
        f.grid.grab();  // paints the rows in view
    }
    // Rows() is expected to be one more than the records: 1,000,001 for a million.
    if (f.Rows() != state.range(0) + 1)
        state.SkipWithError("not every row was counted");
}
BENCHMARK(BM_FirstRowsShown)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LastRowReached(benchmark::State& state)
{
    Items(int(state.range(0)));
    frmTable& f = FormInstance<frmTable>();
    f.OpenSQL(QStringLiteral("Select * From items"));
    for (auto _ : state) {
        // Goes back to the first record in each round; otherwise the second click would start from
        // the last row and have no distance to cover. The step back is part of the time measured.
        f.MoveToRecord(0);
        f.datLast.click();
        f.grid.grab();
    }
    // Records count from 0, so the last of 1,000,000 is 999,999.
    if (f.CurrentRecord() != state.range(0) - 1)
        state.SkipWithError("the last row was not reached");
}
BENCHMARK(BM_LastRowReached)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export(benchmark::State& state)
{
    Practice& p = Items(int(state.range(0)));
    frmTable& f = FormInstance<frmTable>();
    f.OpenSQL(QStringLiteral("Select * From items"));
    // Lies in the practice's own folder, so the export is removed along with it. The three rounds
    // are given the same path.
    const QString file = p.dir.filePath(QStringLiteral("export.csv"));
    ExportDialogs dialogs(file);
    // Installed for the loop alone and withdrawn after it, because dialogs is a local object and
    // the provider is held by pointer.
    SetDialogProvider(&dialogs);
    for (auto _ : state)
        f.cmdExport_Click();
    SetDialogProvider(nullptr);
}
BENCHMARK(BM_Export)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
