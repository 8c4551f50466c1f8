/*
 * Keeps the third party payers on two pages: a record page for typing or changing one, and a list
 * to pick from for editing or deleting. The locked identifier box carries the state between them:
 * filled from the list it makes the next save replace that row, and empty it makes the save add a
 * new one. The list is read when its page is first shown; a save clears ThirdPartiesLoaded so the
 * next visit reads it again, while a delete reloads it at once. Saving and deleting each run in
 * one transaction.
 */
#include "reference/frmThirdParty.h"
#include "claims/entry/frmClaim.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/EntryAids.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kThirdPartyWidth = 6600, kThirdPartyHeight = 5700;

// An entry's position in the table is its box number and must also match the column order of
// thirdparty, because ShowThirdParty reads the fields by position. Saving goes by the column name
// instead, so a new column needs both to be right.
struct ThirdPartyBox {
    const char* caption;
    const char* column;
    int maxLength;  // 0: no limit
    Letters letters;
    int left, top, width;
};

// Boxes 3 to 7 stand borderless in the framed address block.
constexpr ThirdPartyBox kThirdPartyBoxes[frmThirdParty::kBoxCount] = {
    {"Third Party ID", "ThirdPartyID", 0, Letters::AsTyped, 1560, 165, 900},
    {"Company Na&me", "Name", 50, Letters::FirstLetter, 1560, 540, 4500},
    {"C&ontact Person", "Contact", 50, Letters::FirstLetter, 1560, 915, 4500},
    {"&Address", "Address", 255, Letters::FirstLetter, 1560, 1395, 4500},
    {"Cit&y", "City", 30, Letters::FirstLetter, 1560, 1725, 2400},
    {"Pro&vince", "Province", 2, Letters::Capitals, 1560, 2055, 690},
    {"Postal Code", "PostalCode", 10, Letters::Capitals, 4260, 2055, 1200},
    {"Country", "Country", 30, Letters::AsTyped, 1560, 2385, 2400},
    {"P&hone", "Phone", 20, Letters::AsTyped, 1560, 2865, 2000},
    {"Fax", "Fax", 20, Letters::AsTyped, 1560, 3240, 2000},
    {"Email", "Email", 50, Letters::AsTyped, 1560, 3615, 4500},
};

// Null and empty text look the same in a box; SaveThirdParty turns an empty box back into Null.
QString ThirdPartyText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

frmThirdParty::frmThirdParty(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmThirdParty"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Third Party"));
    Move(0, 0, kThirdPartyWidth, kThirdPartyHeight);

    tabProviders.Move(120, 600, 6360, 4440);
    QWidget* record = tabProviders.AddTab(QStringLiteral("&New"));
    QWidget* existing = tabProviders.AddTab(QStringLiteral("E&xisting"));

    lblAddressBorder = new QLabel(record);
    lblAddressBorder->setObjectName(QStringLiteral("lblAddressBorder"));
    lblAddressBorder->setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(lblAddressBorder, 1500, 1335, 4620, 1410);

    for (int i = 0; i < kBoxCount; ++i) {
        const ThirdPartyBox& b = kThirdPartyBoxes[i];
        // The label starts 1440 twips left of its box: the Province box at 1560 has its label at
        // 120, the Postal Code box at 4260 has it at 2820.
        AddBoundBox(txtFields, lblFieldNames, record, i, b.caption, b.column, b.maxLength, b.left - 1440, b.left,
                    b.top, b.width);
        if (i >= boxAddress && i <= boxCountry)
            txtFields[i].SetBorderStyle(0);
    }
    // The frame is filled with colour at load, so it has to lie behind the borderless boxes.
    lblAddressBorder->lower();
    // The identifier is given by NextThirdPartyID or read from the table. A typed one would make
    // SaveThirdParty delete the row of that number.
    txtFields[boxThirdPartyID].SetLocked(true);

    lblHeader = new QLabel(existing);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    MoveTwips(lblHeader, 105, 105, 6120, 3810);
    gridThirdParty = new FlexGrid(existing, QStringLiteral("gridThirdParty"));
    // The grid lies 15 twips inside lblHeader on all sides, so the label's colour shows as a thin
    // border around it.
    gridThirdParty->Move(120, 120, 6090, 3780);

    // The two arrays run in parallel: a button added to one needs its name at the same place in
    // the other, and the loop's count raised.
    QPushButton* buttons[] = {&cmdSave, &cmdClear, &cmdDelete, &cmdEdit, &cmdCancel};
    const char* names[] = {"cmdSave", "cmdClear", "cmdDelete", "cmdEdit", "cmdCancel"};
    for (int i = 0; i < 5; ++i) {
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        buttons[i]->setAutoDefault(false);
    }
    // Save and Delete share one place, and Clear and Edit another. tabProviders_Click shows the
    // pair that belongs to the page, so the two pairs must not be visible together.
    MoveTwips(&cmdSave, 2880, 5160, 1140, 375);
    MoveTwips(&cmdClear, 4080, 5160, 1140, 375);
    MoveTwips(&cmdDelete, 2880, 5160, 1140, 375);
    MoveTwips(&cmdEdit, 4080, 5160, 1140, 375);
    MoveTwips(&cmdCancel, 5280, 5160, 1140, 375);
    cmdDelete.hide();
    cmdEdit.hide();
    SetDefaultButton(&cmdSave);
    SetCancelButton(&cmdCancel);

    connect(&tabProviders, &TabStrip::Click, this, &frmThirdParty::tabProviders_Click);
    connect(&cmdSave, &QPushButton::clicked, this, &frmThirdParty::cmdSave_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmThirdParty::cmdClear_Click);
    connect(&cmdDelete, &QPushButton::clicked, this, &frmThirdParty::cmdDelete_Click);
    connect(&cmdEdit, &QPushButton::clicked, this, &frmThirdParty::cmdEdit_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmThirdParty::cmdCancel_Click);
    connect(gridThirdParty, &FlexGrid::DblClick, this, &frmThirdParty::gridThirdParty_DblClick);
    txtFields.Connect(&CoolBox::GotFocus, this, &frmThirdParty::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmThirdParty::txtFields_LostFocus);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmThirdParty::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmThirdParty::txtFields_KeyDown);
}

frmThirdParty::~frmThirdParty() = default;

void frmThirdParty::Form_Load()
{
    // Centres the window in twips: a screen 28800 wide gives a left edge of (28800 - 6600) / 2 =
    // 11100. Without a screen the position set by the constructor stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - kThirdPartyWidth) / 2,
             (PixelsToTwips(screen->geometry().height()) - kThirdPartyHeight) / 2, kThirdPartyWidth, kThirdPartyHeight);
    SetWidgetBackColor(*lblAddressBorder, gFieldColor);
    SetWidgetBackColor(*lblHeader, gHeaderColor);
    for (int box = boxAddress; box <= boxCountry; ++box)
        txtFields[box].SetBackColor(gFieldColor);
}

void frmThirdParty::FocusBox(int box)
{
    CoolBox& b = txtFields[box];
    // A box on the page that is not showing is not visible, so the call does nothing there; switch
    // the page before asking for the focus.
    if (b.isVisible() && b.Enabled())
        b.SetFocus();
}

void frmThirdParty::tabProviders_Click(short)
{
    const int page = tabProviders.Tab();
    // When the load fails the flag stays false, and the next visit to the page tries again.
    if (page == pageExisting && !ThirdPartiesLoaded)
        LoadThirdParties();
    cmdSave.setVisible(page == pageNew);
    cmdClear.setVisible(page == pageNew);
    cmdEdit.setVisible(page == pageExisting);
    cmdDelete.setVisible(page == pageExisting);
}

void frmThirdParty::cmdCancel_Click()
{
    // The window is hidden and not destroyed, so typed text and the loaded list are still there
    // when it is shown again.
    Hide();
}

// --- the list ----------------------------------------------------------------------------------

void frmThirdParty::LoadThirdParties()
{
    FlexGrid& grid = *gridThirdParty;
    try {
        // All rows are read before the grid is touched, so a failed query leaves the former list
        // on the screen.
        std::vector<QStringList> rows;
        {
            auto rs = OpenMainRecordset(
                QStringLiteral("Select ThirdPartyID As ID, Name, Contact From thirdparty Order By Name"),
                dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext())
                rows.push_back({ThirdPartyText(rs->Fields(0)), ThirdPartyText(rs->Fields(1)), ThirdPartyText(rs->Fields(2))});
        }
        grid.SetRedraw(false);
        SetupGrid(&grid, 3);
        grid.SetAllowUserResizing(flexResizeNone);
        grid.SetRowHeight(0, 500);
        grid.SetRowHeightMin(240);
        grid.SetTextMatrix(0, 0, QStringLiteral("ID"));
        grid.SetTextMatrix(0, 1, QStringLiteral("Name"));
        grid.SetTextMatrix(0, 2, QStringLiteral("Contact Person"));
        // The scroll bar's width comes in pixels; 15 twips to the pixel makes it fit the grid's
        // units.
        const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 15;
        grid.SetColWidth(0, 510);
        grid.SetColWidth(2, 2100);
        // Name gets what the other columns leave: with a scroll bar of 17 pixels, 6090 - 510 -
        // 2100 - 255 - 15 = 3210, so the columns fit beside the bar.
        grid.SetColWidth(1, grid.Width() - 510 - 2100 - scrollBar - 15);
        grid.SetColAlignment(0, flexAlignCenterCenter);
        grid.SetColAlignment(1, flexAlignLeftCenter);
        grid.SetColAlignment(2, flexAlignLeftCenter);
        // With no third party the list keeps its one empty row.
        if (!rows.empty())
            grid.LoadTexts(3, std::move(rows));
        // Row 0 is the heading. The first row under it is selected across its whole width, so Edit
        // and Delete have a target right after loading.
        grid.SetRow(1);
        grid.SetCol(0);
        grid.SetColSel(grid.Cols() - 1);
        grid.SetRedraw(true);
        ThirdPartiesLoaded = true;
    } catch (const AppError& e) {
        // The failure may have come while redrawing was off, and the grid would then stay frozen.
        grid.SetRedraw(true);
        ReportError(e, QStringLiteral("LoadThirdParties"));
    }
}

QString frmThirdParty::CurrentID() const
{
    const FlexGrid& grid = *gridThirdParty;
    // The heading and a row outside the grid give no identifier. The one row of an empty list
    // gives an empty text, which stops Edit and Delete as well.
    if (grid.Row() < 1 || grid.Row() >= grid.Rows())
        return QString();
    return grid.TextMatrix(grid.Row(), 0);
}

void frmThirdParty::cmdEdit_Click()
{
    const QString id = CurrentID();
    if (id.isEmpty())
        return;
    ShowThirdParty(id);
    // The page is switched before the focus is set, because FocusBox passes over boxes that are
    // not visible.
    tabProviders.SetTab(pageNew);
    FocusBox(boxName);
}

void frmThirdParty::gridThirdParty_DblClick()
{
    cmdEdit_Click();
}

void frmThirdParty::ShowThirdParty(const QString& id)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From thirdparty Where ThirdPartyID=?"), QVariantList{id.toLongLong()},
                                         dao::dbOpenSnapshot);
        // The row can be gone since the list was read. Raising the error here sends that case
        // through the same report as a database failure, and the boxes keep their contents.
        if (rs->EOF_())
            RaiseError(3021, QStringLiteral("No current record."), QStringLiteral("ShowThirdParty"));
        // Fields are taken by position, and the second limit guards against a table with fewer
        // columns than there are boxes.
        for (int box = 0; box < kBoxCount && box < rs->FieldCount(); ++box)
            txtFields[box].SetText(ThirdPartyText(rs->Fields(box)));
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// --- saving ------------------------------------------------------------------------------------

long frmThirdParty::NextThirdPartyID()
{
    auto rs = OpenMainRecordset(QStringLiteral("Select Max(ThirdPartyID) From thirdparty"), dao::dbOpenForwardOnly);
    // Max over an empty table returns one row holding Null, which gives 1 as the first identifier;
    // with 7 as the highest the next is 8.
    return (rs->EOF_() || rs->Fields(0).isNull()) ? 1 : rs->Fields(0).toLongLong() + 1;
}

bool frmThirdParty::SaveThirdParty()
{
    // Declared outside the try so that the failure message can show the statement that was
    // running.
    QString sql;
    try {
        // The delete and the insert must share this transaction: if the insert fails without a
        // commit, the old row is not lost.
        WriteTransaction trans(*gMainDb);
        const QString shown = txtFields[boxThirdPartyID].Text();
        const long options = gExecOptions | dao::dbFailOnError;
        qlonglong id = 0;
        // A changed payer is deleted and inserted again under the same identifier, so claims that
        // refer to it by number still match.
        if (!shown.isEmpty()) {
            id = shown.toLongLong();
            sql = QStringLiteral("Delete From thirdparty Where ThirdPartyID=?");
            gMainDb->Execute(sql, QVariantList{id}, options);
        } else {
            id = NextThirdPartyID();
        }
        QStringList columns{txtFields[boxThirdPartyID].Tag()};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{id};
        // Starts at 1 because the identifier is already the first column. With just the name
        // filled in, the statement becomes Insert Into thirdparty (ThirdPartyID,Name) Values
        // (?,?).
        for (int box = 1; box < kBoxCount; ++box) {
            const QString text = txtFields[box].Text();
            if (text.isEmpty())
                continue;  // stays Null
            columns << txtFields[box].Tag();
            marks << QStringLiteral("?");
            values << text;
        }
        sql = QStringLiteral("Insert Into thirdparty (") + columns.join(QLatin1Char(',')) + QStringLiteral(") Values (") +
              marks.join(QLatin1Char(',')) + QLatin1Char(')');
        gMainDb->Execute(sql, values, options);
        trans.Commit();
    } catch (const AppError& e) {
        MsgBox(QStringLiteral("Save Third Party Failed ") + QString::number(e.number()) + QLatin1Char(' ') +
                   e.description() + QStringLiteral("\r\n") + sql,
               vbExclamation, QStringLiteral("Error"));
        return false;
    }
    // Makes the list page read the table again on its next showing, as the saved name or contact
    // may differ from what it holds.
    ThirdPartiesLoaded = false;
    return true;
}

void frmThirdParty::cmdSave_Click()
{
    try {
        // The leaving actions of the box that had the focus come first.
        DoEvents();
        // The name is the one mandatory field, and it is tested before anything is written.
        if (txtFields[boxName].Text().isEmpty()) {
            MsgBox(QStringLiteral("Cannot save third party information due to the following problems:\r\n\r\n"
                                  "You must fill in these mandatory field(s):\r\n\t") +
                       lblFieldNames[boxName].text().remove(QLatin1Char('&')) + QStringLiteral("\r\n"),
                   vbExclamation, QStringLiteral("Error"));
            return;
        }
        const bool saved = SaveThirdParty();
        // Claim entry's list of third parties, also after a refused save
        // (which keeps what was typed for another try).
        FormInstance<frmClaim>().LoadThirdParty();
        // Clearing also empties the identifier, so the next save adds a new payer and does not
        // overwrite this one.
        if (saved)
            ClearPage();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmThirdParty::ClearPage()
{
    // The area code belongs to the city of the former record and would otherwise be proposed for
    // the next payer's phone and fax.
    sPhoneArea.clear();
    for (int box = 0; box < kBoxCount; ++box)
        txtFields[box].SetText(QString());
    FocusBox(boxName);
}

void frmThirdParty::cmdClear_Click()
{
    ClearPage();
}

// --- deleting ----------------------------------------------------------------------------------

void frmThirdParty::cmdDelete_Click()
{
    const QString shown = CurrentID();
    if (shown.isEmpty())
        return;
    const qlonglong id = shown.toLongLong();
    try {
        // This count serves the question alone; the deletes below find the claims again by the
        // payer's identifier.
        long claims = 0;
        {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From claims Where ThirdPartyID=?"), QVariantList{id},
                                             dao::dbOpenForwardOnly);
            claims = rs->EOF_() ? 0 : long(rs->Fields(0).toLongLong());
        }
        QString question = QStringLiteral("This will delete the Third Party record.\r\n\r\n");
        if (claims > 0)
            question += QString::number(claims) +
                        QStringLiteral(" claim(s) for this Third Party will also be deleted.\r\n\r\n");
        question += QStringLiteral("Are you sure?");
        if (MsgBox(question, vbYesNo | vbQuestion, QStringLiteral("Delete Third Party")) != vbYes)
            return;
        {
            // The payer, its claims and their lines go together or not at all.
            WriteTransaction trans(*gMainDb);
            const long options = gExecOptions | dao::dbFailOnError;
            // The order matters: the items are found through their claims, so they go while the
            // claims still exist, and the payer's own row goes last.
            gMainDb->Execute(
                QStringLiteral("Delete From items Where ClaimID In (Select ClaimID From claims Where ThirdPartyID=?)"),
                QVariantList{id}, options);
            gMainDb->Execute(QStringLiteral("Delete From claims Where ThirdPartyID=?"), QVariantList{id}, options);
            gMainDb->Execute(QStringLiteral("Delete From thirdparty Where ThirdPartyID=?"), QVariantList{id}, options);
            trans.Commit();
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Delete Third Party"));
        return;
    }
    // The list page is the one showing, so it is read again here and does not wait for a page
    // change.
    LoadThirdParties();
    MsgBox(QStringLiteral("Deleted successfully."), vbInformation, QStringLiteral("Done"));
}

// --- entry aids --------------------------------------------------------------------------------

void frmThirdParty::txtFields_GotFocus(int Index)
{
    // sPhoneArea is handed to ResolveQuickCity when the City box is left, so the proposal depends
    // on the city having been entered before the phone or fax number.
    if (Index == boxPhone || Index == boxFax)
        ProposeAreaCode(txtFields[Index], sPhoneArea);
}

void frmThirdParty::txtFields_LostFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    try {
        // The city lookup may fail on the database. The error is dropped because this is a typing
        // aid, and a message here would interrupt the move to the next box.
        if (Index == boxCity)
            ResolveQuickCity(box, sPhoneArea);
        else if (Index == boxPhone || Index == boxFax)
            LeavePhoneBox(box, sPhoneArea);
    } catch (const AppError&) {
        // The box keeps what was typed.
    }
    // Stands after the catch so that it is set for each box on leaving, also when the lookup
    // failed.
    box.SetSelectOnFocus(true);
}

void frmThirdParty::txtFields_KeyPress(int Index, short& KeyAscii)
{
    // The box number picks the letter rule from the layout table, and the key is replaced by what
    // the rule returns: Province and Postal Code use Capitals, while Phone is taken as typed.
    KeyAscii = ApplyLetterRule(kThirdPartyBoxes[Index].letters, txtFields[Index], KeyAscii);
}

void frmThirdParty::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    MoveFocusByArrow(txtFields, Index, KeyCode);
}
