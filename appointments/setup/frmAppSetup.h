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

    // --- public procedures -----------------------------------------------------------------
    // Rebuilds the template list of the current provider and day rows.
    void LoadTemplate();
    // "(Default)" and then every provider by DoctorID.
    void LoadDoctors();
    // "(Default)" and then Monday to Sunday in the locale's full names.
    void InitTemplateDays();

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
};
