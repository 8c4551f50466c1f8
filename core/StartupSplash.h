#pragma once
// What start-up shows while it works or waits, from its first second until the
// main window shows: a small window with the product and a status line saying
// what start-up is doing. It takes no focus, and is painted before each step
// that blocks, since none lets events run. Any other window of the program (a
// message, the error dialog, the network location dialog, the main window)
// hides it first, so that a window manager never stacks it over them; the
// next step shows it again.
#include <QString>
#include <functional>
#include <memory>

inline constexpr char kPuttingRestoreInPlace[] = "Putting the restored database in place...";
inline constexpr char kOpeningDatabase[] = "Opening the database...";
inline constexpr char kCheckingDatabase[] = "Checking the database...";
inline constexpr char kLookingForCopy[] = "Looking for a copy of the database...";
inline constexpr char kLookingForBackup[] = "Looking for the latest sound backup...";
inline constexpr char kPuttingBackupInPlace[] = "Putting the backup in place...";
inline constexpr char kRepairingDatabase[] = "Repairing the database...";
// "Starting Corvantile...": the steps between the others.
QString StartingProgramText();

// The splash for the life of the object (start-up's Main), shown at once with
// StartingProgramText.
class StartupSplash {
public:
    StartupSplash();
    ~StartupSplash();
    StartupSplash(const StartupSplash&) = delete;
    StartupSplash& operator=(const StartupSplash&) = delete;

    class Window;

private:
    std::unique_ptr<Window> m_window;
    Window* m_outer = nullptr;
};

// The step start-up begins: its text on the status line, the splash shown
// again if a window hid it, painted before the step blocks. Nothing while no
// splash is up, as outside start-up.
void ShowStartupStep(const QString& text);
// A wait inside a step (another workstation holding the file): its text
// painted at once, no event let run, as the step may be inside the
// database's own wait; a splash a window hid stays hidden. EndStartupWait
// puts the step's text back.
void ShowStartupWait(const QString& text);
void EndStartupWait();
// Whether a splash is on the screen now, and its status line's text ("" without one).
bool StartupSplashShowing();
QString StartupStatusText();

// For tests: called with each text the status line takes, in order.
void SetStartupStatusWatch(std::function<void(const QString& text)> watch);
