#pragma once
// A word processor for tests: documents are plain texts, every call is
// recorded as one line of the conversation, and chosen calls can be made to fail.
#include "platform/wordproc/WordProcessor.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

class ScriptedWordProcessor final : public WordProcessorFactory {
public:
    ScriptedWordProcessor();   // installs itself
    ~ScriptedWordProcessor() override;

    // Set-up.
    bool running = false;                 // an instance runs already...
    QStringList runningDocuments;         // ...with these documents of the user's open
    QHash<QString, QString> documents;    // the texts of the documents that can be opened, by path
    QString activePrinter = QStringLiteral("Default Printer");
    // Calls that raise an error: "Create", "Open", "Select", "Execute",
    // "SetActivePrinter", "PrintOut", "ExportAsPdf", "SaveCopyAs", "Quit", "Close".
    QStringList failOn;
    // Whether a PDF file can be made, and the folder the made files go to
    // ("%PDF-" and the merged text in UTF-8). Saved copies hold the merged text.
    bool canExportPdf = true;
    QString exportFolder;
    // Runs inside ExportAsPdf, while the conversion would be running.
    std::function<void()> whileExporting;

    // What happened.
    QStringList calls;
    std::vector<WordFind> finds;
    struct PrintJob {
        QString document;
        QString text;
        QString printer;
    };
    std::vector<PrintJob> printed;
    bool quit() const;
    // The open (merged) text of a document that is still open, else empty.
    QString openText(const QString& path) const;

    std::shared_ptr<WordApplication> GetRunning(const QString& className) override;
    std::shared_ptr<WordApplication> Create(const QString& className) override;

private:
    class App;
    friend class App;
    void failIf(const QString& call) const;
    std::shared_ptr<App> m_app;
};
