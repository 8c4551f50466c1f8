/*
 * Runs the appointment book window, a tab strip with a daily page of one column per provider, a
 * weekly page of one sheet per day, a monthly page and a search page. The date box txtDate and the
 * provider list sDoctorList are the shared state: LoadDoctorColumns turns the list into columns
 * and LoadFullDay hands the date to them and has them load. ArrangeTab lays out the shown page,
 * while bTabArranged remembers which others are stale. The grid globals for slots, row height and
 * visible hours must be set before hours and columns are placed. Sheet events return here for
 * menus, billing, drags and focus.
 */
#include "appointments/book/frmAppBook.h"

#include "appointments/book/AppDetailsLink.h"
#include "appointments/book/BookProviders.h"
#include "appointments/book/BookRules.h"
#include "appointments/controls/SheetDrag.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modHotKeys.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "exchange/modPellorand.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "claims/entry/frmClaim.h"
#include "patients/frmPatients.h"
#include "reference/frmAppDoctors.h"
#include "reference/frmProvider.h"
#include "submission/FrmCheckHealth.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Form_Load reads the start and end hours from this settings section and SaveHourRange writes them
// there, so both must go on using the same name.
const QString kSection = QStringLiteral("Appointment");

// The layout boxes are in twips, and their numbers are narrowed to int on the way to the widget.
void Place(QWidget* w, const LayoutBox& b)
{
    MoveTwips(w, int(b.left), int(b.top), int(b.width), int(b.height));
}

// A database Null becomes an empty string, so a caller such as BillAppointment can test isEmpty()
// for Null and for empty text alike.
QString Text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// An am/pm box left empty gets its word.
void FillAmPm(CoolBox& box, const QString& word)
{
    if (box.Text().isEmpty())
        box.SetText(word);
}

}  // namespace

// The order of the Build calls fixes the tab numbers tested elsewhere: 0 daily, 1 weekly, 2
// monthly, 3 find. Click is connected last because tabAppBook_Click reaches into fraDaily,
// fraWeekly and fraFind at once, so the pages have to exist by then.
frmAppBook::frmAppBook(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppBook"));
    SetCaption(QStringLiteral(
        "Appointment Book [Right Click on a Patient's Appointment For Options],     F5 - Return to Appointment Book"));
    setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    SetKeyPreview(true);
    SetClientSize(9735, 7655);
    BuildDailyPage();
    BuildWeeklyPage();
    BuildMonthlyPage();
    BuildFindPage();
    connect(&tabAppBook, &TabStrip::Click, this, [this](short) { tabAppBook_Click(); });
}

frmAppBook::~frmAppBook() = default;

// Creates the daily widgets with just element 0 of the hour, heading and sheet arrays;
// LoadTimeSlots adds hours 1 to 23 and LoadDoctorColumns the further columns. Sheet and hour
// handlers are attached to the whole control array and get the element's index as their first
// argument.
void frmAppBook::BuildDailyPage()
{
    pageDaily = tabAppBook.AddTab(QStringLiteral("Daily"));
    lblDailyBorder = new QLabel(pageDaily);
    lblDailyBorder->setObjectName(QStringLiteral("lblDailyBorder"));
    lblDailyBorder->setFrameShape(QFrame::Box);
    lblDailyBorder->setAutoFillBackground(true);
    fraDoctorNames = new QWidget(pageDaily);
    fraDoctorNames->setObjectName(QStringLiteral("fraDoctorNames"));
    fraDoctorNames->setAutoFillBackground(true);
    lblDoctorNamePad = new QLabel(QStringLiteral("Time"), fraDoctorNames);
    lblDoctorNamePad->setObjectName(QStringLiteral("lblDoctorNamePad"));
    lblDoctorNamePad->setAlignment(Qt::AlignCenter);
    lblDoctorNamePad->setAutoFillBackground(true);
    NewHeading(0);
    fraDaily = new QWidget(pageDaily);
    fraDaily->setObjectName(QStringLiteral("fraDaily"));
    fraDaily->setAutoFillBackground(true);
    fraTime = new QWidget(fraDaily);
    fraTime->setObjectName(QStringLiteral("fraTime"));
    fraTime->setAutoFillBackground(true);
    lblHour.Add(0, new CoolHour(fraTime, QStringLiteral("lblHour")));
    fraApp.Add(0, new CoolSheet(fraDaily, QStringLiteral("fraApp")));
    lblDrag = new QLabel(fraDaily);
    lblDrag->setObjectName(QStringLiteral("lblDrag"));
    lblDrag->hide();
    vsDaily = new QScrollBar(Qt::Vertical, pageDaily);
    vsDaily->setObjectName(QStringLiteral("vsDaily"));
    // Qt sends valueChanged when the value really changes, so code that needs the page
    // repositioned at an unchanged value has to call vsDaily_Change itself, as SetupDailyView
    // does.
    connect(vsDaily, &QScrollBar::valueChanged, this, [this](int) { vsDaily_Change(); });

    fraDailySide = new QWidget(pageDaily);
    fraDailySide->setObjectName(QStringLiteral("fraDailySide"));
    fraDailySide->setAutoFillBackground(true);
    calDaily = new CoolCalendar(fraDailySide, QStringLiteral("calDaily"));
    txtDate = new CoolBox(fraDailySide, QStringLiteral("txtDate"));
    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, fraDailySide);
        b->setObjectName(name);
        return b;
    };
    cmdDoctors = button(QStringLiteral("&Doctors"), QStringLiteral("cmdDoctors"));
    cmdSetup = button(QStringLiteral("&Setup"), QStringLiteral("cmdSetup"));
    cmdPrint = button(QStringLiteral("&Print"), QStringLiteral("cmdPrint"));
    cmdClose = button(QStringLiteral("&Close"), QStringLiteral("cmdClose"));
    cmdRefresh = button(QStringLiteral("&Refresh"), QStringLiteral("cmdRefresh"));
    cmdHN = button(QStringLiteral("OBEC"), QStringLiteral("cmdHN"));
    cmdToday = button(QStringLiteral("&Today"), QStringLiteral("cmdToday"));
    Label2 = new QLabel(QStringLiteral("Start Hour"), fraDailySide);
    Label3 = new QLabel(QStringLiteral("End Hour"), fraDailySide);
    Label4 = new QLabel(fraDailySide);
    Label4->hide();
    imgcheck = new QLabel(fraDailySide);
    imgcheck->setObjectName(QStringLiteral("imgcheck"));
    imgcheck->hide();
    imguncheck = new QLabel(fraDailySide);
    imguncheck->setObjectName(QStringLiteral("imguncheck"));
    imguncheck->hide();
    auto hourBox = [this](const QString& name, int maxLength) {
        auto* b = new CoolBox(fraDailySide, name);
        b->SetMaxLength(maxLength);
        return b;
    };
    txtSTime = hourBox(QStringLiteral("txtSTime"), 2);
    txtSAMPM = hourBox(QStringLiteral("txtSAMPM"), 2);
    txtETime = hourBox(QStringLiteral("txtETime"), 2);
    txtEAMPM = hourBox(QStringLiteral("txtEAMPM"), 2);
    lblAppCount = new QLabel(QStringLiteral("# of Appointments:"), fraDailySide);
    lblAppCount->setObjectName(QStringLiteral("lblAppCount"));
    lblInfo = new QLabel(fraDailySide);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    // m_daily is the working copy of the page layout. It starts from the designed positions, and
    // ArrangeTab later feeds it through ArrangeDailyPage and keeps the result, so each arrangement
    // builds on the one before.
    m_daily = DesignedDailyPage();
    ApplyDailyLayout();

    fraApp.Connect(&CoolSheet::GotFocus, this, &frmAppBook::fraApp_GotFocus);
    fraApp.Connect(&CoolSheet::KeyDownApp, this, &frmAppBook::fraApp_KeyDownApp);
    fraApp.Connect(&CoolSheet::KeyDown, this, &frmAppBook::fraApp_KeyDown);
    fraApp.Connect(&CoolSheet::KeyPress, this, &frmAppBook::fraApp_KeyPress);
    fraApp.Connect(&CoolSheet::MouseDownApp, this, &frmAppBook::fraApp_MouseDownApp);
    fraApp.Connect(&CoolSheet::ScrollTo, this, &frmAppBook::fraApp_ScrollTo);
    fraApp.Connect(&CoolSheet::AppChanged, this, &frmAppBook::fraApp_AppChanged);
    fraApp.Connect(&CoolSheet::DayLoaded, this, &frmAppBook::fraApp_DayLoaded);
    fraApp.Connect(&CoolSheet::StartDrag, this, &frmAppBook::fraApp_StartDrag);
    lblHour.Connect(&CoolHour::MouseDown, this, &frmAppBook::lblHour_MouseDown);
    // A plain QWidget has no double-click signal, so eventFilter catches the event and calls
    // fraDailySide_DblClick.
    fraDailySide->installEventFilter(this);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmAppBook::cmdRefresh_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmAppBook::cmdSetup_Click);
    connect(cmdToday, &QPushButton::clicked, this, &frmAppBook::cmdToday_Click);
    connect(cmdDoctors, &QPushButton::clicked, this, &frmAppBook::cmdDoctors_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmAppBook::cmdClose_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmAppBook::cmdPrint_Click);
    connect(cmdHN, &QPushButton::clicked, this, &frmAppBook::cmdHN_Click);
    connect(calDaily, &CoolCalendar::DayClick, this, &frmAppBook::calDaily_DayClick);
    connect(calDaily, &CoolCalendar::ClickLeft, this, &frmAppBook::calDaily_ClickLeft);
    connect(calDaily, &CoolCalendar::ClickRight, this, &frmAppBook::calDaily_ClickRight);
    connect(calDaily, &CoolCalendar::KeyPress, this, &frmAppBook::calDaily_KeyPress);
    connect(txtDate, &CoolBox::KeyPress, this, &frmAppBook::txtDate_KeyPress);
    connect(txtSTime, &CoolBox::KeyPress, this, &frmAppBook::txtSTime_KeyPress);
    connect(txtETime, &CoolBox::KeyPress, this, &frmAppBook::txtETime_KeyPress);
    connect(txtSAMPM, &CoolBox::KeyPress, this, &frmAppBook::txtSAMPM_KeyPress);
    connect(txtEAMPM, &CoolBox::KeyPress, this, &frmAppBook::txtEAMPM_KeyPress);
    connect(txtSTime, &CoolBox::LostFocus, this, &frmAppBook::txtSTime_LostFocus);
    connect(txtETime, &CoolBox::LostFocus, this, &frmAppBook::txtETime_LostFocus);
    connect(txtSAMPM, &CoolBox::LostFocus, this, &frmAppBook::txtSAMPM_LostFocus);
    connect(txtEAMPM, &CoolBox::LostFocus, this, &frmAppBook::txtEAMPM_LostFocus);
}

// Builds the weekly page with a single hour, heading and sheet. The rest of the week is made by
// CreateWeekSheets when the tab is first opened, and tabAppBook_Click recognises the unfinished
// state by csWeekly.UBound() being 0.
void frmAppBook::BuildWeeklyPage()
{
    pageWeekly = tabAppBook.AddTab(QStringLiteral("Weekly"));
    lblWeeklyBorder = new QLabel(pageWeekly);
    lblWeeklyBorder->setObjectName(QStringLiteral("lblWeeklyBorder"));
    lblWeeklyBorder->setFrameShape(QFrame::Box);
    lblWeeklyBorder->setAutoFillBackground(true);
    // These starting places are more than a first guess: ArrangeTab and CreateWeekSheets read
    // left, top and height back from the widgets and work out the rest from them.
    MoveTwips(lblWeeklyBorder, 120, 120, 6000, 6900);
    fraWeekDays = new QWidget(pageWeekly);
    fraWeekDays->setObjectName(QStringLiteral("fraWeekDays"));
    fraWeekDays->setAutoFillBackground(true);
    MoveTwips(fraWeekDays, 135, 135, 5955, 285);
    lblTimeW = new QLabel(QStringLiteral("Time"), fraWeekDays);
    lblTimeW->setObjectName(QStringLiteral("lblTimeW"));
    lblTimeW->setAlignment(Qt::AlignCenter);
    lblTimeW->setAutoFillBackground(true);
    NewWeekHeading(0);
    fraWeekly = new QWidget(pageWeekly);
    fraWeekly->setObjectName(QStringLiteral("fraWeekly"));
    fraWeekly->setAutoFillBackground(true);
    MoveTwips(fraWeekly, 135, 420, 5955, 6570);
    fraTimeW = new QWidget(fraWeekly);
    fraTimeW->setObjectName(QStringLiteral("fraTimeW"));
    fraTimeW->setAutoFillBackground(true);
    lblHourW.Add(0, new CoolHour(fraTimeW, QStringLiteral("lblHourW")));
    csWeekly.Add(0, new CoolSheet(fraWeekly, QStringLiteral("csWeekly")));
    lblDragW = new QLabel(fraWeekly);
    lblDragW->setObjectName(QStringLiteral("lblDragW"));
    lblDragW->hide();
    vsWeekly = new QScrollBar(Qt::Vertical, pageWeekly);
    vsWeekly->setObjectName(QStringLiteral("vsWeekly"));
    MoveTwips(vsWeekly, 6105, 135, 255, 6855);
    connect(vsWeekly, &QScrollBar::valueChanged, this, [this](int) { vsWeekly_Change(); });
    csWeekly.Connect(&CoolSheet::GotFocus, this, &frmAppBook::csWeekly_GotFocus);
    csWeekly.Connect(&CoolSheet::KeyDownApp, this, &frmAppBook::csWeekly_KeyDownApp);
    csWeekly.Connect(&CoolSheet::KeyDown, this, &frmAppBook::csWeekly_KeyDown);
    csWeekly.Connect(&CoolSheet::KeyPress, this, &frmAppBook::csWeekly_KeyPress);
    csWeekly.Connect(&CoolSheet::MouseDownApp, this, &frmAppBook::csWeekly_MouseDownApp);
    csWeekly.Connect(&CoolSheet::StartDrag, this, &frmAppBook::csWeekly_StartDrag);
    csWeekly.Connect(&CoolSheet::AppChanged, this, &frmAppBook::csWeekly_AppChanged);
}

// Makes the heading above one weekly sheet. It is coloured here, once, whereas the daily headings
// get their colour in LoadDoctorColumns. The event filter is what makes the label clickable.
void frmAppBook::NewWeekHeading(int i)
{
    auto* heading = new QLabel(fraWeekDays);
    heading->setObjectName(QStringLiteral("lblWeekDays"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setAutoFillBackground(true);
    heading->installEventFilter(this);
    QPalette p = heading->palette();
    p.setColor(QPalette::Window, VbColorToQColor(gHeaderColor));
    heading->setPalette(p);
    lblWeekDays.Add(i, heading);
}

// Copies m_daily onto the widgets and computes no positions of its own. A new position must
// therefore be put into m_daily first, or the next call moves the widget back.
void frmAppBook::ApplyDailyLayout()
{
    const DailyPageLayout& p = m_daily;
    Place(lblDailyBorder, p.lblDailyBorder);
    Place(fraDoctorNames, p.fraDoctorNames);
    Place(fraDaily, p.fraDaily);
    Place(vsDaily, p.vsDaily);
    Place(fraDailySide, p.fraDailySide);
    Place(calDaily, p.calDaily);
    calDaily->setVisible(p.calendarVisible);
    Place(txtDate, p.txtDate);
    txtDate->SetBorderStyle(p.txtDateBorder ? 1 : 0);
    // Without its border the date box takes the button face colour both focused and unfocused, so
    // it blends into the side panel.
    txtDate->SetBackColor(p.txtDateBorder ? gFieldColor : vbButtonFace);
    txtDate->SetBackColorFocus(p.txtDateBorder ? gFocusColor : vbButtonFace);
    Place(cmdDoctors, p.cmdDoctors);
    Place(cmdSetup, p.cmdSetup);
    Place(cmdPrint, p.cmdPrint);
    Place(cmdClose, p.cmdClose);
    Place(cmdRefresh, p.cmdRefresh);
    Place(cmdHN, p.cmdHN);
    Place(cmdToday, p.cmdToday);
    Place(Label2, p.Label2);
    Place(Label3, p.Label3);
    Place(txtSTime, p.txtSTime);
    Place(txtSAMPM, p.txtSAMPM);
    Place(txtETime, p.txtETime);
    Place(txtEAMPM, p.txtEAMPM);
    Place(lblAppCount, p.lblAppCount);
    Place(lblInfo, p.lblInfo);
}

// --- the window ------------------------------------------------------------------------------

void frmAppBook::Form_Initialize()
{
    // Stays false until the first Form_Activate has finished, so that the first activation skips
    // the sheet refresh meant for later returns to the window.
    bActivated = false;
    iMonthlyMode = 0;
    iLastMonthly = 0;
    bMonthliesCreated = false;
}

// Restores the saved hours, loads the settings the sheets depend on, makes the hour cells and
// provider columns, and registers the hooks other classes call. It does not place the columns or
// load a day; that happens in ArrangeTab and Form_Activate.
void frmAppBook::Form_Load()
{
    // The setting holds one number per hour, and HourBoxesOfStored splits it into the hour box and
    // the am/pm box. StoredHourOf does the reverse in SaveHourRange, so the two must agree.
    const HourBoxes start =
        HourBoxesOfStored(GetSetting(AppName(), kSection, QStringLiteral("HourS"), QString()));
    const HourBoxes end = HourBoxesOfStored(GetSetting(AppName(), kSection, QStringLiteral("HourE"), QString()));
    txtSTime->SetText(start.hour);
    txtSAMPM->SetText(start.ampm);
    txtETime->SetText(end.hour);
    txtEAMPM->SetText(end.ampm);
    SetWindowState(vbMaximized);
    CalcSlotsPerHour();
    for (CoolBox* box : {txtDate, txtSTime, txtSAMPM, txtETime, txtEAMPM}) {
        box->SetBackColor(gFieldColor);
        box->SetBackColorFocus(gFocusColor);
    }
    LoadSlotTypes();
    // Must come before SetBoxMetrics, which looks at gAppColumns to decide where the notes start.
    LoadColumns();
    SetBoxMetrics();
    LoadTimeSlots();
    txtDate->SetText(FormatShortDate(Today()));
    // Sets the palette's Window colour. A child widget paints that colour when autoFillBackground
    // is on, which is why lblDrag gets that flag next to its own colour below.
    auto colour = [](QWidget* w, long color) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, VbColorToQColor(color));
        w->setPalette(p);
    };
    colour(fraDaily, gFieldColor);
    colour(fraWeekly, gFieldColor);
    colour(lblDailyBorder, gFieldColor);
    colour(lblWeeklyBorder, gFieldColor);
    colour(fraDoctorNames, vbButtonShadow);
    colour(fraWeekDays, vbButtonShadow);
    colour(lblDoctorNamePad, gHeaderColor);
    colour(lblTimeW, gHeaderColor);
    colour(fraDailySide, vbButtonFace);
    MoveTwips(lblDoctorNamePad, 0, PixelsToTwips(1), -1, HeightTwips(*fraDoctorNames));
    MoveTwips(lblDoctorName[0], LeftTwips(lblDoctorName[0]), 0, -1, HeightTwips(*fraDoctorNames));
    MoveTwips(fraTime, 0, 0);
    // The provider list last used by the book is the starting point; LoadDoctorColumns drops
    // providers that no longer exist and writes the result back to gLastDoctorApp.
    sDoctorList = gLastDoctorApp;
    LoadDoctorColumns();
    // A move drag shows the program's drag icon as its pointer.
    SetDragIcon(lblDrag, MoveDragIcon());
    colour(lblDrag, RGB(255, 0, 0));
    lblDrag->setAutoFillBackground(true);
    SetDragIcon(lblDragW, MoveDragIcon());
    calDaily->SetButtonsVisible(true);
    calDaily->SetDayDefaultBackColor(gFieldColor);
    calDaily->SetDayUnusedBackColor(gFieldColor);
    calDaily->SetWeekDayBackColor(gFieldColor);
    calDaily->SetHeaderBackColor(gHeaderColor);
    calDaily->SetHeaderForeColor(0);
    calDaily->SetHeaderHeight(225);
    lblInfo->setText(QStringLiteral(" +  = Forward 1 day\n  -  = Back 1 day"));
    imgcheck->setPixmap(CheckMarkPicture(true));
    imguncheck->setPixmap(CheckMarkPicture(false));
    SetupMonthlyPage();
    SetupFindPage();
    // The hooks are static members of other classes and can outlive this window, so each one tests
    // IsLoaded before it touches the book. This one offers the weekly sheets as drop targets on
    // tab 1 and the daily columns on any other tab.
    CoolSheet::onDragTargets = [] {
        std::vector<CoolSheet*> sheets;
        if (!IsLoaded<frmAppBook>())
            return sheets;
        frmAppBook& book = FormInstance<frmAppBook>();
        for (CoolSheet* sheet : book.tabAppBook.Tab() == 1 ? book.csWeekly : book.fraApp)
            sheets.push_back(sheet);
        return sheets;
    };
    // gDragSourceIndex comes from BeginMove and is a plain index that fits either array. The two
    // flags decide whether it is read as a daily column or as a weekly sheet.
    CoolSheet::onReloadDragSource = [](bool doctorChanged, bool dayChanged) {
        // Columns differ by provider, weekly sheets by day.
        if (!IsLoaded<frmAppBook>())
            return;
        frmAppBook& book = FormInstance<frmAppBook>();
        if (doctorChanged && book.fraApp.Contains(gDragSourceIndex))
            book.fraApp[gDragSourceIndex].LoadDay();
        if (dayChanged && book.csWeekly.Contains(gDragSourceIndex))
            book.csWeekly[gDragSourceIndex].LoadDay();
    };
    CoolSheet::onAppDetailsShow = [](long AppID) {
        if (IsLoaded<frmAppBook>())
            FormInstance<frmAppBook>().AppDetailsShow(AppID);
    };
    // Returns the text of the first provider heading, or an empty string when the book is not
    // loaded or has no first heading.
    FrmCheckHealth::onFirstBookHeading = [] {
        if (!IsLoaded<frmAppBook>() || !FormInstance<frmAppBook>().lblDoctorName.Contains(0))
            return QString();
        return FormInstance<frmAppBook>().lblDoctorName[0].text();
    };
}

// Brings the book up to date whenever it becomes active. Pending provider changes come first, then
// the scroll position and count, then the check for an empty provider list, which can unload the
// window. The focus is set last, when columns and day are in place.
void frmAppBook::Form_Activate()
{
    const bool obec = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("OBECOpt"), QString()) ==
                      QLatin1String("1");
    cmdHN->setVisible(obec);
    if (!obec)
        for (QWidget* w : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(imgcheck),
                           static_cast<QWidget*>(imguncheck)})
            w->hide();
    ActivateFindPage();
    // ProvidersChanged sets this flag; it is cleared here so that the columns are rebuilt once per
    // change.
    if (bDocRefresh) {
        LoadDoctorColumns();
        bDocRefresh = false;
        // A new column would stand unplaced and empty until the next layout.
        if (!sDoctorList.isEmpty()) {
            ArrangeAppFrames();
            // With bRefresh set the day is loaded further down, and loading it here too would read
            // it twice.
            if (!bRefresh)
                LoadFullDay();
        }
    }
    // Puts the ruler and the columns back at the scroll bar's hour, which columns just rebuilt may
    // need, and sets the visible minute globals again.
    vsDaily_Change();
    CountAppointments();
    // The list is empty here when neither the remembered providers nor the doctors table gave one.
    // The book hides, sends the user to the provider form and unloads itself, so nothing after
    // Unload may touch its members. ShowPage and ShowFindMaximised test Loaded() for this case.
    if (sDoctorList.isEmpty()) {
        Hide();
        MsgBox(QStringLiteral("Please enter at least one provider."), vbInformation, QStringLiteral("Corvantile"));
        FormInstance<frmProvider>().Show();
        Unload();
        return;
    }
    if (bRefresh) {
        LoadFullDay();
        bRefresh = false;
    } else if (bActivated) {
        for (CoolSheet* sheet : fraApp)
            sheet->Refresh();
    }
    if (tabAppBook.Tab() == 0) {
        // Columns may have gone since the last visit. With three columns left (UBound 2), a
        // current column of 4 becomes 2; the second clamp turns an empty array's -1 into 0.
        iCurrentColumn = std::min<long>(iCurrentColumn, fraApp.UBound());
        iCurrentColumn = std::max(0L, iCurrentColumn);
        if (fraApp.Contains(int(iCurrentColumn)) && fraApp[int(iCurrentColumn)].isVisible()) {
            CoolSheet& sheet = fraApp[int(iCurrentColumn)];
            // Row 0 counts as no chosen row, and the focus then goes to 9 o'clock. Rows start at
            // midnight, so with 4 slots per hour that is row 36.
            const long row = sheet.GetFocus() != 0 ? sheet.GetFocus() : gSlotsPerHour * 9;
            sheet.SetFocus2(row, false);
        }
    }
    bActivated = true;
    ListPatientOfPatientForm();
    gLastActiveForm = 3;
}

void frmAppBook::Form_Resize()
{
    // A resize pending while hidden arrives at the showing, already unhidden.
    if (isHidden() || WindowState() == vbMinimized)
        return;
    // The margins are taken off the client size and held at zero, so a very small window gives an
    // empty strip and no negative size.
    tabAppBook.Move(0, 0, std::max(0, ScaleWidth() - 600), std::max(0, ScaleHeight() - 200));
    const int shown = tabAppBook.Tab();
    // The pages not on show are just marked stale, and tabAppBook_Click arranges them when they
    // are opened. A resize therefore costs one page's layout and loading instead of four.
    for (int p = 0; p < 4; ++p)
        if (p != shown)
            bTabArranged[size_t(p)] = false;
    ArrangeTab(shown);
}

void frmAppBook::Form_KeyDown(short& KeyCode, short& Shift)
{
    HandleHotKey(KeyCode, Shift);
}

void frmAppBook::Form_KeyPress(short& KeyAscii)
{
    // The percent sign is the start mark of track 1 on a magnetic stripe card, so it is taken as
    // the beginning of a swipe. Clearing KeyAscii keeps the character out of the box that has the
    // focus.
    if (KeyAscii == '%') {
        KeyAscii = 0;
        StartCardSwipe();
    }
}

// The window's close box hides the book, which keeps its date, columns and scroll position for the
// next showing. Unloads for any other reason go through.
void frmAppBook::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    if (UnloadMode == vbFormControlMenu) {
        Cancel = 1;
        Hide();
    }
}

void frmAppBook::Form_Unload(short&)
{
    iMonthlyMode = 0;
    iLastMonthly = 0;
    bMonthliesCreated = false;
}

void frmAppBook::cmdClose_Click()
{
    Hide();
}

// Brings the book to the front on the given tab, restoring it when minimised or showing it when
// hidden. The tab is switched after Show, because activation may find no provider and unload the
// window.
void frmAppBook::ShowPage(int tab)
{
    if (Visible()) {
        if (WindowState() == vbMinimized)
            SetWindowState(vbMaximized);
    } else {
        Show();
        if (!Loaded())
            return;  // no provider: the book has unloaded itself
    }
    if (tabAppBook.Tab() != tab)
        tabAppBook.SetTab(tab);
    activateWindow();
    setFocus();
}

void frmAppBook::ShowFindMaximised()
{
    Show();
    if (!Loaded())
        return;  // no provider: the book has unloaded itself
    tabAppBook.SetTab(3);
    SetWindowState(vbMaximized);
    FocusBook();
}

// Works the search page as a user would, filling in the patient number and pressing Find.
// ShowFindMaximised returns normally even when the book has unloaded itself, hence the second
// Loaded() test before a control is touched.
void frmAppBook::FindPatientAppointments(const QString& patientId)
{
    ShowFindMaximised();
    if (!Loaded())
        return;
    txtFindPatientID->SetText(patientId);
    cmdFind_Click();
}

void frmAppBook::FocusBook()
{
    activateWindow();
    setFocus();
}

// Sets the global measures for drawing appointment boxes. It has to run again after LoadColumns,
// and PrintContext passes it on so that printing code can call it too.
void frmAppBook::SetBoxMetrics()
{
    gBoxTextTop = 1;
    gBoxNameLeft = 60;
    gBoxPhoneLeft = 150;
    // Entry 4 of gAppColumns decides whether room is left for the phone. A list with fewer than
    // five entries counts as shown, which also keeps the index in range.
    const bool phoneShown = gAppColumns.size() < 5 || gAppColumns[4].Visible;
    // At 15 twips per pixel, 1200 / 15 gives 80, so notes start at 230 beside the phone and at 150
    // when it is hidden.
    gBoxNotesLeft = phoneShown ? std::lround(1200.0 / TwipsPerPixelX()) + 150 : 150;
    gBoxDragWidth = 8L * TwipsPerPixelX();
    gBoxLineHeight = 13;
}

// --- metrics and rulers ---------------------------------------------------------------------

void frmAppBook::CalcSlotsPerHour()
{
    // Changes the number of slots per hour for the chosen slot length; the row height is handed
    // back as it stands.
    SetDayGrid(SlotsPerHourOf(gAppBookSettings.iTimeSlot), gSlotHeight);
}

// Gives the daily page its first real measures: rows 17 pixels high and two ruler parts of 26
// pixels each. ArrangeTab calls it while the hour cells still lie on top of each other.
void frmAppBook::SetupDailyView()
{
    SetDayGrid(gSlotsPerHour, PixelsToTwips(17));
    CalcVisibleHours();
    gRulerHourWidth = gRulerMinuteWidth = PixelsToTwips(26);
    MoveTwips(fraDaily, LeftTwips(*fraDoctorNames), TopTwips(*fraDoctorNames) + HeightTwips(*fraDoctorNames));
    // fraDaily was moved directly, so its new place is copied into m_daily; otherwise the next
    // ApplyDailyLayout would put it back where the old layout had it.
    m_daily.fraDaily.left = LeftTwips(*fraDaily);
    m_daily.fraDaily.top = TopTwips(*fraDaily);
    MoveTwips(lblDoctorNamePad, 0, TopTwips(*lblDoctorNamePad),
              std::max(0, int(gRulerHourWidth + gRulerMinuteWidth) - PixelsToTwips(1)),
              HeightTwips(*lblDoctorNamePad));
    ArrangeHours();
    // The book opens at 9 o'clock when the range allows it. If the bar already stands at 9, or 9
    // is out of range, no change signal comes from here and the handler is called by hand.
    if (vsDaily->minimum() <= 9 && 9 <= vsDaily->maximum() && vsDaily->value() != 9)
        vsDaily->setValue(9);
    else
        vsDaily_Change();
}

// VisibleHoursFor gives back a row height as well as the hour count, and both are stored. Callers
// should therefore run this before placing hours and columns, since the height they asked for may
// have changed. A row height of zero or less leaves everything untouched.
void frmAppBook::CalcVisibleHours()
{
    if (gSlotHeight <= 0)
        return;
    const VisibleHours v = VisibleHoursFor(ScaleHeight(), gSlotsPerHour, gSlotHeight);
    gVisibleHours = v.hours;
    SetDayGrid(gSlotsPerHour, v.slotHeight);
    // The scroll range depends on gVisibleHours, so it is worked out again as soon as that
    // changes.
    ResetScrollBar();
}

// Fills both rulers with 24 hour cells. Existing cells are reused, so the cell 0 made with the
// page stays and a second call adds nothing.
void frmAppBook::LoadTimeSlots()
{
    for (int i = 0; i < 24; ++i) {
        if (!lblHour.Contains(i))
            lblHour.Add(i, new CoolHour(fraTime, QStringLiteral("lblHour")));
        CoolHour& cell = lblHour[i];
        cell.SetCaptionHour(Hour12(i));
        cell.SetCaptionAMPM(AmPm(i));
        cell.SetBackColor(gFocusColor);
        // Midnight and noon carry the am/pm word from the start; vsDaily_Change adds it to
        // whichever hour is at the top.
        cell.SetShowAMPM(i == 0 || i == 12);
        cell.show();
        if (!lblHourW.Contains(i))
            lblHourW.Add(i, new CoolHour(fraTimeW, QStringLiteral("lblHourW")));
        CoolHour& weekly = lblHourW[i];
        weekly.SetCaptionHour(Hour12(i));
        weekly.SetCaptionAMPM(AmPm(i));
        weekly.SetBackColor(gFocusColor);
        weekly.show();
    }
}

// Stacks the weekly hour cells at the current hour height. The ruler is hidden while they move,
// and fraTimeW keeps its top, which is the scroll offset.
void frmAppBook::ArrangeHoursW()
{
    fraTimeW->hide();
    for (int i = 0; i < 24 && lblHourW.Contains(i); ++i) {
        CoolHour& cell = lblHourW[i];
        cell.Move(0, i * gHourHeight, gRulerHourWidth + gRulerMinuteWidth, gHourHeight);
        cell.SetHourWidth(TwipsToPixels(double(gRulerHourWidth)));
    }
    MoveTwips(fraTimeW, LeftTwips(*fraTimeW), TopTwips(*fraTimeW), int(gRulerHourWidth + gRulerMinuteWidth),
              int(24 * gHourHeight));
    fraTimeW->show();
}

// Shares the width beside the ruler among the weekly sheets, five or seven, and lines the headings
// up with them.
void frmAppBook::ArrangeAppFramesW()
{
    const int n = std::max(1, csWeekly.Count());
    const long ruler = gRulerHourWidth + gRulerMinuteWidth;
    const long w = std::lround(double(WidthTwips(*fraWeekly) - ruler) / n);
    const long pixel = TwipsPerPixelX();
    // Widths are cut down to whole pixels so that sheets and headings meet exactly, with a floor
    // of 20 pixels. At 15 twips per pixel, seven sheets in 5955 twips with a 780 twip ruler get
    // 5175 / 7, rounded to 739, then 735, which is 49 pixels.
    const long column = w < 20 * pixel ? 20 * pixel : (w / pixel) * pixel;
    // Sheet 0 carries the current scroll offset, and giving its top to the others keeps the week
    // level.
    const int top = TopTwips(csWeekly[0]);
    for (int i : csWeekly.Indexes()) {
        const long left = ruler + i * column;
        MoveTwips(csWeekly[i], int(left), top, int(column), int(24 * gHourHeight));
        // The heading is one pixel narrower than its sheet, which lets the shadow colour of
        // fraWeekDays show through as a dividing line.
        if (lblWeekDays.Contains(i))
            MoveTwips(lblWeekDays[i], int(left), 0, int(column - pixel), HeightTwips(*fraWeekDays));
    }
}

// Stacks the daily hour cells. It indexes all 24 without asking whether they exist, so
// LoadTimeSlots must have run before.
void frmAppBook::ArrangeHours()
{
    fraTime->hide();
    for (int i = 0; i < 24; ++i) {
        CoolHour& cell = lblHour[i];
        cell.Move(0, i * gHourHeight, gRulerHourWidth + gRulerMinuteWidth, gHourHeight);
        cell.SetHourWidth(TwipsToPixels(double(gRulerHourWidth)));
    }
    fraTime->show();
}

// Sizes the ruler for the full 24 hours. The top is read back from the widget because it holds the
// scroll position.
void frmAppBook::ArrangeTimeFrame()
{
    MoveTwips(fraTime, 0, TopTwips(*fraTime), int(gRulerHourWidth + gRulerMinuteWidth), int(24 * gHourHeight));
    QPalette p = fraTime->palette();
    p.setColor(QPalette::Window, VbColorToQColor(gSheetColors[0]));
    fraTime->setPalette(p);
}

// Places the daily columns side by side and their headings above them. Call it after columns were
// added or removed or the hour height changed; it moves widgets but loads no appointments.
void frmAppBook::ArrangeAppFrames()
{
    // The earlier visibility is restored at the end instead of simply showing the strip, because
    // ArrangeTab calls this with the strip already hidden and wants it to stay so.
    const bool shown = tabAppBook.isVisible();
    tabAppBook.setVisible(false);
    const int n = std::max(1, fraApp.Count());
    const long ruler = gRulerHourWidth + gRulerMinuteWidth;
    const long w = std::lround(double(m_daily.fraDaily.width - ruler) / n);
    const long pixel = TwipsPerPixelX();
    // Four columns sharing 5175 twips come to 1294 each after rounding, cut to 1290 or 86 pixels
    // at 15 twips per pixel. With so many columns that the share falls below 20 pixels, they keep
    // that width and run past the right edge.
    const long column = w < 20 * pixel ? 20 * pixel : (w / pixel) * pixel;
    const int top = fraApp.Contains(0) ? TopTwips(fraApp[0]) : 0;
    for (int i : fraApp.Indexes()) {
        const long left = ruler + i * column;
        MoveTwips(fraApp[i], int(left), top, int(column), int(24 * gHourHeight));
        if (lblDoctorName.Contains(i))
            MoveTwips(lblDoctorName[i], int(left), TopTwips(lblDoctorName[i]), int(column - pixel),
                      HeightTwips(*fraDoctorNames));
    }
    tabAppBook.setVisible(shown);
}

// The daily bar is limited by the typed start and end hours, the weekly bar covers the whole day:
// with 10 hours visible it runs from 0 to 14. If a new range excludes the present value, Qt moves
// the value into it and so triggers the change handler.
void frmAppBook::ResetScrollBar()
{
    const ScrollRange r = DailyScrollRange(StartHour(), EndHour(), gVisibleHours);
    vsDaily->setSingleStep(1);
    vsDaily->setPageStep(5);
    vsDaily->setRange(int(r.min), int(r.max));
    vsWeekly->setSingleStep(1);
    vsWeekly->setPageStep(5);
    vsWeekly->setRange(0, int(std::max(0L, 24 - gVisibleHours)));
}

// Read from the boxes on each call, not from the saved setting, so hours just typed take part in
// the next count before Enter stores them.
long frmAppBook::StartHour() const
{
    return StartHourOf(txtSTime->Text(), txtSAMPM->Text());
}

long frmAppBook::EndHour() const
{
    return EndHourOf(txtETime->Text(), txtEAMPM->Text());
}

// --- columns and the day ----------------------------------------------------------------------

void frmAppBook::LoadDoctorColumns()
{
    // Turns sDoctorList into columns. Identifiers no longer in the doctors table are dropped and
    // the order of the rest is kept, so "A,B,C" with B gone becomes "A,C". New columns are neither
    // placed nor loaded here; callers follow with ArrangeAppFrames and LoadFullDay.
    try {
        QStringList kept;
        for (const QString& id : sDoctorList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors Where DoctorID=?"),
                                             QVariantList{id}, dao::dbOpenForwardOnly);
            if (!rs->EOF_())
                kept << id;
        }
        // When none of the remembered providers is left, the first one the table returns takes
        // their place, so the list ends up empty only if the table is empty too.
        if (kept.isEmpty()) {
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From doctors"), dao::dbOpenForwardOnly);
            if (!rs->EOF_())
                kept << Text(rs->Fields(0));
        }
        sDoctorList = kept.join(QLatin1Char(','));
        // The existing columns stay as they are in this case; Form_Activate sees the empty list
        // and closes the book.
        if (sDoctorList.isEmpty())
            return;
        gLastDoctorApp = sDoctorList;
        for (int i = 0; i < kept.size(); ++i) {
            // Columns are reused by position and get a new provider, so only positions beyond the
            // present ones need a new sheet and heading.
            if (!fraApp.Contains(i)) {
                fraApp.Add(i, new CoolSheet(fraDaily, QStringLiteral("fraApp")))->show();
                NewHeading(i);
                lblDoctorName[i].show();
            }
            CoolSheet& sheet = fraApp[i];
            sheet.SetDoctorID(kept[i]);
            sheet.SetBackColor(gFieldColor);
            QLabel& label = lblDoctorName[i];
            label.setText(DoctorName(kept[i]) + QStringLiteral(" (") + kept[i] + QLatin1Char(')'));
            QPalette p = label.palette();
            p.setColor(QPalette::Window, VbColorToQColor(gHeaderColor));
            label.setPalette(p);
        }
        // Surplus columns are taken from the top down, which leaves the remaining indexes running
        // from 0 without a gap.
        for (int i = fraApp.UBound(); i >= kept.size(); --i) {
            fraApp.Remove(i);
            if (lblDoctorName.Contains(i))
                lblDoctorName.Remove(i);
        }
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// Loads the day in txtDate into the daily columns, moves the calendar to it, refreshes the count
// and gives the focus back to the current column. It is the common last step after a change of
// date, providers or slot length.
void frmAppBook::LoadFullDay()
{
    std::optional<QDate> day = ParseDate(txtDate->Text());
    // An empty or unreadable date falls back to today, and the box is corrected so that later
    // readers of txtDate see the same day.
    if (!day) {
        day = Today();
        txtDate->SetText(FormatShortDate(*day));
    }
    const QString date = txtDate->Text();
    if (gAppBookSettings.bDailyCalendar) {
        if (calDaily->Year() != day->year())
            calDaily->SetYear(day->year());
        if (calDaily->Month() != day->month())
            calDaily->SetMonth(day->month());
        // Only the day number of the old mark is kept, with 0 for none. The old cell gets the
        // calendar's default colours before the new one is coloured, so the order also works when
        // both are the same cell.
        if (iMarkedDay != 0) {
            calDaily->SetDayColor(iMarkedDay, calDaily->DayDefaultBackColor());
            calDaily->SetDayForeColor(iMarkedDay, calDaily->DayDefaultForeColor());
        }
        calDaily->SetDayColor(day->day(), gHeaderColor);
        calDaily->SetDayForeColor(day->day(), 0);
        iMarkedDay = day->day();
    }
    {
        // Held in an optional so that the wait cursor appears only for two or more columns; it
        // ends with this block, before the count and the focus.
        std::optional<WaitCursor> hourglass;
        const bool hide = fraApp.Count() >= 2 && fraDaily->isVisible();
        if (fraApp.Count() >= 2)
            hourglass.emplace();
        if (hide)
            fraDaily->hide();
        // Loading a sheet raises DayLoaded, whose handler counts the appointments. The flag
        // silences it during the loop, and one count after the loop replaces one per column.
        bLoadingFullDay = true;
        for (CoolSheet* sheet : fraApp) {
            sheet->SetsDate(date);
            sheet->LoadDay();
        }
        bLoadingFullDay = false;
        if (hide)
            fraDaily->show();
    }
    CountAppointments();
    if (tabAppBook.Tab() == 0 && fraApp.Count() > 0) {
        // The remembered column may have been removed, in which case column 0 takes the focus.
        const int column = fraApp.Contains(int(iCurrentColumn)) ? int(iCurrentColumn) : 0;
        if (fraApp.Contains(column) && fraApp[column].isVisible())
            fraApp[column].setFocus();
    }
}

// Counts the stored appointments of the shown date, providers and hours straight from the
// database, not from the sheets. It needs a readable date in txtDate and does not correct it,
// unlike LoadFullDay.
void frmAppBook::CountAppointments()
{
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("CountAppointments"));
        const std::optional<QDate> day = ParseDate(txtDate->Text());
        if (!day)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("CountAppointments"));
        QStringList doctors;
        // AppTime is compared in minutes from midnight: hours 8 and 17 give 480 and 1020, and
        // Between includes both ends. The values must stay in the order of the question marks,
        // date first, then the two times, then the providers.
        QVariantList values{*day, qlonglong(StartHour() * 60), qlonglong(EndHour() * 60)};
        for (const QString& id : sDoctorList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            doctors << QStringLiteral("DoctorID=?");
            values << id;
        }
        // With no provider the condition becomes the word False, which keeps the statement valid
        // and gives a count of 0.
        if (doctors.isEmpty())
            doctors << QStringLiteral("False");
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From appointments Where AppDate=? And "
                                                        "AppTime Between ? And ? And (") +
                                             doctors.join(QStringLiteral(" Or ")) + QLatin1Char(')'),
                                         values, dao::dbOpenForwardOnly);
        lblAppCount->setText(QStringLiteral("# of Appointments: ") + QString::number(NullToLong(rs->Fields(0))));
    } catch (const std::exception&) {
        // A caught failure blanks the label without a message, since the count runs after many
        // small actions, such as each press of plus or minus in the date box.
        lblAppCount->setText(QString());
    }
}

// Lets the user choose providers in a modal picker and rebuilds the columns if the choice changed.
void frmAppBook::cmdDoctors_Click()
{
    frmAppDoctors& picker = FormInstance<frmAppDoctors>();
    const QPoint button = cmdDoctors->mapToGlobal(QPoint(0, 0));
    const int left = PixelsToTwips(button.x()) + 30;
    // With the calendar shown the picker opens just below the button. Without it the picker's
    // bottom edge is lined up with the button's, so it opens upwards; the top is held at 0 or more
    // when it is moved.
    const int top = gAppBookSettings.bDailyCalendar ? PixelsToTwips(button.y() + cmdDoctors->height()) + 30
                                                    : PixelsToTwips(button.y() + cmdDoctors->height()) -
                                                          picker.Height();
    picker.Move(left, std::max(0, top));
    picker.bSingleSelect = false;
    picker.sDoctors = sDoctorList;
    picker.Show(vbModal);
    // An empty choice is ignored, so the book keeps at least the columns it had. The picker's
    // fields are read here, before it is unloaded.
    if (picker.iDoctors > 0 && picker.sDoctors != sDoctorList) {
        sDoctorList = picker.sDoctors;
        LoadDoctorColumns();
        ArrangeAppFrames();
        LoadFullDay();
    }
    UnloadForm<frmAppDoctors>();
    CountAppointments();
}

// --- the side panel --------------------------------------------------------------------------

void frmAppBook::calDaily_DayClick(long& iDay)
{
    // A number that is not a day of the shown month, such as 31 in June, is ignored.
    const QDate day(int(calDaily->Year()), int(calDaily->Month()), int(iDay));
    if (!day.isValid())
        return;
    txtDate->SetText(FormatShortDate(day));
    LoadFullDay();
    CountAppointments();
}

// Moves the book by whole months, for the calendar's two arrows.
void frmAppBook::StepMonth(int delta)
{
    std::optional<QDate> typed = ParseDate(txtDate->Text());
    if (!typed) {
        typed = Today();
        txtDate->SetText(FormatShortDate(*typed));
    }
    // The calendar's month is the one stepped from; the typed day is kept.
    const QDate shown(int(calDaily->Year()), int(calDaily->Month()),
                      std::min(typed->day(), QDate(int(calDaily->Year()), int(calDaily->Month()), 1).daysInMonth()));
    const QDate next = MonthStep(shown.isValid() ? shown : *typed, delta);
    // Set directly, because LoadFullDay moves the calendar only while bDailyCalendar is on.
    calDaily->SetMonth(next.month());
    calDaily->SetYear(next.year());
    // The day is cut to the length of the new month: 31 becomes 30 in a month of 30 days. Since
    // the next step reads the day from this box again, it then goes on from 30 and not from 31.
    txtDate->SetText(FormatShortDate(QDate(next.year(), next.month(), std::min(typed->day(), next.daysInMonth()))));
    LoadFullDay();
    CountAppointments();
}

void frmAppBook::calDaily_ClickLeft()
{
    StepMonth(-1);
}

void frmAppBook::calDaily_ClickRight()
{
    StepMonth(1);
}

// Plus, minus and Enter do the same on the calendar as in the date box.
void frmAppBook::calDaily_KeyPress(short& KeyAscii)
{
    txtDate_KeyPress(KeyAscii);
}

// Enter loads the typed date, plus and minus move one day on or back. These three keys are
// consumed even when the date cannot be read; other keys pass on to the box. Enter also rewrites
// the date in the program's short form.
void frmAppBook::txtDate_KeyPress(short& KeyAscii)
{
    if (KeyAscii != 13 && KeyAscii != '+' && KeyAscii != '-')
        return;
    const short key = KeyAscii;
    KeyAscii = 0;
    const std::optional<QDate> day = ParseDate(txtDate->Text());
    if (!day)
        return;
    const QDate shown = key == '+' ? day->addDays(1) : key == '-' ? day->addDays(-1) : *day;
    txtDate->SetText(FormatShortDate(shown));
    CountAppointments();
    LoadFullDay();
}

// Shared by the four hour boxes. Typing is never left to the box: HourDigitTyped or AmPmTyped
// works out the whole new text, no result means the key is dropped, and KeyAscii is cleared either
// way so that the character is not entered twice.
void frmAppBook::HourBoxKeyPress(CoolBox& box, short& KeyAscii, bool ampm)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        HourRangeEntered();
        return;
    }
    const std::optional<QString> typed = ampm ? AmPmTyped(box.Text(), KeyAscii) : HourDigitTyped(box.Text(), KeyAscii);
    KeyAscii = 0;
    if (typed && *typed != box.Text()) {
        box.SetText(*typed);
        // Replacing the text may move the caret, so it is put back behind the last character.
        box.SetSelStart(int(typed->size()));
    }
}

// The order counts: the hours are stored as typed, then AdjustEndHour may change the end boxes,
// and the scroll range is taken last because it reads those boxes.
void frmAppBook::HourRangeEntered()
{
    SaveHourRange();
    AdjustEndHour();
    ResetScrollBar();
}

void frmAppBook::txtSTime_KeyPress(short& KeyAscii)
{
    HourBoxKeyPress(*txtSTime, KeyAscii, false);
}

void frmAppBook::txtETime_KeyPress(short& KeyAscii)
{
    HourBoxKeyPress(*txtETime, KeyAscii, false);
}

void frmAppBook::txtSAMPM_KeyPress(short& KeyAscii)
{
    HourBoxKeyPress(*txtSAMPM, KeyAscii, true);
}

void frmAppBook::txtEAMPM_KeyPress(short& KeyAscii)
{
    HourBoxKeyPress(*txtEAMPM, KeyAscii, true);
}

// Leaving the start hour fills in its missing am/pm word at once, so the pair can be read even if
// the user skips the second box.
void frmAppBook::txtSTime_LostFocus()
{
    FillAmPm(*txtSAMPM, QStringLiteral("am"));
}

void frmAppBook::txtETime_LostFocus()
{
    FillAmPm(*txtEAMPM, QStringLiteral("pm"));
}

void frmAppBook::txtSAMPM_LostFocus()
{
    FillAmPm(*txtSAMPM, QStringLiteral("am"));
}

void frmAppBook::txtEAMPM_LostFocus()
{
    FillAmPm(*txtEAMPM, QStringLiteral("am"));
}

// Stores each hour as one number that HourBoxesOfStored can split again. The count follows even
// when saving failed, since it works from the boxes and not from the setting.
void frmAppBook::SaveHourRange()
{
    try {
        SaveSetting(AppName(), kSection, QStringLiteral("HourS"),
                    QString::number(StoredHourOf(txtSTime->Text(), txtSAMPM->Text())));
        SaveSetting(AppName(), kSection, QStringLiteral("HourE"),
                    QString::number(StoredHourOf(txtETime->Text(), txtEAMPM->Text())));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("SaveHourRange"));
    }
    CountAppointments();
}

// AdjustedEndBoxes compares the range with the visible hours and returns nothing when the end may
// stay. gVisibleHours must therefore be current, which CalcVisibleHours sees to.
void frmAppBook::AdjustEndHour()
{
    if (const std::optional<HourBoxes> end = AdjustedEndBoxes(StartHour(), EndHour(), gVisibleHours)) {
        txtETime->SetText(end->hour);
        txtEAMPM->SetText(end->ampm);
    }
}

// --- pages --------------------------------------------------------------------------------

void frmAppBook::ArrangeTab(int p)
{
    // Positions are the page's, below the tabs: the tabs' row is not the page's.
    const long W = WidthTwips(tabAppBook);
    const long H = std::max(0, HeightTwips(tabAppBook) - PixelsToTwips(tabAppBook.tabBar()->sizeHint().height()));
    // The daily steps depend on each other: the layout is applied first, then visible hours and
    // row height are settled, then ruler and columns are sized from them, and the day is loaded
    // last. The strip stays hidden throughout, so the user does not see the pieces move.
    if (p == 0) {
        tabAppBook.setVisible(false);
        // Hours 0 and 1 share a top only while they have not been stacked, so this amounts to a
        // test for the first arrangement.
        if (lblHour.Contains(1) && lblHour[0].y() == lblHour[1].y())
            SetupDailyView();
        m_daily = ArrangeDailyPage(m_daily, W, H, gAppBookSettings.bDailyCalendar);
        ApplyDailyLayout();
        CalcVisibleHours();
        ArrangeTimeFrame();
        ArrangeAppFrames();
        LoadFullDay();
        tabAppBook.setVisible(true);
    }
    if (p == 1) {
        // The scroll bar is set against the right edge and the sheets fill what is left. For a
        // page 9000 twips wide and a bar of 255, the bar's left is 9000 - 255 - 390 = 8355, and a
        // frame starting at 135 becomes 8220 wide.
        const long vsLeft = std::max(0L, W - WidthTwips(*vsWeekly) - 390);
        const long vsHeight = std::max(0L, H - 2 * TopTwips(*vsWeekly));
        MoveTwips(vsWeekly, int(vsLeft), TopTwips(*vsWeekly), WidthTwips(*vsWeekly), int(vsHeight));
        const long width = std::max(0L, vsLeft - LeftTwips(*fraWeekly));
        const long height = std::max(0L, TopTwips(*vsWeekly) + vsHeight - TopTwips(*fraWeekly));
        MoveTwips(fraWeekly, LeftTwips(*fraWeekly), TopTwips(*fraWeekly), int(width), int(height));
        MoveTwips(fraWeekDays, LeftTwips(*fraWeekDays), TopTwips(*fraWeekDays), int(width), HeightTwips(*fraWeekDays));
        MoveTwips(lblWeeklyBorder, LeftTwips(*lblWeeklyBorder), TopTwips(*lblWeeklyBorder),
                  WidthTwips(*vsWeekly) + int(width) + 30, int(height) + HeightTwips(*fraWeekDays) + 30);
        // The weekly ruler follows the daily one: a different cell height means the row height
        // changed since the week was last laid out.
        if (lblHourW[0].height() != lblHour[0].height())
            ArrangeHoursW();
        ArrangeAppFramesW();
        ReloadWeek();
    }
    if (p == 2)
        ArrangeMonthlyPage(W, H);
    if (p == 3)
        ArrangeFindPage(W, H);
    // Marks the page as current; Form_Resize, TimeSlotsChanged and fraDailySide_DblClick clear
    // such marks.
    if (p >= 0 && p < 4)
        bTabArranged[size_t(p)] = true;
}

// Brings the chosen page up to date, and also serves as the Refresh button. The frames of the
// other pages are disabled first, so that the keyboard focus cannot land in a page that is not
// showing.
void frmAppBook::tabAppBook_Click()
{
    const int p = tabAppBook.Tab();
    fraDaily->setEnabled(p == 0);
    fraDailySide->setEnabled(p == 0);
    fraWeekly->setEnabled(p == 1);
    fraFind->setEnabled(p == 3);
    if (p == 0) {
        LoadFullDay();
        if (fraApp.Contains(int(iCurrentColumn)))
            fraApp[int(iCurrentColumn)].setFocus();
    } else if (p == 1) {
        // A highest index of 0 means that only the sheet made with the page exists, so the five or
        // seven sheets are created now.
        if (csWeekly.UBound() == 0)
            CreateWeekSheets(gAppBookSettings.bSevenDayWeek ? 7 : 5);
        // The week is shown for the provider of the daily column last used.
        const int column = fraApp.Contains(int(iCurrentColumn)) ? int(iCurrentColumn) : 0;
        const QString doctor = fraApp.Contains(column) ? fraApp[column].DoctorID() : QString();
        // A page not yet arranged is given its dates but not loaded, because ArrangeTab below ends
        // with ReloadWeek and would load the week a second time.
        LoadFullWeek(txtDate->Text(), doctor, !bTabArranged[1]);
        const std::optional<QDate> shown = ParseDate(txtDate->Text());
        for (CoolSheet* sheet : csWeekly) {
            // Carries the place over from the daily page: the sheet with the same date gets the
            // focus on the row the daily column had.
            if (shown && ParseDate(sheet->sDate()) == shown) {
                sheet->SetFocus2(fraApp.Contains(column) ? fraApp[column].GetFocus() : 0, false);
                break;
            }
        }
    } else if (p == 2) {
        ReloadMonthlyPage();
    } else if (p == 3) {
        if (txtFindPatientID->isVisible())
            txtFindPatientID->SetFocus();
    }
    if (p >= 0 && p < 4 && !bTabArranged[size_t(p)])
        ArrangeTab(p);
}

// The bar's value is the hour at the top. Ruler and columns move up together: at value 9 with
// hours 1020 twips high, their top is -9180.
void frmAppBook::vsDaily_Change()
{
    const long v = vsDaily->value();
    const long t = -(v * gHourHeight);
    MoveTwips(fraTime, LeftTwips(*fraTime), int(t));
    for (CoolHour* cell : lblHour) {
        const long i = lblHour.IndexOf(cell);
        // The topmost hour shows am or pm as well, so the user can tell the half of the day when
        // neither midnight nor noon is in view.
        cell->SetShowAMPM(i == v || i == 12 || i == 0);
    }
    for (CoolSheet* sheet : fraApp)
        MoveTwips(sheet, LeftTwips(*sheet), int(t));
    // At value 9 with 10 hours visible, the range shared with other code is minute 540 to 1140.
    gFirstVisibleMinute = v * 60;
    gLastVisibleMinute = gFirstVisibleMinute + gVisibleHours * 60;
}

// Moves the weekly ruler and sheets like vsDaily_Change, but leaves the visible minute globals as
// the daily page set them.
void frmAppBook::vsWeekly_Change()
{
    const long t = -(vsWeekly->value() * gHourHeight);
    MoveTwips(fraTimeW, LeftTwips(*fraTimeW), int(t));
    for (CoolSheet* sheet : csWeekly)
        MoveTwips(sheet, LeftTwips(*sheet), int(t));
}

// --- the weekly page ------------------------------------------------------------------------

void frmAppBook::CreateWeekSheets(long count)
{
    // Builds the week's sheets and headings on the first visit and puts the page's parts in line.
    // The strip is hidden meanwhile, and the wait cursor lasts for the inner block.
    const bool shown = tabAppBook.isVisible();
    tabAppBook.setVisible(false);
    {
        WaitCursor hourglass;
        ArrangeHoursW();
        const long ruler = gRulerHourWidth + gRulerMinuteWidth;
        MoveTwips(fraTimeW, 0, 0, int(ruler), int(24 * gHourHeight));
        MoveTwips(lblTimeW, 0, 0, int(ruler) - PixelsToTwips(1), HeightTwips(*fraWeekDays));
        MoveTwips(fraWeekDays, LeftTwips(*lblWeeklyBorder) + PixelsToTwips(1),
                  TopTwips(*lblWeeklyBorder) + PixelsToTwips(1));
        MoveTwips(vsWeekly, LeftTwips(*vsWeekly), TopTwips(*fraWeekDays));
        MoveTwips(fraWeekly, LeftTwips(*fraWeekDays), TopTwips(*fraWeekDays) + HeightTwips(*fraWeekDays));
        const long width = std::max(0L, ScaleWidth() - 600L - LeftTwips(*fraWeekly));
        const long height = std::max(0L, long(TopTwips(*vsWeekly) + HeightTwips(*vsWeekly) - TopTwips(*fraWeekly)));
        MoveTwips(fraWeekly, LeftTwips(*fraWeekly), TopTwips(*fraWeekly), int(width), int(height));
        const long pixel = TwipsPerPixelX();
        // A provisional width of a fifth of the space, at least one pixel; ArrangeAppFramesW later
        // divides by the actual number of sheets.
        const long sheetWidth = std::max(pixel, ((width - ruler) / 5 / pixel) * pixel);
        for (long i = 0; i < count; ++i) {
            // Sheet 0 and its heading came with the page, so only missing ones are added.
            if (!csWeekly.Contains(int(i))) {
                csWeekly.Add(int(i), new CoolSheet(fraWeekly, QStringLiteral("csWeekly")))->show();
                NewWeekHeading(int(i));
                lblWeekDays[int(i)].show();
            }
            CoolSheet& sheet = csWeekly[int(i)];
            // The sheets start nine hours up, matching the scroll value of 9 set after the loop.
            MoveTwips(sheet, int(ruler + i * sheetWidth), int(-9 * gHourHeight), int(sheetWidth),
                      int(24 * gHourHeight));
            sheet.SetBackColor(gFieldColor);
            MoveTwips(lblWeekDays[int(i)], int(ruler + i * sheetWidth), 0, int(sheetWidth - pixel),
                      HeightTwips(*fraWeekDays));
        }
        if (vsWeekly->maximum() >= 9 && vsWeekly->value() != 9)
            vsWeekly->setValue(9);
        else
            vsWeekly_Change();
    }
    tabAppBook.setVisible(shown || isVisible());
}

// Gives sheet i the date of Monday plus i days, so sheet 2 is Wednesday whatever day of that week
// was passed in. An unreadable date means the current week. With bNoReload set, dates, provider
// and headings change but no appointments are read.
void frmAppBook::LoadFullWeek(const QString& sDate, const QString& sDoctorID, bool bNoReload)
{
    const QDate monday = WeekMonday(ParseDate(sDate).value_or(Today()));
    for (int i : csWeekly.Indexes()) {
        const QDate day = monday.addDays(i);
        CoolSheet& sheet = csWeekly[i];
        sheet.SetsDate(FormatShortDate(day));
        sheet.SetDoctorID(sDoctorID);
        if (lblWeekDays.Contains(i))
            lblWeekDays[i].setText(WeekDayHeading(day));
    }
    if (!bNoReload)
        ReloadWeek();
}

// Reads the appointments for the dates the sheets already hold, so LoadFullWeek has to set those
// first. The frame is hidden meanwhile to avoid repainting sheet by sheet.
void frmAppBook::ReloadWeek()
{
    fraWeekly->hide();
    for (CoolSheet* sheet : csWeekly)
        sheet->LoadDay(-1);
    fraWeekly->show();
    // A hidden book takes no focus; its sheets wait for the next showing.
    if (isVisible() && csWeekly.Contains(int(iCurrentWeekday)))
        csWeekly[int(iCurrentWeekday)].setFocus();
}

// Keeps txtDate on the day being worked on in the week, so a return to the daily tab opens that
// same day.
void frmAppBook::csWeekly_GotFocus(int Index)
{
    iCurrentWeekday = Index;
    // A sheet not yet given its day leaves the book's date alone.
    if (csWeekly.Contains(Index))
        if (const std::optional<QDate> day = ParseDate(csWeekly[Index].sDate()))
            txtDate->SetText(FormatShortDate(*day));
}

void frmAppBook::csWeekly_KeyDownApp(int, long& AppID, double& PatientID, short& KeyCode, short& Shift)
{
    SheetEnter(csWeekly, int(iCurrentWeekday), AppID, PatientID, KeyCode, Shift);
}

// Handles Enter on an appointment for both kinds of page: Ctrl+Enter bills it, Alt+Enter opens its
// details. Shift is compared as a whole, so Ctrl and Alt together do neither. KeyCode is cleared
// before the work starts, which marks the key as used.
void frmAppBook::SheetEnter(ControlArray<CoolSheet>& sheets, int current, long AppID, double PatientID,
                            short& KeyCode, short Shift)
{
    if (KeyCode != vbKeyReturn)
        return;
    if (Shift == vbCtrlMask) {
        KeyCode = 0;
        BillAppointment(AppID, PatientID);
    } else if (Shift == vbAltMask) {
        KeyCode = 0;
        if (sheets.Contains(current))
            OpenAppDetails(sheets[current], AppID);
    }
}

// Moves left or right to the neighbouring sheet on the same row. At the outer sheets nothing
// happens; the focus does not wrap round.
void frmAppBook::MoveFocusBetween(ControlArray<CoolSheet>& sheets, int Index, short KeyCode)
{
    if (!sheets.Contains(Index))
        return;
    if (KeyCode == vbKeyLeft && Index > 0 && sheets.Contains(Index - 1))
        sheets[Index - 1].SetFocus2(sheets[Index].GetFocus(), true);
    else if (KeyCode == vbKeyRight && Index < sheets.UBound() && sheets.Contains(Index + 1))
        sheets[Index + 1].SetFocus2(sheets[Index].GetFocus(), false);
}

void frmAppBook::csWeekly_KeyDown(int Index, short& KeyCode, short&)
{
    MoveFocusBetween(csWeekly, Index, KeyCode);
}

// Plus and minus turn the week. The step is counted from the first sheet's date, not from the
// focused day, and the provider stays the same.
void frmAppBook::csWeekly_KeyPress(int, short& KeyAscii)
{
    if ((KeyAscii != '+' && KeyAscii != '-') || !csWeekly.Contains(0))
        return;
    const std::optional<QDate> first = ParseDate(csWeekly[0].sDate());
    if (!first)
        return;
    LoadFullWeek(FormatShortDate(first->addDays(KeyAscii == '+' ? 7 : -7)), csWeekly[0].DoctorID(), false);
}

void frmAppBook::csWeekly_MouseDownApp(int Index, long& AppID, short& Button, short&, float& X, float& Y)
{
    // An unsaved box has no row to read.
    if (Button != vbRightButton)
        return;
    // The menu commands get no appointment passed to them; they read this member, so it must be
    // set before the menu opens.
    lMenuAppID = AppID;
    if (AppID != 0 && csWeekly.Contains(Index))
        AppMenu(csWeekly[Index], AppID, Button, X, Y);
}

void frmAppBook::csWeekly_StartDrag(int Index, float& X, float& Y)
{
    BeginMove(csWeekly, lblDragW, Index, X, Y);
}

// The whole week is read again, because a change such as a move can affect more than the sheet
// that reports it.
void frmAppBook::csWeekly_AppChanged(int)
{
    ReloadWeek();
}

// The daily page then opens on the date held in txtDate.
void frmAppBook::lblWeekDays_Click(int)
{
    tabAppBook.SetTab(0);
}

// Makes the heading of one daily column and lists it under the column's index. Its text, colour
// and place come later from LoadDoctorColumns and ArrangeAppFrames.
void frmAppBook::NewHeading(int i)
{
    auto* heading = new QLabel(fraDoctorNames);
    heading->setObjectName(QStringLiteral("lblDoctorName"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setAutoFillBackground(true);
    heading->installEventFilter(this);
    lblDoctorName.Add(i, heading);
}

// Gives the headings and the side panel the clicks their widget types do not signal. A heading
// reacts to the release of the left button; events it does not use go on to the base class.
bool frmAppBook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == fraDailySide) {
        fraDailySide_DblClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const int heading = lblDoctorName.IndexOf(watched);
        if (heading >= 0 && left) {
            lblDoctorName_Click(heading);
            // The click may have removed the very label this event was meant for, so true must be
            // returned to stop Qt from delivering it further.
            return true;
        }
        const int day = lblWeekDays.IndexOf(watched);
        if (day >= 0 && left) {
            lblWeekDays_Click(day);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

// --- the sheets' events ---------------------------------------------------------------------

void frmAppBook::fraApp_GotFocus(int Index)
{
    // The current column is what the menus, the weekly page, the row height keys and printing work
    // with, so it has to follow the focus.
    iCurrentColumn = Index;
}

void frmAppBook::fraApp_KeyDownApp(int, long& AppID, double& PatientID, short& KeyCode, short& Shift)
{
    SheetEnter(fraApp, int(iCurrentColumn), AppID, PatientID, KeyCode, Shift);
}

void frmAppBook::fraApp_KeyDown(int Index, short& KeyCode, short& Shift)
{
    if (KeyCode == vbKeyReturn && Shift == vbCtrlMask) {
        mnuAppViewClaims_Click();
    } else if (KeyCode == vbKeyLeft || KeyCode == vbKeyRight) {
        MoveFocusBetween(fraApp, Index, KeyCode);
    } else if (KeyCode == vbKeyAdd && Shift == vbAltMask) {
        // Alt with plus or minus on the number pad changes the row height by one pixel. Shrinking
        // stops once the height is 180 twips or less, 12 pixels at 15 twips each.
        ChangeSlotHeight(1);
    } else if (KeyCode == vbKeySubtract && Shift == vbAltMask) {
        if (gSlotHeight > 180)
            ChangeSlotHeight(-1);
    }
}

void frmAppBook::fraApp_KeyPress(int, short& KeyAscii)
{
    // Only these two keys are passed on, since txtDate_KeyPress would take Enter as a date entered
    // in the box.
    if (KeyAscii == '+' || KeyAscii == '-')
        txtDate_KeyPress(KeyAscii);
}

void frmAppBook::fraApp_MouseDownApp(int Index, long& AppID, short& Button, short&, float& X, float& Y)
{
    if (Button != vbRightButton)
        return;
    lMenuAppID = AppID;
    if (fraApp.Contains(Index))
        AppMenu(fraApp[Index], AppID, Button, X, Y);
}

// Decides from the stored row whether billing is offered, then opens the menu at the mouse. If the
// row cannot be read, the error is reported and no menu appears; an AppID of 0 also gives none.
void frmAppBook::AppMenu(CoolSheet& sheet, long AppID, short, float X, float Y)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID From appointments Where AppID=?"),
                                         QVariantList{qlonglong(AppID)}, dao::dbOpenForwardOnly);
        // Claim entry shows the patient before anything is stored, so only the menu refuses.
        m_billEnabled = rs->EOF_() || Text(rs->Fields(0)) != QLatin1String("DRQ");
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("MouseDownApp"));
        return;
    }
    if (AppID == 0)
        return;
    // One flag per entry of kAppMenu, the empty separators included. The mnu constants are
    // positions in that list, so an entry added or moved there needs the constants changed with
    // it.
    QList<bool> enabled(kAppMenu.size(), true);
    enabled[mnuAppViewClaims] = m_billEnabled;
    PopUp(kAppMenu, enabled, &sheet, X, Y, [this](int item) {
        switch (item) {
        case mnuAppViewClaims: mnuAppViewClaims_Click(); break;
        case mnuAppViewPatient: mnuAppViewPatient_Click(); break;
        case mnuAppViewHistory: mnuAppViewHistory_Click(); break;
        case mnuAppDelete: mnuAppDelete_Click(0); break;
        case mnuAppProperties: mnuAppProperties_Click(); break;
        case mnuOpenPellorand: mnuOpenPellorand_Click(); break;
        default: break;
        }
    });
}

// X and Y are twips within the given widget and are turned into screen pixels for the dialog
// layer. If the user leaves the menu without a choice, the callback is not run.
void frmAppBook::PopUp(const QStringList& items, const QList<bool>& enabled, QWidget* at, float X, float Y,
                       const std::function<void(int)>& chosen)
{
    const QPoint global = at->mapToGlobal(QPoint(TwipsToPixels(X), TwipsToPixels(Y)));
    if (const std::optional<int> item = Dialogs().popupMenu(items, enabled, global.x(), global.y(), false))
        chosen(*item);
}

void frmAppBook::fraApp_ScrollTo(int, long& NewValue)
{
    if (NewValue < 0)
        return;
    // The request is capped at 32767 before it is narrowed, and the scroll bar then limits it to
    // its own range. DoEvents lets the move be painted before the sheet goes on.
    vsDaily->setValue(int(std::min<long>(NewValue, 32767)));
    DoEvents();
}

void frmAppBook::fraApp_AppChanged(int)
{
    // All columns are read again, since moving an appointment between providers changes two of
    // them.
    LoadFullDay();
}

void frmAppBook::fraApp_DayLoaded(int)
{
    // Counts only when a sheet was loaded by itself, as after a drag; during LoadFullDay one count
    // follows at the end.
    if (!bLoadingFullDay)
        CountAppointments();
}

void frmAppBook::fraApp_StartDrag(int Index, float& X, float& Y)
{
    BeginMove(fraApp, lblDrag, Index, X, Y);
}

// Starts a drag from a daily column or a weekly sheet. The label has the same parent as the
// sheets, so the sheet's position plus the mouse offset in pixels is already the right place for
// it. The source index is kept for onReloadDragSource.
void frmAppBook::BeginMove(ControlArray<CoolSheet>& sheets, QLabel* label, int Index, float X, float Y)
{
    if (!sheets.Contains(Index))
        return;
    const CoolSheet& from = sheets[Index];
    label->move(from.x() + TwipsToPixels(X), from.y() + TwipsToPixels(Y));
    gDragSourceIndex = short(Index);
    std::vector<CoolSheet*> targets;
    for (CoolSheet* sheet : sheets)
        targets.push_back(sheet);
    SheetDrag::Begin(label, targets);
}

// A right click on the daily ruler offers the slot lengths; the position chosen in the menu
// becomes the setting itself.
void frmAppBook::lblHour_MouseDown(int Index, short& Button, short&, float& X, float& Y)
{
    if (Button != vbRightButton || !lblHour.Contains(Index))
        return;
    PopUp(kTimeMenu, {}, &lblHour[Index], X, Y, [this](int item) { mnuTimePopup_Click(item); });
}

void frmAppBook::lblDoctorName_Click(int Index)
{
    // Only the last column goes, never the only one; the chosen list keeps it.
    if (Index != lblDoctorName.UBound() || Index <= 0)
        return;
    // Heading and sheet go together, so that their indexes keep matching. Because sDoctorList is
    // unchanged, the next LoadDoctorColumns brings the column back.
    lblDoctorName.Remove(Index);
    if (fraApp.Contains(Index))
        fraApp.Remove(Index);
    ArrangeAppFrames();
    LoadFullDay();
}

// Switches the side panel between the layouts with and without the calendar and arranges the daily
// page afresh, which also reloads the day.
void frmAppBook::fraDailySide_DblClick()
{
    gAppBookSettings.bDailyCalendar = !gAppBookSettings.bDailyCalendar;
    bTabArranged[size_t(std::clamp(tabAppBook.Tab(), 0, 3))] = false;
    ArrangeTab(0);
}

// --- the appointment menu -------------------------------------------------------------------

const QStringList frmAppBook::kAppMenu{
    QStringLiteral("Go to Claims (&Bill) Ctrl+Enter"), QString(), QStringLiteral("&View Patient"),
    QStringLiteral("View &History"), QStringLiteral("&Delete"), QString(),
    QStringLiteral("&Appointment Details Alt+Enter"), QStringLiteral("Open Pellorand")};

// The position of an entry is the value stored in iTimeSlot and handed to SlotsPerHourOf, so
// reordering this list would change what a saved setting means.
const QStringList frmAppBook::kTimeMenu{QStringLiteral("&5 minutes"),  QStringLiteral("1&0 minutes"),
                                        QStringLiteral("&15 minutes"), QStringLiteral("&20 minutes"),
                                        QStringLiteral("&30 minutes"), QStringLiteral("One &hour")};

// Looks up the patient of the appointment the menu was opened on. It returns 0 for a missing row,
// an empty patient field or a reported error, and the billing and patient commands then do
// nothing.
double frmAppBook::AppPatientID()
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From appointments Where AppID=?"),
                                         QVariantList{qlonglong(lMenuAppID)}, dao::dbOpenForwardOnly);
        const double id = rs->EOF_() || rs->Fields(0).isNull() ? 0 : rs->Fields(0).toDouble();
        rs->Close();
        return id;
    } catch (const AppError& e) {
        ReportError(e);
        return 0;
    }
}

void frmAppBook::mnuAppViewClaims_Click()
{
    const double patient = AppPatientID();
    if (patient > 0)
        BillAppointment(lMenuAppID, patient);
}

// Opens claim entry filled in from an appointment. It stops without a message when there is no
// patient or the appointment no longer exists.
void frmAppBook::BillAppointment(long AppID, double PatientID)
{
    if (PatientID <= 0)
        return;
    try {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select DoctorID, AppDate, Status, ServiceCode, DiagCode From appointments Where AppID=?"),
            QVariantList{qlonglong(AppID)}, dao::dbOpenSnapshot);
        if (rs->EOF_())
            return;
        // The fields are copied out and the recordset closed before the question is asked, so none
        // is held open while the user decides.
        const QString doctor = Text(rs->Fields(0));
        const QVariant date = rs->Fields(1);
        const long status = NullToLong(rs->Fields(2));
        const QString serviceCode = Text(rs->Fields(3));
        const QString diagCode = Text(rs->Fields(4));
        rs->Close();
        // Status 6 is the billed state named in the question; billing again is allowed, but only
        // after a yes.
        if (status == 6 &&
            !AskYesNo(QStringLiteral("This appointment is already marked as 'Billed'.\r\nAre you sure you want to bill it?")))
            return;
        frmClaim& claim = FormInstance<frmClaim>();
        claim.Show();
        claim.tabClaims.SetTab(frmClaim::tabEntry);
        // Clearing comes before the fields are filled, or it would wipe what is put in below.
        claim.ClearPage();
        claim.Caller = 3;
        // The number goes through an integer because QString::number on a double keeps six digits
        // by default: 1234567 would turn into 1.23457e+06.
        const QString id = QString::number(qlonglong(PatientID));
        claim.txtPatientID->SetText(id);
        claim.rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                                 QVariantList{qlonglong(PatientID)}, dao::dbOpenSnapshot);
        if (claim.rsPatient->EOF_())
            return;  // a patient gone since: only the number stands
        claim.ShowPatient();
        // The defaults go in first, so that the appointment's own provider, date and codes replace
        // them; an empty code leaves the default standing.
        claim.ClaimDefaults();
        claim.txtDoctor->SetText(doctor);
        claim.txtServiceDate[0].SetText(FormatShortDate(date));
        if (!serviceCode.isEmpty())
            claim.PutFirstLineCode(serviceCode);
        if (!diagCode.isEmpty())
            claim.txtDiagCode[0].SetText(diagCode);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("BillAppointment"));
    }
}

// Opens the patient form and works it as a user would, typing the number and pressing OK. The
// history page is chosen last, when the patient has been loaded.
void frmAppBook::ShowPatientOfMenu(bool history)
{
    const double patient = AppPatientID();
    if (patient <= 0)
        return;
    DoEvents();
    frmPatients& f = FormInstance<frmPatients>();
    f.Caller = 3;
    f.Show();
    DoEvents();
    f.tabPatient.SetTab(frmPatients::pageGeneral);
    f.ClearPage();
    f.txtFields[0].SetText(QString::number(qlonglong(patient)));
    f.cmdOK_Click();
    if (history)
        f.tabPatient.SetTab(frmPatients::pageHistory);
}

void frmAppBook::mnuAppViewPatient_Click()
{
    ShowPatientOfMenu(false);
}

void frmAppBook::mnuAppViewHistory_Click()
{
    ShowPatientOfMenu(true);
}

// The sheet a menu command should act on: the focused day on the weekly page, otherwise the
// current provider column. It can be null, so callers test it.
CoolSheet* frmAppBook::CurrentSheet()
{
    if (tabAppBook.Tab() != 0)
        return csWeekly.Contains(int(iCurrentWeekday)) ? csWeekly.Item(int(iCurrentWeekday)) : nullptr;
    return fraApp.Contains(int(iCurrentColumn)) ? fraApp.Item(int(iCurrentColumn)) : nullptr;
}

void frmAppBook::mnuAppDelete_Click(int)
{
    if (CoolSheet* sheet = CurrentSheet())
        sheet->DeleteApp(lMenuAppID);
}

void frmAppBook::mnuAppProperties_Click()
{
    if (CoolSheet* sheet = CurrentSheet())
        OpenAppDetails(*sheet, lMenuAppID);
}

void frmAppBook::mnuOpenPellorand_Click()
{
    double patient = AppPatientID();  // 0 too: the program then looks for its own patient
    OpenPellorand(patient);
}

// --- slot length and row height -------------------------------------------------------------

void frmAppBook::mnuTimePopup_Click(int Index)
{
    gAppBookSettings.iTimeSlot = Index;
    TimeSlotsChanged();
}

// Rebuilds the daily page after the slot length changed. The grid comes first, since hours, ruler
// and columns are placed with its measures, and the day is loaded last into sheets of the final
// size.
void frmAppBook::TimeSlotsChanged()
{
    fraDaily->hide();
    try {
        CalcSlotsPerHour();
        CalcVisibleHours();
        ArrangeHours();
        ArrangeTimeFrame();
        ArrangeAppFrames();
        // The weekly page uses the same row measures, so it is marked stale and laid out again
        // when it is next opened.
        bTabArranged[1] = false;
        vsDaily_Change();
        LoadFullDay();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("TimeSlotsChanged"));
    }
    // Shown again on every way out: a hidden page would look empty.
    fraDaily->show();
}

// Makes the rows taller or lower by the given pixels: at 15 twips per pixel, 255 becomes 270 for 1
// and 240 for -1, before CalcVisibleHours adjusts it.
void frmAppBook::ChangeSlotHeight(int pixels)
{
    fraDaily->hide();
    // The focused row is noted before the reload, which may move it, and set again at the end.
    const long row = fraApp.Contains(int(iCurrentColumn)) ? fraApp[int(iCurrentColumn)].GetFocus() : 0;
    SetDayGrid(gSlotsPerHour, gSlotHeight + PixelsToTwips(pixels));
    CalcVisibleHours();
    ArrangeHours();
    ArrangeTimeFrame();
    ArrangeAppFrames();
    vsDaily_Change();
    fraDaily->show();
    LoadFullDay();
    if (fraApp.Contains(int(iCurrentColumn)))
        fraApp[int(iCurrentColumn)].SetFocus2(row, false);
}

// --- the side panel's buttons -----------------------------------------------------------------

void frmAppBook::cmdRefresh_Click()
{
    tabAppBook_Click();
}

void frmAppBook::cmdSetup_Click()
{
    ApplySetupChanges(OpenAppSetup());
}

// Applies just what the setup window reports as changed. Slot length and appearance changes load
// the day on their own; the other three share one reload at the end, after the new settings are in
// place.
void frmAppBook::ApplySetupChanges(const AppSetupChanges& changes)
{
    if (changes.bTimeSlotsChanged)
        TimeSlotsChanged();
    if (changes.bAppearanceChanged)
        ArrangeTab(0);
    if (changes.bSlotTypesChanged)
        LoadSlotTypes();
    if (changes.bColumnsChanged) {
        LoadColumns();
        SetBoxMetrics();
    }
    if (changes.bColumnsChanged || changes.bSlotTypesChanged || changes.bTemplatesChanged)
        LoadFullDay();
}

void frmAppBook::cmdToday_Click()
{
    txtDate->SetText(FormatShortDate(Today()));
    LoadFullDay();
    CountAppointments();
}

// --- the prints ---------------------------------------------------------------------------------

AppBookPrintContext frmAppBook::PrintContext(QPoint menuAt)
{
    // Collects what the printing code needs, so that it does not have to reach into the window.
    // The sheet's date and the date box are passed separately because the box may hold a date
    // typed but not yet loaded.
    AppBookPrintContext context;
    for (CoolSheet* sheet : fraApp)
        context.doctorIDs << sheet->DoctorID();
    if (fraApp.Contains(int(iCurrentColumn)))
        context.sheetDate = fraApp[int(iCurrentColumn)].sDate();
    context.dateBoxText = txtDate->Text();
    context.sDoctorList = sDoctorList;
    const QPoint global = fraDailySide->mapToGlobal(menuAt);
    context.menuX = global.x();
    context.menuY = global.y();
    // Both callbacks capture this window, so the context must not be kept longer than the book
    // lives.
    context.setBoxMetrics = [this] { SetBoxMetrics(); };
    context.takeFocus = [this] { setFocus(Qt::OtherFocusReason); };
    return context;
}

void frmAppBook::cmdPrint_Click()
{
    AppBookPrintMenu(PrintContext(QPoint(0, cmdPrint->y() + cmdPrint->height())));
}

void frmAppBook::mnuPrintDefault_Click()
{
    RunAppPrintCommand(AppPrintCommand::Default, PrintContext({}));
}

void frmAppBook::mnuPrintBilling_Click()
{
    RunAppPrintCommand(AppPrintCommand::Billing, PrintContext({}));
}

void frmAppBook::mnuPrintInfo_Click()
{
    RunAppPrintCommand(AppPrintCommand::Information, PrintContext({}));
}

void frmAppBook::PrintBilling()
{
    AppBookPrintBilling(PrintContext({}));
}

void frmAppBook::cmdHN_Click()
{
    AppBookObecMenu(PrintContext(QPoint(cmdHN->x() + cmdRefresh->width(), cmdHN->y() + cmdHN->height())));
}

// Tells the book that the provider table changed. A book that is not loaded needs no notice, as
// Form_Load reads the providers afresh.
void AppBookProvidersChanged()
{
    if (IsLoaded<frmAppBook>())
        FormInstance<frmAppBook>().ProvidersChanged();
}

void frmAppBook::ProvidersChanged()
{
    // Form_Activate picks this flag up, so a book in the background rebuilds its columns when the
    // user comes back to it.
    bDocRefresh = true;
    // A change made from the book itself (a hot key) has no activation of
    // the book to follow once its question is answered: the columns must not
    // go on offering a provider that is gone.
    if (isVisible() && isActiveWindow())
        Form_Activate();
}

// Opens the details of an appointment by number, called through the onAppDetailsShow hook. It sets
// the menu's appointment first, so the rest runs as if the menu entry had been chosen.
void frmAppBook::AppDetailsShow(long AppID)
{
    lMenuAppID = AppID;
    mnuAppProperties_Click();
}
