#pragma once
// The word processor as the merge drives it: an application object that opens
// documents, finds and replaces in the selection, prints on its active printer
// and quits. The application is obtained by class name, either a running
// instance or a new one. The real back-end edits .docx and .odt copies in
// memory and prints through the office suite; tests install a scripted one.
#include <QString>
#include <memory>

// Wrap and Replace values of the find-and-replace call.
enum WordFindConstants : int {
    wdFindStop = 0,
    wdFindContinue = 1,
    wdFindAsk = 2,
    wdReplaceNone = 0,
    wdReplaceOne = 1,
    wdReplaceAll = 2,
};

struct WordFind {
    QString Text;
    QString ReplacementText;
    bool Forward = true;
    int Wrap = wdFindContinue;
    bool Format = false;
    bool MatchCase = false;
    bool MatchWholeWord = false;
    // '*' any run of characters (the shortest), '?' one character, [abc] and
    // [!abc] sets, '\' takes the next character literally; matching is then
    // always case-sensitive.
    bool MatchWildcards = false;
    bool MatchSoundsLike = false;
    bool MatchAllWordForms = false;
};

class WordDocument {
public:
    virtual ~WordDocument() = default;
    virtual QString FullName() const = 0;
    // Closes the open copy. The file on disk is never written: the merge never
    // saves, and saveChanges true is refused.
    virtual void Close(bool saveChanges) = 0;
};

class WordApplication {
public:
    virtual ~WordApplication() = default;
    // Opens the document; it becomes the active document. Raises AppError when it cannot.
    virtual std::shared_ptr<WordDocument> OpenDocument(const QString& path) = 0;
    // The whole content of the document becomes the selection.
    virtual void Select(WordDocument& document) = 0;
    // Find and Execute on the selection; true when anything was found.
    virtual bool Execute(const WordFind& find, int replace) = 0;
    virtual QString ActivePrinter() const = 0;
    virtual void SetActivePrinter(const QString& deviceName) = 0;
    // Prints the active document; with background false it returns once spooled.
    virtual void PrintOut(bool background) = 0;
    // True when the active document can be made a PDF file (an office suite
    // to convert it is at hand).
    virtual bool CanExportPdf() const = 0;
    // The active document as merged, converted to a PDF file in a folder of
    // the user's alone; the caller moves the file away or removes it. Raises
    // AppError when it cannot.
    virtual QString ExportAsPdf() = 0;
    // Writes the active document as merged to a new file at that path (the
    // ending of the document's own format), a new file of the user's alone;
    // never replaces a file.
    virtual void SaveCopyAs(const QString& path) = 0;
    // Ends the application; its documents close unsaved. Later calls on it or
    // its documents raise AppError.
    virtual void Quit(bool saveChanges) = 0;
};

// Stands in for the registry of automation classes.
class WordProcessorFactory {
public:
    virtual ~WordProcessorFactory() = default;
    // The running instance of the class, or nullptr when none runs.
    virtual std::shared_ptr<WordApplication> GetRunning(const QString& className) = 0;
    // A new instance; raises AppError when the class cannot be created.
    virtual std::shared_ptr<WordApplication> Create(const QString& className) = 0;
};

// The factory in force: the office-document back-end unless a test installed another.
WordProcessorFactory& WordProcessors();
void SetWordProcessorFactory(WordProcessorFactory* factory);  // not owned; nullptr restores the real one

// The class name under which the word processor is known.
inline const QString kWordApplicationClass = QStringLiteral("Word.Application");
