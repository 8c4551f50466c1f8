/*
 * Builds and runs the borderless main menu window: a background picture with twenty icons that
 * light up under the mouse, five headings, a status line, and a grey cover that hides the menu
 * until a password is given. The constructor makes and wires the controls, and Form_Load then puts
 * them in their starting state and shows either the cover or the logged-in menu. Mouse events
 * arrive as MenuLabel signals in twips; a hover swaps a transparent area for its lit picture, and
 * a press on that picture goes through Gif_MouseDown to OpenIcon. Keys reach the window through
 * two text boxes, txtFocus while a user is logged in and txtPassword while the cover is up.
 * LoggedIN, gAccessLevel, LocalFocus and AskToBackup carry the state between these paths, and
 * log-in must set the level before it brings back the windows hidden at log-out.
 */
#include "shell/frmCMain.h"

#include "admin/frmBackupRestore.h"
#include "admin/frmSystem.h"
#include "appointments/book/AppBookPrintMenu.h"
#include "appointments/book/frmAppBook.h"
#include "claims/entry/frmClaim.h"
#include "claims/history/frmMonthlyTotals.h"
#include "claims/history/frmPastClaims.h"
#include "claims/history/frmPrintTodayClaims.h"
#include "core/controls/DesignFont.h"

#include "core/modAlarms.h"
#include "core/modHotKeys.h"
#include "patients/frmPatients.h"
#include "patients/swipe/frmSwipe.h"
#include "printing/frmPrintSetup.h"
#include "reconciliation/frmReceive.h"
#include "reference/frmCodes.h"
#include "reference/frmProvider.h"
#include "submission/frmPrepare.h"

#include "core/DatabaseRecovery.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "exchange/frmInvis.h"
#include "core/modSettings.h"
#include "core/ProgramState.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramExit.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>

// Empty until some other code sets it. Form_Load tests it before the call, so a program that
// leaves it empty simply starts without this step.
std::function<void()> frmCMain::onStartHL7;

// The first text is only displayed on lblWebsite; the two addresses below are the ones handed to
// the desktop when lblWebsite or lblLink is used.
const char* const kSupplierWebsiteText = "www.norvane.example";
const char* const kSupplierClientAreaUrl = "https://www.norvane.example/clients/";
const char* const kSupplierRemoteSupportUrl = "https://www.norvane.example/support/remote/";

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// cannot be used inside one. The constructor calls it before loading the first picture, so the
// ":/images/" paths resolve even when the resource is linked in from a static library.
static void InitMainWindowResources()
{
    Q_INIT_RESOURCE(corvantile);
}

namespace {

// The saved title includes this prefix. lblCaption_DblClick takes it off for editing and puts it
// back before saving, so a change to the text would leave older saved titles with the former
// prefix still in them.
const QString kCaptionPrefix = QStringLiteral("Main Menu: ");
const QString kNoTitle = QStringLiteral("Main Menu: [ Double Click to Set Title ]");
const QString kEnterPassword = QStringLiteral("Enter Password");

constexpr long kFaceColor = RGB(196, 0, 44);
constexpr long kCoverColor = RGB(205, 205, 205);
// Gif holds the face at 0 and the icons at 1 to 20, while Overlap and kIcons run from 0 to 19.
// Icon n therefore belongs to Overlap[n - 1] and kIcons[n - 1] throughout.
constexpr int kIconCount = 20;

// One row of the icon table. The tag is the text the status line shows while the icon is lit, and
// the row's position decides which window OpenIcon opens, so rows cannot be reordered without
// changing its cases.
struct IconPlace {
    int left, top, width, height;
    const char* tag;
};

// Places (twips) of the highlighted pictures; the hover areas take the same.
constexpr IconPlace kIcons[kIconCount] = {
    {2790, 1980, 720, 720, "Create A New Claim"},
    {2790, 2910, 720, 720, "Shows Pending Claims"},
    {2790, 3840, 720, 720, "Shows Outstanding Claims"},
    {2790, 4770, 720, 720, "Shows Rejected Claims"},
    {4200, 1980, 720, 720, "Opens the Patients Window"},
    {4200, 2880, 720, 720, "Swipe an OHIP Card"},
    {5640, 1980, 720, 720, "Show Appointments by Day"},
    {5640, 2880, 720, 720, "Show Appointments by Week"},
    {5640, 3840, 720, 720, "Show Appointments by Month"},
    {5640, 4740, 720, 720, "Find an Appointment"},
    {6990, 1980, 720, 720, "Print Today's Appointments"},
    {6990, 2940, 720, 720, "Print Today's Claims"},
    {6990, 3840, 720, 720, "Print Past Claims"},
    {6990, 4740, 720, 720, "Print Monthly Totals"},
    {6990, 5670, 720, 720, "Setup your Printing options"},
    {8250, 1980, 1050, 720, "Manage Providers / Doctors"},
    {8400, 2940, 720, 720, "Manage Service/Diagnostic Codes"},
    {8370, 3870, 765, 675, "Submit your Claims"},
    {8400, 4770, 720, 720, "Reconcile your Claims"},
    {8400, 5670, 720, 720, "Program Options"},
};

// Each heading reaches 15 twips past the left edge of the next (2520 + 1335 = 3855 against 3840),
// so no gap is left between them; in that strip the later heading lies on top and gets the click.
constexpr int kHeadingLefts[5] = {2520, 3840, 5160, 6600, 8040};
constexpr int kHeadingWidths[5] = {1335, 1335, 1455, 1455, 1335};

QFont FaceFont(const QString& family, double points, bool bold)
{
    return DesignFont(family, points, bold);
}

// Works on a copy of the widget's palette and changes one role, so colours set earlier, such as
// the cover's background, are kept.
void SetTextColor(QWidget* w, long color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, VbColorToQColor(color));
    w->setPalette(p);
}

// The palette alone is not enough: a child widget lets its parent show through unless
// autoFillBackground is on, and the cover would then leave the menu visible.
void SetBackground(QWidget* w, long color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, VbColorToQColor(color));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The password box shows "+" for every typed character.
class PlusPasswordStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The style answers with the character's code as an int. Other hints go on to the base style,
    // so the box otherwise looks and behaves like the rest.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '+';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A run of control characters (line breaks, tabs, …) between words becomes
// one blank; at either end it goes.
QString OneLine(const QString& text)
{
    // The blank is held back until the next ordinary character arrives, which is why a run at the
    // end adds nothing and one at the start is dropped. "\nNorth\r\n\tClinic\n" gives "North
    // Clinic". Blanks the user typed are kept, so "North \nClinic" comes out with two.
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            inRun = true;
            continue;
        }
        if (inRun && !line.isEmpty())
            line += QLatin1Char(' ');
        inRun = false;
        line += c;
    }
    return line;
}

QPushButton* SmallButton(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // None of the window's buttons takes the keyboard from the focus box.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// --- MenuLabel ------------------------------------------------------------------------

MenuLabel::MenuLabel(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);
}

// Any button sets m_pressed; which button counts as a click is decided at the release. The flag is
// set before the signal goes out, because a handler may open a window and run its own event loop.
void MenuLabel::mousePressEvent(QMouseEvent* e)
{
    m_pressed = true;
    const QPointF p = e->position();
    Q_EMIT MouseDown(MouseButtonOf(e->button()), ShiftMaskFromQt(e->modifiers()), float(PixelsToTwipsF(p.x())),
                     float(PixelsToTwipsF(p.y())));
    e->accept();
}

// Uses buttons(), the set held down, because button() is always "none" for a move. Labels with
// mouse tracking on report moves with no button held, and the hover effect depends on that.
void MenuLabel::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF p = e->position();
    Q_EMIT MouseMove(MouseButtonsOf(e->buttons()), ShiftMaskFromQt(e->modifiers()), float(PixelsToTwipsF(p.x())),
                     float(PixelsToTwipsF(p.y())));
    e->accept();
}

// A click needs a press that began on this label and a left-button release inside it, so dragging
// off the label cancels it. The flag is cleared and the event accepted before Click goes out,
// since the handler may stay in a dialog for a long time.
void MenuLabel::mouseReleaseEvent(QMouseEvent* e)
{
    const bool inside = rect().contains(e->position().toPoint());
    const bool click = m_pressed && inside && e->button() == Qt::LeftButton;
    m_pressed = false;
    e->accept();
    if (click)
        Q_EMIT Click();
}

// Does not set m_pressed, so the release that ends a double click sends no second Click: the
// listener gets Click once, then DblClick.
void MenuLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    Q_EMIT DblClick();
}

// --- frmCMain --------------------------------------------------------------------------

// The program is asked to end as a whole (the desktop session ends): from
// then on a close of the main window is its unload, not the quit question.
class SessionEndWatch final : public QObject {
public:
    // The window is the parent and deletes the watch with itself, so the m_window reference stays
    // valid. The filter sits on the application object because that is where the Quit event is
    // delivered.
    explicit SessionEndWatch(frmCMain& window) : QObject(&window), m_window(window)
    {
        qApp->installEventFilter(this);
    }
    // The window may outlive the application object, in which case qApp is null and there is
    // nothing left to remove the filter from.
    ~SessionEndWatch() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }
    // Sets the flag before the application itself handles the event, so closes that follow find it
    // in Form_QueryUnload. Returning false lets the event go on; the watch only observes.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == qApp && e->type() == QEvent::Quit)
            m_window.m_sessionEnding = true;
        return false;
    }

private:
    frmCMain& m_window;
};

// Controls are stacked in the order they are created, later ones on top, so the background picture
// must come first and the login cover after the labels it hides. The cover, its buttons and the
// waiting panel start hidden, and Form_Load decides what to show.
frmCMain::frmCMain(QWidget* parent) : Form(parent)
{
    InitMainWindowResources();
    setObjectName(QStringLiteral("frmCMain"));
    SetCaption(QStringLiteral("Corvantile"));
    SetBorderStyle(vbBSNone);
    SetDragByBody(false);
    SetBackground(this, kFaceColor);
    setWindowIcon(QIcon(QStringLiteral(":/images/corvantile.png")));

    // The face: the background picture shows the icons in their normal look.
    auto* face = Gif.Add(0, new MenuLabel(this, QStringLiteral("Gif")));
    face->setPixmap(QPixmap(QStringLiteral(":/images/mainmenu.png")));
    MoveTwips(face, -720, 60, 10140, 7095);
    face->setMouseTracking(true);
    face->installEventFilter(this);

    // Makes a lit picture and its hover area as a pair. The file number is padded to two digits,
    // so n = 7 loads "mainmenu-hover-07.png".
    for (int n = 1; n <= kIconCount; ++n) {
        const IconPlace& place = kIcons[n - 1];
        auto* icon = Gif.Add(n, new MenuLabel(this, QStringLiteral("Gif")));
        icon->setPixmap(QPixmap(QStringLiteral(":/images/mainmenu-hover-%1.png").arg(n, 2, 10, QLatin1Char('0'))));
        icon->setToolTip(QString());
        icon->setProperty("Tag", QString::fromLatin1(place.tag));
        icon->setCursor(Qt::PointingHandCursor);
        MoveTwips(icon, place.left, place.top, place.width, place.height);
        icon->setMouseTracking(true);
        icon->hide();

        auto* area = Overlap.Add(n - 1, new MenuLabel(this, QStringLiteral("Overlap")));
        // Only a parking place in the corner. Form_Load later gives the area the geometry of its
        // picture.
        MoveTwips(area, 0, 0, 240, 240);
        area->setMouseTracking(true);
    }

    for (int i = 0; i < 5; ++i) {
        auto* heading = lbltt.Add(i, new MenuLabel(this, QStringLiteral("lbltt")));
        MoveTwips(heading, kHeadingLefts[i], 600, kHeadingWidths[i], 1335);
        heading->setCursor(Qt::PointingHandCursor);
    }

    auto whiteLabel = [this](const QString& name, double points, Qt::Alignment align) {
        auto* l = new MenuLabel(this, name);
        l->setFont(FaceFont(QStringLiteral("Tahoma"), points, true));
        SetTextColor(l, vbWhite);
        l->setAlignment(align | Qt::AlignTop);
        return l;
    };
    lblCaption = whiteLabel(QStringLiteral("lblCaption"), 12, Qt::AlignLeft);
    MoveTwips(lblCaption, 120, 60, 8895, 375);
    lblCaption->installEventFilter(this);
    lblStatus = whiteLabel(QStringLiteral("lblStatus"), 12, Qt::AlignRight);
    MoveTwips(lblStatus, 3840, 6780, 4455, 375);
    lblStatus->installEventFilter(this);
    lblLoggedIn = whiteLabel(QStringLiteral("lblLoggedIn"), 12, Qt::AlignHCenter);
    lblLoggedIn->setFont(FaceFont(QStringLiteral("Arial"), 12, true));
    MoveTwips(lblLoggedIn, 120, 6780, 2415, 375);

    lblHelp = new MenuLabel(this, QStringLiteral("lblHelp"));
    MoveTwips(lblHelp, 120, 5760, 975, 855);
    lblHelp->setCursor(Qt::PointingHandCursor);
    lblHelp->setToolTip(QStringLiteral("Help Manual (F1)"));
    lblLogout = new MenuLabel(this, QStringLiteral("lblLogout"));
    MoveTwips(lblLogout, 1320, 5760, 975, 855);
    lblLogout->setCursor(Qt::PointingHandCursor);
    lblLogout->setToolTip(QStringLiteral("Log Out User (F12)"));

    lblContactTitle = new MenuLabel(this, QStringLiteral("lblContactTitle"));
    lblContactTitle->setFont(FaceFont(QStringLiteral("Tahoma"), 9.75, true));
    SetTextColor(lblContactTitle, kFaceColor);
    lblContactTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblContactTitle->setText(QStringLiteral("Norvane Systems"));
    MoveTwips(lblContactTitle, 120, 4440, 2295, 375);

    lblContact = new MenuLabel(this, QStringLiteral("lblContact"));
    lblContact->setFont(FaceFont(QStringLiteral("Tahoma"), 7.5, false));
    SetTextColor(lblContact, RGB(40, 40, 48));
    lblContact->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    MoveTwips(lblContact, 0, 4680, 2415, 795);
    lblContact->installEventFilter(this);

    lblWebsite = new MenuLabel(this, QStringLiteral("lblWebsite"));
    QFont link = FaceFont(QStringLiteral("MS Sans Serif"), 8.25, false);
    link.setUnderline(true);
    lblWebsite->setFont(link);
    SetTextColor(lblWebsite, RGB(0, 0, 255));
    lblWebsite->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblWebsite->setText(QString::fromLatin1(kSupplierWebsiteText));
    lblWebsite->setCursor(Qt::PointingHandCursor);
    MoveTwips(lblWebsite, 0, 5480, 2415, 255);

    lblLink = new MenuLabel(this, QStringLiteral("lblLink"));
    MoveTwips(lblLink, 8400, 6660, 1035, 555);
    lblLink->setToolTip(QStringLiteral("Double-click to download the remote support program"));

    cmdMini = SmallButton(this, QStringLiteral("_"), QStringLiteral("cmdMini"));
    cmdMini->setToolTip(QStringLiteral("Minimize to Taskbar"));
    cmdMini->setFont(FaceFont(QStringLiteral("Arial"), 8.25, true));
    MoveTwips(cmdMini, 8760, 120, 255, 255);
    auto* quitX = cmdQuit.Add(1, SmallButton(this, QStringLiteral("X"), QStringLiteral("cmdQuit")));
    quitX->setToolTip(QStringLiteral("Exit Corvantile"));
    quitX->setFont(FaceFont(QStringLiteral("Arial"), 8.25, true));
    MoveTwips(quitX, 9120, 120, 255, 255);

    // The login cover.
    auto* cover = lblCover.Add(0, new MenuLabel(this, QStringLiteral("lblCover")));
    SetBackground(cover, kCoverColor);
    cover->setFont(FaceFont(QStringLiteral("Tahoma"), 14.25, true));
    cover->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cover->setText(QStringLiteral("Please Enter Password To Log In"));
    MoveTwips(cover, 2400, 480, 7095, 6135);
    cover->hide();
    auto* coverHelp = lblCover.Add(1, new MenuLabel(this, QStringLiteral("lblCover")));
    SetBackground(coverHelp, kCoverColor);
    MoveTwips(coverHelp, 0, 5760, 2415, 855);
    coverHelp->hide();

    fraLogin = new QGroupBox(QStringLiteral("Password"), this);
    fraLogin->setObjectName(QStringLiteral("fraLogin"));
    SetBackground(fraLogin, kCoverColor);
    MoveTwips(fraLogin, 0, 5160, 2415, 615);
    fraLogin->hide();
    txtPassword = new QLineEdit(fraLogin);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    // The proxy is made from the style's name, so it gets a base style of its own. Given the
    // existing style object instead, it would take ownership of a style the rest of the program
    // still uses. setStyle does not take ownership, so the box is made the parent and deletes the
    // proxy with itself.
    auto* plus = new PlusPasswordStyle(txtPassword->style()->name());
    plus->setParent(txtPassword);
    txtPassword->setStyle(plus);
    MoveTwips(txtPassword, 90, 240, 2250, 285);
    txtPassword->installEventFilter(this);

    cmdLogin = SmallButton(this, QStringLiteral("Log In"), QStringLiteral("cmdLogin"));
    MoveTwips(cmdLogin, 1320, 5880, 1095, 375);
    cmdLogin->hide();
    auto* quitCover = cmdQuit.Add(0, SmallButton(this, QStringLiteral("&Quit"), QStringLiteral("cmdQuit")));
    MoveTwips(quitCover, 1320, 6240, 1095, 375);
    quitCover->hide();

    // Below the visible face: holds the keys while a user is logged in.
    txtFocus = new QLineEdit(QStringLiteral("Focus"), this);
    txtFocus->setObjectName(QStringLiteral("txtFocus"));
    // Read-only keeps typed keys from changing its text. It stays disabled until a user is logged
    // in, because a disabled box cannot hold the focus and so its hot keys cannot run behind the
    // cover.
    txtFocus->setReadOnly(true);
    txtFocus->setEnabled(false);
    MoveTwips(txtFocus, 0, 7680, 1815, 285);
    txtFocus->installEventFilter(this);

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    SetBackground(Picture1, RGB(255, 224, 192));
    MoveTwips(Picture1, 3120, 2520, 3735, 2415);
    Label1 = new QLabel(QStringLiteral("Please Wait While HL7 Processes your Claims..."), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(FaceFont(QStringLiteral("Tahoma"), 12, true));
    Label1->setGeometry(Picture1->rect().adjusted(12, 12, -12, -12));
    Picture1->hide();

    lstClaimPrint = new QListWidget(this);
    lstClaimPrint->setObjectName(QStringLiteral("lstClaimPrint"));
    MoveTwips(lstClaimPrint, 7680, 7440, 1575, 255);
    lstClaimPrint->hide();

    Gif.Connect(&MenuLabel::MouseDown, this, &frmCMain::Gif_MouseDown);
    Gif.Connect(&MenuLabel::MouseMove, this, &frmCMain::Gif_MouseMove);
    Overlap.Connect(&MenuLabel::MouseMove, this, &frmCMain::Overlap_MouseMove);
    for (int i = 0; i < 5; ++i)
        connect(&lbltt[i], &MenuLabel::Click, this, [this, i] { lbltt_Click(i); });
    connect(lblCaption, &MenuLabel::DblClick, this, &frmCMain::lblCaption_DblClick);
    connect(lblCaption, &MenuLabel::MouseDown, this, &frmCMain::lblCaption_MouseDown);
    connect(lblStatus, &MenuLabel::MouseDown, this, &frmCMain::lblStatus_MouseDown);
    connect(lblContact, &MenuLabel::MouseDown, this, &frmCMain::lblContact_MouseDown);
    connect(lblHelp, &MenuLabel::Click, this, &frmCMain::lblHelp_Click);
    connect(lblLogout, &MenuLabel::Click, this, &frmCMain::lblLogout_Click);
    connect(lblWebsite, &MenuLabel::Click, this, &frmCMain::lblWebsite_Click);
    connect(lblLink, &MenuLabel::DblClick, this, &frmCMain::lblLink_DblClick);
    connect(cmdMini, &QPushButton::clicked, this, &frmCMain::cmdMini_Click);
    connect(&cmdQuit[0], &QPushButton::clicked, this, [this] { cmdQuit_Click(0); });
    connect(&cmdQuit[1], &QPushButton::clicked, this, [this] { cmdQuit_Click(1); });
    connect(cmdLogin, &QPushButton::clicked, this, &frmCMain::cmdLogin_Click);

    if (qApp) {
        new SessionEndWatch(*this);
        // The event loop ends only when the desktop ends the program: the
        // quit steps leave at once, and the last window closes only after
        // the main window has unloaded.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { Unload(vbAppWindows); });
    }
}

frmCMain::~frmCMain() = default;

// Takes the icon's number from 1, not the table index: 6 reads kIcons[5] and gives "Swipe an OHIP
// Card". Numbers outside 1 to 20, including the face's 0, give a null string.
QString frmCMain::IconTag(int n)
{
    return n >= 1 && n <= kIconCount ? QString::fromLatin1(kIcons[n - 1].tag) : QString();
}

QList<QPointer<Form>> frmCMain::WindowsHiddenAtLogout() const
{
    return m_hiddenAtLogout;
}

// --- loading ------------------------------------------------------------------------------

void frmCMain::ShowStatusText(const QString& text)
{
    lblStatus->setText(text);
}

// setText alone only schedules a redraw for the next turn of the event loop. The repaint draws the
// text at once, so it is seen even when the caller goes straight on with long work.
void frmCMain::ShowStatusTextNow(const QString& text)
{
    lblStatus->setText(text);
    lblStatus->repaint();
}

// Raised after it is shown, because the lit pictures and the cover also raise themselves and could
// otherwise lie over the panel.
void frmCMain::ShowWaitingPanel(const QString& caption)
{
    raise();
    Label1->setText(caption);
    Picture1->show();
    Picture1->raise();
}

void frmCMain::SetWaitingCaption(const QString& caption)
{
    Label1->setText(caption);
}

void frmCMain::HideWaitingPanel()
{
    Picture1->hide();
}

void frmCMain::Form_Load()
{
    // Each step that fails is skipped; the window must come up regardless.
    auto step = [](auto&& body) {
        try {
            body();
        } catch (const std::exception&) {
        }
    };
    // The window stays hidden while it is sized and filled. Its show step comes after the cover
    // has been decided, so the menu never appears uncovered when a password is required.
    step([&] { hide(); });
    step([&] {
        for (int n = 1; n <= kIconCount; ++n) {
            Gif[n].hide();
            Overlap[n - 1].setGeometry(Gif[n].geometry());
            Overlap[n - 1].show();
            Overlap[n - 1].raise();
        }
    });
    AskToBackup = false;
    step([&] {
        // Made once and kept, so a second load of the same window does not start a second set of
        // timers.
        if (!timers)
            timers = new MainTimers(this);
    });
    step([&] {
        // The face starts at -720, outside the window, so its full width would leave an empty
        // strip at the right. 10140 - 750 gives a window 9390 twips wide. At 15 twips to the pixel
        // that is 626 pixels, and on a 1920-pixel screen the left edge lands at (1920 - 626) / 2 =
        // 647.
        const int width = WidthTwips(Gif[0]) - 750;
        const int height = HeightTwips(Gif[0]);
        int left = 0, top = 0;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            left = PixelsToTwips(area.x() + (area.width() - TwipsToPixels(width)) / 2);
            top = PixelsToTwips(area.y() + (area.height() - TwipsToPixels(height)) / 2);
        }
        // A screen smaller than the window would give a negative position; zero keeps the top left
        // corner, and with it the title, in view.
        Move(std::max(0, left), std::max(0, top), width, height);
    });
    step([&] {
        if (onStartHL7 &&
            GetSetting(gAppName, QStringLiteral("Options"), QStringLiteral("AutoHL7"), QString()) == QLatin1String("1"))
            onStartHL7();
    });
    step([&] {
        gTcpFlags[0] = GetSetting(gAppName, QStringLiteral("Options"), QStringLiteral("TCP0"), QString()) ==
                       QLatin1String("1");
        gTcpFlags[1] = GetSetting(gAppName, QStringLiteral("Options"), QStringLiteral("TCP1"), QString()) ==
                       QLatin1String("1");
    });
    step([&] { lblStatus->setText(gStatusText); });
    step([&] {
        const QString title = GetSetting(gAppName, QStringLiteral("General"), QStringLiteral("Caption"), QString());
        ShowTitle(title.isEmpty() ? kNoTitle : title);
    });
    step([&] {
        // The label aligns its text to the top, so nine line breaks are what push the message down
        // towards the middle of the cover.
        lblCover[0].setText(QString(9, QLatin1Char('\n')) + QStringLiteral("A password is required.\n") +
                            QStringLiteral("Please Enter Password To Log In"));
    });
    LoginTimes = 0;
    step([&] {
        lblContact->setText(QStringLiteral("120 Harbourview Rd., Suite 4\nKingston, Ontario  K7L 0A1\n"
                                           "Tel: (613) 555-0142\nFax: (613) 555-0143"));
    });
    step([&] {
        // One of the two starting states. With a password required the level drops to logged out;
        // otherwise the window counts as logged in at once and alarms are checked here, since
        // cmdLogin_Click will not run to do it.
        if (gLoginRequired) {
            ShowCover();
        } else {
            LoggedIN = true;
            lblLoggedIn->clear();
            CheckAlarms();
        }
    });
    step([&] {
        show();
        raise();
        activateWindow();
    });
    // Without this the first press on the menu would be spent on regaining the focus and open
    // nothing; see Gif_MouseDown.
    LocalFocus = true;
    step([&] {
        if (!gLoginRequired) {
            // Must come before setFocus, which has no effect on a disabled box.
            txtFocus->setEnabled(true);
            txtFocus->setFocus();
            LocalFocus = true;
        } else {
            txtPassword->setFocus();
        }
    });
}

// --- the cover ------------------------------------------------------------------------------

void frmCMain::ShowCover()
{
    // Nobody is logged in: no access check may pass until a password is given.
    gAccessLevel = kLoggedOutAccessLevel;
    LoggedIN = false;
    // The large cover lies over the icons and headings, the small one over lblHelp and lblLogout,
    // so none of these can be clicked. The title line stays uncovered, which is why
    // lblCaption_DblClick tests LoggedIN itself. The labels are raised first; raised last, the
    // small cover would hide the Log In button, which lies inside its area.
    lblCover[0].show();
    lblCover[1].show();
    lblCover[0].raise();
    lblCover[1].raise();
    // Buttons and the frame stay above the labels, as windowed controls do.
    cmdLogin->show();
    cmdQuit[0].show();
    fraLogin->show();
    fraLogin->raise();
    cmdLogin->raise();
    cmdQuit[0].raise();
    lblContact->hide();
    lblLoggedIn->setText(kEnterPassword);
    txtPassword->clear();
    txtFocus->setEnabled(false);
    txtPassword->setFocus();
}

// Only changes what is visible. The caller sets LoggedIN and the access level first. Hiding
// cmdQuit[0] matters beyond its looks, because cmdQuit_Click reads it to tell whether the cover is
// up.
void frmCMain::HideCover()
{
    lblCover[0].hide();
    lblCover[1].hide();
    cmdLogin->hide();
    cmdQuit[0].hide();
    fraLogin->hide();
    lblContact->show();
}

// --- hovering ---------------------------------------------------------------------------------

void frmCMain::Overlap_MouseMove(int Index, short, short, float, float)
{
    // One synchronous switch: no press can arrive while the pictures are half
    // changed, so input need not be disabled around it.
    try {
        if (Index < 0 || Index >= kIconCount)
            return;
        // The area must go so that the picture beneath it receives the coming press. Area 4, for
        // example, gives way to Gif[5], whose press opens the patients window. The area returns
        // when the mouse next moves over the face.
        Overlap[Index].hide();
        for (int n = 1; n <= kIconCount; ++n)
            if (n != Index + 1)
                Gif[n].hide();
        Gif[Index + 1].show();
        Gif[Index + 1].raise();
        lblStatus->setText(Gif[Index + 1].property("Tag").toString());
    } catch (const std::exception&) {
    }
}

void frmCMain::Gif_MouseMove(int Index, short, short, float, float)
{
    // Moves over a lit picture also arrive here and must be ignored, or the picture would go out
    // as soon as it was lit. Only the face, index 0, means that the mouse has left the icons.
    if (Index != 0)
        return;
    try {
        for (int n = 1; n <= kIconCount; ++n) {
            Gif[n].hide();
            Overlap[n - 1].show();
        }
        lblStatus->setText(gStatusText);
    } catch (const std::exception&) {
    }
}

// --- presses ------------------------------------------------------------------------------------

void frmCMain::ArmDrag(short Button)
{
    if (Button == vbLeftButton)
        BeginCaptionDrag();
}

void frmCMain::Gif_MouseDown(int Index, short Button, short Shift, float X, float Y)
{
    if (Index == 0)
        ArmDrag(Button);
    // LocalFocus is false after the window was deactivated. A press that still finds it so only
    // takes the focus back, so a click meant to bring the menu forward does not also open a
    // window.
    if (!LocalFocus) {
        LocalFocus = true;
        return;
    }
    // Counts as use of the program, so the next log-out offers a backup. A press on the bare face
    // counts as well as one on an icon.
    AskToBackup = true;
    if (Index >= 1 && Index <= kIconCount)
        OpenIcon(Index);
}

void frmCMain::OpenIcon(int n)
{
    // Each icon opens a working window; those windows are wired here as
    // their subsystems are built.
    switch (n) {
    case 1:
        ShowClaimsTab(frmClaim::tabEntry);
        break;
    case 2:
        ShowClaimsTab(frmClaim::tabPending);
        break;
    case 3:
        ShowClaimsTab(frmClaim::tabOutstanding);
        break;
    case 4:
        ShowClaimsTab(frmClaim::tabRejected);
        break;
    case 5:
        ShowPatientsPage(frmPatients::pageGeneral);
        break;
    case 6:
        FormInstance<frmSwipe>().Show();
        break;
    case 7:   // daily view
    case 8:   // weekly view
    case 9:   // monthly view
    case 10:  // find
        // Maps icons 7 to 10 to pages 0 to 3: the daily view is page 0 and the search page 3. The
        // third heading opens the same page 0.
        FormInstance<frmAppBook>().ShowPage(n - 7);
        break;
    case 11:  // ask, then the appointment book's print menu
        if (AskPrintTodaysAppointments()) {
            frmAppBook& book = FormInstance<frmAppBook>();
            // A book the user had open stays open.
            const bool wasShown = book.isVisible();
            book.Show();
            if (book.Loaded()) {  // else there is no provider and it has said so
                book.cmdPrint_Click();
                // Loaded() is asked again because the print menu has run in between; a book that
                // was unloaded meanwhile must not be hidden. A book opened just for this print is
                // hidden again, not unloaded.
                if (!wasShown && book.Loaded())
                    book.Hide();
            }
        }
        break;
    case 13:
        FormInstance<frmPastClaims>().Show();
        break;
    case 12:
        FormInstance<frmPrintTodayClaims>().Show();
        break;
    case 14:
        FormInstance<frmMonthlyTotals>().Show();
        break;
    case 15:
        FormInstance<frmPrintSetup>().Show();
        break;
    case 17:
        FormInstance<frmCodes>().Show(vbModal);
        break;
    case 16:
        FormInstance<frmProvider>().Show();
        break;
    case 18:
        FormInstance<frmPrepare>().Show();
        break;
    case 19:
        FormInstance<frmReceive>().Show();
        break;
    case 20:
        FormInstance<frmSystem>().Show();
        break;
    default:
        break;
    }
}

void frmCMain::lbltt_Click(int Index)
{
    // The headings have their own test because their clicks come straight from MenuLabel and do
    // not pass through Gif_MouseDown.
    if (!LoggedIN)
        return;
    switch (Index) {
    case 0:
        ShowClaimsTab(frmClaim::tabEntry);
        break;
    case 1:
        ShowPatientsPage(frmPatients::pageGeneral);
        break;
    case 2:
        FormInstance<frmAppBook>().ShowPage(0);
        break;
    case 3:
        FormInstance<frmPrintSetup>().Show();
        break;
    case 4:  // nothing
    default:
        break;
    }
}

void frmCMain::lblCaption_MouseDown(short Button, short, float, float)
{
    ArmDrag(Button);
}

void frmCMain::lblStatus_MouseDown(short Button, short, float, float)
{
    ArmDrag(Button);
}

void frmCMain::lblContact_MouseDown(short Button, short, float, float)
{
    ArmDrag(Button);
}

void frmCMain::lblCaption_DblClick()
{
    if (!LoggedIN)
        return;
    // Starts from the whole title in m_title, not from the label, which may show a shortened one
    // ending in "…". "Main Menu: North Clinic" is offered for editing as "North Clinic".
    const QString shown = m_title;
    const QString current = shown.startsWith(kCaptionPrefix) ? shown.mid(kCaptionPrefix.size()) : shown;
    // A pasted text may bring line breaks and other control characters along.
    const QString answer = OneLine(
        InputBox(QStringLiteral("What would you like your title to be?"), QStringLiteral("Change Title"), current));
    // Cancelling and entering only blanks both leave the title as it is, so the title cannot be
    // emptied from here.
    if (answer.trimmed().isEmpty())
        return;
    const QString title = kCaptionPrefix + answer;
    try {
        // Saved before it is shown. If saving fails, the error is reported and the old title
        // stays, so the screen does not show a title that would be gone at the next start.
        SaveSetting(gAppName, QStringLiteral("General"), QStringLiteral("Caption"), title);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("lblCaption_DblClick"));
        return;
    }
    ShowTitle(title);
}

void frmCMain::ShowTitle(const QString& title)
{
    // Cleaned here as well, because Form_Load passes in the stored setting, which has not been
    // through the input box. m_title keeps the full text however little of it fits on the line.
    m_title = OneLine(title);
    // The line stops short of the "_" and "X" buttons; a longer title ends in
    // "…" and shows whole as the tip.
    const int room = cmdMini->x() - lblCaption->x() - TwipsToPixels(60);
    const QString shown = lblCaption->fontMetrics().elidedText(m_title, Qt::ElideRight, room);
    lblCaption->setText(shown);
    lblCaption->setToolTip(shown == m_title ? QString() : m_title);
}

// --- help and links ----------------------------------------------------------------------------

void frmCMain::OpenHelp()
{
    try {
        ShowHelp(this);
    } catch (const AppError& e) {
        MsgBox(e.description(), vbOKOnly);
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()), vbOKOnly);
    }
}

void frmCMain::lblHelp_Click()
{
    OpenHelp();
}

void frmCMain::lblWebsite_Click()
{
    const int answer = MsgBox(QStringLiteral("Would you like to visit the Norvane Systems web site?"),
                              vbYesNo | vbQuestion, QStringLiteral("Open URL"));
    if (answer == vbNo)
        return;
    Processes().openWithDesktop(QString::fromLatin1(kSupplierClientAreaUrl));
}

void frmCMain::lblLink_DblClick()
{
    Processes().openWithDesktop(QString::fromLatin1(kSupplierRemoteSupportUrl));
}

// --- keyboard -------------------------------------------------------------------------------------

bool frmCMain::eventFilter(QObject* watched, QEvent* e)
{
    // The handlers take the key by reference and set it to 0 once they have used it. A zero makes
    // the filter return true, so the box never sees that key; an unused key goes on to the box as
    // usual. For txtFocus the key code is tried first and the character second, so a used hot key
    // is not handled again as typed text.
    if ((watched == txtFocus || watched == txtPassword) && e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        short code = KeyCodeOf(*ke);
        short shift = ShiftOf(*ke);
        if (watched == txtFocus) {
            if (code) {
                txtFocus_KeyDown(code, shift);
                if (code == 0)
                    return true;
            }
            if (short ascii = KeyAsciiOf(*ke)) {
                txtFocus_KeyPress(ascii);
                if (ascii == 0)
                    return true;
            }
            return false;
        }
        // From the password box F1 is the only function key acted on here. F12 and the hot keys
        // belong to txtFocus, since nobody is logged in yet.
        if (code == vbKeyF1) {
            OpenHelp();
            return true;
        }
        if (short ascii = KeyAsciiOf(*ke)) {
            txtPassword_KeyPress(ascii);
            if (ascii == 0)
                return true;
        }
        return false;
    }
    return Form::eventFilter(watched, e);
}

// F12 and F1 are taken before the shared hot keys, so HandleHotKey never receives them from here.
// The code is cleared before the work starts, marking the key as used whatever the dialog does.
void frmCMain::txtFocus_KeyDown(short& KeyCode, short& Shift)
{
    if (KeyCode == vbKeyF12) {
        KeyCode = 0;
        RunLogoutSequence();
        return;
    }
    if (KeyCode == vbKeyF1) {
        KeyCode = 0;
        OpenHelp();
        return;
    }
    HandleHotKey(KeyCode, Shift);
}

void frmCMain::txtFocus_KeyPress(short& KeyAscii)
{
    if (KeyAscii == '%') {
        // The "%" that begins a card's data is used up here. The characters after it are left to
        // the card window that StartCardSwipe brings up.
        KeyAscii = 0;
        StartCardSwipe();
    }
}

void frmCMain::Form_KeyDown(short& KeyCode, short& Shift)
{
    if (KeyCode == vbKeyF1) {
        KeyCode = 0;
        OpenHelp();
        return;
    }
    // The form can get keys while the cover is up, so the hot keys are tested against LoggedIN
    // here; help above works in either state.
    if (LoggedIN)
        HandleHotKey(KeyCode, Shift);
}

void frmCMain::Form_KeyPress(short& KeyAscii)
{
    txtFocus_KeyPress(KeyAscii);  // "%" starts the card reader from anywhere in the window
}

// --- log-in and log-out ----------------------------------------------------------------------------

void frmCMain::txtPassword_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        cmdLogin_Click();
    }
}

void frmCMain::cmdLogin_Click()
{
    const QString typed = txtPassword->text();
    // An empty or blank entry is not a try and leaves the count alone.
    if (typed.trimmed().isEmpty())
        return;
    // Four wrong passwords bring the count to 4, and the fifth entry ends the program even if it
    // is right. A correct password before that sets the count back to 0.
    if (LoginTimes >= 4) {
        // Too many tries: the program ends whatever was typed.
        txtPassword->clear();
        UnhookCommandWindow();
        MarkSessionClosed();
        ExitProgram(0);
        return;
    }
    const int level = LevelOfPassword(typed);
    txtPassword->clear();
    // A negative level means that no password matched. The level stays logged out and the box is
    // already empty for the next try.
    if (level < 0) {
        ++LoginTimes;
        return;
    }
    // Must be set before ShowWorkingWindows, because each window that returns checks there and
    // then whether this level may see it.
    gAccessLevel = level;
    LoginTimes = 0;
    const QString caption = AccessLevelCaption(level);
    if (!caption.isEmpty())
        lblLoggedIn->setText(caption);
    txtFocus->setEnabled(true);
    LoggedIN = true;
    HideCover();
    ShowWorkingWindows();
    activateWindow();
    txtFocus->setFocus();
    LocalFocus = true;
    // Alarms and waiting commands come last, when the cover is gone and the focus is in place,
    // because they may open windows that count on a logged-in user.
    CheckAlarms();
    RunCommandsWaitingForLogIn();
}

// The leading "::" in the body calls the program-wide function; without it the method would call
// itself without end.
void frmCMain::CheckAlarms()
{
    ::CheckAlarms();
}

// Remembers only windows that were visible, so one already hidden does not pop up at the next
// log-in. The QPointer turns null if a window is deleted meanwhile, and ShowWorkingWindows then
// passes over it.
void frmCMain::HideWorkingWindows()
{
    for (Form* f : LoadedForms()) {
        if (f == this || !f->isVisible())
            continue;
        m_hiddenAtLogout.append(QPointer<Form>(f));
        f->Hide();
    }
}

void frmCMain::ShowWorkingWindows()
{
    // The list is emptied before the first window is shown. A log-out that starts while windows
    // are coming back then fills a fresh list and does not disturb this loop.
    const QList<QPointer<Form>> windows = std::exchange(m_hiddenAtLogout, {});
    for (const QPointer<Form>& f : windows) {
        if (!f || !f->Loaded())
            continue;
        f->show();
        f->raise();
        // The window's own activation check decides at once whether the new
        // user may see it, before any content is looked at.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f.data(), &activate);
    }
}

void frmCMain::RunLogoutSequence()
{
    // The backup question appears only after the menu has been used, and its default button is No.
    // The flag is cleared on Yes alone, so after a No the question comes again at the next
    // log-out.
    if (AskToBackup && MsgBox(QStringLiteral("Would you like to backup your database?"),
                              vbYesNo | vbQuestion | vbDefaultButton2, QStringLiteral("Backup?")) == vbYes) {
        AskToBackup = false;
        ShowBackupRestore(0);
    }
    if (gLoginRequired) {
        if (MsgBox(QStringLiteral("Log out?"), vbYesNo | vbQuestion, QStringLiteral("Log out?")) != vbYes)
            return;
        // Windows opened by the previous user must not stay usable at that
        // user's level while the cover is up.
        gAccessLevel = kLoggedOutAccessLevel;
        HideWorkingWindows();
        ShowCover();
        return;
    }
    // With no password in use there is nobody to log out, so the same sequence ends the program
    // instead.
    if (MsgBox(QStringLiteral("Quit?"), vbYesNo | vbQuestion, QStringLiteral("Quit?")) == vbYes)
        RunQuitSteps();
}

void frmCMain::lblLogout_Click()
{
    RunLogoutSequence();
}

// --- quitting -----------------------------------------------------------------------------------------

void frmCMain::cmdQuit_Click(int Index)
{
    try {
        SaveAllSettings();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("cmdQuit_Click"));
    }
    // A password is required and the cover's Quit button is hidden, so a user is logged in: the
    // button logs out instead of quitting. isHidden() reports the explicit hide, so a minimized
    // window does not change the answer.
    if (gLoginRequired && cmdQuit[0].isHidden()) {
        txtFocus->setFocus();
        RunLogoutSequence();
        return;
    }
    if (MsgBox(QStringLiteral("Quit?"), vbYesNo | vbQuestion, QStringLiteral("Quit?")) == vbYes) {
        RunQuitSteps();
        return;
    }
    // After a No the focus goes back to the box that handles keys in the present state; the
    // buttons never take it themselves.
    if (LoggedIN)
        txtFocus->setFocus();
    else
        txtPassword->setFocus();
}

// Settings are saved here because the program leaves at once, without passing through Form_Unload.
// A failed save is reported but does not stop the quit.
void frmCMain::RunQuitSteps()
{
    try {
        SaveAllSettings();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Quit"));
    }
    UnhookCommandWindow();
    MarkSessionClosed();
    ExitProgram(0);
}

void frmCMain::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    // The window manager's close (Alt+F4, the task bar's Close) is the quit
    // button's: it offers the backup, logs out or asks "Quit?", so no work
    // is lost without a word. The end of the desktop session still unloads.
    if (UnloadMode != vbFormControlMenu || m_sessionEnding)
        return;
    // The close is refused first and the quit steps run afterwards. If the user confirms, the
    // program ends inside cmdQuit_Click; if not, the window is still there.
    Cancel = 1;
    cmdQuit_Click(1);
}

// The other windows go first, while the database they may still be using is open; then the
// database is closed and the settings are saved. Each step has its own try block, so a failure in
// one does not keep the later ones from running, and the session is marked closed last.
void frmCMain::Form_Unload(short& Cancel)
{
    try {
        UnloadAllForms(this);
    } catch (const std::exception&) {
    }
    try {
        CloseMainDatabase();
    } catch (const std::exception&) {
    }
    try {
        SaveAllSettings();
    } catch (const std::exception&) {
    }
    MarkSessionClosed();
}

// --- activation and focus -----------------------------------------------------------------------------

void frmCMain::cmdMini_Click()
{
    // Puts the focus where hot keys work when the window comes back. While the cover is up the box
    // is disabled and the focus stays with the password.
    if (txtFocus->isEnabled())
        txtFocus->setFocus();
    SetWindowState(vbMinimized);
}

void frmCMain::Form_Activate()
{
    LocalFocus = true;
    // The focus comes back to a control, not to the window itself, so the
    // window's own focus event would leave a hover text behind.
    RestoreStatusLine();
}

void frmCMain::RestoreStatusLine()
{
    // Compares first so that frequent focus and resize events do not redraw an unchanged line.
    if (lblStatus->text() != gStatusText)
        lblStatus->setText(gStatusText);
}

// Leaving the window is a moment to save settings, and a failure is passed over silently so that
// switching windows is not interrupted by a message. LocalFocus becomes false so that
// Gif_MouseDown can tell a returning press from a working one.
void frmCMain::Form_Deactivate()
{
    try {
        SaveAllSettings();
    } catch (const std::exception&) {
    }
    LocalFocus = false;
}

void frmCMain::Form_GotFocus()
{
    try {
        // Sends the focus to the box that suits the state, so that the window itself does not keep
        // it and swallow keys.
        if (!LoggedIN && gLoginRequired) {
            txtPassword->setFocus();
        } else {
            txtFocus->setFocus();
            LocalFocus = true;
        }
        RestoreStatusLine();
        SaveAllSettings();
    } catch (const std::exception&) {
    }
}

void frmCMain::Form_Resize()
{
    // The password box is visible only while the cover is up, so a logged-in user's focus is not
    // moved by a resize.
    if (txtPassword->isVisible())
        txtPassword->setFocus();
    if (!(windowState() & Qt::WindowMinimized))
        RestoreStatusLine();
}

void frmCMain::changeEvent(QEvent* e)
{
    // The base class sees the event first. The Loaded() test below holds back state changes that
    // arrive before the window has been loaded or after it was unloaded.
    Form::changeEvent(e);
    // Coming back from the task bar is a resize to the window.
    if (e->type() == QEvent::WindowStateChange && Loaded() && !(windowState() & Qt::WindowMinimized))
        Form_Resize();
}
