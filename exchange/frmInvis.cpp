#include "exchange/frmInvis.h"

#include "admin/BackupRestore.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/KeyMapping.h"
#include "core/MainWindowLink.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/frmProvider.h"

#include <algorithm>
#include <memory>

namespace {

// The socket outlives the window, so that unloading every window (the network
// restart does) never stops the commands.
std::unique_ptr<CommandServer>& CommandListener()
{
    static std::unique_ptr<CommandServer> server;
    return server;
}

// One step of a command: a failure skips it and the next step runs.
template <typename Work>
void Step(Work&& work)
{
    try {
        work();
    } catch (...) {
    }
}

// The book's part, while the book has not set its hook, does nothing.
template <typename Hook, typename... Arguments>
void CallBookHook(const Hook& hook, const Arguments&... arguments)
{
    Step([&] {
        if (hook)
            hook(arguments...);
    });
}

void Bring(Form& form, int state)
{
    Step([&] { form.SetWindowState(state); });
}

void Focus(Form& form)
{
    Step([&] {
        form.activateWindow();
        form.setFocus();
    });
}

void ShowPatientGeneralPage(frmPatients& f)
{
    Step([&] { f.Show(); });
    Step([&] { f.tabPatient.SetTab(frmPatients::pageGeneral); });
    Step([&] { f.cmdClear_Click(); });
    Bring(f, vbNormal);
    Focus(f);
}

}  // namespace

frmInvis::frmInvis(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmInvis"));
    SetCaption(QStringLiteral("frmInvis"));
    Text1.setObjectName(QStringLiteral("Text1"));
    Text1.setText(QStringLiteral("Text1"));
    connect(&Text1, &QLineEdit::textChanged, this, &frmInvis::Text1_Change);
}

void frmInvis::Receive(const QString& text, const CommandConnection& connection)
{
    const std::optional<InterAppCommand> command = InterpretCommand(text);
    const bool backup = command && command->kind == InterAppCommandKind::Backup;
    // A copy made after a request answers it: backups asked for while one
    // waits are answered by that one, so their senders are never left
    // without an answer and the copies never pile up.
    if (backup) {
        const auto waiting =
            std::find_if(m_waiting.begin(), m_waiting.end(), [](const Pending& p) { return p.backup; });
        if (waiting != m_waiting.end()) {
            waiting->connections.push_back(connection);
            return;
        }
    }
    // A process of this user could otherwise pile up windows for the next log-in.
    if (!backup && WaitingOthers() >= kMaxWaitingCommands) {
        connection.Close();
        return;
    }
    Pending pending{text, backup, {connection}};
    // Only a backup answers; the others' senders need not wait for the log-in.
    if (CommandsWaitForLogIn()) {
        if (!command)
            return;
        if (!backup)
            pending.connections.clear();
    }
    m_waiting.push_back(std::move(pending));
    RunWaiting();
}

int frmInvis::Waiting() const
{
    int n = 0;
    for (const Pending& waiting : m_waiting)
        n += waiting.backup ? int(waiting.connections.size()) : 1;
    return n;
}

int frmInvis::WaitingOthers() const
{
    return int(std::count_if(m_waiting.begin(), m_waiting.end(), [](const Pending& p) { return !p.backup; }));
}

void frmInvis::RunWaiting()
{
    if (m_running)
        return;  // the running command's loop takes them next
    m_running = true;
    while (!m_waiting.empty() && !CommandsWaitForLogIn()) {
        Pending next = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_current = std::move(next.connections);
        Text1.setText(next.text);
        // Closes the connections unless the senders still hold them open.
        m_current.clear();
        // No event ran during the copy: what was sent meanwhile is taken in
        // now, so the backups among it wait together and share the next copy.
        if (next.backup && CommandListener())
            CommandListener()->TakeInArrived();
    }
    m_running = false;
}

void frmInvis::Text1_Change()
{
    const QString text = Text1.text();
    if (text.isEmpty())
        return;
    // The text is emptied whatever happened, so the next command is a change.
    try {
        if (const std::optional<InterAppCommand> command = InterpretCommand(text))
            RunCommand(*command);
    } catch (...) {
    }
    Text1.clear();
}

void frmInvis::RunCommand(const InterAppCommand& command)
{
    switch (command.kind) {
    case InterAppCommandKind::PatientFromApp: {
        frmPatients& f = FormInstance<frmPatients>();
        ShowPatientGeneralPage(f);
        Step([&] {
            f.txtFields[frmPatients::boxPatientID].SetText(command.argument);
            f.cmdOK_Click();
        });
        break;
    }
    case InterAppCommandKind::Patient: {
        frmPatients& f = FormInstance<frmPatients>();
        ShowPatientGeneralPage(f);
        if (!command.argument.isEmpty())
            Step([&] { f.txtFields[frmPatients::boxLName].SetText(command.argument); });
        break;
    }
    case InterAppCommandKind::Backup:
        RunBackup();
        break;
    case InterAppCommandKind::Doctor: {
        frmProvider& f = FormInstance<frmProvider>();
        Step([&] { f.Show(); });
        Step([&] { f.tabProviders.SetTab(frmProvider::pageNew); });
        Bring(f, vbNormal);
        Focus(f);
        break;
    }
    case InterAppCommandKind::AppDoctor: {
        frmProvider& f = FormInstance<frmProvider>();
        Step([&] { f.Show(); });
        Step([&] { f.tabProviders.SetTab(frmProvider::pageExisting); });
        Bring(f, vbNormal);
        Step([&] {
            if (const int row = FirstGridRowHolding(*f.gridProviders, command.argument); row > 0) {
                f.gridProviders->SetRow(row);
                f.cmdEdit_Click();
            }
        });
        Focus(f);
        break;
    }
    case InterAppCommandKind::FindAppointment:
        CallBookHook(onShowAppointmentFind);
        break;
    case InterAppCommandKind::FromAppAppointment:
        CallBookHook(onFindPatientAppointments, command.argument);
        break;
    case InterAppCommandKind::Swipe: {
        frmSwipe& f = FormInstance<frmSwipe>();
        Step([&] { f.Show(); });
        Bring(f, vbNormal);
        Focus(f);
        break;
    }
    case InterAppCommandKind::NotProvider:
        Step([] { FormInstance<frmProvider>().Hide(); });
        break;
    case InterAppCommandKind::VPat:
        Focus(FormInstance<frmPatients>());
        break;
    case InterAppCommandKind::VDoc:
        Focus(FormInstance<frmProvider>());
        break;
    case InterAppCommandKind::VApp:
        CallBookHook(onFocusAppointmentBook);
        break;
    case InterAppCommandKind::VSwipe:
        Focus(FormInstance<frmSwipe>());
        break;
    }
}

void frmInvis::RunBackup()
{
    // The open database is copied (on a workstation, the share's file); the
    // copy lands in the program folder under the backups' dated name.
    const QString source = gMainDb && gMainDb->IsOpen() ? gMainDb->Name() : GetAppPath() + MainDatabaseFileName();
    const QString destination = GetAppPath() + BackupFileName(Now());
    OVBackup = true;
    OVError = 0;
    Step([&] {
        const bool wasLoaded = IsLoaded<frmBackupRestore>();
        frmBackupRestore& copier = FormInstance<frmBackupRestore>();
        copier.CopyDB(source, destination);
        if (!wasLoaded)
            copier.Unload();
    });
    OVBackup = false;
    const QByteArray answer = QByteArrayLiteral("BACKUPDONE!") + QByteArray::number(OVError);
    for (const CommandConnection& sender : m_current)
        sender.Reply(answer);
}

void HookCommandWindow()
{
    std::unique_ptr<CommandServer>& server = CommandListener();
    if (server && server->IsListening())
        return;
    server = std::make_unique<CommandServer>();
    server->onCommand = [](const QByteArray& bytes, const CommandConnection& connection) {
        FormInstance<frmInvis>().Receive(CommandTextOf(bytes), connection);
    };
    if (!server->Listen())
        server.reset();
}

void UnhookCommandWindow()
{
    CommandListener().reset();
}

bool CommandWindowHooked()
{
    const std::unique_ptr<CommandServer>& server = CommandListener();
    return server && server->IsListening();
}

void LoadCommandWindow()
{
    FormInstance<frmInvis>().Load();
    // Read straight from the store: start-up has not named the application yet.
    if (GetSetting(QStringLiteral("Norv"), QStringLiteral("General"), QStringLiteral("ActivateOV"), QString()) ==
        QLatin1String("1"))
        HookCommandWindow();
}

bool CommandsWaitForLogIn()
{
    if (!gLoginRequired)
        return false;
    const MainWindowLink* main = LoadedMainWindow();
    return !main || !main->LoggedIn();
}

void RunCommandsWaitingForLogIn()
{
    if (IsLoaded<frmInvis>())
        FormInstance<frmInvis>().RunWaiting();
}

int FirstGridRowHolding(const FlexGrid& grid, const QString& id)
{
    for (int row = 1; row < grid.Rows(); ++row)
        if (grid.TextMatrix(row, 0) == id)
            return row;
    return 0;
}

QString CommandTextOf(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += TextFromKeyAscii(short(uchar(byte)));
    return text;
}
