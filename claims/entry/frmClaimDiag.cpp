// The diagnostic cell of a line, the five pick lists under the code cells,
// the description box and the two description searches.
#include "claims/entry/FeeCalc.h"
#include "claims/entry/LineCells.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QKeyEvent>

namespace {

// The tab matters: PickFromList accepts an entry of the diagnostic search list only if it has one.
// The blank part before it then reads as an empty code.
const QString kNoMatches = QStringLiteral("     \t(no matches found)");

// Only the first three characters are tested, so longer codes pass too. QChar::isDigit also
// accepts the digits of other scripts, hence the limit to values below 128.
bool IsCCode(const QString& t)
{
    return t.size() >= 3 && (t.at(0) == u'C' || t.at(0) == u'c') && t.at(1).isDigit() && t.at(2).isDigit() &&
           t.at(1).unicode() < 128 && t.at(2).unicode() < 128;
}

// The description of an entry: what follows its first tab, "&" shown as itself.
QString ShownDescription(const QString& entry)
{
    const int tab = entry.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : entry.mid(tab + 1).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString SelectedText(const QListWidget& list)
{
    // The current entry is the selected one: the lists select one entry at most.
    const QListWidgetItem* item = list.currentItem();
    return item ? item->text() : QString();
}

}  // namespace

// Enter and Esc in a pick list reach the list's own rules before the list sees them.
class frmClaim::PickListKeys : public QObject {
public:
    // The form becomes the parent of the filter and deletes it with itself.
    explicit PickListKeys(frmClaim& form) : QObject(&form), m_form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        short ascii = key == Qt::Key_Return || key == Qt::Key_Enter ? short(vbKeyReturn)
                      : key == Qt::Key_Escape                        ? short(vbKeyEscape)
                                                                      : short(0);
        if (ascii == 0)
            return false;
        // The cast holds because ConnectPickLists installs this filter on list widgets only.
        m_form.PickList_KeyPress(static_cast<QListWidget*>(watched), ascii);
        // A cleared key means the form has dealt with it, and the list never sees it. Esc in a
        // list without a rule of its own keeps its value and goes on to the list.
        return ascii == 0;
    }

private:
    frmClaim& m_form;
};

void frmClaim::ConnectDiagCells()
{
    txtDiagCode.Connect(&CoolBox::KeyDown, this, &frmClaim::txtDiagCode_KeyDown);
    txtDiagCode.Connect(&CoolBox::KeyPress, this, &frmClaim::txtDiagCode_KeyPress);
    txtDiagCode.Connect(&CoolBox::Change, this, &frmClaim::txtDiagCode_Change);
    txtDiagCode.Connect(&CoolBox::LostFocus, this, &frmClaim::txtDiagCode_LostFocus);
    txtDiagCode.Connect(&CoolBox::PullDown, this, &frmClaim::txtDiagCode_PullDown);
    // The pull-down of the service-code cell is connected here with the lists it opens; its other
    // signals are in ConnectServiceCodeCells.
    txtServiceCode.Connect(&CoolBox::PullDown, this, &frmClaim::txtServiceCode_PullDown);
}

void frmClaim::ConnectPickLists()
{
    auto* keys = new PickListKeys(*this);
    for (QListWidget* list : {lstQuickCodes, lstServiceCodeDirect, lstDiagCodes, lstDiagCodesSub, lstServiceCodesSub}) {
        list->installEventFilter(keys);
        // SelectedText relies on this mode when it takes the current entry as the selected one.
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { PickList_DblClick(list); });
    }
    // Only these three lists feed the description box. The quick and direct code lists have no
    // branch in PickList_Click.
    for (QListWidget* list : {lstDiagCodes, lstDiagCodesSub, lstServiceCodesSub})
        connect(list, &QListWidget::currentRowChanged, this, [this, list] { PickList_Click(list); });
}

// --- the diagnostic cell ---------------------------------------------------------------------

void frmClaim::txtDiagCode_KeyDown(int Index, short& KeyCode, short& Shift)
{
    MoveInColumn(txtDiagCode, Index, KeyCode, Shift);
}

void frmClaim::txtDiagCode_KeyPress(int Index, short& KeyAscii)
{
    CoolBox& cell = txtDiagCode[Index];
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        DiagCodeEnter(Index);
    } else if (KeyAscii == '[' || KeyAscii == ']') {
        KeyAscii = 0;
    } else if (KeyAscii == 'c' && (cell.Text().isEmpty() || cell.SelStart() == 0)) {
        KeyAscii = 'C';
    }
}

// Enter resolves a quick code first and then decides by the result: an empty, numeric or C code
// moves on, anything else is taken as a search text.
void frmClaim::DiagCodeEnter(int line)
{
    CoolBox& cell = txtDiagCode[line];
    QString t = cell.Text().trimmed();
    try {
        if (!t.isEmpty() && t.size() <= 5) {
            const QString typed = t.toUpper();
            const QString op = SearchOperator(typed);
            QString value = typed;
            // A short operator was typed in front of the value and is cut off: with the operator
            // >=, ">=25" leaves "25". With a plain "=" or a longer operator the text is used
            // whole.
            if (op.size() <= 2 && op != u"=")
                value.remove(0, op.size());
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select DiagCode From quickdiagcodes Where QuickCode") + op + QStringLiteral("?"),
                QVariantList{value}, dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                // The local text is replaced along with the cell, since the decision below must
                // judge the code found and not the quick code typed.
                t = rs->Fields(0).isNull() ? QString() : rs->Fields(0).toString();
                cell.SetText(t);
            }
            rs->Close();
        }
    } catch (const std::exception& e) {
        ReportError(e, QString());
        // After a failed lookup the focus stays in the cell and no search is opened.
        return;
    }
    if (t.isEmpty() || IsAllDigits(t) || IsCCode(t)) {
        if (gOptions[3])
            txtServiceDate[line].SetFocus();
        else
            MoveToNextLine();
    } else {
        SearchDiagCodes();
    }
}

// Keeps the open list in step with the typing by selecting the first entry that begins with the
// text. An empty text matches the first entry; without a match nothing is selected.
void frmClaim::txtDiagCode_Change(int Index)
{
    if (!lstDiagCodes->isVisible())
        return;
    const QString text = txtDiagCode[Index].Text();
    for (int i = 0; i < lstDiagCodes->count(); ++i) {
        if (lstDiagCodes->item(i)->text().startsWith(text, Qt::CaseInsensitive)) {
            lstDiagCodes->setCurrentRow(i);
            return;
        }
    }
    lstDiagCodes->setCurrentRow(-1);
}

void frmClaim::txtDiagCode_LostFocus(int Index)
{
    CoolBox& cell = txtDiagCode[Index];
    QString t = cell.Text().trimmed();
    // A small c can still arrive by pasting or by typing it after other text, so "c12" is raised
    // to "C12" on leaving.
    if (IsCCode(t) && t.at(0) == u'c') {
        t = t.toUpper();
        cell.SetText(t);
    }
    // Only one or two characters are tried as a quick code here, whereas Enter tries up to five.
    if (t.isEmpty() || t.size() > 2)
        return;
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DiagCode From quickdiagcodes Where QuickCode=?"),
                                         QVariantList{t}, dao::dbOpenForwardOnly);
        if (!rs->EOF_())
            cell.SetText(rs->Fields(0).isNull() ? QString() : rs->Fields(0).toString());
        rs->Close();
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

void frmClaim::txtDiagCode_PullDown(int Index)
{
    // One press closes one thing: the search results if they show, otherwise the full list. Only
    // when neither is open does the full list open.
    if (lstDiagCodesSub->isVisible()) {
        lstDiagCodesSub->hide();
        return;
    }
    if (lstDiagCodes->isVisible()) {
        CloseListInto(*lstDiagCodes, txtDiagCode[iCurrentLine]);
        return;
    }
    if (lstDiagCodes->count() == 0)
        LoadDiagCodes();
    PlacePickList(*lstDiagCodes, txtDiagCode[iCurrentLine]);
    lstDiagCodes->show();
    lstDiagCodes->raise();
    fraServCode->show();
    fraServCode->raise();
    // Called after the list is shown, because the handler does nothing while the list is hidden.
    // It selects the entry that fits the text already in the cell.
    txtDiagCode_Change(iCurrentLine);
    lstDiagCodes->setFocus();
}

// --- placing the lists and moving on -------------------------------------------------------------

void frmClaim::PlacePickList(QListWidget& list, const CoolBox& cell)
{
    // The lists share the grid frame's parent, the entry page.
    const QWidget* page = fraGrid->parentWidget();
    // The cell's position counts from the grid frame, so the frame's own offset is added to reach
    // the page. All values are in twips.
    const int left = cell.Left() + LeftTwips(*fraGrid) - TwipsPerPixelX();
    const int top = cell.Top() + cell.Height() + TopTwips(*fraGrid);
    const int pageTopInForm = PixelsToTwips(page->mapTo(this, QPoint(0, 0)).y());
    // The list reaches down to the lower edge of the form: with a form height of 9000, the page at
    // 600 and the list at 3000, it is 5400 high. The limit of 0 prevents a negative height for a
    // cell near the bottom.
    MoveTwips(list, left, top, WidthTwips(list), std::max(ScaleHeight() - pageTopInForm - top, 0));
}

void frmClaim::MoveToNextLine()
{
    const long next = iCurrentLine + 1;
    if (next >= iLineCount)
        AddLine(false);
    // The next line shows in the bottom row when it lies below the view.
    if (next >= lFirstLine + lVisibleRows)
        ScrollGrid(next - lVisibleRows + 1);
    else if (next < lFirstLine)
        ScrollGrid(next);
    // A hidden cell is not given the focus, which then stays where it was.
    if (txtServiceCode[int(next)].isVisible())
        txtServiceCode[int(next)].SetFocus();
}

// --- the searches --------------------------------------------------------------------------------

void frmClaim::FillSearchList(QListWidget& list, const QString& table, const QString& order, const CodeSearch& search)
{
    list.clear();
    // No blank stands before "Order By", so the condition has to end with one. The table and order
    // names go into the statement as they are and must come from fixed text; the searched values
    // are bound.
    const QString sql = QStringLiteral("Select * From ") + table + QStringLiteral(" Where ") + search.condition +
                        QStringLiteral("Order By ") + order;
    try {
        auto rs = gMainDb->OpenRecordset(sql, search.values, dao::dbOpenForwardOnly);
        // Each entry is the code, a tab and the description. PickList_Click and PickFromList take
        // entries apart by this form.
        for (; !rs->EOF_(); rs->MoveNext())
            list.addItem(rs->Fields(0).toString() + QLatin1Char('\t') + rs->Fields(1).toString());
        rs->Close();
    } catch (const std::exception& e) {
        // A pasted pattern the engine refuses, for one.
        ReportError(e, sql);
    }
    // After an error the list may be empty too and then gets the no-match entry, so OpenSearchList
    // has a first row to select in every case.
    if (list.count() > 0) {
        fraServCode->show();
        fraServCode->raise();
    } else {
        list.addItem(kNoMatches);
    }
}

void frmClaim::OpenSearchList(QListWidget& list, const CoolBox& cell)
{
    PlacePickList(list, cell);
    list.show();
    list.raise();
    list.setCurrentRow(0);
    // Called directly so that the description box is filled even if selecting the row raised no
    // signal.
    PickList_Click(&list);
    list.setFocus();
}

void frmClaim::SearchDiagCodes()
{
    FillSearchList(*lstDiagCodesSub, QStringLiteral("diagcodes"), QStringLiteral("DiagCode"),
                   DiagnosticSearch(txtDiagCode[iCurrentLine].Text()));
    OpenSearchList(*lstDiagCodesSub, txtDiagCode[iCurrentLine]);
}

void frmClaim::SearchServiceCodes(const QString& text)
{
    FillSearchList(*lstServiceCodesSub, QStringLiteral("servicecodes"), QStringLiteral("ServiceCode"),
                   ServiceSearch(text));
    // Pending events are handled before the list is placed and takes the focus.
    DoEvents();
    OpenSearchList(*lstServiceCodesSub, txtServiceCode[iCurrentLine]);
}

// --- the lists -----------------------------------------------------------------------------------

void frmClaim::PickList_Click(QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    const QString entry = item ? item->text() : QString();
    if (list == lstServiceCodesSub) {
        // The code takes four characters and the tab one, so the description starts at position 5.
        // The no-match entry begins with blanks and leaves the box empty.
        lblServCode->setText(entry.left(4).trimmed().isEmpty()
                                 ? QString()
                                 : entry.mid(5).replace(QLatin1Char('&'), QStringLiteral("&&")));
    } else if (list == lstDiagCodes || list == lstDiagCodesSub) {
        lblServCode->setText(ShownDescription(entry));
    }
}

void frmClaim::PickList_KeyPress(QListWidget* list, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        PickList_DblClick(list);
    } else if (KeyAscii == vbKeyEscape && list == lstDiagCodes) {
        // Clearing the key marks Esc as used. In the other lists it stays set, and the event
        // filter lets the list have it.
        KeyAscii = 0;
        CloseListInto(*lstDiagCodes, txtDiagCode[iCurrentLine]);
    }
}

void frmClaim::CloseListInto(QListWidget& list, CoolBox& cell)
{
    // The cell takes the focus first: a list hidden with the focus would hand it to the next
    // cell in the tab order, which would become the current line and complete its code.
    cell.SetFocus();
    list.hide();
}

void frmClaim::PickList_DblClick(QListWidget* list)
{
    try {
        PickFromList(list);
    } catch (const std::exception& e) {
        ReportError(e, QString());
    }
}

void frmClaim::PickFromList(QListWidget* list)
{
    // The line is fixed at the start, because moving the focus further down can change
    // iCurrentLine.
    const int line = iCurrentLine;
    const QString entry = SelectedText(*list);
    if (list == lstDiagCodes || list == lstDiagCodesSub) {
        if (!entry.isEmpty() && (list == lstDiagCodes || entry.contains(QLatin1Char('\t')))) {
            const int tab = entry.indexOf(QLatin1Char('\t'));
            // Without a tab the position is -1, and left(-1) returns the whole entry as the code.
            const QString code = entry.left(tab).trimmed();
            txtDiagCode[line].SetText(code);
            // The no-match entry empties the cell and its description alike.
            txtDiagCode[line].SetToolTipText(tab < 0 || code.isEmpty() ? QString() : entry.mid(tab + 1));
        }
        CloseListInto(*list, txtNumServ[line]);
    } else if (list == lstQuickCodes) {
        if (entry.isEmpty())
            return;
        try {
            txtServiceCode[line].SetText(entry.section(QLatin1Char('\t'), 0, 0));
            // The expansion may move this copy down several lines. The focus afterwards goes to
            // the line the pick began on, which is why line itself is not passed.
            short index = short(line);
            txtServiceCode_LostFocus(index);
        } catch (const std::exception&) {
        }
        try {
            txtDiagCode[line].SetFocus();
        } catch (const std::exception&) {
        }
    } else if (list == lstServiceCodeDirect) {
        txtServiceCode[line].SetText(entry.left(5));
        const QString fee = entry.section(QLatin1Char('\t'), 1, 1);
        if (!fee.isEmpty()) {
            const QString plain = ParseLineFee(fee).toString();
            txtFee[line].SetText(plain);
            // The tag is written after the code's text, because a change of the code empties it.
            txtFee[line].SetTag(plain);
            short index = short(line);
            txtServiceCode_LostFocus(index);
        }
        CloseListInto(*list, txtNumServ[line]);
    } else if (list == lstServiceCodesSub) {
        fraServCode->hide();
        if (!entry.isEmpty() && !entry.left(4).trimmed().isEmpty()) {
            // The table holds four characters, so a pick from the search always gets the suffix A.
            txtServiceCode[line].SetText(entry.left(4) + QLatin1Char('A'));
            LookupLineFees(line, 100);
            // This branch does not go through TakeServiceCode, so the premiums below have to be
            // updated here.
            RepricePremiumsBelow(line);
            CloseListInto(*list, txtDiagCode[line]);
        } else {
            // The no-match entry changes nothing: the user returns to the typed text and can
            // correct it.
            CloseListInto(*list, txtServiceCode[line]);
        }
    }
}
