#pragma once
// The main window: a borderless picture menu of twenty icons under five
// column headings, the office's title line, the status line, the supplier's
// contact block, and the login cover with its password box.
//
// The window never checks access levels itself; each window it opens checks
// the logged-in level when it is activated (CheckWindowAccess).
#include "core/controls/ControlArray.h"
#include "core/MainTimers.h"
#include "core/MainWindowLink.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QList>
#include <functional>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The supplier's fixed addresses.
extern const char* const kSupplierWebsiteText;
extern const char* const kSupplierClientAreaUrl;
extern const char* const kSupplierRemoteSupportUrl;

// A label or picture of the main window with VB's mouse events; transparent
// unless it has a background of its own.
class MenuLabel : public QLabel {
    Q_OBJECT
public:
    explicit MenuLabel(QWidget* parent, const QString& name);

Q_SIGNALS:
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool m_pressed = false;
};

class frmCMain : public Form, public MainWindowLink {
    Q_OBJECT
public:
    explicit frmCMain(QWidget* parent = nullptr);
    ~frmCMain() override;

    // --- what the windows below reach ---------------------------------------------
    MainTimers* Timers() const override { return timers; }
    bool LoggedIn() const override { return LoggedIN; }
    void ShowStatusText(const QString& text) override;
    void ShowStatusTextNow(const QString& text) override;
    void ShowWaitingPanel(const QString& caption) override;
    void SetWaitingCaption(const QString& caption) override;
    void HideWaitingPanel() override;

    // --- state other windows read ------------------------------------------------
    MainTimers* timers = nullptr;
    void CheckAlarms();
    bool LoggedIN = true;     // always true without access passwords
    int LoginTimes = 0;       // failed log-ins since the last good one
    bool AskToBackup = false; // the picture menu was pressed since load or the last backup
    bool LocalFocus = false;  // false after another window of the program became active

    // Starts the HL7 interface when Options/AutoHL7 is "1" at load; the data
    // exchange subsystem sets it, and while it is empty nothing starts.
    static std::function<void()> onStartHL7;

    // --- controls ------------------------------------------------------------------
    ControlArray<MenuLabel> Gif;      // 0 background, 1..20 highlighted icons
    ControlArray<MenuLabel> Overlap;  // hover areas over icons 1..20
    ControlArray<MenuLabel> lbltt;    // the five column headings
    MenuLabel* lblCaption;
    MenuLabel* lblStatus;
    MenuLabel* lblLoggedIn;
    MenuLabel* lblHelp;
    MenuLabel* lblLogout;
    MenuLabel* lblContactTitle;
    MenuLabel* lblContact;
    MenuLabel* lblWebsite;
    MenuLabel* lblLink;
    QPushButton* cmdMini;
    ControlArray<QPushButton> cmdQuit;  // 0 with the cover, 1 the X button
    QPushButton* cmdLogin;
    ControlArray<MenuLabel> lblCover;   // 0 over the menu, 1 over help and log-out
    QGroupBox* fraLogin;
    QLineEdit* txtPassword;
    QLineEdit* txtFocus;
    QWidget* Picture1;    // "Please wait" panel of the HL7 completion
    QLabel* Label1;
    QListWidget* lstClaimPrint;

    // --- event handlers ---------------------------------------------------------------
    void Gif_MouseDown(int Index, short Button, short Shift, float X, float Y);
    void Gif_MouseMove(int Index, short Button, short Shift, float X, float Y);
    void Overlap_MouseMove(int Index, short Button, short Shift, float X, float Y);
    void lbltt_Click(int Index);
    void lblCaption_DblClick();
    void lblCaption_MouseDown(short Button, short Shift, float X, float Y);
    void lblStatus_MouseDown(short Button, short Shift, float X, float Y);
    void lblContact_MouseDown(short Button, short Shift, float X, float Y);
    void lblHelp_Click();
    void lblLogout_Click();
    void lblWebsite_Click();
    void lblLink_DblClick();
    void cmdMini_Click();
    void cmdQuit_Click(int Index);
    void cmdLogin_Click();
    void txtFocus_KeyDown(short& KeyCode, short& Shift);
    void txtFocus_KeyPress(short& KeyAscii);
    void txtPassword_KeyPress(short& KeyAscii);

    // The tag (status text) of icon n, 1 to 20.
    static QString IconTag(int n);
    // The title line as stored, also when the line shows it shortened.
    QString Title() const { return m_title; }
    // The windows hidden by the last log-out, shown again at the next log-in.
    QList<QPointer<Form>> WindowsHiddenAtLogout() const;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_GotFocus() override;
    void Form_Resize() override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;
    void Form_Unload(short& Cancel) override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void OpenIcon(int n);
    void ShowCover();
    void HideCover();
    void RunLogoutSequence();
    void RunQuitSteps();
    void RestoreStatusLine();
    // Shows the title on its one line (Title() keeps it whole).
    void ShowTitle(const QString& title);
    void OpenHelp();
    // A left press arms a drag that starts once the pointer moves, so a
    // double-click on the title still arrives.
    void ArmDrag(short Button);
    void HideWorkingWindows();
    void ShowWorkingWindows();

    QString m_title;
    QList<QPointer<Form>> m_hiddenAtLogout;
    // The desktop is ending the program: a close unloads.
    bool m_sessionEnding = false;
    friend class SessionEndWatch;
};
