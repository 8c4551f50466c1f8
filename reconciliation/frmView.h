#pragma once
// The remittance advice viewer: the payment header and the accounting
// transactions, the accepted and rejected claim lines, the ministry's
// messages, the items that found no service, and the statistics of items
// paid and rejected per service code and provider. Filled from a reading,
// then shown maximised and modal; activated once when it is first shown.
// Alt+E exports the grid of the current tab.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

struct RemittanceAdvice;
class RaStatistics;

// The message pages of the viewer: the text of every page, shown one page at
// a time in one box, so that a file of thousands of pages costs no box per
// page. A page answers as the box it stands for: its text as shown and
// whether it is hidden.
class MessagePages {
public:
    class Page {
    public:
        // The text as the box shows it: line ends as "\n", rules as dashes.
        QString toPlainText() const;
        bool isHidden() const;
        const Page* operator->() const { return this; }

    private:
        friend class MessagePages;
        Page(const MessagePages& pages, size_t index) : m_pages(&pages), m_index(index) {}
        const MessagePages* m_pages;
        size_t m_index;
    };

    // The pages start as one empty page, shown.
    MessagePages() : m_texts{QString()} {}
    size_t size() const { return size_t(m_texts.size()); }
    Page operator[](size_t page) const { return Page(*this, page); }
    // The text of a page as the reader put it (soft hyphens kept).
    const QString& Text(size_t page) const { return m_texts.at(qsizetype(page)); }
    // Replaces every page; the first is shown.
    void Assign(const QStringList& texts);
    void Add();
    void AppendToLast(const QString& text);
    // Shows page in the box.
    void Show(size_t page);
    size_t Shown() const { return m_shown; }
    // The box of the design's first page, which shows every page.
    QPlainTextEdit& Box() { return m_box; }
    const QPlainTextEdit& Box() const { return m_box; }

private:
    QPlainTextEdit m_box;
    QStringList m_texts;
    size_t m_shown = 0;
};

class frmView : public Form {
    Q_OBJECT
public:
    explicit frmView(QWidget* parent = nullptr);

    // Puts a reading into the boxes, grids, statistics and message pages.
    void Fill(const RemittanceAdvice& ra);
    // Adds one to the paid or rejected count of a service code and provider key.
    void CountStats(const QString& sServCode, const QString& sProv, bool bPaid);
    // Adds an empty message page after the last; the lines go to the last page.
    void AddMessagePage();
    void AppendMessageLine(const QString& line);
    int MessagePageCount() const { return int(txtMessage.size()); }
    // The text of a page as the reader put it (soft hyphens kept).
    QString MessagePageText(int page) const { return txtMessage.Text(size_t(page)); }
    bool Activated() const { return m_activated; }

    TabStrip SSTab1{this, QStringLiteral("SSTab1")};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QPushButton cmdExpost{QStringLiteral("&Export"), this};
    // Beside Close on every tab: why no claim was marked (a refused or
    // already reconciled file); hidden otherwise.
    QLabel lblNotice{this};

    // General.
    QLabel lblFileName, Label1, lblBillAgent, lblAddress, lblPaymentDate, lblPayeeName, Label2, Label3, Label4, Label5;
    QLineEdit txtFileName, txtHCP, txtBillAgent, txtPaymentDate, txtPayeeName, txtTotalAmtPayable, txtChequeNumber;
    QPlainTextEdit txtAddress;
    QLineEdit txtTotalAcc1, txtTotalAcc2, txtTotalRej1, txtTotalRej2;
    QFrame Line1;
    FlexGrid gridAT{nullptr, QStringLiteral("gridAT")};
    // Claims.
    FlexGrid gridClaimsAcc{nullptr, QStringLiteral("gridClaimsAcc")};
    FlexGrid gridClaimsRej{nullptr, QStringLiteral("gridClaimsRej")};
    // Messages: the pages, one visible at a time.
    QLabel lblPage;
    QLabel imgArrow[2];
    MessagePages txtMessage;
    int iMessagePage = 0;
    // Unknown items.
    QLabel lblUnknown, lblUnknown2, lblNoUnknown;
    FlexGrid gridUnknown{nullptr, QStringLiteral("gridUnknown")};
    QPushButton cmdPrintUnknown{QStringLiteral("&Print")};
    // Statistics.
    FlexGrid gridStats{nullptr, QStringLiteral("gridStats")};
    QPushButton cmdPrintStats{QStringLiteral("&Print")};
    QPushButton cmdHideRej{QStringLiteral("&Hide Rejects")};

    void imgArrow_Click(int Index);
    void cmdHideRej_Click();
    void cmdPrintStats_Click();
    void cmdPrintUnknown_Click();
    void cmdExpost_Click();
    void cmdClose_Click();
    void SSTab1_Click(short PreviousTab);
    // Writes the grid of the current tab to a file the user chooses.
    void ExportCurrentGrid();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void SetupGrids();
    void Activate();
    void PrintMessages();
    void ShowMessagePage(int page);
    void FillStats(const RaStatistics& stats);
    int StatsSlot(QHash<QString, int>& slots, const QString& key, bool row);
    FlexGrid* CurrentGrid();
    void SizeControls();

    bool m_activated = false;
    QHash<QString, int> m_statRows;
    QHash<QString, int> m_statCols;
};

// The paid count of a statistics cell ("Paid: 3" CR LF "Rej.: 0" gives "3").
QString StatsPaidCount(const QString& cell);
