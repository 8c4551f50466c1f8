/*
 * Runs the providers window, whose three pages hold the form for one doctors row, the list of
 * existing providers and the list of referring doctors from doctorsother. Opening a provider from
 * the list fills the form and notes its ID in sOrigDoctorID, which later decides whether Save
 * inserts a row, updates it or moves the provider to a new ID. After a save the form is emptied
 * and other windows reload their provider lists. ProvidersLoaded tells whether the list is
 * current; activation and saving reset it. Referring doctors are edited in a modal dialog, and
 * their grid is read again afterwards.
 */
#include "reference/frmProvider.h"

#include "appointments/book/BookProviders.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmPastClaims.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/modDatabase.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/Clock.h"
#include "platform/db/Dao.h"
#include "core/frmWorking.h"
#include "printing/AddressLabels.h"
#include "printing/modPrint.h"
#include "reference/EntryAids.h"
#include "reference/frmDoctorsOther.h"
#include "submission/frmEDTSetup.h"
#include "submission/frmPrepare.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QScreen>
#include <QStyle>
#include <vector>

namespace {

constexpr int kProviderWidth = 7200, kProviderHeight = 6975;

// One entry describes one text box, and its place in the table is the box number. ShowProvider
// fills the boxes by field position from a Select *, so the entries must also stay in the column
// order of the doctors table.
struct ProviderBox {
    const char* caption;
    // Kept as the box's tag, from which ColumnName reads it back for the Insert and Update
    // statements.
    const char* column;
    int maxLength;  // 0: no limit
    // Applied to each typed character by txtFields_KeyPress.
    Letters letters;
    int left, top, width;  // on page 0, twips
};

// Boxes 8 to 12 stand borderless in the framed address block.
constexpr ProviderBox kProviderBoxes[frmProvider::kBoxCount] = {
    {"Doctor &ID", "DoctorID", 3, Letters::Capitals, 1560, 165, 690},
    {"&Group Number", "GroupNum", 4, Letters::Capitals, 1560, 540, 690},
    {"&Provider Num.", "ProviderNum", 6, Letters::AsTyped, 1560, 915, 990},
    {"Specialty Code", "SpecCode", 2, Letters::AsTyped, 1560, 1290, 690},
    {"MOH. Office", "MOHOffice", 1, Letters::Capitals, 1560, 1665, 690},
    {"&First Name", "FName", 0, Letters::NameRule, 4560, 165, 2220},
    {"&Last Name", "LName", 0, Letters::NameRule, 4560, 540, 2220},
    {"Title", "Title", 0, Letters::FirstLetter, 4560, 915, 2220},
    {"Address", "Address", 50, Letters::FirstLetter, 1560, 2190, 5220},
    {"City", "City", 30, Letters::FirstLetter, 1560, 2520, 2400},
    {"Province", "Province", 2, Letters::Capitals, 1560, 2850, 690},
    {"Postal Code", "PostalCode", 10, Letters::Capitals, 4560, 2850, 1200},
    {"Country", "Country", 30, Letters::FirstLetter, 1560, 3180, 2400},
    {"Phone", "Phone", 20, Letters::AsTyped, 1560, 3675, 1500},
    {"Fax", "Fax", 20, Letters::AsTyped, 4560, 3675, 1500},
    {"Email", "Email", 0, Letters::AsTyped, 1560, 4050, 5220},
    {"Facilit&y Number", "FacilityNum", 4, Letters::Capitals, 1560, 4425, 690},
    {"Location / SLI", "LocationCode", 4, Letters::Capitals, 4560, 4425, 690},
    {"Explanatory Code", "ExplCode", 0, Letters::AsTyped, 4560, 4800, 690},
    {"Modifier", "Modifier", 0, Letters::AsTyped, 1560, 4800, 690},
    {"SLI", "SLI", 0, Letters::Capitals, 4560, 4425, 690},
};
// ProviderProblems asks for the first seven boxes, so the table order also decides what is
// mandatory; Title, box 7, is the first that may stay empty.
constexpr int kMandatoryBoxes = 7;  // boxes 0 to 6

// The & marks the Alt key in a label and would look odd in a message: "Doctor &ID" gives "Doctor
// ID".
QString BoxCaption(int box)
{
    return QString::fromLatin1(kProviderBoxes[box].caption).remove(QLatin1Char('&'));
}

// A Null column reads as an empty text, so the callers need no Null test of their own.
QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// The credentials (identifier + digit), the date of the last password change
// ("-" + identifier) and the password-change mode ("MODE" + identifier).
bool IsEdtRowOf(const QString& name, const QString& id, QString* renamed, const QString& newId)
{
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // The exact length keeps longer identifiers out: for B1 the name must have three characters,
    // so AB17 is not taken. For AB1 it is, and with the new ID XY it becomes XY7, the digit being
    // carried over. The length test also comes before back(), which needs a text that is not
    // empty.
    if (name.size() == id.size() + 1 && same(name.left(id.size()), id) && name.back().isDigit()) {
        *renamed = newId + name.back();
        return true;
    }
    // With AB1 changed to XY, "-AB1" becomes "-XY" and "MODEAB1" becomes "MODEXY". Case is ignored
    // in the comparison, but the new name is written with the prefix as spelled here.
    for (const QString& prefix : {QStringLiteral("-"), QStringLiteral("MODE")}) {
        if (name.size() == prefix.size() + id.size() && same(name.left(prefix.size()), prefix) &&
            same(name.mid(prefix.size()), id)) {
            *renamed = prefix + newId;
            return true;
        }
    }
    return false;
}

}  // namespace

// Builds the three pages and connects the events; the lists and colours come later, in Form_Load.
// Widgets made with new are given a page as parent, which deletes them.
frmProvider::frmProvider(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmProvider"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Providers"));
    Move(0, 0, kProviderWidth, kProviderHeight);

    // Tab() is compared with pageNew, pageExisting and pageReferring elsewhere, so the order in
    // which the pages are added has to agree with those constants.
    tabProviders.Move(120, 600, 6960, 5700);
    QWidget* record = tabProviders.AddTab(QStringLiteral("&New"));
    QWidget* existing = tabProviders.AddTab(QStringLiteral("E&xisting"));
    QWidget* referring = tabProviders.AddTab(QStringLiteral("R&eferring Doctors"));

    fraAddress = new QLabel(record);
    fraAddress->setObjectName(QStringLiteral("fraAddress"));
    fraAddress->setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(fraAddress, 1500, 2130, 5340, 1440);

    for (int i = 0; i < kBoxCount; ++i) {
        const ProviderBox& b = kProviderBoxes[i];
        // Each label starts 1440 twips to the left of its box, so a box at 1560 has its label at
        // 120.
        AddBoundBox(txtFields, lblFieldNames, record, i, b.caption, b.column, b.maxLength, b.left - 1440, b.left, b.top,
                    b.width);
        CoolBox* box = &txtFields[i];
        if (i >= boxAddress && i <= boxCountry)
            box->SetBorderStyle(0);
    }
    // These two boxes are out of sight but still take part in loading and saving, so their columns
    // keep their values when a provider is edited. The SLI box stands in the place of the hidden
    // location box, at 4560, 4425.
    for (int hidden : {int(boxLocationCode), int(boxExplCode)}) {
        txtFields[hidden].SetVisible(false);
        lblFieldNames[hidden].hide();
    }
    // Puts the frame behind the boxes that stand inside it.
    fraAddress->lower();
    lblPercent = new QLabel(QStringLiteral("%"), record);
    // The sign follows the Modifier box: 1560 + 690 + 60 = 2310 twips from the left, and 45 twips
    // lower than the box.
    MoveTwips(lblPercent, kProviderBoxes[boxModifier].left + kProviderBoxes[boxModifier].width + 60, kProviderBoxes[boxModifier].top + 45,
              240, 255);
    // The choices for these three boxes are added by FillLists.
    for (int listed : {int(boxSpecCode), int(boxMOHOffice), int(boxProvince)}) {
        txtFields[listed].SetHasDropDown(true);
        txtFields[listed].SetHasPullDown(true);
        txtFields[listed].SetWidthDropdown(2400);
    }

    fraGrid = new QLabel(existing);
    fraGrid->setObjectName(QStringLiteral("fraGrid"));
    // The label lies behind the grid and is 15 twips larger on each side, so it shows as a thin
    // border in the colour that Form_Load gives it.
    MoveTwips(fraGrid, 105, 105, 6720, 4770);
    gridProviders = new FlexGrid(existing, QStringLiteral("gridProviders"));
    gridProviders->Move(120, 120, 6690, 4740);

    // Must come after tabProviders has been moved, because the buttons of this page are placed by
    // the lower edge of the tab strip.
    SetUpReferringPage(referring);

    QPushButton* buttons[] = {&cmdSave, &cmdClear, &cmdEdit, &cmdCancel};
    const char* names[] = {"cmdSave", "cmdClear", "cmdEdit", "cmdCancel"};
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        buttons[i]->setAutoDefault(false);
    }
    MoveTwips(&cmdSave, 3480, 6420, 1140, 375);
    MoveTwips(&cmdClear, 4680, 6420, 1140, 375);
    // Same place as Clear: the two are never meant together, and tabProviders_Click shows the one
    // that suits the page.
    MoveTwips(&cmdEdit, 4680, 6420, 1140, 375);
    MoveTwips(&cmdCancel, 5880, 6420, 1140, 375);
    cmdEdit.hide();
    SetCancelButton(&cmdCancel);

    connect(&tabProviders, &TabStrip::Click, this, &frmProvider::tabProviders_Click);
    connect(&cmdSave, &QPushButton::clicked, this, &frmProvider::cmdSave_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmProvider::cmdClear_Click);
    connect(&cmdEdit, &QPushButton::clicked, this, &frmProvider::cmdEdit_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmProvider::cmdCancel_Click);
    connect(gridProviders, &FlexGrid::DblClick, this, &frmProvider::gridProviders_DblClick);
    connect(gridProviders, &FlexGrid::KeyPress, this, &frmProvider::gridProviders_KeyPress);
    txtFields.Connect(&CoolBox::GotFocus, this, &frmProvider::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmProvider::txtFields_LostFocus);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmProvider::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmProvider::txtFields_KeyDown);
    // The tab bar gets its key presses before the form could see them, so eventFilter has to watch
    // it directly.
    tabProviders.tabBar()->installEventFilter(this);
}

bool frmProvider::eventFilter(QObject* watched, QEvent* e)
{
    // Down on the tab strip goes into the page shown.
    if (watched == tabProviders.tabBar() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down && static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
        if (tabProviders.Tab() == pageNew)
            FocusBox(boxFName);
        else if (tabProviders.Tab() == pageExisting && gridProviders->isVisible())
            gridProviders->setFocus();
        else if (tabProviders.Tab() == pageReferring && txtFindRefDoc->isVisible())
            txtFindRefDoc->SetFocus();
        // The key is used up even when the page has nothing visible to focus; passed on, it would
        // reach the tab bar itself.
        return true;
    }
    return Form::eventFilter(watched, e);
}

frmProvider::~frmProvider() = default;

// The names come from the constant table, so they can be joined into the SQL text, while what the
// user types is bound to ? marks.
QString frmProvider::ColumnName(int box) const
{
    return txtFields[box].Tag();
}

// --- loading and activation ----------------------------------------------------------

void frmProvider::Form_Load()
{
    try {
        // Centres the window on the primary screen. The screen is measured in pixels and the
        // window in twips, hence the conversion.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            Move((PixelsToTwips(screen->geometry().width()) - kProviderWidth) / 2,
                 (PixelsToTwips(screen->geometry().height()) - kProviderHeight) / 2, kProviderWidth, kProviderHeight);
        FillLists();
        SetWidgetBackColor(*fraAddress, gFieldColor);
        SetWidgetBackColor(*fraGrid, gHeaderColor);
        for (int box = boxAddress; box <= boxCountry; ++box)
            txtFields[box].SetBackColor(gFieldColor);
        gridProviders->SetBackColor(gFieldColor);
    } catch (const std::exception&) {
        // A list that cannot be filled leaves its box without choices.
    }
    // The referring page stands outside the try, so it is set up even when the lists above fail.
    // The columns are laid out first, then RefreshRefDoc loads the rows into them.
    FormatReferringPage();
    RefreshRefDoc();
}

void frmProvider::FillLists()
{
    FillSpecialtyList(txtFields[boxSpecCode]);
    {
        // The inner block ends the life of this recordset before the one for the provinces is
        // opened.
        auto rs = OpenMainRecordset(QStringLiteral("Select MOHOffice, City From mohoffices"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            txtFields[boxMOHOffice].AddItem(Text(rs->Fields(0)) + QStringLiteral("  ") + Text(rs->Fields(1)));
    }
    auto rs = OpenMainRecordset(QStringLiteral("Select ProvinCode, ProvName, Format From provincodes"),
                                dao::dbOpenForwardOnly);
    // The Format number of the province travels with its list item; a Null there becomes 0.
    for (; !rs->EOF_(); rs->MoveNext())
        txtFields[boxProvince].AddItem(Text(rs->Fields(0)) + QStringLiteral(" - ") + Text(rs->Fields(1)),
                                       std::nullopt, qint32(rs->Fields(2).toLongLong()));
}

void frmProvider::Form_Activate()
{
    // Marks the list as stale, so that opening the Existing page reads the table again and picks
    // up changes made while another window was active. If that page is already showing, it is
    // reloaded at once.
    ProvidersLoaded = false;
    // Saving is open to access level 0 alone; the other levels can still look at the providers.
    cmdSave.setEnabled(gAccessLevel == 0);
    try {
        switch (tabProviders.Tab()) {
        case pageNew:
            FocusBox(boxFName);
            break;
        case pageExisting:
            LoadProviders();
            break;
        case pageReferring:
            RefreshRefDoc();
            SelectRefDocRow(gridRefDoc->Row());
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
    }
}

void frmProvider::Form_KeyDown(short& KeyCode, short& Shift)
{
    HandleHotKey(KeyCode, Shift);
}

// A hidden or disabled box is passed over without an error, and the focus then stays where it was.
void frmProvider::FocusBox(int box)
{
    CoolBox& b = txtFields[box];
    if (b.isVisible() && b.Enabled())
        b.SetFocus();
}

void frmProvider::tabProviders_Click(short)
{
    try {
        const int page = tabProviders.Tab();
        if (page == pageExisting) {
            // The table is read only when the list is stale; the selection goes back to the first
            // provider each time the page is opened.
            if (!ProvidersLoaded)
                LoadProviders();
            SelectListRow(1);
        }
        // The buttons belong to the window, not to the pages, so they have to be switched here:
        // Save and Clear for the form, Edit for the list, and the four others for the referring
        // doctors.
        cmdSave.setVisible(page == pageNew);
        cmdClear.setVisible(page == pageNew);
        cmdEdit.setVisible(page == pageExisting);
        for (QPushButton* button : {&cmdAddNew, &cmdDelete, &cmdPrintList, &cmdPrintLabel})
            button->setVisible(page == pageReferring);
        if (page == pageReferring && txtFindRefDoc->isVisible() && txtFindRefDoc->Enabled())
            txtFindRefDoc->SetFocus();
    } catch (const std::exception&) {
    }
}

// The window is only hidden. Nothing here empties the form, so the typed text and sOrigDoctorID
// are left as they are.
void frmProvider::cmdCancel_Click()
{
    Hide();
}

// --- the list ------------------------------------------------------------------------------

void frmProvider::LoadProviders()
{
    try {
        // The rows are collected before the grid is touched, so a failed query leaves the earlier
        // list in place.
        std::vector<QStringList> rows;
        auto rs = OpenMainRecordset(
            QStringLiteral("Select DoctorID, FName, LName, GroupNum, ProviderNum, SpecCode From doctors "
                           "Order By DoctorID"),
            dao::dbOpenForwardOnly);
        // The last column joins group, provider number and specialty, so 0000, 123456 and 00 show
        // as 0000-123456-00.
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({Text(rs->Fields(0)), Text(rs->Fields(1)) + QLatin1Char(' ') + Text(rs->Fields(2)),
                            Text(rs->Fields(3)) + QLatin1Char('-') + Text(rs->Fields(4)) + QLatin1Char('-') +
                                Text(rs->Fields(5))});
        rs->Close();

        FlexGrid& grid = *gridProviders;
        grid.SetRedraw(false);
        SetupGrid(&grid, 3);
        grid.SetTextMatrix(0, 0, QStringLiteral("Doctor ID"));
        grid.SetTextMatrix(0, 1, QStringLiteral("Name"));
        grid.SetTextMatrix(0, 2, QStringLiteral("Prov. Number"));
        grid.SetRowHeight(0, 450);
        grid.SetRowHeightMin(300);
        grid.SetColAlignment(0, flexAlignCenterCenter);
        // The metric is in pixels and the column widths are in twips, at 15 twips to a pixel.
        const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 15;
        grid.SetColWidth(0, 1200);
        grid.SetColWidth(2, 1500);
        // The name takes what is left beside the vertical scroll bar. In a grid 6690 wide with a
        // 17-pixel bar that is 6690 - 1200 - 1500 - 255 - 15 = 3720.
        grid.SetColWidth(1, grid.Width() - 1200 - 1500 - scrollBar - 15);
        FormatGridHeader(&grid, false);
        // With no provider the list keeps its one empty row.
        if (!rows.empty())
            grid.LoadTexts(3, std::move(rows));
        grid.SetRedraw(true);
        // Set only after everything has worked; after a failure the list still counts as stale and
        // the next visit tries again.
        ProvidersLoaded = true;
    } catch (const AppError& e) {
        // The error may have come while drawing was off, and without this the grid would stay
        // frozen.
        gridProviders->SetRedraw(true);
        ReportError(e);
    }
}

// Selects a whole row by stretching the selection from column 0 to the last one. A row past the
// end is ignored.
void frmProvider::SelectListRow(int row)
{
    FlexGrid& grid = *gridProviders;
    if (grid.Rows() <= row)
        return;
    grid.SetRow(row);
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
}

void frmProvider::cmdEdit_Click()
{
    const FlexGrid& grid = *gridProviders;
    // Row 0 holds the headings. The single empty row of a list without providers passes this test,
    // which is why the ID is checked for being empty as well.
    if (grid.Row() < 1 || grid.Row() >= grid.Rows())
        return;
    const QString id = grid.TextMatrix(grid.Row(), 0);
    if (!id.isEmpty())
        ShowProvider(id);
}

void frmProvider::gridProviders_DblClick()
{
    cmdEdit_Click();
}

void frmProvider::gridProviders_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        // Zero uses up the key, so the grid does not act on Enter as well.
        KeyAscii = 0;
        cmdEdit_Click();
    }
}

void frmProvider::ShowProvider(const QString& doctorId)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From doctors Where DoctorID=?"), {doctorId},
                                         dao::dbOpenSnapshot);
        // The provider may have been deleted or renamed since the list was read. The error raised
        // here is caught below and reported, and the form keeps its contents.
        if (rs->EOF_())
            RaiseError(3021, QStringLiteral("No current record."), QStringLiteral("ShowProvider"));
        // Field n goes to box n. The second limit guards against a table with fewer columns than
        // there are boxes; further columns are ignored.
        for (int box = 0; box < kBoxCount && box < rs->FieldCount(); ++box)
            txtFields[box].SetText(Text(rs->Fields(box)));
        // From here on Save treats the form as an existing provider. The ID is taken from the row,
        // not from the box, so a later change in the box can be noticed.
        sOrigDoctorID = Text(rs->Fields(0));
        tabProviders.SetTab(pageNew);
        FocusBox(boxFName);
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// Clearing sOrigDoctorID is as important as emptying the boxes: without it the next Save would
// take a new provider for a change to the old one.
void frmProvider::ClearProviderPage()
{
    for (int box = 0; box < kBoxCount; ++box)
        txtFields[box].SetText(QString());
    sOrigDoctorID.clear();
}

void frmProvider::cmdClear_Click()
{
    ClearProviderPage();
    FocusBox(boxFName);
}

// --- checking --------------------------------------------------------------------------------

QString frmProvider::ProviderProblems()
{
    // Returns the whole message, or an empty text when the row can be saved. Missing mandatory
    // boxes are gathered apart from wrong values, and the checks of values skip empty boxes, so no
    // box is reported both as missing and as wrong.
    const auto box = [this](int i) { return txtFields[i].Text(); };
    QStringList empty;
    for (int i = 0; i < kMandatoryBoxes; ++i)
        if (box(i).isEmpty())
            empty << QStringLiteral("\t") + BoxCaption(i);

    QString problems;
    const auto add = [&problems](const QString& text) { problems += text + QStringLiteral("\r\n"); };
    const QString id = box(boxDoctorID);
    // An unchanged ID is not checked, since the lookup would find the provider's own row and call
    // it a duplicate. For a new provider sOrigDoctorID is empty, so each ID typed goes through the
    // check.
    if (!id.isEmpty() && id != sOrigDoctorID) {
        // Providers are named in comma lists and statements elsewhere.
        if (id.size() > 3 || !IsAlphaNumeric(id))
            add(QStringLiteral("The Doctor ID must be one to three letters and/or numbers."));
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FName, LName From doctors Where DoctorID=?"), {id},
                                         dao::dbOpenSnapshot);
        if (!rs->EOF_())
            add(QStringLiteral("There is already an existing provider (") + Text(rs->Fields(0)) + QLatin1Char(' ') +
                Text(rs->Fields(1)) + QStringLiteral(") with short name '") + id + QStringLiteral("'."));
    }
    const QString group = box(boxGroupNum);
    if (!group.isEmpty() && !(group.size() == 4 && IsAlphaNumeric(group)))
        add(QStringLiteral("A four characters long Group Number must be entered. (0000 for solo providers.)"));
    const QString number = box(boxProviderNum);
    if (!number.isEmpty() && !(number.size() == 6 && IsAllDigits(number)))
        add(QStringLiteral("The provider number must be 6 digits and numbers only."));
    const QString specialty = box(boxSpecCode);
    if (!specialty.isEmpty()) {
        // The form and the lookup are separate tests, so a code like XX that is not in speccodes
        // brings two lines.
        if (specialty.size() > 2 || !IsAllDigits(specialty))
            add(QStringLiteral("The specialty code must be a number between 00-99."));
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select SpecCode From speccodes Where SpecCode=?"), {specialty},
                                         dao::dbOpenSnapshot);
        if (rs->EOF_())
            add(QLatin1Char('\'') + specialty + QStringLiteral("' is not a valid specialty code."));
    }
    const QString facility = box(boxFacilityNum);
    // 0000 has the right form and would pass the next test, so it is refused first. For the group
    // number the same text is accepted and stands for a solo provider.
    if (facility == QLatin1String("0000"))
        add(QStringLiteral("'0000' is not a valid facility number. If you do not have\r\n"
                           "a facility number, please leave this field empty."));
    else if (!facility.isEmpty() && !(facility.size() == 4 && IsAlphaNumeric(facility)))
        add(QLatin1Char('\'') + facility +
            QStringLiteral("' is not a valid facility number.\r\n(It must be four letters and/or numbers.)"));
    const QString modifier = box(boxModifier);
    // Allowing digits only already rules out a minus sign and a decimal point, so just the upper
    // limit is left to test: 100 passes, 101 does not.
    if (!modifier.isEmpty() && (!IsAllDigits(modifier) || modifier.toLongLong() > 100))
        add(QStringLiteral("Modifier value must be between 0 and 100."));

    if (empty.isEmpty() && problems.isEmpty())
        return QString();
    QString message = QStringLiteral("Cannot save provider information due to the following problems:\r\n\r\n");
    if (!empty.isEmpty())
        message += QStringLiteral("You must fill in these mandatory field(s):\r\n") +
                   empty.join(QStringLiteral(",\r\n")) + QStringLiteral("\r\n");
    return message + problems;
}

bool frmProvider::ValidateProvider()
{
    const QString message = ProviderProblems();
    if (message.isEmpty())
        return true;
    MsgBox(message, vbExclamation, QStringLiteral("Error"));
    return false;
}

// --- saving ------------------------------------------------------------------------------------

void frmProvider::cmdSave_Click()
{
    try {
        // The leaving actions of the box that had the focus come first.
        DoEvents();
        if (!ValidateProvider())
            return;
        const QString id = txtFields[boxDoctorID].Text();
        bool saved = false;
        // The noted ID tells the three cases apart. Empty means a new provider; AB noted and AB
        // typed is an update; AB noted and XY typed is a change of ID. Only the last two ask for
        // confirmation, and a No leaves the form untouched.
        if (sOrigDoctorID.isEmpty()) {
            saved = InsertProvider();
        } else if (sOrigDoctorID == id) {
            if (MsgBox(QStringLiteral("Are you sure you want to save the changes?"), vbYesNo | vbQuestion,
                       QStringLiteral("Save Changes")) != vbYes)
                return;
            saved = UpdateProvider();
        } else {
            if (MsgBox(QStringLiteral("You have changed this provider's ID.\r\nAre you sure you want to save the changes?"),
                       vbYesNo | vbQuestion, QStringLiteral("Save Changes")) != vbYes)
                return;
            saved = ChangeProviderID();
        }
        // A failed statement wrote nothing: the page keeps what was typed.
        if (!saved)
            return;
        // This also clears sOrigDoctorID, so the next Save starts from a new provider.
        ClearProviderPage();
        // The provider lists of the other windows are brought up to date, in
        // this order: claim entry's, here the appointment book's columns
        // (bDocRefresh), the submission's, the claim history's and the EDT
        // settings'.
        FormInstance<frmClaim>().LoadDoctors();
        AppBookProvidersChanged();
        FormInstance<frmPrepare>().LoadDoctors();
        // The claim history and the EDT settings are refreshed only if they are loaded.
        if (IsLoaded<frmPastClaims>())
            FormInstance<frmPastClaims>().LoadDoctors();
        if (IsLoaded<frmEDTSetup>())
            FormInstance<frmEDTSetup>().LoadDoctors();
    } catch (const AppError& e) {
        // The row has been written by the time the other windows are refreshed, so an error from
        // one of them is reported without undoing the save.
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// The heading has to end in a space because the error number follows it directly. The statement is
// shown with its ? marks, not with the values.
void frmProvider::ShowSaveFailure(const QString& heading, const AppError& error, const QString& statement)
{
    MsgBox(heading + QString::number(error.number()) + QLatin1Char(' ') + error.description() +
               QStringLiteral("\r\n") + statement,
           vbExclamation, QStringLiteral("Error"));
}

// Columns, marks and values grow in step, so the nth value belongs to the nth mark. With just the
// ID and the group filled in, the result is "Insert Into doctors (DoctorID,GroupNum) Values
// (?,?)". The values are appended, so the caller has to pass an empty list.
QString frmProvider::InsertStatement(QVariantList& values) const
{
    QStringList columns, marks;
    for (int box = 0; box < kBoxCount; ++box) {
        const QString text = txtFields[box].Text();
        if (text.isEmpty())
            continue;  // stays Null
        columns << ColumnName(box);
        marks << QStringLiteral("?");
        values << text;
    }
    return QStringLiteral("Insert Into doctors (") + columns.join(QLatin1Char(',')) + QStringLiteral(") Values (") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

bool frmProvider::InsertProvider()
{
    QVariantList values;
    const QString sql = InsertStatement(values);
    try {
        // With dbFailOnError a failed statement raises an AppError, which is what leads to the
        // message and to false.
        gMainDb->Execute(sql, values, gExecOptions | dao::dbFailOnError);
    } catch (const AppError& e) {
        ShowSaveFailure(QStringLiteral("Save Provider Failed "), e, sql);
        return false;
    }
    ProvidersLoaded = false;
    return true;
}

bool frmProvider::UpdateProvider()
{
    QStringList sets;
    QVariantList values;
    // Starts at box 1 because the ID is the key and is unchanged in this case. Unlike the Insert,
    // empty boxes are written too; leaving them out would keep the old value of a box the user has
    // emptied.
    for (int box = 1; box < kBoxCount; ++box) {
        sets << ColumnName(box) + QStringLiteral("=?");
        values << txtFields[box].Text();
    }
    // Added last, because the mark in the Where clause comes after those of the Set list.
    values << sOrigDoctorID;
    const QString sql =
        QStringLiteral("Update doctors Set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" Where DoctorID=?");
    try {
        gMainDb->Execute(sql, values, gExecOptions | dao::dbFailOnError);
    } catch (const AppError& e) {
        ShowSaveFailure(QStringLiteral("Update Provider Failed "), e, sql);
        return false;
    }
    ProvidersLoaded = false;
    return true;
}

bool frmProvider::ChangeProviderID()
{
    const QString oldId = sOrigDoctorID;
    const QString newId = txtFields[boxDoctorID].Text();
    const long options = gExecOptions | dao::dbFailOnError;
    // Declared outside the try and set before each step, so that the failure message can show the
    // statement that was running.
    QString sql;
    try {
        // The changes belong together: a provider moved halfway would leave claims under one ID
        // and appointments under another. An error leaves the block before Commit, and
        // cmdSave_Click counts on nothing having been written then.
        WriteTransaction trans(*gMainDb);
        // The new row first, so the claims' foreign key always has a parent.
        QVariantList values;
        // The row is built from the boxes, so other changes typed along with the new ID are saved
        // as well.
        sql = InsertStatement(values);
        gMainDb->Execute(sql, values, options);
        for (const char* table : {"claims", "appointments", "apptemplates"}) {
            sql = QStringLiteral("Update ") + QString::fromLatin1(table) +
                  QStringLiteral(" Set DoctorID=? Where DoctorID=?");
            gMainDb->Execute(sql, {newId, oldId}, options);
        }
        // Only the rows named after this provider: a looser match would take
        // another provider's credentials along ("AB1" is not "B1"'s).
        std::vector<std::pair<QString, QString>> renames;
        {
            // The names to change are collected first and updated after the reading has ended, so
            // the table is not altered while it is being walked through.
            sql = QStringLiteral("Select ParamName From edtparams");
            auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenSnapshot);
            for (; !rs->EOF_(); rs->MoveNext()) {
                const QString name = Text(rs->Fields(0));
                QString renamed;
                if (IsEdtRowOf(name, oldId, &renamed, newId))
                    renames.emplace_back(name, renamed);
            }
        }
        sql = QStringLiteral("Update edtparams Set ParamName=? Where ParamName=?");
        for (const auto& [from, to] : renames)
            gMainDb->Execute(sql, {to, from}, options);
        // Last of all, when the claims, appointments and templates already point to the new row;
        // earlier, the claims would still depend on this one.
        sql = QStringLiteral("Delete From doctors Where DoctorID=?");
        gMainDb->Execute(sql, {oldId}, options);
        trans.Commit();
    } catch (const AppError& e) {
        ShowSaveFailure(QStringLiteral("Save Provider Failed "), e, sql);
        return false;
    }
    ProvidersLoaded = false;
    // The remembered doctor has to follow the change, or it would name an ID that no longer
    // exists.
    if (gLastDoctor == oldId)
        gLastDoctor = newId;
    return true;
}

// --- entry aids ----------------------------------------------------------------------------------

void frmProvider::txtFields_GotFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    // Proposals are made only in an empty box, so nothing the user has typed is replaced.
    if (!box.Text().isEmpty())
        return;
    if (Index == boxDoctorID) {
        QString first = txtFields[boxFName].Text();
        // The title is not part of the name: "Dr. Ann" is cut to "Ann", and with the last name Lee
        // the proposal becomes AL. If only one name is filled in, its initial alone is proposed.
        if (first.startsWith(QLatin1String("DR."), Qt::CaseInsensitive))
            first = first.mid(3).trimmed();
        const QString last = txtFields[boxLName].Text();
        const QString initials = (first.left(1) + last.left(1)).toUpper();
        if (initials.isEmpty())
            return;
        box.SetText(initials);
        // The proposal is selected, so typing replaces it and leaving the box accepts it.
        box.SetSelStart(0);
        box.SetSelLength(int(initials.size()));
    } else if (Index == boxGroupNum) {
        // The solo group number is proposed only once both names are there.
        if (txtFields[boxFName].Text().isEmpty() || txtFields[boxLName].Text().isEmpty())
            return;
        box.SetText(QStringLiteral("0000"));
        box.SetSelStart(0);
        box.SetSelLength(4);
    } else if (Index == boxPhone || Index == boxFax) {
        ProposeAreaCode(box, sPhoneArea);
    }
}

void frmProvider::txtFields_LostFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    try {
        // The city box and the two phone boxes share sPhoneArea. The SLI is put in capitals and
        // cut to three characters on leaving, so abcd becomes ABC.
        if (Index == boxCity)
            ResolveQuickCity(box, sPhoneArea);
        else if (Index == boxPhone || Index == boxFax)
            LeavePhoneBox(box, sPhoneArea);
        else if (Index == boxSLI)
            box.SetText(box.Text().toUpper().left(3));
    } catch (const AppError&) {
        // The box keeps what was typed.
    }
    // Outside the try, so it is done for every box, even when the lookup above has failed.
    box.SetSelectOnFocus(true);
}

void frmProvider::txtFields_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        // Enter moves on to the next box; in the last one it is used up without a move.
        if (Index + 1 < kBoxCount)
            FocusBox(Index + 1);
        return;
    }
    KeyAscii = ApplyLetterRule(kProviderBoxes[Index].letters, txtFields[Index], KeyAscii);
}

void frmProvider::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    MoveFocusByArrow(txtFields, Index, KeyCode);
}

// --- the referring doctors ----------------------------------------------------------------------

namespace {

// The grid has one column for each box of the referring doctor dialog, and ShowDoctorsOther copies
// column n to box n. The search, the printed list and the delete also use fixed column numbers, so
// the order must not change on one side alone.
constexpr int kRefDocColumns = frmDoctorsOther::kBoxCount;

struct RefDocColumn {
    const char* heading;
    int width;  // twips; 0 keeps the grid's default
};
constexpr RefDocColumn kRefDocColumnLayout[kRefDocColumns] = {
    {"Prov.", 720}, {"Sp.", 410},     {"Sal.", 600}, {"First Name", 1200}, {"Last Name", 1200}, {"Address", 0},
    {"Address2", 0}, {"City", 0},     {"Pr.", 390},  {"Postal", 780},      {"Phone", 1290},     {"Fax", 1290},
};

}  // namespace

void frmProvider::SetUpReferringPage(QWidget* page)
{
    lblFindRefDoc = new QLabel(QStringLiteral("&Find:"), page);
    lblFindRefDoc->setObjectName(QStringLiteral("lblFindRefDoc"));
    MoveTwips(lblFindRefDoc, 120, 165, 600, 255);
    txtFindRefDoc = new CoolBox(page, QStringLiteral("txtFindRefDoc"));
    txtFindRefDoc->Move(720, 120, 2400, 315);
    lblFindRefDoc->setBuddy(txtFindRefDoc->textBox());

    fraRefDoc = new QLabel(page);
    fraRefDoc->setObjectName(QStringLiteral("fraRefDoc"));
    MoveTwips(fraRefDoc, 105, 525, 6720, 4050);
    // Covers the same area as the grid made after it, which lies on top. RefreshRefDoc hides the
    // grid when there are no rows, and this text comes into view.
    lblNoRefDocs = new QLabel(QStringLiteral("There are no referring doctors entered yet."), page);
    lblNoRefDocs->setObjectName(QStringLiteral("lblNoRefDocs"));
    lblNoRefDocs->setAlignment(Qt::AlignCenter);
    MoveTwips(lblNoRefDocs, 120, 540, 6690, 4020);
    gridRefDoc = new FlexGrid(page, QStringLiteral("gridRefDoc"));
    gridRefDoc->Move(120, 540, 6690, 4020);
    lblRefDocTotal = new QLabel(page);
    lblRefDocTotal->setObjectName(QStringLiteral("lblRefDocTotal"));
    MoveTwips(lblRefDocTotal, 120, 4650, 6690, 255);

    QPushButton* buttons[] = {&cmdAddNew, &cmdDelete, &cmdPrintList, &cmdPrintLabel};
    const char* names[] = {"cmdAddNew", "cmdDelete", "cmdPrintList", "cmdPrintLabel"};
    // On the row of Close, under the tab strip.
    const int buttonTop = PixelsToTwips(tabProviders.geometry().y() + tabProviders.geometry().height()) + 120;
    for (int i = 0; i < 4; ++i) {
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
        buttons[i]->setAutoDefault(false);
        // The buttons stand 1200 twips apart, at 120, 1320, 2520 and 3720, with a gap of 60
        // between them.
        MoveTwips(buttons[i], 120 + i * 1200, buttonTop, 1140, 375);
        // They are children of the window and would show on all pages; tabProviders_Click brings
        // them up on this one.
        buttons[i]->hide();
    }

    connect(txtFindRefDoc, &CoolBox::KeyPress, this, &frmProvider::txtFindRefDoc_KeyPress);
    connect(txtFindRefDoc, &CoolBox::LostFocus, this, &frmProvider::txtFindRefDoc_LostFocus);
    connect(gridRefDoc, &FlexGrid::DblClick, this, &frmProvider::gridRefDoc_DblClick);
    connect(gridRefDoc, &FlexGrid::KeyPress, this, &frmProvider::gridRefDoc_KeyPress);
    connect(gridRefDoc, &FlexGrid::SelChange, this, &frmProvider::gridRefDoc_SelChange);
    connect(&cmdAddNew, &QPushButton::clicked, this, &frmProvider::cmdAddNew_Click);
    connect(&cmdDelete, &QPushButton::clicked, this, &frmProvider::cmdDelete_Click);
    connect(&cmdPrintList, &QPushButton::clicked, this, &frmProvider::cmdPrintList_Click);
    connect(&cmdPrintLabel, &QPushButton::clicked, this, &frmProvider::cmdPrintLabel_Click);
}

void frmProvider::FormatReferringPage()
{
    FlexGrid& grid = *gridRefDoc;
    SetupGrid(&grid, kRefDocColumns);
    grid.SetRowHeight(0, 500);
    grid.SetRowHeightMin(270);
    grid.SetScrollBars(flexScrollBarBoth);
    for (int col = 0; col < kRefDocColumns; ++col)
        if (kRefDocColumnLayout[col].width > 0)
            grid.SetColWidth(col, kRefDocColumnLayout[col].width);
    SetWidgetBackColor(*fraRefDoc, gFieldColor);
    SetWidgetBackColor(*lblNoRefDocs, gFieldColor);
}

void frmProvider::RefreshRefDoc()
{
    FlexGrid& grid = *gridRefDoc;
    try {
        std::vector<QStringList> rows;
        {
            auto rs = OpenMainRecordset(QStringLiteral("Select * From doctorsother Order By LName, FName"),
                                        dao::dbOpenForwardOnly);
            for (; !rs->EOF_(); rs->MoveNext()) {
                QStringList cells;
                // Fields are taken by position from the Select *, so the column order of
                // doctorsother is the order of the grid.
                for (int col = 0; col < kRefDocColumns && col < rs->FieldCount(); ++col)
                    cells << Text(rs->Fields(col));
                rows.push_back(std::move(cells));
            }
        }
        // Taken now because the rows are moved into the grid below and can no longer be counted
        // afterwards.
        const int count = int(rows.size());
        grid.SetRedraw(false);
        grid.LoadTexts(kRefDocColumns, std::move(rows));
        FormatGridHeader(&grid, false);
        for (int col = 0; col < kRefDocColumns; ++col)
            grid.SetTextMatrix(0, col, QString::fromLatin1(kRefDocColumnLayout[col].heading));
        grid.SetColAlignment(0, flexAlignCenterCenter);
        grid.SetRedraw(true);
        // The selection starts again at the first doctor, so the row selected before the refresh
        // is not kept.
        if (count > 0)
            SelectRefDocRow(1);
        grid.setVisible(count > 0);
        lblRefDocTotal->setText(count > 0 ? QString::number(count) + QStringLiteral(" referring doctor(s).")
                                          : QString());
    } catch (const AppError& e) {
        // Drawing may still be off when the error arrives, so it is turned on before the report.
        grid.SetRedraw(true);
        ReportError(e, QStringLiteral("RefreshRefDoc"));
    }
}

void frmProvider::SelectRefDocRow(int row)
{
    FlexGrid& grid = *gridRefDoc;
    if (row < 1 || row >= grid.Rows())
        return;
    // Each of these calls can raise SelChange, whose handler calls this method again. The flag
    // makes the handler return at once until the whole row is selected.
    m_selectingRefDoc = true;
    grid.SetRow(row);
    grid.SetCol(0);
    grid.SetRowSel(row);
    grid.SetColSel(grid.Cols() - 1);
    m_selectingRefDoc = false;
}

// Gives the provider number in column 0 of the selected row, or an empty text when the grid has no
// usable selection. Callers take the empty text to mean that there is nothing to act on.
QString frmProvider::SelectedRefDoc() const
{
    const FlexGrid& grid = *gridRefDoc;
    if (grid.Rows() < 2 || grid.Row() < 1 || grid.Row() >= grid.Rows())
        return QString();
    return grid.TextMatrix(grid.Row(), 0);
}

void frmProvider::gridRefDoc_SelChange()
{
    // One whole row stays selected: the one where the selection ends.
    if (m_selectingRefDoc)
        return;
    const FlexGrid& grid = *gridRefDoc;
    // Dragging from row 3 to row 5 leaves RowSel at 5, and row 5 alone ends up selected. A
    // selection that is already one whole row is left alone.
    if (grid.RowSel() != grid.Row() || grid.Col() != 0 || grid.ColSel() != grid.Cols() - 1)
        SelectRefDocRow(grid.RowSel());
}

void frmProvider::txtFindRefDoc_KeyPress(short& KeyAscii)
{
    CoolBox& box = *txtFindRefDoc;
    // Only the first letter is turned into a capital; the search ignores case in any event.
    if (KeyAscii >= 'a' && KeyAscii <= 'z' && box.Text().trimmed().isEmpty()) {
        KeyAscii = short(KeyAscii - 'a' + 'A');
        return;
    }
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    const QString wanted = box.Text().trimmed().toUpper();
    box.SetSelStart(0);
    box.SetSelLength(int(box.Text().size()));
    FlexGrid& grid = *gridRefDoc;
    if (grid.Rows() < 2)
        return;
    // Digits search the provider number for an exact match. Other text searches the last name for
    // the first entry not before it, which works because the rows are sorted by last name.
    const bool byNumber = IsAllDigits(wanted);
    const int col = byNumber ? 0 : 4;
    // The last row is the fallback. With Lee, Martin and Smith in the grid, MA finds Martin, while
    // T comes after them all and ends on Smith.
    int found = grid.Rows() - 1;
    for (int row = 1; row < grid.Rows(); ++row) {
        const QString cell = grid.TextMatrix(row, col).toUpper();
        if (byNumber ? cell == wanted : cell.compare(wanted) >= 0) {
            found = row;
            break;
        }
    }
    // The grid is scrolled only if the row found is out of view.
    if (found < grid.TopRow() || found >= grid.TopRow() + grid.VisibleRows())
        grid.SetTopRow(found);
    SelectRefDocRow(found);
    if (grid.isVisible())
        grid.setFocus();
}

void frmProvider::txtFindRefDoc_LostFocus()
{
    // Turns back on what gridRefDoc_KeyPress switches off when a search is started from the list.
    txtFindRefDoc->SetSelectOnFocus(true);
}

void frmProvider::gridRefDoc_DblClick()
{
    if (!SelectedRefDoc().isEmpty())
        ShowDoctorsOther(true);
}

void frmProvider::gridRefDoc_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        gridRefDoc_DblClick();
        return;
    }
    const QChar typed(KeyAscii);
    if (KeyAscii > 0 && KeyAscii < 128 && typed.isLetterOrNumber()) {
        // Typing in the list starts a search.
        KeyAscii = 0;
        // This has to happen before the focus moves. Otherwise the first character would be
        // selected on arrival and the second one typed would replace it.
        txtFindRefDoc->SetSelectOnFocus(false);
        txtFindRefDoc->SetText(typed.toUpper());
        txtFindRefDoc->SetFocus();
        // The cursor goes behind the character just entered, so the search text grows from there.
        txtFindRefDoc->SetSelStart(1);
        txtFindRefDoc->SetSelLength(0);
    }
}

void frmProvider::ShowDoctorsOther(bool editing)
{
    frmDoctorsOther& dialog = FormInstance<frmDoctorsOther>();
    dialog.Load();
    const FlexGrid& grid = *gridRefDoc;
    // The offsets of the window, the tab strip and the grid are added up, and the dialog opens 300
    // twips inside the corner of the grid. The tab strip reports pixels and has to be converted.
    const int left = Left() + PixelsToTwips(tabProviders.x()) + grid.Left() + 300;
    const int top = Top() + PixelsToTwips(tabProviders.y()) + grid.Top() + 300;
    dialog.Move(left, top);
    if (editing) {
        const int row = grid.Row();
        // The number as it was before editing is handed over separately, since the number in the
        // box can be changed by the user.
        dialog.sOrigProviderNum = grid.TextMatrix(row, 0);
        for (int box = 0; box < frmDoctorsOther::kBoxCount; ++box)
            dialog.txtFields[box].SetText(grid.TextMatrix(row, box));
        dialog.bEditing = true;
    } else {
        dialog.bEditing = false;
    }
    // The dialog is modal, so the next line runs after it has closed. The list is then read again,
    // whether or not something was changed.
    dialog.Show(vbModal, this);
    RefreshRefDoc();
}

void frmProvider::cmdAddNew_Click()
{
    ShowDoctorsOther(false);
}

void frmProvider::cmdDelete_Click()
{
    if (gridRefDoc->Rows() < 2 || gridRefDoc->Row() < 1)
        return;
    try {
        // Patients and claims that name the doctor keep the number.
        gMainDb->Execute(QStringLiteral("Delete From doctorsother Where ProviderNum=?"), {SelectedRefDoc()},
                         gExecOptions | dao::dbFailOnError);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdDelete_Click"));
    }
    // Also done after a failed delete, so that the grid shows what the table really holds.
    RefreshRefDoc();
}

void frmProvider::cmdPrintLabel_Click()
{
    const QString number = SelectedRefDoc();
    if (!number.isEmpty())
        PrintRefDocAddressLabel(number);
}

void frmProvider::cmdPrintList_Click()
{
    FlexGrid& grid = *gridRefDoc;
    if (grid.Rows() < 2) {
        MsgBox(QStringLiteral("Nothing to print."), vbExclamation, QStringLiteral("Error"));
        return;
    }
    try {
        // The list is printed from the grid, not from the table, so it has the rows and the order
        // the user sees.
        ShowProgress(0, grid.Rows() + 2, QStringLiteral("Printing Referring Doctor List"));
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = true;
        BeginPrint(QString());
        PrnTitle = QStringLiteral("Referring Doctor List - Print Date: ") + FormatShortDate(Today());
        // The printing state is shared, so columns from an earlier printout have to go before new
        // ones are added.
        ClearColumns();
        const std::pair<const char*, long> columns[] = {{"Prov.", 80},   {"Sp", 30},     {"Name", 200},
                                                         {"Address", 180}, {"City", 120}, {"Postal", 90},
                                                         {"Phone", 150},   {"Fax", 150}};
        for (const auto& [heading, width] : columns)
            AddColumn(QString::fromLatin1(heading), width, 0);
        FormInstance<frmWorking>().StepOne();
        const int doctors = grid.Rows() - 1;
        for (int row = 1; row < grid.Rows(); ++row) {
            const auto cell = [&grid, row](int col) { return grid.TextMatrix(row, col); };
            // The salutation, first and last name become one text. An empty part would leave
            // doubled blanks, hence SqueezeSpaces.
            const QString name = SqueezeSpaces(cell(2) + QLatin1Char(' ') + cell(3) + QLatin1Char(' ') + cell(4));
            // The tabs separate the eight cells, which must follow the order of the AddColumn
            // calls above. Address2 and the province, columns 6 and 8, are not printed.
            PrintRow(QStringList{cell(0), cell(1), name, cell(5), cell(7), cell(9), cell(10), cell(11)}.join(
                QLatin1Char('\t')));
            FormInstance<frmWorking>().StepOne();
        }
        PrintRule(PrnRuleHeight);
        PrintText(QString::number(doctors) + QStringLiteral(" referring doctors."), 0, 0);
        FormInstance<frmWorking>().StepOne();
        EndPrint();
        UnloadForm<frmWorking>();
        MsgBox(QStringLiteral("Finished!"), vbInformation);
    } catch (const std::exception& e) {
        // A document already begun has to be ended, or it would stay open on the printer. The
        // error may also come before there is a printer at all, so PrnDC is tested first.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        UnloadForm<frmWorking>();
        ReportError(e, QStringLiteral("Print List"));
    }
}
