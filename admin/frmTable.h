#pragma once
// The table viewer: runs a statement that reads and shows its result in a
// read-only grid; sorts and filters through the grid's pop-up menu, chooses
// columns, exports to a comma-separated file and prints. For the full and
// billing-secretary levels, checked at every activation. Esc only hides it;
// closing the database unloads it.
#include "admin/ResultSetModel.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <vector>

class frmTable : public Form {
    Q_OBJECT
public:
    explicit frmTable(QWidget* parent = nullptr);

    // Runs a statement that reads; failures are shown in lblError.
    void OpenSQL(const QString& statement);

    QFrame fraTop{this};
    // The data control's navigation bar and its "n/total" caption.
    QFrame dat{&fraTop};
    QToolButton datFirst{&dat}, datPrevious{&dat}, datNext{&dat}, datLast{&dat};
    QLabel datCaption{&dat};
    QPushButton cmdPrint{QStringLiteral("&Print"), &fraTop};
    QPushButton cmdColumns{QStringLiteral("Co&lumns"), &fraTop};
    CoolBox txtSQL{&fraTop, QStringLiteral("txtSQL")};
    QFrame fraData{this};
    QLabel lblError{&fraData};
    QTableView grid{&fraData};
    ResultSetModel model;
    QFrame fraColumns{this};
    QPushButton cmdOK{QStringLiteral("OK"), &fraColumns};
    QPushButton chkUnCheck{QStringLiteral("&Uncheck All"), &fraColumns};
    QPushButton cmdCheck{QStringLiteral("C&heck All"), &fraColumns};
    std::vector<QCheckBox*> chkColumn;
    // Outside the visible area: Alt+E.
    QPushButton cmdExport{QStringLiteral("&E"), this};

    // The grid in twips and grid rows (row 0 the field names).
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    QString TextMatrix(long row, int col) const;
    long Rows() const { return model.RecordCount() + 1; }
    int Cols() const { return model.FieldCount(); }
    int CurrentCol() const;
    void SetCurrentCol(int col);
    long CurrentRecord() const;  // 0-based, -1 without one
    void MoveToRecord(long record);
    double FontSize() const;
    int RowHeightMin() const { return m_rowHeightMin; }

    // A right-click on a grid cell (grid row 0 is the header) at a screen point.
    void grid_RightClick(int col, long row, int globalX = 0, int globalY = 0);
    void mnuPopupItems1_Click(int Index);
    // The key handling of the grid; KeyCode 0 when it took the key.
    void grid_KeyDown(short& KeyCode, short& Shift);
    void cmdColumns_Click();
    void cmdOK_Click();
    void chkUnCheck_Click();
    void cmdCheck_Click();
    void cmdExport_Click();
    void cmdPrint_Click();
    void txtSQL_KeyPress(short& KeyAscii);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FollowCurrentRecord();
    void SetRowHeightMin(int twips);
    void SetGridFontSize(double points);
    int m_popupCol = -1;
    QString m_popupText;
    int m_rowHeightMin = 0;
};
