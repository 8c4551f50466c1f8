// What the repair of a damaged database leaves the office: every number that
// rows still carry has a record (the records the repair lost get a
// placeholder), so the next patient and claim take numbers nothing carries;
// and on a disk too small for it the repair says so, leaving the damaged
// file as it was.
#include "claims/entry/ClaimWriter.h"
#include "claims/history/Invoices.h"
#include "core/DatabaseRecovery.h"
#include "core/RepairPlaceholders.h"
#include "core/modSql.h"
#include "platform/FileSteps.h"
#include "shell/Startup.h"
#include "tests/core/StartupFixture.h"
#include "tests/support/FileStepGate.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Claims name patients by c * 7 % 600 + 1. As 7 and 600 share no factor, the 500 claims name 500
// different patients and leave 100 that no claim refers to. Changing a count shifts which numbers
// rows carry and which ones just the indexes know.
constexpr int kPatients = 600;
constexpr int kClaims = 500;
constexpr int kAppointments = 300;
constexpr qint64 kAccountOffset = 40000;  // accounts numbered apart from their claims

// Where a table's rows lie in the file: each row carries a mark of its own in
// a column no index holds.
QByteArray PatientMark(int id) { return QStringLiteral("Patient%1").arg(id, 5, 10, QLatin1Char('0')).toLatin1(); }
// The fixed width keeps one mark from being the start of another: without the zeros a search for
// claim 50 would also stop at claim 500.
QByteArray ClaimMark(int id) { return QStringLiteral("ClaimRow%1").arg(id, 5, 10, QLatin1Char('0')).toLatin1(); }
QByteArray ItemMark(int n) { return QStringLiteral("ItemRow%1").arg(n, 6, 10, QLatin1Char('0')).toLatin1(); }
// The sum needs 64 bits. Patient 601 gets 9000000601, so the number can be traced back to its
// patient without a lookup.
QString HealthNumberOf(int patient) { return QString::number(9000000000LL + patient); }
// Claim 500 bills under "00040500". The offset lets a test tell an account that was brought back
// from one made up out of the claim's number, which would be "00000500".
QString Account(qint64 claim) { return QString::number(claim + kAccountOffset).rightJustified(8, QLatin1Char('0')); }

// Every claim of the office, as it was stored.
struct StoredClaim {
    // Twelve zeros in batch stand for a claim not submitted yet; a placeholder for such a claim is
    // expected to have no batch at all.
    QString account, doctor, batch;
    qint64 patient = 0;
};

// What the office's rows carry: the numbers, and the tables they lie in.
struct Carried {
    QSet<qint64> patients;  // PatientIDs of claims, appointments and profile lines
    QSet<qint64> claims;    // ClaimIDs of service lines
    QSet<QString> accounts;
};

// The usual course of a test: officeDatabase writes a whole file and returns its bytes, a mark is
// looked up in them to choose a page, OverwritePage spoils that page, and repairedAtStart runs the
// program's start over it. After that gMainDb is the repaired database and the returned text is
// what the user was told.
class RepairTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        installTemplate();
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
        // A repair dates a file name by this clock: the small-disk test expects
        // medical-20240305-070809.mdb, so the time must stay in step with it.
        clock().setNow(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
        // This global outlives a test, and the test of the floor sets it to 650 and 1000. Left
        // standing, it would change the patient numbers that later tests expect.
        gNextIDUnder = 0;
    }

    // The office's database: patients, their claims of two service lines each
    // (half of them submitted), appointments and profile lines; then the
    // newest patients, registered today, whom nothing refers to yet, and
    // claims that have no line yet.
    QByteArray officeDatabase(const QString& file, int newestPatients = 0, int claimsWithoutLines = 0)
    {
        // QFile::copy refuses to replace an existing file, so one left by an earlier case has to
        // go first.
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(path(QStringLiteral("cvblank.db")), file));
        // The copy takes over the template's permissions; from a read-only template the inserts
        // below would have nothing they could write to.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = dao::Database::Open(file);
        // One transaction holds the whole office, 2442 rows at the default counts, instead of a
        // commit for each insert.
        db->BeginTrans();
        const auto run = [&](const char* sql, const QVariantList& values) {
            db->Execute(QString::fromLatin1(sql), values, dao::dbFailOnError);
        };
        run("Insert Into doctors (DoctorID, LName) Values (?, ?)", {QStringLiteral("D1"), QStringLiteral("Ash")});
        run("Insert Into doctors (DoctorID, LName) Values (?, ?)", {QStringLiteral("D2"), QStringLiteral("Birch")});
        // Numbers go in rising order, so the highest patients end up together on the table's last
        // page. The tests rely on this when they take the page of the highest mark for the last
        // one. The padding lengthens the rows so that the table spreads over more pages.
        for (int p = 1; p <= kPatients; ++p)
            run("Insert Into patients (PatientID, LName, Address) Values (?, ?, ?)",
                {p, QStringLiteral("Name%1").arg(p), QString::fromLatin1(PatientMark(p) + QByteArray(30, 'p'))});
        // Runs on across the claims and is raised before use, so claim c holds items 2c - 1 and
        // 2c, and the last one is 2 * kClaims.
        int item = 0;
        for (int c = 1; c <= kClaims; ++c) {
            // The reference stays valid because a std::map does not move its entries. Claim 500,
            // for example, is even and in the later half: provider D2, twelve zeros as its batch,
            // and patient 3500 % 600 + 1 = 501.
            const StoredClaim& s = stored[c] = {Account(c), c % 2 ? QStringLiteral("D1") : QStringLiteral("D2"),
                                               c <= kClaims / 2 ? QStringLiteral("202403010001")
                                                                : QStringLiteral("000000000000"),
                                               qint64((c * 7) % kPatients + 1)};
            run("Insert Into claims (ClaimID, AcctNum, BatchID, DoctorID, PatientID, LName, RegNum, ACFlag) "
                "Values (?, ?, ?, ?, ?, ?, ?, True)",
                {c, s.account, s.batch, s.doctor, s.patient, QStringLiteral("Name%1").arg(s.patient),
                 QString::fromLatin1(ClaimMark(c))});
            for (int line = 1; line <= 2; ++line)
                run("Insert Into items (ClaimID, ItemID, ServiceCode, FeeSubm, Status, Description2) "
                    "Values (?, ?, 'A007A', 33.7, 0, ?)",
                    {c, line, QString::fromLatin1(ItemMark(++item) + QByteArray(20, 'i'))});
        }
        // 13 shares no factor with 600 either, so the 300 appointments name 300 different
        // patients; appointment 300 names 3900 % 600 + 1 = 301.
        for (int a = 1; a <= kAppointments; ++a)
            run("Insert Into appointments (AppID, DoctorID, PatientID, PatientName) Values (?, 'D1', ?, ?)",
                {a, (a * 13) % kPatients + 1, QStringLiteral("Name%1").arg((a * 13) % kPatients + 1)});
        // Profile lines go to patients 561 to 600, the highest of the regular ones, so numbers
        // near the table's end are still carried by rows when its last page is lost.
        for (int p = kPatients; p > kPatients - 40; --p)
            run("Insert Into patientprofiles (PatientID, SectionID, CounterID, Message) Values (?, 1, 1, 'Allergy')",
                {p});
        // Unlike the regular patients these have a first name and a health number, which the
        // repair is expected to bring back from the indexes.
        for (int p = kPatients + 1; p <= kPatients + newestPatients; ++p)
            run("Insert Into patients (PatientID, LName, FName, HealthNum, Address) Values (?, ?, 'Ida', ?, ?)",
                {p, QStringLiteral("Name%1").arg(p), HealthNumberOf(p),
                 QString::fromLatin1(PatientMark(p) + QByteArray(30, 'p'))});
        // They all belong to patient 1 and get no row in items, so after their page is lost no
        // service line tells their numbers.
        for (int c = kClaims + 1; c <= kClaims + claimsWithoutLines; ++c) {
            const StoredClaim& s = stored[c] = {Account(c), QStringLiteral("D1"), QStringLiteral("000000000000"), 1};
            run("Insert Into claims (ClaimID, AcctNum, BatchID, DoctorID, PatientID, LName, RegNum, ACFlag) "
                "Values (?, ?, ?, ?, ?, 'Name1', ?, True)",
                {c, s.account, s.batch, s.doctor, s.patient, QString::fromLatin1(ClaimMark(c))});
        }
        // Committed and closed before the file is read, so the bytes returned are those of the
        // finished database.
        db->CommitTrans();
        db->Close();
        return readFile(file);
    }

    // What the rows of the database carry.
    static Carried CarriedBy(dao::Database& db)
    {
        // The numbers come from rows that refer to a patient or claim, not from the patients table
        // or from ClaimID in claims. A patient nothing refers to is therefore absent here, which
        // is how the tests tell the two kinds of lost record apart.
        Carried c;
        for (const char* sql : {"Select PatientID From claims", "Select PatientID From appointments",
                                "Select PatientID From patientprofiles"}) {
            auto rs = db.OpenRecordset(QString::fromLatin1(sql), dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext())
                c.patients.insert(rs->Fields(0).toLongLong());
        }
        auto items = db.OpenRecordset(QStringLiteral("Select ClaimID From items"), dao::dbOpenForwardOnly);
        for (; !items->EOF_(); items->MoveNext())
            c.claims.insert(items->Fields(0).toLongLong());
        items->Close();
        auto accounts = db.OpenRecordset(QStringLiteral("Select AcctNum From claims"), dao::dbOpenForwardOnly);
        for (; !accounts->EOF_(); accounts->MoveNext())
            c.accounts.insert(accounts->Fields(0).toString());
        return c;
    }
    // Reads the first field of the first row, so it serves Max as well as Count. No row counts as
    // 0.
    static long CountOf(dao::Database& db, const QString& sql, const QVariantList& values = {})
    {
        auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
        return rs->EOF_() ? 0 : rs->Fields(0).toInt();
    }
    // A missing row and a null field come back as different texts, so a failed comparison shows
    // which of the two it met.
    static QString TextOf(dao::Database& db, const QString& sql, const QVariantList& values)
    {
        auto rs = db.OpenRecordset(sql, values, dao::dbOpenForwardOnly);
        return rs->EOF_() ? QStringLiteral("<none>") : rs->Fields(0).isNull() ? QStringLiteral("<null>")
                                                                              : rs->Fields(0).toString();
    }
    // The date is the day SetUp puts the clock on; moving one without the other changes the state
    // in which the start finds the settings.
    void lastSessionUnfinished()
    {
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("Session"), QStringLiteral("1"));
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("Checked"), QStringLiteral("2024/03/05"));
    }
    // The program closed, and no database file in its folder.
    void withoutDatabase()
    {
        // Forms go before the database they may be showing, and the database is closed before its
        // file is removed.
        UnloadAllForms();
        CloseMainDatabase();
        // The pattern also takes the dated files that a repair leaves behind. The clock stands
        // still, so the next case's repair would arrive at the same dated name.
        for (const QString& f : QDir(home()).entryList({QStringLiteral("medical*")}, QDir::Files))
            QFile::remove(path(f));
    }
    // A start after a session that did not end: the damage found and the
    // repair taken (no backup lies beside the file); what its message told.
    QString repairedAtStart()
    {
        lastSessionUnfinished();
        // Main runs several times in this one process; without the reset a later case would not
        // count as a first start.
        gStartedOnce = false;
        ScriptedDialogs dialogs;
        dialogs.answer(vbYes);
        Main();
        // Two dialogs are expected: the offer, answered with yes, and the report of the outcome.
        // With any other number the text returned is empty, so the callers' checks on its
        // beginning fail as well.
        EXPECT_EQ(dialogs.asked().size(), 2u) << dialogs.messages().join(QStringLiteral(" | ")).toStdString();
        return dialogs.asked().size() == 2 ? dialogs.last().text : QString();
    }
    // The page made unreadable and the repair taken at the next start: what it told.
    QString repairedPast(const QString& file, qint64 page, int pageSize);

    // Filled by officeDatabase under the claim's number. A second call replaces the claims it
    // writes again but leaves others standing, so a test that varies the counts clears the map
    // first.
    std::map<qint64, StoredClaim> stored;
};

// The size is stored high byte first: 0x10 0x00 is 4096. The value 1 means 65536, which two bytes
// cannot hold. The casts to uchar keep a byte of 0x80 or more from turning negative.
int PageSizeOf(const QByteArray& file)
{
    const int size = uchar(file[16]) << 8 | uchar(file[17]);
    return size == 1 ? 65536 : size;
}

// The page's cells made unreadable, as a failing disk leaves it.
void OverwritePage(const QString& file, qint64 page, int pageSize)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Pages count from 0 here, while the engine counts from 1. The first 8 bytes are left alone:
    // they hold the number of cells, so the damaged page can still say how many rows it had. Page
    // 0 would lose the file's own header, which is why the tests insist on a page above 0.
    ASSERT_TRUE(f.seek(page * pageSize + 8));
    // On a page of 4096 bytes this covers bytes 8 to 3903: the list of cell positions and nearly
    // all of the cells, with the last 192 bytes kept.
    f.write(QByteArray(pageSize - 200, '\xff'));
}

QString RepairTest::repairedPast(const QString& file, qint64 page, int pageSize)
{
    OverwritePage(file, page, pageSize);
    const QString told = repairedAtStart();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Your database was repaired"))) << told.toStdString();
    return told;
}

// The pages of the file (numbered as OverwritePage counts them) of the index
// b-tree whose root is the engine's page root that hold an entry naming one
// of the rowids: what the damaged file's indexes would still tell of them.
std::set<qint64> IndexPagesNaming(const QByteArray& file, int pageSize, qint64 root, const QSet<qint64>& rowids)
{
    // A set, since many of the rowids usually share a page and a page is to be overwritten once.
    std::set<qint64> pages;
    const auto byte = [&](qint64 at) { return qint64(uchar(file[at])); };
    // Reads a number of 1 to 9 bytes and moves at past it. Each byte gives 7 bits, and its top bit
    // says that another follows; the ninth gives all 8. The bytes 0x81 0x00, for example, make 1 *
    // 128 + 0 = 128.
    const auto varint = [&](qint64& at) {
        qint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            const qint64 b = byte(at++);
            if (i == 8)
                return v << 8 | b;
            v = v << 7 | (b & 0x7f);
            if (!(b & 0x80))
                break;
        }
        return v;
    };
    // Reads without a sign, which suits page numbers, offsets and positive rowids: the bytes 0x02
    // 0x80 make 640.
    const auto bigEndian = [&](qint64 at, int size) {
        qint64 v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | byte(at + i);
        return v;
    };
    // Takes the engine's page number, counted from 1. It is a std::function because a lambda held
    // by auto could not call itself.
    std::function<void(qint64)> walk = [&](qint64 number) {
        const qint64 page = (number - 1) * pageSize;
        // The first page begins with the 100 bytes of the file's header. Cell positions are still
        // counted from the start of the page, so page and head are both needed.
        const qint64 head = page + (number == 1 ? 100 : 0);
        const bool interior = byte(head) == 2;
        const qint64 cells = bigEndian(head + 3, 2);
        for (qint64 i = 0; i < cells; ++i) {
            // The list of cell positions, 2 bytes each, follows a header of 12 bytes on an
            // interior page and 8 on a leaf: the fourth position on a leaf lies at head + 14.
            qint64 at = page + bigEndian(head + (interior ? 12 : 8) + 2 * i, 2);
            // In an index b-tree an interior cell is an entry too, with the number of its left
            // child in front. So the child is walked first and the cell is then read like one on a
            // leaf; leaving it out would miss rowids named nowhere else in that index.
            if (interior) {
                walk(bigEndian(at, 4));
                at += 4;
            }
            varint(at);  // the payload's size
            // From here the entry is read as lying whole on its page, which holds for keys as
            // short as the office's.
            const qint64 record = at;
            // The header's size counts the bytes that state it, so it is added to the record's
            // start and not to the position after reading it.
            const qint64 headerEnd = record + varint(at);
            // Bytes a value takes in the record, by its type. Types 0 to 4 take as many bytes as
            // their number, 5 takes 6, and 6 and 7 take 8; 8 and 9 take none, as the type itself
            // is the value. From 12 on it is text or a blob: type 23 is a text of (23 - 12) / 2 =
            // 5 bytes.
            const auto sizeOf = [](qint64 type) -> qint64 {
                if (type >= 12)
                    return (type - 12) / 2;
                return type == 5 ? 6 : type == 6 || type == 7 ? 8 : type <= 4 ? type : 0;
            };
            // Take an index on a name, with the header bytes 3, 23, 2. The values start at record
            // + 3, the name takes 5 bytes, and type 2 is the last one, so the loop ends with value
            // at record + 8 and a rowid of 2 bytes there.
            qint64 value = headerEnd, type = 0;
            while (at < headerEnd) {
                type = varint(at);
                // The last type is the rowid's. Its size is not added, so that value stays at the
                // rowid's first byte.
                if (at < headerEnd)
                    value += sizeOf(type);
            }
            // The rowid ends every entry.
            const qint64 rowid = type == 8 ? 0 : type == 9 ? 1 : bigEndian(value, int(sizeOf(type)));
            // One less, to change from the engine's numbering to the one OverwritePage uses.
            if (rowids.contains(rowid))
                pages.insert(number - 1);
        }
        // The child for keys above the page's last cell is named in the header and in no cell.
        // Without this step the right end of the index would be missed.
        if (interior)
            walk(bigEndian(head + 8, 4));
    };
    walk(root);
    return pages;
}

// The root pages of the indexes of table, as the engine numbers them.
std::vector<qint64> IndexRoots(const QString& file, const char* table)
{
    // Stays empty when the file cannot be opened. The caller notices, because it expects more
    // pages than the table's own.
    std::vector<qint64> roots;
    sqlite3* db = nullptr;
    // Must run on the file while it is still whole, since the roots are read from its schema.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // The comparison minds upper and lower case, so the table has to be named as the schema
        // spells it.
        sqlite3_prepare_v2(db, "Select rootpage From sqlite_master Where type = 'index' And tbl_name = ?", -1, &st,
                           nullptr);
        // SQLITE_STATIC makes no copy of the name; table has to live until the statement is
        // finalized, which happens before the return.
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            roots.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return roots;
}

// The claim has one service line, and the tests count on finding exactly one item under its
// number.
ClaimInput NewClaim(qint64 patient)
{
    ClaimInput in;
    in.doctor = QStringLiteral("D1");
    in.fName = QStringLiteral("Cora");
    in.lName = QStringLiteral("Newcomb");
    in.province = QStringLiteral("ON");
    in.payProg = QStringLiteral("HCP - P");
    in.patientId = QString::number(patient);
    in.today = QDate(2024, 3, 5);
    in.lines.push_back({0, QStringLiteral("A007A"), QStringLiteral("250"), QStringLiteral("1"), QStringLiteral("33.70"),
                        QStringLiteral("2024/03/05")});
    return in;
}

// What a run on a small disk sent back, or why the system gave it no such disk.
struct SmallDiskRun {
    // False means that the system gave no disk or no child process, with the reason in why. True
    // together with a reason means that the child was started but gave no usable answer, and
    // result is then empty.
    bool ran = false;
    QString why;
    QVariantMap result;
};

// Makes folder, in a mount namespace of this process's own, a file system of
// size bytes: a tmpfs, which goes with the namespace. "" when done, else why not.
QString MountSmallDisk(const QString& folder, qint64 size)
{
    // Both ids are read before unshare: in a new user namespace without its maps the process would
    // see a substitute id instead of its own.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const auto failed = [](const char* what) { return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)); };
    // Root may be refused a mount namespace alone where a user namespace is
    // allowed (a container), an ordinary user always needs one.
    const bool alone = uid == 0 && ::unshare(CLONE_NEWNS) == 0;
    // A process with several threads may not enter a new user namespace. That is one reason this
    // runs in a freshly forked child, which has a single thread.
    if (!alone && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return failed("unshare");
    if (!alone) {
        // Root of a user namespace of its own, which may mount.
        const auto put = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        // The order matters: an ordinary user may write gid_map only after setgroups is denied.
        // With uid 1000 the uid map reads "0 1000 1", which makes that one user id 0 inside the
        // namespace.
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace's maps could not be written");
    }
    // Where the system shares its mounts between namespaces, the disk mounted below would
    // otherwise appear outside this process as well.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("mount --make-rprivate /");
    // The size limits the data the file system takes, so writing beyond it fails with "No space
    // left on device", the error the repair has to report.
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        return failed("mount tmpfs");
    return QString();
}

// Runs work in a child process in which folder (made empty) is a disk of
// size bytes of its own; what work answers comes back. The child ends with
// the run, and the disk with it.
SmallDiskRun OnSmallDisk(const QString& folder, qint64 size, const std::function<QVariantMap()>& work)
{
    QDir().mkpath(folder);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {false, QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno)), {}};
    // The child starts with a copy of the parent's memory, so work can use what it captured by
    // reference without anything being passed over. What it changes in globals stays in the child,
    // and its answer has to come back through the pipe.
    const pid_t child = ::fork();
    if (child < 0)
        return {false, QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno)), {}};
    if (child == 0) {
        ::close(fds[0]);
        QByteArray out;
        {
            // The reason for a refusal goes first and the result second, the order in which the
            // parent reads them.
            QDataStream stream(&out, QIODevice::WriteOnly);
            const QString refused = MountSmallDisk(folder, size);
            QVariantMap result;
            if (refused.isEmpty()) {
                // An AppError must not travel up into the copy of the test run that the child
                // carries; it goes back as the entry "raised", and the test fails on that.
                try {
                    result = work();
                } catch (const AppError& e) {
                    result[QStringLiteral("raised")] = e.description();
                }
            }
            stream << refused << result;
        }
        // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
        // which would otherwise print the test run's output twice. Code 3 says that the answer
        // could not be sent.
        const bool sent = filesteps::WriteAll(fds[1], out.constData(), out.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray in;
    bool timedOut = false;
    // Reading ends at the end of the pipe, which comes when no process holds its write end any
    // more. The parent's own copy had to be closed first, or the loop would wait for itself.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 300 seconds begin anew with every wait, so they limit the silence between two pieces
        // and not the whole run.
        const int ready = ::poll(&p, 1, 300 * 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        // 0 is the time running out. Another failure of poll is treated the same way, so that the
        // child is killed and not waited for.
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of the pipe. A read error ends the loop too; an answer cut short then shows
        // in the stream's status below.
        if (n <= 0)
            break;
        in.append(buffer, n);
    }
    ::close(fds[0]);
    // The kill comes before waitpid, which would otherwise wait for a child that may never end.
    if (timedOut)
        ::kill(child, SIGKILL);
    // The child is collected after its answer has been read. The other way round, an answer larger
    // than the pipe holds would block the child in its write and the parent here.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        return {true, QStringLiteral("the run did not end within 300 seconds"), {}};
    SmallDiskRun run;
    QDataStream stream(in);
    stream >> run.why >> run.result;
    // A child that crashed sent too little, and the stream ran past its end. The status shown is
    // the raw one from waitpid: exit code 3 appears as 768.
    if (stream.status() != QDataStream::Ok)
        return {true, QStringLiteral("the run ended without an answer (status %1)").arg(status), {}};
    run.ran = run.why.isEmpty();
    return run;
}

// Counts the blocks an ordinary user may take. On failure it answers -1, which ends the loop in
// FillLeaving at once, as no wanted remainder is below that.
qint64 FreeOn(const QString& folder)
{
    struct statvfs disk {};
    return ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 ? qint64(disk.f_bavail) * qint64(disk.f_frsize)
                                                                         : -1;
}

// Fills the disk of folder until bytes are left free.
void FillLeaving(const QString& folder, qint64 bytes)
{
    QFile ballast(folder + QStringLiteral("/ballast"));
    if (!ballast.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray chunk(4096, 'b');
    // The flush makes the disk count the chunk before the free room is asked again; data still in
    // QFile's buffer would not show. The room goes down in steps, so it ends at the wanted number
    // or just below it.
    while (FreeOn(folder) > bytes && ballast.write(chunk) == chunk.size())
        ballast.flush();
}

}  // namespace

// The numbers rows carry are noted before the damage, because afterwards the lost rows cannot be
// asked. The repaired file is then judged three ways: no row is without its record, the message
// agrees with the placeholders found, and a new patient and claim meet no old row.
TEST_F(RepairTest, EveryNumberRowsStillCarryHasARecordAndNewPatientsAndClaimsTakeNumbersNothingCarries)
{
    const QString file = path(QStringLiteral("medical.mdb"));
    const struct {
        const char* what;
        std::function<QByteArray()> mark;  // bytes the page holds; empty: the page in the middle of the file
        std::optional<bool> patientsLost, claimsLost;  // whether placeholders are made; none: whatever the page held
    } cases[] = {
        {"the last page of patients", [] { return PatientMark(kPatients); }, true, false},
        {"the last page of claims", [] { return ClaimMark(kClaims); }, false, true},
        {"the last page of service lines", [] { return ItemMark(2 * kClaims); }, false, false},
        {"a page in the middle", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left its repaired database open as gMainDb, with its files in the same
        // folder.
        withoutDatabase();
        const QByteArray whole = officeDatabase(file);
        Carried before;
        {
            auto db = dao::Database::Open(file, false, true);
            before = CarriedBy(*db);
            db->Close();
        }
        const int pageSize = PageSizeOf(whole);
        // A mark that is not found gives -1, and -1 / pageSize is 0. The check for a page above 0
        // thus catches a missing mark as well as the file's first page.
        const qint64 page = c.mark ? whole.indexOf(c.mark()) / pageSize : whole.size() / 2 / pageSize;
        ASSERT_GT(page, 0);
        const QString told = repairedPast(file, page, pageSize);
        ASSERT_TRUE(gMainDb);
        dao::Database& db = *gMainDb;

        // No row carries a number without its record.
        for (const char* orphans :
             {"Select Count(*) From claims As C Left Join patients As P On P.PatientID = C.PatientID Where C.PatientID > 0 "
              "And P.PatientID Is Null",
              "Select Count(*) From appointments As A Left Join patients As P On P.PatientID = A.PatientID Where "
              "A.PatientID > 0 And P.PatientID Is Null",
              "Select Count(*) From patientprofiles As R Left Join patients As P On P.PatientID = R.PatientID Where "
              "P.PatientID Is Null",
              "Select Count(*) From items As I Left Join claims As C On C.ClaimID = I.ClaimID Where C.ClaimID Is Null"})
            EXPECT_EQ(CountOf(db, QString::fromLatin1(orphans)), 0) << orphans;

        // The placeholders: named as lost, under numbers the office had; a
        // claim's own account, patient and provider, and never a claim that
        // waits to be submitted.
        const long lostPatients = CountOf(db, QStringLiteral("Select Count(*) From patients Where LName = ?"),
                                          {LostInRepairName()});
        const long lostClaims = CountOf(db, QStringLiteral("Select Count(*) From claims Where LName = ?"),
                                        {LostInRepairName()});
        // Where the case leaves it open, value_or supplies the very value it is compared with, so
        // the check passes either way.
        EXPECT_EQ(lostPatients > 0, c.patientsLost.value_or(lostPatients > 0)) << lostPatients;
        EXPECT_EQ(lostClaims > 0, c.claimsLost.value_or(lostClaims > 0)) << lostClaims;
        // With one page lost the indexes name every lost row: each number is back.
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From patients")), kPatients);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims")), kClaims);
        // The message counts lost patients that rows still refer to apart from those nothing
        // refers to, so the placeholders are split here by what was noted before the damage.
        long carriedLost = 0;
        {
            auto lost = db.OpenRecordset(QStringLiteral("Select PatientID From patients Where LName = ?"),
                                         {LostInRepairName()}, dao::dbOpenSnapshot);
            for (; !lost->EOF_(); lost->MoveNext())
                carriedLost += before.patients.contains(lost->Fields(0).toLongLong()) ? 1 : 0;
        }
        if (carriedLost > 0) {
            EXPECT_TRUE(told.contains(QStringLiteral("named \"(lost in repair)\", so that no new patient or claim takes "
                                                     "those numbers:\r\n%1 patients, for ")
                                          .arg(carriedLost)))
                << told.toStdString();
        }
        if (lostPatients > carriedLost) {
            EXPECT_TRUE(told.contains(QStringLiteral("\r\n%1 patients that nothing refers to")
                                          .arg(lostPatients - carriedLost)))
                << told.toStdString();
        }
        // The damage is one page and a page belongs to one table. When claims are lost their
        // service lines are therefore still there, two for each.
        if (lostClaims > 0) {
            const long lines = CountOf(db, QStringLiteral("Select Count(*) From items As I Inner Join claims As C On "
                                                          "C.ClaimID = I.ClaimID Where C.LName = ?"),
                                       {LostInRepairName()});
            EXPECT_EQ(lines, 2 * lostClaims);
            EXPECT_TRUE(told.contains(QStringLiteral("\r\n%1 claims, for %2 service lines.\r\n").arg(lostClaims).arg(lines)))
                << told.toStdString();
        }
        if (lostPatients == 0 && lostClaims == 0) {
            EXPECT_FALSE(told.contains(QLatin1String("placeholder"))) << told.toStdString();
        }
        // A kept claim that lost service lines shows in no list where it lost
        // them all: the office is told which to enter again.
        {
            long short_ = 0;
            // Counting I.ItemID, which is null where the left join found no line, gives 0 for a
            // claim that lost both. Count(*) would give 1 for it.
            auto kept = db.OpenRecordset(QStringLiteral("Select C.AcctNum, Count(I.ItemID) From claims As C Left Join items "
                                                        "As I On I.ClaimID = C.ClaimID Where C.LName <> ? And C.ClaimID "
                                                        "<= ? Group By C.AcctNum"),
                                         {LostInRepairName(), kClaims}, dao::dbOpenSnapshot);
            for (; !kept->EOF_(); kept->MoveNext())
                if (kept->Fields(1).toInt() < 2 && short_++ < 20) {
                    // short_ goes on counting every claim with fewer than two lines, but the
                    // message is searched only for the first 20 accounts.
                    EXPECT_TRUE(told.contains(QStringLiteral("\r\nAccount ") + kept->Fields(0).toString() + QStringLiteral(" (")))
                        << kept->Fields(0).toString().toStdString();
                }
            kept->Close();
            EXPECT_EQ(short_ > 0, told.contains(QLatin1String("Service lines of these claims could not be read")))
                << told.toStdString();
            // Made a std::string so that the texts are compared; two char pointers would compare
            // by address.
            if (c.what == std::string("the last page of service lines")) {
                EXPECT_GT(short_, 0);
            }
        }
        auto rs = db.OpenRecordset(QStringLiteral("Select ClaimID, AcctNum, PatientID, DoctorID, BatchID From claims "
                                                  "Where LName = ?"),
                                   {LostInRepairName()}, dao::dbOpenSnapshot);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const qint64 id = rs->Fields(0).toLongLong();
            SCOPED_TRACE(id);
            // Asked first, because stored[id] would quietly add an empty claim under an unknown
            // number.
            ASSERT_TRUE(stored.count(id));
            const StoredClaim& s = stored[id];
            EXPECT_EQ(rs->Fields(1).toString(), s.account);
            EXPECT_EQ(rs->Fields(2).toLongLong(), s.patient);
            EXPECT_EQ(rs->Fields(3).toString(), s.doctor);
            // Twelve zeros are not expected back: the placeholder's batch is empty, so it does not
            // look like a claim still to be sent. A null field reads as an empty text here.
            EXPECT_EQ(rs->Fields(4).toString(), s.batch == QLatin1String("000000000000") ? QString() : s.batch);
            // A late remittance for the lost account finds this claim alone.
            EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims Where AcctNum = ?"), {s.account}), 1);
        }
        rs->Close();
        auto patients = db.OpenRecordset(QStringLiteral("Select PatientID From patients Where LName = ?"),
                                         {LostInRepairName()}, dao::dbOpenSnapshot);
        for (; !patients->EOF_(); patients->MoveNext()) {
            const qint64 id = patients->Fields(0).toLongLong();
            EXPECT_TRUE(id >= 1 && id <= kPatients) << id;
        }
        patients->Close();

        // A patient and a claim saved the program's way inherit nothing.
        const long patient = InsertUnderNextPatientID([](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Newcomb')"),
                             {qlonglong(id)}, dao::dbFailOnError);
        });
        EXPECT_FALSE(before.patients.contains(patient)) << patient;
        // A failure to store is reported in the result, with its reason in error, which is printed
        // when the check fails.
        const ClaimWriteResult claim = WriteClaim(db, NewClaim(patient));
        ASSERT_TRUE(claim.stored) << (claim.error ? claim.error->description().toStdString() : std::string());
        EXPECT_FALSE(before.claims.contains(claim.claimId)) << claim.claimId;
        // The result holds the account as a number, while rows hold it as text of eight places:
        // 40501 is looked up as "00040501".
        const QString account = QString::number(claim.acctNum).rightJustified(8, QLatin1Char('0'));
        EXPECT_FALSE(before.accounts.contains(account)) << account.toStdString();
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims Where PatientID = ?"), {qlonglong(patient)}), 1);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From appointments Where PatientID = ?"), {qlonglong(patient)}),
                  0);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From items Where ClaimID = ?"), {claim.claimId}), 1);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims Where AcctNum = ?"), {account}), 1);
    }
}

// Here the indexes are left whole and two table pages go, one of patients and one of claims. The
// lost numbers can then be known from index entries alone, and a new number must still come out
// above them.
TEST_F(RepairTest, NumbersOnlyTheIndexesStillNameKeepTheirPlaceholdersSoNewPatientsAndClaimsTakeHigherOnes)
{
    // The lost pages hold the newest patients, whom nothing refers to yet,
    // and claims without a line: no row carries their numbers.
    constexpr int kNewest = 40, kWithoutLines = 30;
    const QString file = path(QStringLiteral("medical.mdb"));
    const QByteArray whole = officeDatabase(file, kNewest, kWithoutLines);
    const int pageSize = PageSizeOf(whole);
    // The highest numbers are 640 and 530. Their marks lead to the last page of each table.
    const qint64 patientsPage = whole.indexOf(PatientMark(kPatients + kNewest)) / pageSize;
    const qint64 claimsPage = whole.indexOf(ClaimMark(kClaims + kWithoutLines)) / pageSize;
    ASSERT_GT(patientsPage, 0);
    ASSERT_GT(claimsPage, 0);
    ASSERT_NE(patientsPage, claimsPage);
    OverwritePage(file, patientsPage, pageSize);
    OverwritePage(file, claimsPage, pageSize);
    const QString told = repairedAtStart();
    ASSERT_TRUE(gMainDb);
    dao::Database& db = *gMainDb;
    // Every number the office had is there again, as itself or as a placeholder.
    EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From patients")), kPatients + kNewest);
    EXPECT_EQ(CountOf(db, QStringLiteral("Select Max(PatientID) From patients")), kPatients + kNewest);
    EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims")), kClaims + kWithoutLines);
    EXPECT_EQ(CountOf(db, QStringLiteral("Select Max(ClaimID) From claims")), kClaims + kWithoutLines);
    // The page may hold some of the first 600 patients too, whom rows do refer to. The condition
    // on PatientID leaves just the newest ones, which the message counts separately; claims are
    // split the same way at 500.
    const long newestLost =
        CountOf(db, QStringLiteral("Select Count(*) From patients Where LName = ? And PatientID > ?"),
                {LostInRepairName(), kPatients});
    const long linelessLost = CountOf(db, QStringLiteral("Select Count(*) From claims Where LName = ? And ClaimID > ?"),
                                      {LostInRepairName(), kClaims});
    ASSERT_GT(newestLost, 0);
    ASSERT_GT(linelessLost, 0);
    // What the traces told of them is kept, for the office to find the chart.
    auto patients = db.OpenRecordset(QStringLiteral("Select PatientID, FName, HealthNum From patients Where LName = ? "
                                                    "And PatientID > ?"),
                                     {LostInRepairName(), kPatients}, dao::dbOpenSnapshot);
    for (; !patients->EOF_(); patients->MoveNext()) {
        const int id = patients->Fields(0).toInt();
        // The last name is taken by the placeholder's own text, so the traced name moves into
        // FName as a whole: "Name601, Ida" for patient 601.
        EXPECT_EQ(patients->Fields(1).toString(), QStringLiteral("Name%1, Ida").arg(id));
        EXPECT_EQ(patients->Fields(2).toString(), HealthNumberOf(id));
    }
    patients->Close();
    auto claims = db.OpenRecordset(QStringLiteral("Select ClaimID, AcctNum, PatientID, DoctorID, BatchID From claims "
                                                  "Where LName = ? And ClaimID > ?"),
                                   {LostInRepairName(), kClaims}, dao::dbOpenSnapshot);
    for (; !claims->EOF_(); claims->MoveNext()) {
        const qint64 id = claims->Fields(0).toLongLong();
        EXPECT_EQ(claims->Fields(1).toString(), Account(id));
        EXPECT_EQ(claims->Fields(2).toLongLong(), 1);
        EXPECT_EQ(claims->Fields(3).toString(), QStringLiteral("D1"));
        // Unlike the check in the first test, this one tells a null batch from an empty text.
        EXPECT_TRUE(claims->Fields(4).isNull());
    }
    claims->Close();
    EXPECT_TRUE(told.contains(QStringLiteral("\r\n%1 patients that nothing refers to, known from the damaged file's "
                                             "indexes.").arg(newestLost)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\r\n%1 claims without a service line, known from the damaged file's "
                                             "indexes.").arg(linelessLost)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("The patient window finds the placeholder patients by the last name "
                                             "\"(lost in repair)\"")))
        << told.toStdString();

    // A patient and a claim saved the program's way take numbers above every lost one.
    const long patient = InsertUnderNextPatientID([](long id) {
        gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Newcomb')"),
                         {qlonglong(id)}, dao::dbFailOnError);
    });
    // 600 + 40 + 1 = 641: the placeholders hold the numbers up to 640, so the count goes on as if
    // nothing had been lost.
    EXPECT_EQ(patient, kPatients + kNewest + 1);
    const ClaimWriteResult claim = WriteClaim(db, NewClaim(patient));
    ASSERT_TRUE(claim.stored) << (claim.error ? claim.error->description().toStdString() : std::string());
    EXPECT_EQ(claim.claimId, kClaims + kWithoutLines + 1);
    // The highest account was 530 + 40000 = 40530, so an account worked out from the surviving
    // claims alone could repeat a lost one.
    EXPECT_GT(claim.acctNum, kClaims + kWithoutLines + kAccountOffset);
}

// Rows that name a missing record are not proof that the damage took it. Each case deletes records
// first, damages a page afterwards, and expects the deleted ones to stay gone while the ones from
// the page come back.
TEST_F(RepairTest, ARecordGoneBeforeTheDamageGetsNoPlaceholderThoughRowsStillNameIt)
{
    // Gone before the damage, though rows still name them: claim 5 (its
    // service lines left behind), patient 3 (claims and appointments bill
    // him) and invoice 9 (claim 1's list names it).
    const QString file = path(QStringLiteral("medical.mdb"));
    const struct {
        const char* what;
        QByteArray mark;  // bytes the damaged page holds
    } cases[] = {
        {"the last page of patients", PatientMark(kPatients)},
        {"the last page of claims", ClaimMark(kClaims)},
        {"the last page of service lines", ItemMark(2 * kClaims)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withoutDatabase();
        officeDatabase(file);
        {
            auto db = dao::Database::Open(file);
            db->Execute(QStringLiteral("Delete From claims Where ClaimID = 5"), dao::dbFailOnError);
            // Claim 86 still names this patient: 86 * 7 % 600 + 1 = 3.
            db->Execute(QStringLiteral("Delete From patients Where PatientID = 3"), dao::dbFailOnError);
            // The list of invoices in a claim ends each number with "!". No invoice 9 was ever
            // stored, and the table is expected to stay empty.
            db->Execute(QStringLiteral("Update claims Set InvoiceNum = '9!' Where ClaimID = 1"), dao::dbFailOnError);
            db->Close();
        }
        // Read again after the changes, as the deletes may have moved rows; the image from
        // officeDatabase could point to the wrong page.
        const QByteArray whole = readFile(file);
        const int pageSize = PageSizeOf(whole);
        const qint64 page = whole.indexOf(c.mark) / pageSize;
        ASSERT_GT(page, 0);
        const QString told = repairedPast(file, page, pageSize);
        ASSERT_TRUE(gMainDb);
        dao::Database& db = *gMainDb;
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims Where ClaimID = 5")), 0);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From patients Where PatientID = 3")), 0);
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From Invoices")), 0);
        // What the damaged page held is kept by its placeholders all the same.
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From patients")), kPatients - 1);
        // The counts fall short by the one deleted record each, 599 and 499, which shows both that
        // it stayed away and that nothing else is missing.
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From claims")), kClaims - 1);
        EXPECT_FALSE(told.contains(QLatin1String(" invoice"))) << told.toStdString();
    }
}

// This takes away the traces the other tests leave. All index pages naming a lost row are spoiled
// with the table's page, so the repair can go by the count of rows at best, and in two of the
// cases not even by that.
TEST_F(RepairTest, NumbersOfLostRowsThatNothingNamesAreNeverTakenAgain)
{
    // The last page of a table lost, holding the newest patients (or claims
    // without a line), and with it every index entry that names its rows:
    // nothing in the repaired file tells their numbers.
    constexpr int kNewest = 40, kWithoutLines = 30;
    const QString file = path(QStringLiteral("medical.mdb"));
    const struct {
        const char* what;
        const char* table;
        bool counted;  // whether the damaged file still counts the table's rows
    } cases[] = {
        {"the newest patients", "patients", true},
        {"the newest patients, not counted", "patients", false},
        {"claims without a line", "claims", true},
        {"claims without a line, not counted", "claims", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        withoutDatabase();
        // The cases before stored the same claims; the map starts empty so that it holds what this
        // office has.
        stored.clear();
        const QByteArray whole = officeDatabase(file, kNewest, kWithoutLines);
        const bool patients = QByteArray(c.table) == "patients";
        const int pageSize = PageSizeOf(whole);
        const int highest = patients ? kPatients + kNewest : kClaims + kWithoutLines;
        const auto markOf = [&](int id) { return patients ? PatientMark(id) : ClaimMark(id); };
        const qint64 page = whole.indexOf(markOf(highest)) / pageSize;
        ASSERT_GT(page, 0);
        QSet<qint64> lost;
        // Every number whose mark lies on the chosen page will be lost with it, older ones that
        // rows still refer to included.
        for (int id = 1; id <= highest; ++id)
            if (whole.indexOf(markOf(id)) / pageSize == page)
                lost.insert(id);
        std::set<qint64> pages{page};
        // The walk uses the whole image and has to come before any overwriting. merge moves the
        // pages over, and a page that is already there is not doubled.
        for (const qint64 root : IndexRoots(file, c.table))
            pages.merge(IndexPagesNaming(whole, pageSize, root, lost));
        // More than two means the table's page and at least two index pages, so the case really
        // damages the indexes.
        ASSERT_GT(pages.size(), 2u);
        Carried before;
        {
            auto db = dao::Database::Open(file, false, true);
            before = CarriedBy(*db);
            db->Close();
        }
        for (const qint64 p : pages) {
            OverwritePage(file, p, pageSize);
            // OverwritePage leaves the first 8 bytes, where the number of cells stands. Spoiling
            // them as well is what makes the two "not counted" cases differ from the counted ones.
            if (!c.counted) {  // the pages' heads too: the engine no longer counts their rows
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(p * pageSize));
                f.write(QByteArray(8, '\xff'));
            }
        }
        const QString told = repairedAtStart();
        ASSERT_TRUE(gMainDb);
        dao::Database& db = *gMainDb;
        ASSERT_TRUE(told.startsWith(QStringLiteral("Your database was repaired"))) << told.toStdString();
        // The indexes told nothing: no placeholder holds a traced name or account.
        EXPECT_EQ(CountOf(db, QStringLiteral("Select Count(*) From patients Where LName = ? And FName Is Not Null"),
                          {LostInRepairName()}),
                  0);
        // Placeholders are left out by their name, so this is the number of records that survived.
        // The message is held to the same number, not to a total with placeholders in it.
        const long kept = CountOf(db, patients ? QStringLiteral("Select Count(*) From patients Where LName <> ?")
                                               : QStringLiteral("Select Count(*) From claims Where LName <> ?"),
                                  {LostInRepairName()});
        EXPECT_EQ(kept, highest - lost.size());
        const QString countLine = patients ? QStringLiteral("Patients: ") : QStringLiteral("Claims: ");
        EXPECT_TRUE(told.contains(countLine + (c.counted ? QString::number(highest) : QStringLiteral("could not be counted")) +
                                  QStringLiteral(" before the repair, %1 after.\r\n").arg(kept)))
            << told.toStdString();

        // A patient and a claim saved the program's way take numbers above
        // every number the damaged file held.
        const long patient = InsertUnderNextPatientID([](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (?, 'Newcomb')"),
                             {qlonglong(id)}, dao::dbFailOnError);
        });
        EXPECT_GT(patient, kPatients + kNewest);
        const ClaimWriteResult claim = WriteClaim(db, NewClaim(patient));
        ASSERT_TRUE(claim.stored) << (claim.error ? claim.error->description().toStdString() : std::string());
        EXPECT_GT(claim.claimId, kClaims + kWithoutLines);
        EXPECT_GT(claim.acctNum, kClaims + kWithoutLines + kAccountOffset);

        // And the message says which numbers were kept for them.
        const qint64 next = patients ? patient : claim.claimId;
        // Lost numbers that rows still carry get placeholders of their own. Just the remaining
        // ones are covered by the single placeholder at the floor, and those are what its line
        // counts.
        long unnamed = 0;
        for (const qint64 id : lost)
            unnamed += (patients ? before.patients : before.claims).contains(id) ? 0 : 1;
        ASSERT_GT(unnamed, 0);
        const QString many = patients ? QStringLiteral("patients") : QStringLiteral("claims");
        // The set has no order, so the smallest lost number is searched for; the message names it
        // as the start of the unread stretch.
        const QString from = QStringLiteral(" numbered from %1 on could not be read, ").arg(*std::min_element(lost.begin(), lost.end()));
        // A placeholder claim at the floor holds an account as well, directly below the one the
        // new claim took. Patients have none, so the text is empty for them.
        const QString account =
            patients ? QString()
                     : QStringLiteral(", account %1,").arg(QString::number(claim.acctNum - 1).rightJustified(8, QLatin1Char('0')));
        // The line has two forms: with the count of the lost, or with the table's name in front
        // when they could not be counted. The placeholder stands one below the number the new
        // record got, so next - 1 is checked against what the program really handed out.
        const QString floor = (c.counted ? QStringLiteral("\r\n%1 %2").arg(unnamed).arg(many) + from +
                                                QStringLiteral("and nothing else names them: ")
                                          : QStringLiteral("\r\n") + many.left(1).toUpper() + many.mid(1) + from +
                                                QStringLiteral("and how many could not be told: ")) +
                              QStringLiteral("a placeholder numbered %1%2 keeps their numbers, so that new %3 are "
                                             "numbered from %4 on.\r\n")
                                  .arg(next - 1)
                                  .arg(account, many)
                                  .arg(next);
        EXPECT_TRUE(told.contains(floor)) << told.toStdString() << "\n" << floor.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Please re-enter what they held from the charts.")));
        // The other table lost nothing: its numbers go on.
        if (patients) {
            // The floor applies to the damaged table alone. The other goes on without a gap, at
            // 531 for claims or 641 for patients.
            EXPECT_EQ(claim.claimId, kClaims + kWithoutLines + 1);
        } else {
            EXPECT_EQ(patient, kPatients + kNewest + 1);
        }
    }
}

// MakePlaceholders is called directly with no traces, so it has just the rows to go by. A made-up
// account must not be one that another claim bills under, or a remittance could meet two claims.
TEST_F(RepairTest, APlaceholderClaimWithoutTracesTakesItsClaimNumberAsItsAccountUnlessAnotherClaimHasIt)
{
    // Service lines of claims the file no longer holds, and nothing the
    // damaged file's indexes could tell of them.
    const QString file = path(QStringLiteral("medical.mdb"));
    officeDatabase(file);
    auto db = dao::Database::Open(file);
    // Claims 499 and 500 go, and their four service lines stay. With the line for 70000499 below
    // that makes 5 lines under 3 missing claims, the numbers expected of the result.
    db->Execute(QStringLiteral("Delete From claims Where ClaimID >= 499"), dao::dbFailOnError);
    db->Execute(QStringLiteral("Insert Into items (ClaimID, ItemID) Values (70000499, 1)"), dao::dbFailOnError);
    db->Execute(QStringLiteral("Insert Into appointments (AppID, PatientID) Values (9000, 0)"), dao::dbFailOnError);
    // A claim that bills under the number lost claim 500 would take.
    db->Execute(QStringLiteral("Update claims Set AcctNum = '00000500' Where ClaimID = 1"), dao::dbFailOnError);
    const Placeholders made = MakePlaceholders(*db, {});
    EXPECT_EQ(made.claims, 3);
    EXPECT_EQ(made.patients, 0);  // 0 in the book is no patient
    // Holds, for each table, how many of its rows needed a placeholder claim.
    EXPECT_EQ(made.claimRows, (std::map<QString, long>{{QStringLiteral("items"), 5}}));
    EXPECT_EQ(PlaceholdersInWords(made),
              QStringLiteral("Records that could not be read now have placeholders under their numbers, named \"(lost "
                             "in repair)\", so that no new patient or claim takes those numbers:\r\n3 claims, for 5 "
                             "service lines.\r\nThe claim window's Outstanding and Rejected lists show the open and "
                             "rejected service lines of the placeholder claims; they are never sent to the ministry."
                             "\r\nPlease re-enter what they held from the charts."));
    // These two numbers are free as accounts: "00000499" after padding, and "70000499", which
    // fills the eight places by itself.
    for (const qint64 id : {499, 70000499})
        EXPECT_EQ(TextOf(*db, QStringLiteral("Select AcctNum From claims Where ClaimID = ? And PatientID Is Null And "
                                             "DoctorID Is Null And BatchID Is Null And ACFlag = True"),
                         {id}),
                  QString::number(id).rightJustified(8, QLatin1Char('0')));
    EXPECT_EQ(CountOf(*db, QStringLiteral("Select Count(*) From claims Where ClaimID = 500 And AcctNum Is Null"), {}), 1)
        << "a number another claim bills under is not taken twice";
    // One claim still has the account, the one that held it before, so the placeholder for 500 was
    // left without.
    EXPECT_EQ(CountOf(*db, QStringLiteral("Select Count(*) From claims Where AcctNum = '00000500'"), {}), 1);
    // Made once: the numbers now have their records.
    EXPECT_FALSE(MakePlaceholders(*db, {}).any());
    db->Close();
}

// Claims name their invoices in a text list, so the lost number has to be read out of it. Without
// a record for 2 the next invoice would become 2 and claims 1 and 2 would seem to belong to it.
TEST_F(RepairTest, AnInvoiceThatClaimsStillNameGetsAPlaceholderSoANewInvoiceNeverTakesItsClaims)
{
    // Invoice 2, the highest, lost: claims 1 and 2 still name it in their lists.
    const QString file = path(QStringLiteral("medical.mdb"));
    officeDatabase(file);
    auto db = dao::Database::Open(file);
    db->Execute(QStringLiteral("Insert Into Invoices (ID, InvoiceNum) Values (1, 'ABC261201090000')"), dao::dbFailOnError);
    db->Execute(QStringLiteral("Update claims Set InvoiceNum = '1!2!' Where ClaimID = 1"), dao::dbFailOnError);
    db->Execute(QStringLiteral("Update claims Set InvoiceNum = '2!' Where ClaimID = 2"), dao::dbFailOnError);
    // Claim 3 names invoice 1, whose record exists, so it must not count among the claims of the
    // lost one.
    db->Execute(QStringLiteral("Update claims Set InvoiceNum = '1!' Where ClaimID = 3"), dao::dbFailOnError);
    const Placeholders made = MakePlaceholders(*db, {});
    EXPECT_EQ(made.invoices, 1);
    // Claim 1 counts although its list also names an invoice that is still there.
    EXPECT_EQ(made.invoiceClaims, 2);
    EXPECT_TRUE(PlaceholdersInWords(made).endsWith(QStringLiteral(" numbers:\r\n1 invoice, for 2 claims.")))
        << PlaceholdersInWords(made).toStdString();
    // The number follows the placeholder's name, "(lost in repair) 2", so two lost invoices would
    // not share one text.
    EXPECT_EQ(TextOf(*db, QStringLiteral("Select InvoiceNum From Invoices Where ID = ?"), {2}),
              LostInRepairName() + QStringLiteral(" 2"));
    // The next invoice, made the program's way, takes a number no claim names.
    const invoices::InvoiceRecord next =
        invoices::RecordInvoice(*db, QString(), std::nullopt, QDateTime(QDate(2026, 12, 17), QTime(10, 0)), {4});
    EXPECT_EQ(next.id, 3);
    EXPECT_FALSE(MakePlaceholders(*db, {}).any());
    db->Close();
}

// The salvage's findings are handed to MakePlaceholders as plain values, so each case can set the
// unread range, the earlier count and the limit by itself. The result is checked by the numbers
// the program then gives out as well as by the words.
TEST_F(RepairTest, TheFloorOfLostNumbersLiesWhereNewPatientsAndInvoicesAreNumbered)
{
    // What the salvage left: the office's patients 1 to 600 and invoices 1 to
    // 5, and what it could not read.
    constexpr qint64 kEnd = std::numeric_limits<qint64>::max();
    const struct {
        const char* what;
        // Put into gNextIDUnder. Patients numbered at or above it do not push up the next number
        // while there is room below: with 1000 and a patient 900000 the next is 601, or 701 above
        // a floor. With 650 the placeholder takes 649, the last number below, and the next one is
        // 900001.
        long nextIdUnder;
        bool imported;  // a patient numbered 900000 kept as well
        // For each table the ranges of numbers that could not be read, kEnd meaning an open end,
        // followed by the highest number the table still holds. A range below that number needs no
        // floor, as new records are numbered above it anyway.
        dao::UnreadTables unread;
        // Patients, claims and invoices counted before the repair, -1 where that failed. With 640
        // before and 600 kept, 40 are lost and the floor goes to 700; uncounted, it goes to 2000.
        // With 600 before and 600 kept nothing is lost, and no floor is made.
        OfficeCounts before;
        // One above the floor, or one above the highest number in use where no floor is made: 601
        // and 6 for an office that lost nothing.
        long nextPatient, nextInvoice;
        const char* told;  // the line of the floor; "" for none
    } cases[] = {
        {"the patients' end lost", 0, false, {{"patients", {{{601, kEnd}}, 600}}}, {640, 500, 5}, 701, 6,
         "40 patients numbered from 601 on could not be read, and nothing else names them: a placeholder numbered 700 "
         "keeps their numbers, so that new patients are numbered from 701 on."},
        {"the patients' end lost, not counted", 0, false, {{"patients", {{{601, kEnd}}, 600}}}, {-1, 500, 5}, 2001, 6,
         "Patients numbered from 601 on could not be read, and how many could not be told: a placeholder numbered 2000 "
         "keeps their numbers, so that new patients are numbered from 2001 on."},
        {"every patient lost at the end counted as kept", 0, false, {{"patients", {{{601, kEnd}}, 600}}},
         {600, 500, 5}, 601, 6, ""},
        {"patients lost below the highest", 0, false, {{"patients", {{{300, 340}}, 600}}}, {640, 500, 5}, 601, 6, ""},
        {"lost below the setting's limit", 1000, true, {{"patients", {{{601, 899999}}, 900000}}}, {641, 500, 5}, 701, 6,
         "40 patients numbered from 601 on could not be read, and nothing else names them: a placeholder numbered 700 "
         "keeps their numbers, so that new patients are numbered from 701 on."},
        {"lost up to the setting's limit", 650, true, {{"patients", {{{601, 899999}}, 900000}}}, {641, 500, 5}, 900001,
         6,
         "40 patients numbered from 601 on could not be read, and nothing else names them: a placeholder numbered 649 "
         "keeps their numbers, so that new patients are numbered from 900001 on."},
        {"lost above the setting's limit", 1000, true, {{"patients", {{{900001, kEnd}}, 900000}}}, {641, 500, 5}, 601,
         6, ""},
        {"the invoices' end lost", 0, false, {{"Invoices", {{{6, kEnd}}, 5}}}, {600, 500, 9}, 601, 101,
         "4 invoices could not be read, and nothing else names them: a placeholder numbered 100 keeps their numbers, "
         "so that new invoices are numbered from 101 on."},
        {"the invoices' end lost, not counted", 0, false, {{"Invoices", {{{6, kEnd}}, 5}}}, {600, 500, -1}, 601, 2001,
         "Invoices could not be read, and how many could not be told: a placeholder numbered 2000 keeps their "
         "numbers, so that new invoices are numbered from 2001 on."},
        {"invoices lost below the last read", 0, false, {{"Invoices", {{{2, 3}}, 5}}}, {600, 500, 9}, 601, 6, ""},
    };
    const QString file = path(QStringLiteral("medical.mdb"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new file, since the one before left placeholders and an invoice
        // in its own.
        officeDatabase(file);
        // NextPatientID is given no database, so the file is opened as the program's own.
        gMainDb = dao::Database::Open(file);
        dao::Database& db = *gMainDb;
        for (int id = 1; id <= 5; ++id)
            db.Execute(QStringLiteral("Insert Into Invoices (ID, InvoiceNum) Values (?, ?)"),
                       {id, QStringLiteral("ABC%1").arg(id)}, dao::dbFailOnError);
        if (c.imported)
            db.Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (900000, 'Imported')"),
                       dao::dbFailOnError);
        // Set before both calls that depend on it, the placement of the floor and the choice of
        // the next number.
        gNextIDUnder = c.nextIdUnder;
        const Placeholders made = MakePlaceholders(db, {}, c.unread, c.before);
        const QString words = PlaceholdersInWords(made);
        if (*c.told) {
            EXPECT_TRUE(words.contains(QStringLiteral("\r\n") + QString::fromLatin1(c.told))) << words.toStdString();
        } else {
            // Where no line is expected, no other kind of placeholder may have been made either.
            EXPECT_FALSE(made.any()) << words.toStdString();
        }
        EXPECT_EQ(NextPatientID(), c.nextPatient);
        EXPECT_EQ(invoices::RecordInvoice(db, QString(), std::nullopt, QDateTime(QDate(2024, 3, 5), QTime(10, 0)), {1}).id,
                  c.nextInvoice);
        // Closed before the next round removes and replaces the file.
        CloseMainDatabase();
    }
}

// Each case runs in a child with a small file system of its own, and the child sends back what it
// saw as plain values. The checks are made in the parent, where a failure reaches the test's
// report.
TEST_F(RepairTest, OnADiskWithTooLittleRoomTheRepairSaysWhyAndTheDamagedFileStaysInUse)
{
    // A damaged database, the repair offered at start, on disks of a few sizes.
    const QString file = path(QStringLiteral("medical.mdb"));
    const QByteArray whole = officeDatabase(file);
    const int pageSize = PageSizeOf(whole);
    OverwritePage(file, whole.indexOf(ClaimMark(kClaims)) / pageSize, pageSize);
    // Kept in memory, since each small disk starts empty and gets the same damaged bytes, and
    // since the file is compared with them afterwards.
    const QByteArray damaged = readFile(file);
    QFile::remove(file);
    const qint64 size = damaged.size();
    const qint64 needed = RepairRoomNeeded(size);
    // Sizes below 1 MB are written without decimals and larger ones with one. This has to match
    // the way the message words them.
    const auto inWords = [](qint64 bytes) {
        return QLocale::system().formattedDataSize(bytes, bytes < (1 << 20) ? 0 : 1, QLocale::DataSizeTraditionalFormat);
    };
    lastSessionUnfinished();
    const QString disk = path(QStringLiteral("disk"));
    const struct {
        const char* what;
        qint64 free;        // the room the disk has beside the file
        // The repair needs room for a copy and a new file. Starting with 1.5 sizes free is refused
        // beforehand. Falling to 1.5 sizes as the copy starts lets the copy through and leaves
        // half a size for the new file, which fails; falling to half a size makes the copy itself
        // fail.
        qint64 leftAtCopy;  // the room left once another program filled the disk as the copy starts; -1: nothing fills it
        const char* why;    // "" for repaired
    } cases[] = {
        {"half the file's size free", size / 2, -1, "The disk has too little free room for the repair: it needs about "},
        {"room for the copy, not for the new file", size * 3 / 2, -1,
         "The disk has too little free room for the repair: it needs about "},
        {"room enough", needed + 256 * 1024, -1, ""},
        {"the disk filled during the repair, past the copy", needed + 256 * 1024, size * 3 / 2,
         "What could be read of it could not be written into the new file: No space left on device"},
        {"the disk filled during the repair, before the copy", needed + 256 * 1024, size / 2,
         "It could not be copied for the repair: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The disk has the file's size plus the wanted free room, so that free is what remains
        // once the file lies on it.
        const SmallDiskRun run = OnSmallDisk(disk, size + c.free, [&] {
            QVariantMap r;
            const QString folder = disk + QLatin1Char('/');
            {
                QFile out(folder + QStringLiteral("medical.mdb"));
                if (!out.open(QIODevice::WriteOnly) || out.write(damaged) != damaged.size())
                    return QVariantMap{{QStringLiteral("raised"), QStringLiteral("the database could not be put there")}};
            }
            // This changes the child's own environment, so the parent goes on with the test's
            // folder.
            qputenv("CORVANTILE_HOME", folder.toUtf8());
            gDbPath = folder;
            gMainDb = dao::Database::Open(folder + QStringLiteral("medical.mdb"));
            // Measured before the repair starts, because the message has to name this same number.
            r[QStringLiteral("free")] = FreeOn(disk);
            FileStepGate gate;
            gate.onStep([&](const QString& step) {
                // The disk is filled at this step and not earlier: the check of the free room has
                // passed by then, and it is the writing that fails.
                if (c.leftAtCopy >= 0 && step == QLatin1String("Copy medical.mdb"))
                    FillLeaving(disk, c.leftAtCopy);
            });
            ScriptedDialogs dialogs;
            dialogs.answer(vbYes);
            CheckDatabaseAtStartup();
            QStringList texts;
            for (const AskedDialog& asked : dialogs.asked())
                texts << asked.text;
            r[QStringLiteral("texts")] = texts;
            // The name is taken before the database is closed, to see which file the program went
            // on with.
            r[QStringLiteral("open")] = gMainDb ? gMainDb->Name() : QString();
            CloseMainDatabase();
            // Compared after closing, byte for byte, so a single changed byte would show.
            r[QStringLiteral("asItWas")] = readFile(folder + QStringLiteral("medical.mdb")) == damaged;
            // Hidden files are listed too, so a half-written copy left behind under such a name
            // would be seen. The ballast is the test's own and is taken out.
            QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            files.removeAll(QStringLiteral("ballast"));
            r[QStringLiteral("files")] = files;
            return r;
        });
        // Only a refused namespace skips the test. Any other failure to set up the disk or the
        // child fails at the check below.
        if (!run.ran && run.why.startsWith(QLatin1String("unshare")))
            GTEST_SKIP() << "no disk of its own for the test: " << run.why.toStdString();
        ASSERT_TRUE(run.ran) << run.why.toStdString();
        const QVariantMap& r = run.result;
        ASSERT_FALSE(r.contains(QStringLiteral("raised"))) << r.value(QStringLiteral("raised")).toString().toStdString();
        const QStringList texts = r.value(QStringLiteral("texts")).toStringList();
        ASSERT_EQ(texts.size(), 2) << texts.join(QStringLiteral(" | ")).toStdString();
        const QString told = texts.last();
        EXPECT_EQ(r.value(QStringLiteral("open")).toString(), disk + QStringLiteral("/medical.mdb"));
        const QStringList files = r.value(QStringLiteral("files")).toStringList();
        if (!*c.why) {
            EXPECT_TRUE(told.startsWith(QStringLiteral("Your database was repaired into a new file"))) << told.toStdString();
            // The date in the name is the clock's from SetUp. Exactly these two files may remain;
            // a leftover of the work would be a third.
            EXPECT_EQ(files, (QStringList{QStringLiteral("medical-20240305-070809.mdb"), QStringLiteral("medical.mdb")}));
            continue;
        }
        EXPECT_TRUE(told.startsWith(QStringLiteral("Your database could not be repaired:\r\n") + QString::fromLatin1(c.why)))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String("tables are missing"))) << told.toStdString();
        // Only the refusal before the start names the sizes; the two failures during writing give
        // the system's error instead.
        if (QByteArray(c.why).startsWith("The disk")) {
            EXPECT_TRUE(told.contains(QStringLiteral("it needs about %1 free (twice the size of the database), and %2 are free.")
                                          .arg(inWords(needed), inWords(r.value(QStringLiteral("free")).toLongLong()))))
                << told.toStdString();
        }
        EXPECT_TRUE(told.contains(QStringLiteral("It is left as it was, and Corvantile goes on with it.")));
        EXPECT_TRUE(r.value(QStringLiteral("asItWas")).toBool());
        // The single name shows that the failed repair took its copy and its unfinished new file
        // away again.
        EXPECT_EQ(files, QStringList{QStringLiteral("medical.mdb")});
    }
}
