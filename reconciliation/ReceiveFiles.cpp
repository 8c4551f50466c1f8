/*
 * Lists, describes, copies and marks ministry files in their folders. A description starts from
 * the file's name: its first letter chooses between the first line, cut by fixed columns, and the
 * whole text, searched for tags. Whether a file was read is kept in its name alone, as leading "!"
 * marks: marking adds one and the list of unread files leaves such names out. Folder paths are
 * joined to names directly when marking, so they must end in "/".
 */
#include "reconciliation/ReceiveFiles.h"

#include "core/Conversions.h"
#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "reconciliation/MinistryFile.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Characters first..last (from 1) of line; shorter where the line ends.
QString Chars(const QString& line, int first, int last)
{
    return line.mid(first - 1, last - first + 1);
}

// readLine ends only at LF, so in a file whose lines end in a lone CR it returns everything, and
// the cut at the first CR below leaves the first line. An empty file gives an empty text.
QString FirstLine(QFile& file)
{
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A lone CR ends a line as well.
    const qsizetype cr = line.indexOf('\r');
    if (cr >= 0)
        line.truncate(cr);
    return QString::fromLatin1(line);
}

// The closing tag is searched only after the opening one. If either is missing, error 5 is raised
// instead of an empty text being returned.
QString Between(const QString& text, const QString& open, const QString& close)
{
    const qsizetype start = text.indexOf(open);
    const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + open.size());
    if (start < 0 || end < 0)
        RaiseError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("LoadFileList"));
    return text.mid(start + open.size(), end - start - open.size());
}

bool AsNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty();
}

}  // namespace

// Leading zeros go first, then the digits are padded to the count of zeros in the pattern. With
// "0000-000000", "123456" becomes "0000-123456" and "123456789012" becomes "123456-789012". A text
// that is empty or holds anything but the digits 0 to 9 comes back as it was, untrimmed.
QString FormatDigits(const QString& text, const QString& pattern)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return text;
    QString digits = t;
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    const qsizetype zeros = pattern.count(QLatin1Char('0'));
    if (digits.size() < zeros)
        digits = QString(zeros - digits.size(), QLatin1Char('0')) + digits;
    // The surplus goes in front of the first zero.
    QString result;
    // The count of surplus digits, never negative after the padding: 12 digits for 10 zeros give
    // 2, and the loop then takes exactly the remaining 10.
    qsizetype next = digits.size() - zeros;
    result = digits.left(next);
    for (QChar p : pattern) {
        if (p == QLatin1Char('0'))
            result += digits[next++];
        else
            result += p;
    }
    return result;
}

void DescribeDownloadedFile(DownloadedFile& row)
{
    const QFileInfo info(row.path);
    // The name loses its "!" marks and is upper-cased, so a file already read is recognised like a
    // new one; opening still uses row.path.
    row.name = MinistryFileName(info.fileName());
    const QChar kind = row.name.isEmpty() ? QChar() : row.name.front();
    const bool firstLine = kind == QLatin1Char('B') || kind == QLatin1Char('E') || kind == QLatin1Char('P') ||
                           kind == QLatin1Char('S');
    const bool enrolment = kind == QLatin1Char('L') && !row.name.endsWith(QStringLiteral(".ZIP"));
    // Other kinds get a name only; their date and provider stay as the caller left them.
    if (!firstLine && !enrolment)
        return;
    QFile file(row.path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(53, QStringLiteral("File not found: ") + row.path, QStringLiteral("LoadFileList"));
    if (enrolment) {
        QByteArray all = file.readAll();
        // With the line ends gone, a tag or value broken across two lines is still found whole.
        all.replace("\r", "").replace("\n", "");
        const QString text = QString::fromLatin1(all);
        row.date = Between(text, QStringLiteral("<REPORT-DATE>"), QStringLiteral("</REPORT-DATE>"));
        row.provider = Between(text, QStringLiteral("<PROVIDER-NUMBER>"), QStringLiteral("</PROVIDER-NUMBER>"));
        return;
    }
    const QString line = FirstLine(file);
    // Characters 4 to 6 of the line, right after the three-letter record code, choose between the
    // column layouts below.
    const bool v03 = line.mid(3, 3) == QLatin1String("V03");
    if (kind == QLatin1Char('B')) {
        // A line without HB1 is read by the layout with a six-digit date. An HB1 line that is not
        // V03 fills in neither field.
        if (!line.startsWith(QLatin1String("HB1"))) {
            row.date = DateFromYYMMDD(Chars(line, 12, 17));
            row.provider = FormatDigits(Chars(line, 45, 54), QStringLiteral("0000-000000"));
        } else if (v03) {
            row.date = DateFromYYYYMMDD(Chars(line, 18, 25));
            row.provider = FormatDigits(Chars(line, 53, 62), QStringLiteral("0000-000000"));
        }
    } else if (kind == QLatin1Char('E')) {
        if (line.startsWith(QLatin1String("HX1"))) {
            if (v03) {
                row.date = DateFromYYYYMMDD(Chars(line, 39, 46));
                row.provider = FormatDigits(Chars(line, 24, 35), QStringLiteral("0000-000000-00"));
            } else {
                // Only the provider is taken in this layout; row.date is left alone.
                row.provider = FormatDigits(Chars(line, 21, 32), QStringLiteral("0000-000000-00"));
            }
        }
    } else if (file.size() > 160 && line.startsWith(QLatin1String("HR1"))) {
        if (v03) {
            row.date = DateFromYYYYMMDD(Chars(line, 22, 29));
            row.provider = Chars(line, 12, 17);
        } else {
            row.date = DateFromYYMMDD(Chars(line, 19, 24));
            row.provider = Chars(line, 9, 14);
        }
    }
}

void SortFileRows(std::vector<QStringList>& rows, int col, FileSort sort)
{
    // A row too short to have the column sorts as if the cell were empty.
    const auto cell = [col](const QStringList& row) { return col < row.size() ? row[col] : QString(); };
    // The comparisons are strict, so rows with equal cells keep the order they had.
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList& a, const QStringList& b) {
        const QString x = cell(a), y = cell(b);
        switch (sort) {
        case FileSort::TextAscending:
            return x.compare(y, Qt::CaseSensitive) < 0;
        case FileSort::TextDescending:
            return x.compare(y, Qt::CaseSensitive) > 0;
        case FileSort::NewestFirst: {
            double dx = 0, dy = 0;
            if (AsNumber(x, dx) && AsNumber(y, dy))
                return dx > dy;
            return x.compare(y, Qt::CaseInsensitive) > 0;
        }
        }
        return false;
    });
}

QStringList FilesOf(const QString& folder)
{
    // Hidden and system entries are asked for too, since QDir leaves them out otherwise. The
    // result holds bare names, without the folder.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList UnreadFiles(const QString& folder, int limit)
{
    QStringList unread;
    for (const QString& name : FilesOf(folder)) {
        // Tested before a name is added, so a limit of 0 gives an empty list.
        if (unread.size() >= limit)
            break;
        if (!name.startsWith(QLatin1Char('!')))
            unread << name;
    }
    return unread;
}

// Adds marks until the name is free: when "!A" is taken, "A" becomes "!!A".
QString ProcessedName(const QString& folder, const QString& name)
{
    QString marked = QLatin1Char('!') + name;
    while (QFileInfo::exists(PathNoCase(folder, marked)))
        marked.prepend(QLatin1Char('!'));
    return marked;
}

bool MarkProcessed(const QString& folder, const QString& name)
{
    // QFile::rename does not overwrite, so if the new name is taken in the meantime this returns
    // false and both files stay.
    return QFile::rename(folder + name, folder + ProcessedName(folder, name));
}

// The bytes go to a temporary file beside the target, are read back and compared, and only then
// moved to the target's name. A failure before the move leaves the target untouched.
bool CopyVerified(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // readAll returns what it got even when the device fails, so only the error state tells a
    // short read from a complete one.
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    const QFileInfo where(target);
    const QString temporary = where.absolutePath() + QStringLiteral("/.") + where.fileName() + QStringLiteral(".copying");
    QFile::remove(temporary);
    {
        QFile out(temporary);
        if (!ownerfiles::OpenOwnerFile(out, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
            out.close();
            QFile::remove(temporary);
            return false;
        }
    }
    QFile back(temporary);
    const bool same = back.open(QIODevice::ReadOnly) && back.readAll() == bytes;
    back.close();
    if (!same || !ownerfiles::MoveOwnerFile(temporary, target)) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}

QString FolderNoCase(const QString& parent, const QString& name)
{
    const QString found = PathNoCase(parent, name);
    if (!QFileInfo(found).isDir())
        ownerfiles::MakeOwnerFolder(parent + name);
    // Asked again because the folder may only just have been made. The result ends in "/" either
    // way.
    return (QFileInfo(found).isDir() ? found : parent + name) + QLatin1Char('/');
}
