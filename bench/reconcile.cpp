// A remittance advice of 100,000 items against 100,000 service items of
// 50,000 claims: reading and checking the file, and reconciling it in one
// transaction. Each reconciliation starts from a fresh copy of the database.
// Each is measured against what the machine needs for the same work, in the
// same iterations: the reading against a bare split of the file into the
// fields it converts (within 2x), the reconciliation against the same row
// changes made by prepared statements straight on the engine (within 2x).
// Filling and activating the viewer should stay well under the reading.
// The reading ends when the model is returned: the digest of its records
// finishes on a thread of its own and is waited for when the file is
// applied (the timed reconciliation asks for it); a model freed unasked,
// as in the reading's runs, stops the hashing and waits for its thread.
#include "bench/support/Baseline.h"
#include "bench/support/WindowBench.h"
#include "core/ProgramState.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"
#include "platform/db/JetFunctions.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/RemittanceAdvice.h"
#include "reconciliation/RemittanceReconcile.h"
#include "reconciliation/frmView.h"
#include "tests/support/RaGenerator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace {

// Times three steps on a generated remittance advice: reading it, reconciling it with the
// database, and showing it in the viewer. The fixture makes the database and the file once, and
// all three benchmarks share them. For the reconciliation baseline, one real run is made on a
// copy, Diff collects the rows it changed, and BareApply replays them on another copy.
// DifferingRows then compares the two results, and a mismatch ends the program before anything is
// timed against it. The main database must be closed after each reconciliation, because the next
// one replaces the file.
constexpr int kClaims = 50000;

std::unique_ptr<RemittanceAdvice> readFile(const QString& path);
void reconcileCopy(const QString& prepared, const QString& work, const RemittanceAdvice& ra);

// ---- Baseline (a): the file split into the fields the reader converts ----------

struct BareItem {
    // The character fields are plain copies of fixed columns without a closing null, so they
    // cannot be used as C strings.
    char claimNum[11];
    char acctNum[8];
    char code[5];
    char expl[2];
    int numServ;
    QDate date;
    // Amounts are the digits of the file as a whole number, without a decimal point: 003370
    // becomes 3370. Only paid can turn negative, from the sign column behind it.
    qint64 submitted;
    qint64 paid;
};

int digitsAt(const char* p, int len)
{
    // Each digit shifts the value one place: 2024 is built as 2, 20, 202, 2024. Nothing is
    // checked, so a blank would count as -16. The longest field read here has six digits, far from
    // overflowing an int.
    int v = 0;
    for (int i = 0; i < len; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// Every HR5 with the account number of its HR4: no checks, one vector.
std::vector<BareItem> BareRead(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray all = file.readAll();
    std::vector<BareItem> items;
    // A full line is 79 characters plus CR and LF, 81 bytes. The estimate counts the other record
    // kinds as well, so with full lines the vector does not have to grow while it is filled.
    items.reserve(size_t(all.size() / 81));
    const char* p = all.constData();
    const char* const end = p + all.size();
    // Points into the buffer of all, at the account number of the latest HR4, and serves each HR5
    // up to the next HR4. While it is null, an HR5 has no claim and is skipped.
    const char* acct = nullptr;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        // Drops the CR of a CR LF ending. The test lineEnd > p keeps an empty line from looking at
        // the byte before its own start.
        const char* e = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
        // The columns read below end at offset 45, so a line of 79 characters covers them all;
        // shorter lines are passed over.
        if (e - p >= 79) {
            if (p[2] == '4') {
                acct = p + 23;
            } else if (p[2] == '5' && acct) {
                BareItem it;
                std::memcpy(it.claimNum, p + 3, 11);
                std::memcpy(it.acctNum, acct, 8);
                // The date stands as year, month and day at offsets 15 to 22: 20240102 gives 2
                // January 2024.
                it.date = QDate(digitsAt(p + 15, 4), digitsAt(p + 19, 2), digitsAt(p + 21, 2));
                it.numServ = digitsAt(p + 23, 2);
                std::memcpy(it.code, p + 25, 5);
                it.submitted = digitsAt(p + 31, 6);
                // The sign follows the digits: 003300 with a minus at offset 43 gives -3300, and
                // any other character there leaves the amount positive.
                it.paid = digitsAt(p + 37, 6) * (p[43] == '-' ? -1 : 1);
                std::memcpy(it.expl, p + 44, 2);
                items.push_back(it);
            }
        }
        // After a last line without a newline this moves p beyond end, which ends the loop as
        // well.
        p = lineEnd + 1;
    }
    return items;
}

// ---- Baseline (b): the reconciliation's row changes by prepared statements ------

// A value as the engine stores it.
struct StoredValue {
    // Owned by this object and freed in the destructor. Null stands for no value, as after a move,
    // and sqlite3_value_free accepts it.
    sqlite3_value* v = nullptr;
    StoredValue() = default;
    // A column value lasts only until its statement is stepped or finalized. The duplicate is
    // independent of the statement, so it can be bound later on another connection.
    explicit StoredValue(sqlite3_value* from) : v(sqlite3_value_dup(from)) {}
    StoredValue(const StoredValue& o) : v(o.v ? sqlite3_value_dup(o.v) : nullptr) {}
    StoredValue(StoredValue&& o) noexcept : v(std::exchange(o.v, nullptr)) {}
    // The parameter is taken by value, so it is already a copy or a moved value. The swap hands it
    // the old value, which is freed when it goes out of scope; assigning an object to itself works
    // too.
    StoredValue& operator=(StoredValue o) noexcept
    {
        std::swap(v, o.v);
        return *this;
    }
    ~StoredValue() { sqlite3_value_free(v); }
};

// One changed row of items: its key and its values after the reconciliation. All four values are
// kept even if only one differs, because the UPDATE writes the whole set.
struct ItemChange {
    qint64 claimID, itemID;
    bool feeSubm;              // the adjusted form, which writes FeeSubm too
    StoredValue status, feePaid, errors, fee;
};
// The flags say which of the two claim columns BareApply writes; the values are filled in either
// case. A claim with both flags false is kept if it has changed items.
struct ClaimChange {
    qint64 claimID;
    bool ra, moh;
    StoredValue raValue, mohValue;
    std::vector<ItemChange> items;
};
struct RowChanges {
    std::vector<ClaimChange> claims;
    std::vector<StoredValue> ministryFile;  // FileName, Kind, Digest, DateApplied
};

sqlite3* openEngine(const QString& path)
{
    sqlite3* db = nullptr;
    // Without the create flag a missing file is not made anew as an empty database.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // As the database layer opens a file.
    RegisterJetFunctions(db);
    // A negative cache size counts in KiB, so -65536 is 64 MiB. Foreign key checking is a setting
    // of the connection, not of the file, so it is set at each opening.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA cache_size=-65536; PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    return db;
}

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    // A failure ends the program through qFatal, so callers have no result to check and the
    // message needs no freeing.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("%s: %s", sql, err);
}

// What the reconciliation changed in `after` against `before`.
RowChanges Diff(const QString& before, const QString& after)
{
    sqlite3* db = openEngine(after);
    exec(db, QStringLiteral("ATTACH '%1' AS old").arg(before).toUtf8().constData());
    RowChanges rc;
    sqlite3_stmt* st = nullptr;
    // Reads all claims found in both files, changed or not, so that a changed item below can find
    // its claim. IS NOT treats null as a value: from null to a number counts as a change, where <>
    // would yield null.
    sqlite3_prepare_v2(db,
                       "SELECT n.ClaimID, n.RA, n.MOHClaim, o.RA IS NOT n.RA, o.MOHClaim IS NOT n.MOHClaim FROM claims n "
                       "JOIN old.claims o ON o.ClaimID = n.ClaimID ORDER BY n.ClaimID",
                       -1, &st, nullptr);
    QHash<qint64, size_t> byClaim;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ClaimChange c{sqlite3_column_int64(st, 0), sqlite3_column_int(st, 3) != 0, sqlite3_column_int(st, 4) != 0,
                      StoredValue(sqlite3_column_value(st, 1)), StoredValue(sqlite3_column_value(st, 2)), {}};
        // The size before push_back is the index that the claim is about to get.
        byClaim.insert(c.claimID, rc.claims.size());
        rc.claims.push_back(std::move(c));
    }
    sqlite3_finalize(st);
    // The reconciled file began as a copy of the old one, so the same item has the same rowid in
    // both. Sorting by rowid keeps the items of a claim in stored order for the replay.
    sqlite3_prepare_v2(db,
                       "SELECT n.ClaimID, n.ItemID, o.FeeSubm IS NOT n.FeeSubm, n.Status, n.FeePaid, n.Errors, n.FeeSubm "
                       "FROM items n JOIN old.items o ON o.rowid = n.rowid WHERE o.Status IS NOT n.Status OR "
                       "o.FeePaid IS NOT n.FeePaid OR o.Errors IS NOT n.Errors OR o.FeeSubm IS NOT n.FeeSubm "
                       "ORDER BY n.rowid",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The claim must be in byClaim: value() returns 0 for an unknown key, which is the index
        // of the first claim.
        ClaimChange& c = rc.claims[byClaim.value(sqlite3_column_int64(st, 0))];
        c.items.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int(st, 2) != 0,
                           StoredValue(sqlite3_column_value(st, 3)), StoredValue(sqlite3_column_value(st, 4)),
                           StoredValue(sqlite3_column_value(st, 5)), StoredValue(sqlite3_column_value(st, 6))});
    }
    sqlite3_finalize(st);
    // Comes after the items are attached, because erasing shifts the claims and the indexes in
    // byClaim no longer fit.
    std::erase_if(rc.claims, [](const ClaimChange& c) { return !c.ra && !c.moh && c.items.empty(); });
    // EXCEPT leaves the rows that are only in the new file, that is, the record added for the
    // applied advice. Its columns come in the order in which BareApply binds them.
    sqlite3_prepare_v2(db,
                       "SELECT FileName, Kind, Digest, DateApplied FROM ministryfiles EXCEPT "
                       "SELECT FileName, Kind, Digest, DateApplied FROM old.ministryfiles",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 4; ++i)
            rc.ministryFile.emplace_back(sqlite3_column_value(st, i));
    sqlite3_finalize(st);
    // The statements are finalized first, since sqlite3_close refuses to close a connection that
    // still has one open.
    sqlite3_close(db);
    return rc;
}

// The same UPDATE statements as the reconciliation, by key, prepared once,
// in one transaction: the claim's RA, its items, its claim number.
void BareApply(sqlite3* db, const RowChanges& rc)
{
    // IMMEDIATE takes the write lock at the start and not at the first UPDATE.
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *ra, *moh, *item, *itemFee, *file;
    sqlite3_prepare_v2(db, "UPDATE claims SET RA = ? WHERE ClaimID = ?", -1, &ra, nullptr);
    sqlite3_prepare_v2(db, "UPDATE claims SET MOHClaim = ? WHERE ClaimID = ?", -1, &moh, nullptr);
    sqlite3_prepare_v2(db, "UPDATE items SET Status = ?, FeePaid = ?, Errors = ? WHERE ClaimID = ? AND ItemID = ?", -1, &item,
                       nullptr);
    sqlite3_prepare_v2(db, "UPDATE items SET Status = ?, FeePaid = ?, Errors = ?, FeeSubm = ? WHERE ClaimID = ? AND ItemID = ?",
                       -1, &itemFee, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO ministryfiles (FileName, Kind, Digest, DateApplied) VALUES (?, ?, ?, ?)", -1, &file,
                       nullptr);
    const auto run = [](sqlite3_stmt* st) {
        // An UPDATE ends with SQLITE_DONE even if no row matches its key, so this catches only
        // failing statements; wrong or missing rows show up in DifferingRows.
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("baseline statement failed");
        // A reset keeps the old bindings. Each use below binds every parameter of its statement
        // again, so nothing carries over from the row before.
        sqlite3_reset(st);
    };
    for (const ClaimChange& c : rc.claims) {
        if (c.ra) {
            sqlite3_bind_value(ra, 1, c.raValue.v);
            sqlite3_bind_int64(ra, 2, c.claimID);
            run(ra);
        }
        for (const ItemChange& i : c.items) {
            sqlite3_stmt* st = i.feeSubm ? itemFee : item;
            // Numbers the parameters for both forms: the keys are 4 and 5 in the short one, and 5
            // and 6 when FeeSubm takes place 4.
            int k = 1;
            sqlite3_bind_value(st, k++, i.status.v);
            sqlite3_bind_value(st, k++, i.feePaid.v);
            sqlite3_bind_value(st, k++, i.errors.v);
            if (i.feeSubm)
                sqlite3_bind_value(st, k++, i.fee.v);
            sqlite3_bind_int64(st, k++, i.claimID);
            sqlite3_bind_int64(st, k++, i.itemID);
            run(st);
        }
        if (c.moh) {
            sqlite3_bind_value(moh, 1, c.mohValue.v);
            sqlite3_bind_int64(moh, 2, c.claimID);
            run(moh);
        }
    }
    // The four values of the added row fill parameters 1 to 4. With no added row nothing is bound
    // and the INSERT is not run.
    for (int i = 0; i < int(rc.ministryFile.size()); ++i)
        sqlite3_bind_value(file, i + 1, rc.ministryFile[size_t(i)].v);
    if (!rc.ministryFile.empty())
        run(file);
    for (sqlite3_stmt* st : {ra, moh, item, itemFee, file})
        sqlite3_finalize(st);
    // The commit, like the preparing of the statements, lies inside the function, so the baseline
    // time includes both.
    exec(db, "COMMIT");
}

// The rows of claims and items in which two files differ.
long long DifferingRows(const QString& a, const QString& b)
{
    sqlite3* db = openEngine(a);
    exec(db, QStringLiteral("ATTACH '%1' AS other").arg(b).toUtf8().constData());
    sqlite3_stmt* st = nullptr;
    // Counts only the rows of a that have no equal in b. A changed row counts from either side,
    // but a row that exists only in b shows up only when the files are swapped, so callers have to
    // ask both ways.
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT count(*) FROM (SELECT * FROM claims EXCEPT SELECT * FROM other.claims)) + "
                       "(SELECT count(*) FROM (SELECT * FROM items EXCEPT SELECT * FROM other.items)) + "
                       "(SELECT count(*) FROM (SELECT * FROM ministryfiles EXCEPT SELECT * FROM other.ministryfiles))",
                       -1, &st, nullptr);
    sqlite3_step(st);
    const long long n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

struct Fixture {
    QTemporaryDir dir;
    QString prepared;   // the database with the claims, never changed
    QString raPath;

    Fixture()
    {
        qputenv("CORVANTILE_HOME", (dir.path() + QLatin1Char('/')).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toUtf8());
        gExecOptions = dao::dbFailOnError;
        prepared = dir.path() + QStringLiteral("/prepared.mdb");
        CopyTemplate(prepared);
        auto db = dao::Database::Open(prepared);
        RaGenerator g;
        g.hr1();
        db->BeginTrans();
        // The rows of a claim and its file records are made in the same pass, so the account
        // number and the service date agree in both and the reconciliation can match them.
        for (int n = 1; n <= kClaims; ++n) {
            const QString acct = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
            db->Execute(QStringLiteral("INSERT INTO claims (ClaimID, AcctNum, LName, FName) VALUES (?, ?, 'Doe', 'John')"),
                        {n, acct}, dao::dbFailOnError);
            // Spreads the claims over 20 days, 2 to 21 January 2024: n = 19 falls on the 21st and
            // n = 20 on the 2nd again.
            const QDate day = QDate(2024, 1, 2).addDays(n % 20);
            for (int k = 1; k <= 2; ++k)
                db->Execute(QStringLiteral("INSERT INTO items (ClaimID, ItemID, ServiceCode, ServiceDate, FeeSubm, Status) "
                                           "VALUES (?, ?, ?, ?, ?, 0)"),
                            {n, k, k == 1 ? QStringLiteral("A007A") : QStringLiteral("G365A"), day,
                             Currency::fromCents(k == 1 ? 3370 : 1215).toVariant()},
                            dao::dbFailOnError);
            // Of the 50,000 claims, 5,000 have the first item paid at 33.00 instead of 33.70. In
            // 1,000 the second record carries Z999A, a code that no item in the database has, and
            // in 7,000 it is paid 0 with the code AD. The cases can meet: claim 350 has a short
            // first item and Z999A as its second.
            RaGenClaim c;
            // Two letters and nine digits make the 11 characters of the claim number: claim 42
            // gets AB000000042.
            c.claimNum = QStringLiteral("AB%1").arg(n, 9, 10, QLatin1Char('0'));
            c.acctNum = acct;
            // Names recur as in a practice: a few thousand surnames, a few hundred given names.
            c.lastName = QStringLiteral("SURNAME%1").arg(n * 7919 % 4000);
            c.firstName = QStringLiteral("GIV%1").arg(n * 31 % 300);
            c.healthNum = QStringLiteral("%1").arg(1000000000LL + n * 13);
            // Most paid in full; some short, some rejected, some unknown.
            g.hr4(c)
                .hr5(RaGenItem{day, 1, QStringLiteral("A007A"), 3370, n % 10 == 0 ? 3300 : 3370, {}})
                .hr5(n % 50 == 0 ? RaGenItem{day, 1, QStringLiteral("Z999A"), 9999, 9999, {}}
                                 : RaGenItem{day, 1, QStringLiteral("G365A"), 1215, n % 7 == 0 ? 0 : 1215,
                                             n % 7 == 0 ? QStringLiteral("AD") : QString()});
        }
        db->CommitTrans();
        // Closed before the file is used again, because the later steps copy it as a plain file
        // and need all its rows on disk.
        db->Close();
        for (int i = 0; i < 40; ++i)
            g.hr8(QStringLiteral("MESSAGE LINE %1 ----------").arg(i));
        raPath = dir.path() + QStringLiteral("/PS1234.001");
        QFile f(raPath);
        f.open(QIODevice::WriteOnly);
        f.write(g.file());
    }
    static Fixture& get()
    {
        // Built by the first benchmark that asks, before its measuring starts, and then shared by
        // the others.
        static Fixture f;
        return f;
    }

    // What one reconciliation of the file changes, found once.
    const RowChanges& changes()
    {
        // Worked out on the first call and kept, since it takes a full reconciliation, a
        // comparison and a trial replay.
        if (!m_changes) {
            const QString reconciled = dir.path() + QStringLiteral("/reconciled.mdb");
            const auto ra = readFile(raPath);
            reconcileCopy(prepared, reconciled, *ra);
            m_changes = std::make_unique<RowChanges>(Diff(prepared, reconciled));
            // The baseline must make exactly those changes.
            const QString bare = dir.path() + QStringLiteral("/bare.mdb");
            // QFile::copy does not overwrite, so an existing file has to go first.
            QFile::remove(bare);
            QFile::copy(prepared, bare);
            sqlite3* db = openEngine(bare);
            BareApply(db, *m_changes);
            sqlite3_close(db);
            // Asked in both directions, so rows that only one of the two files has are found as
            // well.
            if (DifferingRows(reconciled, bare) != 0 || DifferingRows(bare, reconciled) != 0)
                qFatal("the baseline does not make the reconciliation's row changes");
        }
        return *m_changes;
    }

private:
    std::unique_ptr<RowChanges> m_changes;
};

std::unique_ptr<RemittanceAdvice> readFile(const QString& path)
{
    auto ra = std::make_unique<RemittanceAdvice>();
    ra->sFileName = MinistryFileName(path);
    // The group number is derived from the file name, so the name has to be set first.
    ra->sGroupNum = RemittanceGroupNumber(ra->sFileName);
    MinistryFileReader file;
    file.Open(path);
    ReadRemittanceAdvice(file, *ra);
    return ra;
}

void reconcileCopy(const QString& prepared, const QString& work, const RemittanceAdvice& ra)
{
    OpenFreshCopy(prepared, work);
    // The reconciliation works on the model it is given and fills in its results there, so it gets
    // a copy and the caller's advice stays as it was read.
    RemittanceAdvice copy = ra;
    ReconcileRemittanceAdvice(copy);
    // Closes the database so that Diff can open the finished file on a connection of its own.
    CloseMainDatabase();
}

void BM_ReadAndCheck(benchmark::State& state)
{
    auto& f = Fixture::get();
    size_t items = 0;
    BaselineRatio::Measure(
        state,
        [&] {
            auto bare = BareRead(f.raPath);
            // Keeps the compiler from dropping a reading whose result nobody uses.
            benchmark::DoNotOptimize(bare.data());
        },
        [&] {
            // The model is freed at the end of this lambda, so its release belongs to the work,
            // just as freeing the vector belongs to the baseline.
            auto ra = readFile(f.raPath);
            items = ra->items.size();
            benchmark::DoNotOptimize(ra);
        });
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ReadAndCheck)->Unit(benchmark::kMillisecond)->Iterations(7)->UseManualTime();

void BM_ReconcileInOneTransaction(benchmark::State& state)
{
    auto& f = Fixture::get();
    const auto ra = readFile(f.raPath);
    // Called before the loop, because the first call opens and closes the main database itself and
    // takes far longer than one replay.
    const RowChanges& changes = f.changes();
    const QString work = f.dir.path() + QStringLiteral("/medical.mdb");
    size_t unknown = 0;
    BaselineRatio ratio;
    for (auto _ : state) {
        // The baseline and the reconciliation use the same path one after the other, each starting
        // from the unchanged prepared file.
        QFile::remove(work);
        QFile::copy(f.prepared, work);
        sqlite3* db = openEngine(work);
        ratio.Base(BaselineRatio::Seconds([&] { BareApply(db, changes); }));
        // Has to be closed before OpenFreshCopy puts a new file at the same path.
        sqlite3_close(db);

        OpenFreshCopy(f.prepared, work);
        // Copied outside the timed lambda, so that only the reconciliation itself is measured.
        RemittanceAdvice copy = *ra;
        ratio.Work(state, BaselineRatio::Seconds([&] { ReconcileRemittanceAdvice(copy); }));
        unknown = copy.unknown.size();
        CloseMainDatabase();
    }
    state.counters["unknown"] = double(unknown);
    ratio.Report(state);
}
// With manual time, only the seconds handed to the library count, so copying and opening the files
// stays out of the result.
BENCHMARK(BM_ReconcileInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_FillAndActivateViewer(benchmark::State& state)
{
    auto& f = Fixture::get();
    const auto ra = readFile(f.raPath);
    for (auto _ : state) {
        // A new window for each iteration, so no rows are left from the one before. Nothing pauses
        // the clock here, so building and unloading the window count too.
        frmView view;
        view.Fill(*ra);
        view.show();  // activation: empty rows, captions, statistics
        benchmark::DoNotOptimize(view.gridClaimsAcc.Rows());
        view.hide();
        view.Unload();
    }
    state.counters["items"] = double(ra->items.size());
}
BENCHMARK(BM_FillAndActivateViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The viewer is a window and needs the application object, which therefore exists before any
    // benchmark runs and outlives them all.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
