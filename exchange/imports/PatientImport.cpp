#include "exchange/imports/PatientImport.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/controls/KeyMapping.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "platform/Clock.h"
#include "platform/db/ImmediateTrans.h"

#include <QDate>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr int kMaxHeaderColumns = 100;
constexpr int kHeaderColumnsUsed = 14;
constexpr int kListedShown = 40;
constexpr int kRefusedLinesShown = 3;
// How long a plan holds the shared lock at a time.
constexpr int kPlanReadingMs = 50;
constexpr int kRefusedLineWidth = 60;
// The end of the reason a line was left out for.
constexpr const char* kNothingImported = "; nothing of the line was imported.";

// Windows-1252: the five bytes the code page gives no character become the replacement character.
const std::array<QChar, 256>& Cp1252Table()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QString s = TextFromKeyAscii(short(b));
            t[size_t(b)] = s.isEmpty() ? QChar(QChar::ReplacementCharacter) : s.at(0);
        }
        return t;
    }();
    return table;
}

QVariant TextValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString NameCase(const QString& text)
{
    return SqueezeSpaces(ProperCaseName(text));
}

std::optional<qint64> ImportedPatientNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 10 || !IsAllDigits(text))
        return std::nullopt;
    const qint64 n = text.toLongLong();
    if (n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return n;
}

// Day in characters 1-2, month 4-5, year 7-10; nothing when that is no date.
std::optional<QDate> DayMonthYear(const QString& field)
{
    const QString day = field.mid(0, 2), month = field.mid(3, 2), year = field.mid(6, 4);
    if (day.size() != 2 || month.size() != 2 || year.size() != 4 || !IsAllDigits(day + month + year))
        return std::nullopt;
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A birth date written as text, or why it is none; fault is set when it cannot be taken.
std::optional<QDate> BirthDate(const QString& field, const QDate& today, std::optional<QString>& fault)
{
    const std::optional<QDate> born = ParseBirthDate(field.trimmed(), today);
    if (!born)
        fault = QStringLiteral("the birth date '%1' is not a date").arg(field);
    else if (*born > today)
        fault = QStringLiteral("the birth date '%1' is after today").arg(field);
    return born;
}

void AddDate(std::vector<PatientValue>& values, const std::optional<QDate>& date)
{
    // A birth date that is no date leaves the stored one alone.
    if (date)
        values.push_back({QStringLiteral("DOB"), *date});
}

// The value a record writes into a column; null when it writes none.
QVariant ValueOf(const PatientRecord& rec, const QString& column)
{
    for (const PatientValue& v : rec.values)
        if (v.column == column)
            return v.value;
    return {};
}

// The patients as the records of a file find them: the stored rows, read as
// they are asked for, with what the records before have written to them, so
// that the records can be matched before anything is written.
class PatientsSoFar {
public:
    PatientsSoFar()
    {
        m_maxAll = Max(QStringLiteral("Select Max(PatientID) From patients"), {});
        if (gNextIDUnder > 0)
            m_maxBelow = Max(QStringLiteral("Select Max(PatientID) From patients Where PatientID < ?"),
                             {qlonglong(gNextIDUnder)});
    }

    // The lowest numbered patient whose health number is health.
    std::optional<qint64> byHealth(const QString& health)
    {
        const QString key = MatchKey(health);
        std::optional<qint64> best;
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select PatientID From patients Where HealthNum=? Order By PatientID"), QVariantList{health},
            dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const qint64 id = rs->Fields(0).toLongLong();
            if (!m_written.contains(id)) {
                best = id;
                break;
            }
        }
        rs->Close();
        if (const auto it = m_byKey.constFind(key); it != m_byKey.cend() && !it->empty())
            if (!best || *it->begin() < *best)
                best = *it->begin();
        return best;
    }

    // Whether patient id is on file, and its health number.
    bool exists(qint64 id, QString* health)
    {
        if (const auto it = m_written.find(id); it != m_written.end()) {
            *health = it->second;
            return true;
        }
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select HealthNum From patients Where PatientID=?"),
                                         QVariantList{id}, dao::dbOpenForwardOnly);
        const bool found = !rs->EOF_();
        if (found)
            *health = rs->Fields(0).toString();
        rs->Close();
        return found;
    }

    // Patient id written with this health number.
    void written(qint64 id, const QString& health)
    {
        if (const auto it = m_written.find(id); it != m_written.end())
            m_byKey[MatchKey(it->second)].erase(id);
        m_written[id] = health;
        m_byKey[MatchKey(health)].insert(id);
        m_maxAll = std::max(m_maxAll.value_or(id), id);
        if (gNextIDUnder > 0 && id < gNextIDUnder)
            m_maxBelow = std::max(m_maxBelow.value_or(id), id);
    }

    // What NextPatientID answers once the writes so far are made.
    qint64 nextId() const
    {
        if (gNextIDUnder <= 0)
            return m_maxAll ? *m_maxAll + 1 : 1;
        if (!m_maxBelow)
            return 1;
        const qint64 next = *m_maxBelow + 1;
        return next == gNextIDUnder ? m_maxAll.value_or(0) + 1 : next;
    }

private:
    static std::optional<qint64> Max(const QString& sql, const QVariantList& values)
    {
        auto rs = gMainDb->OpenRecordset(sql, values, dao::dbOpenForwardOnly);
        std::optional<qint64> max;
        if (!rs->EOF_() && !rs->Fields(0).isNull())
            max = rs->Fields(0).toLongLong();
        rs->Close();
        return max;
    }

    std::map<qint64, QString> m_written;                   // patient -> health number now
    QHash<QString, std::set<qint64>> m_byKey;  // health number -> written patients
    std::optional<qint64> m_maxAll, m_maxBelow;
};

// What each record of a file does, worked out before anything is written.
struct PlannedRecord {
    const PatientRecord* rec = nullptr;
    qint64 patientId = 0;
    bool insert = false;
};

struct PatientPlan {
    std::vector<PlannedRecord> steps;
    std::vector<ListedLine> listed;
    std::optional<QString> fatal;
};

void Update(const PatientRecord& rec, qint64 patientId)
{
    QStringList sets;
    QVariantList values;
    for (const PatientValue& v : rec.values) {
        sets << v.column + QStringLiteral("=?");
        values << v.value;
    }
    values << patientId;
    gMainDb->Execute(QStringLiteral("Update patients Set ") + sets.join(QLatin1Char(',')) +
                         QStringLiteral(" Where PatientID=?"),
                     values, dao::dbFailOnError);
}

void Insert(const PatientRecord& rec, qint64 patientId)
{
    QStringList columns{QStringLiteral("PatientID")}, marks{QStringLiteral("?")};
    QVariantList values{patientId};
    for (const PatientValue& v : rec.values) {
        if (v.value.isNull())
            continue;
        columns << v.column;
        marks << QStringLiteral("?");
        values << v.value;
    }
    gMainDb->Execute(QStringLiteral("Insert Into patients (") + columns.join(QLatin1Char(',')) +
                         QStringLiteral(") Values (") + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                     values, dao::dbFailOnError);
}

// A text longer than its column: the reason to leave the line out, else empty.
QString TooLong(const PatientRecord& rec, const dao::TableDef& patients)
{
    for (const PatientValue& v : rec.values) {
        if (v.value.typeId() != QMetaType::QString)
            continue;
        const dao::Field* f = patients.FindField(v.column);
        const qsizetype length = v.value.toString().size();
        if (f && f->Type == dao::dbText && f->Size > 0 && length > f->Size)
            return QStringLiteral("%1 has %2 characters, more than its %3.").arg(v.column).arg(length).arg(f->Size);
    }
    return {};
}

// Matches every record as it would be matched after the records before it
// were written; reads only.
PatientPlan PlanPatients(const ParsedPatients& parsed)
{
    PatientPlan plan;
    const dao::TableDef& patients = gMainDb->TableDefs(QStringLiteral("patients"));
    PlanReading reading;
    PatientsSoFar table;
    plan.steps.reserve(parsed.records.size());
    for (const PatientRecord& rec : parsed.records) {
        reading.Pause();
        if (const QString reason = TooLong(rec, patients); !reason.isEmpty()) {
            plan.listed.push_back({rec.line, reason});
            continue;
        }
        std::optional<qint64> target;
        if (rec.lookUpHealth)
            target = table.byHealth(rec.healthNum);
        std::optional<qint64> newId;
        if (!target && rec.byIdentifier) {
            if (!rec.patientId) {
                plan.fatal = QStringLiteral("Line %1: no patient has its health number, and its patient number '%2' "
                                            "is not a number, so the patient can be neither found nor added.")
                                 .arg(rec.line)
                                 .arg(rec.idText);
                return plan;
            }
            QString storedHealth;
            if (table.exists(*rec.patientId, &storedHealth)) {
                const QString stored = storedHealth.trimmed();
                if (!stored.isEmpty() && !rec.healthNum.trimmed().isEmpty() &&
                    stored.compare(rec.healthNum.trimmed(), Qt::CaseInsensitive) != 0) {
                    plan.listed.push_back({rec.line, QStringLiteral("patient %1 has the health number %2, not %3; "
                                                                    "nothing was changed.")
                                                         .arg(*rec.patientId)
                                                         .arg(stored, rec.healthNum.trimmed())});
                    continue;
                }
                target = *rec.patientId;
            } else {
                newId = *rec.patientId;
            }
        }
        PlannedRecord step{&rec, 0, !target};
        step.patientId = target ? *target : newId ? *newId : table.nextId();
        table.written(step.patientId, ValueOf(rec, QStringLiteral("HealthNum")).toString());
        plan.steps.push_back(step);
    }
    return plan;
}

}  // namespace

QString MatchKey(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n).toCaseFolded();
}

PlanReading::PlanReading()
{
    if (gMainDb->InTransaction())
        return;
    gMainDb->BeginTrans();
    m_own = true;
    m_since = TickCount();
}

PlanReading::~PlanReading()
{
    if (!m_own)
        return;
    try {
        gMainDb->CommitTrans();
    } catch (...) {
        // A read transaction has nothing to keep.
    }
}

void PlanReading::Pause()
{
    if (!m_own || TickCount() - m_since < kPlanReadingMs)
        return;
    gMainDb->CommitTrans();
    gMainDb->BeginTrans();
    m_since = TickCount();
}

namespace {

bool LatinLetter(char32_t c)
{
    return c != 0 && QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin;
}

// Whether a character of the UTF-8 reading is one a file of names and addresses holds; prev and next are its
// neighbours. A Windows-1252 file is valid UTF-8 by chance where an accented capital stands before a byte of
// 0x80-0xBF (a no-break space, a quote, a dash), and what that gives is none: a C1 control, a phonetic or
// modifier letter, a rare letter of Latin Extended-B, a combining mark no accent is written with, or a letter of
// another script stuck to a Latin letter.
bool TextCharacter(char32_t c, char32_t prev, char32_t next)
{
    if (c < 0x80)
        return true;
    if (c < 0xA0)
        return false;
    if (c <= 0x17F)
        return true;
    if (c <= 0x24F)  // the letters of Vietnamese, pinyin and Romanian
        return (c >= 0x1A0 && c <= 0x1A1) || (c >= 0x1AF && c <= 0x1B0) || (c >= 0x1CD && c <= 0x1DC) ||
               (c >= 0x218 && c <= 0x21B);
    if (c <= 0x2FF)
        return false;
    if (c <= 0x36F)  // the accents of letters written decomposed
        return QChar::isLetter(prev) && (c <= 0x30C || c == 0x31B || (c >= 0x323 && c <= 0x328));
    if (c == 0x3BC)  // the micro of units, typed as the Greek letter
        return true;
    if (c >= 0x1E00 && c <= 0x1EFF)
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
        return false;
    default:
        break;
    }
    return QChar::script(c) <= QChar::Script_Latin || (!LatinLetter(prev) && !LatinLetter(next));
}

bool ReadsAsText(const QString& decoded)
{
    const QList<uint> text = decoded.toUcs4();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] >= 0x80 && !TextCharacter(text[i], i > 0 ? text[i - 1] : 0, i + 1 < text.size() ? text[i + 1] : 0))
            return false;
    return true;
}

// Calls add with each line of all (without its end: CR LF, LF or CR); whether the last had its end.
template <typename View, typename Add>
bool SplitLines(View all, const Add& add)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] != u'\r' && all[i] != u'\n')
            continue;
        add(all.sliced(start, i - start));
        if (all[i] == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < all.size()) {
        add(all.sliced(start));
        return false;
    }
    return true;
}

}  // namespace

ImportText ReadImportText(const QByteArray& file)
{
    ImportText text;
    QByteArrayView bytes(file);
    // A byte order mark says what the file is, and is no character of its first line.
    bool marked = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
        marked = true;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes.sliced(2));
        text.encoding = ImportEncoding::Utf16;
        text.lastLineEnded = SplitLines(QStringView(decoded), [&text](QStringView line) { text.lines << line.toString(); });
        // A byte left over at the end is half a character.
        if (decoder.hasError() || bytes.size() % 2 != 0) {
            for (qsizetype n = 0; n < text.lines.size() && text.firstUndefined == 0; ++n)
                if (text.lines[n].contains(QChar(QChar::ReplacementCharacter)))
                    text.firstUndefined = int(n + 1);
            if (text.firstUndefined == 0)
                text.firstUndefined = int(std::max<qsizetype>(text.lines.size(), 1));
        }
    }
    if (text.encoding != ImportEncoding::Utf16) {
        if (std::any_of(bytes.cbegin(), bytes.cend(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; })) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(bytes);
            if (!decoder.hasError() && (marked || ReadsAsText(decoded)))
                text.encoding = ImportEncoding::Utf8;
        } else if (marked) {
            text.encoding = ImportEncoding::Utf8;
        }
        const bool utf8 = text.encoding == ImportEncoding::Utf8;
        const std::array<QChar, 256>& table = Cp1252Table();
        text.lastLineEnded = SplitLines(bytes, [&](QByteArrayView line) {
            if (utf8) {
                text.lines << QString::fromUtf8(line);
                text.lineBytes.emplace_back(line.toByteArray());
                return;
            }
            QString decoded(line.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < line.size(); ++i) {
                decoded[i] = table[static_cast<unsigned char>(line[i])];
                if (decoded[i] == QChar(QChar::ReplacementCharacter) && text.firstUndefined == 0)
                    text.firstUndefined = int(text.lines.size() + 1);
            }
            text.lines << decoded;
        });
    }
    for (qsizetype n = 0; n < text.lines.size() && text.firstNul == 0; ++n)
        if (text.lines[n].contains(QChar(u'\0')))
            text.firstNul = int(n + 1);
    return text;
}

QStringList ImportFileLines(const QByteArray& bytes)
{
    return ReadImportText(bytes).lines;
}

std::optional<QString> NotTextReason(const ImportText& text)
{
    if (text.firstNul > 0)
        return QStringLiteral("It is not a text file: line %1 holds a NUL byte.").arg(text.firstNul);
    if (text.firstUndefined > 0 && text.encoding == ImportEncoding::Utf16)
        return QStringLiteral("It is not a UTF-16 text file, as its byte order mark says: line %1 holds bytes that "
                              "are no character of it.")
            .arg(text.firstUndefined);
    if (text.firstUndefined > 0)
        return QStringLiteral("It is not a text file of the Windows-1252 code page: line %1 holds a byte that is no "
                              "character of it.")
            .arg(text.firstUndefined);
    return std::nullopt;
}

namespace {

// How much a line's length, or a character cut in two, counts against the fields that begin where they should.
constexpr int kDecisive = 8;

QStringList CharFields(QString line, const std::vector<int>& widths)
{
    QStringList fields;
    for (const int w : widths)
        fields << CutLeft(line, w);
    fields << line;
    return fields;
}

std::vector<QByteArrayView> ByteFields(QByteArrayView line, const std::vector<int>& widths)
{
    std::vector<QByteArrayView> fields;
    qsizetype pos = 0;
    for (const int w : widths) {
        const qsizetype n = std::clamp<qsizetype>(line.size() - pos, 0, w);
        fields.push_back(line.sliced(pos, n));
        pos += n;
    }
    fields.push_back(line.sliced(pos));
    return fields;
}

// How many fields begin right after the blanks that pad the field before: a field moved by an accent begins
// inside its neighbour instead.
template <typename Fields>
int FieldsInPlace(const Fields& fields)
{
    int n = 0;
    for (size_t i = 1; i < size_t(fields.size()); ++i)
        if (!fields[i - 1].isEmpty() && !fields[i].isEmpty() && fields[i - 1].back() == u' ' && fields[i].front() != u' ')
            ++n;
    return n;
}

bool CutsACharacter(const std::vector<QByteArrayView>& fields)
{
    return std::any_of(fields.begin() + 1, fields.end(), [](QByteArrayView f) {
        return !f.isEmpty() && (static_cast<unsigned char>(f.front()) & 0xC0) == 0x80;
    });
}

bool PaddedByBytes(const QStringList& lines, const std::vector<QByteArray>& bytes, const std::vector<int>& widths,
                   const std::vector<int>& byteWidths, qsizetype firstLine)
{
    // The length most plain lines share: the record an exporter pads every line to.
    std::map<qsizetype, int> plainLengths;
    int plain = 0;
    bool accents = false;
    for (qsizetype n = firstLine; n < lines.size(); ++n) {
        if (bytes[size_t(n)].size() != lines[n].size())
            accents = true;
        else if (!lines[n].trimmed().isEmpty()) {
            ++plainLengths[lines[n].size()];
            ++plain;
        }
    }
    if (!accents)
        return false;
    qsizetype record = -1;
    int shared = 0;
    for (const auto& [length, lines] : plainLengths)
        if (lines > shared) {
            record = length;
            shared = lines;
        }
    if (shared < 2 || shared * 2 < plain)
        record = -1;

    int byBytes = 0, byChars = 0;
    for (qsizetype n = firstLine; n < lines.size(); ++n) {
        const QByteArray& line = bytes[size_t(n)];
        if (line.size() == lines[n].size())
            continue;
        if (record >= 0) {
            byBytes += line.size() == record ? kDecisive : 0;
            byChars += lines[n].size() == record ? kDecisive : 0;
        }
        const std::vector<QByteArrayView> inBytes = ByteFields(line, byteWidths);
        if (CutsACharacter(inBytes))
            byChars += kDecisive;
        byBytes += FieldsInPlace(inBytes);
        byChars += FieldsInPlace(CharFields(lines[n], widths));
    }
    return byBytes >= byChars;
}

}  // namespace

ImportColumns::ImportColumns(const QStringList& lines, std::vector<int> widths)
    : m_lines(lines), m_widths(std::move(widths)), m_byteWidths(m_widths)
{
}

ImportColumns::ImportColumns(const ImportText& text, std::vector<int> widths, std::vector<int> byteWidths,
                             qsizetype firstLine)
    : m_lines(text.lines), m_widths(std::move(widths)), m_byteWidths(byteWidths.empty() ? m_widths : std::move(byteWidths))
{
    if (text.encoding != ImportEncoding::Utf8 || text.lineBytes.size() != size_t(text.lines.size()))
        return;
    m_bytes = text.lineBytes;
    m_byBytes = PaddedByBytes(m_lines, m_bytes, m_widths, m_byteWidths, firstLine);
}

int ImportColumns::length(qsizetype n) const
{
    return int(m_byBytes ? m_bytes[size_t(n)].size() : m_lines[n].size());
}

int ImportColumns::reached(qsizetype n) const
{
    const std::vector<int>& widths = m_byBytes ? m_byteWidths : m_widths;
    const int end = length(n);
    int pos = 0, reached = 0;
    for (const int w : widths) {
        if (pos >= end)
            break;
        ++reached;
        pos += w;
    }
    return reached;
}

QStringList ImportColumns::fields(qsizetype n) const
{
    if (!m_byBytes)
        return CharFields(m_lines[n], m_widths);
    const std::vector<QByteArrayView> inBytes = ByteFields(m_bytes[size_t(n)], m_byteWidths);
    QStringList fields;
    for (size_t i = 0; i < inBytes.size(); ++i) {
        QString field = QString::fromUtf8(inBytes[i]);
        // A whole field is as wide as it is read by characters, its padding where the exporter put it.
        if (i < m_widths.size() && inBytes[i].size() == m_byteWidths[i] && field.size() < m_widths[i])
            field += QString(m_widths[i] - field.size(), QLatin1Char(' '));
        fields << field;
    }
    return fields;
}

QString RefusedFileText(const QString& path, const QString& reason, const QStringList& lines)
{
    QString text = QStringLiteral("The file ") + path + QStringLiteral(" was not imported; nothing was changed.") +
                   QStringLiteral("\r\n\r\n") + reason;
    const int shown = std::min(int(lines.size()), kRefusedLinesShown);
    if (shown > 0)
        text += QStringLiteral("\r\n\r\nIts first lines:");
    for (int i = 0; i < shown; ++i) {
        QString line = lines[i].left(kRefusedLineWidth);
        for (QChar& c : line)
            if (c.unicode() < 0x20 || c == QChar(QChar::ReplacementCharacter))
                c = QLatin1Char('?');
        if (lines[i].size() > kRefusedLineWidth)
            line += QStringLiteral("...");
        text += QStringLiteral("\r\n") + QString::number(i + 1) + QStringLiteral(": ") + line;
    }
    return text;
}

QString CutLeft(QString& text, int count)
{
    if (count <= 0)
        return {};
    if (count >= text.size()) {
        QString all;
        all.swap(text);
        return all;
    }
    const QString head = text.left(count);
    text.remove(0, count);
    return head;
}

std::optional<std::vector<int>> HeaderColumnWidths(const QString& header)
{
    std::vector<int> widths;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const bool starts = header[i] != u' ' && (i == 0 || header[i - 1] == u' ');
        if (starts) {
            if (int(widths.size()) == kMaxHeaderColumns)
                return std::nullopt;
            widths.push_back(1);
        } else if (!widths.empty()) {
            ++widths.back();
        }
    }
    return widths;
}

void SplitImportName(const QString& field, QString& last, QString& first)
{
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    if (comma < 0) {
        last = field;
        first.clear();
    } else {
        last = field.left(comma);
        first = field.mid(comma + 1);
    }
}

namespace {

ParsedPatients ReadHeaderDefined(const ImportText& text)
{
    const QStringList& lines = text.lines;
    ParsedPatients parsed;
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        parsed.fatal = QStringLiteral("The file is empty.");
        parsed.empty = true;
        return parsed;
    }
    const QString& header = lines.first();
    if (header.startsWith(QLatin1Char(' '))) {
        parsed.fatal = QStringLiteral("Line 1: the header line begins with a blank, so its columns cannot be told.");
        return parsed;
    }
    const std::optional<std::vector<int>> widths = HeaderColumnWidths(header);
    if (!widths) {
        parsed.tooManyHeaders = true;
        return parsed;
    }
    // The header's columns counted in bytes, for an exporter that pads by bytes: every byte of an accent is a
    // character of its word.
    std::vector<int> byteWidths;
    if (text.encoding == ImportEncoding::Utf8 && !text.lineBytes.empty())
        byteWidths = HeaderColumnWidths(QString::fromLatin1(text.lineBytes.front())).value_or(std::vector<int>{});
    if (byteWidths.size() != widths->size())
        byteWidths = *widths;
    const ImportColumns columns(text, *widths, byteWidths, 1);
    const QDate today = Today();
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int lineNo = int(n + 1);
        if (line.trimmed().size() <= 5)
            continue;
        const QStringList cells = columns.fields(n);
        if (!cells.back().isEmpty()) {
            parsed.listed.push_back({lineNo, int(widths->size()) == kMaxHeaderColumns
                                                 ? QStringLiteral("Invalid line!")
                                                 : QStringLiteral("Too many fields!")});
            continue;
        }
        QStringList fields;
        for (int i = 0; i < columns.reached(n); ++i)
            fields << cells[i].trimmed();
        if (n + 1 == lines.size() && !text.lastLineEnded && fields.size() < qsizetype(widths->size())) {
            // A file cut off inside its last line: the fields it lost would empty the patient's.
            parsed.listed.push_back({lineNo, QStringLiteral("the file ends inside this line, after %1 of the "
                                                            "header's %2 columns; nothing of it was imported.")
                                                 .arg(fields.size())
                                                 .arg(widths->size())});
            continue;
        }
        while (fields.size() < kHeaderColumnsUsed)
            fields << QString();
        const auto field = [&fields](int column) { return fields[column - 1]; };
        std::optional<QDate> born;
        if (!field(6).isEmpty()) {
            std::optional<QString> fault;
            born = BirthDate(field(6), today, fault);
            if (fault) {
                parsed.listed.push_back({lineNo, *fault + QLatin1String(kNothingImported)});
                continue;
            }
        }

        PatientRecord rec;
        rec.line = lineNo;
        rec.idText = field(1);
        rec.patientId = ImportedPatientNumber(rec.idText);
        rec.byIdentifier = true;
        rec.healthNum = field(3);
        rec.lookUpHealth = !rec.healthNum.isEmpty();
        QString last, first;
        SplitImportName(field(5), last, first);
        rec.values = {
            {QStringLiteral("Province"), TextValue(field(2))},
            {QStringLiteral("HealthNum"), TextValue(field(3))},
            {QStringLiteral("VersionCode"), TextValue(field(4))},
            {QStringLiteral("FName"), TextValue(ProperCaseName(first.trimmed()))},
            {QStringLiteral("LName"), TextValue(ProperCaseName(last.trimmed()))},
        };
        AddDate(rec.values, born);
        rec.values.push_back({QStringLiteral("Sex"), TextValue(field(7))});
        rec.values.push_back({QStringLiteral("Address"), TextValue(ProperCaseName(field(9)))});
        rec.values.push_back({QStringLiteral("City"), TextValue(ProperCaseName(field(10)))});
        rec.values.push_back({QStringLiteral("Country"), TextValue(ProperCaseName(field(12)))});
        rec.values.push_back({QStringLiteral("PostalCode"), TextValue(field(13))});
        rec.values.push_back({QStringLiteral("Notes"), TextValue(field(14))});
        parsed.records.push_back(std::move(rec));
    }
    return parsed;
}

}  // namespace

ParsedPatients ReadHeaderDefinedPatients(const QStringList& lines)
{
    ImportText text;
    text.lines = lines;
    return ReadHeaderDefined(text);
}

ParsedPatients ReadHeaderDefinedPatients(const ImportText& text)
{
    if (std::optional<QString> reason = NotTextReason(text)) {
        ParsedPatients parsed;
        parsed.refused = std::move(reason);
        return parsed;
    }
    return ReadHeaderDefined(text);
}

const FixedLayout& FixedLayoutOf(FixedLayoutKind kind)
{
    static const FixedLayout layouts[] = {
        {FixedLayoutKind::Meditech, 10, 30, 3, 30, 15, 39, 0, true, "MediTech"},
        {FixedLayoutKind::MeditechPB, 11, 30, 3, 30, 15, 39, 10, true, "MediTech BP"},
        {FixedLayoutKind::Northvalley, 10, 30, 3, 30, 15, 39, 10, true, "Northvalley"},
        {FixedLayoutKind::Fenwicke, 10, 28, 2, 31, 13, 0, 0, false, "Fenwicke"},
    };
    return layouts[int(kind)];
}

int FixedLayout::healthEnd() const
{
    // Two fields not used, name, sex, birth date, a gap, address, city, postal code, phone, health number.
    return 10 + secondUnused + name + 1 + 10 + gap + address + city + 7 + 14 + 10;
}

std::vector<int> FixedLayout::widths() const
{
    // The order in which CutFixedLine takes them.
    std::vector<int> w{10, secondUnused, name, 1, 10, gap, address, city, 7, 14, 10, 1, 2};
    if (tailUnused > 0)
        w.push_back(tailUnused);
    if (extraUnused > 0)
        w.insert(w.end(), {extraUnused, 6, 4});
    return w;
}

int FixedLayout::fixedEnd() const
{
    // A blank and the version code, then the referring doctor and facility of the layouts that have them.
    const int version = healthEnd() + 1 + 2;
    return extraUnused > 0 ? version + tailUnused + extraUnused + 6 + 4 : version;
}

namespace {

// What an export puts where it knows no value: "N/A…", "UNK…".
bool Placeholder(const QString& field)
{
    const QString text = SqueezeSpaces(field);
    return text.startsWith(QLatin1String("N/A")) || text.startsWith(QLatin1String("UNK"));
}

}  // namespace

QString ImportPhone(const QString& field)
{
    const QString phone = SqueezeSpaces(field);
    if (Placeholder(phone) || phone.contains(QLatin1String("0000")))
        return {};
    return FormatPhone(phone);
}

namespace {

bool HoldsControl(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar(QChar::ReplacementCharacter);
    });
}

bool AsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Blank, or digits with blanks around them: a number field of a fixed line.
bool BlankOrDigits(const QString& field)
{
    const QString number = field.trimmed();
    return number.isEmpty() || IsAllDigits(number);
}

// A health number of this province or another: letters and digits, a digit among them.
bool HealthNumberShaped(const QString& field)
{
    const QString number = field.trimmed();
    return IsAlphaNumeric(number) && std::any_of(number.cbegin(), number.cend(), AsciiDigit);
}

// A birth date written as dates are: digits and separators whatever their values, a date the
// platform reads, a placeholder, or nothing. Anything else there is the text of another kind of file.
bool DateShaped(const QString& field)
{
    const QString date = field.trimmed();
    const bool digits = std::all_of(date.cbegin(), date.cend(), [](QChar c) {
        return AsciiDigit(c) || c == u'/' || c == u'-' || c == u'.' || c == u' ';
    });
    return digits || Placeholder(date) || ParseDate(date).has_value();
}

// The fields of a fixed line, taken off its front in the layout's order; rest is what follows them.
struct FixedFields {
    QString name, sex, dob, address, city, postal, phone, health, version, refDoc, facility, rest;
};

// fields: the line cut by the layout's widths, in their order.
FixedFields CutFixedLine(const QStringList& fields, const FixedLayout& layout)
{
    FixedFields f;
    qsizetype i = 0;
    const auto next = [&fields, &i] { return fields[i++]; };
    next();
    next();
    f.name = next();
    f.sex = next();
    f.dob = next();
    next();
    f.address = next();
    f.city = next();
    f.postal = next();
    f.phone = next();
    f.health = next();
    next();
    f.version = next();
    if (layout.tailUnused > 0)
        next();
    if (layout.extraUnused > 0) {
        next();
        f.refDoc = next();
        f.facility = next();
    }
    f.rest = next();
    return f;
}

std::optional<QString> ControlFault(const FixedFields& f, const FixedLayout& layout)
{
    const std::pair<const char*, const QString*> texts[] = {
        {"name", &f.name}, {"sex", &f.sex}, {"birth date", &f.dob}, {"address", &f.address}, {"city", &f.city},
        {"postal code", &f.postal}, {"phone", layout.meditechRules ? &f.phone : nullptr},
        {"health number", &f.health}, {"version code", &f.version}, {"referring doctor", &f.refDoc},
        {"facility number", &f.facility}};
    for (const auto& [what, text] : texts)
        if (text && HoldsControl(*text))
            return QStringLiteral("the %1 holds a control character").arg(QLatin1String(what));
    return std::nullopt;
}

// Why a line is no line of the layout: what another kind of file puts where the layout has its
// fields. Values a real export leaves blank, writes as placeholders or gets wrong do not count.
std::optional<QString> ForeignFault(const FixedFields& f, const std::optional<QString>& control)
{
    if (control)
        return control;
    if (!f.health.trimmed().isEmpty() && !Placeholder(f.health) && !HealthNumberShaped(f.health))
        return QStringLiteral("the health number '%1' is not a health number").arg(f.health);
    if (!DateShaped(f.dob))
        return QStringLiteral("the birth date '%1' is not a date").arg(f.dob);
    for (const auto& [what, number] : {std::pair{"referring doctor", &f.refDoc}, std::pair{"facility number", &f.facility}})
        if (!BlankOrDigits(*number) && !Placeholder(*number))
            return QStringLiteral("the %1 '%2' is not digits").arg(QLatin1String(what), *number);
    if (f.health.trimmed().isEmpty() && f.dob.trimmed().isEmpty())
        return QStringLiteral("it holds neither a health number nor a birth date");
    return std::nullopt;
}

// Why a line of the layout cannot be taken, else nothing; born is its birth date, if one.
std::optional<QString> LineFault(const FixedFields& f, const FixedLayout& layout, const QDate& today,
                                 const std::optional<QString>& control, std::optional<QDate>& born)
{
    if (control)
        return control;
    const QString health = f.health.trimmed();
    // Fenwicke's health numbers are digits; the Meditech-shaped layouts take any number but a placeholder,
    // whose patients would all be found as one.
    if (!layout.meditechRules && !BlankOrDigits(health))
        return QStringLiteral("the health number '%1' is not digits").arg(f.health);
    if (!health.isEmpty() && Placeholder(health))
        return QStringLiteral("the health number '%1' is not a health number").arg(f.health);
    for (const auto& [what, number] : {std::pair{"referring doctor", &f.refDoc}, std::pair{"facility number", &f.facility}})
        if (!BlankOrDigits(*number))
            return QStringLiteral("the %1 '%2' is not digits").arg(QLatin1String(what), *number);
    if (layout.meditechRules) {
        born = DayMonthYear(f.dob);
        if (!born)
            return f.dob.trimmed().isEmpty()
                       ? QStringLiteral("the birth date is blank")
                       : QStringLiteral("the birth date '%1' is not a day/month/year date").arg(f.dob);
        if (*born > today)
            return QStringLiteral("the birth date '%1' is after today").arg(f.dob);
    } else if (!f.dob.trimmed().isEmpty()) {
        // A blank birth date leaves the stored one alone; anything else must be a date.
        std::optional<QString> fault;
        born = BirthDate(f.dob, today, fault);
        if (fault)
            return fault;
    }
    return std::nullopt;
}

// foreign, when given, receives each line that is no line of the layout, and why.
ParsedPatients ReadFixedColumn(const ImportText& text, const ImportColumns& columns, FixedLayoutKind kind,
                               std::vector<ListedLine>* foreign)
{
    const FixedLayout& layout = FixedLayoutOf(kind);
    const QStringList& lines = text.lines;
    const QDate today = Today();
    ParsedPatients parsed;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A blank line would add a patient with nothing but a number.
        if (lines[n].trimmed().isEmpty())
            continue;
        const int lineNo = int(n + 1);
        const FixedFields f = CutFixedLine(columns.fields(n), layout);
        const std::optional<QString> control = ControlFault(f, layout);
        if (foreign)
            if (std::optional<QString> why = ForeignFault(f, control))
                foreign->push_back({lineNo, *why});
        if (n + 1 == lines.size() && !text.lastLineEnded && columns.length(n) < layout.fixedEnd()) {
            // A file cut off inside its last line: what it lost would empty the patient's fields.
            parsed.listed.push_back({lineNo, QStringLiteral("the file ends inside this line, after %1 of the %2 "
                                                            "characters of a %3 line; nothing of it was imported.")
                                                 .arg(columns.length(n))
                                                 .arg(layout.fixedEnd())
                                                 .arg(QLatin1String(layout.caption))});
            continue;
        }
        std::optional<QDate> born;
        if (std::optional<QString> fault = LineFault(f, layout, today, control, born)) {
            parsed.listed.push_back({lineNo, *fault + QLatin1String(kNothingImported)});
            continue;
        }

        PatientRecord rec;
        rec.line = lineNo;
        rec.healthNum = f.health;
        rec.lookUpHealth = !f.health.trimmed().isEmpty() && (layout.meditechRules || IsAllDigits(f.health));
        QString last, first;
        SplitImportName(f.name, last, first);
        rec.values = {
            {QStringLiteral("LName"), TextValue(NameCase(last))},
            {QStringLiteral("FName"), TextValue(NameCase(first))},
            {QStringLiteral("Sex"), TextValue(f.sex)},
        };
        AddDate(rec.values, born);
        if (layout.meditechRules) {
            rec.values.push_back({QStringLiteral("Address"), TextValue(NameCase(f.address))});
            rec.values.push_back({QStringLiteral("City"), TextValue(NameCase(f.city))});
        } else {
            rec.values.push_back({QStringLiteral("Address"), TextValue(f.address)});
            rec.values.push_back({QStringLiteral("City"), TextValue(f.city)});
        }
        rec.values.push_back({QStringLiteral("PostalCode"), TextValue(f.postal)});
        if (layout.meditechRules) {
            rec.values.push_back({QStringLiteral("Province"), QStringLiteral("ON")});
            rec.values.push_back({QStringLiteral("HPhone"), TextValue(ImportPhone(f.phone))});
        }
        rec.values.push_back({QStringLiteral("HealthNum"), TextValue(f.health)});
        rec.values.push_back({QStringLiteral("VersionCode"), TextValue(f.version.trimmed())});
        if (layout.extraUnused > 0) {
            rec.values.push_back({QStringLiteral("RefDoc"), TextValue(NameCase(f.refDoc))});
            rec.values.push_back({QStringLiteral("FacilityNum"), TextValue(NameCase(f.facility))});
        }
        if (layout.meditechRules)
            rec.values.push_back({QStringLiteral("Notes"), TextValue(f.rest.trimmed())});
        parsed.records.push_back(std::move(rec));
    }
    return parsed;
}

}  // namespace

ParsedPatients ReadFixedColumnPatients(const QStringList& lines, FixedLayoutKind kind)
{
    ImportText text;
    text.lines = lines;
    return ReadFixedColumn(text, ImportColumns(lines, FixedLayoutOf(kind).widths()), kind, nullptr);
}

ParsedPatients ReadFixedColumnPatients(const ImportText& text, FixedLayoutKind kind)
{
    ParsedPatients parsed;
    if (std::optional<QString> reason = NotTextReason(text)) {
        parsed.refused = std::move(reason);
        return parsed;
    }
    // Another kind of file (a billing export, a report) has lines of other lengths.
    const FixedLayout& layout = FixedLayoutOf(kind);
    const ImportColumns columns(text, layout.widths());
    int lines = 0;
    std::set<int> foreign;  // the lines that are no line of the layout
    for (qsizetype n = 0; n < text.lines.size(); ++n) {
        if (text.lines[n].trimmed().isEmpty())
            continue;
        ++lines;
        if (columns.length(n) < layout.healthEnd())
            foreign.insert(int(n + 1));
    }
    if (lines == 0) {
        parsed.fatal = QStringLiteral("The file is empty.");
        parsed.empty = true;
        return parsed;
    }
    if (int(foreign.size()) * 2 > lines) {
        parsed.refused = QStringLiteral("It is not a %1 export: %2 of its %3 lines end before column %4, where the "
                                        "health number of a %1 line ends (the first is line %5).")
                             .arg(QLatin1String(layout.caption))
                             .arg(foreign.size())
                             .arg(lines)
                             .arg(layout.healthEnd())
                             .arg(*foreign.begin());
        return parsed;
    }
    // Lines of another kind reach the health number too, but their fields
    // hold what the layout does not put there.
    std::vector<ListedLine> faults;
    parsed = ReadFixedColumn(text, columns, kind, &faults);
    for (const ListedLine& l : faults)
        foreign.insert(l.line);
    if (int(foreign.size()) * 2 > lines) {
        ParsedPatients refused;
        refused.refused = QStringLiteral("It is not a %1 export: %2 of its %3 lines do not hold what a %1 line holds "
                                         "(line %4: %5).")
                              .arg(QLatin1String(layout.caption))
                              .arg(foreign.size())
                              .arg(lines)
                              .arg(faults.front().line)
                              .arg(faults.front().reason);
        return refused;
    }
    return parsed;
}

std::optional<AppError> InLockedTransaction(const std::function<bool()>& work)
{
    bool began = false;
    std::optional<AppError> error;
    try {
        dao::BeginTransImmediate(*gMainDb);
        began = true;
        const bool keep = work();
        if (keep)
            gMainDb->CommitTrans();
        else
            gMainDb->Rollback();
        began = false;  // a failed commit leaves the transaction open: rolled back below
    } catch (const AppError& e) {
        error = e;
    } catch (const std::exception& e) {
        error = AppError(vbErrInvalidCall, QString::fromLocal8Bit(e.what()));
    }
    if (error && began) {
        try {
            gMainDb->Rollback();
        } catch (...) {
            // A closed database has nothing left to roll back.
        }
    }
    return error;
}

std::optional<AppError> PlanThenWrite(const std::function<void()>& plan, const std::function<bool()>& write,
                                      const std::function<void()>& planned)
{
    qint64 version = 0;
    try {
        version = gMainDb->DataVersion();
        plan();
        if (planned)
            planned();
    } catch (const AppError& e) {
        return e;
    } catch (const std::exception& e) {
        return AppError(vbErrInvalidCall, QString::fromLocal8Bit(e.what()));
    }
    return InLockedTransaction([&] {
        if (gMainDb->DataVersion() != version)
            plan();
        return write();
    });
}

PatientImportResult ApplyPatientImport(const ParsedPatients& parsed, const PatientImportHooks& hooks)
{
    PatientImportResult r;
    r.listed = parsed.listed;
    if (parsed.fatal || parsed.refused) {
        r.fatal = parsed.fatal ? parsed.fatal : parsed.refused;
        return r;
    }
    PatientPlan plan;
    r.error = PlanThenWrite(
        [&] { plan = PlanPatients(parsed); },
        [&] {
            if (plan.fatal) {
                r.fatal = plan.fatal;
                return false;
            }
            for (const PlannedRecord& step : plan.steps) {
                r.failedLine = step.rec->line;
                if (hooks.beforeRecord)
                    hooks.beforeRecord(step.rec->line);
                if (step.insert) {
                    Insert(*step.rec, step.patientId);
                    ++r.added;
                    if (hooks.progress && hooks.progressStep > 0 && r.added % hooks.progressStep == 0)
                        hooks.progress(r.added);
                } else {
                    Update(*step.rec, step.patientId);
                    ++r.updated;
                }
            }
            r.failedLine = 0;
            return true;
        },
        hooks.planned);
    if (r.error || r.fatal)
        r.added = r.updated = 0;
    r.listed.insert(r.listed.end(), plan.listed.begin(), plan.listed.end());
    std::stable_sort(r.listed.begin(), r.listed.end(),
                     [](const ListedLine& a, const ListedLine& b) { return a.line < b.line; });
    return r;
}

QString ListedLinesText(const std::vector<ListedLine>& listed)
{
    QStringList text;
    const int shown = std::min(int(listed.size()), kListedShown);
    for (int i = 0; i < shown; ++i)
        text << QStringLiteral("Line %1: %2").arg(listed[size_t(i)].line).arg(listed[size_t(i)].reason);
    if (int(listed.size()) > shown)
        text << QStringLiteral("... and %1 more lines.").arg(int(listed.size()) - shown);
    return text.join(QStringLiteral("\r\n"));
}

QString PatientImportFinishedText(long added, long updated)
{
    return QStringLiteral("Added ") + QString::number(added) + QStringLiteral(" patients.\r\nDuplicates: ") +
           QString::number(updated) + QLatin1Char('.');
}
