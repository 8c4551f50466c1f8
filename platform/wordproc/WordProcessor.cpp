/*
 * Merges documents in memory and brings them out through an office suite run as a separate
 * process. A document is opened and selected, its text is replaced by Execute, and printing or PDF
 * export then writes the merged state to a spool copy, which the suite reads. The application and
 * its documents share one flag, so that Quit ends them all at once. The functions at the end
 * choose between this back-end and an installed factory.
 */
#include "platform/wordproc/WordProcessor.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/Process.h"
#include "platform/wordproc/OfficeDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <unistd.h>

namespace {

const QString kWordSource = QStringLiteral("WordProcessor");
constexpr long kErrCannotCreate = 429;
constexpr long kErrServerGone = 462;
constexpr long kErrNoDocument = 4248;
// Used for failures of spooling, PDF export and saving copies as well as of printing.
constexpr long kErrPrintFailed = 5216;
// Five minutes, 300000 ms, for a print run and for a conversion alike.
constexpr int kPrintTimeoutMs = 5 * 60 * 1000;

// Merged copies hold patient data: they go into a folder of the user's alone,
// the runtime folder when there is one (emptied at log-out).
QString spoolFolder()
{
    QString base = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // Without a runtime folder, the user id in the name keeps users who share the temporary folder
    // apart.
    QString folder = !base.isEmpty() && QFileInfo(base).isDir()
                         ? base + QStringLiteral("/corvantile-merge")
                         : QDir::tempPath() + QStringLiteral("/corvantile-merge-%1").arg(getuid());
    if (!ownerfiles::MakeOwnerFolder(folder))
        RaiseError(kErrPrintFailed, QStringLiteral("The folder %1 cannot be made.").arg(folder), kWordSource);
    // Narrows the rights of a folder that was already there from an earlier run.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QFileInfo info(folder);
    // In a shared place the name may already be taken. A link is refused even if it leads to a
    // folder of the user's own.
    if (info.ownerId() != getuid() || info.isSymLink())
        RaiseError(kErrPrintFailed, QStringLiteral("The folder %1 belongs to another user.").arg(folder), kWordSource);
    return folder;
}

// Searches the path anew at each call, taking the first name that is found. The result is empty
// when neither is there.
QString officeSuite()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

class OfficeApplication;

class OfficeWordDocument final : public WordDocument {
public:
    OfficeWordDocument(std::unique_ptr<OfficeDocument> doc, const std::shared_ptr<bool>& quit)
        : m_doc(std::move(doc)), m_quit(quit) {}
    QString FullName() const override { return QFileInfo(m_doc->path()).absoluteFilePath(); }
    // Only marks the document; the application keeps it in memory until Quit. A refused call with
    // saveChanges true leaves it open, and closing twice raises kErrNoDocument.
    void Close(bool saveChanges) override
    {
        alive();
        if (saveChanges)
            RaiseError(vbErrInvalidCall, QStringLiteral("Documents are never saved back."), kWordSource);
        m_closed = true;
    }
    // The quit flag is tested first, so a closed document of an ended application reports that the
    // application is gone.
    void alive() const
    {
        if (*m_quit)
            RaiseError(kErrServerGone, QStringLiteral("The word processor has been quit."), kWordSource);
        if (m_closed)
            RaiseError(kErrNoDocument, QStringLiteral("The document has been closed."), kWordSource);
    }
    OfficeDocument& doc() { return *m_doc; }
    bool closed() const { return m_closed; }

private:
    std::unique_ptr<OfficeDocument> m_doc;
    std::shared_ptr<bool> m_quit;
    bool m_closed = false;
};

// The word processor of this platform: documents are edited in memory and
// printed through the office suite, or handed to the desktop when none is installed.
class OfficeApplication final : public WordApplication {
public:
    std::shared_ptr<WordDocument> OpenDocument(const QString& path) override
    {
        alive();
        // Loading comes before any change of state: if it raises, the document that was active
        // stays active.
        auto doc = std::make_shared<OfficeWordDocument>(OfficeDocument::Load(path), m_quit);
        m_documents.push_back(doc);
        m_active = doc;
        return doc;
    }

    void Select(WordDocument& document) override
    {
        alive();
        // Compares addresses, so a document opened by another application object is refused even
        // when its path is the same.
        for (const auto& d : m_documents)
            if (d.get() == &document) {
                d->alive();
                m_selection = d;
                return;
            }
        RaiseError(kErrNoDocument, QStringLiteral("The document is not open."), kWordSource);
    }

    bool Execute(const WordFind& find, int replace) override
    {
        alive();
        auto doc = m_selection.lock();
        if (!doc || doc->closed())
            RaiseError(kErrNoDocument, QStringLiteral("Nothing is selected."), kWordSource);
        // Replace all changes the document in memory, wdReplaceNone only counts, and both answer
        // whether there was a match. wdReplaceOne raises an error.
        if (replace == wdReplaceAll)
            return doc->doc().replaceAll(find) > 0;
        if (replace == wdReplaceNone)
            return doc->doc().count(find) > 0;
        RaiseError(vbErrInvalidCall, QStringLiteral("Only Replace all is offered."), kWordSource);
    }

    QString ActivePrinter() const override
    {
        alive();
        // The default printer is looked up at each call and not stored, so m_printer stays empty
        // and PrintOut still leaves the choice to the suite.
        return m_printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : m_printer;
    }

    void SetActivePrinter(const QString& deviceName) override
    {
        alive();
        m_printer = deviceName;
    }

    // The background wish is ignored: with a suite installed, the call comes back when its run has
    // ended or timed out.
    void PrintOut(bool /*background*/) override
    {
        alive();
        OfficeWordDocument& doc = activeDocument();
        const QString copy = spoolCopy(doc, spoolFolder());
        const QString suite = officeSuite();
        if (suite.isEmpty()) {
            // No office suite: the user prints from the desktop's handler, which needs the copy to stay.
            if (!Processes().openWithDesktop(copy))
                RaiseError(kErrPrintFailed, QStringLiteral("No program is set up to open %1.").arg(copy), kWordSource);
            return;
        }
        QStringList args{QStringLiteral("--headless")};
        // "-p" prints on the default printer; "--pt" takes the printer's name as the argument
        // after it.
        if (m_printer.isEmpty())
            args << QStringLiteral("-p");
        else
            args << QStringLiteral("--pt") << m_printer;
        args << copy;  // an absolute path: never read as an option
        const ProcessResult result = Processes().run(suite, args, kPrintTimeoutMs);
        // Removed before the result is checked, because the check may raise and the merged text
        // would then stay on disk.
        QFile::remove(copy);
        checkSuiteResult(result, suite, QStringLiteral("print"));
    }

    bool CanExportPdf() const override
    {
        alive();
        return !officeSuite().isEmpty();
    }

    QString ExportAsPdf() override
    {
        alive();
        OfficeWordDocument& doc = activeDocument();
        const QString suite = officeSuite();
        // Checked before anything is spooled, so that no merged copy is written for a conversion
        // that cannot take place.
        if (suite.isEmpty())
            RaiseError(kErrPrintFailed, QStringLiteral("No office suite is installed to make the document a PDF file."),
                       kWordSource);
        const QString folder = spoolFolder();
        const QString copy = spoolCopy(doc, folder);
        // The suite names its file after the copy, in a folder of its own so
        // that nothing else there can be taken for it.
        QTemporaryDir out(folder + QStringLiteral("/pdf-XXXXXX"));
        if (!out.isValid()) {
            QFile::remove(copy);
            RaiseError(kErrPrintFailed, QStringLiteral("A folder for the PDF file cannot be made in %1.").arg(folder),
                       kWordSource);
        }
        const ProcessResult result = Processes().run(
            suite, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                    QStringLiteral("--outdir"), out.path(), copy},
            kPrintTimeoutMs);
        // As in PrintOut, the copy goes before the check can raise.
        QFile::remove(copy);
        checkSuiteResult(result, suite, QStringLiteral("convert"));
        // Only the last ending is exchanged: a copy named "letter.v2-Ab12Cd.docx" gives
        // "letter.v2-Ab12Cd.pdf".
        const QString stem = QFileInfo(copy).completeBaseName() + QStringLiteral(".pdf");
        const QString made = out.path() + QLatin1Char('/') + stem;
        // The suite ends without an error when it could not read the copy: only the file tells.
        if (QFileInfo(made).size() <= 0)
            RaiseError(kErrPrintFailed,
                       QStringLiteral("The office suite made no PDF file of the document: %1")
                           .arg(QString::fromLocal8Bit(result.output).trimmed()),
                       kWordSource);
        // The PDF file has to leave its folder, which is deleted with its contents when this
        // function ends. The random part of the copy's name carries over, which keeps exports of
        // the same document apart.
        const QString pdf = folder + QLatin1Char('/') + stem;
        if (!QFile::rename(made, pdf))
            RaiseError(kErrPrintFailed, QStringLiteral("The PDF file %1 cannot be kept.").arg(pdf), kWordSource);
        return pdf;
    }

    void SaveCopyAs(const QString& path) override
    {
        alive();
        OfficeWordDocument& doc = activeDocument();
        {
            // Made here first, so that a file of that name is never replaced.
            QFile claim(path);
            // NewOnly fails if the path exists. The inner block closes the new, still empty file
            // before the document is written to it by name.
            if (!ownerfiles::OpenOwnerFile(claim, QIODevice::WriteOnly | QIODevice::NewOnly))
                RaiseError(kErrPrintFailed, QStringLiteral("The file %1 cannot be made: %2").arg(path, claim.errorString()),
                           kWordSource);
        }
        doc.doc().saveCopyAs(path);
    }

    void Quit(bool /*saveChanges*/) override
    {
        alive();
        *m_quit = true;
        // Drops the application's hold on the documents. One that a caller still holds lives on,
        // but closing it raises because it sees the shared flag.
        m_documents.clear();
    }

private:
    void alive() const
    {
        if (*m_quit)
            RaiseError(kErrServerGone, QStringLiteral("The word processor has been quit."), kWordSource);
    }

    // The active document is the one opened last. Once it is closed, no earlier one takes its
    // place, even if still open.
    OfficeWordDocument& activeDocument() const
    {
        auto doc = m_active.lock();
        if (!doc || doc->closed())
            RaiseError(kErrNoDocument, QStringLiteral("No document is open."), kWordSource);
        return *doc;
    }

    // The merged document written to a new file of the spool folder.
    static QString spoolCopy(OfficeWordDocument& doc, const QString& folder)
    {
        const QFileInfo original(doc.doc().path());
        // "letter.docx" becomes something like "letter-Ab12Cd.docx"; the ending stays last so that
        // the format can be told from the name.
        QTemporaryFile spool(folder + QLatin1Char('/') + original.completeBaseName() + QStringLiteral("-XXXXXX.") +
                             original.suffix());
        // The copy must outlive this object: the suite or the desktop's program reads it later,
        // and the callers that run the suite remove it.
        spool.setAutoRemove(false);
        if (!spool.open())
            RaiseError(kErrPrintFailed, QStringLiteral("The merged copy cannot be made: %1").arg(spool.errorString()),
                       kWordSource);
        const QString copy = QFileInfo(spool.fileName()).absoluteFilePath();
        // The temporary file only reserves the name. It is closed before the document is written
        // there under that name.
        spool.close();
        doc.doc().saveCopyAs(copy);
        return copy;
    }

    // Goes from the most basic failure to the most specific, since an exit code says something
    // only about a run that started and ended by itself.
    static void checkSuiteResult(const ProcessResult& result, const QString& suite, const QString& doing)
    {
        if (!result.started)
            RaiseError(kErrPrintFailed, QStringLiteral("The office suite %1 could not be started.").arg(suite), kWordSource);
        if (result.timedOut)
            RaiseError(kErrPrintFailed, QStringLiteral("The office suite did not finish in time."), kWordSource);
        if (result.exitCode != 0)
            RaiseError(kErrPrintFailed,
                       QStringLiteral("The office suite could not %1 the document (exit code %2): %3")
                           .arg(doing)
                           .arg(result.exitCode)
                           .arg(QString::fromLocal8Bit(result.output).trimmed()),
                       kWordSource);
    }

    // Held jointly with each document, so a document can still test it after the application
    // object is gone.
    std::shared_ptr<bool> m_quit = std::make_shared<bool>(false);
    std::vector<std::shared_ptr<OfficeWordDocument>> m_documents;
    // Weak, so that m_documents alone decides how long the application keeps a document.
    std::weak_ptr<OfficeWordDocument> m_active, m_selection;
    QString m_printer;  // empty: the system's default printer
};

class OfficeFactory final : public WordProcessorFactory {
public:
    // Every merge gets its own instance: there is no shared running one to attach to.
    std::shared_ptr<WordApplication> GetRunning(const QString&) override { return nullptr; }
    // The class name is compared without regard to case. Each instance starts with no documents
    // and with the default printer.
    std::shared_ptr<WordApplication> Create(const QString& className) override
    {
        if (className.compare(kWordApplicationClass, Qt::CaseInsensitive) != 0)
            RaiseError(kErrCannotCreate, QStringLiteral("The program %1 is not available.").arg(className), kWordSource);
        return std::make_shared<OfficeApplication>();
    }
};

OfficeFactory g_office;
WordProcessorFactory* g_factory = nullptr;

} // namespace

// Decided at each call, so a newly installed factory serves the next request, while applications
// already handed out carry on unchanged.
WordProcessorFactory& WordProcessors()
{
    return g_factory ? *g_factory : g_office;
}

// Only the pointer is kept, so a factory must be taken out again before it is destroyed.
void SetWordProcessorFactory(WordProcessorFactory* factory)
{
    g_factory = factory;
}
