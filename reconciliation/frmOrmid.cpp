/*
 * Sorts report files into folders by the group or provider number they carry. ParseOrmid reads the
 * map with ReadOrmidMap, then takes the files of the collecting folder one by one, gets their
 * numbers from ReportFileNumbers and looks for matching rows. A matching file is copied to both
 * folders of every such row through copyVerified, and the source is removed after the last copy
 * has been compared. Files without a match stay where they are.
 */
#include "reconciliation/frmOrmid.h"

#include "core/controls/Twips.h"
#include "core/modFiles.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString kArrow = QStringLiteral("->");

// Puts a relative folder of the map under base and ends it with a slash. With base "/app/",
// "in\new" becomes "/app/in/new/". An empty path stays empty, which is how ParseOrmid notices that
// PATH or PATH2 is missing.
QString asFolder(QString path, const QString& base)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return path;
    if (QDir::isRelativePath(path))
        path = base + path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString OrmidField(const QByteArray& line, int from, int to)
{
    // Characters from-to, counted from 1; empty unless the line holds them all
    // and they are not all blanks.
    if (line.size() < to)
        return QString();
    // Latin-1 gives one character per byte, so positions stay true: 53 to 56 becomes mid(52, 4).
    // The field is returned with its blanks, untrimmed.
    const QString text = QString::fromLatin1(line.mid(from - 1, to - from + 1));
    return text.trimmed().isEmpty() ? QString() : text;
}

bool sameFile(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    // The sizes are equal here, so reading both in blocks of 65536 bytes keeps them in step and
    // the end of one is the end of the other.
    while (!fa.atEnd()) {
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    }
    return true;
}

// Copies source to target, replacing a file there, through a temporary name
// so that a failed copy leaves no half file under the real one.
bool copyVerified(const QString& source, const QString& target)
{
    // An empty folder in the map would aim the copy at the source itself.
    if (QDir::cleanPath(QFileInfo(target).absoluteFilePath()) == QDir::cleanPath(QFileInfo(source).absoluteFilePath()))
        return false;
    if (!ownerfiles::MakeOwnerFolder(QFileInfo(target).absolutePath()))
        return false;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!ownerfiles::CopyOwnerFile(source, part))
        return false;
    if (!sameFile(source, part)) {
        QFile::remove(part);
        return false;
    }
    if (!ownerfiles::MoveOwnerFile(part, target)) {
        QFile::remove(part);
        return false;
    }
    // Compared once more under the real name, since the caller deletes the source on the strength
    // of this answer.
    return sameFile(source, target);
}

}  // namespace

OrmidMap ReadOrmidMap(const QString& text)
{
    OrmidMap map;
    const QString base = GetAppPath();
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        const qsizetype arrow = line.indexOf(kArrow);
        if (arrow < 0)
            continue;
        const QString key = line.left(arrow);
        const QString value = line.mid(arrow + kArrow.size());
        // Keys are compared exactly, case and blanks included; a later PATH or PATH2 line replaces
        // an earlier one.
        if (key == QLatin1String("PATH")) {
            map.path = asFolder(value, base);
        } else if (key == QLatin1String("PATH2")) {
            map.path2 = asFolder(value, base);
        } else {
            const qsizetype second = value.indexOf(kArrow);
            if (second < 0 || map.rows.size() >= kMaxOrmidRows)
                continue;
            OrmidRow row;
            // The key "1234-567890" gives group 1234 and provider 567890; the fifth character is
            // dropped whatever it is. A row with a key of another length is kept but can match no
            // file, because ParseOrmid does not search with an empty number.
            if (key.size() == 11) {
                row.groupNum = key.left(4);
                row.providerNum = key.mid(5, 6);
            }
            row.folder1 = value.left(second).replace(QLatin1Char('\\'), QLatin1Char('/'));
            row.folder2 = value.mid(second + kArrow.size()).replace(QLatin1Char('\\'), QLatin1Char('/'));
            map.rows.push_back(row);
        }
    }
    return map;
}

ReportNumbers ReportFileNumbers(const QString& name, const QByteArray& firstLine)
{
    QString bare = name;
    bare.remove(QLatin1Char('!'));
    ReportNumbers numbers;
    if (bare.isEmpty())
        return numbers;
    // Layout V02 of these reports put the numbers further left.
    const bool v03 = firstLine.mid(3, 3) == "V03";
    switch (bare[0].unicode()) {
    case 'B':
        numbers.groupNum = v03 ? OrmidField(firstLine, 53, 56) : OrmidField(firstLine, 45, 48);
        numbers.providerNum = v03 ? OrmidField(firstLine, 57, 62) : OrmidField(firstLine, 49, 54);
        break;
    case 'E':
        numbers.groupNum = v03 ? OrmidField(firstLine, 24, 27) : OrmidField(firstLine, 21, 24);
        numbers.providerNum = v03 ? OrmidField(firstLine, 28, 33) : OrmidField(firstLine, 25, 30);
        break;
    case 'P':
    case 'S': {
        // The number runs from the third character to the next dot: "PX1234.001" gives group 1234,
        // "SX123456.001" gives provider 123456. Another length gives neither.
        const qsizetype dot = bare.indexOf(QLatin1Char('.'), 2);
        if (dot < 0)
            break;
        const QString part = bare.mid(2, dot - 2);
        if (part.size() == 4)
            numbers.groupNum = part;
        else if (part.size() == 6)
            numbers.providerNum = part;
        break;
    }
    default:
        break;
    }
    return numbers;
}

frmOrmid::frmOrmid(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmOrmid"));
    SetCaption(QStringLiteral("Ormid"));
    Move(Left(), Top(), 4680, 3195);
    cmdSort.setObjectName(QStringLiteral("cmdSort"));
    MoveTwips(cmdSort, 0, 0, 1575, 495);
    connect(&cmdSort, &QPushButton::clicked, this, &frmOrmid::cmdSort_Click);
}

void frmOrmid::cmdSort_Click()
{
    ParseOrmid();
}

SortCounts frmOrmid::ParseOrmid()
{
    SortCounts counts;
    const QString mapPath = PathNoCase(GetAppPath(), QStringLiteral("ormid.txt"));
    QFile mapFile(mapPath);
    if (!mapFile.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("The mapping file could not be read:\r\n\r\n") + mapPath, vbExclamation, QStringLiteral("Ormid"));
        return counts;
    }
    const OrmidMap map = ReadOrmidMap(QString::fromLatin1(mapFile.readAll()));
    mapFile.close();
    if (map.path.isEmpty() || map.path2.isEmpty()) {
        MsgBox(QStringLiteral("The mapping file names no PATH and PATH2 folders:\r\n\r\n") + mapPath, vbExclamation,
               QStringLiteral("Ormid"));
        return counts;
    }

    // The list is taken before anything is moved and does not go into subfolders, so copies made
    // under the collecting folder are not sorted again.
    const QFileInfoList files = QDir(map.path).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString name = info.fileName();
        if (info.size() == 0) {
            ++counts.left;
            continue;
        }
        QByteArray firstLine;
        {
            // The inner block closes the file before it is copied and removed. If it cannot be
            // opened the first line stays empty, but a P or S file can still be matched by its
            // name.
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                firstLine = file.readLine();
        }
        // Line ends must not count toward the length that OrmidField checks.
        while (firstLine.endsWith('\n') || firstLine.endsWith('\r'))
            firstLine.chop(1);
        const ReportNumbers numbers = ReportFileNumbers(name, firstLine);
        std::vector<const OrmidRow*> used;
        for (const OrmidRow& row : map.rows) {
            // The provider number decides when there is one; the group is used for files without
            // it. Several rows can match, and the file then goes to all of them.
            if (!numbers.providerNum.isEmpty() ? row.providerNum == numbers.providerNum
                                               : !numbers.groupNum.isEmpty() && row.groupNum == numbers.groupNum)
                used.push_back(&row);
        }
        if (used.empty()) {
            ++counts.left;
            continue;
        }
        bool copied = true;
        for (const OrmidRow* row : used) {
            // The first failed copy ends the work on this file: copies already made stay, the
            // source is kept and the file counts as failed.
            copied = copyVerified(info.absoluteFilePath(), map.path + row->folder1 + QLatin1Char('/') + name)
                && copyVerified(info.absoluteFilePath(), map.path2 + row->folder2 + QLatin1Char('/') + name);
            if (!copied)
                break;
        }
        // The source goes only once every copy holds what it holds.
        if (copied && QFile::remove(info.absoluteFilePath()))
            ++counts.sorted;
        else
            ++counts.failed;
    }
    MsgBox(QStringLiteral("Done\r\n\r\nFiles sorted: ") + QString::number(counts.sorted) + QStringLiteral("\r\nFiles left: ")
               + QString::number(counts.left) + QStringLiteral("\r\nFiles failed: ") + QString::number(counts.failed),
           vbOKOnly);
    return counts;
}
