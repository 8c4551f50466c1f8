/*
 * Searches past claims by the filter boxes and shows them in a claims grid or, on the same spot,
 * in a by-patient grid. Return in a box, a picker, the date-kind list and a header double-click
 * all lead to DisplayClaims, which checks the filters, clears the page, builds the condition and
 * has ListClaims fill the window. Options read through SwitchOn decide which boxes and lists exist
 * for the user. The sort order in sOrderBy is shared by both grids, and the position of the last
 * mouse press has to be stored before a double-click is handled.
 */
#include "claims/history/frmPastClaims.h"

#include "admin/AdminWindows.h"
#include "claims/entry/ClaimListFind.h"
#include "claims/entry/PickListEntries.h"
#include "claims/history/frmClaimTypes.h"
#include "claims/history/frmMonthlyTotals.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/GridExport.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/modDatabase.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

using namespace pastclaims;

// Set here, where the window it opens lives.
std::function<void(const QString& startDate, const QString& endDate)> frmMonthlyTotals::onShowPastClaims =
    frmPastClaims::ShowForDates;

namespace {

// Measures are in twips. The height is a design value; Form_Load stretches the window to the
// screen and Form_Resize then moves what hangs on the lower edge.
constexpr int kWidth = 8715, kHeight = 7815;
constexpr int kPastClaimsBoxHeight = 285, kPastClaimsLabelHeight = 255;
constexpr int kPastClaimsGridLeft = 255, kPastClaimsGridTop = 2535;
constexpr int kPastClaimsGridWidth = 8145, kPastClaimsGridHeight = 3345;
constexpr int kPastClaimsButtonWidth = 1125, kPastClaimsButtonHeight = 345;
constexpr int kHeaderHeight = 450;
// The by-patient grid's "Fee" and "Paid" columns sort nothing.
constexpr int kPatientCols = 6;
// Must match the table in SetupGrids. The ten widths there add up to 7985 of the grid's 8145
// twips.
constexpr int kClaimCols = 10;
// Position of the "Ch. To" column in that table, counted from 0. ApplyClaimDetailsRule reads this
// cell, so the number has to move with the column.
constexpr int kChargeToCol = 4;

const QString kHint =
    QStringLiteral("Fill out any or all boxes above and press enter. Hit Alt E to export data to a file.");

// Anything but the exact text "1" counts as off. The setting is read on each call, so a change
// reaches the places that ask again, such as each new search, while the boxes shown by Form_Load
// stay as they were.
bool SwitchOn(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QLatin1String(key)) == QLatin1String("1");
}

void PaintField(QWidget& w)
{
    // Needed because a label leaves its background unpainted by default and the palette colour
    // would have no effect.
    w.setAutoFillBackground(true);
    QPalette p = w.palette();
    p.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    w.setPalette(p);
}

void PaintFocusColor(QListWidget& list)
{
    QPalette p = list.palette();
    // A list paints its background with the Base colour, not with Window as the labels do.
    p.setColor(QPalette::Base, VbColorToQColor(gFocusColor));
    list.setPalette(p);
}

bool IsLetter(short key)
{
    // True for small letters alone, so that UpperCase leaves capitals, digits and control keys as
    // they are.
    return key >= 'a' && key <= 'z';
}

void UpperCase(short& KeyAscii)
{
    if (IsLetter(KeyAscii))
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

}  // namespace

// Creates and places the controls, sets their stacking and connects the signals. Everything that
// needs the database, the settings or the colours is left to Form_Load.
frmPastClaims::frmPastClaims(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPastClaims"));
    SetBorderStyle(vbFixedSingle);
    // No control box and no minimise or maximise button.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // Lets the window see keys before the focused box does, which Form_KeyDown needs for the hot
    // keys and Alt+E.
    SetKeyPreview(true);
    DrawTitleBand(this, QStringLiteral("Past Claims"));
    SetClientSize(kWidth, kHeight);

    const QFont bold = DesignFont(QStringLiteral("Tahoma"), 8.25, true);
    const QString dateCaptions[2] = {QStringLiteral("&Start Date"), QStringLiteral("End Da&te")};
    for (int i = 0; i < 2; ++i) {
        auto* box = txtDate.Add(i, new CoolBox(this, QStringLiteral("txtDate")));
        box->Move(1320, i == 0 ? 720 : 1080, 1215, kPastClaimsBoxHeight);
        box->SetText(QString());
        auto* label = lblDate.Add(i, new QLabel(dateCaptions[i], this));
        label->setFont(bold);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        MoveTwips(label, 240, i == 0 ? 750 : 1110, 1095, kPastClaimsLabelHeight);
        label->setBuddy(box->textBox());
    }
    cmdPulldown.setObjectName(QStringLiteral("cmdPulldown"));
    cmdPulldown.setAutoDefault(false);
    // Without a focus of its own the button cannot take it from the open list, which closes as
    // soon as it loses the focus.
    cmdPulldown.setFocusPolicy(Qt::NoFocus);
    MoveTwips(cmdPulldown, 1050, 1110, 225, 225);
    lstPulldown.setObjectName(QStringLiteral("lstPulldown"));
    MoveTwips(lstPulldown, 1320, 1320, 1815, 615);
    lstPulldown.hide();
    // The filter is how the window learns that the list has lost the focus; eventFilter then hides
    // it.
    lstPulldown.installEventFilter(this);

    struct BoxPlace {
        QLabel* label;
        int labelLeft, labelTop, labelWidth;
        CoolBox* box;
        int left, top, width;
    };
    // One line per label and box pair: first the label's left, top and width, then the same for
    // the box. The buddy set in the loop makes the label's access key reach the box.
    const BoxPlace places[] = {
        {&lblServCode, 2640, 750, 975, &txtServCode, 3720, 720, 1215},
        {&lblDiagCode, 2640, 1110, 975, &txtDiagCode, 3720, 1080, 1215},
        {&lblDoctor, 5040, 750, 975, &txtDoctor, 6120, 720, 2295},
        {&lbl, 5040, 1110, 975, &txtClaimType, 6120, 1080, 2295},
        {&lblStatus, 240, 1470, 975, &txtStatus, 1320, 1440, 1215},
        {&lblFac, 2640, 1440, 975, &txtFac, 3720, 1440, 1575},
        {&Label1, 4920, 1470, 1095, &txtThirdParty, 6120, 1440, 2295},
        {&lblBatchID, 2760, 1800, 855, &txtBatchID, 3720, 1800, 1575},
        {&lblInvoice, 5040, 1850, 975, &txtInv, 6120, 1800, 2295},
        {&lblRA, 2760, 2160, 855, &txtRA, 3720, 2160, 1575},
    };
    for (const BoxPlace& p : places) {
        p.label->setFont(bold);
        p.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoveTwips(p.label, p.labelLeft, p.labelTop, p.labelWidth, kPastClaimsLabelHeight);
        p.box->Move(p.left, p.top, p.width, p.box == &txtThirdParty ? kPastClaimsLabelHeight : kPastClaimsBoxHeight);
        p.box->SetText(QString());
        p.label->setBuddy(p.box->textBox());
    }
    txtServCode.SetMaxLength(5);
    txtDiagCode.SetMaxLength(4);
    // The doctor box has both a list to drop down and a pull-down button, and unlike the
    // claim-type box it can be typed into.
    txtDoctor.SetHasDropDown(true);
    txtDoctor.SetHasPullDown(true);
    txtClaimType.SetHasPullDown(true);
    txtClaimType.SetSelectOnFocus(false);
    for (CoolBox* box : {&txtStatus, &txtFac, &txtThirdParty, &txtBatchID, &txtInv, &txtRA})
        box->SetHasDropDown(true);
    // Widths beyond the box's own.
    txtBatchID.SetWidthDropdown(1800 - 1575);
    // The value is added to the box's own 1575 twips, which gives a list 1800 wide.
    txtRA.SetWidthDropdown(1800 - 1575);
    txtInv.SetWidthDropdown(2500 - 2295);
    for (CoolBox* box : {&txtStatus, &txtFac, &txtBatchID, &txtInv, &txtRA})
        box->SetSelectOnFocus(false);
    // Controls that depend on an option or a state start hidden. Form_Load and Form_Activate show
    // those whose switch is on, and the reject button waits for txtStatus_Change.
    for (QWidget* w : std::initializer_list<QWidget*>{&lblStatus, &txtStatus, &lblFac, &txtFac, &Label1, &txtThirdParty,
                                                      &cmdShowReject, &lblBatchID, &txtBatchID, &lblInvoice, &txtInv,
                                                      &lblRA, &txtRA, &chkPat, &cmdInvDrop, &cmdLInv, &fraDocSel,
                                                      &lstLabels})
        w->hide();
    MoveTwips(cmdShowReject, 240, 1800, 2295, 255);
    chkPat.setObjectName(QStringLiteral("chkPat"));
    chkPat.setFont(bold);
    MoveTwips(chkPat, 6600, 2160, 1815, 255);

    lblBorder.setObjectName(QStringLiteral("lblBorder"));
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(lblBorder, 240, 2520, 8175, 4215);
    lblNoClaims.setObjectName(QStringLiteral("lblNoClaims"));
    lblNoClaims.setWordWrap(true);
    lblNoClaims.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MoveTwips(lblNoClaims, 360, 2640, 7215, 735);
    // Both grids get the same place, since chkPat_Click swaps one for the other.
    for (FlexGrid* grid : {&gridClaims, &gridPatClaims}) {
        grid->Move(kPastClaimsGridLeft, kPastClaimsGridTop, kPastClaimsGridWidth, kPastClaimsGridHeight);
        grid->hide();
    }
    for (QLabel* l : {&lblWait, &lblPercent}) {
        l->setAlignment(Qt::AlignCenter);
        l->hide();
    }
    lblWait.setObjectName(QStringLiteral("lblWait"));
    lblPercent.setObjectName(QStringLiteral("lblPercent"));
    MoveTwips(lblWait, 360, 3960, 7935, 195);
    MoveTwips(lblPercent, 360, 4320, 7935, 195);
    // Left, width, height and alignment of the four totals. DisplayClaims shows them for the full
    // access level and ClearPage hides them again.
    const struct {
        int left, width, height;
        Qt::Alignment align;
    } totals[4] = {{360, 4215, 615, Qt::AlignLeft}, {4680, 1215, 615, Qt::AlignLeft},
                   {5880, 1215, 615, Qt::AlignRight}, {7080, 1215, 615, Qt::AlignRight}};
    for (int k = 0; k < 4; ++k) {
        auto* l = lblTotals.Add(k, new QLabel(this));
        l->setObjectName(QStringLiteral("lblTotals"));
        l->setAlignment(totals[k].align | Qt::AlignTop);
        MoveTwips(l, totals[k].left, 6000, totals[k].width, totals[k].height);
        l->hide();
    }

    cmdInvDrop.setObjectName(QStringLiteral("cmdInvDrop"));
    const struct {
        QPushButton* button;
        const char* name;
        int left, width;
    } buttons[] = {{&cmdInvDrop, "cmdInvDrop", 1080, 210}, {&cmdLInv, "cmdLInv", 1290, kPastClaimsButtonWidth},
                   {&cmdLabels, "cmdLabels", 2490, kPastClaimsButtonWidth}, {&cmdClaimDetails, "cmdClaimDetails", 3690, kPastClaimsButtonWidth},
                   {&cmdPrint, "cmdPrint", 4890, kPastClaimsButtonWidth},   {&cmdClear, "cmdClear", 6090, kPastClaimsButtonWidth},
                   {&cmdClose, "cmdClose", 7290, kPastClaimsButtonWidth}};
    for (const auto& b : buttons) {
        b.button->setObjectName(QLatin1String(b.name));
        b.button->setAutoDefault(false);
        MoveTwips(b.button, b.left, 6870, b.width, kPastClaimsButtonHeight);
    }
    cmdExport.setObjectName(QStringLiteral("cmdExport"));
    cmdExport.setAutoDefault(false);
    // Far outside the window, so the button can be reached by its access key alone.
    MoveTwips(cmdExport, -13666, -13666, 1095, 375);
    // Alt+E is taken by the window at once (Form_KeyDown), not by the
    // button's delayed shortcut click.
    cmdExport.setShortcut(QKeySequence());
    cmdShowReject.setAutoDefault(false);
    fraDocSel.setObjectName(QStringLiteral("fraDocSel"));
    MoveTwips(fraDocSel, 120, 6120, 2295, 735);
    cmdMark.setObjectName(QStringLiteral("cmdMark"));
    cmdMark.setAutoDefault(false);
    MoveTwips(cmdMark, 120, 240, 2055, 375);
    lstLabels.setObjectName(QStringLiteral("lstLabels"));
    MoveTwips(lstLabels, 1080, 6450, 2535, 420);
    lstLabels.addItems({QStringLiteral("Mailing Labels (Avery #08160)"), QStringLiteral("Chart Labels")});
    SetCancelButton(&cmdClose);

    // The grids lie over the hint; the wait labels and the list over the grids.
    gridClaims.raise();
    gridPatClaims.raise();
    lblWait.raise();
    lblPercent.raise();
    // The Invoice Paid frame stands on the button row, over the totals while it is open.
    fraDocSel.raise();
    lstPulldown.raise();
    lstLabels.raise();

    txtDate.Connect(&CoolBox::KeyPress, this, &frmPastClaims::txtDate_KeyPress);
    txtDate.Connect(&CoolBox::LostFocus, this, &frmPastClaims::txtDate_LostFocus);
    // Typing in a date, code or doctor box takes the old result away at once; the stepped list
    // boxes below are not connected to this handler.
    for (int i = 0; i < 2; ++i)
        connect(&txtDate[i], &CoolBox::Change, this, &frmPastClaims::FilterBox_Change);
    for (CoolBox* box : {&txtServCode, &txtDiagCode, &txtDoctor})
        connect(box, &CoolBox::Change, this, &frmPastClaims::FilterBox_Change);
    connect(&txtServCode, &CoolBox::KeyPress, this, &frmPastClaims::txtServCode_KeyPress);
    connect(&txtDiagCode, &CoolBox::KeyPress, this, &frmPastClaims::txtDiagCode_KeyPress);
    connect(&txtDoctor, &CoolBox::KeyPress, this, &frmPastClaims::txtDoctor_KeyPress);
    connect(&txtDoctor, &CoolBox::LostFocus, this, &frmPastClaims::txtDoctor_LostFocus);
    connect(&txtClaimType, &CoolBox::KeyPress, this, &frmPastClaims::txtClaimType_KeyPress);
    connect(&txtClaimType, &CoolBox::PullDown, this, &frmPastClaims::txtClaimType_PullDown);
    // These boxes step through their list with plus and minus but let other keys through; the
    // location and payee boxes in the next loop pass true and take no typing at all.
    for (CoolBox* box : {&txtStatus, &txtBatchID, &txtRA})
        connect(box, &CoolBox::KeyPress, this, [this, box](short& KeyAscii) { StepListEntry(*box, KeyAscii, false); });
    for (CoolBox* box : {&txtFac, &txtThirdParty})
        connect(box, &CoolBox::KeyPress, this, [this, box](short& KeyAscii) { StepListEntry(*box, KeyAscii, true); });
    connect(&txtStatus, &CoolBox::Change, this, &frmPastClaims::txtStatus_Change);
    connect(&txtRA, &CoolBox::Click, this, &frmPastClaims::txtRA_Click);
    connect(&cmdPulldown, &QPushButton::clicked, this, &frmPastClaims::cmdPulldown_Click);
    connect(&lstPulldown, &QListWidget::itemClicked, this, &frmPastClaims::lstPulldown_Click);
    connect(&chkPat, &QCheckBox::clicked, this, &frmPastClaims::chkPat_Click);
    for (FlexGrid* grid : {&gridClaims, &gridPatClaims}) {
        connect(grid, &FlexGrid::MouseDown, this,
                [this, grid](short&, short&, float& X, float& Y) { Grid_MouseDown(*grid, X, Y); });
        connect(grid, &FlexGrid::DblClick, this, [this, grid] { Grid_DblClick(*grid); });
        // Presses on the header arrive by this separate route. Grid_MouseDown has to run first,
        // because Grid_DblClick relies on the column it stores.
        OnHeaderPresses(*grid, [this, grid](float X, float Y, bool doubleClick) {
            Grid_MouseDown(*grid, X, Y);
            if (doubleClick)
                Grid_DblClick(*grid);
        });
    }
    connect(&gridClaims, &FlexGrid::RowColChange, this, &frmPastClaims::gridClaims_RowColChange);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmPastClaims::cmdPrint_Click);
    connect(&cmdClaimDetails, &QPushButton::clicked, this, &frmPastClaims::cmdClaimDetails_Click);
    connect(&cmdLabels, &QPushButton::clicked, this, &frmPastClaims::cmdLabels_Click);
    connect(&lstLabels, &QListWidget::itemDoubleClicked, this, &frmPastClaims::lstLabels_DblClick);
    lstLabels.installEventFilter(this);
    connect(&cmdShowReject, &QPushButton::clicked, this, &frmPastClaims::cmdShowReject_Click);
    connect(&txtInv, &CoolBox::KeyPress, this, &frmPastClaims::txtInv_KeyPress);
    connect(&cmdInvDrop, &QPushButton::clicked, this, &frmPastClaims::cmdInvDrop_Click);
    connect(&cmdLInv, &QPushButton::clicked, this, &frmPastClaims::cmdLInv_Click);
    connect(&cmdMark, &QPushButton::clicked, this, &frmPastClaims::cmdMark_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmPastClaims::cmdClear_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPastClaims::cmdClose_Click);
    connect(&cmdExport, &QPushButton::clicked, this, &frmPastClaims::cmdExport_Click);
}

frmPastClaims::~frmPastClaims() = default;

// Entry point for the monthly totals, reached through onShowPastClaims. Only the two dates are
// handed over; the other boxes keep what they hold and still narrow the search.
void frmPastClaims::ShowForDates(const QString& startDate, const QString& endDate)
{
    frmPastClaims& f = FormInstance<frmPastClaims>();
    f.Show();
    // If the window did not come up, neither the boxes nor the search are touched.
    if (!f.isVisible())
        return;
    // A change in either box clears a list that is still on view, so both dates are in place
    // before the one search below.
    f.txtDate[0].SetText(startDate);
    f.txtDate[1].SetText(endDate);
    f.DisplayClaims(false);
}

// --- loading ---------------------------------------------------------------------------------

void frmPastClaims::Form_Load()
{
    // Form_Unload takes this hook off again; the two calls belong together.
    HookMouseWheel(&gridClaims);
    SetupGrids();

    for (QLabel* l : {&lblBorder, &lblNoClaims, &lblPercent, &lblWait})
        PaintField(*l);
    for (int k = 0; k < 4; ++k)
        PaintField(lblTotals[k]);
    lblNoClaims.setText(kHint);

    // The entries come first and the text after them. If the read fails, the box still says all
    // doctors and the window can be used.
    RunLoader([this] { LoadDoctors(); }, "LoadDoctors");
    txtDoctor.SetText(kAllDoctorsEntry);
    txtClaimType.SetText(kAllClaims);
    // The search reads the Tag, not the text, and an empty Tag means all claim types.
    txtClaimType.SetTag(QString());

    ApplyColorScheme(this);

    // Used when no screen is reported. The 945 added here are taken off again below, which leaves
    // the design height of 7815.
    int screenTwips = kHeight + 945;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenTwips = PixelsToTwips(screen->geometry().height());
    // The whole height from the top of the screen, in the middle of its width.
    CentreOnScreen(*this);
    // Centring comes first because it supplies the left edge; this call keeps that and moves the
    // window to the top.
    Move(Left(), 0);
    SetClientSize(-1, screenTwips - 945);

    cmdPulldown.setIcon(QIcon(QPixmap::fromImage(gDropDownPicture)));
    lstPulldown.clear();
    lstPulldown.addItems({QStringLiteral("By Service Date"), QStringLiteral("By Billed Date")});
    // With no row chosen Filters takes the service date, since only row 1 stands for the billed
    // date.
    lstPulldown.setCurrentRow(-1);
    PaintFocusColor(lstPulldown);
    PaintFocusColor(lstLabels);
    lstLabels.hide();

    const bool payee = SwitchOn("EnablePCTP");
    Label1.setVisible(payee);
    txtThirdParty.setVisible(payee);

    // The lists are loaded before the first entries are chosen below. The batch, status and RA
    // loaders return at once if their switch is off.
    RunLoader([this] { LoadThirdParties(); }, "LoadThirdParties");
    RunLoader([this] { LoadBatchList(); }, "LoadBatchList");
    RunLoader([this] { LoadStatusList(); }, "LoadStatusList");
    RunLoader([this] { LoadRAList(); }, "LoadRAList");

    if (SwitchOn("EnablePCStatus")) {
        for (QWidget* w : std::initializer_list<QWidget*>{&lblStatus, &txtStatus, &lblBatchID, &txtBatchID})
            w->show();
        txtStatus.SetListIndex(0);
        if (txtBatchID.ListCount() > 0)
            txtBatchID.SetListIndex(0);
    }
    if (SwitchOn("EnableRA")) {
        txtRA.show();
        lblRA.show();
    }
    if (SwitchOn("BatchInvoice"))
        for (QWidget* w : std::initializer_list<QWidget*>{&lblInvoice, &txtInv, &cmdLInv, &cmdInvDrop})
            w->show();
    RunLoader([this] { FillInv(false, QString()); }, "FillInv");
    if (SwitchOn("EnablePastFac")) {
        lblFac.show();
        txtFac.show();
        RunLoader([this] { LoadFacilityList(); }, "LoadFacilityList");
        // LoadFacilityList reads before it fills, so after a failed read the list is empty and
        // there is no entry 0 to choose.
        if (txtFac.ListCount() > 0)
            txtFac.SetListIndex(0);
    }
    sOrderBy = kDefaultOrder;
    // Called directly so that the buttons and the border fit the new height even before a resize
    // event arrives.
    Form_Resize();
}

// Describes both grids as tables of header, alignment and width and runs them through one setup.
// The column order matters elsewhere: a pressed column number is turned into a sort field, and
// "Ch. To" is read by its index.
void frmPastClaims::SetupGrids()
{
    const struct Col {
        const char* header;
        int alignment;  // -1 keeps the grid's default
        int width;
    } claimCols[kClaimCols] = {{"Doc.", flexAlignCenterCenter, 450},     {"Account", flexAlignRightCenter, 825},
                               {"Pat.ID", flexAlignRightCenter, 690},    {"Patient Name", flexAlignLeftCenter, 1290},
                               {"Ch. To", -1, 720},                      {"Service", flexAlignCenterCenter, 690},
                               {"Diag", flexAlignCenterCenter, 420},     {"Date", flexAlignRightCenter, 1100},
                               {"Fee", flexAlignRightCenter, 900},       {"Paid", flexAlignRightCenter, 900}},
      patientCols[kPatientCols] = {{"Pat.ID", flexAlignRightCenter, 800},  {"Patient Name", flexAlignLeftCenter, 1790},
                                   {"Service", flexAlignCenterCenter, 1200}, {"Date", flexAlignRightCenter, 1700},
                                   {"Fee", flexAlignRightCenter, 1200},     {"Paid", flexAlignRightCenter, 1200}};
    const auto setup = [](FlexGrid& grid, const Col* cols, int count) {
        SetupGrid(&grid, count);
        grid.SetRowHeight(0, kHeaderHeight);
        for (int c = 0; c < count; ++c) {
            grid.SetTextMatrix(0, c, QLatin1String(cols[c].header));
            grid.SetColWidth(c, cols[c].width);
            // A negative alignment would not be a valid setting, so -1 skips the call and the
            // column keeps what it has.
            if (cols[c].alignment >= 0)
                grid.SetColAlignment(c, cols[c].alignment);
        }
        FormatGridHeader(&grid, false);
    };
    setup(gridClaims, claimCols, kClaimCols);
    setup(gridPatClaims, patientCols, kPatientCols);
}

// Runs one loading step and turns an error into a message that carries the given name, after which
// the caller goes on with the next step. Being a template defined here, it can be used in this
// file without further declarations.
template <class Loader>
void frmPastClaims::RunLoader(Loader loader, const char* name)
{
    // A list that cannot be read is told; the window opens without it.
    try {
        loader();
    } catch (const AppError& e) {
        ReportError(e, QLatin1String(name));
    } catch (const std::exception& e) {
        ReportError(e, QLatin1String(name));
    }
}

void frmPastClaims::LoadDoctors()
{
    // The rows are collected first and the recordset is closed at the end of the block. An error
    // while reading therefore leaves the box with its old list.
    std::vector<QString> entries;
    {
        auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                    dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            entries.push_back(DoctorFilterEntry(FieldText(rs->Fields(0)), FieldText(rs->Fields(1)),
                                                FieldText(rs->Fields(2))));
    }
    // The text is kept across the refill, so a doctor already typed or chosen survives it.
    const QString text = txtDoctor.Text();
    txtDoctor.Clear();
    // Has to stay the first entry: the Clear button goes back to index 0.
    txtDoctor.AddItem(kAllDoctorsEntry);
    for (const QString& e : entries)
        txtDoctor.AddItem(e);
    txtDoctor.SetText(text);
}

void frmPastClaims::LoadThirdParties()
{
    auto rs = OpenMainRecordset(QStringLiteral("Select ThirdPartyID, Name from ThirdParty"), dao::dbOpenForwardOnly);
    // A blank first entry lets the user go back to no payee. Nothing is cleared before the fill,
    // so this loader counts on an empty list and runs once, from Form_Load.
    txtThirdParty.AddItem(QStringLiteral(" "));
    for (; !rs->EOF_(); rs->MoveNext())
        txtThirdParty.AddItem(ThirdPartyEntry(rs->Fields(0), rs->Fields(1)));
}

void frmPastClaims::LoadBatchList()
{
    if (!SwitchOn("EnablePCStatus"))
        return;
    txtBatchID.Clear();
    // Entry 0 stands for no choice of batch; Form_Load and the Clear button select it.
    txtBatchID.AddItem(kAllBatchFiles);
    auto rs = OpenMainRecordset(QStringLiteral("Select distinct(batchid) from batches"), dao::dbOpenForwardOnly);
    for (; !rs->EOF_(); rs->MoveNext())
        txtBatchID.AddItem(FieldText(rs->Fields(0)));
}

void frmPastClaims::LoadStatusList()
{
    if (!SwitchOn("EnablePCStatus"))
        return;
    txtStatus.Clear();
    for (const QString& s : StatusEntries())
        txtStatus.AddItem(s);
}

void frmPastClaims::LoadRAList()
{
    if (!SwitchOn("EnableRA"))
        return;
    // The values are gathered before the box is cleared, so a failed read keeps the old entries.
    QStringList values;
    {
        auto rs = OpenMainRecordset(QStringLiteral("Select distinct(RA) from claims"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            values << FieldText(rs->Fields(0));
    }
    txtRA.Clear();
    for (const QString& e : RAFileEntries(values))
        txtRA.AddItem(e);
    txtRA.SetListIndex(0);
}

void frmPastClaims::LoadFacilityList()
{
    // Reads into memory first, as LoadDoctors does, and touches the box only after the recordset
    // is closed.
    std::vector<QString> entries;
    {
        auto rs = OpenMainRecordset(QStringLiteral("Select distinct facility from items"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            entries.push_back(FieldText(rs->Fields(0)));
    }
    txtFac.Clear();
    txtFac.AddItem(QStringLiteral(" "));
    for (const QString& e : entries)
        txtFac.AddItem(e);
}

// --- activation, keys and the mouse ------------------------------------------------------------

void frmPastClaims::Form_Activate()
{
    // Keeping the window on the screen is the window's own activation.
    if (!CheckWindowAccess(this))
        return;
    // Today is filled in only if the box is empty, so dates from an earlier search or from
    // ShowForDates are kept when the window comes back to the front.
    if (txtDate[0].Text().isEmpty())
        txtDate[0].SetText(FormatShortDate(QVariant(Today())));
    // A box that is hidden or disabled cannot take the focus, hence the test.
    if (txtDate[0].isVisible() && txtDate[0].Enabled())
        txtDate[0].SetFocus();
    // Asked on each activation, so a changed option shows without loading the window again.
    chkPat.setVisible(SwitchOn("PatList"));
    // Marking is for the full access level, which is 0.
    cmdMark.setEnabled(gAccessLevel == 0);
}

void frmPastClaims::Form_KeyDown(short& KeyCode, short& Shift)
{
    // The general hot keys come first; the test for Alt+E sees the key code as that call leaves
    // it.
    HandleHotKey(KeyCode, Shift);
    // The export button lies outside the window: its access key is taken
    // here, at once, rather than by the button's own shortcut.
    if (KeyCode == short('E') && Shift == vbAltMask) {
        KeyCode = 0;
        cmdExport_Click();
    }
}

void frmPastClaims::Form_MouseDown(short Button, short, float, float)
{
    // The left button drags the window by its surface, as a caption bar would.
    if (Button == vbLeftButton)
        BeginCaptionDrag();
}

// Moves what depends on the window height and leaves the left edges alone. Qt gives positions in
// pixels, so they are converted to twips before they are passed back.
void frmPastClaims::Form_Resize()
{
    const Geometry g = GeometryFor(ScaleHeight(), gridClaims.Top());
    for (QPushButton* b : {&cmdClose, &cmdClear, &cmdPrint, &cmdClaimDetails, &cmdLabels, &cmdLInv, &cmdInvDrop})
        MoveTwips(b, PixelsToTwips(b->x()), g.buttonTop);
    // The frame stands on the button row: with the buttons at 6870 and a height of 735 its top is
    // 6135.
    MoveTwips(fraDocSel, PixelsToTwips(fraDocSel.x()), g.buttonTop - HeightTwips(fraDocSel));
    // Reads the new top of cmdLabels, so the buttons must have been moved before this line. At the
    // design height this gives 6870 - 420 = 6450.
    MoveTwips(lstLabels, PixelsToTwips(lstLabels.x()), TopTwips(cmdLabels) - HeightTwips(lstLabels));
    MoveTwips(lblBorder, PixelsToTwips(lblBorder.x()), TopTwips(lblBorder), PixelsToTwips(lblBorder.width()),
              g.borderHeight);
    MoveTwips(lblWait, PixelsToTwips(lblWait.x()), g.waitTop);
    MoveTwips(lblPercent, PixelsToTwips(lblPercent.x()), g.waitTop + 200);
}

void frmPastClaims::Form_Unload(short&)
{
    UnhookMouseWheel(&gridClaims);
}

// Watches the two pop-up lists. Loss of focus closes the date-kind list and is passed on to
// lstLabels_LostFocus for the label list; these events still reach the list itself.
bool frmPastClaims::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &lstPulldown && e->type() == QEvent::FocusOut)
        lstPulldown.hide();
    if (watched == &lstLabels) {
        if (e->type() == QEvent::FocusOut) {
            lstLabels_LostFocus();
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            // Return and the Enter key of the number pad are different keys in Qt, and both should
            // choose the label kind.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                short KeyAscii = vbKeyReturn;
                lstLabels_KeyPress(KeyAscii);
                // Stops the key here, so that the list does not handle it a second time.
                return true;
            }
        }
    }
    return Form::eventFilter(watched, e);
}

void frmPastClaims::txtDate_KeyPress(int Index, short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        // The date is put into its final form before the search, because CheckFilters reads the
        // text straight from the box.
        txtDate[Index].SetText(FixDateText(txtDate[Index].Text()));
        DisplayClaims(false);
        return;
    }
    // HandleDateKey sets the key to 0 when it has dealt with it, and only then is its text written
    // back. Any other key goes on to the box as normal typing.
    const QString text = HandleDateKey(txtDate[Index].Text(), KeyAscii);
    if (KeyAscii == 0)
        txtDate[Index].SetText(text);
}

void frmPastClaims::txtDate_LostFocus(int Index)
{
    // Gives the same result as Return when the user leaves the box with Tab or the mouse.
    txtDate[Index].SetText(FixDateText(txtDate[Index].Text()));
}

// Shared by the service code, diagnosis and doctor boxes: Return starts the search, small letters
// become capitals and everything else passes unchanged.
void frmPastClaims::txtServCode_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        DisplayClaims(false);
        return;
    }
    UpperCase(KeyAscii);
}

void frmPastClaims::txtDiagCode_KeyPress(short& KeyAscii)
{
    txtServCode_KeyPress(KeyAscii);
}

void frmPastClaims::txtDoctor_KeyPress(short& KeyAscii)
{
    txtServCode_KeyPress(KeyAscii);
}

void frmPastClaims::txtDoctor_LostFocus()
{
    // Moves the cursor to the front, so that a long entry shows its beginning again.
    txtDoctor.SetSelStart(0);
}

void frmPastClaims::txtClaimType_KeyPress(short& KeyAscii)
{
    // Copied first, since the key must be 0 for the box but is still needed by the picker.
    const short key = KeyAscii;
    KeyAscii = 0;
    if (FormInstance<frmClaimTypes>().Key(txtClaimType, key))
        DisplayClaims(false);
}

void frmPastClaims::txtClaimType_PullDown()
{
    if (FormInstance<frmClaimTypes>().Prepare(txtClaimType, Left() + 15, Top()))
        DisplayClaims(false);
}

// Return searches, plus goes one entry on and minus one back. The flag stepBackToNone does two
// things: it lets minus go from the first entry to no entry, and it swallows all other keys.
void frmPastClaims::StepListEntry(CoolBox& box, short& KeyAscii, bool stepBackToNone)
{
    const short key = KeyAscii;
    // The location and payee boxes take no typing.
    if (stepBackToNone || key == vbKeyReturn || key == kKeyPlus || key == kKeyMinus)
        KeyAscii = 0;
    // Errors from moving through the list are dropped on purpose of the empty handlers below;
    // DisplayClaims reports its own.
    try {
        if (key == vbKeyReturn) {
            DisplayClaims(false);
        } else if (key == kKeyPlus) {
            const int index = box.ListIndex();
            // Stops at the last entry. With three entries -1 goes to 0 and 2 stays at 2; in an
            // empty list -1 is not below -1 and nothing happens.
            if (index < box.ListCount() - 1)
                box.SetListIndex(index < 0 ? 0 : index + 1);
        } else if (key == kKeyMinus) {
            const int index = box.ListIndex();
            // With the flag set index 0 may still step back, to -1; without it the first entry is
            // the end.
            if (stepBackToNone ? index >= 0 : index > 0) {
                if (index == 0) {
                    // No entry selected, the text as it was.
                    const QString text = box.Text();
                    box.SetListIndex(-1);
                    // The text is written back after the selection is gone, since dropping the
                    // selection may change it.
                    box.SetText(text);
                } else {
                    box.SetListIndex(index - 1);
                }
            }
        }
    } catch (const AppError&) {
    } catch (const std::exception&) {
    }
}

void frmPastClaims::FilterBox_Change()
{
    // A list found with other filters must not stay on view. Once it is hidden, further typing
    // skips the work.
    if (gridClaims.isVisible())
        ClearPage();
}

void frmPastClaims::txtStatus_Change()
{
    // The comparison is exact, so the text has to match the entry in the status list letter for
    // letter.
    cmdShowReject.setVisible(txtStatus.Text() == QLatin1String("Rejected"));
}

void frmPastClaims::txtRA_Click()
{
    RunLoader([this] { LoadRAList(); }, "LoadRAList");
}

void frmPastClaims::cmdPulldown_Click()
{
    // The list must be visible before it can take the focus, and it needs the focus because losing
    // it is what closes it.
    lstPulldown.show();
    lstPulldown.raise();
    lstPulldown.setFocus();
}

void frmPastClaims::lstPulldown_Click()
{
    // Moving the focus away from the list triggers the hiding in eventFilter; the DoEvents that
    // follows lets such events finish before the search begins.
    if (txtDate[1].isVisible())
        txtDate[1].SetFocus();
    DoEvents();
    lstPulldown.hide();
    ClearPage();
    // The chosen line stays the current row of the hidden list, where Filters reads it.
    DisplayClaims(false);
}

// --- the search --------------------------------------------------------------------------------

FilterBoxes frmPastClaims::Filters() const
{
    FilterBoxes b;
    b.startDate = txtDate[0].Text();
    b.endDate = txtDate[1].Text();
    b.servCode = txtServCode.Text();
    b.diagCode = txtDiagCode.Text();
    b.doctor = txtDoctor.Text();
    // The Tag holds the SQL condition; the text beside it is for the user.
    b.claimTypeTag = txtClaimType.Tag();
    b.invoice = txtInv.Text();
    b.thirdParty = txtThirdParty.Text();
    b.status = txtStatus.Text();
    b.batch = txtBatchID.Text();
    b.ra = txtRA.Text();
    b.facility = txtFac.Text();
    // Row 1 is "By Billed Date". Row 0 and no selection both mean the service date.
    b.billedDate = lstPulldown.currentRow() == 1;
    return b;
}

// Returns true when the search may go on. Invalid input is shown in a message, and a database
// error counts as a failed check after it has been reported.
bool frmPastClaims::CheckFilters()
{
    try {
        // The check itself knows no database; it asks this function whether a doctor ID exists.
        // The ID is bound as a parameter, so its characters cannot change the SQL.
        const FilterCheck check = CheckFilterTexts(Filters(), [](const QString& id) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID=?"), {id},
                                             dao::dbOpenForwardOnly);
            return !rs->EOF_();
        });
        // Written back before the result is looked at, so the box shows the end date that was
        // checked even if there are problems.
        txtDate[1].SetText(check.endDate);
        if (!check.ok()) {
            MsgBox(check.problems, vbExclamation, QStringLiteral("Error"));
            return false;
        }
        return true;
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return false;
}

// Joins the box texts with two settings and an invoice lookup. It has no handler of its own, so
// database errors go up to DisplayClaims.
QString frmPastClaims::BuildFilterWhere() const
{
    FilterSwitches switches;
    switches.enablePCStatus = SwitchOn("EnablePCStatus");
    switches.optPCNoDoc = SwitchOn("OptPCNoDoc");
    // The namespace has to be named, because inside this method the plain name means the method
    // itself. The return type is written out since the two returns, no value and a number, differ
    // in type.
    return pastclaims::BuildFilterWhere(Filters(), switches, [](const QString& invoiceNum) -> std::optional<long> {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ID from Invoices where InvoiceNum = ?"), {invoiceNum},
                                         dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return std::nullopt;
        return NullToLong(rs->Fields(0));
    });
}

// Runs the whole search. PatOnly chooses which grid is in view afterwards. If nothing is found
// both the claims grid and the totals stay hidden and the hint remains.
void frmPastClaims::DisplayClaims(bool PatOnly)
{
    if (!CheckFilters())
        return;
    // Called on each way out of the search, and in the handlers before the message, so the wait
    // labels do not stand behind it.
    const auto endWait = [this] {
        lblWait.hide();
        lblPercent.hide();
    };
    try {
        WaitCursor wait;
        // Comes after CheckFilters, so refused input leaves the page as that check left it.
        ClearPage();
        lblWait.show();
        lblPercent.show();
        ListPrintArguments a;
        a.where = BuildFilterWhere();
        // The order is kept between searches; a header double-click changes it and the Clear
        // button sets it back.
        a.orderBy = QStringLiteral("Order By ") + sOrderBy;
        a.mode = 2;
        // A search that fails half-way leaves nothing that looks found.
        gridClaims.SetTextMatrix(1, 1, QString());
        ListClaims(a, this);
        // The Account cell of the first row was emptied just before, so text in it means that
        // ListClaims found at least one claim.
        if (!gridClaims.TextMatrix(1, 1).isEmpty()) {
            // Must come before chkPat_Click below, which does nothing for a ticked box while this
            // grid is hidden.
            gridClaims.show();
            const bool full = gAccessLevel == 0;
            for (int k = 0; k < 4; ++k)
                lblTotals[k].setVisible(full);
            gridClaims.setFocus();
            // Applied once by hand for the row that is current after the fill, without waiting for
            // the user to move.
            ApplyClaimDetailsRule();
            if (SwitchOn("PatList"))
                FillPatientGrid();
            // Setting the box from code does not send the clicked signal, so the handler is called
            // directly to swap the grids.
            chkPat.setChecked(PatOnly);
            chkPat_Click();
            if (PatOnly)
                gridPatClaims.setFocus();
        }
        endWait();
    } catch (const AppError& e) {
        endWait();
        ReportError(e, QStringLiteral("DisplayClaims"));
    } catch (const std::exception& e) {
        endWait();
        ReportError(e, QStringLiteral("DisplayClaims"));
    }
}

void frmPastClaims::ClearPage()
{
    gridClaims.hide();
    // Leaves the header and one body row. Only its first cell is emptied here, which is why
    // DisplayClaims blanks the Account cell itself.
    gridClaims.SetRows(2);
    gridClaims.SetTextMatrix(1, 0, QString());
    for (int k = 0; k < 4; ++k)
        lblTotals[k].hide();
}

int frmPastClaims::TotalsLineHeight()
{
    return PixelsToTwips(TextLineHeight(font()));
}

// --- the grids ---------------------------------------------------------------------------------

void frmPastClaims::chkPat_Click()
{
    if (chkPat.isChecked()) {
        // Without claims on view there is nothing to group by patient, so a tick changes no grid.
        if (!gridClaims.isVisible())
            return;
        // Takes over the current height of the claims grid, so the swap does not alter the space
        // used.
        gridPatClaims.Move(gridPatClaims.Left(), gridPatClaims.Top(), gridPatClaims.Width(), gridClaims.Height());
        gridPatClaims.show();
        gridClaims.hide();
    } else {
        gridPatClaims.hide();
        gridClaims.show();
    }
}

// Stores where the press was, because the double-click signal carries no position. The header row
// is 450 twips high, so a press at 300 counts as header and one at 900 does not.
void frmPastClaims::Grid_MouseDown(FlexGrid& grid, float X, float Y)
{
    m_mouseCol = claimlists::ColumnAt(grid, X);
    m_mouseOnHeader = Y <= grid.RowHeight(0);
}

// Sorts by the column that Grid_MouseDown stored. The same column number means different fields in
// the two grids, so the grid decides which table is asked.
void frmPastClaims::Grid_DblClick(FlexGrid& grid)
{
    if (!m_mouseOnHeader)
        return;
    const bool byPatient = &grid == &gridPatClaims;
    const QString field = byPatient ? PatientSortField(m_mouseCol) : ClaimsSortField(m_mouseCol);
    // An empty field marks a column that cannot be sorted, and the present order stays.
    if (field.isEmpty())
        return;
    sOrderBy = claimlists::NextSortOrder(sOrderBy, field);
    // Runs the search again with the new order and comes back to the grid that was double-clicked.
    DisplayClaims(byPatient);
}

void frmPastClaims::gridClaims_RowColChange()
{
    ApplyClaimDetailsRule();
}

void frmPastClaims::ApplyClaimDetailsRule()
{
    // The rule concerns access level 2 with the option on. For everybody else the button is left
    // as it is.
    if (!SwitchOn("BSEdit") || gAccessLevel != 2)
        return;
    const int row = gridClaims.Row();
    // During a fill the current row may be the header or lie outside the grid, so the cell is read
    // only when it exists.
    if (row < 1 || row >= gridClaims.Rows() || gridClaims.Cols() <= kChargeToCol)
        return;
    cmdClaimDetails.setEnabled(ClaimDetailsAllowedFor(gridClaims.TextMatrix(row, kChargeToCol)));
}

// --- buttons -----------------------------------------------------------------------------------

void frmPastClaims::cmdClear_Click()
{
    // Each step gets its own handler, so one that fails does not keep the later ones from running.
    const auto quietly = [](auto step) {
        try {
            step();
        } catch (const AppError&) {
        } catch (const std::exception&) {
        }
    };
    // Unticking brings the claims grid back into view, so it has to come before ClearPage, which
    // hides it.
    quietly([this] {
        if (chkPat.isChecked()) {
            chkPat.setChecked(false);
            chkPat_Click();
        }
    });
    // Runs before the boxes are emptied; their change handler then finds the grid hidden and does
    // nothing.
    quietly([this] { ClearPage(); });
    quietly([this] {
        for (CoolBox* box : {&txtDate[0], &txtDate[1], &txtServCode, &txtDiagCode})
            box->SetText(QString());
    });
    for (CoolBox* box : {&txtDoctor, &txtStatus, &txtFac, &txtThirdParty, &txtBatchID, &txtInv, &txtRA})
        quietly([box] {
            // Entry 0 is the neutral choice in these lists. Boxes that are hidden or have no
            // entries are passed over.
            if (box->isVisible() && box->ListCount() > 0)
                box->SetListIndex(0);
        });
    // Follows the loop that emptied both date boxes, so the start becomes today and the end stays
    // blank.
    quietly([this] { txtDate[0].SetText(FormatShortDate(QVariant(Today()))); });
    sOrderBy = kDefaultOrder;
    quietly([this] { txtDate[0].SetFocus(); });
}

void frmPastClaims::cmdClose_Click()
{
    // The window is only hidden, so the filter texts are still there at the next opening, but
    // without an old list beside them.
    ClearPage();
    Hide();
}

void frmPastClaims::cmdExport_Click()
{
    // No is the default button, so pressing Return by mistake exports nothing.
    if (MsgBox(QStringLiteral("Export Data?"), vbYesNo | vbQuestion | vbDefaultButton2) == vbYes)
        ExportClaimsGrid();
}

void frmPastClaims::ExportClaimsGrid()
{
    // Writes the claims grid even while the by-patient grid is the one on view, with semicolons
    // between the fields.
    ExportGridToChosenFile(gridClaims, QLatin1Char(';'));
}
