// The two other ministry reports at their largest, 100,000 lines each: an EDT
// error report over 30,000 rejected claims of a practice of 50,000 claims
// (its marks worked out against the stored items), and a batch edit report.
// Each is measured against what the machine needs for the same work, in the
// same iterations:
// - BM_ReadErrorReport: the whole reading, marks included, against a bare
//   split of the file into the fields the reader converts plus a bare engine
//   pass (below); split_ms and engine_ms give the parts' fastest runs and
//   split_ratio the reading against the split alone, as the figure was first
//   taken.
// - BM_ErrorReportAccounts: the reading's database share on its own, the
//   stored claims and items of the file's accounts looked up as the reader
//   does, against the same rows read by one prepared statement a chunk of
//   accounts, straight on the engine, into plain rows.
// - BM_ReadBatchEdit: against the bare split.
#include "bench/support/Baseline.h"
#include "bench/support/WindowBench.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "platform/db/DbInternal.h"
#include "reconciliation/BatchEdit.h"
#include "reconciliation/EdtErrorReport.h"
#include "reconciliation/MinistryFile.h"
#include "tests/support/HxGenerator.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sqlite3.h>
#include <string_view>
#include <unordered_set>

namespace {

// Builds one database and two generated files, then times the program's readers on them against
// plain passes that do little more than cut out and convert the fields. ReportFiles::get() has to
// run before a pass over stored rows, because its constructor opens gMainDb. The bare file passes
// walk the bytes in memory with forEachLine and copy fields by fixed offset into plain structs;
// the bare database pass binds the accounts found that way. Base and work are timed within the
// same iteration, so both meet the same state of the machine.
constexpr int kClaims = 50000;
constexpr int kLines = 100000;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Calls f with each line of the file, its line end removed.
template <class F>
void forEachLine(const QByteArray& all, F&& f)
{
    // f gets pointers into the caller's buffer, not copies, so whatever it keeps is good only
    // while that buffer lives.
    const char* p = all.constData();
    const char* const end = p + all.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        // A last line without a line end runs to the end of the buffer; p then lands past end and
        // the loop stops.
        const char* lineEnd = nl ? nl : end;
        // The test lineEnd > p keeps an empty line at the start of the buffer from reading the
        // byte before it. An empty line is still passed on, with length 0, so callers check the
        // length themselves.
        const char* e = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        f(p, e - p);
        p = lineEnd + 1;
    }
}

// Reads len digits with no check, so the caller must know that the field holds digits only:
// "003370" with len 6 gives 3370.
int digitsAt(const char* p, int len)
{
    int v = 0;
    for (int i = 0; i < len; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// Takes eight digits as year, month and day, so "20240110" gives 10 January 2024. QDate makes an
// invalid date of an impossible one.
QDate date8(const char* p) { return QDate(digitsAt(p, 4), digitsAt(p + 4, 2), digitsAt(p + 6, 2)); }

// The fixture the benchmarks share. Stored claims and report lines are made from the same
// counters, so that the accounts in the report are found in the database.
struct ReportFiles {
    QTemporaryDir dir;
    QString errorReport;
    QString batchEdit;

    ReportFiles()
    {
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        const QString db = dir.path() + QStringLiteral("/medical.mdb");
        CopyTemplate(db);
        gMainDb = dao::Database::Open(db);
        // One transaction around all 150,000 inserts; a commit for each row would make the setup
        // far slower.
        gMainDb->BeginTrans();
        for (int n = 1; n <= kClaims; ++n) {
            // Padded to the eight characters of the report's account field, 42 becoming 00000042,
            // since the look-up compares the account as text.
            const QString acct = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            gMainDb->Execute(QStringLiteral("INSERT INTO claims (ClaimID, AcctNum, LName, FName) VALUES (?, ?, 'Doe', 'John')"),
                             {n, acct}, dao::dbFailOnError);
            for (int k = 1; k <= 2; ++k)
                gMainDb->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status, "
                                                "DiagCode) VALUES (?, ?, ?, ?, ?, 0, '401')"),
                                 {n, k, k == 1 ? QStringLiteral("A007A") : QStringLiteral("G365A"),
                                  QDate(2024, 1, 2).addDays(n % 20), Currency::fromCents(k == 1 ? 3370 : 1215).toVariant()},
                                 dao::dbFailOnError);
        }
        gMainDb->CommitTrans();

        // Claims of the practice rejected with two items each, one in five
        // with a message after it.
        HxGenerator hx;
        hx.hx1(true);
        int lines = 1;
        // The step is 50000 / 30000 + 1 = 2, so the odd accounts are rejected. Five claims count
        // 16 lines, 3 each and one message, so the loop makes 31,250 claims. After account 49999
        // the number wraps to 1, which gives 25,000 different accounts and 6,250 claims that
        // repeat one.
        for (int n = 1; lines < kLines - 1; n += kClaims / 30000 + 1) {
            HxGenClaim c;
            c.acctNum = QStringLiteral("%1").arg((n - 1) % kClaims + 1, 8, 10, QLatin1Char('0'));
            c.healthNum = QString::number(1000000000LL + n * 13);
            c.codes = {QStringLiteral("EH1")};
            hx.hxh(c);
            // Same day as the stored items of that account, also after the wrap, because kClaims
            // is a multiple of 20: n = 50003 is account 3, and both give 5 January 2024.
            const QDate day = QDate(2024, 1, 2).addDays(n % 20);
            HxGenItem a;
            a.date = day;
            a.diag = QStringLiteral("401");
            a.codes = {QStringLiteral("EA1")};
            HxGenItem b = a;
            b.code = QStringLiteral("G365A");
            b.feeCents = 1215;
            hx.hxt(a).hxt(b);
            lines += 3;
            if (n % 5 == 0 && lines < kLines - 1) {
                hx.hx8(QStringLiteral("EA"), QStringLiteral("SERVICE DATE IS AFTER THE DATE OF BIRTH PLUS 100 YEARS"));
                ++lines;
            }
        }
        hx.hx9();
        errorReport = dir.path() + QStringLiteral("/EA123456.001");
        write(errorReport, hx.file());

        QByteArray be;
        for (int n = 0; n < kLines; ++n) {
            // A record starts as 121 blanks, so fields shorter than their place are already padded
            // on the right.
            QByteArray l(121, ' ');
            // Positions count from 1, as in a record layout, while the bare reader's offsets count
            // from 0: the date put at 18 is read at p + 17. Nothing stops a text from running past
            // the record, so each must end by position 121.
            const auto put = [&l](int pos, const QByteArray& text) { std::memcpy(l.data() + pos - 1, text.constData(), size_t(text.size())); };
            put(1, "HEBV03");
            put(7, QByteArray::number(n % 100000).rightJustified(5, '0'));
            put(12, "OP0001");
            put(18, "20240110");
            put(26, "0001");
            put(30, "MS000000001");
            put(41, "ME001");
            put(46, "HCP/WCB");
            put(53, "1234");
            put(57, "123456");
            put(63, "    3");
            put(68, "    12");
            put(74, "20240112");
            // The long message is exactly 40 characters and fills positions 82 to 121, the end of
            // the record.
            put(82, n % 10 ? QByteArray("BATCH TOTALS OK") : QByteArray("CLAIMS WITHOUT A VALID PROVIDER NUMBER R").leftJustified(40));
            be += l + "\r\n";
        }
        batchEdit = dir.path() + QStringLiteral("/BA123456.001");
        write(batchEdit, be);
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Built at the first call and kept until the program ends, so the costly setup runs once.
    // Callers fetch it before their timed loop.
    static ReportFiles& get()
    {
        static ReportFiles f;
        return f;
    }
};

// ---- The error report ------------------------------------------------------------

struct BareRejected {
    // The texts are fixed arrays without a terminating zero, filled by memcpy, so a row costs no
    // allocation of its own.
    char acctNum[8];
    char healthNum[10];
    char code[5];
    char diag[4];
    char codes[15];
    QDate serviceDate;
    int feeCents;
};

// Pairs each item line with the last claim header above it, since the account and health number
// stand only in the header.
std::vector<BareRejected> BareErrorReport(const QString& path)
{
    const QByteArray all = readAll(path);
    std::vector<BareRejected> items;
    // 79 characters and a two-byte line end make 81 bytes a line. Header and message lines are
    // counted too, so the vector never has to grow for such a file.
    items.reserve(size_t(all.size() / 81));
    const char* header = nullptr;
    forEachLine(all, [&](const char* p, qsizetype len) {
        // The last field read starts at offset 64 and is 15 long, so a shorter line can't be
        // copied from.
        if (len < 79)
            return;
        if (p[2] == 'H') {
            // Points into all, which outlives the loop. An item line met before the first header
            // is passed over.
            header = p;
        } else if (p[2] == 'T' && header) {
            BareRejected r;
            std::memcpy(r.acctNum, header + 23, 8);
            std::memcpy(r.healthNum, header + 3, 10);
            std::memcpy(r.code, p + 3, 5);
            std::memcpy(r.diag, p + 26, 4);
            std::memcpy(r.codes, p + 64, 15);
            r.serviceDate = date8(p + 18);
            r.feeCents = digitsAt(p + 10, 6);
            items.push_back(r);
        }
    });
    return items;
}

// The account fields of the file's claim headers, each once, in file order.
std::vector<std::string_view> BareAccounts(const QByteArray& all)
{
    // The views point into all, so the caller must keep that buffer for as long as it uses the
    // accounts.
    std::vector<std::string_view> accounts;
    std::unordered_set<std::string_view> seen;
    forEachLine(all, [&](const char* p, qsizetype len) {
        // The account takes offsets 23 to 30, hence at least 31 characters.
        if (len >= 31 && p[2] == 'H') {
            const std::string_view acct(p + 23, 8);
            if (seen.insert(acct).second)
                accounts.push_back(acct);
        }
    });
    return accounts;
}

// Longer texts are cut to the size of their array, and a text that fills it has no terminating
// zero.
struct BareStoredItem {
    qint64 claimID, itemID;
    int status;
    char acctNum[8], code[5], diag[4], date[24], fName[50], lName[50];
};

// Leaves the target untouched for a NULL column, so the caller has to clear the row first.
void copyText(char* to, size_t size, sqlite3_stmt* st, int column)
{
    const int n = std::min<int>(int(size), sqlite3_column_bytes(st, column));
    if (const unsigned char* text = sqlite3_column_text(st, column))
        std::memcpy(to, text, size_t(n));
}

// The claims and items of the file's accounts, 400 accounts a statement as
// the reader asks, by one prepared statement reused for every full chunk.
std::vector<BareStoredItem> BareStoredItems(const QString& path)
{
    const QByteArray all = readAll(path);
    const std::vector<std::string_view> accounts = BareAccounts(all);
    // The engine handle behind gMainDb itself, so this pass runs on the same connection and skips
    // only the layer above it.
    sqlite3* db = gMainDb->impl()->db;
    constexpr size_t kChunk = 400;
    // Writes one placeholder for each account, "(?,?,?)" for three, so a statement fits only
    // chunks of exactly that many.
    const auto prepare = [db](size_t count) {
        std::string sql = "SELECT c.AcctNum, c.ClaimID, i.ItemID, i.ServiceCode, i.ServiceDate, i.DiagCode, i.Status, "
                          "c.FName, c.LName FROM claims AS c LEFT JOIN items AS i ON c.ClaimID = i.ClaimID "
                          "WHERE c.AcctNum IN (";
        for (size_t k = 0; k < count; ++k)
            sql += k ? ",?" : "?";
        sql += ") ORDER BY c.ClaimID, i.ItemID";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        return st;
    };
    std::vector<BareStoredItem> rows;
    // The fixture stores two items for each account.
    rows.reserve(accounts.size() * 2);
    sqlite3_stmt* full = prepare(kChunk);
    for (size_t from = 0; from < accounts.size(); from += kChunk) {
        const size_t count = std::min(kChunk, accounts.size() - from);
        // The fixture's 25,000 accounts make 62 full chunks and one of 200, which gets a statement
        // of its own.
        sqlite3_stmt* st = count == kChunk ? full : prepare(count);
        for (size_t k = 0; k < count; ++k)
            sqlite3_bind_text(st, int(k + 1), accounts[from + k].data(), int(accounts[from + k].size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Zeroed, because the left join gives NULL item columns for a claim without items and
            // copyText skips those.
            BareStoredItem r{};
            r.claimID = sqlite3_column_int64(st, 1);
            r.itemID = sqlite3_column_int64(st, 2);
            r.status = sqlite3_column_int(st, 6);
            copyText(r.acctNum, sizeof r.acctNum, st, 0);
            copyText(r.code, sizeof r.code, st, 3);
            copyText(r.date, sizeof r.date, st, 4);
            copyText(r.diag, sizeof r.diag, st, 5);
            copyText(r.fName, sizeof r.fName, st, 7);
            copyText(r.lName, sizeof r.lName, st, 8);
            rows.push_back(r);
        }
        // A statement must be reset before new values can be bound to it; the next full chunk then
        // overwrites all 400.
        sqlite3_reset(st);
        if (st != full)
            sqlite3_finalize(st);
    }
    sqlite3_finalize(full);
    return rows;
}

void BM_ReadErrorReport(benchmark::State& state)
{
    auto& f = ReportFiles::get();
    size_t items = 0, marks = 0;
    BaselineRatio ratio;
    std::vector<double> split, engine;
    for (auto _ : state) {
        split.push_back(BaselineRatio::Seconds([&] {
            auto bare = BareErrorReport(f.errorReport);
            benchmark::DoNotOptimize(bare.data());
        }));
        engine.push_back(BaselineRatio::Seconds([&] {
            auto bare = BareStoredItems(f.errorReport);
            benchmark::DoNotOptimize(bare.data());
        }));
        // The base is the sum of both parts, since the reader does both: it splits the file and
        // looks up the accounts.
        ratio.Base(split.back() + engine.back());
        ratio.Work(state, BaselineRatio::Seconds([&] {
            // A fresh report for each iteration, so that items and marks don't pile up from one
            // reading to the next.
            EdtErrorReport er;
            er.sFileName = MinistryFileName(f.errorReport);
            MinistryFileReader file;
            file.Open(f.errorReport);
            ReadErrorReport(file, er);
            items = er.items.size();
            marks = er.marks.size();
        }));
    }
    ratio.Report(state);
    const double splitMs = *std::min_element(split.begin(), split.end()) * 1000;
    state.counters["split_ms"] = splitMs;
    state.counters["engine_ms"] = *std::min_element(engine.begin(), engine.end()) * 1000;
    // work_ms is not set in this function, so this has to come after the ratio's report; a counter
    // that is absent reads as 0.
    state.counters["split_ratio"] = state.counters["work_ms"] / splitMs;
    state.counters["items"] = double(items);
    state.counters["marks"] = double(marks);
}
// With manual time only the seconds handed over count, not the whole loop body, which also runs
// the bare passes.
BENCHMARK(BM_ReadErrorReport)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_ErrorReportAccounts(benchmark::State& state)
{
    auto& f = ReportFiles::get();
    size_t items = 0, bareItems = 0;
    BaselineRatio::Measure(
        state,
        [&] {
            auto bare = BareStoredItems(f.errorReport);
            bareItems = bare.size();
            benchmark::DoNotOptimize(bare.data());
        },
        [&] { items = LoadErrorReportAccounts(f.errorReport); });
    // A ratio means something only if both sides fetched the same number of rows. The counts
    // compared are those of the last iteration.
    if (items != bareItems)
        state.SkipWithError("the bare pass read other rows");
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ErrorReportAccounts)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// ---- The batch edit report ---------------------------------------------------------

struct BareBatch {
    // The whole record is kept as it stands; only the two dates are converted.
    char fields[121];
    QDate created;
    QDate processed;
};

std::vector<BareBatch> BareBatchEdit(const QString& path)
{
    const QByteArray all = readAll(path);
    std::vector<BareBatch> batches;
    // 121 characters and a two-byte line end make 123 bytes a record.
    batches.reserve(size_t(all.size() / 123));
    forEachLine(all, [&](const char* p, qsizetype len) {
        if (len < 121)
            return;
        BareBatch b;
        std::memcpy(b.fields, p, 121);
        b.created = date8(p + 17);
        b.processed = date8(p + 73);
        batches.push_back(b);
    });
    return batches;
}

void BM_ReadBatchEdit(benchmark::State& state)
{
    auto& f = ReportFiles::get();
    size_t batches = 0;
    BaselineRatio::Measure(
        state,
        [&] {
            auto bare = BareBatchEdit(f.batchEdit);
            benchmark::DoNotOptimize(bare.data());
        },
        [&] {
            // As LoadData reads it for the viewer: field by field.
            BatchEditBatches read;
            MinistryFileReader file;
            file.Open(f.batchEdit);
            ReadBatchEdit(file, read);
            // Reported as a counter, which should show kLines, one batch for each record written.
            batches = read.size();
        });
    state.counters["batches"] = double(batches);
}
BENCHMARK(BM_ReadBatchEdit)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    return RunWindowBenchmarks(argc, argv);
}
