/*
 * Keeps the program's settings in one INI file per application name and mirrors them in global
 * variables. GetSetting and SaveSetting reach the file through FileFor, which holds one
 * SettingsFile per application with an index that ignores case. LoadAllSettings fills the mirrors
 * and SaveAllSettings writes them back; both move through the sections with SetSettingsSection,
 * whose section the Get and Put helpers use, and gather their writes in a SettingsBatch.
 * SetSettingsAppName must run before them, as an empty name raises an error. Machine keys are a
 * separate, read-only store, read from Machine.ini through numbered handles.
 */
#include "core/modSettings.h"

#include "core/modFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/FileSteps.h"
#include "platform/OwnerFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

#include <sys/stat.h>

// ---- Mirrors, holding their first-run values --------------------------------

QString gAppName;

QString gDbPath;
QString gDbPPath;
QString gLastDoctor;
QString gLastSLI;
QString gLastDoctorReconcile;
QString gLastDoctorPTC;
QString gLastDoctorApp;
long gSubmitMethod = 0;
long gEDTPasswordReminderDays = 0;
long gDiskIDCounter = 0;

// Counted from 0 while the keys count from 1: the key Option8 is gOptions[7].
bool gOptions[kOptionCount] = {};
long gNextIDUnder = 0;
QString gInvoiceMessage;
QString gReferralFormMessage;
QString gReceiptMessage;
long gPrintInvoiceMode = 0;
long gPrintReceiptMode = 0;
long gAddressLabelType = 0;
long LabelType = 0;
long LabelCount = 1;
bool gChartLabelOptions[kChartLabelOptionCount] = {};
QString gPrinterPort = QStringLiteral("LPT1");
QString gWideOn = QStringLiteral("#14");
QString gWideOff;
QString gBoldOn = QStringLiteral("#27#69#27#71");
QString gBoldOff = QStringLiteral("#27#70#27#72");
QString gTrackChanges;

QString gBackupPath;
QString gRestorePath;
bool gPrintSubmittedClaims = false;
bool gPrintSubmitSummary = false;
bool gPrintEntireRA = false;
bool gPrintRejectedClaims = false;
bool gPrintRAMessages = false;
bool gPrintRASubtotals = false;

AppointmentSettings gAppBookSettings;

QString gPrintFontName = QStringLiteral("Arial");
long gPrintFontSize = 12;
long gPrintHeaderFontSize = 22;
long gPrintColor = 0;
double gPrintLineHeight = 1.2;
long gPrintSkipHeaderLines = 0;

// The text "0" means off; LoadAllSettings then empties gOver70Codes and sets gOver70Prompt to "0"
// as well.
QString gOver70AutoCodes = QStringLiteral("0");
QString gOver70Codes;
QString gOver70Prompt = QStringLiteral("0");

namespace {

// ---- One open settings file per application ----------------------------------
//
// QSettings' INI back-end is case-sensitive here, so each file keeps an index
// from the lower-cased "section/key" to the spelling stored in the file. The
// file is parsed once; it is looked at again only when its size or time on
// disk changed (edited by hand or by another copy of the program).

class SettingsFile {
public:
    // Builds no index yet and creates no file; the first read or write does the indexing, and only
    // a write creates a missing file.
    explicit SettingsFile(const QString& path) : m_path(path), m_settings(path, QSettings::IniFormat) {}

    QString path() const { return m_path; }

    std::optional<QString> read(const QString& section, const QString& key)
    {
        // Done before the index is consulted, so an edit made on disk since the last read is seen.
        refreshIfChanged();
        const auto it = m_keys.constFind(indexKey(section, key));
        if (it == m_keys.cend())
            return std::nullopt;
        const QVariant v = m_settings.value(*it);
        if (!v.isValid())
            return std::nullopt;
        // An unquoted value with commas, written by hand, is read by QSettings
        // as a list: give it back as the text it was.
        if (v.typeId() == QMetaType::QStringList)
            return v.toStringList().join(QLatin1Char(','));
        return v.toString();
    }

    // Returns false when the stored text was already the same.
    bool write(const QString& section, const QString& key, const QString& value)
    {
        // The file must exist with its owner-only mode before QSettings writes to it. The flag is
        // set after the call, so a creation that raises is tried again at the next write.
        if (!m_created) {
            CreateOwnerOnly(m_path);
            m_created = true;
        }
        refreshIfChanged();
        const QString lower = indexKey(section, key);
        auto it = m_keys.find(lower);
        QString stored;
        if (it != m_keys.end()) {
            stored = *it;
            const QVariant v = m_settings.value(stored);
            // Only a value held as plain text counts as the same. One that QSettings read as a
            // list is stored again even if its joined text is equal, which turns it into a single
            // text value.
            if (v.typeId() == QMetaType::QString && v.toString() == value)
                return false;
        } else {
            // Takes over the section's spelling from the file. Otherwise saving under "print" next
            // to a stored "Print" would start a second section in the case-sensitive back-end.
            const auto g = m_groups.constFind(section.toLower());
            stored = (g != m_groups.cend() ? *g : section) + QLatin1Char('/') + key;
            // The index learns the new key at once, so that reads later in the same batch find it
            // before the file is written.
            m_keys.insert(lower, stored);
            if (g == m_groups.cend())
                m_groups.insert(section.toLower(), section);
        }
        m_settings.setValue(stored, value);
        m_dirty = true;
        return true;
    }

    // Writes pending changes; a failure raises (and leaves this file to be reopened).
    void flush()
    {
        if (!m_dirty)
            return;
        m_dirty = false;
        m_settings.sync();
        if (m_settings.status() == QSettings::AccessError) {
            m_reopen = true;  // QSettings keeps its first error: start afresh next time
            RaiseError(75, QStringLiteral("Path/File access error: the settings could not be written to %1").arg(m_path),
                       QStringLiteral("SaveSetting"));
        }
        // Our own write may have merged in changes made meanwhile by others.
        rebuildIndex();
    }

    // FileFor asks this and replaces the object, because the error status of the QSettings inside
    // would stay.
    bool needsReopen() const { return m_reopen; }

private:
    // The file holds the access passwords' hashes: a new one, and a folder
    // made for it, are the user's alone; the writes that replace the file
    // keep its mode, and a mode set on an existing one stays.
    static void CreateOwnerOnly(const QString& path)
    {
        const QFileInfo file(path);
        // An existing file keeps its content and its mode.
        if (file.exists())
            return;
        ownerfiles::MakeOwnerFolder(file.absolutePath());
        // One user's, whatever folder holds it.
        filesteps::CreateEmpty(path, filesteps::kOwnerOnly);
    }

    // The one form in which the index is searched and filled: section "General" with key "dbPath"
    // gives "general/dbpath".
    static QString indexKey(const QString& section, const QString& key)
    {
        return section.toLower() + QLatin1Char('/') + key.toLower();
    }

    void refreshIfChanged()
    {
        const QFileInfo info(m_path);
        // A missing file counts as size -1, so its appearing or vanishing is noticed as a change
        // too.
        const qint64 size = info.exists() ? info.size() : -1;
        const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
        if (m_indexed && size == m_size && time == m_time)
            return;
        // On first use QSettings has just been constructed on the file, so only the index is
        // built. With changes pending the sync is left out, because it would also write them out
        // in the middle of a batch.
        if (m_indexed && !m_dirty)
            m_settings.sync();  // re-reads the file
        rebuildIndex();
    }

    // Builds both maps anew from what QSettings holds at the moment, pending values included, and
    // notes the file's size and time.
    void rebuildIndex()
    {
        m_keys.clear();
        m_groups.clear();
        // A section written by hand as [General] is QSettings' top level (its
        // own General section is [%General]): index those keys under General
        // too, the real section winning.
        const QStringList all = m_settings.allKeys();
        for (const QString& k : all)
            if (!k.contains(QLatin1Char('/')))
                m_keys.insert(QStringLiteral("general/") + k.toLower(), k);
        // Must follow the loop above: insert replaces an entry, and that is how a key of the real
        // General section wins over a top-level one.
        for (const QString& k : all) {
            // Cut at the last slash, so for "A/B/key" the section is "A/B".
            const int slash = k.lastIndexOf(QLatin1Char('/'));
            if (slash < 0)
                continue;
            m_keys.insert(k.toLower(), k);
            m_groups.insert(k.left(slash).toLower(), k.left(slash));
        }
        // Noted after the index is built, so that the program's own write does not look like a
        // change from outside at the next access.
        const QFileInfo info(m_path);
        m_size = info.exists() ? info.size() : -1;
        m_time = info.exists() ? info.lastModified() : QDateTime();
        m_indexed = true;
    }

    QString m_path;
    QSettings m_settings;
    QHash<QString, QString> m_keys;    // lower "section/key" -> stored key
    QHash<QString, QString> m_groups;  // lower section -> stored section
    bool m_indexed = false;
    bool m_created = false;
    bool m_dirty = false;
    bool m_reopen = false;
    qint64 m_size = -1;
    QDateTime m_time;
};

// The objects live until the program ends or FileFor replaces them, which also ends the references
// it handed out earlier.
std::map<QString, std::unique_ptr<SettingsFile>> g_files;
// One count for all applications: above 0, SaveSetting leaves its changes unflushed.
int g_batchDepth = 0;

QString ConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the base directory standard asks; the usual
    // ~/.config takes its place.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::fromNativeSeparators(base);
}

SettingsFile& FileFor(const QString& appName)
{
    if (appName.isEmpty())
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("GetSetting"));
    const QString path = SettingsFilePath(appName);
    auto& slot = g_files[appName];
    // The path is worked out again on each call, so a changed XDG_CONFIG_HOME leads to another
    // file instead of the one opened before.
    if (!slot || slot->path() != path || slot->needsReopen())
        slot = std::make_unique<SettingsFile>(path);
    return *slot;
}

// Writes of a group of keys reach the file once, at the end.
class SettingsBatch {
public:
    explicit SettingsBatch(const QString& appName) : m_app(appName) { ++g_batchDepth; }
    // Only lowers the count. Leaving without commit, as after an exception, does not flush, and
    // the changes stay pending in the SettingsFile.
    ~SettingsBatch() { --g_batchDepth; }
    void commit()
    {
        // Depth 1 is the outermost batch; an inner one leaves the write to it.
        if (g_batchDepth == 1)
            FileFor(m_app).flush();
    }

private:
    QString m_app;
};

// The section that Get and Put work in. It stays as last set, so a caller has to set its own
// before using them.
QString g_section;

// ---- Number conversions --------------------------------------------------------

// The number a text begins with, as VB's Val reads it: leading blanks skipped,
// blanks between digits ignored, "." as decimal point, an optional exponent.
double SettingNumber(const QString& text)
{
    // The accepted characters are collected here and converted at the end. " 1 2.5e1x" collects
    // "12.5", then "e1", stops at the x and gives 125.
    QByteArray digits;
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
            ++i;
    };
    skipBlanks();
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        digits += char(text[i++].unicode());
    bool any = false, point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            digits += char(c.unicode());
            any = true;
        } else if (c == u'.' && !point) {
            // Only the first point is taken; a second one ends the number, so "1.2.3" reads as
            // 1.2.
            digits += '.';
            point = true;
        } else if (c == u' ' || c == u'\t') {
            continue;
        } else {
            break;
        }
    }
    // A text without a digit, such as "-" or "abc", counts as 0 and not as an error.
    if (!any)
        return 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        QByteArray exp = "e";
        int j = i + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            exp += char(text[j++].unicode());
        bool expDigits = false;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            exp += char(text[j++].unicode());
            expDigits = true;
        }
        // An exponent letter without digits is dropped: "5e" reads as 5.
        if (expDigits)
            digits += exp;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    // A number too large for a double, such as "1e999", gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

// A number a Long cannot hold leaves the mirror as it was.
void LoadLong(long& mirror, double v)
{
    // The limits are those of a 32-bit VB Long, whatever the width of long on this platform. The
    // conversion cuts off a fraction.
    if (std::isfinite(v) && v <= 2147483647.0 && v >= -2147483648.0)
        mirror = long(v);
}

// A text that converts to a number as a whole (blanks around it allowed), in
// the C form or the user's regional form, whichever is asked for first.
std::optional<double> ConvertNumber(const QString& text, bool regionalFirst)
{
    const QString t = text.trimmed();
    // Unlike SettingNumber, an empty text is no number here, and neither is one with something
    // after the digits, such as "12abc".
    if (t.isEmpty())
        return std::nullopt;
    const QLocale c = QLocale::c();
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::DefaultNumberOptions);
    bool ok = false;
    // The order matters where both forms fit: "1.234" is 1234 in a region that groups thousands
    // with a point, but 1.234 in the C form.
    double v = (regionalFirst ? regional : c).toDouble(t, &ok);
    if (!ok)
        v = (regionalFirst ? c : regional).toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Whole: converted and rounded as VB's CLng does (halves to even); out of
// range or not a number leaves the mirror as it was.
void LoadWhole(long& mirror, const QString& text)
{
    const auto v = ConvertNumber(text, true);
    if (!v)
        return;
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested after
    // rounding, so 2147483647.4 still fits.
    const double r = std::nearbyint(*v);
    if (r > 2147483647.0 || r < -2147483648.0)
        return;
    mirror = long(r);
}

// A text that is not a number leaves the mirror as it was. regionalFirst has to suit the way the
// value was saved: true for Regional, false for LeadingBlank.
void LoadReal(double& mirror, const QString& text, bool regionalFirst)
{
    if (const auto v = ConvertNumber(text, regionalFirst))
        mirror = *v;
}

// The text always has "." as its decimal point: 1.2 gives " 1.2" and -1.2 gives "-1.2". The
// readers skip or trim the blank in front.
QString LeadingBlank(double value)
{
    const QString s = QString::number(value, 'g', 15);
    return value < 0 ? s : QLatin1Char(' ') + s;
}

QString LeadingBlank(long value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

// Counterpart of LoadReal with regionalFirst set: the decimal sign is the user's own, and no group
// separators are written.
QString Regional(double value)
{
    QLocale regional = QLocale::system();
    regional.setNumberOptions(QLocale::OmitGroupSeparator);
    return regional.toString(value, 'g', 15);
}

// Stands for a line break in stored messages. Texts already saved contain it, so another mark here
// would leave the old ones showing in the messages.
const QString kLineBreakMark = QStringLiteral("_|_");

// Each mark becomes CR LF, whichever kind of break it was saved from.
QString MessageFromStore(const QString& stored)
{
    QString s = stored;
    return s.replace(kLineBreakMark, QStringLiteral("\r\n"));
}

QString MessageToStore(const QString& message)
{
    // Text boxes may hand over bare LF or CR as well: every break is kept.
    QString s = message;
    // The pair has to be replaced before the single characters, or one CR LF would give two marks.
    // "a", CR LF, "b", LF, "c" becomes "a_|_b_|_c".
    s.replace(QStringLiteral("\r\n"), kLineBreakMark);
    s.replace(QLatin1Char('\n'), kLineBreakMark);
    s.replace(QLatin1Char('\r'), kLineBreakMark);
    return s;
}

// ---- Helpers over the current section ---------------------------------------

QString Get(const QString& key, const QString& defaultValue = QString())
{
    return GetSetting(gAppName, g_section, key, defaultValue);
}

void Put(const QString& key, const QString& value)
{
    SaveSetting(gAppName, g_section, key, value);
}

// A key read that fails leaves its mirror alone and the next key is read.
template <typename F>
void Guarded(F&& read)
{
    // The value is computed before it is assigned to the mirror, so an exception on the way leaves
    // the earlier value in place.
    try {
        read();
    } catch (const AppError&) {
    } catch (const std::exception&) {
    }
}

QString OptionKey(int n) { return QStringLiteral("Option%1").arg(n); }
QString ChartLabelKey(int n) { return QStringLiteral("OptionChartLabel%1").arg(n); }

// ---- Machine keys ------------------------------------------------------------

struct MachineValue {
    // Other marks a value that exists but is of a kind not handed out, such as binary data;
    // QueryRegistryValue answers -1 for it.
    enum Kind { Text, Number, Other } kind = Text;
    QString text;
    qint32 number = 0;
};
using MachineKey = QHash<QString, MachineValue>;  // lower value name -> value

// Holds a copy of each opened key. Later edits of Machine.ini show only after the key is opened
// again.
std::map<long, MachineKey> g_openKeys;
// Starts at 1 and only counts up, so 0 can stand for "not open" and a closed handle is not given
// to another key.
long g_nextHandle = 1;

QString RootName(long root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    // The empty name makes OpenMachineKey answer ERROR_INVALID_HANDLE.
    default: return QString();
    }
}

// Brings a path into the one form that is compared, so slashes, doubled separators and case do not
// matter: "/HKEY_USERS//Abc/" becomes "hkey_users\abc".
QString NormalisedKeyPath(QString path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Repeated because one pass only halves a run: four backslashes become two, and the next pass
    // makes them one.
    while (path.contains(QStringLiteral("\\\\")))
        path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path.toLower();
}

// Tells the kinds apart by how the text begins: "dword:" is a number, "hex:" or "hex(7):" is
// binary, and the rest is text, with or without quotes.
MachineValue ParseMachineValue(const QString& raw)
{
    MachineValue v;
    const QString t = raw.trimmed();
    if (t.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        // The digits are hexadecimal: "dword:0000000a" gives 10. The 32 bits are then taken as
        // signed, so "dword:ffffffff" gives -1; more than 32 bits fail and count as Other.
        const uint n = t.mid(6).trimmed().toUInt(&ok, 16);
        if (ok) {
            v.kind = MachineValue::Number;
            v.number = qint32(n);
        } else {
            v.kind = MachineValue::Other;
        }
        return v;
    }
    static const QRegularExpression binary(QStringLiteral("^hex(\\([0-9a-f]+\\))?:"), QRegularExpression::CaseInsensitiveOption);
    if (binary.match(t).hasMatch()) {
        v.kind = MachineValue::Other;
        return v;
    }
    // The length test keeps a single quote character from serving as both the opening and the
    // closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) {
        const QString inner = t.mid(1, t.size() - 2);
        QString out;
        out.reserve(inner.size());
        for (int i = 0; i < inner.size(); ++i) {
            // Only a doubled backslash and an escaped quote lose their leading backslash; before
            // other characters the backslash stays part of the text.
            if (inner[i] == u'\\' && i + 1 < inner.size() && (inner[i + 1] == u'\\' || inner[i + 1] == u'"'))
                ++i;
            out += inner[i];
        }
        v.text = out;
    } else {
        v.text = t;
    }
    return v;
}

// Reads the one section of Machine.ini that names the key; nullopt when none does.
std::optional<MachineKey> ReadMachineKey(const QString& sectionPath)
{
    QFile f(MachineKeysFilePath());
    // A Machine.ini that is missing or cannot be opened reads as if the key did not exist.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    std::optional<MachineKey> found;
    bool inside = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The header goes through the same normalising as the path in OpenMachineKey, so the
            // two compare as plain texts.
            inside = NormalisedKeyPath(line.mid(1, line.size() - 2)) == sectionPath;
            // A section that appears twice is merged: the second keeps the values found so far,
            // and a repeated name takes the later value.
            if (inside && !found)
                found = MachineKey();
            continue;
        }
        if (!inside)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with no name before it.
        if (eq <= 0)
            continue;
        QString name = line.left(eq).trimmed();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        // "@" names the key's default value, which callers ask for with an empty value name.
        if (name == QLatin1String("@"))
            name.clear();
        found->insert(name.toLower(), ParseMachineValue(line.mid(eq + 1)));
    }
    return found;
}

} // namespace

// ---- The store ---------------------------------------------------------------

void SetSettingsAppName()
{
    gAppName = QStringLiteral("Norv");
}

QString SettingsFilePath(const QString& appName)
{
    // For "Norv" in the usual place this is ~/.config/Norv/Norv.ini.
    return ConfigFolder() + QLatin1Char('/') + appName + QLatin1Char('/') + appName + QStringLiteral(".ini");
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    // The default replaces only a key that is not stored; a key stored with an empty text gives
    // that empty text.
    if (const auto v = FileFor(appName).read(section, key))
        return *v;
    return defaultValue;
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value)
{
    if (section.isEmpty() || key.isEmpty())
        RaiseError(vbErrInvalidCall, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("SaveSetting"));
    SettingsFile& file = FileFor(appName);
    // An unchanged value does not touch the file. Inside a batch the write waits for commit.
    if (file.write(section, key, value) && g_batchDepth == 0)
        file.flush();
}

void SetSettingsSection(const QString& section)
{
    g_section = section;
}

bool GetSettingSwitch(const QString& key, const QString& defaultValue)
{
    // Only the exact text "1" is on; "true" or " 1" counts as off.
    return Get(key, defaultValue) == QLatin1String("1");
}

void SaveSettingSwitch(const QString& key, bool value)
{
    Put(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double GetSettingNumber(const QString& key, const QString& defaultValue)
{
    // Cut towards zero: "12.9" gives 12 and "-3.7" gives -3.
    return std::trunc(SettingNumber(Get(key, defaultValue)));
}

void SaveSettingNumber(const QString& key, long value)
{
    Put(key, QString::number(value));
}

// ---- Loading and saving the mirrors -------------------------------------------

void LoadAllSettings()
{
    // Loading writes as well, on a first run and for the switches below, and the batch turns these
    // writes into one.
    SettingsBatch batch(gAppName);
    auto text = [](QString& mirror, const QString& key, const QString& def = QString()) {
        Guarded([&] { mirror = Get(key, def); });
    };
    auto sw = [](bool& mirror, const QString& key, const QString& def = QStringLiteral("0")) {
        Guarded([&] { mirror = GetSettingSwitch(key, def); });
    };
    // Reads the number a text begins with and cuts it, so "3.5" gives 3 and a text without a
    // number gives 0.
    auto number = [](long& mirror, const QString& key, const QString& def = QStringLiteral("0")) {
        Guarded([&] { LoadLong(mirror, GetSettingNumber(key, def)); });
    };
    // Takes the text only as a whole and rounds it, so "3.5" gives 4 and a text that is not a
    // number leaves the mirror alone.
    auto whole = [](long& mirror, const QString& key, const QString& def) {
        Guarded([&] { LoadWhole(mirror, Get(key, def)); });
    };
    auto real = [](double& mirror, const QString& key, const QString& def, bool regionalFirst) {
        Guarded([&] { LoadReal(mirror, Get(key, def), regionalFirst); });
    };
    auto message = [](QString& mirror, const QString& key) {
        Guarded([&] { mirror = MessageFromStore(Get(key)); });
    };

    SetSettingsSection(QStringLiteral("General"));
    // SaveAllSettings sets this entry back to "0".
    Guarded([] { Put(QStringLiteral("Open"), QStringLiteral("1")); });
    // The default for both database paths; it stays empty when GetAppPath fails.
    QString appPath;
    Guarded([&] { appPath = GetAppPath(); });
    text(gDbPath, QStringLiteral("dbPath"), appPath);
    text(gDbPPath, QStringLiteral("dbPPath"), appPath);
    text(gLastDoctor, QStringLiteral("LastDoctor"));
    if (gLastDoctor.size() > 3)
        gLastDoctor.clear();  // a provider identifier has at most 3 characters
    text(gLastSLI, QStringLiteral("LastSLI"));
    text(gLastDoctorReconcile, QStringLiteral("LastDoctorReconcile"));
    text(gLastDoctorPTC, QStringLiteral("LastDoctorPTC"));
    text(gLastDoctorApp, QStringLiteral("LastDoctorApp"));
    number(gSubmitMethod, QStringLiteral("SubmitMethod"));
    number(gEDTPasswordReminderDays, QStringLiteral("EDTPasswordReminder"));
    number(gDiskIDCounter, QStringLiteral("DiskIDCounter"));

    SetSettingsSection(QStringLiteral("Options"));
    // "2" only comes back when Option1 has never been stored: the first run.
    Guarded([] {
        if (Get(OptionKey(1), QStringLiteral("2")) == QLatin1String("2")) {
            // Has to come before the loop below, which reads these keys: that is how a first run
            // starts with these switches on. It is repeated at each load until Option1 is stored.
            for (const QString& key : {OptionKey(3), OptionKey(6), OptionKey(8), ChartLabelKey(1), ChartLabelKey(2)})
                Put(key, QStringLiteral("1"));
        }
    });
    for (int n = 1; n <= kOptionCount; ++n)
        sw(gOptions[n - 1], OptionKey(n));
    whole(gNextIDUnder, QStringLiteral("NextIDUnder"), QStringLiteral("0"));
    message(gInvoiceMessage, QStringLiteral("InvoiceMessage"));
    message(gReferralFormMessage, QStringLiteral("ReferralFormMessage"));
    message(gReceiptMessage, QStringLiteral("ReceiptMessage"));
    number(gPrintInvoiceMode, QStringLiteral("PrintInvoice"));
    number(gPrintReceiptMode, QStringLiteral("PrintReceipt"));
    number(gAddressLabelType, QStringLiteral("PrintLabelEnvelope"));
    number(LabelType, QStringLiteral("PrintLabelChart"));
    number(LabelCount, QStringLiteral("PrintLabelCount"), QStringLiteral("1"));
    for (int n = 1; n <= kChartLabelOptionCount; ++n)
        sw(gChartLabelOptions[n - 1], ChartLabelKey(n));
    text(gPrinterPort, QStringLiteral("PrinterPort"), QStringLiteral("LPT1"));
    text(gWideOn, QStringLiteral("WideOn"), QStringLiteral("#14"));
    text(gWideOff, QStringLiteral("WideOff"));
    text(gBoldOn, QStringLiteral("BoldOn"), QStringLiteral("#27#69#27#71"));
    text(gBoldOff, QStringLiteral("BoldOff"), QStringLiteral("#27#70#27#72"));
    text(gTrackChanges, QStringLiteral("Track0"));

    SetSettingsSection(QStringLiteral("Backup"));
    text(gBackupPath, QStringLiteral("BackupPath"));
    text(gRestorePath, QStringLiteral("RestorePath"));
    // The Switch keys of this section and the next have the same names; only the section set here
    // keeps them apart.
    SetSettingsSection(QStringLiteral("SubmitDisk"));
    sw(gPrintSubmittedClaims, QStringLiteral("Switch1"));
    sw(gPrintSubmitSummary, QStringLiteral("Switch2"));
    SetSettingsSection(QStringLiteral("ReceiveDisk"));
    sw(gPrintEntireRA, QStringLiteral("Switch1"));
    sw(gPrintRejectedClaims, QStringLiteral("Switch2"));
    sw(gPrintRAMessages, QStringLiteral("Switch3"));
    sw(gPrintRASubtotals, QStringLiteral("Switch4"));

    AppointmentSettings& a = gAppBookSettings;
    SetSettingsSection(QStringLiteral("Appointment"));
    whole(a.iTimeSlot, QStringLiteral("TimeSlot"), QStringLiteral("2"));
    // An edited store's index past the six lengths would give rows of no minutes.
    if (a.iTimeSlot < 0 || a.iTimeSlot > 5)
        a.iTimeSlot = 2;
    text(a.sHourStart, QStringLiteral("HourStart"), QStringLiteral("08:00 AM"));
    text(a.sHourEnd, QStringLiteral("HourEnd"), QStringLiteral("05:00 PM"));
    sw(a.bPrintOnlyApps, QStringLiteral("PrintOnlyApps"));
    sw(a.bPrintColor, QStringLiteral("PrintColor"));
    sw(a.bPrintOptions, QStringLiteral("PrintOptions"), QStringLiteral("1"));
    whole(a.iAppSortOrder, QStringLiteral("AppSortOrder"), QStringLiteral("0"));
    sw(a.bColumnServCode, QStringLiteral("ColumnServCode"), QStringLiteral("1"));
    sw(a.bColumnDiagCode, QStringLiteral("ColumnDiagCode"), QStringLiteral("1"));
    sw(a.bAlwaysAskTime, QStringLiteral("AlwaysAskTime"));
    sw(a.bDontPrintOutside, QStringLiteral("DontPrintOutside"));
    // SaveAllSettings writes this height in the regional form, so that form is tried first, unlike
    // the line height of the Print section.
    real(a.dLineHeight, QStringLiteral("LineHeight"), QStringLiteral("1"), true);
    sw(a.bDailyCalendar, QStringLiteral("DailyCalendar"), QStringLiteral("1"));
    sw(a.bSevenDayWeek, QStringLiteral("SevenDayWeek"));

    SetSettingsSection(QStringLiteral("Print"));
    text(gPrintFontName, QStringLiteral("FontName"), QStringLiteral("Arial"));
    number(gPrintFontSize, QStringLiteral("FontSize"), QStringLiteral("12"));
    number(gPrintHeaderFontSize, QStringLiteral("HeaderFontSize"), QStringLiteral("22"));
    // Rounded where the other numbers of this section are cut, and then limited to the range of a
    // Long by LoadLong.
    Guarded([] { LoadLong(gPrintColor, std::nearbyint(SettingNumber(Get(QStringLiteral("PrintColor"), QStringLiteral("0"))))); });
    // Written with "." whatever the region: read that form first.
    real(gPrintLineHeight, QStringLiteral("LineHeight"), QStringLiteral("1.2"), false);
    number(gPrintSkipHeaderLines, QStringLiteral("SkipHeaderLines"));
    // Values the print style dialog would refuse fall back to the defaults.
    if (!IsPrintFontName(gPrintFontName))
        gPrintFontName = QStringLiteral("Arial");
    // This check and those after it run once the reads are done, so they also catch a text without
    // a number, which was read as 0.
    if (gPrintFontSize < 1 || gPrintFontSize > 64)
        gPrintFontSize = 12;
    if (gPrintHeaderFontSize < 1 || gPrintHeaderFontSize > 64)
        gPrintHeaderFontSize = 22;
    if (gPrintColor < 0 || gPrintColor > 0xFFFFFF)
        gPrintColor = 0;
    // Both limits are excluded: exactly 0.5 or 5 falls back to 1.2 as well.
    if (!(gPrintLineHeight > 0.5 && gPrintLineHeight < 5))
        gPrintLineHeight = 1.2;
    if (gPrintSkipHeaderLines < 0 || gPrintSkipHeaderLines > 99)
        gPrintSkipHeaderLines = 0;

    SetSettingsSection(QStringLiteral("Corvantile"));
    text(gOver70AutoCodes, QStringLiteral("O70"), QStringLiteral("0"));
    text(gOver70Codes, QStringLiteral("O70C"));
    text(gOver70Prompt, QStringLiteral("O70P"), QStringLiteral("0"));
    // Switched off, or not stored at all: the codes and the prompt are reset in memory and in the
    // store, so old codes do not come back when it is switched on later.
    if (gOver70AutoCodes == QLatin1String("0")) {
        gOver70Codes.clear();
        gOver70Prompt = QStringLiteral("0");
        Guarded([] { Put(QStringLiteral("O70"), QStringLiteral("0")); });
        Guarded([] { Put(QStringLiteral("O70C"), QString()); });
        Guarded([] { Put(QStringLiteral("O70P"), QStringLiteral("0")); });
    }

    // Loading never fails: a store that cannot be written is met again by the next save.
    Guarded([&] { batch.commit(); });
}

// Writes the mirrors section by section. Unlike loading, nothing is guarded here: the first
// failure goes to the caller, and the remaining values are not put.
void SaveAllSettings()
{
    SettingsBatch batch(gAppName);
    auto sw = [](const QString& key, bool value) { SaveSettingSwitch(key, value); };
    auto number = [](const QString& key, long value) { SaveSettingNumber(key, value); };

    SetSettingsSection(QStringLiteral("Backup"));
    Put(QStringLiteral("BackupPath"), gBackupPath);
    Put(QStringLiteral("RestorePath"), gRestorePath);
    SetSettingsSection(QStringLiteral("SubmitDisk"));
    sw(QStringLiteral("Switch1"), gPrintSubmittedClaims);
    sw(QStringLiteral("Switch2"), gPrintSubmitSummary);
    SetSettingsSection(QStringLiteral("ReceiveDisk"));
    sw(QStringLiteral("Switch1"), gPrintEntireRA);
    sw(QStringLiteral("Switch2"), gPrintRejectedClaims);
    sw(QStringLiteral("Switch3"), gPrintRAMessages);
    sw(QStringLiteral("Switch4"), gPrintRASubtotals);

    const AppointmentSettings& a = gAppBookSettings;
    SetSettingsSection(QStringLiteral("Appointment"));
    number(QStringLiteral("TimeSlot"), a.iTimeSlot);
    Put(QStringLiteral("HourStart"), a.sHourStart);
    Put(QStringLiteral("HourEnd"), a.sHourEnd);
    sw(QStringLiteral("PrintOnlyApps"), a.bPrintOnlyApps);
    sw(QStringLiteral("ColumnServCode"), a.bColumnServCode);
    sw(QStringLiteral("ColumnDiagCode"), a.bColumnDiagCode);
    sw(QStringLiteral("AlwaysAskTime"), a.bAlwaysAskTime);
    sw(QStringLiteral("DontPrintOutside"), a.bDontPrintOutside);
    // In the user's regional form, which LoadAllSettings tries first for this key.
    Put(QStringLiteral("LineHeight"), Regional(a.dLineHeight));
    sw(QStringLiteral("PrintColor"), a.bPrintColor);
    sw(QStringLiteral("PrintOptions"), a.bPrintOptions);
    number(QStringLiteral("AppSortOrder"), a.iAppSortOrder);
    sw(QStringLiteral("DailyCalendar"), a.bDailyCalendar);
    sw(QStringLiteral("SevenDayWeek"), a.bSevenDayWeek);

    SetSettingsSection(QStringLiteral("Print"));
    Put(QStringLiteral("FontName"), gPrintFontName);
    number(QStringLiteral("FontSize"), gPrintFontSize);
    number(QStringLiteral("HeaderFontSize"), gPrintHeaderFontSize);
    Put(QStringLiteral("PrintColor"), LeadingBlank(gPrintColor));
    // Written with "." in any region, matching the C form that LoadAllSettings tries first here.
    Put(QStringLiteral("LineHeight"), LeadingBlank(gPrintLineHeight));
    number(QStringLiteral("SkipHeaderLines"), gPrintSkipHeaderLines);

    SetSettingsSection(QStringLiteral("Options"));
    // Must be asked before the loop stores "0" or "1" for each option; after that the key is no
    // longer empty and the user's own choice stands.
    if (Get(OptionKey(26)).isEmpty())
        gOptions[25] = true;  // on from the first save
    for (int n = 1; n <= kOptionCount; ++n)
        sw(OptionKey(n), gOptions[n - 1]);
    Put(QStringLiteral("NextIDUnder"), LeadingBlank(gNextIDUnder));
    Put(QStringLiteral("InvoiceMessage"), MessageToStore(gInvoiceMessage));
    Put(QStringLiteral("ReferralFormMessage"), MessageToStore(gReferralFormMessage));
    Put(QStringLiteral("ReceiptMessage"), MessageToStore(gReceiptMessage));
    number(QStringLiteral("PrintInvoice"), gPrintInvoiceMode);
    number(QStringLiteral("PrintReceipt"), gPrintReceiptMode);
    number(QStringLiteral("PrintLabelEnvelope"), gAddressLabelType);
    number(QStringLiteral("PrintLabelChart"), LabelType);
    number(QStringLiteral("PrintLabelCount"), LabelCount);
    for (int n = 1; n <= kChartLabelOptionCount; ++n)
        sw(ChartLabelKey(n), gChartLabelOptions[n - 1]);
    Put(QStringLiteral("PrinterPort"), gPrinterPort);
    Put(QStringLiteral("WideOn"), gWideOn);
    Put(QStringLiteral("WideOff"), gWideOff);
    Put(QStringLiteral("BoldOn"), gBoldOn);
    Put(QStringLiteral("BoldOff"), gBoldOff);
    Put(QStringLiteral("Track0"), gTrackChanges);

    SetSettingsSection(QStringLiteral("General"));
    Put(QStringLiteral("dbPath"), gDbPath);
    Put(QStringLiteral("dbPPath"), gDbPPath);
    Put(QStringLiteral("LastDoctor"), gLastDoctor);
    Put(QStringLiteral("LastDoctorReconcile"), gLastDoctorReconcile);
    Put(QStringLiteral("LastDoctorPTC"), gLastDoctorPTC);
    Put(QStringLiteral("LastDoctorApp"), gLastDoctorApp);
    number(QStringLiteral("SubmitMethod"), gSubmitMethod);
    number(QStringLiteral("EDTPasswordReminder"), gEDTPasswordReminderDays);
    number(QStringLiteral("DiskIDCounter"), gDiskIDCounter);
    Put(QStringLiteral("RunDateLast"), Today().toString(QStringLiteral("yyyy/MM/dd")));
    Put(QStringLiteral("Open"), QStringLiteral("0"));

    // The values put above reach the file here in one write; an access error raises to the caller.
    batch.commit();
}

// ---- Machine keys --------------------------------------------------------------

QString MachineKeysFilePath()
{
    // The folder name is fixed, so the place does not depend on gAppName.
    return ConfigFolder() + QStringLiteral("/Norv/Machine.ini");
}

long OpenMachineKey(long rootKey, const QString& subKeyPath, long& handle)
{
    // Stays 0 on each failure, a handle that QueryRegistryValue refuses and CloseMachineKey
    // ignores.
    handle = 0;
    const QString root = RootName(rootKey);
    if (root.isEmpty())
        return ERROR_INVALID_HANDLE;
    auto key = ReadMachineKey(NormalisedKeyPath(root + QLatin1Char('\\') + subKeyPath));
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    handle = g_nextHandle++;
    g_openKeys[handle] = std::move(*key);
    return ERROR_SUCCESS;
}

void CloseMachineKey(long handle)
{
    g_openKeys.erase(handle);
}

// Empties value first, so a result other than ERROR_SUCCESS leaves it invalid. Names are compared
// in lower case, as ReadMachineKey stored them.
long QueryRegistryValue(long keyHandle, const QString& valueName, QVariant& value)
{
    value = QVariant();
    const auto key = g_openKeys.find(keyHandle);
    if (key == g_openKeys.end())
        return ERROR_INVALID_HANDLE;
    const auto it = key->second.constFind(valueName.toLower());
    if (it == key->second.cend())
        return ERROR_FILE_NOT_FOUND;
    switch (it->kind) {
    case MachineValue::Text:
        // Callers get one character more than the visible text and have to cut the NUL before
        // comparing or showing it.
        value = QString(it->text + QChar(0));  // as stored: with its terminating NUL
        return ERROR_SUCCESS;
    case MachineValue::Number:
        value = QVariant::fromValue<qint32>(it->number);
        return ERROR_SUCCESS;
    case MachineValue::Other:
        break;
    }
    // The value exists but is of a kind that is not handed out, as distinct from
    // ERROR_FILE_NOT_FOUND.
    return -1;
}

// Opens, reads and closes in one go without looking at the return codes: if opening fails, the
// handle is 0, the query leaves value invalid and closing does nothing. An invalid QVariant
// therefore covers each failure.
QVariant GetRegistryValue(long rootKey, const QString& subKeyPath, const QString& valueName)
{
    long handle = 0;
    QVariant value;
    OpenMachineKey(rootKey, subKeyPath, handle);
    QueryRegistryValue(handle, valueName, value);
    CloseMachineKey(handle);
    return value;
}

// Refuses semicolons and control characters, line breaks among them. An empty name passes.
bool IsPrintFontName(const QString& name)
{
    for (const QChar c : name)
        if (c == u';' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString AppName()
{
    // Gives a usable name even before SetSettingsAppName has run.
    return gAppName.isEmpty() ? QStringLiteral("Norv") : gAppName;
}
