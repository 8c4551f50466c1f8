/*
 * Shows a text in a borderless window with two arrows that light up under the mouse, and prints
 * that text on request. ShowAlarmWindow is the way in: it fetches the form instance, replaces the
 * text and shows the window without blocking. Mouse moves reach the arrows through an event filter
 * set on them and on the areas around them, with m_highlighted as the one record of which arrow is
 * lit. Printing works through the print engine's shared Prn settings, which must be left in order
 * for the next job even when a page fails.
 */
#include "patients/frmAlarm.h"

#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

namespace {

constexpr int kWidth = 6015, kHeight = 4575;
// The heading strip's own height, by which it moves every control down and left.
constexpr int kStripPixels = 32;

// A 48 by 24 pixel arrow, plain or on a raised button.
QPixmap ArrowPicture(bool right, bool raised)
{
    // The raised picture is a plain one on a bevel: white along the top and left, grey and black
    // along the bottom and right. Both have the same size and arrow, so swapping them moves
    // nothing.
    QPixmap picture(48, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    if (raised) {
        p.fillRect(0, 0, 48, 24, VbColorToQColor(vbButtonFace));
        p.setPen(Qt::white);
        p.drawLine(0, 0, 46, 0);
        p.drawLine(0, 0, 0, 22);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(1, 22, 46, 22);
        p.drawLine(46, 1, 46, 22);
        p.setPen(Qt::black);
        p.drawLine(0, 23, 47, 23);
        p.drawLine(47, 0, 47, 23);
    }
    // Smoothing starts after the bevel, whose one-pixel lines would otherwise blur.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Both triangles span 19 to 29 across and 6 to 18 down, centred on 24, 12, the middle of the
    // picture.
    const QPolygon arrow = right ? QPolygon({QPoint(19, 6), QPoint(29, 12), QPoint(19, 18)})
                                 : QPolygon({QPoint(29, 6), QPoint(19, 12), QPoint(29, 18)});
    p.drawPolygon(arrow);
    return picture;
}

}  // namespace

frmAlarm::frmAlarm(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAlarm"));
    SetBorderStyle(vbBSNone);
    SetClientSize(kWidth, kHeight);

    // The heading strip moves every control down and left by its height:
    // placed that much right and up, they end where the design has them.
    const int shift = kStripPixels * TwipsPerPixelX();
    const int lift = kStripPixels * TwipsPerPixelY();
    // At 15 twips a pixel the shift and lift are both 480, so lblHeader, meant for 240, 600, is
    // first put at 720, 120 and the strip brings it to its place. A control added here must go
    // through this helper as well, or it ends 32 pixels off in both directions.
    const auto place = [shift, lift](QWidget& w, int left, int top, int width, int height) {
        MoveTwips(w, left + shift, top - lift, width, height);
    };
    lblHeader.setObjectName(QStringLiteral("lblHeader"));
    place(lblHeader, 240, 600, 5055, 360);
    lblPage.setObjectName(QStringLiteral("lblPage"));
    lblPage.setAlignment(Qt::AlignCenter);
    lblPage.setAttribute(Qt::WA_TranslucentBackground);
    place(lblPage, 240, 660, 1455, 255);
    for (int i = 0; i < 2; ++i) {
        // The window is the parent and deletes the labels with itself.
        imgArrow[size_t(i)] = new QLabel(this);
        imgArrow[size_t(i)]->setObjectName(QStringLiteral("imgArrow"));
        place(*imgArrow[size_t(i)], i == 0 ? 3600 : 4440, 600, 720, 360);
        // Without tracking, Qt sends mouse moves only while a button is held, and the highlight
        // would not follow the pointer.
        imgArrow[size_t(i)]->setMouseTracking(true);
        imgArrow[size_t(i)]->installEventFilter(this);
    }
    lblBorder.setObjectName(QStringLiteral("lblBorder"));
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    place(lblBorder, 240, 960, 5055, 3255);
    txtMessage.setObjectName(QStringLiteral("txtMessage"));
    txtMessage.setFrameStyle(QFrame::NoFrame);
    txtMessage.setReadOnly(true);
    place(txtMessage, 360, 1080, 4815, 3015);
    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdPrint.setAutoDefault(false);
    cmdClose.setAutoDefault(false);
    place(cmdPrint, 2760, 4350, 1215, 375);
    place(cmdClose, 4080, 4350, 1215, 375);
    // The header ends up lowest with the border just above it, so the box, the arrows and the page
    // label stay visible on top of them.
    lblBorder.lower();
    lblHeader.lower();
    // These are the neighbours the pointer enters on leaving an arrow; a move over one of them
    // clears the highlight. The text box is watched through its viewport, since that is the widget
    // which receives its mouse events.
    for (QWidget* w : {static_cast<QWidget*>(&lblHeader), static_cast<QWidget*>(&lblBorder),
                       static_cast<QWidget*>(txtMessage.viewport())}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    connect(&cmdPrint, &QPushButton::clicked, this, &frmAlarm::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmAlarm::cmdClose_Click);
}

frmAlarm::~frmAlarm() = default;

void frmAlarm::Form_Load()
{
    // The order matters: an arrow's raised picture stands two places after its plain one, as
    // imgArrow_MouseMove and ClearArrowHighlight assume.
    m_pictures = {ArrowPicture(false, false), ArrowPicture(true, false), ArrowPicture(false, true),
                  ArrowPicture(true, true)};
    imgArrow[0]->setPixmap(m_pictures[0]);
    imgArrow[1]->setPixmap(m_pictures[1]);
    m_highlighted = -1;
    SetWidgetBackColor(lblHeader, gHeaderColor);
    SetWidgetBackColor(lblBorder, gFieldColor);
    QPalette palette = txtMessage.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(gFieldColor));
    txtMessage.setPalette(palette);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
    AddSidebar(this, 1007);
}

void frmAlarm::Form_Activate()
{
    KeepFormOnScreen(this);
    ActivateSidebar(this);
    update();
}

void frmAlarm::Form_Deactivate()
{
    DeactivateSidebar(this);
}

void frmAlarm::Form_Paint()
{
    QPainter painter(this);
    painter.setPen(Qt::black);
    // The outer edge, one pixel in from the right and the bottom.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

bool frmAlarm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseMove) {
        if (watched == imgArrow[0])
            imgArrow_MouseMove(0);
        else if (watched == imgArrow[1])
            imgArrow_MouseMove(1);
        else
            ClearArrowHighlight();
    }
    // The move is only observed here, so it still goes on to the base class and the watched
    // widget.
    return Form::eventFilter(watched, e);
}

void frmAlarm::imgArrow_MouseMove(int Index)
{
    // Moves arrive in a stream while the pointer crosses an arrow; the picture is changed on the
    // first of them only.
    if (Index == m_highlighted)
        return;
    // The other arrow is restored first, while m_highlighted still names it.
    ClearArrowHighlight();
    imgArrow[size_t(Index)]->setPixmap(m_pictures[size_t(Index + 2)]);
    m_highlighted = Index;
}

void frmAlarm::ClearArrowHighlight()
{
    if (m_highlighted < 0)
        return;
    imgArrow[size_t(m_highlighted)]->setPixmap(m_pictures[size_t(m_highlighted)]);
    m_highlighted = -1;
}

void frmAlarm::cmdClose_Click()
{
    // The form and its text stay loaded, and ShowAlarmWindow finds them again.
    Hide();
}

void frmAlarm::cmdPrint_Click()
{
    try {
        // The job is pointed at the printer chosen in the setup before BeginPrint starts the
        // document. Everything up to EndPrint can throw, and the handler below then has to close
        // what was begun.
        PrnDC = PrinterSetupDC;
        PrnHeaderOnEachPage = false;
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Reminder"));
        PrnPageNumbers = true;
        ApplyPrintSettings();
        NewPage();
        PrnFontSize = gPrintHeaderFontSize;
        SetPrintFont();
        PrintText(QStringLiteral("Reminder"), 2);
        PrnBold = true;
        PrnFontSize = gPrintFontSize;
        SetPrintFont();
        PrnY += PrnLineHeight;
        PrintRule(PrnRuleHeight);
        PrintText(QStringLiteral("Date: ") + QLocale().toString(Today(), QLocale::LongFormat));
        PrintText(QStringLiteral("Message:"));
        // The text box separates lines with a bare LF; the print engine is given CR LF pairs.
        PrintText(txtMessage.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        EndPrint();
        PrnBold = false;
    } catch (const std::exception& e) {
        // The engine stays usable for the next job.
        PrnBold = false;
        // A document that was already started is ended here, so that the next print does not find
        // it open. Failing before that point leaves nothing to end.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("Print Reminder"));
    }
}

void ShowAlarmWindow(const QString& text)
{
    frmAlarm& f = FormInstance<frmAlarm>();
    // The text is replaced, not added to, and it is set before the window appears so that no
    // earlier reminder flashes up.
    f.txtMessage.setPlainText(text);
    f.Show(vbModeless);
    f.raise();
    f.activateWindow();
    f.txtMessage.setFocus();
}
