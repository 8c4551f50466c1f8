/*
 * Drives LoadData with report files and copies out what the error and batch edit viewers show, so
 * that a test can check it once the form is closed. SetUp installs a modal runner that tells the
 * two forms apart by type, fills the members for that form and then calls the test's own hook. A
 * test sets its hook first, calls readAs, which writes the content into DownLoad/ and reads it,
 * and looks at the members last.
 */
#pragma once
// Cases of the error report, batch edit and validation response readers: a
// viewer case whose modal runner takes what the two viewers show when they
// are shown, before they are closed.
#include "reconciliation/frmViewBatchEdit.h"
#include "reconciliation/frmViewError.h"
#include "tests/reconciliation/ViewerFixture.h"
#include "tests/support/HxGenerator.h"

#include <QStringList>
#include <functional>

class ReportsTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        SetModalFormRunner([this](Form& form) {
            if (auto* v = qobject_cast<frmViewError*>(&form)) {
                ++errorViewers;
                // Cleared at each showing, so the rows are those of the latest viewer, while
                // errorViewers goes on counting.
                shownRows.clear();
                // Starts at row 1, so shownRows[0] is grid row 1.
                for (int r = 1; r < v->grid.Rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < v->grid.Cols(); ++c)
                        cells << v->grid.TextMatrix(r, c);
                    shownRows << cells.join(QLatin1Char('|'));
                }
                shownTotal = v->lblTotal.text();
                shownMessages = v->txtMessages.toPlainText();
                shownMaximized = v->WindowState() == vbMaximized;
                // Runs after the copying, so whatever the hook changes in the form does not reach
                // the members.
                if (onErrorViewer)
                    onErrorViewer(*v);
            } else if (auto* b = qobject_cast<frmViewBatchEdit*>(&form)) {
                ++batchViewers;
                batchColumns.clear();
                // Column 0 holds the captions, so batchColumns[0] is grid column 1, the first
                // batch.
                for (int c = 1; c < b->gridB.Cols(); ++c) {
                    QStringList cells;
                    for (int r = 0; r < b->gridB.Rows(); ++r)
                        cells << b->gridB.TextMatrix(r, c);
                    batchColumns << cells;
                }
                batchCaptions.clear();
                for (int r = 0; r < b->gridB.Rows(); ++r)
                    batchCaptions << b->gridB.TextMatrix(r, 0);
                batchWidth = b->Width();
                batchFileLabel = b->lblFileName.text();
                if (onBatchViewer)
                    onBatchViewer(*b);
            }
        });
    }

    // Reads a file of that name from DownLoad/.
    LoadDataResult readAs(const QString& name, const QByteArray& content, bool print = false)
    {
        LoadDataInputs in;
        in.sFilePath = writeRa(name, content);
        in.bPrintRejected = print;
        return LoadData(in);
    }

    std::function<void(frmViewError&)> onErrorViewer;
    std::function<void(frmViewBatchEdit&)> onBatchViewer;
    int errorViewers = 0;
    QStringList shownRows;       // cells joined by "|"
    QString shownTotal;
    QString shownMessages;
    bool shownMaximized = false;
    int batchViewers = 0;
    QList<QStringList> batchColumns;
    QStringList batchCaptions;
    int batchWidth = 0;
    QString batchFileLabel;
};
