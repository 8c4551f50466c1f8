// The claim lists' Find boxes and grids: the search of a typed value, the
// header sort, opening and deleting a pending claim, the invoice, receipt and
// batch-file keys, the rejected list's tool tip and the search of an account
// in the whole database.
#include "claims/entry/ClaimListFind.h"
#include "claims/entry/ClaimListQueries.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/PlainTextEditor.h"
#include "core/ProgramState.h"
#include "core/WriteTransaction.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modFiles.h"
#include "core/modLogin.h"
#include "core/modSql.h"
#include "patients/PatientHistoryPage.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "submission/frmEDT.h"
#include "submission/modBatch.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMouseEvent>

using claimlists::FindKind;

namespace {

// Whole rows appear selected.
void SelectWholeRow(FlexGrid& grid)
{
    // With no columns, Cols() - 1 would be column -1, so an empty grid keeps its selection as it
    // is.
    if (grid.Cols() > 0)
        grid.SetColSel(grid.Cols() - 1);
}

}  // namespace

// Connects the three lists to shared handlers. A list's number n (1 pending, 2 outstanding, 3
// rejected) or its grid is captured by value, since the lambdas run long after these loops have
// ended. It needs the control pointers that BuildLists stores, so it runs last in ConnectLists.
void frmClaim::ConnectListActions()
{
    // The callback answers whether the claim was opened, judged by the tab that is current after
    // the lookup and not by a result of the lookup itself.
    onLookupByClaimID = [this](const QString& claimId, const QString& batchId) {
        LookupByClaimID(claimId, batchId);
        // The loader shows the entry tab only when it loaded the claim.
        return tabClaims.Tab() == tabEntry;
    };
    CoolBox* const finds[] = {txtFind1, txtFind2, txtFind3};
    for (int n = 1; n <= 3; ++n) {
        CoolBox* box = finds[n - 1];
        connect(box, &CoolBox::Change, this, [this, n] { txtFind_Change(n); });
        connect(box, &CoolBox::KeyDown, this, [this, n](short& KeyCode, short& Shift) { txtFind_KeyDown(n, KeyCode, Shift); });
        connect(box, &CoolBox::KeyPress, this, [this, n](short& KeyAscii) { txtFind_KeyPress(n, KeyAscii); });
    }
    for (FlexGrid* grid : {gridPending, gridOutstanding, gridRejected}) {
        connect(grid, &FlexGrid::MouseDown, this,
                [this, grid](short&, short&, float& X, float& Y) { ListGrid_MouseDown(*grid, X, Y); });
        connect(grid, &FlexGrid::DblClick, this, [this, grid] { ListGrid_DblClick(*grid); });
        // Header presses arrive apart from the grid's own mouse events, so this repeats the
        // MouseDown step first: ListGrid_DblClick decides by the column and the header flag which
        // that step stores.
        OnHeaderPresses(*grid, [this, grid](float X, float Y, bool doubleClick) {
            ListGrid_MouseDown(*grid, X, Y);
            // A press in the header row makes the first data row current.
            if (grid->Rows() > 1) {
                // ListGrid_DblClick ignores a header double click on the pending list while its
                // row is past 1, so moving to row 1 here is what lets the sort go ahead.
                grid->SetRow(1);
                SelectWholeRow(*grid);
            }
            if (doubleClick)
                ListGrid_DblClick(*grid);
        });
    }
    connect(gridPending, &FlexGrid::KeyDown, this, &frmClaim::gridPending_KeyDown);
    connect(gridOutstanding, &FlexGrid::KeyPress, this, &frmClaim::gridOutstanding_KeyPress);
    connect(gridRejected, &FlexGrid::KeyPress, this, &frmClaim::gridRejected_KeyPress);
    connect(gridRejected, &FlexGrid::MouseMove, this,
            [this](short&, short&, float& X, float& Y) { gridRejected_MouseMove(X, Y); });
    connect(cmdEdit, &QPushButton::clicked, this, &frmClaim::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmClaim::cmdDelete_Click);
    connect(cmdCloseAcct2, &QPushButton::clicked, this, &frmClaim::cmdCloseAcct2_Click);
    connect(cmdCloseAcct3, &QPushButton::clicked, this, &frmClaim::cmdCloseAcct3_Click);
    connect(cmdResubmit2, &QPushButton::clicked, this, &frmClaim::cmdResubmit2_Click);
    connect(cmdResubmit3, &QPushButton::clicked, this, &frmClaim::cmdResubmit3_Click);
    connect(cmdInspect, &QPushButton::clicked, this, &frmClaim::cmdInspect_Click);
    connect(cmdInspectB, &QPushButton::clicked, this, &frmClaim::cmdInspectB_Click);
    connect(cmdSplitAndStart, &QPushButton::clicked, this, &frmClaim::cmdSplitAndStart_Click);
}

// Any number other than 1 or 2 gives the rejected grid. The numbers are the same as the list
// pages' tab numbers, so a tab value can be passed straight in.
FlexGrid& frmClaim::ListGrid(int n) const
{
    return n == 1 ? *gridPending : n == 2 ? *gridOutstanding : *gridRejected;
}

CoolBox& frmClaim::FindBox(int n) const
{
    return n == 1 ? *txtFind1 : n == 2 ? *txtFind2 : *txtFind3;
}

// --- the Find boxes ---------------------------------------------------------------------------

void frmClaim::txtFind_Change(int n)
{
    // Edited text is a new search: the list goes back to its first data row and the next RunFind
    // starts at row 1 instead of after the last match. The Rows() test keeps row 1 from being set
    // in a list that has a header only.
    FlexGrid& grid = ListGrid(n);
    if ((grid.Row() > 1 || grid.TopRow() > 1) && grid.Rows() > 1) {
        grid.SetTopRow(1);
        grid.SetRow(1);
        SelectWholeRow(grid);
    }
    bFindFromTop = true;
}

// Key code 40 leaves the box for the list: it steps to the next row and gives the grid the focus.
// On the last row, for example row 4 of 5 with the header counted, nothing moves and the focus
// stays in the box.
void frmClaim::txtFind_KeyDown(int n, short& KeyCode, short&)
{
    if (KeyCode != 40)
        return;
    FlexGrid& grid = ListGrid(n);
    if (grid.Row() < grid.Rows() - 1) {
        grid.SetRow(grid.Row() + 1);
        SelectWholeRow(grid);
        grid.setFocus();
    }
}

void frmClaim::txtFind_KeyPress(int n, short& KeyAscii)
{
    // Enter runs the search. The key is set to 0 first so that the box does not handle it as a
    // typed character.
    if (KeyAscii == 13) {
        KeyAscii = 0;
        RunFind(n, false);
        return;
    }
    // Small letters a to z become capitals at the start of a word or after a digit. Typing s with
    // the caret at 0 gives S, and j after "Smith " gives J. The test looks at the last character
    // of the whole text, not at the one before the caret.
    if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        const CoolBox& box = FindBox(n);
        const QString text = box.Text();
        if (box.SelStart() == 0 || (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back().isDigit())))
            KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

// Looks for the typed value in the list, from the top or after the current row as bFindFromTop
// says, so that pressing Enter again walks through the matches. fromDatabase is true when
// ShowAccountInList makes the call; it stops a second database lookup, which would otherwise call
// back here without end.
void frmClaim::RunFind(int n, bool fromDatabase)
{
    CoolBox& box = FindBox(n);
    FlexGrid& grid = ListGrid(n);
    const QString text = box.Text();
    if (text.trimmed().isEmpty())
        return;
    // The typed text is selected so that the next typing replaces it.
    box.SetSelStart(0);
    box.SetSelLength(int(text.size()));
    const claimlists::FindTarget target = claimlists::ClassifyFind(text, gDecimalSeparator);
    // After a match in row 5 the next search starts at row 6. A changed text or a reloaded list
    // sets the flag again and the search starts at row 1, below the header.
    const int from = bFindFromTop ? 1 : grid.Row() + 1;
    // FindNextRow is told whether this is the pending list, whose columns differ from those of the
    // other two. A result of 0 or less means no match.
    const int row = claimlists::FindNextRow(grid, target, n == 1, from);
    if (row > 0) {
        grid.SetRow(row);
        SelectWholeRow(grid);
        grid.SetTopRow(row);
        // ListGrid_DblClick reads this flag to tell a sort from an opening. Setting it lets
        // cmdEdit_Click open the row just found even when the last mouse press was in the header.
        if (n == 1)
            bMouseBelowHeader = true;
    } else if (target.kind == FindKind::Account && bFindFromTop && !fromDatabase) {
        // An account goes to the database only when the whole list was searched from row 1. A
        // repeated search that runs past its last match ends with the message instead, because the
        // account was already found here.
        FindAccountInDatabase(target.value);
    } else {
        MsgBox(QStringLiteral("No more matches found."), vbInformation, QStringLiteral("Find"));
    }
    // Cleared after every search that gets this far, also after a nested one from the database
    // lookup, so the next Enter continues below the current row.
    bFindFromTop = false;
}

// --- the grids ----------------------------------------------------------------------------------

void frmClaim::ListGrid_MouseDown(FlexGrid& grid, float X, float Y)
{
    // Stored for the double click that may follow, as ListGrid_DblClick gets no position of its
    // own. A press exactly on the header's lower edge, where Y equals the row height, counts as
    // the header.
    lMouseCol = claimlists::ColumnAt(grid, X);
    bMouseBelowHeader = Y > grid.RowHeight(0);
}

// Does one of two things, depending on where the last press fell: in the header it sorts the list
// by that column and reloads it, below the header it opens the claim. Opening works for the
// pending list only; the other two do nothing there.
void frmClaim::ListGrid_DblClick(FlexGrid& grid)
{
    if (!bMouseBelowHeader) {
        // A header double click counts on the pending list only while its row is 0 or 1.
        if (&grid == gridPending && grid.Row() > 1)
            return;
        // The sort key comes from the header's text, so it follows the column names of the list's
        // query. A press to the right of the last column sorts by LName.
        const QString key = lMouseCol < grid.Cols() ? claimlists::SortKeyOfHeader(grid.TextMatrix(0, int(lMouseCol)))
                                                    : QStringLiteral("LName");
        if (&grid == gridPending) {
            // The new order is worked out from the present one and the key, and is kept in the
            // form, so later reloads and the printed list use it too.
            sPendingOrder = claimlists::NextSortOrder(sPendingOrder, key);
            LoadPendingClaims();
        } else if (&grid == gridOutstanding) {
            sOutstandingOrder = claimlists::NextSortOrder(sOutstandingOrder, key);
            LoadOutstandingClaims();
        } else {
            sRejectedOrder = claimlists::NextSortOrder(sRejectedOrder, key);
            LoadRejectedClaims();
        }
        return;
    }
    // The claim ID is read from the last column, so the pending query has to keep it there. Row 0
    // is the header and has no claim.
    if (&grid == gridPending && grid.Row() > 0 && grid.Row() < grid.Rows() && onLookupByClaimID)
        onLookupByClaimID(grid.TextMatrix(grid.Row(), grid.Cols() - 1), kPendingBatchID);
}

void frmClaim::cmdEdit_Click()
{
    // The button takes the same path as a double click, so it opens the current row as long as
    // bMouseBelowHeader is true, which LoadPendingClaims and a successful find in this list both
    // set.
    ListGrid_DblClick(*gridPending);
}

// True means refused, with the message already shown, so the caller just returns. Without a
// required login everybody may delete; otherwise only access level 0 may.
bool frmClaim::RefusedBelowMaster(const QString& message)
{
    if (!gLoginRequired || gAccessLevel == 0)
        return false;
    MsgBox(message, vbCritical, QStringLiteral("Error: Can't Delete"));
    return true;
}

// Deletes the pending claim of an account with its items and returns false when there is none. The
// claim is looked up again by account and pending batch because the list on screen may be older
// than the database.
bool frmClaim::DeletePendingClaimOf(const QString& account)
{
    // Read and delete under one write lock, so that a submission at another
    // workstation cannot take the claim in between.
    WriteTransaction trans(*gMainDb);
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where BatchID=? And AcctNum=?"),
                                     QVariantList{kPendingBatchID, account});
    // Leaves without a Commit, as nothing was changed.
    if (rs->EOF_())
        return false;
    const QVariant claimId = rs->Fields(0);
    rs->Close();
    // The items go before their claim, so no item is left pointing at a deleted claim. Both
    // deletes use dbFailOnError, so a failure raises an error and Commit is not reached.
    gMainDb->Execute(QStringLiteral("Delete From items Where ClaimID=?"), {claimId}, dao::dbFailOnError);
    gMainDb->Execute(QStringLiteral("Delete From claims Where ClaimID=?"), {claimId}, dao::dbFailOnError);
    trans.Commit();
    return true;
}

// The checks run from cheap to final: the key, the access level, a real data row, then the
// question. Nothing is written until the user has said yes.
void frmClaim::gridPending_KeyDown(short& KeyCode, short&)
{
    if (KeyCode != 46)
        return;
    if (RefusedBelowMaster(QStringLiteral("You may not delete claims unless you have [Master] access.")))
        return;
    FlexGrid& grid = *gridPending;
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    const QString account = grid.TextMatrix(grid.Row(), claimlists::kPendingAccountCol);
    // The second button, No, is the default, so an unthinking Enter deletes nothing.
    if (MsgBox(QStringLiteral("This will delete account ") + account + QStringLiteral(".\r\nAre you sure?"),
               vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Delete Unsubmitted Claim")) != vbYes)
        return;
    try {
        if (!DeletePendingClaimOf(account))
            MsgBox(QStringLiteral("Account ") + account +
                       QStringLiteral(" is no longer pending: it was submitted or deleted at another "
                                      "workstation.\r\nNothing was deleted."),
                   vbInformation, QStringLiteral("Delete Unsubmitted Claim"));
    } catch (const std::exception& e) {
        ReportError(e);
    }
    // Runs after a deletion, a refusal by the database and an error alike, so the list shows what
    // is really stored.
    LoadPendingClaims();
}

void frmClaim::gridOutstanding_KeyPress(short& KeyAscii)
{
    const QChar key = QChar(KeyAscii).toUpper();
    if (key == QLatin1Char('V')) {
        const FlexGrid& grid = *gridOutstanding;
        if (grid.Row() < grid.Rows() && claimlists::kBatchIdCol < grid.Cols())
            ViewBatchFile(grid.TextMatrix(grid.Row(), claimlists::kBatchIdCol));
        return;
    }
    if (key != QLatin1Char('I') && key != QLatin1Char('R'))
        return;
    const FlexGrid& grid = *gridOutstanding;
    if (grid.Row() == 0 || grid.Row() >= grid.Rows())
        return;
    try {
        // The claim ID is looked up by account, since the row is read here for its account number
        // only. An account with no claim ends the key press without a message.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From claims Where AcctNum=?"),
                                         QVariantList{grid.TextMatrix(grid.Row(), claimlists::kAccountCol)});
        if (rs->EOF_())
            return;
        const long claimId = NullToLong(rs->Fields(0));
        rs->Close();
        PrintInvoice(claimId, key == QLatin1Char('I') ? 0 : 1);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmClaim::gridRejected_KeyPress(short& KeyAscii)
{
    const FlexGrid& grid = *gridRejected;
    if (QChar(KeyAscii).toUpper() == QLatin1Char('V') && grid.Row() < grid.Rows() &&
        claimlists::kBatchIdCol < grid.Cols())
        ViewBatchFile(grid.TextMatrix(grid.Row(), claimlists::kBatchIdCol));
}

// Finds the file name stored for a batch and opens the file in the text editor. An unknown batch
// does nothing, while a missing or refused file name is reported.
void frmClaim::ViewBatchFile(const QString& batchId)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FileName From batches Where BatchID=?"), QVariantList{batchId});
        if (rs->EOF_())
            return;
        const QString name = FieldText(rs->Fields(0)).trimmed();
        // No separator is put between the folder and the name, so GetAppPath has to return a path
        // that ends in one.
        rs->Close();
        // Only a file of the program folder itself: a stored name cannot lead elsewhere.
        const QString path = GetAppPath() + name;
        // The name is tested as well as the file: a stored name with folder parts could exist on
        // disk and still has to be refused. isFile also turns down an empty name, which would
        // leave just the folder.
        if (!IsPlainFileName(name) || !QFileInfo(path).isFile()) {
            MsgBox(QStringLiteral("Batch file not found."), vbInformation, QStringLiteral("Not Found"));
            return;
        }
        StartPlainTextEditor(path);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmClaim::gridRejected_MouseMove(float X, float Y)
{
    FlexGrid& grid = *gridRejected;
    long col = 0, row = 0;
    GridCellFromPoint(long(X), long(Y), col, row, grid);
    // The mouse moves many times within one row, so the queries below run only when the pointer
    // reaches a different row. The row is noted before they run, so a failure is not tried again
    // until the pointer leaves the row.
    if (row == iTipRow)
        return;
    iTipRow = int(row);
    try {
        // The error codes are read from column 12, so a grid with fewer than 13 columns, such as
        // one not yet loaded, has no tip to build.
        if (row >= grid.Rows() || grid.Cols() <= 12)
            return;
        const QString account = grid.TextMatrix(int(row), claimlists::kAccountCol);
        const QStringList codes = claimlists::ExplanatoryCodes(grid.TextMatrix(int(row), 12));
        QStringList conditions;
        QVariantList values;
        // One condition with its own parameter is built for each code: two codes give "ExplCode =
        // ? Or ExplCode = ?" with two values in the same order.
        for (const QString& code : codes) {
            conditions << QStringLiteral("ExplCode = ?");
            values << code;
        }
        QStringList descriptions;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Description From ExplCodes Where ") +
                                             conditions.join(QStringLiteral(" Or ")),
                                         values);
        for (; !rs->EOF_(); rs->MoveNext())
            if (row > 0)
                descriptions << FieldText(rs->Fields(0));
        rs->Close();
        auto claim = gMainDb->OpenRecordset(QStringLiteral("Select MOHClaim From Claims Where AcctNum = ?"), QVariantList{account});
        const bool claimFound = !claim->EOF_();
        const QString moh = claimFound ? FieldText(claim->Fields(0)) : QString();
        claim->Close();
        grid.setToolTip(claimlists::RejectedTip(descriptions, claimFound, moh));
    } catch (const std::exception&) {
        // The tip is a courtesy: a failure leaves the last one.
    }
}

// --- an account the list does not show ---------------------------------------------------------

void frmClaim::ShowAccountInList(int n, const QString& account)
{
    // Switching the tab runs tabClaims_Click, which loads that list, so the search below sees
    // fresh rows. When the tab is already current the list is searched as it stands.
    tabClaims.setFocus();
    if (tabClaims.Tab() != n)
        tabClaims.SetTab(n);
    DoEvents();
    FindBox(n).SetText(account);
    // Passing true ends the search here: if the list's doctor or claim type filter hides the
    // account, the user gets the no-matches message instead of another database lookup.
    RunFind(n, true);
}

// Decides by the stored claim where the account can be seen: the pending batch leads to the
// pending list, the first item's status 0 or 1 to the outstanding or rejected list, and any other
// status to the patient's history page.
void frmClaim::FindAccountInDatabase(const QString& account)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID, BatchID, PatientID From claims Where AcctNum=?"),
                                         QVariantList{account});
        if (rs->EOF_()) {
            MsgBox(QStringLiteral("This account is not in the database."), vbInformation, QStringLiteral("Not Found"));
            return;
        }
        // The values are copied out before the recordset is closed, because the steps below run
        // events and open further recordsets.
        const QVariant claimId = rs->Fields(0);
        const QString batch = FieldText(rs->Fields(1));
        const QVariant patient = rs->Fields(2);
        rs->Close();
        DoEvents();
        if (batch == kPendingBatchID) {
            ShowAccountInList(tabPending, account);
            return;
        }
        auto items = gMainDb->OpenRecordset(QStringLiteral("Select Status From items Where ClaimID=? Order By ItemID"),
                                            QVariantList{claimId});
        if (items->EOF_()) {
            MsgBox(QStringLiteral("Could not find this account."), vbInformation, QStringLiteral("Not Found"));
            return;
        }
        // Only the item with the lowest ItemID decides. A claim whose first item has status 1 and
        // second has status 0 is shown in the rejected list.
        const long status = NullToLong(items->Fields(0));
        items->Close();
        if (status == 0 || status == 1) {
            ShowAccountInList(status == 0 ? tabOutstanding : tabRejected, account);
            return;
        }
        tabClaims.setFocus();
        const QString patientId = QString::number(NullToLong(patient));
        // The patient is looked up before the history page opens, since a claim can outlast its
        // patient record. In that case the message gives the patient ID that the claim still
        // holds.
        auto p = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Where PatientID=?"),
                                        QVariantList{qlonglong(NullToLong(patient))});
        const bool found = !p->EOF_();
        p->Close();
        if (!found) {
            MsgBox(QStringLiteral("This account belongs to Patient ID ") + patientId +
                       QStringLiteral(",\r\nbut the patient record was deleted."),
                   vbInformation, QStringLiteral("No Patient Record"));
            return;
        }
        ShowPatientHistoryPage(patientId);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}
