/*
 * Shows one reading of an error report on two tabbed pages, a grid of rejected claims and a text
 * page of messages. The constructor builds and places the controls, and Form_Load gives the grid
 * its columns. Fill loads the form first and then puts in the rows, the messages and the item
 * count. The first show runs Activate, which turns that count into the visible total, so Fill has
 * to come before the form is shown. Form_Resize lays everything out again from the bottom edge
 * upwards.
 */
#include "reconciliation/frmViewError.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "reconciliation/EdtErrorReport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kViewErrorWidth = 7095;
constexpr int kViewErrorHeight = 4935;
// Places on a page are given from the tab control's corner, as the design
// drew them; the pages begin below the row of tabs.
constexpr int kTabRow = 360;
constexpr int kMinimum = 300;

// Turns a top measured from the tab control's corner into one on the page: the grid's 480 becomes
// 120. topOnPage adds the same 360 back, so a top read with it can be handed to place again
// without the control drifting.
void place(QWidget& w, int left, int top, int width, int height)
{
    MoveTwips(w, left, top - kTabRow, width, height);
}

int topOnPage(const QWidget& w) { return TopTwips(w) + kTabRow; }

}  // namespace

frmViewError::frmViewError(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmViewError"));
    SetCaption(QStringLiteral("Error Report"));
    SetBorderStyle(vbFixedSingle);
    setFont(DefaultDesignFont());
    SetClientSize(kViewErrorWidth - 90, kViewErrorHeight);

    lblMessage1.setText(QStringLiteral("This report lists rejected claims, with the appropriate error codes, for correction."));
    MoveTwips(lblMessage1, 120, 120, 6135, 240);
    lblMessage2.setText(QStringLiteral("These claims were deleted from the Ministry's system and must be corrected and resubmitted "
                                       "in order to be considered for payment."));
    lblMessage2.setWordWrap(true);
    lblMessage2.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MoveTwips(lblMessage2, 120, 360, 6135, 480);

    tabErrors.Move(120, 840, 6255, 3495);
    QWidget* rejected = tabErrors.AddTab(QStringLiteral("Rejected Claims"));
    QWidget* messages = tabErrors.AddTab(QStringLiteral("Messages"));
    // The grid, total and message box start without a parent and get their page here. A Qt parent
    // deletes its children, so these members have to stay declared after tabErrors: they are then
    // destroyed before it and have left their pages by that time.
    grid.setParent(rejected);
    place(grid, 120, 480, 6015, 2655);
    lblTotal.setParent(rejected);
    lblTotal.setText(QStringLiteral("Total Items:"));
    place(lblTotal, 120, 3120, 1935, 255);
    txtMessages.setParent(messages);
    txtMessages.setReadOnly(true);
    place(txtMessages, 120, 480, 6015, 2895);

    MoveTwips(cmdClose, 120, 4440, 1335, 375);
    connect(&cmdClose, &QPushButton::clicked, this, &frmViewError::cmdClose_Click);
}

void frmViewError::Form_Load()
{
    try {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            Move((PixelsToTwips(screen->geometry().width()) - kViewErrorWidth) / 2,
                 (PixelsToTwips(screen->geometry().height()) - kViewErrorHeight) / 2);
        // The 17 has to agree with the number of entries in the table below and with the row of 16
        // blanks and a text that Fill builds.
        SetupGrid(&grid, 17);
        grid.SetScrollBars(flexScrollBarBoth);
        struct Column {
            const char* header;
            int width;
            bool right;
        };
        // Health number, name and amount a little wider than drawn, so that a
        // registration number with its version code, a full name and an
        // amount in the thousands show whole.
        static const Column columns[] = {
            {"Doctor", 1500, false},     {"Account", 900, false},   {"Health Num.", 1500, false}, {"Name", 1800, false},
            {"Claim Type", 990, false},  {"Serv.Code", 990, false}, {"Diag.Code", 990, false},    {"Serv.Date", 1200, false},
            {"Amount", 990, true},       {"Expl. Code", 1080, false}, {"Errors", 1500, false},    {"Ref.Doc.", 900, false},
            {"Fac.Num.", 900, false},    {"Admit D.", 900, false},  {"Ref.Lab.", 900, false},     {"Location", 900, false},
            {"Message", 1500, false},
        };
        int c = 0;
        // A column's number is its place in the table, so moving an entry moves the heading away
        // from the cells that ErItem::Cells delivers in that position.
        for (const Column& col : columns)
            SetGridColumn(&grid, c++, QString::fromLatin1(col.header), col.width, col.right ? flexAlignRightCenter : flexAlignLeftTop);
        FormatGridHeader(&grid, false);
        HookMouseWheel(&grid);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("frmViewError Form_Load"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("frmViewError Form_Load"));
    }
}

void frmViewError::Fill(const EdtErrorReport& er)
{
    // Loading comes first because the columns set up in Form_Load have to exist before grid.Cols()
    // is read below.
    Load();
    std::vector<QStringList> rows;
    rows.reserve(er.items.size() + 1);
    // The empty row the list was set up with; a message before any item marks it.
    QStringList empty;
    if (er.bEmptyRowMessage) {
        for (int c = 0; c < 16; ++c)
            empty << QString();
        empty << QStringLiteral("See Messages");
    }
    // This row goes in even without a mark, so a report with no items still gives the grid one
    // row. With 3 items there are 4 rows here and 3 after the erase.
    rows.push_back(empty);
    for (const ErItem& item : er.items)
        rows.push_back(item.Cells());
    // It goes once items follow it.
    if (rows.size() > 1)
        rows.erase(rows.begin());
    grid.LoadTexts(grid.Cols(), std::move(rows));
    // Counted from the items and not from the rows, so the placeholder row is never part of the
    // total.
    m_items = int(er.items.size());
    txtMessages.setPlainText(er.sMessages);
}

// Qt sends a show event each time the window appears; the flag lets only the first one on a loaded
// form through. It is set before the call, so a show event raised during Activate can't start it
// again.
void frmViewError::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    if (!m_activated && Loaded()) {
        m_activated = true;
        Activate();
    }
}

void frmViewError::Activate()
{
    lblTotal.setText(QStringLiteral("Total Items: ") + QString::number(m_items));
    if (txtMessages.toPlainText().isEmpty())
        txtMessages.setPlainText(QStringLiteral("This file contains no OHIP messages."));
}

void frmViewError::Form_Resize()
{
    // A minimised window has no useful size, so the last layout is kept.
    if (WindowState() == vbMinimized)
        return;
    // The page in front is noted here and selected again after the moves, so resizing leaves the
    // user on the same page.
    const int shown = tabErrors.Tab();
    const int closeTop = ScaleHeight() - HeightTwips(cmdClose) - 120;
    MoveTwips(cmdClose, LeftTwips(cmdClose), closeTop);
    const int tabLeft = LeftTwips(tabErrors), tabTop = TopTwips(tabErrors);
    // At the design height of 4935 the button's top is 4440, which leaves 4440 - 840 - 120 = 3480
    // for the tabs. The total then stands at 3105 and the grid gets 3105 - 120 - 480 = 2505. In a
    // very small window kMinimum keeps the sizes from reaching zero or below.
    const int tabHeight = std::max(closeTop - tabTop - 120, kMinimum);
    const int tabWidth = std::max(ScaleWidth() - 2 * tabLeft, kMinimum);
    tabErrors.Move(tabLeft, tabTop, tabWidth, tabHeight);
    const int totalTop = tabHeight - HeightTwips(lblTotal) - 120;
    place(lblTotal, LeftTwips(lblTotal), totalTop, PixelsToTwips(lblTotal.width()), HeightTwips(lblTotal));
    const int gridLeft = LeftTwips(grid), gridTop = topOnPage(grid);
    place(grid, gridLeft, gridTop, tabWidth - 2 * gridLeft, std::max(totalTop - gridLeft - gridTop, kMinimum));
    const int textTop = topOnPage(txtMessages);
    place(txtMessages, LeftTwips(txtMessages), textTop, tabWidth - 240, std::max(tabHeight - textTop - 120, kMinimum));
    tabErrors.SetTab(shown);
}

void frmViewError::cmdClose_Click() { Unload(); }
