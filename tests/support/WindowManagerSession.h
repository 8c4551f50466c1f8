#pragma once
// A private X server (Xvfb on a display it picks itself) with openbox managing
// its windows, for the cases that must go the way a window manager takes: a
// window moved by the manager, the manager's close. It stops both when it
// ends. Where either cannot start, started() is false and skipReason() says
// why.
//
// The windows under test live in a second run of the test program (the
// "inside" case) on that display with the xcb platform; the inside case finds
// the display in its environment and drives the pointer and keys with
// xdotool itself, between its own event pumps.
#include "tests/support/Waits.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

class WindowManagerSession {
public:
    // Set in the inside run's environment; empty everywhere else.
    static constexpr const char* kInsideVariable = "CV_WM_INSIDE";

    explicit WindowManagerSession(const QString& folder);
    ~WindowManagerSession();
    WindowManagerSession(const WindowManagerSession&) = delete;
    WindowManagerSession& operator=(const WindowManagerSession&) = delete;

    bool started() const { return m_skipReason.isEmpty(); }
    QString skipReason() const { return m_skipReason; }

    // Runs this test program's case `test` on the display and waits for it;
    // its whole output, and whether it passed that one case.
    struct Inside {
        bool passed = false;
        QString output;
    };
    Inside runInside(const QString& test) const;

    // Inside a run: true when this process is the inside case of a session.
    static bool inside();
    // Runs a tool (xdotool, wmctrl, xprop) on the current DISPLAY; its output,
    // or a null string when it could not run or failed.
    static QString tool(const QString& program, const QStringList& args, int timeoutMs = kGenerousWaitMs);
    // Inside a run: each drag, pressed at `at` in the window, from where the
    // last one left it, must move the window by `by` (a pixel or two of the
    // manager's rounding aside) and keep it on the screen.
    struct Drag {
        const char* where;
        QPoint at;
        QPoint by;
        int steps;    // 1: a quick flick
        bool queued;  // the whole drag made before the program handles any of it
    };
    static void expectDragsMoveBy(const QWidget& window, const std::vector<Drag>& drags);
    // Inside a run: waits until the screen, read whole in one request as a
    // person sees it, shows the window as the window draws itself; empty then,
    // else how far it is from that. (xwd -root reads the screen window by
    // window and shows a window of the program that lies over another of its
    // windows black, whatever the screen shows.)
    static QString unlikeOnScreen(QWidget& window);

private:
    // One server and its manager; false, with what was seen in why, when
    // either did not come up (both are ended then).
    bool startPair(int attempt, const QDeadlineTimer& deadline, QString* why);

    QString m_folder;
    QString m_display;
    QString m_skipReason;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
};
