/*
 * Lets the user set the doctors, dates and times of a print and checks them before the window
 * closes. The constructor places the controls and connects the keys, FillWholeDay gives starting
 * values, and the caller then waits until Print or Cancel hides the form. Enter leads through the
 * boxes from the doctors to the last am/pm box, while plus and minus change the times. Those keys
 * work through iTime: GetTime reads a row into it, StepTime changes it and PutTime writes the row
 * back. cmdPrint_Click copies the boxes to the result variables and clears bCancel only when no
 * error was found.
 */
#include "appointments/book/frmAppPrint.h"

#include "appointments/book/AppPrintRules.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// The rows stand below the title band: the design put its first row 240
// twips from the top, where the band is drawn, so every row moves down by the
// band's height and the window grows by as much.
constexpr int kBand = 480;
constexpr int kWidth = 4095, kHeight = 3255 + kBand;
// Character codes as the KeyPress handlers receive them: carriage return, "+" and "-".
constexpr short kEnter = 13, kPlus = 43, kMinus = 45;

// The date's "YYYYMMDD" form, for comparing two typed dates.
QString DateKeyText(const QString& text)
{
    // With the year first and fixed widths, text order is date order: "20240903" sorts before
    // "20241001", which typed dates do not promise. Text that is no date gives an empty key.
    const std::optional<QDate> d = ParseDate(text);
    return d ? d->toString(QStringLiteral("yyyyMMdd")) : QString();
}
}  // namespace

frmAppPrint::frmAppPrint(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppPrint"));
    SetBorderStyle(vbFixedSingle);
    // Without the system's buttons the form is left through Print or Cancel, and both of them set
    // bCancel before hiding.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    DrawTitleBand(this, QStringLiteral("Print appointments"));
    SetClientSize(kWidth, kHeight);

    const QFont bold = DesignFont(QStringLiteral("Tahoma"), 8.25, true);
    const struct {
        QLabel* label;
        const char* name;
        int top;
        CoolBox* buddy;
    } labels[] = {
        {&lblDoctors, "lblDoctors", kBand + 270, &txtDoctors},       {&lblStartDate, "lblStartDate", kBand + 870, &txtStartDate},
        {&lblEndDate, "lblEndDate", kBand + 1230, &txtEndDate},      {&lblStartTime, "lblStartTime", kBand + 1830, &txtSHour},
        {&lblEndTime, "lblEndTime", kBand + 2190, &txtEHour},
    };
    for (const auto& l : labels) {
        l.label->setObjectName(QLatin1String(l.name));
        l.label->setFont(bold);
        l.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoveTwips(*l.label, 840, l.top, 1095, 255);
        // The buddy makes the label's Alt key put the focus in the box. It is the inner text box,
        // the widget that takes the typing.
        l.label->setBuddy(l.buddy->textBox());
    }
    txtDoctors.Move(2040, kBand + 240, 1815, 285);
    txtStartDate.Move(2040, kBand + 840, 1815, 285);
    txtEndDate.Move(2040, kBand + 1200, 1815, 285);

    lblSTimeBorder.setObjectName(QStringLiteral("lblSTimeBorder"));
    lblETimeBorder.setObjectName(QStringLiteral("lblETimeBorder"));
    lblSColon1.setObjectName(QStringLiteral("lblSColon1"));
    lblEColon1.setObjectName(QStringLiteral("lblEColon1"));
    for (QLabel* border : {&lblSTimeBorder, &lblETimeBorder})
        border->setFrameShape(QFrame::Box);
    for (QLabel* colon : {&lblSColon1, &lblEColon1})
        colon->setAlignment(Qt::AlignCenter);
    MoveTwips(lblSTimeBorder, 2040, kBand + 1800, 1815, 285);
    MoveTwips(lblSColon1, 2400, kBand + 1830, 90, 230);
    MoveTwips(lblETimeBorder, 2040, kBand + 2160, 1815, 285);
    MoveTwips(lblEColon1, 2420, kBand + 2175, 90, 235);
    const struct {
        CoolBox* box;
        int left, top, width;
    } timeBoxes[] = {
        {&txtSHour, 2055, 1815, 360}, {&txtSMinute, 2520, 1815, 375}, {&txtSAMPM, 2880, 1815, 375},
        {&txtEHour, 2055, 2175, 360}, {&txtEMinute, 2520, 2175, 375}, {&txtEAMPM, 2880, 2175, 375},
    };
    // The three boxes of a time row have no border of their own and lie on the framed label. They
    // are raised so that the label cannot cover them.
    for (const auto& t : timeBoxes) {
        t.box->SetBorderStyle(0);
        t.box->Move(t.left, kBand + t.top, t.width, 255);
        t.box->raise();
    }

    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    // In a dialog, an auto-default button would react to Enter while a box has the focus, but here
    // Enter moves to the next box.
    for (QPushButton* button : {&cmdPrint, &cmdCancel})
        button->setAutoDefault(false);
    MoveTwips(cmdPrint, 1530, kBand + 2670, 1125, 345);
    MoveTwips(cmdCancel, 2730, kBand + 2670, 1125, 345);
    SetCancelButton(&cmdCancel);

    connect(&cmdPrint, &QPushButton::clicked, this, &frmAppPrint::cmdPrint_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppPrint::cmdCancel_Click);
    connect(&txtDoctors, &CoolBox::KeyPress, this, &frmAppPrint::txtDoctors_KeyPress);
    connect(&txtStartDate, &CoolBox::KeyPress, this, &frmAppPrint::txtStartDate_KeyPress);
    connect(&txtEndDate, &CoolBox::KeyPress, this, &frmAppPrint::txtEndDate_KeyPress);
    connect(&txtSHour, &CoolBox::KeyPress, this, &frmAppPrint::txtSHour_KeyPress);
    connect(&txtSMinute, &CoolBox::KeyPress, this, &frmAppPrint::txtSMinute_KeyPress);
    connect(&txtSAMPM, &CoolBox::KeyPress, this, &frmAppPrint::txtSAMPM_KeyPress);
    connect(&txtEHour, &CoolBox::KeyPress, this, &frmAppPrint::txtEHour_KeyPress);
    connect(&txtEMinute, &CoolBox::KeyPress, this, &frmAppPrint::txtEMinute_KeyPress);
    connect(&txtEAMPM, &CoolBox::KeyPress, this, &frmAppPrint::txtEAMPM_KeyPress);
}

// Fills the boxes alone; the result variables change when Print is clicked.
void frmAppPrint::FillWholeDay(const QString& doctors, const QString& date)
{
    txtDoctors.SetText(doctors);
    txtStartDate.SetText(date);
    txtEndDate.SetText(date);
    txtSHour.SetText(QStringLiteral("12"));
    txtSMinute.SetText(QStringLiteral("00"));
    txtSAMPM.SetText(QStringLiteral("am"));
    txtEHour.SetText(QStringLiteral("11"));
    txtEMinute.SetText(QStringLiteral("59"));
    txtEAMPM.SetText(QStringLiteral("pm"));
}

void frmAppPrint::Form_Load()
{
    // Subtracting the form's own centre from the screen's gives the top left corner that centres
    // it. Without a screen the position stays as it was.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ApplyColorScheme(this);
    // Each time row looks like one field made of three parts.
    for (QLabel* label : {&lblSTimeBorder, &lblETimeBorder, &lblSColon1, &lblEColon1}) {
        // A label paints no background of its own by default, so the fill must be switched on for
        // the field colour to show. The colour is set after ApplyColorScheme so that it is the one
        // that stays.
        label->setAutoFillBackground(true);
        SetWidgetBackColor(*label, gFieldColor);
    }
}

// The form can be dragged by its surface with the left button.
void frmAppPrint::Form_MouseDown(short Button, short, float, float)
{
    if (Button == vbLeftButton)
        BeginCaptionDrag();
}

frmAppPrint::TimeRow frmAppPrint::Row(int i)
{
    if (i == 1)
        return {&txtSHour, &txtSMinute, &txtSAMPM};
    return {&txtEHour, &txtEMinute, &txtEAMPM};
}

// Loads iTime from the boxes of row i. iTime is scratch space shared by both rows, so it has to be
// read anew before each step.
void frmAppPrint::GetTime(int i)
{
    const TimeRow r = Row(i);
    iTime = ReadTimeRow(r.hour->Text(), r.minutes->Text(), r.amPm->Text());
}

// Writes all three boxes, since a step in one can change the others. An iTime of 125 is hour 2 and
// minute 5, and the minutes are padded to "05".
void frmAppPrint::PutTime(int i)
{
    const TimeRow r = Row(i);
    r.hour->SetText(Hour12(iTime / 60));
    r.minutes->SetText(QStringLiteral("%1").arg(iTime % 60, 2, 10, QLatin1Char('0')));
    r.amPm->SetText(AmPm(iTime / 60));
}

// Collects all errors and shows them in one message, so the user can correct them together. The
// result variables are written even when a check fails, which is why the caller must look at
// bCancel first.
void frmAppPrint::cmdPrint_Click()
{
    QString errors;
    const auto fail = [&](const char* message) { errors += QLatin1String(message) + QStringLiteral("\r\n"); };
    sDoctors = txtDoctors.Text();
    if (sDoctors.isEmpty())
        fail("Please enter the doctor(s).");
    sStartDate = txtStartDate.Text();
    const bool startOk = IsDate(sStartDate);
    if (sStartDate.isEmpty())
        fail("Please enter the start date.");
    else if (!startOk)
        fail("Invalid start date.");
    sEndDate = txtEndDate.Text();
    // An empty end date means a single day. If the start date is wrong too, this branch adds no
    // second message.
    if (sEndDate.isEmpty())
        sEndDate = sStartDate;
    else if (!IsDate(sEndDate))
        fail("Invalid end date.");
    else if (startOk && DateKeyText(sStartDate) > DateKeyText(sEndDate))
        fail("The end date is earlier than the start date.");
    const CheckedTime start = CheckTimeRow(txtSHour.Text(), txtSMinute.Text(), txtSAMPM.Text());
    if (!start.hourOk)
        fail("Invalid start hour.");
    if (!start.minutesOk)
        fail("Invalid start minutes.");
    iStartTime = start.minutes;
    const CheckedTime end = CheckTimeRow(txtEHour.Text(), txtEMinute.Text(), txtEAMPM.Text());
    if (!end.hourOk)
        fail("Invalid end hour.");
    if (!end.minutesOk)
        fail("Invalid end minutes.");
    iEndTime = end.minutes;
    if (!errors.isEmpty()) {
        MsgBox(errors, vbExclamation, QStringLiteral("Errors"));
        // The form stays open and bCancel keeps its value.
        return;
    }
    bCancel = false;
    // Hiding ends the modal wait but keeps the form and its results for the caller to read.
    Hide();
}

void frmAppPrint::cmdCancel_Click()
{
    bCancel = true;
    Hide();
}

// Moves the time of row i by step minutes on plus or minus. Other keys keep their code and go on
// to the box, so digits can still be typed.
void frmAppPrint::StepTime(int i, CoolBox& box, short& KeyAscii, long step)
{
    if (KeyAscii != kPlus && KeyAscii != kMinus)
        return;
    // The direction is taken before KeyAscii is set to 0, which swallows the key so that no sign
    // appears in the box.
    const bool later = KeyAscii == kPlus;
    KeyAscii = 0;
    GetTime(i);
    // The time stops at the ends of the day instead of wrapping. From 11:30 pm (1410) plus 60
    // would be 1470, past 1439, so nothing changes; from 12:30 am (30) an hour back is refused
    // too. Within the day, minutes carry: 11:45 am (705) plus 15 is 720, noon.
    if (later && iTime + step < 1440)
        iTime += step;
    else if (!later && iTime >= step)
        iTime -= step;
    PutTime(i);
    // Selecting the whole text lets the next typed digit replace it.
    box.SetSelStart(0);
    box.SetSelLength(int(box.Text().size()));
}

// Plus and minus both switch between am and pm, and the letters a and p choose directly. They
// differ when the box holds neither: plus then gives pm and minus gives am.
void frmAppPrint::AmPmKey(CoolBox& box, short& KeyAscii)
{
    const QString text = box.Text();
    switch (KeyAscii) {
    case kPlus:
        box.SetText(text == QStringLiteral("pm") ? QStringLiteral("am") : QStringLiteral("pm"));
        break;
    case kMinus:
        box.SetText(text == QStringLiteral("am") ? QStringLiteral("pm") : QStringLiteral("am"));
        break;
    case 'A':
    case 'a':
        box.SetText(QStringLiteral("am"));
        break;
    case 'P':
    case 'p':
        box.SetText(QStringLiteral("pm"));
        break;
    default:
        break;  // any other key changes nothing
    }
    // All keys are swallowed here, so typing cannot put anything but these two texts in the box.
    KeyAscii = 0;
    box.SetSelStart(0);
    box.SetSelLength(2);
}

// The key handlers call this first and do their own work only when it returns false.
bool frmAppPrint::EnterMovesTo(short& KeyAscii, CoolBox* next)
{
    if (KeyAscii != kEnter)
        return false;
    KeyAscii = 0;
    if (next)
        next->SetFocus();
    return true;
}

void frmAppPrint::DateKey(CoolBox& box, short& KeyAscii, CoolBox& next)
{
    if (EnterMovesTo(KeyAscii, &next))
        return;
    // If KeyAscii is 0 afterwards, the key has been used up and the returned text replaces the
    // box's. Otherwise the key goes on to the box as normal typing.
    const QString text = HandleDateKey(box.Text(), KeyAscii);
    if (KeyAscii == 0)
        box.SetText(text);
}

// The result is not needed: keys other than Enter reach the box unchanged, since doctors are typed
// freely.
void frmAppPrint::txtDoctors_KeyPress(short& KeyAscii)
{
    EnterMovesTo(KeyAscii, &txtStartDate);
}

void frmAppPrint::txtStartDate_KeyPress(short& KeyAscii)
{
    DateKey(txtStartDate, KeyAscii, txtEndDate);
}

void frmAppPrint::txtEndDate_KeyPress(short& KeyAscii)
{
    DateKey(txtEndDate, KeyAscii, txtSHour);
}

// Row 1 is the start time, and a plus or minus here moves it by an hour.
void frmAppPrint::txtSHour_KeyPress(short& KeyAscii)
{
    if (!EnterMovesTo(KeyAscii, &txtSMinute))
        StepTime(1, txtSHour, KeyAscii, 60);
}

// A quarter of an hour per key, which can also change the hour and am/pm boxes.
void frmAppPrint::txtSMinute_KeyPress(short& KeyAscii)
{
    if (!EnterMovesTo(KeyAscii, &txtSAMPM))
        StepTime(1, txtSMinute, KeyAscii, 15);
}

void frmAppPrint::txtSAMPM_KeyPress(short& KeyAscii)
{
    if (!EnterMovesTo(KeyAscii, &txtEHour))
        AmPmKey(txtSAMPM, KeyAscii);
}

// Row 2 selects the end boxes, so the start time is not touched.
void frmAppPrint::txtEHour_KeyPress(short& KeyAscii)
{
    if (!EnterMovesTo(KeyAscii, &txtEMinute))
        StepTime(2, txtEHour, KeyAscii, 60);
}

void frmAppPrint::txtEMinute_KeyPress(short& KeyAscii)
{
    // Enter moves on to the am/pm box, as in the start row.
    if (!EnterMovesTo(KeyAscii, &txtEAMPM))
        StepTime(2, txtEMinute, KeyAscii, 15);
}

void frmAppPrint::txtEAMPM_KeyPress(short& KeyAscii)
{
    // The last box: Enter is dropped and the focus stays.
    if (!EnterMovesTo(KeyAscii, nullptr))
        AmPmKey(txtEAMPM, KeyAscii);
}
