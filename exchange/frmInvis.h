#pragma once
// The hidden command window of the sibling requisition program: loaded once at
// start-up, never shown. A command received on the command socket is put into
// Text1, whose change runs it against the windows as if their buttons had been
// pressed, each step on its own (a step that fails is skipped). Commands run
// one at a time: one that arrives while another is still running (a message
// box lets events through) waits until the first has finished; those sent
// while a backup copies, when no event runs, are taken in once it is done, so
// the backups among them share the next copy. While access
// passwords are in use and nobody has logged in, every command waits, BACKUP
// too, and the waiting ones run in order once someone has: the windows they
// open and the data they show are behind the password like the rest.
//
//     HookCommandWindow();     // start-up, when General/ActivateOV is "1"
//     UnhookCommandWindow();   // quit and the log-in lock-out
#include "admin/frmBackupRestore.h"
#include "core/controls/Form.h"
#include "exchange/CommandInterpreter.h"
#include "platform/commands/CommandSocket.h"

#include <QLineEdit>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class FlexGrid;

class frmInvis : public Form {
    Q_OBJECT
public:
    explicit frmInvis(QWidget* parent = nullptr);

    // True exactly while a BACKUP command runs: the copy then shows nothing and
    // leaves a failure's number in OVError (0 when the copy succeeded).
    static inline bool& OVBackup = frmBackupRestore::OVBackup;
    static inline short& OVError = frmBackupRestore::OVError;

    // The appointment book's part of the commands, set where the book is built.
    // FINDAPPOINTMENT: the book shown on its Find page, maximised, focused.
    static inline std::function<void()> onShowAppointmentFind;
    // FROMAPPAPPOINTMENT: the same, then the patient's appointments listed.
    static inline std::function<void(const QString& patientId)> onFindPatientAppointments;
    // VAPP: the focus to the book.
    static inline std::function<void()> onFocusAppointmentBook;

    QLineEdit Text1{this};

    // A command's text and the connection it came on; runs at once, or after
    // the command that is running now, or after the log-in. Only a BACKUP
    // keeps its connection while it waits, for its answer. While
    // kMaxWaitingCommands wait, a further one is refused as a refused frame
    // is: its connection is closed and nothing runs. A BACKUP is never
    // refused: it joins the one already waiting, whose copy answers every
    // sender, or waits as the one more.
    void Receive(const QString& text, const CommandConnection& connection);
    static constexpr int kMaxWaitingCommands = 8;
    // Commands waiting for the running one or for the log-in, each BACKUP's
    // sender counted.
    int Waiting() const;
    // Runs the waiting commands, as far as nothing holds them back.
    void RunWaiting();

    void Text1_Change();

private:
    void RunCommand(const InterAppCommand& command);
    // The waiting commands the bound counts: all but the BACKUP.
    int WaitingOthers() const;
    void RunBackup();
    struct Pending {
        QString text;
        bool backup = false;
        std::vector<CommandConnection> connections;  // the senders waiting for its answer
    };
    std::deque<Pending> m_waiting;
    std::vector<CommandConnection> m_current;
    bool m_running = false;
};

// Starts and ends receiving commands on the command socket. The listening
// outlives the window's unloads (a network restart unloads every window and
// loads none of this again); Unhook does nothing when nothing listens.
void HookCommandWindow();
void UnhookCommandWindow();
bool CommandWindowHooked();

// Start-up's steps for the window: loads it and, when General/ActivateOV reads
// exactly "1", hooks it. Runs on the first entry only.
void LoadCommandWindow();

// True while access passwords are in use and nobody has logged in: before the
// main window has put up its cover, and while the cover is up.
bool CommandsWaitForLogIn();
// The main window's log-in: the commands that waited for it run now.
void RunCommandsWaitingForLogIn();

// The first row from 1 on whose column 0 is exactly id; 0 when none is.
int FirstGridRowHolding(const FlexGrid& grid, const QString& id);

// A command's bytes (Windows-1252) as text.
QString CommandTextOf(const QByteArray& bytes);
