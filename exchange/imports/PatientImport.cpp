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
#include <QIODevice>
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
// The header-defined export as the import window names it.
constexpr const char* kHeaderDefinedCaption = "Quorrin";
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
        // A patient purged or deleted keeps the number taken.
        const auto atLeast = [](std::optional<qint64>& max, qint64 mark) {
            if (mark > 0)
                max = std::max(max.value_or(mark), mark);
        };
        atLeast(m_maxAll, PatientNumberMark());
        if (gNextIDUnder > 0)
            atLeast(m_maxBelow, PatientNumberMark(gNextIDUnder));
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

// The length of the valid UTF-8 sequence at i when it gives a character of text, else 0.
qsizetype Utf8TextAt(QByteArrayView bytes, qsizetype i)
{
    const uchar lead = static_cast<uchar>(bytes[i]);
    const qsizetype length = lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QList<uint> c = QString(decoder.decode(bytes.sliced(i, length))).toUcs4();
    if (decoder.hasError() || c.size() != 1)
        return 0;
    const auto ascii = [&bytes](qsizetype at) -> char32_t {
        return at >= 0 && at < bytes.size() && static_cast<uchar>(bytes[at]) < 0x80 ? char32_t(bytes[at]) : 0;
    };
    return TextCharacter(c[0], ascii(i - 1), ascii(i + length)) ? length : 0;
}

// Whether bytes that are no valid UTF-8 hold UTF-8 characters all the same: a stray byte of another encoding on a
// line of a UTF-8 export, or two exports' bytes on one line.
bool HoldsUtf8Text(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (static_cast<uchar>(bytes[i]) >= 0x80 && Utf8TextAt(bytes, i) > 0)
            return true;
    return false;
}

// An import file's text, made of its bytes as they come, line by line.
class TextBuilder {
public:
    // stopAtNoText: no more bytes are taken once a line shows the file is no text.
    explicit TextBuilder(bool stopAtNoText) : m_stop(stopAtNoText) {}

    // False once no more bytes are wanted.
    bool add(QByteArrayView bytes)
    {
        if (!m_started) {
            m_head += bytes;
            // Three bytes tell every mark.
            if (m_head.size() < 3)
                return true;
            begin();
            return !done();
        }
        if (done())
            return false;
        if (m_utf16) {
            m_utf16Bytes += bytes.size();
            m_pendingText += QString(m_decoder->decode(bytes));
            split<QStringView>(m_pendingText, [this](QStringView line) { textLine(line); });
        } else {
            m_pending += bytes;
            split<QByteArrayView>(m_pending, [this](QByteArrayView line) { byteLine(line); });
        }
        return !done();
    }

    ImportText finish()
    {
        if (!m_started)
            begin();
        if (!done()) {
            if (m_utf16)
                last<QStringView>(m_pendingText, [this](QStringView line) { textLine(line); });
            else
                last<QByteArrayView>(m_pending, [this](QByteArrayView line) { byteLine(line); });
        }
        // A byte left over at the end is half a character.
        if (m_utf16 && m_text.firstUndefined == 0 && (m_decoder->hasError() || m_utf16Bytes % 2 != 0))
            m_text.firstUndefined = int(std::max<qsizetype>(m_text.lines.size(), 1));
        if (m_utf16)
            m_text.encoding = ImportEncoding::Utf16;
        else if (m_marked || m_utf8Lines)
            m_text.encoding = ImportEncoding::Utf8;
        return std::move(m_text);
    }

private:
    bool done() const { return m_stop && (m_text.firstNul > 0 || m_text.firstUndefined > 0); }

    void begin()
    {
        m_started = true;
        QByteArray head;
        head.swap(m_head);
        // A byte order mark says what the file is, and is no character of its first line.
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_marked = true;
            head.remove(0, 3);
        } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            m_utf16 = true;
            m_decoder.emplace(head[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            head.remove(0, 2);
        }
        add(head);
    }

    // Takes the ended lines off the front of pending (a CR at its end waits for the LF that may follow it).
    template <typename View, typename Text, typename Line>
    void split(Text& pending, const Line& line)
    {
        const View all(pending);
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size() && !done(); ++i) {
            if (all[i] != u'\r' && all[i] != u'\n')
                continue;
            if (all[i] == u'\r' && i + 1 == all.size())
                break;
            line(all.sliced(start, i - start));
            if (all[i] == u'\r' && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        pending.remove(0, start);
    }

    // What is left once every byte was given: a last line, ended or not.
    template <typename View, typename Text, typename Line>
    void last(Text& pending, const Line& line)
    {
        const View rest(pending);
        if (rest.isEmpty())
            return;
        const bool ended = rest.back() == u'\r';
        line(ended ? rest.chopped(1) : rest);
        m_text.lastLineEnded = ended;
    }

    void textLine(QStringView line)
    {
        const int n = int(m_text.lines.size() + 1);
        m_text.lines << line.toString();
        if (m_text.firstNul == 0 && line.contains(QChar(u'\0')))
            m_text.firstNul = n;
        if (m_text.firstUndefined == 0 && m_decoder->hasError() && line.contains(QChar(QChar::ReplacementCharacter)))
            m_text.firstUndefined = n;
    }

    void byteLine(QByteArrayView line)
    {
        const int n = int(m_text.lines.size() + 1);
        m_text.lineBytes.emplace_back(line.toByteArray());
        if (m_text.firstNul == 0 && std::find(line.cbegin(), line.cend(), '\0') != line.cend())
            m_text.firstNul = n;
        if (std::all_of(line.cbegin(), line.cend(), [](char b) { return static_cast<uchar>(b) < 0x80; })) {
            m_text.lines << QString::fromLatin1(line);
            return;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString utf8 = decoder.decode(line);
        if (!decoder.hasError() && (m_marked || ReadsAsText(utf8))) {
            m_text.lines << std::move(utf8);
            m_utf8Lines = true;
            return;
        }
        const std::array<QChar, 256>& table = Cp1252Table();
        QString decoded(line.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < line.size(); ++i) {
            decoded[i] = table[static_cast<uchar>(line[i])];
            if (decoded[i] == QChar(QChar::ReplacementCharacter) && m_text.firstUndefined == 0)
                m_text.firstUndefined = n;
        }
        m_text.lines << decoded;
        if (decoder.hasError() && HoldsUtf8Text(line))
            m_text.twoEncodings.push_back(n);
    }

    ImportText m_text;
    const bool m_stop;
    bool m_started = false, m_marked = false, m_utf16 = false, m_utf8Lines = false;
    QByteArray m_head, m_pending;
    QString m_pendingText;
    std::optional<QStringDecoder> m_decoder;
    qint64 m_utf16Bytes = 0;
};

// How much of a file is read at a time.
constexpr qint64 kReadPiece = 1 << 16;

}  // namespace

ImportText ReadImportText(const QByteArray& file)
{
    TextBuilder text(false);
    text.add(file);
    return text.finish();
}

std::optional<ImportText> ReadImportText(QIODevice& in, QString* why)
{
    TextBuilder text(true);
    QByteArray piece;
    for (;;) {
        piece.resize(kReadPiece);
        const qint64 n = in.read(piece.data(), kReadPiece);
        if (n < 0) {
            if (why)
                *why = in.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (!text.add(QByteArrayView(piece.constData(), n)))
            break;
    }
    return text.finish();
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

// The length most plain lines share, -1 when none does: the record an exporter pads every line to.
qsizetype RecordLength(const QStringList& lines, const std::vector<QByteArray>& bytes, qsizetype firstLine)
{
    std::map<qsizetype, int> plainLengths;
    int plain = 0;
    for (qsizetype n = firstLine; n < lines.size(); ++n)
        if (bytes[size_t(n)].size() == lines[n].size() && !lines[n].trimmed().isEmpty()) {
            ++plainLengths[lines[n].size()];
            ++plain;
        }
    qsizetype record = -1;
    int shared = 0;
    for (const auto& [length, count] : plainLengths)
        if (count > shared) {
            record = length;
            shared = count;
        }
    return shared < 2 || shared * 2 < plain ? -1 : record;
}

// The fields of a line read by bytes, each decoded alone; a whole field is as wide as it is read by characters,
// its padding where the exporter put it.
QStringList DecodedFields(QByteArrayView line, const std::vector<int>& widths, const std::vector<int>& byteWidths)
{
    const std::vector<QByteArrayView> inBytes = ByteFields(line, byteWidths);
    QStringList fields;
    for (size_t i = 0; i < inBytes.size(); ++i) {
        QString field = QString::fromUtf8(inBytes[i]);
        if (i < widths.size() && inBytes[i].size() == byteWidths[i] && field.size() < widths[i])
            field += QString(widths[i] - field.size(), QLatin1Char(' '));
        fields << field;
    }
    return fields;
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
    m_units.assign(size_t(m_lines.size()), Unit::Characters);
    const qsizetype record = RecordLength(m_lines, m_bytes, firstLine);
    // Each line on its own: two exports joined may pad theirs in different units.
    for (qsizetype n = firstLine; n < m_lines.size(); ++n) {
        const QByteArray& line = m_bytes[size_t(n)];
        if (line.size() == m_lines[n].size())
            continue;
        const QStringList inChars = CharFields(m_lines[n], m_widths);
        if (DecodedFields(line, m_widths, m_byteWidths) == inChars)
            continue;  // the accents move no field
        const std::vector<QByteArrayView> inBytes = ByteFields(line, m_byteWidths);
        int byBytes = FieldsInPlace(inBytes), byChars = FieldsInPlace(inChars);
        if (record >= 0) {
            byBytes += line.size() == record ? kDecisive : 0;
            byChars += m_lines[n].size() == record ? kDecisive : 0;
        }
        if (CutsACharacter(inBytes))
            byChars += kDecisive;
        m_units[size_t(n)] = byBytes > byChars ? Unit::Bytes : byChars > byBytes ? Unit::Characters : Unit::Undecided;
    }
}

bool ImportColumns::byBytes(qsizetype n) const
{
    return !m_units.empty() && m_units[size_t(n)] == Unit::Bytes;
}

bool ImportColumns::undecided(qsizetype n) const
{
    return !m_units.empty() && m_units[size_t(n)] == Unit::Undecided;
}

int ImportColumns::length(qsizetype n) const
{
    return int(byBytes(n) ? m_bytes[size_t(n)].size() : m_lines[n].size());
}

int ImportColumns::reached(qsizetype n) const
{
    const std::vector<int>& widths = byBytes(n) ? m_byteWidths : m_widths;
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
    return byBytes(n) ? DecodedFields(m_bytes[size_t(n)], m_widths, m_byteWidths) : CharFields(m_lines[n], m_widths);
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

bool Placeholder(const QString& field);
bool HealthNumberShaped(const QString& field);
bool DateShaped(const QString& field);

// Why where an accented line's fields stand cannot be told, else nothing: the line is listed, for a field read
// from the wrong place would be stored in another's column.
std::optional<QString> UnplacedLine(const ImportText& text, const ImportColumns& columns, qsizetype n)
{
    if (std::binary_search(text.twoEncodings.cbegin(), text.twoEncodings.cend(), int(n + 1)))
        return QStringLiteral("it holds characters of two encodings, UTF-8 and Windows-1252, so where its fields "
                              "stand cannot be told");
    if (columns.undecided(n))
        return QStringLiteral("its accents leave it open whether its columns were counted in bytes or in characters, "
                              "and the two give other fields");
    return std::nullopt;
}

// Why a header-defined line is no line of such an export: what another kind of file puts in its columns.
std::optional<QString> HeaderForeignFault(const QStringList& fields)
{
    const auto field = [&fields](int column) { return column <= fields.size() ? fields[column - 1] : QString(); };
    if (!field(1).isEmpty() && !IsAllDigits(field(1)))
        return QStringLiteral("its patient number '%1' is not a number").arg(field(1));
    if (!field(3).isEmpty() && !Placeholder(field(3)) && !HealthNumberShaped(field(3)))
        return QStringLiteral("the health number '%1' is not a health number").arg(field(3));
    if (!DateShaped(field(6)))
        return QStringLiteral("the birth date '%1' is not a date").arg(field(6));
    return std::nullopt;
}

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
    // The lines that are no line of such an export, the first of them and why.
    int lineCount = 0, foreign = 0;
    std::optional<ListedLine> firstForeign;
    const auto isForeign = [&](int lineNo, const QString& why) {
        if (foreign++ == 0)
            firstForeign = ListedLine{lineNo, why};
    };
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int lineNo = int(n + 1);
        if (line.trimmed().size() <= 5)
            continue;
        ++lineCount;
        if (const std::optional<QString> unplaced = UnplacedLine(text, columns, n)) {
            parsed.listed.push_back({lineNo, *unplaced + QLatin1String(kNothingImported)});
            continue;
        }
        const QStringList cells = columns.fields(n);
        QStringList fields;
        for (int i = 0; i < columns.reached(n); ++i)
            fields << cells[i].trimmed();
        // A line past a header too short is still this export's when its columns hold what they should.
        if (const std::optional<QString> why = HeaderForeignFault(fields))
            isForeign(lineNo, *why);
        if (!cells.back().isEmpty()) {
            parsed.listed.push_back({lineNo, int(widths->size()) == kMaxHeaderColumns
                                                 ? QStringLiteral("Invalid line!")
                                                 : QStringLiteral("Too many fields!")});
            continue;
        }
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
    if (foreign * 2 > lineCount) {
        ParsedPatients refused;
        refused.refused = QStringLiteral("It is not a %1 export: %2 of its %3 lines do not hold what a %1 line holds "
                                         "(line %4: %5).")
                              .arg(QLatin1String(kHeaderDefinedCaption))
                              .arg(foreign)
                              .arg(lineCount)
                              .arg(firstForeign->line)
                              .arg(firstForeign->reason);
        return refused;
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
        if (const std::optional<QString> unplaced = UnplacedLine(text, columns, n)) {
            parsed.listed.push_back({lineNo, *unplaced + QLatin1String(kNothingImported)});
            continue;
        }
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

// How well a line's fields stand where the layout puts them: how many of those the layouts share, up to the
// version code, begin right after the blanks that pad the field before, and a referring doctor and facility number
// that are numbers. Free text after them has words that begin after blanks wherever it is cut.
int FitOf(const QStringList& fields, const FixedLayout& layout)
{
    constexpr qsizetype kShared = 13;
    int fit = FieldsInPlace(fields.mid(0, kShared));
    if (layout.extraUnused > 0) {
        const FixedFields f = CutFixedLine(fields, layout);
        for (const QString* number : {&f.refDoc, &f.facility})
            if (!number->trimmed().isEmpty() && BlankOrDigits(*number))
                ++fit;
    }
    return fit;
}

// Another layout's file passes for this one where its fields happen to hold what this layout's would (a number
// shifted into the health number, a name into the birth date): it is that layout's when, in most of its lines,
// more fields stand where that layout puts them. Why the file is refused, else nothing.
std::optional<QString> AnotherLayoutsFile(const ImportText& text, const ImportColumns& columns, const FixedLayout& layout,
                                          int lines)
{
    std::vector<int> fits(size_t(text.lines.size()), 0);
    for (qsizetype n = 0; n < text.lines.size(); ++n)
        fits[size_t(n)] = FitOf(columns.fields(n), layout);
    std::optional<QString> why;
    // The layout better in the most lines, of the two that share the columns up to the notes the one with more
    // fields in place.
    std::pair<int, int> most{0, 0};
    for (const FixedLayoutKind kind : {FixedLayoutKind::Meditech, FixedLayoutKind::MeditechPB,
                                       FixedLayoutKind::Northvalley, FixedLayoutKind::Fenwicke}) {
        const FixedLayout& other = FixedLayoutOf(kind);
        if (kind == layout.kind)
            continue;
        const ImportColumns theirs(text, other.widths());
        int better = 0, first = 0, total = 0;
        for (qsizetype n = 0; n < text.lines.size(); ++n) {
            const int fit = FitOf(theirs.fields(n), other);
            total += fit;
            if (text.lines[n].trimmed().isEmpty() || fit <= fits[size_t(n)])
                continue;
            ++better;
            first = first > 0 ? first : int(n + 1);
        }
        if (better * 2 <= lines || std::pair(better, total) <= most)
            continue;
        most = {better, total};
        why = QStringLiteral("It is not a %1 export: in %2 of its %3 lines the fields stand where a %4 export puts "
                             "them (the first is line %5).")
                  .arg(QLatin1String(layout.caption))
                  .arg(better)
                  .arg(lines)
                  .arg(QLatin1String(other.caption))
                  .arg(first);
    }
    return why;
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
    if (std::optional<QString> why = AnotherLayoutsFile(text, columns, layout, lines)) {
        ParsedPatients refused;
        refused.refused = std::move(why);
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
            qint64 highest = 0, highestBelow = 0;  // the numbers given, marked once at the end
            for (const PlannedRecord& step : plan.steps) {
                r.failedLine = step.rec->line;
                if (hooks.beforeRecord)
                    hooks.beforeRecord(step.rec->line);
                if (step.insert) {
                    Insert(*step.rec, step.patientId);
                    highest = std::max(highest, step.patientId);
                    if (step.patientId < gNextIDUnder)
                        highestBelow = std::max(highestBelow, step.patientId);
                    ++r.added;
                    if (hooks.progress && hooks.progressStep > 0 && r.added % hooks.progressStep == 0)
                        hooks.progress(r.added);
                } else {
                    Update(*step.rec, step.patientId);
                    ++r.updated;
                }
            }
            MarkPatientNumberTaken(highest);
            MarkPatientNumberTaken(highestBelow);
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
