#pragma once
// The batch edit report viewer: one column per batch, the field names down
// the first column, and its print. Filled by the reader with AddCols, then
// shown modal.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <vector>

class frmViewBatchEdit : public Form {
    Q_OBJECT
public:
    explicit frmViewBatchEdit(QWidget* parent = nullptr);

    // The report's file name, upper-cased and without leading "!".
    QString sFileName;
    // Adds one batch from 13 cells separated by TAB, in row order; the window
    // grows by a column's width for every batch after the first, as far as
    // the screen reaches.
    void AddCol(const QString& s);
    // Adds the batches, 13 cells each, in one go: the grid and the window
    // are sized once for all of them.
    void AddCols(const std::vector<QStringList>& batches);
    int BatchCount() const { return m_batches; }

    QLabel lblHeader{this}, lblFileName{this}, lblMessage{this}, lblBorder{this};
    FlexGrid gridB{this, QStringLiteral("gridB")};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void cmdPrint_Click();
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void showEvent(QShowEvent* e) override;

private:
    int m_batches = 0;
};
