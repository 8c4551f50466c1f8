/*
 * Exchanges one-line text files with the health-card validation service and stores its answers in
 * the patients table. WriteHCVRequest builds a fixed-width line, writes it under a time-stamped
 * name and starts the wait. ReadHCVResponses, run by the main timers, goes through the response
 * folder and then its Archive, and TakeResponse parses each file, finds the patient and updates,
 * parks or leaves it. An applied response ends the wait through StopWaiting, deletes its file and,
 * when new, is shown to the user. The timers pointer and gHCVWaiting link the two directions, so
 * InstallHCVService has to run before polling or timed waits can work.
 */
#include "submission/modHCV.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/MainTimers.h"
#include "core/Validation.h"
#include "core/controls/Form.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "patients/swipe/SwipeMatching.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace {

// Becomes null by itself when the timers object is destroyed, which is why each use tests it
// first.
QPointer<MainTimers> gServiceTimers;

// A missing setting comes back empty, and the callers reading HO and HI then use their default
// folders.
QString GeneralSetting(const char* key)
{
    return GetSetting(gAppName, QStringLiteral("General"), QString::fromLatin1(key), QString());
}

bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

// The first patient with this health number, if any.
std::optional<QVariant> PatientWithHealthNum(const QString& healthNum, QVariant* checkDate = nullptr)
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID, HNCheckDate From patients Where HealthNum = ?"),
                                     {healthNum}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return std::nullopt;
    // Filled only when a patient is found; otherwise the caller's value stays as it was.
    if (checkDate)
        *checkDate = rs->Fields(1);
    return rs->Fields(0);
}

void StopWaiting()
{
    gHCVWaiting = false;
    if (gServiceTimers)
        gServiceTimers->tmrHCVWait.setEnabled(false);
}

// Into folder under a name not taken yet ("-1", "-2", … before the suffix):
// a parked response is never replaced by another.
bool MoveInto(const QString& from, const QString& folder)
{
    ownerfiles::MakeOwnerFolder(folder);
    const QFileInfo info(from);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return QFile::rename(from, FreeFilePath(folder, info.completeBaseName(), suffix, 1));
}

QString FirstLine(const QString& path, bool* readable)
{
    QFile file(path);
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable)
        return {};
    // One response is a single short line, so 4096 bytes bound the read however large the file is.
    const QByteArray bytes = file.read(4096);
    qsizetype end = bytes.indexOf('\n');
    const qsizetype cr = bytes.indexOf('\r');
    // The line ends at whichever of CR and LF comes first, so a CR LF pair leaves no CR in the
    // last field. Without either, all the bytes read are taken.
    if (cr >= 0 && (end < 0 || cr < end))
        end = cr;
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

// Errors of the response's own values: trying again cannot help.
bool NeverApplies(long number)
{
    // A yes sends the file to Bad. Any other error leaves it in place to be tried on the next
    // pass, so only errors that repeat with the same values belong here.
    switch (number) {
    case dao::errFieldTooSmall:
    case dao::errTypeMismatch:
    case dao::errNumericOverflow:
    case dao::errFieldRequired:
        return true;
    default:
        return false;
    }
}

void ApplyResponse(const HCVResponse& r, const QVariant& patientId, const QDateTime& checked)
{
    QString sql = QStringLiteral("Update patients Set Response = ?, Status = ?, HNCheckDate = ?");
    QVariantList values{r.code, HCVResponseStatus(r.code), checked};
    // Names, sex and birth date join the update only when the response carries them, so a bare
    // code leaves the stored ones alone. Each value must be appended in the order of its question
    // mark, with PatientID last.
    if (r.demographics) {
        sql += QStringLiteral(", FName = ?, LName = ?, Sex = ?");
        values << r.firstName << r.lastName << r.sex;
        if (r.hasBirthDate) {
            sql += QStringLiteral(", DOB = ?");
            values << r.birthDate;
        }
    }
    sql += QStringLiteral(" Where PatientID = ?");
    values << patientId;
    gMainDb->Execute(sql, values, dao::dbFailOnError);
    // Reached only when the update succeeded, since a failed one throws; until then the wait goes
    // on.
    StopWaiting();
}

// Shows the updated row, unless the user is changing that patient: the
// edits would be lost.
void RefreshPatientForm(const QString& healthNum)
{
    if (!IsLoaded<frmPatients>())
        return;
    frmPatients& form = FormInstance<frmPatients>();
    if (!form.isVisible() || form.Modified ||
        form.txtFields[frmPatients::boxHealthNum].Text().trimmed() != healthNum)
        return;
    // The page is emptied and the number entered again, then OK is pressed in code, so the row is
    // loaded the same way as when the user looks it up.
    form.ClearPage();
    form.txtFields[frmPatients::boxHealthNum].SetText(healthNum);
    form.cmdOK_Click();
}

// One response file; archived: the file waits in Archive already.
void TakeResponse(const QFileInfo& file, const QString& station, const QString& folder, bool archived)
{
    bool readable = false;
    const QString line = FirstLine(file.filePath(), &readable);
    // A file that cannot be opened yet stays where it is and is tried again on the next pass.
    if (!readable)
        return;
    const HCVResponse r = ParseHCVResponse(line);
    // An empty health number would match any patient stored without one.
    if (r.station != station || r.healthNum.isEmpty())
        return;
    const std::optional<QVariant> patient = PatientWithHealthNum(r.healthNum);
    if (!patient) {
        // The message depends on the move: a file that could not be parked stays in the folder,
        // and showing it anyway would bring the same box up on every pass.
        if (!archived && MoveInto(file.filePath(), folder + QStringLiteral("Archive/")))
            MsgBox(HCVResponseMessage(r), vbOKOnly, QStringLiteral("CV HCV"));
        return;
    }
    try {
        // The check date is the file's own time, not the moment of the update, so a response that
        // waited in Archive does not pass for a check made today.
        ApplyResponse(r, *patient, file.lastModified());
    } catch (const AppError& e) {
        // A locked row or a closed database: the file waits for the next tick.
        if (NeverApplies(e.number()) && MoveInto(file.filePath(), folder + QStringLiteral("Bad/")))
            ReportError(e, QStringLiteral("ReadHCVResponses\r\n") + file.fileName());
        return;
    }
    // The answer is stored now, and a file left behind would be applied again on the next pass.
    QFile::remove(file.filePath());
    // An archived response was already shown when it was parked.
    if (archived)
        return;
    MsgBox(HCVResponseMessage(r), vbOKOnly, QStringLiteral("CV HCV"));
    RefreshPatientForm(r.healthNum);
}

}  // namespace

QString FitToWidth(const QString& text, int width)
{
    // leftJustified does not shorten longer text, so the cut comes first; the positions in the
    // request line depend on the exact width.
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

QString HCVResponseText(const QString& code)
{
    static const QString passed = QStringLiteral("Card passed validation");
    // Covers "9A" to "9M", upper case only, before the table is searched.
    if (code.size() == 2 && code[0] == QLatin1Char('9') && code[1] >= QLatin1Char('A') && code[1] <= QLatin1Char('M'))
        return QStringLiteral("Health care provider/facility not authorized for HCV");
    static const QHash<QString, QString> texts{
        {QStringLiteral("05"), QStringLiteral("Incorrect health number - The HN is not 10 numeric digits")},
        {QStringLiteral("10"), QStringLiteral("Incorrect health number - The HN was not found on RPDB")},
        {QStringLiteral("15"), QStringLiteral("Pre-assigned newborn health number")},
        {QStringLiteral("20"), QStringLiteral("Eligibility does not exists for this health number")},
        {QStringLiteral("25"), QStringLiteral("Unknown card; Invalid stripe")},
        {QStringLiteral("50"), passed},
        {QStringLiteral("51"), passed},
        {QStringLiteral("52"), passed + QStringLiteral("; No response to 'notice to register'")},
        {QStringLiteral("53"), passed + QStringLiteral("; Card is expired")},
        {QStringLiteral("54"), passed + QStringLiteral("; Card is future dated")},
        {QStringLiteral("55"), passed + QStringLiteral("; returned mail indicator on inactive card")},
        {QStringLiteral("60"), QStringLiteral("Inactive card")},
        {QStringLiteral("65"), QStringLiteral("Invalid version code")},
        {QStringLiteral("70"), QStringLiteral("Stolen Card")},
        {QStringLiteral("75"), QStringLiteral("Cancelled or voided card")},
        {QStringLiteral("80"), QStringLiteral("Damaged card")},
        {QStringLiteral("83"), QStringLiteral("Lost Card")},
        {QStringLiteral("90"), QStringLiteral("Infomration not available")},
        {QStringLiteral("99"), QStringLiteral("System not available")},
    };
    return texts.value(code);
}

int HCVResponseStatus(const QString& code)
{
    // Codes with a letter, such as "9A", are settled here as 2, so the test for a leading "9"
    // further down sees digits only.
    if (!IsAllDigits(code))
        return 2;
    const int value = code.toInt();
    if (value > 49 && value < 56)
        return 1;
    // Must come before the test for a leading "9", which would turn 90 and 99 into 5. A code such
    // as "95" does go on to 5.
    if (value == 90 || value == 99)
        return 4;
    if (code.startsWith(QLatin1Char('9')))
        return 5;
    return 2;
}

QString HCVRequestLine(const QString& healthNum, const QString& versionCode)
{
    // After the "|" the widths are 9 + 10 + 2 + 8 + 7 + 10 + 8 + 8 + 20 = 82. The health number
    // therefore starts at position 10, where ParseHCVResponse looks for it in the echoed record,
    // so a change of width here must be matched there.
    return GeneralSetting("HX") + QLatin1Char('|') + QStringLiteral("RPVR0300 ") + FitToWidth(healthNum, 10) +
           FitToWidth(versionCode, 2) + QStringLiteral("********") + FitToWidth(GeneralSetting("FX"), 7) +
           FitToWidth(GeneralSetting("PX"), 10) + FitToWidth(GeneralSetting("MX"), 8) + QString(8, QLatin1Char(' ')) +
           QString(20, QLatin1Char('#'));
}

QString HCVFolderOnDisk(const QString& stored)
{
    QString text = stored.trimmed();
    if (text.startsWith(QStringLiteral("\\\\"))) {
        // The share is resolved without its trailing separators, and one is put back if there was
        // any. Callers append file names directly, so losing it would join the folder's name to
        // the file's.
        const bool separator = EndsWithSeparator(text);
        while (EndsWithSeparator(text))
            text.chop(1);
        const QString mounted = ResolveNetworkFolder(text);
        if (mounted.isEmpty())
            return {};
        return separator ? mounted + QLatin1Char('/') : mounted;
    }
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty setting also counts as relative and gives the program folder itself.
    if (QDir::isRelativePath(text))
        text.prepend(GetAppPath());
    return text;
}

void WriteHCVRequest(const QString& healthNum, const QString& versionCode, bool force)
{
    QVariant checked;
    const bool stored = PatientWithHealthNum(healthNum, &checked).has_value();
    // A patient without a check date, or one not stored, is always asked about. The early return
    // below comes before the wait is set, so a skipped request leaves no one waiting.
    if (stored && !force && !checked.isNull()) {
        const std::optional<QDate> day = ToDate(checked);
        if (day && *day == Today())
            return;
    }
    // Latin-1 gives one byte per character, which keeps the record's positions the same in the
    // file.
    const QByteArray line = (HCVRequestLine(healthNum, versionCode) + QStringLiteral("\r\n")).toLatin1();

    QString prefix = GeneralSetting("HO");
    // The result is a prefix, not necessarily a folder: the time stamp is added straight to it, so
    // a setting ending in "/" names a folder and any other ending begins the file name.
    prefix = HCVFolderOnDisk(prefix.isEmpty() ? QStringLiteral("HCVOUT/") : prefix);
    if (!prefix.isEmpty()) {
        // Two requests in one second: the later takes the next free second's
        // name instead of replacing the earlier.
        QDateTime when = Now();
        // If the name for 10:15:00 is taken, 10:15:01 is tried, and so on through 3600 seconds;
        // when all are taken nothing is written.
        for (int tries = 0; tries < 3600; ++tries, when = when.addSecs(1)) {
            QFile file(prefix + when.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".txt"));
            if (file.exists())
                continue;
            // The service may run under an account of the folder's group.
            if (ownerfiles::OpenHandedFile(file, QIODevice::WriteOnly | QIODevice::NewOnly))
                file.write(line);
            break;
        }
    }
    gHCVWaiting = true;
    if (stored && gServiceTimers)
        gServiceTimers->tmrHCVWait.setEnabled(true);
}

HCVResponse ParseHCVResponse(const QString& line)
{
    HCVResponse r;
    const QStringList fields = line.split(QLatin1Char('|'));
    // Counts fields from 1, and gives an empty text for a field the line does not have, so short
    // lines need no checks of their own.
    const auto field = [&fields](int n) { return n <= fields.size() ? fields[n - 1] : QString(); };
    r.station = field(1);
    if (r.station.startsWith(QLatin1Char('"')))
        r.station.remove(0, 1);
    // Index 9 is position 10 of the echoed request. A field too short for it gives an empty
    // number, which TakeResponse turns away.
    r.healthNum = field(2).mid(9, 10).trimmed();
    r.code = field(3).left(2);
    // A line ending right after its fourth "|" splits into five fields with nothing in the last,
    // so the text behind it is tested as well as the count.
    r.demographics = fields.size() > 4 && !fields.mid(4).join(QLatin1Char('|')).isEmpty();
    if (!r.demographics)
        return r;
    r.versionCode = field(5);
    r.lastName = field(6).trimmed();
    r.firstName = field(7).trimmed();
    r.sex = field(8);
    const QString rest = fields.mid(8).join(QLatin1Char('|'));
    if (!rest.trimmed().isEmpty()) {
        const QString digits = rest.left(8);
        // The first eight characters are read as year, month and day: "19800229" gives 1980, 2 and
        // 29. toInt ignores blanks, so "1980 2 9" would also make a date; the digit test below
        // rejects it.
        const QDate date(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt());
        // A date that is no real date, or lies ahead, is never stored.
        if (IsAllDigits(digits) && digits.size() == 8 && date.isValid() && date <= Today()) {
            r.hasBirthDate = true;
            r.birthDate = date;
        }
    }
    return r;
}

QString HCVResponseMessage(const HCVResponse& r)
{
    return QStringList{
        QStringLiteral("HN: ") + r.healthNum + QStringLiteral(" VC: ") + r.versionCode,
        QStringLiteral("Name: ") + r.lastName + QStringLiteral(", ") + r.firstName,
        QStringLiteral("DOB: ") + (r.hasBirthDate ? FormatShortDate(r.birthDate) : QString()) +
            QStringLiteral(" Sex: ") + r.sex,
        QStringLiteral("Response Code: ") + r.code,
        QStringLiteral("Response Message: ") + HCVResponseText(r.code),
    }.join(QStringLiteral("\r\n"));
}

void ReadHCVResponses()
{
    // A message box runs the event loop, where the next tick would start
    // another pass over the same files.
    static bool reading = false;
    if (reading || !gMainDb)
        return;
    reading = true;
    try {
        QString stored = GeneralSetting("HI");
        if (stored.isEmpty())
            stored = QStringLiteral("HCVIN\\");
        // "Archive" and "Bad/" are appended directly to this path, so it must end in a separator.
        if (!EndsWithSeparator(stored))
            stored += QLatin1Char('\\');
        const QString folder = HCVFolderOnDisk(stored);
        // Empty when a network share cannot be resolved; the pass is then skipped and the next
        // tick tries again.
        if (!folder.isEmpty()) {
            ownerfiles::MakeOwnerFolder(folder + QStringLiteral("Archive"));
            const QString station = GeneralSetting("HX");
            const auto pass = [&](const QString& in, bool archived) {
                // The list is taken before any file is handled, so moving and deleting files does
                // not disturb the loop. With several responses for one patient, the last by name
                // is the one that remains stored.
                const QFileInfoList files = QDir(in).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
                for (const QFileInfo& file : files)
                    TakeResponse(file, station, folder, archived);
            };
            // New files come first, so a response parked in this pass is looked up once more in
            // the second, which shows no message for it.
            pass(folder, false);
            pass(folder + QStringLiteral("Archive/"), true);
        }
    } catch (...) {
        // Left set after an error, the flag would turn every later pass away until the program
        // restarts.
        reading = false;
        throw;
    }
    reading = false;
}

void InstallHCVService(MainTimers* timers)
{
    gServiceTimers = timers;
    if (timers)
        timers->onReadHcvResponses = ReadHCVResponses;
    // Set even without timers: requests can then still be written, but nothing polls for the
    // answers or times the wait.
    onWriteHCVRequest = WriteHCVRequest;
}
