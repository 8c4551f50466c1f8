#pragma once
// The print setup window: the office's default print style, and for each
// report with a stored layout its own style and its columns (header, printed
// or not, relative width, alignment). It also picks the printer the reports
// use and prints a test page of made-up rows. It edits ReportLayouts in place;
// the table Reports changes only on save. Loaded once, then hidden and shown.
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QString>

class frmPrintSetup : public Form {
    Q_OBJECT
public:
    explicit frmPrintSetup(QWidget* parent = nullptr);

    // Fills the report list: "Default Print Settings", then every report's name.
    void LoadReportHeaders();
    // Shows report lReportID in the grid and the style box; clears the unsaved mark.
    void LoadReport();
    // The description the style box gives a style text ("Arial, 12, Red (Line height 1.5)").
    static QString DescribeStyle(const QString& style);

    // Window state. lReportID: 0 the default print settings, n the report whose ReportID is n.
    long lReportID = 0;
    QString sCurStyle;
    QString sDefStyle;
    bool bChanged = false;
    long lClickRow = 0;
    long lClickCol = 0;

    QLabel lblReports{QStringLiteral("Select &Report:"), this};
    CoolBox lstReports{this, QStringLiteral("lstReports")};
    QLabel lblStyle{QStringLiteral("Print S&tyle:"), this};
    CoolBox txtStyle{this, QStringLiteral("txtStyle")};
    QPushButton cmdFont{QStringLiteral("C&hange..."), this};
    QLabel lblBorder{this};
    FlexGrid grid{this, QStringLiteral("grid")};
    QPushButton cmdPrintSetup{QStringLiteral("&Printer Setup"), this};
    QPushButton cmdTest{QStringLiteral("&Test Page"), this};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void lstReports_ListSelect();
    void cmdFont_Click();
    void cmdPrintSetup_Click();
    void cmdTest_Click();
    void cmdSave_Click();
    void cmdClose_Click();
    void grid_MouseDown(short& Button, short& Shift, float& X, float& Y);
    void grid_SelChange();
    void grid_DblClick();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Paint() override;
    void Form_MouseDown(short Button, short Shift, float X, float Y) override;

private:
    // True when saved (or nothing was to be saved for the default entry).
    bool SaveReport();
    // True when the caller may go on (nothing unsaved, saved, or dropped).
    bool AskSaveChanges();
    bool ReportsTableExists();
    void CreateReportsTable();
    void InsertAllReportRows();
    // One row of the test page: a made-up value for each printed column.
    QString SampleRow() const;
    void EditCell(long row, long col);
    bool m_selectingReport = false;
    bool m_fixingSelection = false;
};
