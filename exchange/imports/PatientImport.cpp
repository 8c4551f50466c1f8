#include "exchange/imports/PatientImport.h"

#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/controls/KeyMapping.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int kMaxHeaderColumns = 100;
constexpr int kHeaderColumnsUsed = 14;
constexpr int kListedShown = 40;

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

void AddDate(std::vector<PatientValue>& values, const std::optional<QDate>& date)
{
    // A birth date that is no date leaves the stored one alone.
    if (date)
        values.push_back({QStringLiteral("DOB"), *date});
}

std::optional<qint64> FirstId(const QString& sql, const QVariant& value, QVariant* second = nullptr)
{
    auto rs = gMainDb->OpenRecordset(sql, QVariantList{value}, dao::dbOpenForwardOnly);
    std::optional<qint64> id;
    if (!rs->EOF_()) {
        id = rs->Fields(0).toLongLong();
        if (second)
            *second = rs->Fields(1);
    }
    rs->Close();
    return id;
}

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

}  // namespace

QStringList ImportFileLines(const QByteArray& bytes)
{
    const std::array<QChar, 256>& table = Cp1252Table();
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            lines << line;
            line.clear();
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        line += table[b];
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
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

ParsedPatients ReadHeaderDefinedPatients(const QStringList& lines)
{
    ParsedPatients parsed;
    if (std::all_of(lines.cbegin(), lines.cend(), [](const QString& l) { return l.trimmed().isEmpty(); })) {
        parsed.fatal = QStringLiteral("The file is empty.");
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
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int lineNo = int(n + 1);
        if (line.trimmed().size() <= 5)
            continue;
        QStringList fields;
        qsizetype pos = 0;
        for (const int w : *widths) {
            if (pos >= line.size())
                break;
            fields << line.mid(pos, w).trimmed();
            pos += w;
        }
        if (pos < line.size()) {
            parsed.listed.push_back({lineNo, int(widths->size()) == kMaxHeaderColumns
                                                 ? QStringLiteral("Invalid line!")
                                                 : QStringLiteral("Too many fields!")});
            continue;
        }
        while (fields.size() < kHeaderColumnsUsed)
            fields << QString();
        const auto field = [&fields](int column) { return fields[column - 1]; };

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
        AddDate(rec.values, ParseDate(field(6)));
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

const FixedLayout& FixedLayoutOf(FixedLayoutKind kind)
{
    static const FixedLayout layouts[] = {
        {FixedLayoutKind::Meditech, 10, 30, 3, 30, 15, 39, 0, true},
        {FixedLayoutKind::MeditechPB, 11, 30, 3, 30, 15, 39, 10, true},
        {FixedLayoutKind::Northvalley, 10, 30, 3, 30, 15, 39, 10, true},
        {FixedLayoutKind::Fenwicke, 10, 28, 2, 31, 13, 0, 0, false},
    };
    return layouts[int(kind)];
}

QString ImportPhone(const QString& field)
{
    const QString phone = SqueezeSpaces(field);
    if (phone.startsWith(QLatin1String("N/A")) || phone.startsWith(QLatin1String("UNK")) ||
        phone.contains(QLatin1String("0000")))
        return {};
    return FormatPhone(phone);
}

ParsedPatients ReadFixedColumnPatients(const QStringList& lines, FixedLayoutKind kind)
{
    const FixedLayout& layout = FixedLayoutOf(kind);
    ParsedPatients parsed;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A blank line would add a patient with nothing but a number.
        if (lines[n].trimmed().isEmpty())
            continue;
        QString rest = lines[n];
        CutLeft(rest, 10);
        CutLeft(rest, layout.secondUnused);
        const QString name = CutLeft(rest, layout.name);
        const QString sex = CutLeft(rest, 1);
        const QString dob = CutLeft(rest, 10);
        CutLeft(rest, layout.gap);
        const QString address = CutLeft(rest, layout.address);
        const QString city = CutLeft(rest, layout.city);
        const QString postal = CutLeft(rest, 7);
        const QString phone = CutLeft(rest, 14);
        const QString health = CutLeft(rest, 10);
        CutLeft(rest, 1);
        const QString version = CutLeft(rest, 2);
        QString refDoc, facility;
        if (layout.tailUnused > 0)
            CutLeft(rest, layout.tailUnused);
        if (layout.extraUnused > 0) {
            CutLeft(rest, layout.extraUnused);
            refDoc = CutLeft(rest, 6);
            facility = CutLeft(rest, 4);
        }

        PatientRecord rec;
        rec.line = int(n + 1);
        rec.healthNum = health;
        rec.lookUpHealth = !health.trimmed().isEmpty() && (layout.meditechRules || IsAllDigits(health));
        QString last, first;
        SplitImportName(name, last, first);
        rec.values = {
            {QStringLiteral("LName"), TextValue(NameCase(last))},
            {QStringLiteral("FName"), TextValue(NameCase(first))},
            {QStringLiteral("Sex"), TextValue(sex)},
        };
        AddDate(rec.values, layout.meditechRules ? DayMonthYear(dob) : ParseDate(dob));
        if (layout.meditechRules) {
            rec.values.push_back({QStringLiteral("Address"), TextValue(NameCase(address))});
            rec.values.push_back({QStringLiteral("City"), TextValue(NameCase(city))});
        } else {
            rec.values.push_back({QStringLiteral("Address"), TextValue(address)});
            rec.values.push_back({QStringLiteral("City"), TextValue(city)});
        }
        rec.values.push_back({QStringLiteral("PostalCode"), TextValue(postal)});
        if (layout.meditechRules) {
            rec.values.push_back({QStringLiteral("Province"), QStringLiteral("ON")});
            rec.values.push_back({QStringLiteral("HPhone"), TextValue(ImportPhone(phone))});
        }
        rec.values.push_back({QStringLiteral("HealthNum"), TextValue(health)});
        rec.values.push_back({QStringLiteral("VersionCode"), TextValue(version.trimmed())});
        if (layout.extraUnused > 0) {
            rec.values.push_back({QStringLiteral("RefDoc"), TextValue(NameCase(refDoc))});
            rec.values.push_back({QStringLiteral("FacilityNum"), TextValue(NameCase(facility))});
        }
        if (layout.meditechRules)
            rec.values.push_back({QStringLiteral("Notes"), TextValue(rest.trimmed())});
        parsed.records.push_back(std::move(rec));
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

PatientImportResult ApplyPatientImport(const ParsedPatients& parsed, const PatientImportHooks& hooks)
{
    PatientImportResult r;
    r.listed = parsed.listed;
    if (parsed.fatal) {
        r.fatal = parsed.fatal;
        return r;
    }
    std::vector<const PatientRecord*> accepted;
    r.error = InLockedTransaction([&] {
        const dao::TableDef& patients = gMainDb->TableDefs(QStringLiteral("patients"));
        accepted.reserve(parsed.records.size());
        for (const PatientRecord& rec : parsed.records) {
            if (const QString reason = TooLong(rec, patients); !reason.isEmpty())
                r.listed.push_back({rec.line, reason});
            else
                accepted.push_back(&rec);
        }
        for (const PatientRecord* rec : accepted) {
            r.failedLine = rec->line;
            if (hooks.beforeRecord)
                hooks.beforeRecord(rec->line);
            std::optional<qint64> target;
            if (rec->lookUpHealth)
                target = FirstId(QStringLiteral("Select PatientID From patients Where HealthNum=? Order By PatientID"),
                                 rec->healthNum);
            std::optional<qint64> newId;
            if (!target && rec->byIdentifier) {
                if (!rec->patientId) {
                    r.fatal = QStringLiteral("Line %1: no patient has its health number, and its patient number '%2' "
                                             "is not a number, so the patient can be neither found nor added.")
                                  .arg(rec->line)
                                  .arg(rec->idText);
                    return false;
                }
                QVariant storedHealth;
                target = FirstId(QStringLiteral("Select PatientID, HealthNum From patients Where PatientID=?"),
                                 *rec->patientId, &storedHealth);
                const QString stored = storedHealth.toString().trimmed();
                if (target && !stored.isEmpty() && !rec->healthNum.trimmed().isEmpty() &&
                    stored.compare(rec->healthNum.trimmed(), Qt::CaseInsensitive) != 0) {
                    r.listed.push_back({rec->line, QStringLiteral("patient %1 has the health number %2, not %3; "
                                                                  "nothing was changed.")
                                                       .arg(*target)
                                                       .arg(stored, rec->healthNum.trimmed())});
                    continue;
                }
                if (!target)
                    newId = *rec->patientId;
            }
            if (target) {
                Update(*rec, *target);
                ++r.updated;
            } else {
                Insert(*rec, newId ? *newId : qint64(NextPatientID()));
                ++r.added;
                if (hooks.progress && hooks.progressStep > 0 && r.added % hooks.progressStep == 0)
                    hooks.progress(r.added);
            }
        }
        r.failedLine = 0;
        return true;
    });
    if (r.error || r.fatal)
        r.added = r.updated = 0;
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
