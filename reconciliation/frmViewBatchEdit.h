#pragma once
// The batch edit report viewer: one column per batch, the field names down
// the first column, and its print. Filled by the reader with AddCols, then
// shown modal.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "reconciliation/BatchEdit.h"

#include <QFontMetrics>
#include <QHash>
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
    void AddCols(const BatchEditBatches& batches);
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
    // The captions' cells and the message row's height as loaded.
    void shapeRows();
    // Count more columns, the window wider for them, each column shaped;
    // false when there is nothing to add or no grid.
    bool addColumns(size_t count);
    // The height the batches' messages need, each distinct one measured once.
    class MessageHeight {
    public:
        explicit MessageHeight(const FlexGrid& grid);
        void Add(const QString& message);
        int Needed() const { return m_height; }

    private:
        QFontMetrics m_metrics;
        QHash<QString, int> m_measured;
        int m_height = 0;
    };
    void setMessageHeight(int needed);
    int m_batches = 0;
};
