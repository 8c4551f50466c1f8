/*
 * Runs the swipe window from the reader's keystrokes to the form that takes the card over. Keys
 * gather in txtSwipe until Return, then ProcessSwipe reads the text into card, has MatchSwipedCard
 * look up the patient, and shows the card with the buttons that fit a stored or a new patient. The
 * button handlers pass on the shared card member and only then call ResetSwipeWindow, which clears
 * it, so that order must be kept. The constructor places every control once; later steps only
 * show, hide or fill them and change the window's height.
 */
#include "patients/swipe/frmSwipe.h"

#include "appointments/details/frmAppDetails.h"
#include "claims/entry/frmClaim.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/VbColor.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "patients/DocumentPrintRow.h"
#include "patients/frmPatients.h"
#include "patients/swipe/SwipeMatching.h"
#include "platform/Dialogs.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

// Claim entry for the card: a stored patient found by number, a new one's header typed from the card.
void OpenClaimForCard(const SwipedCard& card)
{
    frmClaim& f = FormInstance<frmClaim>();
    ShowClaimsTab(frmClaim::tabEntry);
    // Clears first, so nothing of an earlier claim stays in boxes the card does not fill.
    f.ClearPage();
    if (card.PatientID != 0) {
        // PatientID is a floating-point value; without the cast, QString::number would turn
        // 1234567 into 1.23457e+06 and the lookup would fail.
        f.txtPatientID->SetText(QString::number(static_cast<qint64>(card.PatientID)));
        f.LookupPatientByIDNumber();
        return;
    }
    f.txtHealthNum->SetText(card.HealthNum);
    f.txtVerCode->SetText(card.VersionCode);
    f.txtFName->SetText(card.FirstName);
    f.txtLName->SetText(card.LastName);
    f.txtDOB->SetText(card.BirthDate);
    f.txtSex->SetText(card.Sex);
}

} // namespace

// Both hooks are set from the start. SetCardButtons tests them at each card, so emptying one hides
// the buttons that depend on it.
std::function<void(const SwipedCard&)> frmSwipe::onOpenClaimForCard = OpenClaimForCard;
std::function<void(const SwipedCard&)> frmSwipe::onOpenAppointmentForCard = OpenAppointmentForCard;

namespace {

// Positions and sizes are in twips. The width is the inner width plus a margin of 240 on each
// side: 240 + 5775 + 240 = 6255.
constexpr int kSwipeWidth = 6255;
constexpr int kInner = 5775;  // the panels' and rows' width
constexpr int kLeft = 240;
constexpr int kPanelTop = 600, kPanelHeight = 2835;
constexpr int kButtonTop = 3660, kButtonHeight = 375;
constexpr int kButtonGap = 105;
// Four buttons and three gaps fill the inner width exactly: (5775 - 315) / 4 = 1365, and 4 * 1365
// + 315 = 5775.
constexpr int kButtonWidth = (kInner - 3 * kButtonGap) / 4;
constexpr int kPrintTop = 4935;

// Slots count from 0 to 3. Slot 3 starts at 240 + 3 * 1470 = 4650 and ends at 6015, the right edge
// of the panels.
int ButtonLeft(int slot)
{
    return kLeft + slot * (kButtonWidth + kButtonGap);
}

// The boxes only display. Without focus they cannot draw the keyboard away from the swipe box when
// clicked.
void StyleCardBox(QLineEdit& box)
{
    box.setReadOnly(true);
    box.setFrame(false);
    QFont bold = box.font();
    bold.setBold(true);
    box.setFont(bold);
    box.setFocusPolicy(Qt::NoFocus);
}

}  // namespace

QPixmap HealthCardPicture(int picture)
{
    QPixmap pixmap(160, 100);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 16, 46);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(Qt::white);
    // The half-pixel inset keeps the one-pixel outline wholly inside the 160 x 100 pixmap.
    p.drawRoundedRect(QRectF(0.5, 0.5, 159, 99), 8, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    // Every value other than pictureNoExpiry gets the photo card's layout; an expired card is that
    // same drawing with the stroke and the word added at the end, so they lie on top.
    if (picture == pictureNoExpiry) {
        // The older card: a red band over a white body.
        p.drawRect(QRectF(1, 10, 158, 26));
    } else {
        p.drawRect(QRectF(1, 8, 158, 16));
        // The photo.
        p.setBrush(QColor(210, 210, 215));
        p.drawRect(QRectF(10, 32, 38, 50));
        p.setBrush(QColor(160, 160, 170));
        p.drawEllipse(QRectF(20, 40, 18, 20));
        p.drawRoundedRect(QRectF(15, 62, 28, 20), 6, 6);
    }
    p.setPen(QColor(150, 150, 150));
    for (int y = 50; y <= 80; y += 10)
        p.drawLine(60, y, 145, y);
    if (picture == pictureExpired) {
        QPen cross(red);
        cross.setWidth(4);
        p.setPen(cross);
        p.drawLine(20, 90, 140, 10);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(18);
        p.setFont(f);
        p.setPen(red);
        p.drawText(QRect(0, 60, 160, 36), Qt::AlignCenter, QStringLiteral("EXPIRED"));
    }
    return pixmap;
}

frmSwipe::frmSwipe(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmSwipe"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Swipe Health Card"));
    Move(0, 0, kSwipeWidth, kNormalHeight);

    // Gives each control its member name as object name, by which Qt can find it or a style sheet
    // address it.
    const auto name = [](QObject& o, const char* n) { o.setObjectName(QString::fromLatin1(n)); };
    name(Shape1, "Shape1");
    name(fraOHIPCard, "fraOHIPCard");
    name(fraWrongCard, "fraWrongCard");
    name(imgHealthCard, "imgHealthCard");
    name(lblAge, "lblAge");
    name(txtName, "txtName");
    name(txtDOB, "txtDOB");
    name(txtSex, "txtSex");
    name(txtHealthNum, "txtHealthNum");
    name(txtVersion, "txtVersion");
    name(txtIssueDate, "txtIssueDate");
    name(txtExpiryDate, "txtExpiryDate");
    name(lblNotOHIP, "lblNotOHIP");
    name(txtSwipe, "txtSwipe");
    name(cmdAddSave, "cmdAddSave");
    name(cmdShowPatient, "cmdShowPatient");
    name(cmdAddPatient, "cmdAddPatient");
    name(cmdAddClaim, "cmdAddClaim");
    name(cmdAddAppt, "cmdAddAppt");
    name(cmdClose, "cmdClose");
    name(Line1, "Line1");
    name(Line2, "Line2");
    name(lblExisting, "lblExisting");
    name(lblApp, "lblApp");
    name(cmdPLPrint, "cmdPLPrint");
    name(cmdDocMenu, "cmdDocMenu");
    name(cmdPrinterMenu, "cmdPrinterMenu");
    name(Timer1, "Timer1");

    Shape1.setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame spans the whole window, so it has to let mouse events through.
    Shape1.setAttribute(Qt::WA_TransparentForMouseEvents);
    MoveTwips(Shape1, 0, 0, kSwipeWidth, kNormalHeight);

    // The card panel: the picture on the left, the fields around it.
    for (QFrame* panel : {&fraOHIPCard, &fraWrongCard})
        MoveTwips(panel, kLeft, kPanelTop, kInner, kPanelHeight);
    for (QLabel* border : {&lblBorder0, &lblBorder1}) {
        border->setFrameStyle(QFrame::Box | QFrame::Plain);
        MoveTwips(border, 0, 0, kInner, kPanelHeight);
    }
    MoveTwips(imgHealthCard, 120, 660, 2400, 1500);
    // One row per card field, in twips relative to the panel. The label takes the top 225 and the
    // box the 285 below it: for the birth date at 660 the box runs from 885 to 1170, just clear of
    // the next row at 1200.
    struct Field {
        QLabel* label;
        QLineEdit* box;
        int left, top, width;
    };
    const Field fields[] = {
        {&lblName, &txtName, 120, 90, 5535},
        {&lblDOB, &txtDOB, 2700, 660, 1800},
        {&lblSex, &txtSex, 4740, 660, 900},
        {&lblHealthNum, &txtHealthNum, 2700, 1200, 2955},
        {&lblVersion, &txtVersion, 2700, 1740, 900},
        {&lblIssueDate, &txtIssueDate, 120, 2280, 2400},
        {&lblExpiryDate, &txtExpiryDate, 2700, 2280, 2955},
    };
    for (const Field& f : fields) {
        MoveTwips(f.label, f.left, f.top, f.width, 225);
        MoveTwips(f.box, f.left, f.top + 225, f.width, 285);
        StyleCardBox(*f.box);
    }
    // Ends clear of the sex label beside it.
    MoveTwips(lblAge, 3780, 660, 840, 225);
    lblAge.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    imgHealthCard.raise();

    QFont big = lblNotOHIP.font();
    big.setPointSizeF(18);
    lblNotOHIP.setFont(big);
    lblNotOHIP.setAlignment(Qt::AlignCenter);
    lblNotOHIP.setEnabled(false);
    MoveTwips(lblNotOHIP, 0, 0, kInner, kPanelHeight);
    // Both panels occupy the same place, so the refusal has to lie above the card panel to be
    // seen.
    fraWrongCard.raise();

    // The reader's strip: small, in the button colours, out of the way.
    QFont small = txtSwipe.font();
    small.setPointSizeF(6);
    txtSwipe.setFont(small);
    txtSwipe.setFrame(false);
    MoveTwips(txtSwipe, kLeft, kPanelTop + kPanelHeight + 60, kInner, 165);
    {
        QPalette pal = txtSwipe.palette();
        pal.setColor(QPalette::Base, VbColorToQColor(vbButtonFace));
        pal.setColor(QPalette::Text, VbColorToQColor(vbButtonShadow));
        txtSwipe.setPalette(pal);
    }

    // Slots 0 and 1 each hold two buttons on the same spot. SetCardButtons shows at most one of
    // each pair, depending on whether the patient is stored.
    MoveTwips(cmdAddSave, ButtonLeft(0), kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdShowPatient, ButtonLeft(0), kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdAddPatient, ButtonLeft(1), kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdAddClaim, ButtonLeft(1), kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdAddAppt, ButtonLeft(2), kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(cmdClose, ButtonLeft(3), kButtonTop, kButtonWidth, kButtonHeight);
    // In a dialog, Enter clicks an auto-default button. Here Return ends a swipe and must not
    // press a button as well.
    for (QPushButton* b : {&cmdAddSave, &cmdShowPatient, &cmdAddPatient, &cmdAddClaim, &cmdAddAppt, &cmdClose,
                           &cmdPLPrint, &cmdDocMenu, &cmdPrinterMenu})
        b->setAutoDefault(false);

    Line1.setFrameStyle(QFrame::HLine | QFrame::Plain);
    Line2.setFrameStyle(QFrame::HLine | QFrame::Plain);
    {
        QPalette dark = Line1.palette();
        dark.setColor(QPalette::WindowText, QColor(128, 128, 128));
        Line1.setPalette(dark);
        QPalette light = Line2.palette();
        light.setColor(QPalette::WindowText, Qt::white);
        Line2.setPalette(light);
    }
    // A grey line with a white one directly below it looks like a single engraved groove.
    MoveTwips(Line1, kLeft, 4140, kInner, 15);
    MoveTwips(Line2, kLeft, 4155, kInner, 15);
    for (QLabel* l : {&lblExisting, &lblApp})
        l->setAlignment(Qt::AlignCenter);
    MoveTwips(lblExisting, kLeft, 4245, kInner, 240);
    MoveTwips(lblApp, kLeft, 4530, kInner, 240);

    // The row fills the inner width without a gap at its end: the last button starts at 5520 and
    // is 255 wide, which makes 5775.
    MoveTwips(cmdPLPrint, kLeft, kPrintTop, 1020, kButtonHeight);
    txtDoc.Move(kLeft + 1140, kPrintTop + 30, 2580, 315);
    txtDoc.SetHasDropDown(true);
    txtDoc.SetHasPullDown(true);
    MoveTwips(cmdDocMenu, kLeft + 3720, kPrintTop + 30, 255, 315);
    txtPrinter.Move(kLeft + 4080, kPrintTop + 30, 1440, 315);
    txtPrinter.SetHasDropDown(true);
    txtPrinter.SetHasPullDown(true);
    txtPrinter.SetWidthDropdown(1500);
    MoveTwips(cmdPrinterMenu, kLeft + 5520, kPrintTop + 30, 255, 315);
    cmdDocMenu.setText(QStringLiteral("..."));
    cmdPrinterMenu.setText(QStringLiteral("..."));
    cmdDocMenu.setToolTip(QStringLiteral("Choose a document"));
    cmdPrinterMenu.setToolTip(QStringLiteral("Choose a printer"));

    Timer1.setInterval(400);

    connect(&cmdAddSave, &QPushButton::clicked, this, &frmSwipe::cmdAddSave_Click);
    connect(&cmdAddPatient, &QPushButton::clicked, this, &frmSwipe::cmdAddPatient_Click);
    connect(&cmdShowPatient, &QPushButton::clicked, this, &frmSwipe::cmdShowPatient_Click);
    connect(&cmdAddClaim, &QPushButton::clicked, this, &frmSwipe::cmdAddClaim_Click);
    connect(&cmdAddAppt, &QPushButton::clicked, this, &frmSwipe::cmdAddAppt_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmSwipe::cmdClose_Click);
    connect(&cmdPLPrint, &QPushButton::clicked, this, &frmSwipe::cmdPLPrint_Click);
    connect(&cmdDocMenu, &QPushButton::clicked, this, &frmSwipe::cmdDocMenu_Click);
    connect(&cmdPrinterMenu, &QPushButton::clicked, this, &frmSwipe::cmdPrinterMenu_Click);
    connect(&txtDoc, &CoolBox::Change, this, &frmSwipe::txtDoc_Change);
    connect(&txtDOB, &QLineEdit::textChanged, this, &frmSwipe::txtDOB_Change);
    connect(&Timer1, &ClockTimer::timeout, this, &frmSwipe::Timer1_Timer);
    // The filter catches the Return that ends a swipe before the line edit handles it.
    txtSwipe.installEventFilter(this);
    // A card swiped while one of these has the focus goes on in the swipe box.
    for (QPushButton* b : {&cmdAddSave, &cmdShowPatient, &cmdAddPatient, &cmdAddAppt, &cmdClose})
        b->installEventFilter(this);

    ResetSwipeWindow();
}

frmSwipe::~frmSwipe() = default;

// The one list of print controls, used both to show and to hide them; a control added to the row
// belongs here too.
QList<QWidget*> frmSwipe::PrintRow()
{
    return {&cmdPLPrint, &txtDoc, &cmdDocMenu, &txtPrinter, &cmdPrinterMenu};
}

QList<QWidget*> frmSwipe::CardBoxes()
{
    return {&txtName, &txtDOB, &txtSex, &txtHealthNum, &txtVersion, &txtIssueDate, &txtExpiryDate};
}

// The field colours are set after the general scheme, so they are the last ones applied to the
// boxes and borders.
void frmSwipe::Form_Load()
{
    ApplyColorScheme(this);
    SetWidgetBackColor(lblBorder0, gFieldColor);
    SetWidgetBackColor(lblBorder1, gFieldColor);
    for (QWidget* box : CardBoxes())
        SetWidgetBackColor(*box, gFieldColor);
    LoadDocumentPrintRow(txtDoc, txtPrinter);
    Timer1.setEnabled(true);
}

// Puts the focus back into the swipe box at each activation, so that the reader's text lands
// there.
void frmSwipe::Form_Activate()
{
    KeepFormOnScreen(this);
    txtSwipe.setFocus();
}

// The key that led here was swallowed by eventFilter, so its "%" is put in by hand, replacing any
// leftover text. The cursor goes behind it, and the reader's next characters follow on.
void frmSwipe::StartWithPercent()
{
    Show();
    txtSwipe.setText(QStringLiteral("%"));
    txtSwipe.setCursorPosition(1);
    txtSwipe.setFocus();
}

// --- keys -------------------------------------------------------------------------------------

bool frmSwipe::eventFilter(QObject* watched, QEvent* e)
{
    // In the swipe box only Return (13) and line feed (10) are intercepted; other keys reach the
    // line edit normally. On the watched buttons a "%" starts a new swipe, and returning true
    // keeps the button from seeing that key.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (watched == &txtSwipe) {
            short ascii = KeyAsciiOf(*key);
            if (ascii == vbKeyReturn || ascii == 10) {
                txtSwipe_KeyPress(ascii);
                return true;
            }
        } else if (KeyAsciiOf(*key) == '%') {
            StartWithPercent();
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmSwipe::txtSwipe_KeyPress(short& KeyAscii)
{
    // A line feed typed after a lone "%" puts in a test card and carries on as if Return had been
    // pressed. After any other text a line feed does nothing.
    if (KeyAscii == 10 && txtSwipe.text() == QLatin1String("%")) {
        txtSwipe.setText(MakeTestSwipe());
        KeyAscii = vbKeyReturn;
    }
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    const QString text = txtSwipe.text();
    // Emptied before processing, because ProcessSwipe can stop at a message box and the next swipe
    // must not be appended to this text.
    txtSwipe.clear();
    ProcessSwipe(text);
}

// Fires once per start. It moves the focus to the main button for the card; until then keys still
// go to whatever has the focus, normally the swipe box. With neither button visible, as after
// loading, it only stops itself.
void frmSwipe::Timer1_Timer()
{
    if (cmdShowPatient.isVisible())
        cmdShowPatient.setFocus();
    else if (cmdAddSave.isVisible())
        cmdAddSave.setFocus();
    Timer1.setEnabled(false);
}

// --- reading a card -------------------------------------------------------------------------------

void frmSwipe::ProcessSwipe(const QString& text)
{
    // Worked on as a copy, so a refused card does not change the picture number kept for the card
    // shown.
    int picture = iCardPicture;
    const CardReading reading = ReadCardText(text, card, Today(), picture);
    if (reading != CardReading::Accepted) {
        // Taken before ResetSwipeWindow clears the card, because the message below needs it.
        const QString number = card.HealthNum;
        // Neither an earlier card nor the half-read one is left to hand on.
        ResetSwipeWindow();
        // Must follow the reset, which hides this panel. Text that is no card at all gets just the
        // panel and the focus on Close; the other refusals add a message.
        fraWrongCard.show();
        fraWrongCard.raise();
        if (reading == CardReading::NotACard)
            cmdClose.setFocus();
        else if (reading == CardReading::InvalidNumber)
            MsgBox(QStringLiteral("Invalid Health Card Number ") + number, vbExclamation,
                   QStringLiteral("Error"));
        else
            MsgBox(QStringLiteral("Invalid Card"), vbExclamation, QStringLiteral("Error"));
        return;
    }
    iCardPicture = picture;

    // Matching comes before anything is displayed: it sets card.PatientID, which the buttons hand
    // on, and supplies the two lines of text below.
    SwipeMatch match;
    try {
        match = MatchSwipedCard(card);
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    SetCardButtons(match.stored);
    lblExisting.setText(match.existingText);
    lblExisting.show();
    lblApp.setText(match.appointmentText);
    lblApp.show();
    // The print row needs a stored patient, because printing goes by card.PatientID.
    if (match.stored && GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("EnablePLPrint")) ==
                            QLatin1String("1"))
        ShowPrintRow();
    ShowCard();
    if (match.birthDateRefused)
        MsgBox(QStringLiteral("The date of birth on this card (") + card.BirthDate +
                   QStringLiteral(") is not a valid date.\r\nIt was not stored."),
               vbExclamation, QStringLiteral("Health Card"));
}

// A stored patient gets Show Patient and Add Claim, a new one Save & Add Claim and Save Patient.
// Both claim buttons also need the claim hook, and the appointment button depends on its hook
// alone.
void frmSwipe::SetCardButtons(bool stored)
{
    const bool claims = bool(onOpenClaimForCard);
    cmdAddClaim.setVisible(stored && claims);
    cmdShowPatient.setVisible(stored);
    cmdAddSave.setVisible(!stored && claims);
    cmdAddPatient.setVisible(!stored);
    cmdAddAppt.setVisible(bool(onOpenAppointmentForCard));
}

// Relies on iCardPicture having been set for this card. Filling txtDOB also updates the age label,
// through txtDOB_Change.
void frmSwipe::ShowCard()
{
    txtName.setText(CardNameText(card));
    txtDOB.setText(CardDateText(card.BirthDate));
    txtSex.setText(card.Sex);
    txtHealthNum.setText(CardHealthNumberText(card.HealthNum));
    txtVersion.setText(card.VersionCode);
    txtIssueDate.setText(CardDateText(card.IssueDate));
    txtExpiryDate.setText(card.ExpiryDate.isEmpty() ? QStringLiteral("(n/a)") : CardDateText(card.ExpiryDate));
    imgHealthCard.setPixmap(HealthCardPicture(iCardPicture));
    // A card read after a refused text is not left behind the refusal.
    fraWrongCard.hide();
    fraOHIPCard.show();
    Line1.show();
    Line2.show();
    // Switching off and on restarts the full 400 ms, even if the timer was still running from
    // loading or an earlier card.
    Timer1.setEnabled(false);
    Timer1.setEnabled(true);
}

void frmSwipe::txtDOB_Change()
{
    QString text = txtDOB.text();
    // Turns the displayed date back into one with slashes before the age is worked out: "1980 • 05
    // • 17" becomes "1980/05/17".
    text.replace(QChar(0x2022), QLatin1Char('/'));
    text.remove(QLatin1Char(' '));
    lblAge.setText(AgeText(text));
}

// The row lies at 4935 to 5310 twips, beyond the normal height of 5000, so window and frame must
// grow to 5655. The frame is resized through Qt directly and therefore needs pixels.
void frmSwipe::ShowPrintRow()
{
    Shape1.resize(Shape1.width(), TwipsToPixels(kPrintRowHeight));
    SetHeight(kPrintRowHeight);
    for (QWidget* w : PrintRow())
        w->show();
}

// Clears the card as well as the display, so anything still needed from it has to be read or
// handed on before this call. Close and the swipe box are left as they are.
void frmSwipe::ResetSwipeWindow()
{
    card.Clear();
    fraOHIPCard.hide();
    fraWrongCard.hide();
    for (QWidget* w : {&cmdAddSave, &cmdShowPatient, &cmdAddPatient, &cmdAddClaim, &cmdAddAppt})
        w->hide();
    lblExisting.hide();
    lblApp.hide();
    for (QWidget* w : PrintRow())
        w->hide();
    Shape1.resize(Shape1.width(), TwipsToPixels(kNormalHeight));
    SetHeight(kNormalHeight);
    Line1.hide();
    Line2.hide();
}

// --- hand-offs ------------------------------------------------------------------------------------

void frmSwipe::FillPatientFormFromCard()
{
    // Works on the shared patient form and empties it first, so that no value of a patient shown
    // earlier mixes with the card's. Nothing is saved here.
    frmPatients& f = FormInstance<frmPatients>();
    f.Show();
    f.ClearPatID();
    f.ClearPage();
    f.tabPatient.SetTab(frmPatients::pageGeneral);
    f.txtFields[frmPatients::boxHealthNum].SetText(card.HealthNum);
    f.txtFields[frmPatients::boxVersionCode].SetText(card.VersionCode);
    // An expiry that is missing or no date leaves the box empty.
    if (IsDate(card.ExpiryDate))
        f.txtFields[frmPatients::boxExpYear].SetText(FormatShortDate(card.ExpiryDate));
    f.txtFields[frmPatients::boxFName].SetText((card.FirstName + QLatin1Char(' ') + card.MiddleName).trimmed());
    f.txtFields[frmPatients::boxLName].SetText(card.LastName);
    f.txtFields[frmPatients::boxDOB].SetText(FormatShortDate(card.BirthDate));
    f.txtFields[frmPatients::boxSex].SetText(card.Sex);
    f.txtFields[frmPatients::boxProvince].SetText(QStringLiteral("ON"));
    f.cmdOK.setText(frmPatients::kSaveCaption);
}

void frmSwipe::cmdAddSave_Click()
{
    FillPatientFormFromCard();
    frmPatients& f = FormInstance<frmPatients>();
    f.cmdOK_Click();
    // A refused save leaves the patient form open for correction; no claim is
    // opened for whichever patient was saved before.
    if (f.LastSaveSucceeded()) {
        // The new number makes the claim hook look the patient up as a stored one instead of
        // typing the header from the card.
        card.PatientID = f.lLastPatID;
        if (onOpenClaimForCard)
            onOpenClaimForCard(card);
        f.Hide();
    }
    // Reached after a refused save too: the swipe window closes either way, and the card's data
    // stays in the open patient form.
    Hide();
    ResetSwipeWindow();
}

// Only fills the patient form and leaves it open; the record is saved when the user confirms
// there.
void frmSwipe::cmdAddPatient_Click()
{
    FillPatientFormFromCard();
    Hide();
    ResetSwipeWindow();
}

void frmSwipe::cmdShowPatient_Click()
{
    frmPatients& f = FormInstance<frmPatients>();
    f.Show();
    f.ClearPage();
    f.tabPatient.SetTab(frmPatients::pageGeneral);
    // Converted to an integer so that a large number is not written with an exponent. The
    // identifier must be in its box before cmdOK_Click, which here brings up the patient instead
    // of saving one.
    f.txtFields[frmPatients::boxPatientID].SetText(QString::number(qlonglong(card.PatientID)));
    f.cmdOK_Click();
    Hide();
    ResetSwipeWindow();
}

void frmSwipe::cmdAddClaim_Click()
{
    if (onOpenClaimForCard)
        onOpenClaimForCard(card);
    Hide();
    ResetSwipeWindow();
}

// Offered for stored and new patients alike, so the hook must cope with a PatientID of 0.
void frmSwipe::cmdAddAppt_Click()
{
    if (onOpenAppointmentForCard)
        onOpenAppointmentForCard(card);
    Hide();
    ResetSwipeWindow();
}

// Drops the card without handing it on. Updates that MatchSwipedCard has already written to the
// patient's row remain.
void frmSwipe::cmdClose_Click()
{
    ResetSwipeWindow();
    Hide();
}

// --- document printing ------------------------------------------------------------------------------

QString frmSwipe::DocumentFolder()
{
    // The leading colons reach the free function of the same name; without them the method would
    // call itself without end.
    return ::DocumentFolder();
}

void frmSwipe::cmdDocMenu_Click()
{
    ChooseDocument(txtDoc);
}

void frmSwipe::cmdPrinterMenu_Click()
{
    QStringList printers;
    for (int i = 0; i < txtPrinter.ListCount(); ++i)
        printers << txtPrinter.List(i);
    // If no printer is chosen, the box keeps its text.
    if (const auto chosen = Dialogs().choosePrinter(printers, txtPrinter.Text()))
        txtPrinter.SetText(*chosen);
}

void frmSwipe::txtDoc_Change()
{
    DocumentChanged(txtDoc, txtPrinter);
}

// Leaves the card and the window as they are, so several documents can be printed for one swipe.
void frmSwipe::cmdPLPrint_Click()
{
    PrintPatientDocument(txtDoc, txtPrinter, card.PatientID);
}
