/*
 * Builds the claim window and runs its life: layout, loading, activation, clearing and the
 * buttons. The constructor creates the widgets, Form_Load fills lists and makes the remaining
 * entry lines, and Form_Activate adjusts to the current options and places the focus each time the
 * window comes up. Most loading and activation work runs in Step, which drops a failure so that
 * the next part still runs. ClearPage is the one way back to an empty claim and is shared by
 * Clear, Cancel and Back. Positions are in twips.
 */
#include "claims/entry/frmClaim.h"

#include "claims/entry/LineGridGeometry.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/MainTimers.h"
#include "core/MainWindowLink.h"
#include "core/ProgramState.h"
#include "core/frmMOH.h"
#include "core/modHotKeys.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "core/controls/DesignFont.h"
#include "exchange/modPellorand.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"
#include "reference/frmProvider.h"
#include "reference/frmThirdParty.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <vector>

const QString frmClaim::kListSortOrder =
    QStringLiteral("ServiceDate Desc,DoctorID Asc,AcctNum Desc,C.ClaimID Asc,I.ItemID Asc");

namespace {

// The header: a caption above each box.
constexpr int kLabelHeight = 225;
constexpr int kBoxHeight = 315;
// Each separator stands 60 twips below the boxes of the row above it.
constexpr int kRow1 = 120, kRow2 = 720, kRow3 = 1440, kRow4 = 2160;
// For example 720 + 225 + 315 + 60 = 1320 below row 2, and 1440 + 600 = 2040 below row 3.
constexpr int kLine1 = 1320, kLine2 = 2040;
// The frame behind the cells, whose gaps show as grid lines.
constexpr long kButtonShadow = RGB(160, 160, 160);

// Only the exact text "1" means on; any other stored text counts as off.
bool Switch(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key)) == QLatin1String("1");
}

// The small right-pointing triangle of the add-third-party button.
QPixmap TrianglePicture()
{
    QImage image(6, 7, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The columns are 7, 5, 3 and 1 pixels high, which gives a tip at the right. They start one
    // pixel in, so the left edge stays blank.
    for (int x = 0; x < 4; ++x)
        for (int y = x; y < 7 - x; ++y)
            image.setPixel(x + 1, y, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

}  // namespace

// --- layout ----------------------------------------------------------------------------------

frmClaim::frmClaim(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmClaim"));
    SetBorderStyle(vbBSNone);
    SetClientSize(kWidth, kHeight);
    // Lets the form see keys before the focused box does, which the hot keys and the card reader's
    // "%" depend on.
    SetKeyPreview(true);

    tabClaims.Move(120, 540, kPageWidth, 5700);
    QWidget* entry = tabClaims.AddTab(QStringLiteral("&New Claim"));
    tabClaims.AddTab(QStringLiteral("P&ending Claims"));
    tabClaims.AddTab(QStringLiteral("&Outstanding Claims"));
    tabClaims.AddTab(QStringLiteral("Re&jected Claims"));
    // Comes before the connecting calls, because the header boxes are null pointers until it has
    // created them.
    BuildHeader(entry);
    ConnectPatientAndClaimBoxes();
    ConnectHeaderBoxes();
    BuildGrid(entry);
    BuildPrintServiceButton(entry);
    BuildLists();

    struct ButtonPlace {
        QAbstractButton* button;
        const char* name;
        int left, width;
    };
    const ButtonPlace buttons[] = {
        {&cmdBack, "cmdBack", 120, 1140},          {&cmdHelp, "cmdHelp", 1320, 495},
        {&chkSaveAsPaid, "chkSaveAsPaid", 2100, 1320}, {&cmdPrintClaim, "cmdPrintClaim", 3480, 1320},
        {&cmdSave, "cmdSave", 4860, 1140},          {&cmdClear, "cmdClear", 6060, 1080},
        {&cmdCancel, "cmdCancel", kWidth - 120 - 1080, 1080},
    };
    for (const ButtonPlace& b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.name));
        // chkSaveAsPaid is a check box and has no auto-default setting, so the cast skips it.
        if (auto* push = qobject_cast<QPushButton*>(b.button))
            push->setAutoDefault(false);
        MoveTwips(b.button, b.left, 6660, b.width, 375);
    }
    lblClaimStatus.setObjectName(QStringLiteral("lblClaimStatus"));
    lblClaimStatus.setAlignment(Qt::AlignCenter);
    MoveTwips(lblClaimStatus, 120, 6315, kPageWidth, 255);
    // Form_Activate shows the button again when the ClearClaim option is on.
    cmdBack.hide();
    cmdBack.setEnabled(false);
    chkSaveAsPaid.hide();
    SetCancelButton(&cmdBack);

    connect(&cmdBack, &QPushButton::clicked, this, &frmClaim::cmdBack_Click);
    connect(&cmdHelp, &QPushButton::clicked, this, &frmClaim::cmdHelp_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmClaim::cmdClear_Click);
    connect(&cmdSave, &QPushButton::clicked, this, &frmClaim::cmdSave_Click);
    connect(&cmdPrintClaim, &QPushButton::clicked, this, &frmClaim::cmdPrintClaim_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmClaim::cmdCancel_Click);
    connect(&chkSaveAsPaid, &QCheckBox::clicked, this, &frmClaim::chkSaveAsPaid_Click);
    connect(&Timer1, &ClockTimer::timeout, this, &frmClaim::Timer1_Timer);
    DrawTitleBand(this, QStringLiteral("Claims"));
}

frmClaim::~frmClaim() = default;

void frmClaim::BuildHeader(QWidget* page)
{
    // The table holds the addresses of the pointer members, so the loop below can create each
    // widget and store it in its member.
    struct BoxPlace {
        CoolBox** box;
        QLabel** label;
        const char* name;
        const char* labelName;
        const char* caption;
        int maxLength;
        int left, top, width;
    };
    // txtSLI and txtThirdParty share the same place in row 3, so only one of them should be
    // visible at a time.
    const BoxPlace boxes[] = {
        {&txtPatientID, &lblPatientID, "txtPatientID", "lblPatientID", "Patient &ID", 10, 120, kRow1, 1200},
        {&txtHealthNum, &lblHealthNum, "txtHealthNum", "lblHealthNum", "&Health Card Number", 12, 1440, kRow1, 1560},
        {&txtVerCode, &lblVerCode, "txtVerCode", "lblVerCode", "&Version", 2, 3120, kRow1, 600},
        {&txtFName, &lblFName, "txtFName", "lblFName", "Patient &First Name", 0, kNameSlot1Left, kRow1, 1800},
        {&txtLName, &lblLName, "txtLName", "lblLName", "Patient &Last Name", 0, kNameSlot2Left, kRow1, 1800},
        {&txtDOB, &lblDOB, "txtDOB", "lblDOB", "Date of Birth", 0, 120, kRow2, 1200},
        {&txtProvCode, &lblProvCode, "txtProvCode", "lblProvCode", "Province Code", 2, 1800, kRow2, 1080},
        {&txtSex, &lblSex, "txtSex", "lblSex", "Se&x", 1, 3000, kRow2, 480},
        {&txtRefDoc, &lblRefDoc, "txtRefDoc", "lblRefDoc", "Referred B&y", 0, 3600, kRow2, 2400},
        {&txtPlacer, &lblPlacer, "txtPlacer", "lblPlacer", "Placer ID", 0, 6120, kRow2, 1800},
        {&txtDoctor, &lblDoctor, "txtDoctor", "lblDoctor", "&Doctor", 8, 120, kRow3, 1200},
        {&txtPayProg, &lblPayProg, "txtPayProg", "lblPayProg", "Cl&aim Type", 0, 1440, kRow3, 1560},
        {&txtSLI, &lblSLI, "txtSLI", "lblSLI", "Location / SLI", 0, 3120, kRow3, 1080},
        {&txtThirdParty, &lblThirdParty, "txtThirdParty", "lblThirdParty", "Which Third Party", 0, 3120, kRow3, 2040},
        {&txtRegNum, &lblRegNum, "txtRegNum", "lblRegNum", "Private Insurance Number", 30, 5520, kRow3, 2400},
        {&txtFacility, &lblFacility, "txtFacility", "lblFacility", "Facili&ty / Master #", 4, 120, kRow4, 1200},
        {&txtAdmit, &lblAdmit, "txtAdmit", "lblAdmit", "Admit Date", 0, 1800, kRow4, 1200},
        {&txtRefLab, &lblRefLab, "txtRefLab", "lblRefLab", "Referrin&g Lab.", 4, 3120, kRow4, 1080},
        {&txtReview, &lblReview, "txtReview", "lblReview", "&Manual Review", 3, 4320, kRow4, 1200},
    };
    // Captions are at least 1500 wide, so that one above a narrow box such as txtSex, 480 wide, is
    // not cut to the box. The buddy link makes the caption's Alt letter move the focus to the box.
    for (const BoxPlace& b : boxes) {
        *b.label = new QLabel(QString::fromLatin1(b.caption), page);
        (*b.label)->setObjectName(QString::fromLatin1(b.labelName));
        MoveTwips(*b.label, b.left, b.top, std::max(b.width, 1500), kLabelHeight);
        *b.box = new CoolBox(page, QString::fromLatin1(b.name));
        (*b.box)->Move(b.left, b.top + kLabelHeight, b.width, kBoxHeight);
        (*b.box)->SetMaxLength(b.maxLength);
        (*b.label)->setBuddy((*b.box)->textBox());
    }
    // The age stands right of the birth date's caption, as wide as "Age:149",
    // so the row's next boxes leave it room.
    lblAge = new QLabel(page);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    lblAge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Narrows the caption from the loop's 1500 to 960, so it ends at 1080 where the age begins.
    // The age ends at 1680, short of the province box at 1800.
    MoveTwips(lblDOB, 120, kRow2, 960, kLabelHeight);
    MoveTwips(lblAge, 1080, kRow2, 600, kLabelHeight);
    picInvalid = new QWidget(page);
    picInvalid->setObjectName(QStringLiteral("picInvalid"));
    // A red bar exactly as wide as the health number box and touching its lower edge: 120 + 225 +
    // 315 = 660.
    MoveTwips(picInvalid, 1440, kRow1 + kLabelHeight + kBoxHeight, 1560, 30);
    SetWidgetBackColor(*picInvalid, RGB(255, 0, 0));
    picInvalid->hide();

    struct ListBox {
        CoolBox* box;
        int widthDropdown;  // twips the open list is wider than the box
        bool pullDown;
    };
    const ListBox lists[] = {
        {txtProvCode, 2500, true}, {txtRefDoc, 4000, true},    {txtPlacer, 0, true},    {txtDoctor, 4000, true},
        {txtPayProg, 0, true},     {txtThirdParty, 2500, true}, {txtFacility, 2500, true}, {txtReview, 0, true},
    };
    for (const ListBox& l : lists) {
        l.box->SetHasDropDown(true);
        l.box->SetHasPullDown(l.pullDown);
        // What is passed on is the table's figure less the box's own width: 2500 - 1080 = 1420 for
        // txtProvCode. A figure of 0 leaves the box's setting alone.
        if (l.widthDropdown > 0)
            l.box->SetWidthDropdown(std::max(0, l.widthDropdown - l.box->Width()));
    }
    txtPayProg->SetLocked(true);
    txtReview->SetLocked(true);
    // These belong to particular claims or options and stay hidden at first, each caption together
    // with its box.
    for (QWidget* hidden : std::initializer_list<QWidget*>{txtPlacer, lblPlacer, txtThirdParty, lblThirdParty,
                                                           txtRegNum, lblRegNum})
        hidden->hide();

    cmdAddThirdParty = new QPushButton(page);
    cmdAddThirdParty->setObjectName(QStringLiteral("cmdAddThirdParty"));
    cmdAddThirdParty->setAutoDefault(false);
    cmdAddThirdParty->setIcon(TrianglePicture());
    // Starts 30 right of the third-party box, at 5190, and ends at 5445, before txtRegNum at 5520.
    MoveTwips(cmdAddThirdParty, 3120 + 2040 + 30, kRow3 + kLabelHeight, 255, kBoxHeight);
    cmdAddThirdParty->hide();
    Command2 = new QPushButton(QStringLiteral("Pellorand[F2]"), page);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Command2->setFont(DesignFont(QStringLiteral("Arial"), 6.75));
    Command2->setIcon(PellorandPicture());
    // At the end of the last row, inside the page, whichever boxes row 3 shows.
    MoveTwips(Command2, kNameSlot2Left + 1800 - 1200, kRow4 + kLabelHeight, 1200, kBoxHeight);
    // The button is created after all the boxes and would otherwise come after them in the tab
    // order. These calls put it between the insurance number and the facility.
    QWidget::setTabOrder(txtRegNum->textBox(), Command2);
    QWidget::setTabOrder(Command2, txtFacility->textBox());
    for (int i = 0; i < 2; ++i) {
        auto* help = Command1.Add(i, new QPushButton(QStringLiteral("?"), page));
        help->setObjectName(QStringLiteral("Command1"));
        help->setAutoDefault(false);
        // Keeps the focus in the box being filled when "?" is clicked, and takes the button out of
        // the tab order.
        help->setFocusPolicy(Qt::NoFocus);
    }
    MoveTwips(Command1[0], 120 + 1200 + 30, kRow4 + kLabelHeight, 255, kBoxHeight);
    MoveTwips(Command1[1], 3120 + 1080 + 30, kRow3 + kLabelHeight, 255, kBoxHeight);

    // Two sunken separators, each a dark line over a light one.
    const int lineTops[] = {kLine1, kLine1 + 15, kLine2, kLine2 + 15};
    // The array counts from 1 and lineTops from 0. Odd lines are dark and even ones light, each
    // pair 15 twips apart, which is one pixel.
    for (int i = 1; i <= 4; ++i) {
        auto* line = Line.Add(i, new QFrame(page));
        line->setObjectName(QStringLiteral("Line"));
        MoveTwips(line, 120, lineTops[i - 1], kPageWidth - 360, 15);
        SetWidgetBackColor(*line, i % 2 ? kButtonShadow : vbWhite);
    }

    // Never placed or shown here: the two boxes only carry the claim and account numbers as text.
    txtClaimID = new CoolBox(page, QStringLiteral("txtClaimID"));
    txtAcctNum = new CoolBox(page, QStringLiteral("txtAcctNum"));
    txtClaimID->SetVisible(false);
    txtAcctNum->SetVisible(false);

    // Uses pressed, not clicked, so the handler runs as the button goes down.
    connect(cmdAddThirdParty, &QPushButton::pressed, this, &frmClaim::cmdAddThirdParty_MouseDown);
    connect(Command2, &QPushButton::clicked, this, &frmClaim::Command2_Click);
    for (int i = 0; i < 2; ++i)
        connect(&Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    // Entering any of these boxes closes a pick list that was left open over the page.
    for (CoolBox* box : {txtPatientID, txtHealthNum, txtVerCode, txtDOB, txtSex, txtPayProg, txtRefDoc, txtRefLab,
                         txtAdmit, txtFacility, txtAcctNum})
        connect(box, &CoolBox::GotFocus, this, &frmClaim::HeaderBox_GotFocus);
}

// --- loading -----------------------------------------------------------------------------------

namespace {

// Each step on its own: a missing control or a list that cannot be filled
// never keeps the window from loading or showing.
template <class F>
void Step(F&& fn)
{
    // A failure abandons the rest of its own step only, so work that must happen regardless needs
    // a step of its own. Exceptions not derived from std::exception still get through.
    try {
        fn();
    } catch (const std::exception&) {
    }
}

}  // namespace

void frmClaim::Form_Load()
{
    // There may be no primary screen, and then the window is left where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
    Step([this] {
        // Form_Unload undoes this for the same three grids; a grid added here must be added there
        // too.
        for (FlexGrid* grid : {gridPending, gridOutstanding, gridRejected})
            HookMouseWheel(grid);
    });
    Step([this] {
        const QPixmap arrow = QPixmap::fromImage(gDropDownPicture);
        for (CoolBox* box : {txtDoctor, txtDoctor1, txtDoctor2, txtDoctor3, txtClaimType1, txtClaimType2,
                             txtClaimType3, txtPayProg, txtThirdParty, &txtServiceCode[0], &txtDiagCode[0],
                             &txtServiceDate[0], txtProvCode, txtRefDoc, txtFacility, txtReview, txtPlacer})
            box->SetPicture(arrow);
    });
    Step([this] { SetUpGrid(); });
    Step([this] { ShowPrintServiceButton(); });
    Step([this] {
        // Lines 1 on are copies of line 0, one row below the other.
        iLineCount = short(lVisibleRows);
        for (int line = 1; line < lVisibleRows; ++line) {
            CreateLineCells(line);
            PlaceLine(line, line);
            ShowLine(line, true);
        }
        LayoutLineGrid(kGridFrameWidth);
    });
    Step([this] { SetUpListGrids(); });
    Step([this] {
        SetListTabStops(lstDiagCodes, 20);
        SetListTabStops(lstDiagCodesSub, 20);
        SetListTabStops(lstServiceCodesSub, 25);
        SetListTabStops(lstQuickCodes, QList<int>{38, 114, 140});
        for (QWidget* w : std::initializer_list<QWidget*>{lstQuickCodes, lstServiceCodeDirect, lstDiagCodes,
                                                          lstDiagCodesSub, lstServiceCodesSub}) {
            // An item list paints its background with the Base colour, which is why the palette is
            // changed and not the widget's back colour.
            QPalette palette = w->palette();
            palette.setColor(QPalette::Base, VbColorToQColor(gFocusColor));
            w->setPalette(palette);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{fraServCode, lblServCodeBack, lblServCode})
            SetWidgetBackColor(*w, gFocusColor);
        MoveTwips(fraServCode, fraServCode->x() * kTwipsPerPixel, fraServCode->y() * kTwipsPerPixel, 6000,
                  HeightTwips(*fraServCode));
        MoveTwips(lblServCodeBack, LeftTwips(*lblServCodeBack), TopTwips(*lblServCodeBack), 6000,
                  HeightTwips(*lblServCodeBack));
        // Taking the left offset off twice leaves the same margin on both sides of the 6000 wide
        // panel.
        MoveTwips(lblServCode, LeftTwips(*lblServCode), TopTwips(*lblServCode), 6000 - 2 * LeftTwips(*lblServCode),
                  HeightTwips(*lblServCode));
    });
    // Each list is loaded in its own step, so one that fails leaves the others filled. An empty
    // provider list is noticed later, in Form_Activate.
    Step([this] { LoadDoctors(); });
    Step([this] { LoadThirdParty(); });
    Step([this] { LoadProvinces(); });
    Step([this] { LoadDefaultQuickCode(); });
    Step([this] { LoadDoctorsOther(); });
    Step([this] { LoadFacility(); });
    Step([this] {
        // The order sets the list indexes, and ClearPage goes back to index 0, which is "HCP - P".
        for (const char* type : {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"})
            txtPayProg->AddItem(QString::fromLatin1(type));
        txtPayProg->SetLocked(true);
        LoadPlacerIDs();
    });
    Step([this] {
        txtReview->AddItem(QStringLiteral("Yes"));
        txtReview->AddItem(QStringLiteral("No"));
        txtReview->SetLocked(true);
    });
    Step([this] {
        // The save's buttons are the last stops of the tab order.
        QWidget* last = this;
        // The focus chain is a ring, so its last widget is the one whose successor is the form
        // itself.
        while (last->nextInFocusChain() != this)
            last = last->nextInFocusChain();
        for (QWidget* w : std::initializer_list<QWidget*>{&chkSaveAsPaid, &cmdPrintClaim, &cmdSave, &cmdClear,
                                                          &cmdCancel}) {
            // A widget cannot be placed after itself. If cmdCancel already ends the chain, the
            // other buttons are put behind it and it then moves behind cmdClear.
            if (w == last)
                continue;
            QWidget::setTabOrder(last, w);
            last = w;
        }
    });
    lNameSlot1Left = kNameSlot1Left;
    lNameSlot2Left = kNameSlot2Left;
    Timer1.setInterval(1000);
    // The interval is set but the timer stays off until it is enabled elsewhere.
    Timer1.setEnabled(false);
    tabClaims.SetTab(tabEntry);
    Step([this] { tabClaims_Click(); });
}

void frmClaim::Timer1_Timer()
{
    // Raised for as long as the import handler runs. The small struct lowers it again on every way
    // out, exceptions included.
    InspectLoadBar = true;
    struct Lowered {
        bool& flag;
        ~Lowered() { flag = false; }
    } lowered{InspectLoadBar};
    // With no main window loaded, or one without timers, the tick does nothing.
    MainWindowLink* main = LoadedMainWindow();
    if (MainTimers* timers = main ? main->Timers() : nullptr)
        timers->tmrHL7AutoC_Timer();
}

void frmClaim::SetUpListGrids()
{
    struct Columns {
        FlexGrid* grid;
        std::vector<int> widths;
    };
    // The length of each list is also the grid's column count: 10, 12 and 13. A column added to a
    // grid needs its width at the matching position here.
    const Columns lists[] = {
        {gridPending, {450, kAccountWidth, 630, 1500, kChargeToWidth, kServiceWidth, kDiagWidth, 390, 840, 1100}},
        {gridOutstanding,
         {450, 1200, kAccountWidth, 630, 1500, kChargeToWidth, kServiceWidth, kDiagWidth, 390, 840, 840, 1100}},
        {gridRejected,
         {450, 1200, kAccountWidth, 630, 1500, kChargeToWidth, kServiceWidth, kDiagWidth, 390, 840, 840, 1100, 1200}},
    };
    for (const Columns& l : lists) {
        FlexGrid& g = *l.grid;
        g.SetBackColor(gFieldColor);
        g.SetBackColorBkg(vbButtonFace);
        g.SetBackColorSel(gSelectColor);
        g.SetForeColorSel(vbBlack);
        g.SetBackColorFixed(gHeaderColor);
        g.SetGridLinesFixed(0);
        g.SetFocusRect(0);
        g.SetHighLight(flexHighlightAlways);
        g.SetSelectionMode(flexSelectionByRow);
        // Set before the widths, which address columns by index.
        g.SetCols(int(l.widths.size()));
        g.SetRowHeight(0, 500);
        for (int c = 0; c < int(l.widths.size()); ++c)
            g.SetColWidth(c, l.widths[c]);
    }
    for (QLabel* border : lblGridBorder)
        SetWidgetBackColor(*border, gFieldColor);
    // All three lists start in the same order, but each has its own text so that they can be
    // sorted separately.
    sPendingOrder = sOutstandingOrder = sRejectedOrder = kListSortOrder;
}

// --- activation -----------------------------------------------------------------------------

void frmClaim::Form_Activate()
{
    // The refusal is not one of the steps that may fail quietly.
    if (!CheckWindowAccess(this))
        return;
    Step([this] { DrawTitleBand(this, QStringLiteral("Claims")); });
    Step([this] { ShowPrintServiceButton(); });
    Step([this] {
        const bool back = Switch("ClearClaim");
        cmdBack.setVisible(back);
        // The help button moves into the place of the hidden back button, so no gap is left at
        // 120.
        MoveTwips(cmdHelp, back ? 1320 : 120, TopTwips(cmdHelp));
    });
    Step([this] {
        if (tabClaims.Tab() == tabEntry)
            ApplyNameOrder();
    });
    // Claims cannot be entered without a provider, so the window hides, explains and opens the
    // provider form. The return also leaves gLastActiveForm unchanged.
    if (txtDoctor->ListCount() == 0) {
        Hide();
        MsgBox(QStringLiteral("Please enter at least one provider\r\nbefore making claims."), vbInformation,
               QStringLiteral("Claims"));
        Step([] { FormInstance<frmProvider>().Show(); });
        return;
    }
    Step([this] { KeepFormOnScreen(this); });
    if (gAccessLevel == 0 || gAccessLevel == 2)
        Step([this] { ApplyOutstandingRowRule(); });
    Step([this] {
        if (tabClaims.Tab() != tabEntry)
            return;
        // The branches from here on are in order of priority and the first that applies places the
        // focus. A patient handed over comes first, then a requested box, then an empty patient
        // box, then the options, and last the current line.
        if (bDoClaimDefaultsOnActivate) {
            // The patient form handed a patient over; the defaults place the focus.
            bDoClaimDefaultsOnActivate = false;
            ClaimDefaults();
        } else if (iActivateFocus != 0) {
            (iActivateFocus == 1 ? txtDoctor : txtRefDoc)->SetFocus();
            // Used once: 1 means the doctor and any other value but 0 the referring doctor.
            // Clearing it gives the next activation the normal choice.
            iActivateFocus = 0;
        } else if (txtPatientID->Text().isEmpty() && !txtPatientID->isHidden()) {
            txtPatientID->SetFocus();
        } else if (gOptions[13]) {
            txtDoctor->SetFocus();
        } else if (gOptions[1]) {
            txtAdmit->SetFocus();
        } else if (txtServiceCode.Contains(iCurrentLine)) {
            CoolBox& code = txtServiceCode[iCurrentLine];
            CoolBox& diag = txtDiagCode[iCurrentLine];
            // A line that has no code yet gets the focus in its code cell, otherwise in its
            // diagnosis cell. A hidden cell is passed over and the focus stays where it was.
            if (code.Text().isEmpty()) {
                if (!code.isHidden())
                    code.SetFocus();
            } else if (!diag.isHidden()) {
                diag.SetFocus();
            }
        }
    });
    Step([this] { TakeOverPatientFormPatient(); });
    gLastActiveForm = 1;
}

void frmClaim::ApplyNameOrder()
{
    // Option 7 puts the last name in the left slot. Only the horizontal places swap; each caption
    // and box keeps its top.
    const bool lastFirst = gOptions[7];
    const auto place = [](QLabel* label, CoolBox* box, long left) {
        MoveTwips(label, int(left), TopTwips(*label));
        box->Move(int(left), box->Top());
    };
    place(lastFirst ? lblLName : lblFName, lastFirst ? txtLName : txtFName, lNameSlot1Left);
    place(lastFirst ? lblFName : lblLName, lastFirst ? txtFName : txtLName, lNameSlot2Left);
    QWidget* a = (lastFirst ? txtLName : txtFName)->textBox();
    QWidget* b = (lastFirst ? txtFName : txtLName)->textBox();
    // The three calls chain version, left name, right name and birth date, so Tab follows the
    // order seen on screen.
    QWidget::setTabOrder(txtVerCode->textBox(), a);
    QWidget::setTabOrder(a, b);
    QWidget::setTabOrder(b, txtDOB->textBox());
}

// --- window events ------------------------------------------------------------------------

void frmClaim::Form_Click()
{
    HidePickLists();
}

void frmClaim::Form_KeyDown(short& KeyCode, short& Shift)
{
    HandleHotKey(KeyCode, Shift);
}

void frmClaim::Form_KeyPress(short& KeyAscii)
{
    // A card reader's text begins with "%": the rest goes to the swipe window.
    if (KeyAscii == '%') {
        // Setting the key to 0 keeps the "%" itself from being typed into the focused box.
        KeyAscii = 0;
        StartCardSwipe();
    }
}

void frmClaim::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    // drawRect draws its right and bottom lines at the given width and height, so one less keeps
    // them inside the window. The window has no border of its own.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void frmClaim::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    // The close box only hides the window: the typed claim stays for next time.
    if (UnloadMode == vbFormControlMenu) {
        // Cancel keeps the form loaded. Unloading for any other reason goes ahead and reaches
        // Form_Unload.
        Cancel = 1;
        Hide();
    }
}

void frmClaim::Form_Unload(short&)
{
    for (FlexGrid* grid : {gridPending, gridOutstanding, gridRejected})
        UnhookMouseWheel(grid);
}

// --- clearing -------------------------------------------------------------------------------

bool frmClaim::IsScreenEmpty() const
{
    // Only these four patient boxes decide. A chosen doctor or a typed service line alone still
    // counts as empty.
    return txtHealthNum->Text().isEmpty() && txtFName->Text().isEmpty() && txtLName->Text().isEmpty() &&
           txtPatientID->Text().isEmpty();
}

// Empties the whole entry page and drops the state kept about the last claim. sLastAcctNum is left
// alone on purpose of cmdBack_Click, which clears the page and then looks that account up.
void frmClaim::ClearPage()
{
    bPatientShown = false;
    bFacilityFromPatient = false;
    chkSaveAsPaid.hide();
    chkSaveAsPaid.setChecked(false);
    for (CoolBox* box : {txtPatientID, txtHealthNum, txtVerCode, txtFName, txtLName, txtDOB, txtSex, txtProvCode,
                         txtRefDoc})
        box->SetText(QString());
    // Without the option the placer stays as it is and carries over to the next claim.
    if (Switch("AccToPlacer")) {
        txtPlacer->SetText(QString());
        txtPlacer->DoCloseUp();
    }
    txtDoctor->SetText(QString());
    // The selection goes back to the first entry, and only then is the text emptied, so the box
    // ends up blank.
    if (txtPayProg->ListCount() > 0)
        txtPayProg->SetListIndex(0);
    txtPayProg->SetText(QString());
    txtThirdParty->SetText(QString());
    txtThirdParty->hide();
    lblThirdParty->hide();
    cmdAddThirdParty->hide();
    txtRegNum->SetText(QString());
    txtRegNum->hide();
    lblRegNum->hide();
    for (CoolBox* box : {txtFacility, txtAdmit, txtRefLab, txtReview, txtAcctNum, txtClaimID, txtSLI})
        box->SetText(QString());
    // The stored copy of the claim goes together with its items, so nothing of it can be taken for
    // part of the next claim.
    claimAsLoaded.reset();
    m_storedItems.clear();
    // A claim or patient shown before may have left these boxes locked.
    LockPatientFields(false);

    // The lines: the first rows emptied, the others gone, no scroll bar.
    for (short line = 0; line < lVisibleRows; ++line)
        ClearLine(line);
    lblFeeTotal->clear();
    // Scrolls to the top before the extra lines go, so that the rows on screen are lines that
    // remain.
    ScrollGrid(0);
    // Works from the highest index down, so the remaining lines always stay numbered without gaps.
    // With 10 lines and 8 visible rows, 9 and then 8 are destroyed.
    for (int line = iLineCount - 1; line >= lVisibleRows; --line)
        DestroyLineCells(line);
    iLineCount = short(lVisibleRows);
    // The cells get the bar's width back, and the layout runs only if the bar was showing.
    if (!FlatScrollBar1->isHidden()) {
        FlatScrollBar1->hide();
        LayoutLineGrid(kGridFrameWidth);
    }
    {
        // Keeps the bar's change signals from reaching a handler while it is being reset; the grid
        // was already scrolled above.
        const QSignalBlocker quiet(FlatScrollBar1);
        FlatScrollBar1->setMaximum(0);
        FlatScrollBar1->setValue(0);
    }
    Caller = 0;
    iActivateFocus = 0;
    bOver70Done = false;
    m_over70Lines.clear();
}

void frmClaim::LockPatientFields(bool locked)
{
    for (CoolBox* box : {txtPatientID, txtHealthNum, txtVerCode, txtFName, txtLName, txtDOB, txtProvCode, txtSex})
        box->SetLocked(locked);
    // The province box also has a list to choose from, which has to be locked separately from its
    // text.
    txtProvCode->SetLockList(locked);
}

void frmClaim::HidePickLists()
{
    for (QWidget* w : std::initializer_list<QWidget*>{lstQuickCodes, lstServiceCodeDirect, lstDiagCodes,
                                                      lstDiagCodesSub, lstServiceCodesSub, fraServCode})
        w->hide();
}

void frmClaim::HeaderBox_GotFocus()
{
    HidePickLists();
}

// --- buttons -------------------------------------------------------------------------------------

void frmClaim::cmdClear_Click()
{
    ClearPage();
    if (!txtPatientID->isHidden())
        txtPatientID->SetFocus();
}

void frmClaim::cmdCancel_Click()
{
    // Unlike the close box, which keeps the typed claim, Cancel empties the page before hiding the
    // window.
    ClearPage();
    for (QLabel* total : {lblTotalFeePending, lblTotalFeeOutstanding, lblTotalFeeRejected})
        total->clear();
    Hide();
}

void frmClaim::cmdBack_Click()
{
    if (sLastAcctNum.isEmpty())
        return;
    // The page is cleared first, so nothing of the current claim mixes with the one being fetched.
    ClearPage();
    LookupByAccountNumber(sLastAcctNum, QString());
    // Going back works once; the button stays off until it is enabled again elsewhere.
    cmdBack.setEnabled(false);
    txtPatientID->SetFocus();
}

void frmClaim::cmdHelp_Click()
{
    FormInstance<frmMOH>().Tabs.SetTab(frmMOH::tabShortcuts);
}

void frmClaim::Command1_Click(int Index)
{
    // Index 0 is the "?" beside the facility box, index 1 the one beside the location box.
    FormInstance<frmMOH>().Tabs.SetTab(Index == 0 ? frmMOH::tabMaster : frmMOH::tabLocation);
}

void frmClaim::chkSaveAsPaid_Click()
{
    // Ticking the box moves on to Save, while clearing it leaves the focus alone.
    if (chkSaveAsPaid.isChecked())
        cmdSave.setFocus();
}

void frmClaim::Command2_Click()
{
    double patient = PatientNumberOfText(txtPatientID->Text());
    OpenPellorand(patient);
}

void frmClaim::cmdAddThirdParty_MouseDown()
{
    try {
        // The focus moves to the box before the modal window opens, so that entry can go on there
        // once it closes.
        txtThirdParty->SetFocus();
        FormInstance<frmThirdParty>().Show(vbModal);
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// The claim window on a tab (the main window's icons, heading and menu action).
void ShowClaimsTab(int tab)
{
    frmClaim& f = FormInstance<frmClaim>();
    // Show comes first because loading the form selects the entry tab, which would undo an earlier
    // choice. If the form did not load, the tab is left alone.
    f.Show();
    if (f.Loaded())
        f.tabClaims.SetTab(tab);
}
