#pragma once
// The appointment book's setup dialog: the view and print options, which
// it writes into gAppBookSettings at the moment of each choice (the book's
// settings save stores them), and the day templates per provider and
// weekday, written to apptemplates at once. The book loads it, shows it
// modally and reads the five flags to know what to rebuild, then unloads it.
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <optional>

class frmAppSetup : public Form {
    Q_OBJECT
public:
    explicit frmAppSetup(QWidget* parent = nullptr);
    ~frmAppSetup() override;

    enum Tab : int { tabAppearance = 0, tabTemplates, tabDefaultPrint, tabPrinting, tabTimeSlots };

    // --- what changed; only ever set ------------------------------------------------
    bool bTimeSlotsChanged = false;
    bool bSlotTypesChanged = false;
    bool bColumnsChanged = false;
    bool bTemplatesChanged = false;
    bool bAppearanceChanged = false;

    // --- controls -----------------------------------------------------------------------
    TabStrip tabSetup{this, QStringLiteral("tabSetup")};
    std::array<QWidget*, 5> fra{};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // Appearance
    QLabel* lblDaily = nullptr;
    QLabel* lblWeek = nullptr;
    QLabel* lblTS = nullptr;
    std::array<QRadioButton*, 2> optDailyCalendar{};
    std::array<QRadioButton*, 2> optWeek{};
    std::array<QRadioButton*, 6> optTimeSlots{};
    // Printing
    QLabel* lblLineHeight = nullptr;
    CoolBox* txtLineHeight = nullptr;
    QLabel* lblSort = nullptr;
    std::array<QRadioButton*, 2> optSort{};
    QCheckBox* chkAppPrintColor = nullptr;
    QCheckBox* chkAppPrintOptions = nullptr;
    // Templates
    QLabel* lblDoctor = nullptr;
    QLabel* lblDay = nullptr;
    QLabel* lblTemplate = nullptr;
    QFrame* Line4 = nullptr;
    QFrame* Line5 = nullptr;
    QFrame* LineTemplate = nullptr;
    FlexGrid* gridTemplateDoctors = nullptr;
    FlexGrid* gridTemplateDays = nullptr;
    FlexGrid* gridTemplate = nullptr;
    QLabel* lblNoTemplate = nullptr;
    QPushButton* cmdTemplateInsert = nullptr;
    QPushButton* cmdTemplateDelete = nullptr;
    // Default Print (the column layout)
    FlexGrid* gridColumns = nullptr;
    QPushButton* cmdSaveColumns = nullptr;
    // Time Slots
    FlexGrid* gridTimeSlots = nullptr;
    ControlArray<CoolBox> txtFieldsTimeSlot;
    ControlArray<QLabel> lblTimeSlotFields;
    QLabel* lblTimeSlotColor = nullptr;
    QPushButton* cmdTimeSlotPick = nullptr;
    std::array<QRadioButton*, 3> optTimeSlotType{};
    QPushButton* cmdTimeSlotAddNew = nullptr;
    QPushButton* cmdTimeSlotDelete = nullptr;
    QPushButton* cmdTimeSlotSave = nullptr;
    QPushButton* cmdTimeSlotCancel = nullptr;

    // --- public procedures -----------------------------------------------------------------
    // Rebuilds the template list of the current provider and day rows.
    void LoadTemplate();
    // "(Default)" and then every provider by DoctorID.
    void LoadDoctors();
    // "(Default)" and then Monday to Sunday in the locale's full names.
    void InitTemplateDays();
    // The column layout list from gAppColumns, in list order.
    void RefreshColumns();
    // The slot-type list, one row per slot type in ID order.
    void LoadTimeSlots();
    // Shows one slot type in the fields; nothing is pending afterwards.
    void LoadTimeSlot(long id);
    // A new slot type in the fields, under the last listed ID + 1.
    void NewTimeSlot();
    // Writes the fields; false (after the report) when the row was not
    // stored, and the edit stays pending.
    bool SaveTimeSlot();
    // Deletes the shown slot type with its appointments and template rows.
    void DeleteTimeSlot();
    // The shown slot type differs from the table from now on.
    void TimeSlotChanged();
    // Offers to save a pending edit before another slot type is shown; false
    // when the save was asked for and failed, so the edit stays shown.
    bool TimeSlotCheckChanged();
    // Whether an edit of a slot type is pending.
    bool TimeSlotPending() const { return m_tsChanged; }

    // --- event handlers ----------------------------------------------------------------------
    void cmdClose_Click();
    void tabSetup_Click(short PreviousTab);
    void optDailyCalendar_Click(int Index);
    void optWeek_Click(int Index);
    void optTimeSlots_Click(int Index);
    void optSort_Click(int Index);
    void chkAppPrintColor_Click();
    void chkAppPrintOptions_Click();
    void txtLineHeight_Change();
    void cmdTemplateInsert_Click();
    void cmdTemplateDelete_Click();
    void gridTemplate_KeyPress(short& KeyAscii);
    void gridTemplate_DblClick();
    void cmdSaveColumns_Click();
    void gridColumns_KeyPress(short& KeyAscii);
    void gridColumns_KeyDown(short& KeyCode, short& Shift);
    void gridColumns_DblClick();
    void gridColumns_MouseDown(short& Button, short& Shift, float& X, float& Y);
    void gridColumns_MouseMove(short& Button, short& Shift, float& X, float& Y);
    void gridColumns_MouseUp(short& Button, short& Shift, float& X, float& Y);
    void gridTimeSlots_Click();
    void txtFieldsTimeSlot_Change(int Index);
    void txtFieldsTimeSlot_KeyPress(int Index, short& KeyAscii);
    void optTimeSlotType_Click(int Index);
    void cmdTimeSlotPick_Click();
    void cmdTimeSlotAddNew_Click();
    void cmdTimeSlotDelete_Click();
    void cmdTimeSlotSave_Click();
    void cmdTimeSlotCancel_Click();

    // The slot length "+" and "-" move a template row by: the book's as it
    // was when the dialog opened.
    long TemplateStep() const { return m_step; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildAppearance(QWidget* page);
    void BuildPrinting(QWidget* page);
    void BuildTemplates(QWidget* page);
    void BuildColumns(QWidget* page);
    // A choice among the buttons runs handler with the chosen index.
    void ConnectOptions(QRadioButton* const* options, int count, void (frmAppSetup::*handler)(int));
    void BuildTimeSlots(QWidget* page);
    void SetupColumnsLook();
    void SetupTimeSlotsLook();
    void ToggleColumnFlag(int col);
    void SwapColumnRows(int a, int b);
    bool CheckTimeSlot();
    void ShowTimeSlotColor();
    void ShowCurrentTimeSlot();
    void SetTimeSlotButtons(bool editing);
    void SelectFirstTemplate();
    void PickTemplateSlotType();
    void SetTemplateSlotType(long slotType);
    void MoveTemplateRow(bool later);
    // Runs one statement on the template table; a failure is reported with
    // the statement. Either way the flag is set: the list shows what is stored.
    bool ExecuteTemplateSql(const QString& sql, const QVariantList& values, const QString& shown);
    void ReloadKeepingCell();
    QString CurrentDoctorKey() const;
    long CurrentDay() const;
    long TemplateKey(int row) const;
    long TemplateTime(int row) const;
    bool m_loaded = false;
    long m_step = 15;
    // The slot-types tab: an edit pending, a new slot type, fields being filled.
    bool m_tsChanged = false;
    bool m_tsNew = false;
    bool m_tsLoading = false;
    long m_swatchColor = 0;  // the colour a save stores
    // The column list's drag: the row pressed, whether it is held, the
    // dragging, the row last highlighted.
    long m_dragRow = -1;
    bool m_pressed = false;
    bool m_dragging = false;
    long m_lastRow = -1;
    long m_mouseCol = 0;
};
