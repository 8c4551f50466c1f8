/*
 * Builds a window with three tabs of fixed help text and shows it as soon as it is loaded. The
 * static functions compose the texts with CR LF breaks and use no window, so they can be called
 * without one. The constructor adds the tabs and puts one text box on each page. Form_Load fills
 * the boxes through forDisplay, picks the shortcut keys, centres the window and shows it without
 * blocking the caller.
 */
#include "core/frmMOH.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The first break ends the current line, so lines(3) leaves two blank lines before the next text
// and lines(2) leaves one.
QString lines(int count)
{
    return kCrLf.repeated(count);
}

// Shown with the line breaks of the text box.
QString forDisplay(const QString& text)
{
    // QString::replace changes the string it is called on, so it works on a copy and the caller's
    // text keeps its CR LF breaks.
    return QString(text).replace(kCrLf, QStringLiteral("\n"));
}

// Moves a box onto the page of the given tab. The tab must have been added already, and the parent
// is set before the position because a child's coordinates count from its parent's corner.
void placeOnPage(TabStrip& tabs, int tab, QPlainTextEdit& box)
{
    box.setParent(tabs.Page(tab));
    MoveTwips(box, 30, 30, 5955, 1995);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

}  // namespace

QString frmMOH::LocationText()
{
    return QStringLiteral("Service Location Indictor") + kCrLf
         + QStringLiteral("Effective April 1st, there is no longer a requirement to include a 'Location Code' on the "
                          "claims record.  To facilitate a transition to the use of the Service Location Indicator, "
                          "the Location Code will continue to be accepted with billings that do not require a Service "
                          "Location Indicator")
         + lines(3)
         + QStringLiteral("Service Location Indicator:  Being introduced for services rendered April 1, 2006 or later, "
                          "to identify the hospital setting of insured diagnostic services.  As of October 1, 2006 all "
                          "billings for hospital diagnostic services MUST include the new SLI Code")
         + lines(3)
         + QStringLiteral("Acceptable Service Location Indicator Codes are:") + kCrLf
         + QStringLiteral("HDS - Hospital Day Surgery") + kCrLf
         + QStringLiteral("HED - Hospital Emergency Department") + kCrLf
         + QStringLiteral("HIP - Hospital In-Patient") + kCrLf
         + QStringLiteral("HOP - Hospital Out Patient") + kCrLf
         + kCrLf
         + QStringLiteral("The SLI is a generic field and the ministry may introduce more SLI codes for others in the "
                          "future.")
         + lines(3);
}

QString frmMOH::MasterNumberText()
{
    return QStringLiteral("Master Number") + lines(3)
         + QStringLiteral("The facility number field is to now be referred to as the Master Number field.") + kCrLf
         + QStringLiteral("The ministry will issue a warning when services are billed with an invalid Master Number, "
                          "The new explanitory code 'HM - Invalid Master Number used on Date of Service' will appear "
                          "on Remittance Advice, however the claim will be paid unless the claim payment is affected "
                          "by the business rules.")
         + lines(2)
         + QStringLiteral("To ensure the Master Number being submitted is valid, please refer to the 'Master Numbering "
                          "System Code Book' available at the minstry website at ")
         + QStringLiteral("https://www.ontario.ca/page/ministry-health");
}

QString frmMOH::ShortcutKeysText()
{
    const QStringList keys = {
        QStringLiteral("F1 - General Help, and cursor location specific help"),
        QStringLiteral("F2 - Launch Pellorand EMR (Pellorand customers only) "),
        QStringLiteral("F3 - Claims"),
        QStringLiteral("F4 - Patients"),
        QStringLiteral("F5 - Appointments"),
        QStringLiteral("F6 - Patient Profile"),
        QStringLiteral("F7 - Patient History"),
        QStringLiteral("F8 - Reminders"),
        QStringLiteral("F9 - Options"),
        QStringLiteral("F10 - System Functions"),
        QStringLiteral("F11 - Corvantile Database Dial Up Synch"),
        QStringLiteral("F12 - Quit / Logout / Backup"),
        QStringLiteral("Ctrl + Alt + F4 - Hospital Database Synch"),
        QStringLiteral("Shift + F10 - About Corvantile"),
        QStringLiteral("Ctrl + F10 - Open Corvantile Folder (c:\\Program Files\\Corvantile)"),
        QStringLiteral("Shift + F11 - Corvantile Amblet Synch (Corvantile Palm customers only)"),
    };
    // The breaks go between the entries, so this text has none after its last line, unlike
    // LocationText, which ends with three.
    return keys.join(kCrLf);
}

frmMOH::frmMOH(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmMOH"));
    SetBorderStyle(vbFixedDialog);
    SetCaption(QStringLiteral("Help Topics"));
    // This sets the client area, not the whole window; Form_Load therefore asks Width() and
    // Height() for the size it centres.
    SetClientSize(6210, 2535);
    Tabs.Move(60, 60, 6090, 2415);
    // The order of these calls gives the tabs their indexes and has to match the enum in the
    // header: 0 for the location, 1 for the master number, 2 for the shortcut keys. A tab inserted
    // between them would put the texts under the wrong headings.
    Tabs.AddTab(QStringLiteral("Location / SLI"));
    Tabs.AddTab(QStringLiteral("Facilty / Master"));
    Tabs.AddTab(QStringLiteral("Shortcut Keys"));
    placeOnPage(Tabs, tabLocation, txtMain);
    placeOnPage(Tabs, tabMaster, txtMain2);
    placeOnPage(Tabs, tabShortcuts, txtMain3);
}

void frmMOH::Form_Load()
{
    txtMain.setPlainText(forDisplay(LocationText()));
    txtMain.setReadOnly(true);
    txtMain2.setPlainText(forDisplay(MasterNumberText()));
    txtMain3.setPlainText(forDisplay(ShortcutKeysText()));
    // The starting tab is set before Show, so the window appears on it at once. A caller that
    // wants another page changes it after loading.
    Tabs.SetTab(tabShortcuts);
    // With no screen to measure, the window goes to the top left corner.
    int left = 0, top = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        left = (PixelsToTwips(screen->geometry().width()) - Width()) / 2;
        top = (PixelsToTwips(screen->geometry().height()) - Height()) / 2;
    }
    Move(left, top);
    Show(vbModeless);
}
