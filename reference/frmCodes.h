#pragma once
// The code manager: the six code tables the office keeps (service codes,
// quick service codes, direct codes, quick diagnostic, facility and city
// codes), each listed on its own tab with every column in table order. A
// service code is found by typing it; rows are deleted here, and added and
// changed through the editors of each table. Opened modally from the main
// window at the master level only; loaded for each opening, unloaded by Close.
//
// Each list line keeps the position of its row in the tab's result set, so
// a line always addresses its own row, also in the quick tables that have
// no key and may hold one code twice.
#include "core/controls/CoolBox.h"
#include "core/controls/ControlArray.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <array>
#include <memory>

namespace dao {
class Recordset;
}

class frmCodes : public Form {
    Q_OBJECT
public:
    explicit frmCodes(QWidget* parent = nullptr);
    ~frmCodes() override;

    // The tabs, in tab order.
    enum CodeTab : int {
        tabServiceCodes = 0,
        tabQuickCodes = 1,
        tabDirectCodes = 2,
        tabQuickDiagCodes = 3,
        tabFacilityCodes = 4,
        tabCityCodes = 5,
    };
    static constexpr int kTabCount = 6;
    // The table a tab lists.
    static QString TableName(int tab);

    // What changed while the window was open; Close refreshes the lists of
    // other windows that show it.
    bool bQuickCodesChanged = false;
    bool bDirectCodesChanged = false;
    bool bFacilityCodesChanged = false;

    // The number of table rows a tab's list holds (rows read less rows deleted).
    long CodeCount(int tab) const { return m_rowCount[size_t(tab)]; }

    // --- controls -------------------------------------------------------------
    TabStrip tabCodes{this, QStringLiteral("tabCodes")};
    ControlArray<FlexGrid> gridCodes;
    ControlArray<QLabel> lblNoCodes;
    ControlArray<QLabel> lblBorder;
    QLabel* lblFindCode = nullptr;      // on tab 0
    CoolBox* txtFindCode = nullptr;     // on tab 0
    QPushButton cmdAdjustCode{QStringLiteral("Adjust Anaesth"), this};
    QPushButton cmdOpen{QStringLiteral("&Open Selected"), this};
    QPushButton cmdHaveDisk{QStringLiteral("&Have Disk"), this};
    QPushButton cmdAddNew{QStringLiteral("Add &New"), this};
    QPushButton cmdDelete{QStringLiteral("&Delete"), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // --- lists ------------------------------------------------------------------
    // Shows the current tab's list when its table holds a row, else its message.
    void ShowCodeGrid();
    // Header texts, widths and alignments of a tab's list; selects its first line.
    void SetupCodeGrid(int tab);
    // Reads the service codes again, in code order (after a service code was
    // added or the schedule of benefits loaded); every column is then 990
    // twips wide.
    void ReReadServiceCodes();
    // Opens the tab's result set and fills its list from it, one line per
    // row, then lays the list out (SetupCodeGrid).
    void ReadCodeList(int tab);

    // --- event handlers -----------------------------------------------------------
    void tabCodes_Click(short PreviousTab);
    void gridCodes_KeyPress(int Index, short& KeyAscii);
    void txtFindCode_KeyPress(short& KeyAscii);
    void txtFindCode_LostFocus();
    void cmdDelete_Click();
    void cmdClose_Click();
    // Adding and changing rows through the tables' editors, the schedule of
    // benefits, printing, the export of the service codes and the base units.
    void cmdAddNew_Click();
    void cmdOpen_Click();
    void gridCodes_DblClick(int Index);
    void cmdHaveDisk_Click();
    void cmdPrint_Click();
    void lblFindCode_DblClick();
    void cmdAdjustCode_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Paint() override;
    void Form_Unload(short& Cancel) override;

private:
    void WireCodeActions();
    // Writes an editor's boxes into the current row of a tab's result set.
    void WriteEditorRow(int tab, const class CodeEditor& editor, int first, int last);
    // A tab's list when its table holds a row, else its message.
    void ShowCodeList(int tab);
    // Selects a line of a list across all its columns.
    void SelectLine(FlexGrid& grid, int line);
    // Finds the first service code not before text (by character codes).
    void FindServiceCode(const QString& text);

    std::array<std::unique_ptr<dao::Recordset>, kTabCount> dat;
    std::array<long, kTabCount> m_rowCount{};
};
