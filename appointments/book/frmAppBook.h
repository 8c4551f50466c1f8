#pragma once
// The appointment book: the office's providers' appointments on the pages of
// tabAppBook (0 daily, 1 weekly, 2 monthly, 3 find). One instance for the
// whole run, loaded hidden at start-up; Close only hides it, so date,
// columns and scroll position last until the program ends.
//
// Other windows act on it through bRefresh (appointments changed elsewhere)
// and bDocRefresh (providers changed), which the next activation acts on.
#include "appointments/book/AppBookPrintMenu.h"
#include "appointments/book/AppDetailsLink.h"
#include "appointments/book/BookLayout.h"
#include "appointments/controls/CoolCalendar.h"
#include "appointments/controls/CoolHour.h"
#include "appointments/controls/CoolSheet.h"
#include "core/controls/ControlArray.h"
#include "appointments/book/FindRules.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QCheckBox>
#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <array>
#include <functional>

class frmAppBook : public Form {
    Q_OBJECT
public:
    explicit frmAppBook(QWidget* parent = nullptr);
    ~frmAppBook() override;

    // --- public variables ----------------------------------------------------------
    bool bDocRefresh = false;  // providers changed: the columns are rebuilt on activation
    // Providers were created or removed: bDocRefresh, acted on at once when
    // the book is the active window, which no activation then follows.
    void ProvidersChanged();
    bool bRefresh = false;     // appointments changed: the day is reloaded on activation

    // --- public procedures ---------------------------------------------------------
    void LoadTimeSlots();
    void ArrangeHours();
    void ArrangeTimeFrame();
    void ArrangeHoursW();
    void ArrangeAppFramesW();
    void ArrangeAppFrames();
    // Loads the date of txtDate (today when it is no date) into every column.
    void LoadFullDay();
    void ResetScrollBar();
    // Opens the details of an appointment of the current daily sheet.
    void AppDetailsShow(long AppID);
    // Shows the book on page tab: restored when minimised, focused when shown.
    void ShowPage(int tab);
    // The command window's three requests: the Find page shown maximised with
    // the focus; the same with a patient's appointments listed; the focus alone.
    void ShowFindMaximised();
    void FindPatientAppointments(const QString& patientId);
    void FocusBook();
    // The Print button: the column layout read again, then the print menu.
    void cmdPrint_Click();
    // The Billing print of the daily columns, as its menu item runs it.
    void PrintBilling();

    // --- controls ------------------------------------------------------------------
    TabStrip tabAppBook{this, QStringLiteral("tabAppBook")};
    QWidget* pageDaily = nullptr;
    QLabel* lblDailyBorder = nullptr;
    QWidget* fraDoctorNames = nullptr;
    QLabel* lblDoctorNamePad = nullptr;
    ControlArray<QLabel> lblDoctorName;
    QWidget* fraDaily = nullptr;
    QWidget* fraTime = nullptr;
    ControlArray<CoolHour> lblHour;
    ControlArray<CoolSheet> fraApp;
    QScrollBar* vsDaily = nullptr;
    QWidget* fraDailySide = nullptr;
    CoolCalendar* calDaily = nullptr;
    CoolBox* txtDate = nullptr;
    QPushButton* cmdDoctors = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdHN = nullptr;
    QPushButton* cmdToday = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* imgcheck = nullptr;    // the validation pictures of the OBEC button
    QLabel* imguncheck = nullptr;
    CoolBox* txtSTime = nullptr;
    CoolBox* txtSAMPM = nullptr;
    CoolBox* txtETime = nullptr;
    CoolBox* txtEAMPM = nullptr;
    QLabel* lblAppCount = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lblDrag = nullptr;  // dragged while an appointment is moved
    // The weekly page: one sheet per day under its heading, beside its ruler.
    QWidget* pageWeekly = nullptr;
    QLabel* lblWeeklyBorder = nullptr;
    QWidget* fraWeekDays = nullptr;
    QLabel* lblTimeW = nullptr;
    ControlArray<QLabel> lblWeekDays;
    QWidget* fraWeekly = nullptr;
    QWidget* fraTimeW = nullptr;
    ControlArray<CoolHour> lblHourW;
    ControlArray<CoolSheet> csWeekly;
    QLabel* lblDragW = nullptr;
    QScrollBar* vsWeekly = nullptr;

    // --- state shared by the pages -------------------------------------------------------
    QString sDoctorList;  // the daily columns' DoctorIDs, comma-separated, in column order
    bool bActivated = false;
    long iMarkedDay = 0;
    long iCurrentColumn = 0;
    long iCurrentWeekday = 0;
    long lMenuAppID = 0;
    std::array<bool, 4> bTabArranged{};
    long iMonthlyMode = 0;
    long iLastMonthly = 0;
    bool bMonthliesCreated = false;
    bool bLoadingFullDay = false;  // LoadFullDay counts once, after every column
    // The daily page as last laid out.
    DailyPageLayout DailyLayout() const { return m_daily; }

    // --- the daily page ------------------------------------------------------------------
    void CalcSlotsPerHour();
    void SetupDailyView();
    void CalcVisibleHours();
    void LoadDoctorColumns();
    void AdjustEndHour();
    void SaveHourRange();
    void CountAppointments();
    void SetBoxMetrics();
    void ArrangeTab(int p);
    void tabAppBook_Click();
    void vsDaily_Change();
    void cmdDoctors_Click();
    void cmdClose_Click();
    void calDaily_DayClick(long& iDay);
    void calDaily_ClickLeft();
    void calDaily_ClickRight();
    void calDaily_KeyPress(short& KeyAscii);
    void txtDate_KeyPress(short& KeyAscii);
    void txtSTime_KeyPress(short& KeyAscii);
    void txtETime_KeyPress(short& KeyAscii);
    void txtSAMPM_KeyPress(short& KeyAscii);
    void txtEAMPM_KeyPress(short& KeyAscii);
    void txtSTime_LostFocus();
    void txtETime_LostFocus();
    void txtSAMPM_LostFocus();
    void txtEAMPM_LostFocus();

    // --- the weekly page -------------------------------------------------------------------
    void CreateWeekSheets(long count);
    // Points the day sheets at the week of sDate (today when it is no date)
    // and provider sDoctorID; reloads them unless bNoReload.
    void LoadFullWeek(const QString& sDate, const QString& sDoctorID, bool bNoReload);
    void ReloadWeek();
    void vsWeekly_Change();
    void csWeekly_GotFocus(int Index);
    void csWeekly_KeyDownApp(int Index, long& AppID, double& PatientID, short& KeyCode, short& Shift);
    void csWeekly_KeyDown(int Index, short& KeyCode, short& Shift);
    void csWeekly_KeyPress(int Index, short& KeyAscii);
    void csWeekly_MouseDownApp(int Index, long& AppID, short& Button, short& Shift, float& X, float& Y);
    void csWeekly_StartDrag(int Index, float& X, float& Y);
    void csWeekly_AppChanged(int Index);
    void lblWeekDays_Click(int Index);

    // --- the monthly page (frmAppBookMonthly.cpp) ----------------------------------------
    QWidget* pageMonthly = nullptr;
    std::array<QRadioButton*, 4> optMonthly{};
    QLabel* lblMonthlyDoctor = nullptr;
    CoolBox* cboMonthlyDoctors = nullptr;
    ControlArray<CoolCalendar> calMonthly;
    void optMonthly_Click(int Index);
    // Fills every calendar in use with the provider's counts.
    void LoadMonthCounts();
    void LoadMonthCalendars();
    void calMonthly_ClickLeft(int Index);
    void calMonthly_ClickRight(int Index);
    void calMonthly_DayClick(int Index, long& iDay);
    void cboMonthlyDoctors_Change();
    void cboMonthlyDoctors_PullDown();

    // --- the find page (frmAppBookFind.cpp) ------------------------------------------------
    QWidget* pageFind = nullptr;
    QWidget* fraFind = nullptr;
    QRadioButton* optFindPatient = nullptr;
    QRadioButton* optFindTime = nullptr;
    QCheckBox* chkFindName = nullptr;
    QWidget* fraFindPatient = nullptr;
    QWidget* fraFindTime = nullptr;
    QLabel* lblFindPatientID = nullptr;
    QLabel* lblFindPatientName = nullptr;
    QLabel* lblFindPatientFirstName = nullptr;
    QLabel* lblFindNotes = nullptr;
    CoolBox* txtFindPatientID = nullptr;
    CoolBox* txtFindPatientName = nullptr;
    CoolBox* txtFindPatientFirstName = nullptr;
    CoolBox* txtFindNotes = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdFindClear = nullptr;
    QPushButton* cmdFindPrint = nullptr;
    FlexGrid* gridFindPatient = nullptr;
    QLabel* lblFindCount = nullptr;
    QLabel* lblFindNotFound = nullptr;
    FindQuery sFindWhere;
    QString sFindOrder = QStringLiteral("AppDate Desc");
    long iFindColumn = 0;
    bool bFindOnRow = false;
    // Runs the search the first filled box asks for: ID, last name, notes.
    void cmdFind_Click();
    void cmdFindClear_Click();
    void cmdFindPrint_Click();
    void FindAppointments(const FindQuery& query);
    void FindByPatientID();
    void FindByPatientName();
    void FindByNotes();
    void FindGridNextRow();
    // Opens the grid's current appointment in the daily view, or hands it on.
    void OpenFoundAppointment();
    void SortFoundList();
    void gridFindPatient_DblClick();
    void gridFindPatient_KeyPress(short& KeyAscii);
    void gridFindPatient_MouseDown(float X, float Y);
    void txtFindPatientID_KeyPress(short& KeyAscii);
    void txtFindName_KeyPress(CoolBox& box, short& KeyAscii);
    void txtFindNotes_KeyPress(short& KeyAscii);

    // --- the sheets' events, the menus and the buttons ---------------------------------
    void fraApp_GotFocus(int Index);
    void fraApp_KeyDownApp(int Index, long& AppID, double& PatientID, short& KeyCode, short& Shift);
    void fraApp_KeyDown(int Index, short& KeyCode, short& Shift);
    void fraApp_KeyPress(int Index, short& KeyAscii);
    void fraApp_MouseDownApp(int Index, long& AppID, short& Button, short& Shift, float& X, float& Y);
    void fraApp_ScrollTo(int Index, long& NewValue);
    void fraApp_AppChanged(int Index);
    // A column read its day again: the count follows what it stored.
    void fraApp_DayLoaded(int Index);
    // Drags lblDrag from the sheet's appointment to wherever it is dropped.
    void fraApp_StartDrag(int Index, float& X, float& Y);
    void lblHour_MouseDown(int Index, short& Button, short& Shift, float& X, float& Y);
    void lblDoctorName_Click(int Index);
    void fraDailySide_DblClick();
    void mnuAppViewClaims_Click();
    void mnuAppViewPatient_Click();
    void mnuAppViewHistory_Click();
    void mnuAppDelete_Click(int Index);
    void mnuAppProperties_Click();
    void mnuOpenPellorand_Click();
    void mnuTimePopup_Click(int Index);
    // Lays the daily page out again for a changed slot length and reloads it.
    void TimeSlotsChanged();
    void cmdRefresh_Click();
    void cmdSetup_Click();
    // What the book does with the setup dialog's flags, in their order.
    void ApplySetupChanges(const AppSetupChanges& changes);
    void cmdToday_Click();
    void mnuPrintDefault_Click();
    void mnuPrintBilling_Click();
    void mnuPrintInfo_Click();
    // The OBEC button: the layout read again, then Submit or Print Rejected.
    void cmdHN_Click();
    // What the prints take from the book, their menu opening at menuAt (in
    // the side panel's coordinates).
    AppBookPrintContext PrintContext(QPoint menuAt);
    // The PatientID of lMenuAppID's appointment; 0 without one.
    double AppPatientID();
    // Fills claim entry with the appointment's patient, provider, date and codes.
    void BillAppointment(long AppID, double PatientID);
    // The sheet the menu's delete and details act on.
    CoolSheet* CurrentSheet();
    // Rows one pixel taller (1) or shorter (-1), the day laid out again.
    void ChangeSlotHeight(int pixels);

    // The pop-up menus' items, in their order ("" a separator).
    static const QStringList kAppMenu;
    static const QStringList kTimeMenu;
    enum AppMenuItem : int {
        mnuAppViewClaims = 0, mnuAppViewPatient = 2, mnuAppViewHistory = 3, mnuAppDelete = 4, mnuAppProperties = 6,
        mnuOpenPellorand = 7,
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Form_Initialize() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;
    void Form_Unload(short& Cancel) override;
    void Form_QueryUnload(short& Cancel, short UnloadMode) override;

private:
    void BuildDailyPage();
    void ApplyDailyLayout();
    void HourBoxKeyPress(CoolBox& box, short& KeyAscii, bool ampm);
    void HourRangeEntered();
    void StepMonth(int delta);
    void ShowPatientOfMenu(bool history);
    void AppMenu(CoolSheet& sheet, long AppID, short Button, float X, float Y);
    void BeginMove(ControlArray<CoolSheet>& sheets, QLabel* label, int Index, float X, float Y);
    void MoveFocusBetween(ControlArray<CoolSheet>& sheets, int Index, short KeyCode);
    // Ctrl+Enter bills the appointment, Alt+Enter opens its details on the current sheet.
    void SheetEnter(ControlArray<CoolSheet>& sheets, int current, long AppID, double PatientID, short& KeyCode,
                    short Shift);
    void BuildWeeklyPage();
    void BuildMonthlyPage();
    void SetupMonthlyPage();
    void ArrangeMonthlyPage(long W, long H);
    void ReloadMonthlyPage();
    void BuildFindPage();
    void SetupFindPage();
    void ArrangeFindPage(long W, long H);
    // Activation: the find check box's setting, and the patient form's patient listed.
    void ActivateFindPage();
    void ListPatientOfPatientForm();
    void FindBoxChanged(CoolBox& box);
    void TypeIntoFindBox(CoolBox& box, const QString& text);
    void NewWeekHeading(int i);
    void PopUp(const QStringList& items, const QList<bool>& enabled, QWidget* at, float X, float Y,
               const std::function<void(int)>& chosen);
    void NewHeading(int i);
    bool m_billEnabled = true;
    long StartHour() const;
    long EndHour() const;
    DailyPageLayout m_daily;
};
