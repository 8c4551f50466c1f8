/*
 * Unpacks a zipped report with 7-Zip and turns report XML into plain text with CR LF line ends.
 * UnzipReport lists the archive first and extracts it only when the listing shows a single
 * acceptable entry; it then checks the extracted file again and moves it into the caller's folder.
 * Its refusals come back as a failed result, while the XML side raises errors.
 * RenderEnrolmentSummary picks its header fields from anywhere in the document and insists that
 * they exist. RenderOutsideUse walks down level by level from group to provider, patient and
 * service, and leaves a missing field blank.
 */
#include "reconciliation/EnrolmentReports.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/Process.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// Shared by all the refusals in UnzipReport, so the text alone does not tell a missing 7-Zip from
// a wrong name, a time-out or an oversized report.
const QString kUnzipErrorText = QStringLiteral(" ERROR UnZipping File \r\n\r\n Possible reasons 7-Zip is not installed or the file is not a .zip format.");

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Applies to the listing and the extraction separately, so one UnzipReport call can wait up to
// twice this, 240 seconds.
constexpr int kUnzipTimeoutMs = 120000;

// What the archive's listing says of its one entry.
struct ListedEntry {
    QString path;
    bool folder = false;
    // Stays -1 when the listing gives no readable size, which safeEntry refuses.
    qint64 size = -1;
};

// A "Path = " line opens a new entry and the lines after it fill in that entry; whatever comes
// before the first path is skipped. "Size = 2048" gives 2048, while an empty size fails to convert
// and gives -1.
std::vector<ListedEntry> parseListing(const QString& output)
{
    std::vector<ListedEntry> entries;
    for (const QString& raw : output.split(QLatin1Char('\n'))) {
        // A carriage return left at the end would become part of the path and spoil the name
        // comparison, and "+\r" would not count as a folder.
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (line.startsWith(QLatin1String("Path = "))) {
            entries.push_back(ListedEntry{line.mid(7)});
        } else if (entries.empty()) {
            continue;
        } else if (line.startsWith(QLatin1String("Folder = "))) {
            entries.back().folder = line.mid(9) == QLatin1String("+");
        } else if (line.startsWith(QLatin1String("Size = "))) {
            bool ok = false;
            const qint64 size = line.mid(7).toLongLong(&ok);
            entries.back().size = ok ? size : -1;
        }
    }
    return entries;
}

// Accepts a plain file name equal to reportName but for case, with a known size within the limit.
// The size is what the archive declares, so UnzipReport measures the extracted file again.
bool safeEntry(const ListedEntry& entry, const QString& reportName)
{
    const QString& p = entry.path;
    return !entry.folder && entry.size >= 0 && entry.size <= kMaxReportBytes && !p.contains(QLatin1Char('/'))
        && !p.contains(QLatin1Char('\\')) && !p.contains(QLatin1String("..")) && p.compare(reportName, Qt::CaseInsensitive) == 0;
}

UnzipResult failed() { return UnzipResult{false, kUnzipErrorText}; }

// The system's 7-Zip, never one found beside the data.
QString sevenZip()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    // When nothing is found the path is empty, which is not absolute either, so both cases return
    // an empty string and UnzipReport stops there.
    return QFileInfo(program).isAbsolute() ? program : QString();
}

}  // namespace

// Gives the name the entry inside the archive must have: "!ab12.xml.zip" becomes "AB12.XML".
QString ReportNameOf(const QString& archiveName)
{
    QString name = archiveName;
    name.remove(QLatin1Char('!'));
    // Must come before the next removal, which is case-sensitive and would otherwise miss ".zip".
    name = name.toUpper();
    name.remove(QStringLiteral(".ZIP"));
    return name;
}

// folder is joined to the names as it stands, so it has to end with a separator. On success the
// returned path spells the file as reportName does, whatever case the archive used.
UnzipResult UnzipReport(const QString& archivePath, const QString& folder, const QString& reportName)
{
    const QString program = sevenZip();
    if (program.isEmpty() || reportName.isEmpty())
        return failed();
    // The names are checked before anything is extracted, so that no entry can
    // aim outside the folder, whatever the extractor makes of it.
    const ProcessResult listing = Processes().runCapturing(
        program, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"), QStringLiteral("-tzip"), QStringLiteral("--"), archivePath},
        kUnzipTimeoutMs, true, false);
    if (!listing.started || listing.timedOut || listing.exitCode != 0)
        return failed();
    const std::vector<ListedEntry> entries = parseListing(QString::fromLocal8Bit(listing.output));
    // An empty archive is refused just like one with several entries.
    if (entries.size() != 1 || !safeEntry(entries.front(), reportName))
        return failed();

    // Extracted beside its destination, so that the move cannot fail half way.
    ownerfiles::MakeOwnerFolder(folder);
    // The directory and what is left in it are deleted when work goes out of scope, so the early
    // returns below need no clean-up. Its parent has to exist already, hence the folder is made
    // first.
    QTemporaryDir work(folder + QStringLiteral(".unzip-XXXXXX"));
    if (!work.isValid())
        return failed();
    const ProcessResult extract = Processes().runCapturing(
        program, {QStringLiteral("x"), QStringLiteral("-o") + work.path(), QStringLiteral("-y"), QStringLiteral("--"), archivePath},
        kUnzipTimeoutMs, true, false);
    if (!extract.started || extract.timedOut || extract.exitCode != 0)
        return failed();
    // Hidden and system entries are counted too, so that anything extracted beside the report
    // makes the count differ from one.
    const QFileInfoList found = QDir(work.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (found.size() != 1)
        return failed();
    const QFileInfo& report = found.front();
    // The link test is needed because isFile follows links and would accept one that points to a
    // regular file.
    if (report.isSymLink() || !report.isFile() || report.size() > kMaxReportBytes
        || report.fileName().compare(reportName, Qt::CaseInsensitive) != 0)
        return failed();
    // The unpacker gives the report the umask's mode.
    if (!ownerfiles::MoveOwnerFile(report.absoluteFilePath(), folder + reportName))
        return failed();
    return UnzipResult{true, folder + reportName};
}

namespace {

// Raises when the file cannot be opened or is not well-formed XML, so callers always get a parsed
// document.
QDomDocument loadReport(const QString& xmlPath)
{
    QFile file(xmlPath);
    if (!file.open(QIODevice::ReadOnly))
        RaiseError(kErrFileNotFound, QStringLiteral("File not found: ") + xmlPath, QStringLiteral("XML"));
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(&file, &message, &line, &column))
        RaiseError(kErrXmlParse,
                   message + QStringLiteral(" (line ") + QString::number(line) + QStringLiteral(", column ") + QString::number(column)
                       + QLatin1Char(')'),
                   QStringLiteral("XML"));
    return doc;
}

// The text of the first element of that name anywhere in the document.
QString firstText(const QDomDocument& doc, const QString& name)
{
    // Matches are in document order. Only an absent element raises; one that is present but empty
    // gives an empty text.
    const QDomNodeList nodes = doc.elementsByTagName(name);
    if (nodes.isEmpty())
        RaiseError(kErrMissingElement, QStringLiteral("The report has no ") + name + QStringLiteral(" element."), QStringLiteral("XML"));
    return nodes.item(0).toElement().text();
}

// The text of a child element; empty when the parent has none of that name.
QString childText(const QDomElement& parent, const QString& name)
{
    // A null parent also gives an empty text, which is what the renderers rely on when a details
    // element is absent.
    return parent.firstChildElement(name).text();
}

// A text and the blanks that bring it to width; a longer text whole, then one blank.
QString padded(const QString& text, qsizetype width)
{
    // With width 45, a 5-character text gets 40 blanks, while one of 45 or more gets a single
    // blank and pushes the rest of its line to the right.
    return text.size() < width ? text + QString(width - text.size(), QLatin1Char(' ')) : text + QLatin1Char(' ');
}

QString groupLine(const QString& type, const QString& id, const QString& name)
{
    return QStringLiteral("Group (") + type + QStringLiteral("): ") + id + QStringLiteral("   - ") + name + kCrLf;
}

QString physicianLine(const QString& number, const QString& last, const QString& first, const QString& middle)
{
    return QStringLiteral("Physician  : ") + number + QStringLiteral(" - ") + last + QStringLiteral(", ") + first + QLatin1Char(' ')
        + middle + kCrLf;
}

// Writes one line per MEMBER-DTL, with its fields in document order whatever their tags.
QString RenderMemberDetails(const QDomElement& provider)
{
    QString text;
    for (QDomElement member = provider.firstChildElement(QStringLiteral("MEMBER-DTL")); !member.isNull();
         member = member.nextSiblingElement(QStringLiteral("MEMBER-DTL"))) {
        for (QDomElement field = member.firstChildElement(); !field.isNull(); field = field.nextSiblingElement()) {
            const QString value = field.text();
            // The previous member's line has already ended, so when this value comes first in its
            // member the extra line end leaves an empty line above the section.
            if (value == QLatin1String("RE-ENROLLED MEMBERS"))
                text += kCrLf;
            if (field.tagName() == QLatin1String("MEMBER-TYPE")) {
                // The colon stays with the type; the blanks fill the rest of 20.
                text += value + QLatin1Char(':');
                // "NEW MEMBERS" has 11 characters, so the colon and 9 blanks bring it to 21; a
                // type of 25 characters gets the colon and one blank.
                text += value.size() <= 20 ? QString(20 - value.size(), QLatin1Char(' ')) : QStringLiteral(" ");
            } else {
                // Nothing is put between these values, so any spacing has to come from the texts
                // themselves.
                text += value;
            }
        }
        text += kCrLf;
    }
    return text;
}

// A parent's details child and the texts of its parts, both in document
// order; with lastOnly only the last part counts.
struct Parts {
    // Null when the parent has no such child; the last one when it has several.
    QDomElement details;
    QString text;
};

// One pass over the direct children, ignoring other tags. Passing the next level's renderer as
// render is what makes the walk descend. The details are kept apart from the text, so a heading
// can be put first even if its element comes after the parts.
template <class Render>
Parts readParts(const QDomElement& parent, QLatin1String detailsName, QLatin1String partName, Render render, bool lastOnly = false)
{
    Parts parts;
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == detailsName)
            parts.details = child;
        else if (child.tagName() == partName)
            parts.text = lastOnly ? render(child) : parts.text + render(child);
    }
    return parts;
}

QString RenderService(const QDomElement& service)
{
    QString line;
    // Fields follow document order, and those other than the description get five blanks behind
    // them, the last one included.
    for (QDomElement field = service.firstChildElement(); !field.isNull(); field = field.nextSiblingElement())
        line += field.tagName() == QLatin1String("SERVICE-DESCRIPTION") ? padded(field.text(), 45) : field.text() + QStringLiteral("     ");
    return line + kCrLf;
}

QString RenderPatient(const QDomElement& patient)
{
    const Parts p = readParts(patient, QLatin1String("PATIENT-DTL"), QLatin1String("SERVICE-DTL1"), RenderService);
    const QDomElement& dtl = p.details;
    // The headings start at columns 0, 15, 25 and 70, and the rule of 76 ends with "Amount". A
    // 10-character date and a 5-character code, each with five blanks, followed by the description
    // padded to 45, line up under them if the file has the fields in that order. The headings are
    // written even for a patient without services.
    return QStringLiteral("Patient Name      : ") + childText(dtl, QStringLiteral("PATIENT-FIRST-NAME")) + QLatin1Char(' ')
        + childText(dtl, QStringLiteral("PATIENT-LAST-NAME")) + kCrLf + QStringLiteral("Date of Birth     : ")
        + childText(dtl, QStringLiteral("PATIENT-BIRTHDATE")) + kCrLf + QStringLiteral("Health Card Number: ")
        + childText(dtl, QStringLiteral("PATIENT-HEALTH-NUMBER")) + kCrLf + QStringLiteral("Date") + QString(11, QLatin1Char(' '))
        + QStringLiteral("Code") + QString(6, QLatin1Char(' ')) + QStringLiteral("Description") + QString(34, QLatin1Char(' '))
        + QStringLiteral("Amount") + kCrLf + QString(76, QLatin1Char('=')) + kCrLf + p.text + kCrLf;
}

QString RenderProvider(const QDomElement& provider)
{
    const Parts p = readParts(provider, QLatin1String("PROVIDER-DTL"), QLatin1String("PATIENT"), RenderPatient);
    const QDomElement& dtl = p.details;
    // The patients' texts already end with an empty line, so the last line end here adds a second
    // one between providers.
    return physicianLine(childText(dtl, QStringLiteral("PROVIDER-NUMBER")), childText(dtl, QStringLiteral("PROVIDER-LAST-NAME")),
                         childText(dtl, QStringLiteral("PROVIDER-FIRST-NAME")), childText(dtl, QStringLiteral("PROVIDER-MIDDLE-NAME")))
        + kCrLf + p.text + kCrLf;
}

QString RenderGroup(const QDomElement& group)
{
    const Parts p = readParts(group, QLatin1String("GROUP-DTL"), QLatin1String("PROVIDER"), RenderProvider);
    const QDomElement& dtl = p.details;
    return groupLine(childText(dtl, QStringLiteral("GROUP-TYPE")), childText(dtl, QStringLiteral("GROUP-ID")),
                     childText(dtl, QStringLiteral("GROUP-NAME")))
        + p.text;
}

}  // namespace

// All header fields are fetched before any text is built, so a missing one raises instead of
// giving a partial report. Each is the first of its name in the document, and only the first
// PROVIDER has its members listed.
QString RenderEnrolmentSummary(const QString& xmlPath)
{
    const QDomDocument doc = loadReport(xmlPath);
    const auto f = [&doc](const char* name) { return firstText(doc, QLatin1String(name)); };
    const QString name = f("REPORT-NAME"), id = f("REPORT-ID"), date = f("REPORT-DATE"), asOf = f("REPORT-AS-OF-DATE");
    const QString groupId = f("GROUP-ID"), groupType = f("GROUP-TYPE"), groupName = f("GROUP-NAME");
    const QString number = f("PROVIDER-NUMBER"), last = f("PROVIDER-LAST-NAME"), first = f("PROVIDER-FIRST-NAME"),
                  middle = f("PROVIDER-MIDDLE-NAME"), total = f("MEMBER-TOTAL");
    const QDomNodeList providers = doc.elementsByTagName(QStringLiteral("PROVIDER"));
    if (providers.isEmpty())
        RaiseError(kErrMissingElement, QStringLiteral("The report has no PROVIDER element."), QStringLiteral("XML"));
    return name + kCrLf + kCrLf + QStringLiteral("Report ID        : ") + id + kCrLf + QStringLiteral("Report Date      : ") + date
        + kCrLf + QStringLiteral("Report As Of Date: ") + asOf + kCrLf + QStringLiteral("Confidential Health Information") + kCrLf
        + kCrLf + groupLine(groupType, groupId, groupName) + physicianLine(number, last, first, middle) + kCrLf
        + QStringLiteral("Total Members:       ") + total + kCrLf + kCrLf + RenderMemberDetails(providers.item(0).toElement());
}

QString RenderOutsideUse(const QString& xmlPath)
{
    const QDomDocument doc = loadReport(xmlPath);
    // Without a REPORT element this is a null element, and the result is the bare labels with no
    // values; nothing raises, unlike in RenderEnrolmentSummary.
    const QDomElement report = doc.elementsByTagName(QStringLiteral("REPORT")).item(0).toElement();
    // Of several groups the last counts.
    const Parts p = readParts(report, QLatin1String("REPORT-DTL"), QLatin1String("GROUP"), RenderGroup, true);
    const QDomElement& dtl = p.details;
    return childText(dtl, QStringLiteral("REPORT-NAME")) + kCrLf + QStringLiteral("Report ID          : ")
        + childText(dtl, QStringLiteral("REPORT-ID")) + kCrLf + QStringLiteral("Report Date        : ")
        + childText(dtl, QStringLiteral("REPORT-DATE")) + kCrLf + QStringLiteral("Report Period Start: ")
        + childText(dtl, QStringLiteral("REPORT-PERIOD-START")) + kCrLf + QStringLiteral("Report Period End  : ")
        + childText(dtl, QStringLiteral("REPORT-PERIOD-END")) + kCrLf + kCrLf + p.text;
}
