#pragma once
// The main window as the windows below it reach it: its timers, whether
// somebody has logged in, its status line and its "Please wait" panel. The
// main window itself belongs to the program's shell, above every subsystem,
// and implements this.
#include <QString>

class MainTimers;

class MainWindowLink {
public:
    // The main window's timers; null before its load made them.
    virtual MainTimers* Timers() const = 0;
    // False while the log-in cover is up.
    virtual bool LoggedIn() const = 0;
    virtual void ShowStatusText(const QString& text) = 0;
    // Painted at once, for a wait in which no event may run.
    virtual void ShowStatusTextNow(const QString& text) = 0;
    // Raises the window and shows the waiting panel with its caption.
    virtual void ShowWaitingPanel(const QString& caption) = 0;
    virtual void SetWaitingCaption(const QString& caption) = 0;
    virtual void HideWaitingPanel() = 0;

protected:
    ~MainWindowLink() = default;
};

// The loaded main window; null while none is loaded.
MainWindowLink* LoadedMainWindow();
