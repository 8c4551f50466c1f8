#pragma once
// The label-printing program, driven by a conversation on the topic
// "System": open a template, set the texts of its named objects, print a
// copy, quit, and ask for its status. Callers give the object name and the
// text as separate values; every back-end puts them into the command in the
// one form the program understands. Back-ends: the platform's own (on Linux
// the label program is never present, so labels take the backup printer) and
// a scripted one in tests that records the conversation.
#include <QString>

// The run-time errors of a conversation that fails.
enum LabelLinkError : long {
    errLinkNoAnswer = 282,    // no program answered the connect
    errLinkRefused = 285,     // the program would not carry out the command
    errLinkTimeout = 286,     // the program did not answer in time
    errLinkNotOpen = 293,     // a command without an open link
    errLinkBadName = 294,     // an object name that the command form cannot carry
};

class LabelProgram {
public:
    virtual ~LabelProgram() = default;

    // Whether a label program can be reached on this platform at all.
    virtual bool isAvailable() const { return true; }

    // Links to application|topic; true when the program answered. Linking
    // again while linked keeps the link.
    virtual bool connect(const QString& application, const QString& topic) = 0;
    virtual bool isConnected() const = 0;
    // Drops the link; the program keeps running.
    virtual void disconnect() = 0;
    // Starts the program minimised and without the focus; false when it cannot be started.
    virtual bool launch(const QString& programPath) = 0;

    // The commands. Each raises AppError when it was not delivered.
    void open(const QString& filePath);
    // The object name must not hold ",", "(", ")" or a control character, or
    // the command would name another object; the text goes unchanged.
    void setObjectText(const QString& objectName, const QString& text);
    void print();
    void exit();
    // The reply to the item "Status"; it holds "READY" (any case) once the
    // program has finished the last command.
    QString status();

protected:
    // One command of the conversation, exactly as written.
    virtual void execute(const QString& command) = 0;
    // The value of an item.
    virtual QString request(const QString& item) = 0;
};

// The back-end in force: the platform's unless a test installed another.
LabelProgram& LabelPrograms();
void SetLabelProgram(LabelProgram* program);  // not owned; nullptr restores the platform's
