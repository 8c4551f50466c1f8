#pragma once
// The program options: seven tabs of switches, messages, print and label
// choices, the split pairs and the bag-label settings. One loaded instance,
// shown modally; every showing reloads the stored values (LoadOptions), Save
// stores every control (SaveOptions) and hides the window, Cancel only hides
// it. Shown at the Billing Secretary level and above, checked at activation.
//
// Three panels (database paths, colours, codes for patients over 70) lie
// outside the window where nothing reaches them; their values pass through
// load and save unchanged.
#include "admin/OptionSettings.h"
#include "core/controls/CoolBox.h"
#include "core/controls/ControlArray.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <functional>

class frmOptions : public Form {
    Q_OBJECT
public:
    explicit frmOptions(QWidget* parent = nullptr);

    enum Tabs { tabGeneral = 0, tabInvoices, tabReceipts, tabReferral, tabLabels, tabSplit, tabBag };

    TabStrip tabOptions{this, QStringLiteral("tabOptions")};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("Cancel"), this};

    // General
    ControlArray<QCheckBox> chkOptions;  // 1 .. 28
    QCheckBox* chkClearClaim = nullptr;
    QCheckBox* chkClearPat = nullptr;
    QCheckBox* chkAccToPlacer = nullptr;
    QCheckBox* chkBandC = nullptr;
    QCheckBox* chkPatList = nullptr;
    QCheckBox* chkPCNoDoc = nullptr;
    QCheckBox* chkOVApp = nullptr;
    CoolBox* txtDefClaim = nullptr;
    CoolBox* txtPlacerPre = nullptr;
    CoolBox* txtNextPlacer = nullptr;
    CoolBox* txtNextID = nullptr;
    QLabel* lblPlacerPre = nullptr;
    QLabel* lblNextPlacer = nullptr;
    QLabel* lblDateSample = nullptr;
    QPushButton* cmdChange = nullptr;
    ControlArray<QRadioButton> optSuffix;  // 0 "A", 1 "B", 2 "C"

    // Invoices, Receipts, Referral Form
    QPlainTextEdit* txtInvoice = nullptr;
    QPlainTextEdit* txtReceipt = nullptr;
    QPlainTextEdit* txtReferral = nullptr;
    ControlArray<QRadioButton> optPrintInvoice;  // 0 .. 3
    ControlArray<QRadioButton> optPrintReceipt;  // 0 .. 3
    ControlArray<QCheckBox> chkInvoice;          // 0, 1
    ControlArray<QCheckBox> chkReceipt;          // 0, 1
    ControlArray<QCheckBox> chkHL7Inv;           // 0, 1
    ControlArray<QCheckBox> chkHL7Rec;           // 0, 1
    QCheckBox* chkHL7Paid = nullptr;
    QLabel* lblHL7Inv = nullptr;
    QLabel* lblHL7Rec = nullptr;
    CoolBox* lstInvDoc = nullptr;
    CoolBox* lstTrdInv = nullptr;
    QLabel* lblInvDoc = nullptr;
    QLabel* lblTrdInv = nullptr;

    // Label Printing
    ControlArray<QRadioButton> optPrintLabelEnvelope;  // 0 .. 2
    ControlArray<QRadioButton> optPrintLabelChart;     // 0 .. 3
    ControlArray<QCheckBox> chkOptionsChartLabel;      // 1 .. 9
    CoolBox* txtDYMO = nullptr;
    CoolBox* txtPrinterPort = nullptr;
    CoolBox* txtWideOn = nullptr;
    CoolBox* txtWideOff = nullptr;
    CoolBox* txtBoldOn = nullptr;
    CoolBox* txtBoldOff = nullptr;
    CoolBox* txtLabelCount = nullptr;
    QCheckBox* chkSkipDymo = nullptr;
    CoolBox* txtBackupDymo = nullptr;
    CoolBox* txtBackupDymoFont = nullptr;
    CoolBox* txtNameLabelFont = nullptr;

    // Claim Split
    FlexGrid* flexsplit = nullptr;
    CoolBox* txtentry = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdDelete = nullptr;

    // Bag Label Print
    ControlArray<QRadioButton> optBag;  // 0 None, 1 Simple, 2 Extended
    FlexGrid* FlexSimple = nullptr;
    CoolBox* txtSimple = nullptr;
    CoolBox* lstBagPrint = nullptr;
    QLabel* lblBagPrint = nullptr;
    FlexGrid* flexbag = nullptr;
    CoolBox* txtBentry = nullptr;
    QPushButton* cmdBAdd = nullptr;
    QPushButton* cmdBDel = nullptr;

    // The panels outside the window.
    CoolBox* txtdbPath = nullptr;
    CoolBox* txtdbPPath = nullptr;
    QCheckBox* chkAutoCodes = nullptr;
    CoolBox* txtAutoCodes = nullptr;
    QCheckBox* chkAutoPrompt = nullptr;
    ControlArray<QLabel> Colors;  // 0 .. 2

    void LoadOptions();
    void SaveOptions();
    bool ValidateOptions();
    void ShowDateSample();

    void cmdSave_Click();
    void cmdCancel_Click();
    void cmdChange_Click();
    void chkOptions_Click(int Index);
    void chkAccToPlacer_Click();
    void optPrintInvoice_Click(int Index);
    void optPrintReceipt_Click(int Index);
    void optPrintLabelEnvelope_Click(int Index);
    void optBag_Click(int Index);
    void tabOptions_Click(short PreviousTab);
    void tabOptions_KeyDown(short& KeyCode, short& Shift);
    void flexsplit_KeyPress(short& KeyAscii);
    void txtentry_KeyPress(short& KeyAscii);
    void cmdAdd_Click();
    void cmdDelete_Click();
    void flexbag_KeyPress(short& KeyAscii);
    void txtBentry_KeyPress(short& KeyAscii);
    void cmdBAdd_Click();
    void cmdBDel_Click();
    void FlexSimple_KeyPress(short& KeyAscii);
    void FlexSimple_DblClick();
    void txtSimple_KeyPress(short& KeyAscii);
    void DiscardTyping(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QCheckBox* Check(QWidget* page, const QString& caption, int left, int& top, int width = 3600);
    QRadioButton* OptionButton(QWidget* page, QButtonGroup* group, const QString& caption, int left, int& top,
                         int width = 3600);
    CoolBox* Box(QWidget* page, const QString& name, int left, int top, int width);
    QLabel* Label(QWidget* page, const QString& caption, int left, int top, int width = 3600, bool bold = false);
    void BuildGeneral(QWidget* page);
    void BuildInvoices(QWidget* page);
    void BuildReceipts(QWidget* page);
    void BuildLabels(QWidget* page);
    void BuildSplit(QWidget* page);
    void BuildBag(QWidget* page);
    void BuildPanels();
    void ApplyPlacerRule();
    static int Selected(const ControlArray<QRadioButton>& options);
    static void SelectIndex(ControlArray<QRadioButton>& options, long index);
    void FillPrinterList(CoolBox* box, const QStringList& names, const QString& selected);
    void EditGridCell(FlexGrid* grid, CoolBox* box);
    void StoreGridCell(FlexGrid* grid, CoolBox* box, bool upper, short& KeyAscii);
    static void DeleteGridRow(FlexGrid* grid);
    static void AddGridRow(FlexGrid* grid);
    QList<DroppedSplitRule> m_dropped;
    QButtonGroup m_suffixGroup, m_invoiceGroup, m_receiptGroup, m_envelopeGroup, m_chartGroup, m_bagGroup;
    bool m_linking = false;
};

// Opens the options dialog modally, as F9 and the system functions window do.
void ShowOptions();

// The regional-settings program of the desktop for "Change...": the first of
// a short list that findProgram finds installed, with its arguments; an empty
// program when none is.
struct RegionSettingsCommand {
    QString program;
    QStringList arguments;
};
RegionSettingsCommand FindRegionSettings(const std::function<QString(const QString&)>& findProgram);
