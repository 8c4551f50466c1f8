// Several workstations on one database file, each a process of its own with
// its own program folder: patient saves through the patient window while
// another workstation holds the write lock, four workstations adding
// patients at once, and saves and opens while a large billing file is
// imported. Each benchmark starts its workstations as copies of this program
// ("--worker ROLE ...") and reports what they met: failed saves, the longest
// a save took, failed opens.
#include "bench/support/WindowBench.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/controls/Form.h"
#include "exchange/imports/BillingImport.h"
#include "exchange/imports/PatientImport.h"
#include "patients/frmPatients.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// --- the workers ---------------------------------------------------------------------------------

// Errors are counted, never shown.
class CountedErrors final : public ErrorDisplay {
public:
    // Sorts an error by the text of its message, so a change of wording in the database layer
    // would move errors out of duplicates or locked. count includes those that match neither. Only
    // the first message is kept, cut to 120 characters, as a sample for the result line.
    void showError(const ErrorReport& report) override
    {
        ++count;
        if (report.message.contains(QLatin1String("duplicate values")))
            ++duplicates;
        else if (report.message.contains(QLatin1String("currently locked")))
            ++locked;
        if (first.isEmpty())
            first = report.message.left(120);
    }
    int count = 0, duplicates = 0, locked = 0;
    QString first;
};

// Sends one line to the benchmark process. Output to a pipe is held back in a buffer, so without
// the flush the parent would wait for a line already written.
void Say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// Holds the write lock for ms milliseconds after one write.
int HoldLock(const QString& file, int ms)
{
    // The lock is taken before "held" is said, as the parent starts the competing workstation on
    // that word. Sleeping inside the transaction is what keeps the others out; the commit ends it.
    auto db = dao::Database::Open(file);
    dao::BeginTransImmediate(*db);
    db->Execute(QStringLiteral("Insert Into doctors (DoctorID, LName) Values ('HLD', 'Holder')"), dao::dbFailOnError);
    Say("held");
    QThread::msleep(ulong(ms));
    db->CommitTrans();
    db->Close();
    return 0;
}

// The file opened as a workstation of the program opens it.
void OpenAsWorkstation(const QString& file)
{
    // A workstation that cannot open the file ends with code 3 and prints no result line, so the
    // parent's values for it come out as -1.
    if (OpenDatabaseFile(file) != kOpenOk)
        std::exit(3);
    gMainDb = gOpenedDb;
}

// count new patients saved through the patient window, pauseMs apart; the
// result line gives the saves, the failures and the longest save.
int SavePatients(const QString& file, int count, int pauseMs, const QString& tag, const QString& stop)
{
    OpenAsWorkstation(file);
    CountedErrors errors;
    SetErrorDisplay(&errors);
    YesDialogs answers;
    SetDialogProvider(&answers);
    frmPatients& f = FormInstance<frmPatients>();
    f.Show();
    int failed = 0;
    // -1 stands for no failure yet, as 0 ms could be a real time. The result line turns it into 0.
    qint64 longest = 0, longestFailure = 0, shortestFailure = -1;
    Say("ready");
    int i = 0;
    // An empty stop means there is no stop file and count alone ends the loop. Otherwise the
    // file's existence is tested before each save, so a save under way is finished first.
    for (; i < count && (stop.isEmpty() || !QFile::exists(stop)); ++i) {
        f.ClearPage();
        f.txtFields[frmPatients::boxFName].SetText(QStringLiteral("W%1").arg(tag));
        f.txtFields[frmPatients::boxLName].SetText(QStringLiteral("Save%1").arg(i));
        f.cmdOK.setText(frmPatients::kSaveCaption);
        // Started after the fields are filled, so that the time is that of the save alone.
        QElapsedTimer took;
        took.start();
        f.cmdOK_Click();
        const qint64 ms = took.elapsed();
        longest = std::max(longest, ms);
        if (!f.bLastSaveOk) {
            // A failed save counts toward longest as well. Failures of 40, 10 and 90 ms leave 10
            // as the shortest and 90 as the longest.
            ++failed;
            longestFailure = std::max(longestFailure, ms);
            shortestFailure = shortestFailure < 0 ? ms : std::min(shortestFailure, ms);
        }
        if (pauseMs > 0)
            QThread::msleep(ulong(pauseMs));
    }
    // arg() fills the lowest marker left, so the values follow the numbers and not the places in
    // the text: the seventh, duplicates, lands after "duplicate". The free text of first comes at
    // the end, because Worker::value takes the first match and words in a message could otherwise
    // be mistaken for the names of figures.
    Say(QStringLiteral("saves %1 failed %2 duplicate %7 locked %8 longest %3 failfast %4 failslow %5 first %6")
            .arg(i)
            .arg(failed)
            .arg(longest)
            .arg(std::max<qint64>(shortestFailure, 0))
            .arg(longestFailure)
            .arg(errors.first.simplified())
            .arg(errors.duplicates)
            .arg(errors.locked)
            .toUtf8());
    // The forms go while the database is still open, and the two providers are withdrawn because
    // errors and answers are local objects.
    UnloadAllForms();
    gMainDb->Close();
    SetDialogProvider(nullptr);
    SetErrorDisplay(nullptr);
    return 0;
}

// Imports a billing file and tells how long it took.
int ImportBilling(const QString& file, const QString& csv)
{
    OpenAsWorkstation(file);
    QFile in(csv);
    in.open(QIODevice::ReadOnly);
    // Read in full before "ready", so that the time covers parsing and applying but not the disk
    // read.
    const QByteArray bytes = in.readAll();
    Say("ready");
    QElapsedTimer took;
    took.start();
    const ParsedBilling parsed = ReadHospitalBilling(ImportFileLines(bytes));
    const BillingImportResult r = ApplyHospitalBilling(parsed);
    // Error 0 means that the import reported none.
    Say(QStringLiteral("import %1 claims %2 error %3")
            .arg(took.elapsed())
            .arg(r.claimsAdded)
            .arg(r.error ? r.error->number() : 0)
            .toUtf8());
    gMainDb->Close();
    return 0;
}

// Opens the file count times, pauseMs apart, as a starting workstation does.
int OpenRepeatedly(const QString& file, int count, int pauseMs, const QString& stop)
{
    int failed = 0;
    qint64 longest = 0;
    Say("ready");
    int i = 0;
    for (; i < count && !QFile::exists(stop); ++i) {
        QElapsedTimer took;
        // Times the open alone; closing and the pause fall outside.
        took.start();
        const long code = OpenDatabaseFile(file);
        longest = std::max(longest, took.elapsed());
        // Only a successful open leaves a database to close. Closing it at once makes the next
        // round a new open.
        if (code != kOpenOk)
            ++failed;
        else
            gOpenedDb->Close();
        QThread::msleep(ulong(pauseMs));
    }
    Say(QStringLiteral("opens %1 failed %2 longest %3").arg(i).arg(failed).arg(longest).toUtf8());
    return 0;
}

// Runs one workstation in its own process. The environment is set before SetSettingsAppName, so
// that the workers do not share settings or a program folder, and home lasts until the role has
// returned.
int RunWorker(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Each workstation its own program folder and settings.
    QTemporaryDir home;
    qputenv("CORVANTILE_HOME", (home.path() + QLatin1Char('/')).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    SetSettingsAppName();
    // Drops the program name and "--worker", which leaves the role, the file and the role's own
    // arguments.
    const QStringList args = app.arguments().mid(2);
    const QString role = args.value(0);
    const QString file = args.value(1);
    if (role == QLatin1String("hold"))
        return HoldLock(file, args.value(2).toInt());
    // A missing argument reads as an empty string, so a caller that gives no stop file simply
    // leaves the last one out.
    if (role == QLatin1String("save"))
        return SavePatients(file, args.value(2).toInt(), args.value(3).toInt(), args.value(4), args.value(5));
    if (role == QLatin1String("import"))
        return ImportBilling(file, args.value(2));
    if (role == QLatin1String("open"))
        return OpenRepeatedly(file, args.value(2).toInt(), args.value(3).toInt(), args.value(4));
    // An unknown role ends with code 2, apart from the 3 of a failed open.
    return 2;
}

// --- the benchmarks ------------------------------------------------------------------------------

struct Worker {
    // One workstation as seen from the benchmark. What it prints is gathered in output and never
    // cut, so a line that arrived during an earlier wait can still be found.
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    explicit Worker(const QStringList& args)
    {
        // Error output goes straight to the console; standard output stays readable here, as it
        // carries the result lines.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--worker")} + args);
        process->waitForStarted();
    }
    // Waits for a line beginning with word; the line.
    QByteArray waitFor(const QByteArray& word, int ms = 600000)
    {
        QElapsedTimer t;
        t.start();
        // Searches everything received so far, then waits up to 100 ms for more. After ms
        // milliseconds, ten minutes by default, it gives up with an empty line.
        while (t.elapsed() < ms) {
            output += process->readAllStandardOutput();
            for (const QByteArray& line : output.split('\n'))
                if (line.startsWith(word))
                    return line;
            process->waitForReadyRead(100);
        }
        return {};
    }
    void finish()
    {
        // -1 waits without a limit; whatever arrived last is collected afterwards.
        process->waitForFinished(-1);
        output += process->readAllStandardOutput();
    }
    // The number after word in the result line.
    double value(const QByteArray& result, const char* word) const
    {
        // In "saves 10 failed 2" the word "failed" gives 2. A word that is absent, or an empty
        // line after a timeout, gives -1, so a lost result shows as a negative counter.
        const QList<QByteArray> parts = result.split(' ');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            if (parts[i] == word)
                return parts[i + 1].toDouble();
        return -1;
    }
};

struct SharedFile {
    QTemporaryDir dir;
    // Initialised from dir, so it has to be declared after it: members are set in the order of
    // declaration.
    QString file = dir.path() + QStringLiteral("/medical.mdb");
    SharedFile() { CopyTemplate(file); }
};

// Ten saves while another workstation holds the write lock for hold_ms.
void BM_SavesDuringAWriteElsewhere(benchmark::State& state)
{
    for (auto _ : state) {
        SharedFile shared;
        Worker holder({QStringLiteral("hold"), shared.file, QString::number(state.range(0))});
        // The saver starts only once the lock is held; started together, it might save before
        // there was anything in its way.
        holder.waitFor("held");
        Worker saver({QStringLiteral("save"), shared.file, QStringLiteral("10"), QStringLiteral("0"),
                      QStringLiteral("S")});
        const QByteArray result = saver.waitFor("saves");
        saver.finish();
        // The holder is waited for as well, so that the shared folder is not removed while a
        // process still has the file open.
        holder.finish();
        state.counters["failed"] = saver.value(result, "failed");
        state.counters["fail_fast_ms"] = saver.value(result, "failfast");
        state.counters["fail_slow_ms"] = saver.value(result, "failslow");
        state.counters["longest_ms"] = saver.value(result, "longest");
    }
}
// The work is done in other processes while this one mostly waits, so its own processor time would
// say little; the wall clock is used instead. A hold of 6,000 ms is set against one of 2,000.
BENCHMARK(BM_SavesDuringAWriteElsewhere)->ArgName("hold_ms")->Arg(6000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four workstations adding 1,000 patients each at once.
void BM_FourWorkstationsAddingPatients(benchmark::State& state)
{
    for (auto _ : state) {
        SharedFile shared;
        std::vector<std::unique_ptr<Worker>> savers;
        // The constructor waits for the start and no longer, so the four run side by side. The
        // number i becomes the tag in the first names, W0 to W3.
        for (int i = 0; i < 4; ++i)
            savers.push_back(std::make_unique<Worker>(QStringList{QStringLiteral("save"), shared.file,
                                                                  QStringLiteral("1000"), QStringLiteral("0"),
                                                                  QString::number(i)}));
        double failed = 0, duplicates = 0, locked = 0, longest = 0;
        // Waiting for them in turn loses nothing, as the output of the others is kept until it is
        // read. Failures are added up, while longest is the worst of the four.
        for (auto& s : savers) {
            const QByteArray result = s->waitFor("saves");
            s->finish();
            std::fprintf(stderr, "%s\n", result.constData());
            failed += s->value(result, "failed");
            duplicates += s->value(result, "duplicate");
            locked += s->value(result, "locked");
            longest = std::max(longest, s->value(result, "longest"));
        }
        // Counts the rows in the file itself, once all four have ended, as a check on what the
        // workers say they saved.
        auto db = dao::Database::Open(shared.file);
        auto rs = db->OpenRecordset(QStringLiteral("Select Count(*) From patients"), dao::dbOpenSnapshot);
        state.counters["failed"] = failed;
        state.counters["duplicate"] = duplicates;
        state.counters["locked"] = locked;
        state.counters["stored"] = rs->Fields(0).toDouble();
        state.counters["longest_ms"] = longest;
        rs->Close();
        db->Close();
    }
}
BENCHMARK(BM_FourWorkstationsAddingPatients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A hospital billing file of about 50 MB imported by one workstation while
// another saves a patient every 250 ms and a third opens the file every 500 ms.
void BM_SavesAndOpensDuringALargeImport(benchmark::State& state)
{
    for (auto _ : state) {
        SharedFile shared;
        const QString csv = shared.dir.path() + QStringLiteral("/billing.csv");
        {
            // The inner block closes the file before the importer starts, so the last buffered
            // bytes are on disk when it reads.
            QFile out(csv);
            out.open(QIODevice::WriteOnly);
            out.write("First,Last,HN,VC,Num,Date,Code,Diag,DOB,Ref,Admit,x,Sex,x,Prov,Fac,Doc,Bill,SLI\r\n");
            QByteArray chunk;
            // 100,000 patients of five services each, three services a claim.
            for (int n = 0; n < 500000; ++n) {
                // Row 7 is patient 1 with number 2000000001, code A006A, date 2024/01/08, H7 and
                // B2. The highest number, 2000099999, still fits in an int.
                chunk += QStringLiteral("FIRSTNAME%1,LASTNAME%1,%2,AB,1,%3,A00%4A,401,1960/05/17,12345,,unused,F,"
                                        "unused,ON,0042,H%5,B%6,HIP\r\n")
                             .arg(n / 5)
                             .arg(2000000000 + n / 5)
                             .arg(QDate(2024, 1, 1).addDays(n % 300).toString(QStringLiteral("yyyy/MM/dd")))
                             .arg(n % 3 + 5)
                             .arg(n % 20)
                             .arg(n / 3)
                             .toLatin1();
                // Written out whenever the buffer passes 1 MiB, so the text is not held in memory
                // as a whole. The remainder follows after the loop.
                if (chunk.size() > (1 << 20)) {
                    out.write(chunk);
                    chunk.clear();
                }
            }
            out.write(chunk);
            state.counters["file_mb"] = double(out.size()) / (1 << 20);
        }
        const QString stop = shared.dir.path() + QStringLiteral("/stop");
        Worker importer({QStringLiteral("import"), shared.file, csv});
        // By "ready" the importer has the file in memory, so the other two start against the
        // import and not against its reading.
        importer.waitFor("ready");
        // Both go on until the import has ended.
        Worker saver({QStringLiteral("save"), shared.file, QStringLiteral("100000"), QStringLiteral("250"),
                      QStringLiteral("I"), stop});
        // 100,000 is only an upper bound: at 500 ms apart the opens would take almost 14 hours, so
        // in practice the stop file ends them.
        Worker opener({QStringLiteral("open"), shared.file, QStringLiteral("100000"), QStringLiteral("500"), stop});
        const QByteArray imported = importer.waitFor("import");
        // Opening for writing creates the file, and its existence is the whole signal. It is made
        // even if the wait above timed out, so the other two are told to end in that case too.
        QFile(stop).open(QIODevice::WriteOnly);
        const QByteArray saved = saver.waitFor("saves");
        const QByteArray opened = opener.waitFor("opens");
        importer.finish();
        saver.finish();
        opener.finish();
        // The first word of the line is also the name of its first figure: "import 900 claims 40
        // error 0" gives 900 here and 0 for "error".
        state.counters["import_ms"] = importer.value(imported, "import");
        state.counters["import_error"] = importer.value(imported, "error");
        state.counters["saves"] = saver.value(saved, "saves");
        state.counters["saves_failed"] = saver.value(saved, "failed");
        state.counters["saves_locked"] = saver.value(saved, "locked");
        state.counters["save_longest_ms"] = saver.value(saved, "longest");
        state.counters["opens"] = opener.value(opened, "opens");
        state.counters["opens_failed"] = opener.value(opened, "failed");
        state.counters["open_longest_ms"] = opener.value(opened, "longest");
    }
}
BENCHMARK(BM_SavesAndOpensDuringALargeImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Decided before anything else, as a worker builds its own application object and its
    // arguments are not meant for the benchmark library.
    if (argc > 1 && qstrcmp(argv[1], "--worker") == 0)
        return RunWorker(argc, argv);
    return RunWindowBenchmarks(argc, argv);
}
