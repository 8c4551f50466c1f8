// Look-ups through the database layer (Jet text in, rows out) against the
// same query as a hand-written prepared SQLite statement, 100,000 patients.
#include "platform/db/DbInternal.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times look-ups on an indexed patients table by two name prefixes and by health number, first
// through dao::Database, then straight on its sqlite3 connection. The first call of get() builds
// the table, ahead of the timed loop, and later benchmarks share it, so they must only read. The
// layer takes the SQL text anew in each pass, while the raw loops prepare once and then bind, step
// and reset.
struct Fixture {
    QTemporaryDir dir;
    // Declared after dir, so it is released before the temporary directory is deleted.
    std::shared_ptr<dao::Database> db;
    Fixture()
    {
        db = dao::Database::Create(dir.path() + "/medical.mdb");
        db->Execute("Create Table patients (PatientID Long Constraint PatientID_PK Primary Key, HealthNum Text(10), "
                    "LName Text(30), FName Text(30), DOB DateTime)", dao::dbFailOnError);
        db->Execute("Create Index idxLName On patients (LName)", dao::dbFailOnError);
        db->Execute("Create Index idxHN On patients (HealthNum)", dao::dbFailOnError);
        // One transaction around the 100,000 inserts; committed one by one they would make the
        // set-up far slower.
        db->BeginTrans();
        // The name number repeats every 20,000 rows, so five patients share a name: Name12345
        // belongs to 12345, 32345, 52345, 72345 and 92345. Health numbers rise by 7 and stay
        // unique.
        for (int i = 1; i <= 100000; ++i)
            db->Execute("Insert Into patients (PatientID, HealthNum, LName, FName, DOB) Values (?, ?, ?, ?, ?)",
                        {i, QString::number(1000000000LL + i * 7), QStringLiteral("Name%1").arg(i % 20000, 5, 10, QLatin1Char('0')),
                         "F", QDate(1950, 1, 1).addDays(i % 20000)},
                        dao::dbFailOnError);
        db->CommitTrans();
    }
    static Fixture& get()
    {
        static Fixture f;
        return f;
    }
};

void readLayer(const QString& sql, benchmark::State& state)
{
    auto& f = Fixture::get();
    for (auto _ : state) {
        auto rs = f.db->OpenRecordset(sql, dao::dbOpenSnapshot);
        int n = 0;
        for (; !rs->EOF_(); rs->MoveNext()) { benchmark::DoNotOptimize(rs->Fields("LName")); ++n; }
        benchmark::DoNotOptimize(n);
    }
}

void readRaw(const char* sql, const char* a, const char* b, benchmark::State& state)
{
    auto& f = Fixture::get();
    // The connection is borrowed from the fixture's database; only the statement made here is
    // finalized.
    sqlite3* db = f.db->impl()->db;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (auto _ : state) {
        // SQLITE_STATIC makes SQLite keep the pointer without a copy, so the text must outlive the
        // statement; the callers pass string literals.
        sqlite3_bind_text(st, 1, a, -1, SQLITE_STATIC);
        if (b) sqlite3_bind_text(st, 2, b, -1, SQLITE_STATIC);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Column 2, counted from 0, is LName, the same field that readLayer fetches.
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
            ++n;
        }
        // A stepped statement must be reset before it accepts the bindings of the next pass.
        sqlite3_reset(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(st);
}

// The same statement copying every column of each row, as a result set
// read whole must: the layer's own overhead over that work.
void readRawRows(const char* sql, const char* a, const char* b, benchmark::State& state)
{
    auto& f = Fixture::get();
    sqlite3* db = f.db->impl()->db;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, a, -1, SQLITE_STATIC);
        if (b) sqlite3_bind_text(st, 2, b, -1, SQLITE_STATIC);
        // Built and freed within the pass, so its allocations count in the time.
        std::vector<std::vector<QVariant>> rows;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<QVariant> r;
            r.reserve(5);
            r.emplace_back(sqlite3_column_int(st, 0));
            for (int c = 1; c <= 3; ++c)
                r.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
            r.emplace_back(QDate::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 4))), Qt::ISODate));
            rows.push_back(std::move(r));
        }
        sqlite3_reset(st);
        for (const auto& r : rows) benchmark::DoNotOptimize(r[2]);
    }
    sqlite3_finalize(st);
}

// The prefix covers Name12340 to Name12349, ten names of five patients each: 50 rows.
void LayerByNamePrefix(benchmark::State& s) { readLayer("Select * From patients Where LName Like 'Name1234*'", s); }
void RawByNamePrefix(benchmark::State& s)
{
    readRaw("SELECT * FROM patients WHERE LName >= ?1 AND LName < ?2", "name1234", "name1235", s);
}
void RawRowsByNamePrefix(benchmark::State& s)
{
    readRawRows("SELECT * FROM patients WHERE LName >= ?1 AND LName < ?2", "name1234", "name1235", s);
}
// A prefix that five patients share.
void LayerByNamePrefixFiveRows(benchmark::State& s) { readLayer("Select * From patients Where LName Like 'Name12345*'", s); }
void RawByNamePrefixFiveRows(benchmark::State& s)
{
    readRaw("SELECT * FROM patients WHERE LName >= ?1 AND LName < ?2", "name12345", "name12346", s);
}
void RawRowsByNamePrefixFiveRows(benchmark::State& s)
{
    readRawRows("SELECT * FROM patients WHERE LName >= ?1 AND LName < ?2", "name12345", "name12346", s);
}
// 1000350007 is 1000000000 + 50001 * 7, so this finds patient 50001 alone.
void LayerByHealthNumber(benchmark::State& s) { readLayer("Select * From patients Where HealthNum='1000350007'", s); }
void RawByHealthNumber(benchmark::State& s) { readRaw("SELECT * FROM patients WHERE HealthNum = ?1", "1000350007", nullptr, s); }

}  // namespace

BENCHMARK(LayerByNamePrefix);
BENCHMARK(RawByNamePrefix);
BENCHMARK(RawRowsByNamePrefix);
BENCHMARK(LayerByNamePrefixFiveRows);
BENCHMARK(RawByNamePrefixFiveRows);
BENCHMARK(RawRowsByNamePrefixFiveRows);
BENCHMARK(LayerByHealthNumber);
BENCHMARK(RawByHealthNumber);
BENCHMARK_MAIN();
