// The code manager's actions that go through other windows and modules: the
// editors behind Add New and Open Selected, the schedule-of-benefits update,
// printing, the export of the service codes and the base units.
#include "core/ErrorReporting.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "reference/CodePrinting.h"
#include "reference/SmallCodeEditors.h"
#include "reference/frmCodes.h"
#include "reference/frmOHIPCodes.h"
#include "reference/frmQuickCodes.h"
#include "reference/frmUpdateSOB.h"
#include "reference/modCodes.h"

#include <QEvent>

namespace {

// Calls back on a double-click of the watched widget.
class DoubleClickWatcher : public QObject {
public:
    // The watched widget is also the parent, so Qt deletes the watcher together with it and nobody
    // has to keep the pointer. The class adds no signals or slots and therefore needs no Q_OBJECT.
    DoubleClickWatcher(QObject* watched, std::function<void()> onDoubleClick)
        : QObject(watched), m_onDoubleClick(std::move(onDoubleClick))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // QLabel has no double-click signal, so the event is caught on its way to the widget.
        // Returning true ends it here; other events take the normal path.
        if (e->type() == QEvent::MouseButtonDblClick) {
            m_onDoubleClick();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> m_onDoubleClick;
};

// The tab alone decides the concrete editor type, and the static_casts in the handlers rely on
// that. The default branch serves the city tab (5) and would also take an unknown number, so
// callers pass a real tab.
CodeEditor& EditorFor(int tab)
{
    switch (tab) {
    case frmCodes::tabServiceCodes: return FormInstance<frmOHIPCodes>();
    case frmCodes::tabQuickCodes: return FormInstance<frmQuickCodes>();
    case frmCodes::tabDirectCodes: return FormInstance<frmServiceCodesDirect>();
    case frmCodes::tabQuickDiagCodes: return FormInstance<frmQuickDiagCodes>();
    case frmCodes::tabFacilityCodes: return FormInstance<frmQuickFacCodes>();
    default: return FormInstance<frmQuickCityCodes>();
    }
}

// Must pair each tab with the same form as EditorFor, otherwise the editor that was opened stays
// loaded.
void UnloadEditor(int tab)
{
    switch (tab) {
    case frmCodes::tabServiceCodes: UnloadForm<frmOHIPCodes>(); break;
    case frmCodes::tabQuickCodes: UnloadForm<frmQuickCodes>(); break;
    case frmCodes::tabDirectCodes: UnloadForm<frmServiceCodesDirect>(); break;
    case frmCodes::tabQuickDiagCodes: UnloadForm<frmQuickDiagCodes>(); break;
    case frmCodes::tabFacilityCodes: UnloadForm<frmQuickFacCodes>(); break;
    default: UnloadForm<frmQuickCityCodes>(); break;
    }
}

// A unit value typed into an input box: a positive amount; nullopt when
// cancelled or refused (refusal told).
std::optional<Currency> AskUnitValue(const QString& prompt, const QString& proposed)
{
    bool cancelled = false;
    const QString typed = InputBox(prompt, QStringLiteral("Service Codes"), proposed, &cancelled).trimmed();
    if (cancelled)
        return std::nullopt;
    Currency value;
    if (!Currency::tryParse(typed, &value) || value.raw() <= 0) {
        MsgBox(QStringLiteral("'") + typed + QStringLiteral("' is not a positive number."), vbExclamation,
               QStringLiteral("Service Codes"));
        return std::nullopt;
    }
    return value;
}

}  // namespace

// lblFindCode must exist before this runs, because the watcher installs itself on the label at
// once.
void frmCodes::WireCodeActions()
{
    connect(&cmdAddNew, &QPushButton::clicked, this, &frmCodes::cmdAddNew_Click);
    connect(&cmdOpen, &QPushButton::clicked, this, &frmCodes::cmdOpen_Click);
    connect(&cmdHaveDisk, &QPushButton::clicked, this, &frmCodes::cmdHaveDisk_Click);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmCodes::cmdPrint_Click);
    connect(&cmdAdjustCode, &QPushButton::clicked, this, &frmCodes::cmdAdjustCode_Click);
    gridCodes.Connect(&FlexGrid::DblClick, this, &frmCodes::gridCodes_DblClick);
    new DoubleClickWatcher(lblFindCode, [this] { lblFindCode_DblClick(); });
}

// Box i goes to column i, converted by CodeFieldValue according to that column's field
// information. The caller must already have called AddNew or Edit, and calls Update afterwards.
// Starting at 1 leaves the code column alone; a last beyond the result set is cut off at its field
// count.
void frmCodes::WriteEditorRow(int tab, const CodeEditor& editor, int first, int last)
{
    dao::Recordset& rs = *dat[size_t(tab)];
    for (int i = first; i <= last && i < rs.FieldCount(); ++i)
        rs.SetField(i, CodeFieldValue(editor.txtFields[i].Text(), rs.FieldInfo(i)));
}

// --- adding and changing -------------------------------------------------------------

void frmCodes::cmdAddNew_Click()
{
    const int tab = tabCodes.Tab();
    try {
        // Without an open result set there is nothing to add to. This return comes before
        // EditorFor, so no editor needs unloading.
        dao::Recordset* rs = dat[size_t(tab)].get();
        if (!rs)
            return;
        const int cols = rs->FieldCount();
        CodeEditor& editor = EditorFor(tab);
        // Each kind of editor is emptied differently: the quick code editor clears itself and is
        // told that this is a new row, and a direct code starts with the proposed next code in box
        // 0 and the rest blank.
        if (tab == tabQuickCodes) {
            auto& quick = static_cast<frmQuickCodes&>(editor);
            quick.ClearPage();
            quick.Editing = false;
        } else if (tab == tabDirectCodes) {
            editor.txtFields[0].SetText(NextDirectCode());
            for (int i = 1; i < cols; ++i)
                editor.txtFields[i].SetText(QString());
        } else {
            // A new service code could repeat an existing one, so the check is switched on here;
            // gridCodes_DblClick switches it off, since an edited code is already in the table.
            if (tab == tabServiceCodes)
                static_cast<frmOHIPCodes&>(editor).CheckDuplicates = true;
            for (int i = 0; i < cols && editor.txtFields.Contains(i); ++i)
                editor.txtFields[i].SetText(QString());
            editor.Move(Left() + Width() / 3, Top() + Height() / 3);
        }
        // The editor answers through its Tag, where "1" means accepted. Clearing it first keeps an
        // earlier answer from counting, and the modal Show returns only when the editor is closed,
        // so the boxes can be read right after it.
        editor.Tag.clear();
        editor.Show(vbModal);
        if (editor.Tag == u"1") {
            // The default moves to the new row together with its insert.
            const QString quickDefault = gDefaultQuickCode, cityDefault = gDefaultCityCode;
            try {
                // Moving the default and inserting the row form one unit: Commit comes after
                // Update, so a failure in any step leaves the transaction uncommitted.
                WriteTransaction trans(*gMainDb);
                if (tab == tabQuickCodes && editor.txtFields[4].Text() == u"Y")
                    MakeDefaultQuickCode(editor.txtFields[0].Text());
                else if (tab == tabCityCodes && editor.txtFields[3].Text() == u"Y")
                    MakeDefaultCityCode(editor.txtFields[0].Text());
                rs->AddNew();
                // Service codes write columns 0 to 22, 23 in all, even if the table has more;
                // other tabs write every column.
                WriteEditorRow(tab, editor, 0, tab == tabServiceCodes ? 22 : cols - 1);
                rs->Update();
                trans.Commit();
            } catch (...) {
                // The transaction object is already destroyed when this handler runs. The failure
                // may have come before AddNew or after Update, so the pending row is cancelled
                // only if there is one. The default codes in memory lie outside the database
                // transaction and are put back by hand before the error goes on to the outer
                // handler.
                if (rs->EditMode() != dao::dbEditNone)
                    rs->CancelUpdate();
                gDefaultQuickCode = quickDefault;
                gDefaultCityCode = cityDefault;
                throw;
            }
            // A new row can shift the positions that the lines hold, so the whole list is read
            // again instead of one line being appended.
            if (tab == tabServiceCodes)
                ReReadServiceCodes();
            else
                ReadCodeList(tab);
            ShowCodeGrid();
            if (tab == tabQuickCodes)
                bQuickCodesChanged = true;
            else if (tab == tabDirectCodes)
                bDirectCodesChanged = true;
            else if (tab == tabFacilityCodes)
                bFacilityCodesChanged = true;
        }
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Runs after success, cancel and reported errors alike, and only now, because the boxes were
    // still being read above.
    UnloadEditor(tab);
    if (cmdAddNew.isVisible())
        cmdAddNew.setFocus();
}

void frmCodes::cmdOpen_Click()
{
    // Shares the double-click path, so the button has the same limits: nothing happens on the
    // diagnostic, facility and city tabs.
    gridCodes_DblClick(tabCodes.Tab());
}

void frmCodes::gridCodes_DblClick(int Index)
{
    const int tab = tabCodes.Tab();
    if (Index != tab || tab > tabDirectCodes)
        return;
    FlexGrid& grid = gridCodes[tab];
    dao::Recordset* rs = dat[size_t(tab)].get();
    const int line = grid.Row();
    if (!rs || grid.isHidden() || m_rowCount[size_t(tab)] <= 0 || line < 1)
        return;
    try {
        const int last = tab == tabServiceCodes ? 22 : rs->FieldCount() - 1;
        CodeEditor& editor = EditorFor(tab);
        // The boxes are filled from the texts in the grid, not from the result set, whose current
        // row may be a different one.
        for (int i = 0; i <= last && i < grid.Cols(); ++i)
            editor.txtFields[i].SetText(grid.TextMatrix(line, i));
        if (tab == tabServiceCodes)
            static_cast<frmOHIPCodes&>(editor).CheckDuplicates = false;
        else if (tab == tabQuickCodes)
            static_cast<frmQuickCodes&>(editor).Editing = true;
        editor.Tag.clear();
        editor.Show(vbModal);
        if (editor.Tag == u"1") {
            // The line's own row; the code column is never written by an edit.
            rs->MoveFirst();
            // Positions count from 0, so MoveFirst already reaches position 0 and a line holding 3
            // moves on to the fourth row. Searching by code would not do, as a quick table may
            // hold one code twice.
            if (const long position = grid.RowData(line); position > 0)
                rs->Move(position);
            rs->Edit();
            try {
                // Starts at column 1. A failed write cancels the edit, so the result set is not
                // left in edit mode for the next action.
                WriteEditorRow(tab, editor, 1, last);
                rs->Update();
            } catch (...) {
                rs->CancelUpdate();
                throw;
            }
            // Direct codes are listed anew. The other two tabs refresh only the edited line from
            // the stored values, which keeps the selection and the row positions of the lines.
            if (tab == tabDirectCodes) {
                ReadCodeList(tab);
                ShowCodeGrid();
                bDirectCodesChanged = true;
            } else {
                for (int c = 1; c <= last && c < grid.Cols(); ++c)
                    grid.SetTextMatrix(line, c, CodeCellText(rs->Fields(c)));
                if (tab == tabQuickCodes)
                    bQuickCodesChanged = true;
            }
        }
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    UnloadEditor(tab);
}

// --- the schedule of benefits ----------------------------------------------------------

void frmCodes::cmdHaveDisk_Click()
{
    try {
        frmUpdateSOB& update = FormInstance<frmUpdateSOB>();
        update.Show(vbModal);
        // The flag belongs to the update form and must be read before that form is unloaded below.
        // Closing it without an update spares the reading of the whole list.
        if (update.bUpdated) {
            ReReadServiceCodes();
            ShowCodeGrid();
        }
    } catch (const AppError& e) {
        ReportError(e);
    }
    UnloadForm<frmUpdateSOB>();
}

// --- printing, export, base units --------------------------------------------------------

void frmCodes::cmdPrint_Click()
{
    const int tab = tabCodes.Tab();
    // The tab is used as an index into the grids and row counts just below, so a negative one must
    // leave first.
    if (tab < 0)
        return;
    if (gridCodes[tab].isHidden() || m_rowCount[size_t(tab)] <= 0) {
        MsgBox(QStringLiteral("No quick codes to print."), vbExclamation, QStringLiteral("Error"));
        return;
    }
    PrintCodeList(tab, gridCodes[tab], m_rowCount[size_t(tab)]);
}

void frmCodes::lblFindCode_DblClick()
{
    // The file name is appended without a separator, so the folder text has to bring its own.
    const QString path = GetAppPath() + QStringLiteral("!ServiceCodes.TXT");
    try {
        const long rows = ExportServiceCodes(path);
        MsgBox(QStringLiteral("Exported %1 Service Codes.").arg(rows), vbInformation, QStringLiteral("Done"));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Export Service Codes\r\n") + path);
    }
}

void frmCodes::cmdAdjustCode_Click()
{
    // Both values are asked for before anything is written, so cancelling or mistyping the second
    // one leaves the base units as they were.
    const std::optional<Currency> assistant =
        AskUnitValue(QStringLiteral("Enter in modifier value for FeeAssistant"), QStringLiteral("11.58"));
    if (!assistant)
        return;
    const std::optional<Currency> ana =
        AskUnitValue(QStringLiteral("Enter in modifier value for FeeAna"), QStringLiteral("14.65"));
    if (!ana)
        return;
    try {
        AdjustBaseUnits(*assistant, *ana);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdAdjustCode_Click"));
    }
}
