/*
 * Plays the word processor with plain strings: opening copies a text out of the factory's table,
 * and replacing changes only that copy. The factory hands out an App, whose recorded requests pass
 * through call(), which refuses after Quit, adds a line to calls and then raises if a failure was
 * asked for. Results such as finds and print jobs are written into the factory, which therefore
 * has to outlive the App. A document must be opened before it is printed or exported, and selected
 * before text is replaced in it.
 */
#include "platform/wordproc/ScriptedWordProcessor.h"

#include "platform/AppError.h"
#include "platform/OwnerFiles.h"
#include "platform/wordproc/TextFind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

class ScriptedDocument final : public WordDocument {
public:
    ScriptedDocument(QString path, QString text, std::function<void(const QString&)> closeHook)
        : path(std::move(path)), text(std::move(text)), m_close(std::move(closeHook)) {}
    QString FullName() const override { return path; }
    void Close(bool saveChanges) override
    {
        // The hook runs first and may raise, after Quit or on a scripted failure; the document
        // then still counts as open.
        m_close(QStringLiteral("Close(%1, SaveChanges=%2)").arg(path, flag(saveChanges)));
        closed = true;
    }
    QString path;
    QString text;
    bool closed = false;

private:
    std::function<void(const QString&)> m_close;
};

} // namespace

class ScriptedWordProcessor::App final : public WordApplication {
public:
    explicit App(ScriptedWordProcessor& owner) : m_owner(owner) {}

    // A path that is not in the table raises 5174, but the attempt is already recorded. Opening
    // the same path twice gives two documents with separate texts.
    std::shared_ptr<WordDocument> OpenDocument(const QString& path) override
    {
        call(QStringLiteral("Documents.Open(%1)").arg(path), QStringLiteral("Open"));
        const auto found = m_owner.documents.constFind(path);
        if (found == m_owner.documents.constEnd())
            RaiseError(5174, QStringLiteral("This file could not be found. (%1)").arg(path), QStringLiteral("Scripted"));
        auto doc = std::make_shared<ScriptedDocument>(path, *found, [this](const QString& line) {
            call(line, QStringLiteral("Close"));
        });
        m_docs.push_back(doc);
        m_active = doc;
        return doc;
    }

    void Select(WordDocument& document) override
    {
        call(QStringLiteral("Select(%1)").arg(document.FullName()), QStringLiteral("Select"));
        // A plain pointer is enough because m_docs keeps each opened document, even a closed one,
        // for as long as the App lives.
        m_selection = static_cast<ScriptedDocument*>(&document);
    }

    bool Execute(const WordFind& f, int replace) override
    {
        call(QStringLiteral("Find.Execute(Text=\"%1\", Replacement=\"%2\", Forward=%3, Wrap=%4, Format=%5, "
                            "MatchCase=%6, MatchWholeWord=%7, MatchWildcards=%8, MatchSoundsLike=%9, "
                            "MatchAllWordForms=%10, Replace=%11)")
                 .arg(f.Text, f.ReplacementText, flag(f.Forward))
                 .arg(f.Wrap)
                 .arg(flag(f.Format), flag(f.MatchCase), flag(f.MatchWholeWord), flag(f.MatchWildcards),
                      flag(f.MatchSoundsLike), flag(f.MatchAllWordForms))
                 .arg(replace),
             QStringLiteral("Execute"));
        // Kept before the selection is checked, so a find with nothing selected still shows up in
        // finds, while a scripted failure of Execute does not.
        m_owner.finds.push_back(f);
        if (!m_selection)
            RaiseError(4248, QStringLiteral("Nothing is selected."), QStringLiteral("Scripted"));
        // The matches are counted whatever replace says, but the text changes only for
        // wdReplaceAll. With wdReplaceNone, two matches give true and leave the text as it was.
        int n = 0;
        const QString now = ReplaceAllInText(m_selection->text, f, &n);
        if (replace == wdReplaceAll)
            m_selection->text = now;
        return n > 0;
    }

    QString ActivePrinter() const override
    {
        alive();
        return m_owner.activePrinter;
    }

    void SetActivePrinter(const QString& deviceName) override
    {
        call(QStringLiteral("ActivePrinter=%1").arg(deviceName), QStringLiteral("SetActivePrinter"));
        m_owner.activePrinter = deviceName;
    }

    void PrintOut(bool background) override
    {
        call(QStringLiteral("PrintOut(Background=%1)").arg(flag(background)), QStringLiteral("PrintOut"));
        const ScriptedDocument& doc = activeDocument();
        // Text and printer are copied into the job, so later replacements or a change of printer
        // leave it unaltered.
        m_owner.printed.push_back({doc.path, doc.text, m_owner.activePrinter});
    }

    bool CanExportPdf() const override
    {
        alive();
        return m_owner.canExportPdf;
    }

    QString ExportAsPdf() override
    {
        call(QStringLiteral("ExportAsPdf()"), QStringLiteral("ExportAsPdf"));
        const ScriptedDocument& doc = activeDocument();
        if (!m_owner.canExportPdf)
            RaiseError(5216, QStringLiteral("No office suite is installed."), QStringLiteral("Scripted"));
        // Runs before the output file exists, but after the document and canExportPdf have been
        // checked, so changing canExportPdf here no longer affects this export.
        if (m_owner.whileExporting)
            m_owner.whileExporting();
        const QString folder = m_owner.exportFolder.isEmpty() ? QDir::tempPath() : m_owner.exportFolder;
        QDir().mkpath(folder);
        QTemporaryFile file(folder + QStringLiteral("/scripted-XXXXXX.pdf"));
        // The file has to outlive this object, since the caller receives only its name.
        file.setAutoRemove(false);
        if (!file.open() || file.write("%PDF-" + doc.text.toUtf8()) < 0)
            RaiseError(5216, QStringLiteral("The scripted PDF file cannot be written."), QStringLiteral("Scripted"));
        // As an office suite leaves its files: under the usual umask, readable by all.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                            QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        return file.fileName();
    }

    void SaveCopyAs(const QString& path) override
    {
        call(QStringLiteral("SaveCopyAs(%1)").arg(path), QStringLiteral("SaveCopyAs"));
        const ScriptedDocument& doc = activeDocument();
        QFile file(path);
        // NewOnly makes the opening fail when the path exists, which ends in error 5216 instead of
        // an overwritten file.
        if (!ownerfiles::OpenOwnerFile(file, QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(doc.text.toUtf8()) < 0)
            RaiseError(5216, QStringLiteral("The copy %1 cannot be written.").arg(path), QStringLiteral("Scripted"));
    }

    void Quit(bool saveChanges) override
    {
        call(QStringLiteral("Quit(SaveChanges=%1)").arg(flag(saveChanges)), QStringLiteral("Quit"));
        // Set only after call() has passed, so a scripted failure of Quit leaves the application
        // usable. A second Quit raises 462.
        quit = true;
        for (auto& d : m_docs)
            d->closed = true;
    }

    // The order matters: a call after Quit leaves no line, whereas a call that is made to fail
    // does. The line carries the arguments, the name is what failOn is compared with.
    void call(const QString& line, const QString& name) const
    {
        alive();
        m_owner.calls << line;
        m_owner.failIf(name);
    }
    // ActivePrinter and CanExportPdf use this directly, so they are neither recorded nor open to
    // scripted failure.
    void alive() const
    {
        if (quit)
            RaiseError(462, QStringLiteral("The word processor has been quit."), QStringLiteral("Scripted"));
    }

    // Closing the active document does not make an earlier one active; another has to be opened
    // first.
    const ScriptedDocument& activeDocument() const
    {
        auto doc = m_active.lock();
        if (!doc || doc->closed)
            RaiseError(4248, QStringLiteral("No document is open."), QStringLiteral("Scripted"));
        return *doc;
    }

    bool quit = false;
    std::vector<std::shared_ptr<ScriptedDocument>> m_docs;

private:
    friend class ScriptedWordProcessor;
    ScriptedWordProcessor& m_owner;
    std::weak_ptr<ScriptedDocument> m_active;
    ScriptedDocument* m_selection = nullptr;
};

ScriptedWordProcessor::ScriptedWordProcessor()
{
    SetWordProcessorFactory(this);
}

ScriptedWordProcessor::~ScriptedWordProcessor()
{
    // Puts the real back-end in force again, whichever factory was installed before this one.
    SetWordProcessorFactory(nullptr);
}

// The name must match exactly, and the failure repeats on each such call until the name is taken
// out of failOn.
void ScriptedWordProcessor::failIf(const QString& call) const
{
    if (failOn.contains(call))
        RaiseError(5216, QStringLiteral("Scripted failure of %1.").arg(call), QStringLiteral("Scripted"));
}

bool ScriptedWordProcessor::quit() const
{
    return m_app && m_app->quit;
}

// Looks only in the application handed out last. If a path is open twice, the document opened
// first answers.
QString ScriptedWordProcessor::openText(const QString& path) const
{
    if (m_app)
        for (const auto& d : m_app->m_docs)
            if (d->path == path && !d->closed)
                return d->text;
    return {};
}

std::shared_ptr<WordApplication> ScriptedWordProcessor::GetRunning(const QString& className)
{
    calls << QStringLiteral("GetObject(%1)").arg(className);
    if (!running || className != kWordApplicationClass)
        return nullptr;
    // The running instance is made at the first request and then shared by later ones; after it
    // has quit, the next request makes a fresh one.
    if (!m_app || m_app->quit) {
        m_app = std::make_shared<App>(*this);
        // These documents get an empty hook, so closing one adds no line to calls. None of them
        // becomes active, so printing raises until OpenDocument is called. A path without an entry
        // in documents has an empty text.
        for (const QString& path : runningDocuments)
            m_app->m_docs.push_back(std::make_shared<ScriptedDocument>(path, documents.value(path), [](const QString&) {}));
    }
    return m_app;
}

std::shared_ptr<WordApplication> ScriptedWordProcessor::Create(const QString& className)
{
    calls << QStringLiteral("CreateObject(%1)").arg(className);
    failIf(QStringLiteral("Create"));
    if (className != kWordApplicationClass)
        RaiseError(429, QStringLiteral("The program %1 is not available.").arg(className), QStringLiteral("Scripted"));
    // Replaces the remembered application, so quit() and openText() report on the new one from
    // here on.
    m_app = std::make_shared<App>(*this);
    return m_app;
}
