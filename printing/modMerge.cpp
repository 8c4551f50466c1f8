#include "printing/modMerge.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/MainWindowLink.h"
#include "core/ProgramState.h"
#include "core/WindowLook.h"
#include "core/frmWorking.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/OwnerFiles.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"
#include "platform/printer/PrinterBackends.h"
#include "platform/sibling/SiblingDatabase.h"
#include "printing/PdfPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <vector>

std::shared_ptr<WordApplication> MergeApp;
bool MergeAppWasRunning = false;
std::shared_ptr<WordDocument> MergeDoc;

namespace {

const QString kSource = QStringLiteral("modMerge");
constexpr long kErrObjectNotSet = 91;

const QString kSeparator = QStringLiteral("<->");

WordApplication& app()
{
    if (!MergeApp)
        RaiseError(kErrObjectNotSet, QStringLiteral("No document is open for the merge."), kSource);
    return *MergeApp;
}

// Plain names only: the keyword file may lie in a shared folder, and its
// table and column names go into statements on both databases.
bool isPlainName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

// The patient number as the statement would have carried it.
QString patientText(double patientNumber)
{
    return QString::number(patientNumber, 'g', 15);
}

QVariant patientParameter(double patientNumber)
{
    if (std::isfinite(patientNumber) && patientNumber == std::floor(patientNumber) && std::fabs(patientNumber) < 9e15)
        return QVariant(qlonglong(patientNumber));
    return QVariant(patientNumber);
}

// A field value as text, as the word processor receives it.
QString valueText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return FormatShortDate(v);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return FormatShortDate(dt.date()) + u' ' + dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        break;
    }
    if (v.canConvert<Currency>() && v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString();
    return v.toString();
}

// The keyword file's lines. Line ends of either platform are accepted; text
// that is not UTF-8 is read as Latin-1, as older files are written.
QStringList readKeywordFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile())
        RaiseError(53, QStringLiteral("File not found: %1\r\n\r\n%2").arg(path, QString::fromLatin1(kKeywordFileHelp)),
                   kSource);
    if (!f.open(QIODevice::ReadOnly))
        RaiseError(75, QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString()), kSource);
    const QByteArray bytes = f.readAll();
    f.close();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();  // the line end of the last line
    return lines;
}

bool replaceEverywhere(const QString& text, const QString& replacement, bool wildcards)
{
    WordFind find;
    find.Text = text;
    find.ReplacementText = replacement;
    find.Forward = true;
    find.Wrap = wdFindContinue;
    find.Format = false;
    find.MatchCase = false;
    find.MatchWholeWord = false;
    find.MatchWildcards = wildcards;
    find.MatchSoundsLike = false;
    find.MatchAllWordForms = false;
    return app().Execute(find, wdReplaceAll);
}

// Stands for a value in the document until every "#" pass is done: made of
// private-use characters, which no document or "#" pattern holds, so a "#"
// inside a patient's data is never taken for part of a placeholder.
QString valueMarker(size_t n)
{
    return QChar(0xE000) + QString::number(n) + QChar(0xE001);
}

bool isCodeColumn(const QString& column)
{
    static const QStringList codes{QStringLiteral("axid"), QStringLiteral("dxid"), QStringLiteral("ixid"),
                                   QStringLiteral("oxid"), QStringLiteral("rxid")};
    return codes.contains(column, Qt::CaseInsensitive);
}

// The office suite takes seconds to convert a letter, and no event runs
// meanwhile: the hourglass, the status line and the "please wait" window say
// why, painted before it starts (the patient window hides the status line).
class ConversionShown {
public:
    ConversionShown()
    {
        const QString text = QString::fromLatin1(kMakingLetterPdf);
        if (MainWindowLink* main = LoadedMainWindow())
            main->ShowStatusTextNow(text);
        ShowProgress(0, 0, text);
        PaintBeforeWaiting(&FormInstance<frmWorking>());
    }
    ~ConversionShown()
    {
        UnloadForm<frmWorking>();
        if (MainWindowLink* main = LoadedMainWindow())
            main->ShowStatusText(gStatusText);
    }
    ConversionShown(const ConversionShown&) = delete;
    ConversionShown& operator=(const ConversionShown&) = delete;

private:
    WaitCursor m_hourglass;
};

// The program's PDF printer is no printer of the office suite's: the merged
// document becomes a file of the PDF folder, named and announced as every
// other job of that printer. Without a suite to convert it, the merged
// document itself is kept there, so the letter is not lost.
void printMergedToPdf()
{
    const QDateTime when = Now();
    const QString folder = PdfPrinterFolder();
    const QFileInfo document(MergeDoc ? MergeDoc->FullName() : QString());
    const QString title = PdfFileBaseName(document.completeBaseName());
    if (!app().CanExportPdf()) {
        if (!ownerfiles::MakeOwnerFolder(folder))
            RaiseError(75, QStringLiteral("The folder %1 for PDF files cannot be made.").arg(QDir::toNativeSeparators(folder)),
                       kSource);
        const QString kept = NewPrintedFilePath(folder, title, when, document.suffix());
        app().SaveCopyAs(kept);
        MsgBox(QStringLiteral("Letters become PDF files through an office suite, and none is installed.\r\n\r\n"
                              "The merged letter is kept as\r\n") +
                   QDir::toNativeSeparators(kept),
               vbExclamation, kPdfPrinterName);
        return;
    }
    QString made;
    {
        const ConversionShown shown;
        made = app().ExportAsPdf();
    }
    const QString placed = MoveToNewPdfFile(made, folder, title, when);
    if (placed.isEmpty()) {
        QFile::remove(made);  // it holds the patient's data
        TellPdfWritten(NewPdfFilePath(folder, title, when), false);
        return;
    }
    TellPdfWritten(placed, true);
}

} // namespace

bool IsObjectRunning(const QString& className)
{
    try {
        std::shared_ptr<WordApplication> running = WordProcessors().GetRunning(className);
        return running != nullptr;  // released here
    } catch (...) {
        return false;
    }
}

bool OpenMergeDocument(const QString& path)
{
    MergeDoc.reset();
    bool created = false;
    try {
        MergeAppWasRunning = IsObjectRunning(kWordApplicationClass);
        MergeApp = MergeAppWasRunning ? WordProcessors().GetRunning(kWordApplicationClass) : nullptr;
        if (!MergeApp) {
            MergeAppWasRunning = false;
            MergeApp = WordProcessors().Create(kWordApplicationClass);
            created = true;
        }
        MergeDoc = app().OpenDocument(path);
        app().Select(*MergeDoc);
        return true;
    } catch (...) {
        // A word processor started only for this document must not linger hidden.
        if (created && MergeApp) {
            try {
                MergeApp->Quit(false);
            } catch (...) {
            }
            MergeApp.reset();
        }
        MergeDoc.reset();
        return false;
    }
}

MergeKeyword ParseMergeKeywordLine(const QString& line)
{
    MergeKeyword k;
    if (line.startsWith(u'#'))
        return k;
    const qsizetype at = line.indexOf(kSeparator);
    if (at < 0)
        return k;
    k.keyword = line.left(at).trimmed();
    const QString source = line.mid(at + kSeparator.size()).trimmed();
    if (source.isEmpty() || (source.at(0) != u'A' && source.at(0) != u'P'))
        return k;
    k.kind = source.left(1);
    // The second character separates the kind from the table, whatever it is.
    const qsizetype slash = source.indexOf(u'\\', 2);
    if (slash < 0)
        return k;  // no column: the placeholder is blanked
    k.table = source.mid(2, slash - 2).trimmed();
    k.column = source.mid(slash + 1).trimmed();
    return k;
}

QString MergeKeywordFilePath()
{
    QString folder = DatabaseFolderOnDisk(gDbPath);
    if (folder.isEmpty() && gMainDb)
        folder = QFileInfo(gMainDb->Name()).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("DBKeywords.txt");
}

QString MergeMainDbValue(const QString& table, const QString& column, double patientNumber)
{
    if (!gMainDb || !isPlainName(table) || !isPlainName(column) || !gMainDb->TableExists(table))
        return {};
    const dao::TableDef& def = gMainDb->TableDefs(table);
    const dao::Field* field = def.FindField(column);
    if (!field)
        return {};
    const QString sql = QStringLiteral("Select [%1] from [%2] where patientid = ?").arg(field->Name, def.Name);
    auto rs = gMainDb->OpenRecordset(sql, QVariantList{patientParameter(patientNumber)}, dao::dbOpenForwardOnly);
    QString value;
    if (!rs->EOF_())
        value = valueText(rs->Fields(0));
    rs->Close();
    return value;
}

QString MergeSiblingValue(const QString& table, const QString& column, double patientNumber)
{
    const std::shared_ptr<SiblingConnection> conn = gEmrConnection;
    if (!conn || !conn->IsOpen() || !IsPlainSiblingIdentifier(table) || !IsPlainSiblingIdentifier(column))
        return {};
    const QString sql = QStringLiteral("Select %1 from %2 where clientid = $1")
                            .arg(QuoteSiblingIdentifier(column), QuoteSiblingIdentifier(table));
    std::unique_ptr<SiblingRecordset> rs;
    try {
        rs = conn->Query(sql, QVariantList{patientText(patientNumber)});
    } catch (const AppError&) {
        return {};
    }
    const bool code = isCodeColumn(column);
    const QString two = column.left(2).toLower();
    const QString lookup = QStringLiteral("Select %1 from %2 where id = $1")
                               .arg(QuoteSiblingIdentifier(two), QuoteSiblingIdentifier(two + u's'));
    QString value;
    bool any = false;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QVariant v = rs->Fields(0);
        if (!code) {
            value += valueText(v) + QStringLiteral(", ");
            any = true;
            continue;
        }
        // A row whose code cannot be looked up adds nothing.
        try {
            if (v.isNull())
                continue;
            auto text = conn->Query(lookup, QVariantList{v});
            if (text->EOF_())
                continue;
            value += valueText(text->Fields(0)) + QStringLiteral(", ");
            any = true;
            text->Close();
        } catch (const AppError&) {
        }
    }
    rs->Close();
    if (any)
        value.chop(2);
    return value;
}

void MergeAndPrintDocument(double patientNumber, const QString& printerName)
{
    bool switched = false;
    QString previousPrinter;
    try {
        const QStringList lines = readKeywordFile(MergeKeywordFilePath());
        MsgBox(QStringLiteral("\r\n\r\n\r\nStarted"), vbOKOnly, DefaultDialogTitle());

        // Placeholders become markers first and the values go in after the
        // last "#" pass, so the passes remove only the document's own text.
        std::vector<QString> values;
        for (const QString& line : lines) {
            MergeKeyword k;
            QString value;
            try {
                k = ParseMergeKeywordLine(line);
                if (k.kind == QLatin1String("A"))
                    value = MergeMainDbValue(k.table, k.column, patientNumber);
                else if (k.kind == QLatin1String("P"))
                    value = MergeSiblingValue(k.table, k.column, patientNumber);
            } catch (const std::exception&) {
                value.clear();  // an unreadable source blanks its placeholder
            }
            const QString replacement = k.keyword.isEmpty() ? QString() : valueMarker(values.size());
            try {
                if (replaceEverywhere(u'#' + k.keyword + u'#', replacement, false) && !k.keyword.isEmpty())
                    values.push_back(value);
            } catch (const std::exception&) {
                // refused: the final pass removes the placeholder
            }
        }
        try {
            replaceEverywhere(QStringLiteral("#*#"), QString(), true);
        } catch (const std::exception&) {
        }
        for (size_t n = 0; n < values.size(); ++n) {
            try {
                replaceEverywhere(valueMarker(n), values[n], false);
            } catch (const std::exception&) {
                try {
                    replaceEverywhere(valueMarker(n), QString(), false);
                } catch (const std::exception&) {
                }
            }
        }

        if (IsPdfPrinter(printerName)) {
            printMergedToPdf();
        } else {
            for (const InstalledPrinter& p : Printers()) {
                if (p.DeviceName() == printerName) {
                    previousPrinter = Printer().DeviceName();
                    app().SetActivePrinter(p.DeviceName());
                    switched = true;
                    break;
                }
            }
            app().PrintOut(false);
        }

        if (switched) {
            try {
                app().SetActivePrinter(previousPrinter);
            } catch (...) {
            }
        }
        if (!MergeAppWasRunning) {
            try {
                app().Quit(false);
            } catch (...) {
            }
        }
    } catch (const std::exception& e) {
        if (const auto* error = dynamic_cast<const AppError*>(&e))
            ReportError(*error, QStringLiteral("Failed to Print"));
        else
            ReportError(e, QStringLiteral("Failed to Print"));
        if (switched) {
            try {
                app().SetActivePrinter(previousPrinter);
            } catch (...) {
            }
        }
        if (!MergeAppWasRunning) {
            try {
                app().Quit(false);
            } catch (...) {
            }
        }
    }
}

void CloseMergeDocument()
{
    try {
        if (MergeDoc)
            MergeDoc->Close(false);
    } catch (...) {
        // the word processor has already been quit
    }
    MergeDoc.reset();
    MergeApp.reset();
}
