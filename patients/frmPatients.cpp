/*
 * Runs the patient window: finding, showing, checking, inserting and updating one patient, with
 * further pages for profile, service history, found patients and reminders. The record cycle hangs
 * on two things: Editing, set once a stored patient is shown, and the caption of cmdOK, which
 * tells a look-up from the saving of a new patient. Edits are marked with "!" in each box's Tag,
 * and an update writes just the marked columns. A save goes through validation, a transaction,
 * then the log, the HL7 message and the claim window, and clears the page last, because those
 * steps still read the boxes. Other windows steer this one through Caller, JustFind and
 * iOpeningPage, which are reset once used.
 */
#include "patients/frmPatients.h"

#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ProgramState.h"
#include "core/RepairPlaceholders.h"
#include "core/controls/KeyMapping.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/WriteTransaction.h"
#include "core/modAlarms.h"
#include "core/modDatabase.h"
#include "core/modHotKeys.h"
#include "core/modLookups.h"
#include "core/modFiles.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "exchange/modHL7.h"
#include "exchange/modPellorand.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/EntryAids.h"
#include "reference/frmDoctorsOther.h"
#include "reference/frmProvider.h"
#include "patients/DocumentPrintRow.h"
#include "patients/LookupCondition.h"
#include "patients/PatientSave.h"
#include "patients/PatientValidation.h"
#include "reference/modCodes.h"
#include "submission/SyncFiles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTabBar>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QRegularExpression>
#include <QTextBlock>
#include <limits>

// The captions are state as well as text: cmdOK_Click and txtFields_LostFocus compare with
// kSaveCaption to learn whether the page holds a new patient ready to save. Changing the button's
// text elsewhere changes what a click does.
const QString frmPatients::kLookUpCaption = QStringLiteral("Look &Up");
const QString frmPatients::kSaveCaption = QStringLiteral("&Save");

namespace {

constexpr int kPatientsWidth = 8400;
constexpr int kRightLabel = 4380, kRightBox = 5700, kLeftBox = 1680;
// Boxes 15 and 16 beside their "?" buttons.
constexpr int kDoctorBoxNarrow = 1935;

// One entry for each box, in the order of the box numbers. The tag is the column name, with "%" in
// front for the number and "@" for a date; ColumnName and ColumnKind take it apart, and the
// look-up, insert and update statements are built from it. A new entry must therefore keep its
// index in step with the box constants and with the column order that DisplayPatient relies on.
struct BoxLayout {
    const char* caption;
    const char* tag;
    int maxLength;  // 0: no limit
    int left, top, width;
};

// Boxes 8 to 12 stand borderless in the framed address block.
constexpr BoxLayout kBoxes[frmPatients::kBoxCount] = {
    {"Patient &ID", "%PatientID", 10, kLeftBox, 165, 1200},
    {"&Health Card Num.", "HealthNum", 12, kLeftBox, 540, 1500},
    {"&Version Code", "VersionCode", 2, kRightBox, 540, 600},
    {"Expiry Date", "@ExpYear", 0, kRightBox, 165, 1200},
    {"&First Name", "FName", 0, kLeftBox, 915, 2400},
    {"&Last Name", "LName", 0, kLeftBox, 1290, 2400},
    {"&Date of Birth", "@DOB", 0, kRightBox, 915, 1200},
    {"Se&x", "Sex", 1, kRightBox, 1290, 600},
    {"Address", "Address", 50, kLeftBox, 1710, 2520},
    {"City", "City", 30, kLeftBox, 2025, 2520},
    {"Province", "Province", 2, kLeftBox, 2340, 600},
    {"Postal Code", "PostalCode", 10, 3300, 2340, 900},
    {"Country", "Country", 30, kLeftBox, 2655, 2520},
    {"Ho&me Phone", "HPhone", 20, kRightBox, 1665, 1800},
    {"&Work Phone", "WPhone", 20, kRightBox, 2040, 1800},
    {"Refr. Doctor", "RefDoc", 0, kLeftBox, 3165, 2160},
    {"Family Doctor", "FamDoc", 0, kLeftBox, 3540, 2160},
    {"Facilit&y Num.", "FacilityNum", 4, kRightBox, 2415, 600},
    {"&Admit Date", "@AdmitDate", 0, kRightBox, 2790, 2160},
    {"&Notes", "Notes", 200, kLeftBox, 3975, 6300},
};

bool Switch(const char* key)
{
    // An option that was never stored, or holds anything other than "1", counts as off.
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key)) == QLatin1String("1");
}

// The separator of the system's short date form ("/" when it has none).
QChar DateSeparator()
{
    // The first character that is not a letter: a short form of dd/MM/yyyy gives "/", yyyy-MM-dd
    // gives "-".
    for (const QChar c : QLocale::system().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

// The number the office is told to call for a card the ministry wants checked
// by its support line.
QString CardSupportPhone()
{
    // A number stored by the office wins over the program's own support number; a blank setting
    // counts as none.
    const QString stored = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("HCVSupportPhone")).trimmed();
    return stored.isEmpty() ? SupportTelephoneNumber() : stored;
}

void Paint(QWidget& widget, long color)
{
    // The Base role is the one a text editor paints its background with. txtNotes is a plain Qt
    // editor, so its field and focus colours are set by hand through this helper.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(color));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

}  // namespace

// --- layout ----------------------------------------------------------------------------------

frmPatients::frmPatients(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPatients"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Patients"));
    Move(0, 0, kPatientsWidth, kNormalHeight);
    SetKeyPreview(true);

    tabPatient.Move(120, 600, kPatientsWidth - 240, 5700);
    QWidget* general = tabPatient.AddTab(QStringLiteral("&General"));
    QWidget* profile = tabPatient.AddTab(QStringLiteral("Pr&ofile"));
    QWidget* history = tabPatient.AddTab(QStringLiteral("His&tory"));
    QWidget* find = tabPatient.AddTab(QStringLiteral("Find"));
    QWidget* reminders = tabPatient.AddTab(QStringLiteral("R&eminders"));

    lblAddress = new QLabel(general);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(lblAddress, kLeftBox - 60, 1650, 2640, 1350);

    // The box constants index kBoxes, lblFieldNames and txtFields alike, so label, box and column
    // always belong together by number.
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxLayout& b = kBoxes[i];
        auto* label = lblFieldNames.Add(i, new QLabel(QString::fromLatin1(b.caption), general));
        label->setObjectName(QStringLiteral("lblFieldNames"));
        label->setProperty("Tag", QString::fromLatin1(b.tag));
        // Labels take one of two fixed columns, by the column of their box. Postal Code stands in
        // neither, so its label goes 1110 to the left of the box: 3300 - 1110 = 2190, with a width
        // of 1050.
        const int labelLeft = b.left == kLeftBox ? 60 : (b.left == kRightBox ? kRightLabel : b.left - 1110);
        MoveTwips(label, labelLeft, b.top + 45, b.left == kLeftBox ? 1560 : (b.left == kRightBox ? 1260 : 1050), 255);
        auto* box = txtFields.Add(i, new CoolBox(general, QStringLiteral("txtFields")));
        box->Move(b.left, b.top, b.width, 315);
        box->SetMaxLength(b.maxLength);
        // The access key in the caption then leads to the inner text box, which is what takes the
        // typing.
        label->setBuddy(box->textBox());
        if (i >= boxAddress && i <= boxCountry)
            box->SetBorderStyle(0);
    }
    lblFieldNames[boxPostalCode].setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblAddress->lower();
    // Box 19 stays in the array as the hidden carrier of the notes, so the loops over all boxes
    // can treat it like the others. The user types in txtNotes; the text is copied across before
    // look-ups and saves and back when a patient is shown.
    txtFields[boxNotes].SetVisible(false);
    txtNotes = new QPlainTextEdit(general);
    txtNotes->setObjectName(QStringLiteral("txtNotes"));
    MoveTwips(txtNotes, kLeftBox, 3975, 6300, 840);
    // The filter paints the focus colour and lets the Up key leave the notes for the box above.
    txtNotes->installEventFilter(this);
    lblFieldNames[boxNotes].setBuddy(txtNotes);

    lblAge = new QLabel(general);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    MoveTwips(lblAge, kRightBox + 1260, 960, 960, 255);
    txtFields[boxSex].SetHasDropDown(true);
    txtFields[boxSex].SetHasPullDown(true);
    txtFields[boxProvince].SetHasDropDown(true);
    txtFields[boxProvince].SetHasPullDown(true);
    txtFields[boxProvince].SetWidthDropdown(3000);
    for (int box : {int(boxRefDoc), int(boxFamDoc)}) {
        // Both doctor boxes get the same settings, since LoadDoctorsOther fills them with the same
        // items.
        txtFields[box].SetHasDropDown(true);
        txtFields[box].SetHasPullDown(true);
        txtFields[box].SetWidthDropdown(4000);
    }
    txtFields[boxFacilityNum].SetHasDropDown(true);
    txtFields[boxFacilityNum].SetHasPullDown(true);
    txtFields[boxFacilityNum].SetWidthDropdown(3000);

    cmdRef1 = new QPushButton(QStringLiteral("?"), general);
    cmdRef1->setObjectName(QStringLiteral("cmdRef1"));
    cmdRef2 = new QPushButton(QStringLiteral("?"), general);
    cmdRef2->setObjectName(QStringLiteral("cmdRef2"));
    MoveTwips(cmdRef1, kLeftBox + kDoctorBoxNarrow + 45, kBoxes[boxRefDoc].top, 405, 315);
    MoveTwips(cmdRef2, kLeftBox + kDoctorBoxNarrow + 45, kBoxes[boxFamDoc].top, 405, 315);
    lblFlag = new QLabel(QStringLiteral("Flag"), general);
    lblFlag->setObjectName(QStringLiteral("lblFlag"));
    MoveTwips(lblFlag, kRightLabel, 3210, 1260, 255);
    chkFlag = new QCheckBox(general);
    chkFlag->setObjectName(QStringLiteral("chkFlag"));
    MoveTwips(chkFlag, kRightBox, 3180, 315, 315);
    chkFlag->installEventFilter(this);
    Label1 = new QLabel(general);
    Label1->setObjectName(QStringLiteral("Label1"));
    MoveTwips(Label1, 60, 4920, 6420, 255);
    Command4 = new QPushButton(QStringLiteral("HN Check"), general);
    Command4->setObjectName(QStringLiteral("Command4"));
    MoveTwips(Command4, 6660, 4860, 1320, 375);
    Command3 = new QPushButton(QStringLiteral("&Copy"), general);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    MoveTwips(Command3, kRightBox, 3510, 900, 375);
    Command2 = new QPushButton(QStringLiteral("Pellorand[F2]"), general);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    Command2->setIcon(PellorandPicture());
    // Its caption and picture need more than Copy does; both end inside the page.
    MoveTwips(Command2, kRightBox + 900 + 60, 3510, 1380, 375);
    lblDDE = new QLabel(general);
    lblDDE->setObjectName(QStringLiteral("lblDDE"));
    lblDDE->hide();

    const int pageWidth = kPatientsWidth - 240 - 120;
    // Draws the border of a page and remembers it in fraPages, through which the frames are later
    // lowered and coloured together.
    const auto frame = [this](QWidget* page) {
        auto* f = new QLabel(page);
        f->setObjectName(QStringLiteral("fraPage"));
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        MoveTwips(f, 105, 105, kPatientsWidth - 240 - 330, 4980);
        fraPages << f;
        return f;
    };

    frame(profile);
    lblNoProfile = new QLabel(profile);
    lblNoProfile->setObjectName(QStringLiteral("lblNoProfile"));
    lblNoProfile->setAlignment(Qt::AlignCenter);
    MoveTwips(lblNoProfile, 120, 120, pageWidth - 240, 4950);
    gridProfile = new FlexGrid(profile, QStringLiteral("gridProfile"));
    gridProfile->Move(120, 120, pageWidth - 240, 4950);
    gridProfile->hide();
    txtEditProfile = new CoolBox(profile, QStringLiteral("txtEditProfile"));
    txtEditProfile->SetBorderStyle(0);
    txtEditProfile->SetMaxLength(100);
    txtEditProfile->SetVisible(false);

    frame(history);
    gridHistory = new FlexGrid(history, QStringLiteral("gridHistory"));
    // Captions and values alternate, so the three tables must keep the same order: an even index
    // is a caption, an odd one the value next to it.
    gridHistory->Move(120, 480, pageWidth - 240, 4590);
    gridHistory->hide();
    QLabel** histLabels[] = {&lblHistID, &txtHistID, &lblHistName, &txtHistName,
                             &lblHistDOB, &txtHistDOB, &lblHistHCN, &txtHistHCN};
    const char* histNames[] = {"lblHistID", "txtHistID", "lblHistName", "txtHistName",
                               "lblHistDOB", "txtHistDOB", "lblHistHCN", "txtHistHCN"};
    const char* histCaptions[] = {"ID Number:", "", "Name:", "", "DOB:", "", "HCN:", ""};
    // Each value gets the room its widest usual text needs ("2366259474 AB").
    const int histLefts[] = {120, 1080, 1860, 2460, 4620, 5100, 6120, 6600, pageWidth - 120};
    for (int i = 0; i < 8; ++i) {
        *histLabels[i] = new QLabel(QString::fromLatin1(histCaptions[i]), history);
        (*histLabels[i])->setObjectName(QString::fromLatin1(histNames[i]));
        // Each label reaches to 60 twips before the next one: "ID Number:" runs from 120 and is
        // 1080 - 120 - 60 = 900 wide. The ninth entry of histLefts is the right edge for the last
        // label.
        MoveTwips(*histLabels[i], histLefts[i], 165, histLefts[i + 1] - histLefts[i] - 60, 255);
        (*histLabels[i])->hide();
    }
    lblNoHistory = new QLabel(history);
    lblNoHistory->setObjectName(QStringLiteral("lblNoHistory"));
    lblNoHistory->setAlignment(Qt::AlignCenter);
    MoveTwips(lblNoHistory, 120, 120, pageWidth - 240, 4950);

    frame(find);
    lblFind = new QLabel(find);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    lblFind->setAlignment(Qt::AlignCenter);
    MoveTwips(lblFind, 120, 120, pageWidth - 240, 4650);
    gridPatients = new FlexGrid(find, QStringLiteral("gridPatients"));
    gridPatients->Move(120, 120, pageWidth - 240, 4650);
    gridPatients->hide();
    lblFindCount = new QLabel(find);
    lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
    MoveTwips(lblFindCount, 120, 4800, 4000, 255);

    frame(reminders);
    lblReminders = new QLabel(reminders);
    lblReminders->setObjectName(QStringLiteral("lblReminders"));
    lblReminders->setAlignment(Qt::AlignCenter);
    lblReminders->setWordWrap(true);
    MoveTwips(lblReminders, 120, 600, pageWidth - 240, 4470);
    gridReminders = new FlexGrid(reminders, QStringLiteral("gridReminders"));
    gridReminders->Move(120, 600, pageWidth - 240, 4470);
    gridReminders->hide();
    lblRemStart = new QLabel(QStringLiteral("Start Date"), reminders);
    lblRemStart->setObjectName(QStringLiteral("lblRemStart"));
    MoveTwips(lblRemStart, 120, 210, 1020, 255);
    txtRemStart = new CoolBox(reminders, QStringLiteral("txtRemStart"));
    txtRemStart->Move(1200, 165, 1200, 315);
    lblRemEnd = new QLabel(QStringLiteral("End Date"), reminders);
    lblRemEnd->setObjectName(QStringLiteral("lblRemEnd"));
    MoveTwips(lblRemEnd, 2640, 210, 900, 255);
    txtRemEnd = new CoolBox(reminders, QStringLiteral("txtRemEnd"));
    txtRemEnd->Move(3600, 165, 1200, 315);
    // The frames go behind the other controls of their pages; in front they would take the mouse
    // from the grids.
    for (QLabel* f : fraPages)
        f->lower();

    lblPatID = new QLabel(this);
    lblPatID->setObjectName(QStringLiteral("lblPatID"));
    MoveTwips(lblPatID, 120, 6330, kPatientsWidth - 240, 255);
    lblPatID->hide();

    struct ButtonPlace {
        QPushButton* button;
        const char* name;
        int left, width;
    };
    // Several buttons share a place, for example cmdClaimDetails, cmdLook and cmdDeleteReminder at
    // 5280. This works because tabPatient_Click shows just the ones that belong to the current
    // page; a button added here needs its line there too.
    const ButtonPlace buttons[] = {
        {&cmdBack, "cmdBack", 120, 1020},         {&cmdPrint, "cmdPrint", 1200, 1020},
        {&cmdPrintPulldown, "cmdPrintPulldown", 2220, 255},
        {&cmdResubmit, "cmdResubmit", 2640, 1260}, {&cmdDeleteClaim, "cmdDeleteClaim", 3960, 1260},
        {&cmdClaimDetails, "cmdClaimDetails", 5280, 1260}, {&cmdLook, "cmdLook", 5280, 1260},
        {&cmdNewReminder, "cmdNewReminder", 3960, 1260}, {&cmdDeleteReminder, "cmdDeleteReminder", 5280, 1260},
        {&cmdOK, "cmdOK", 4440, 1140},            {&cmdClear, "cmdClear", 5640, 1140},
        {&cmdClose, "cmdClose", kPatientsWidth - 120 - 1260, 1260},
    };
    for (const ButtonPlace& b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.name));
        // Enter in a box must reach the box's own key handling, not press whichever button Qt
        // would pick as the default.
        b.button->setAutoDefault(false);
        MoveTwips(b.button, b.left, 6660, b.width, 375);
    }
    // Reached through its access key only.
    cmdExport.setObjectName(QStringLiteral("cmdExport"));
    cmdExport.setAutoDefault(false);
    cmdExport.setGeometry(0, 0, 0, 0);
    // Its access key is taken by the window (Form_KeyDown and the tab strip's
    // shortcuts), so it never competes with the Reminders tab's.
    cmdExport.setShortcut(QKeySequence());
    // Lets eventFilter see the tab strip's shortcuts before the strip acts on them; Alt+E has two
    // meanings there.
    tabPatient.tabBar()->installEventFilter(this);
    cmdBack.hide();
    // Enabled after a save, when there is a last patient to go back to. Whether it is shown at all
    // depends on the ClearPat switch.
    cmdBack.setEnabled(false);
    SetCancelButton(&cmdClose);

    cmdPLPrint.setObjectName(QStringLiteral("cmdPLPrint"));
    cmdPLPrint.setAutoDefault(false);
    // The print row lies below the buttons and outside the normal height, so ShowPrintRowIfStored
    // makes the window taller when it shows the row.
    MoveTwips(cmdPLPrint, 120, 7380, 1020, 375);
    txtDoc.Move(1260, 7410, 2940, 315);
    txtDoc.SetHasDropDown(true);
    cmdDocMenu.setObjectName(QStringLiteral("cmdDocMenu"));
    cmdDocMenu.setAutoDefault(false);
    MoveTwips(cmdDocMenu, 4200, 7410, 255, 315);
    txtPrinter.Move(4560, 7410, 3600, 315);
    txtPrinter.SetHasDropDown(true);
    txtPrinter.SetHasPullDown(true);
    for (QWidget* w : PrintRow())
        w->hide();

    mnuPrint = new QMenu(this);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    // DisplayPatient finds "&Bag Label" by its exact text, so a change of that caption must be
    // made in both places.
    for (const char* item : {"&General Information", "&Patient Profile", "Service &History", "&Referral Form",
                             "&Bag Label", "-", "Label: Patient &Address", "Label: Patient &Chart",
                             "Label: Patient &Name", "-", "Label: R&ef.Doc. Address"}) {
        if (QLatin1String(item) == QLatin1String("-"))
            mnuPrint->addSeparator();
        else
            mnuPrint->addAction(QString::fromLatin1(item));
    }

    // The constructor builds and connects; lists, colours and grid headings follow in Form_Load,
    // and settings that may change while the program runs are read in Form_Activate.
    connect(&tabPatient, &TabStrip::Click, this, &frmPatients::tabPatient_Click);
    connect(&cmdOK, &QPushButton::clicked, this, &frmPatients::cmdOK_Click);
    connect(&cmdClear, &QPushButton::clicked, this, &frmPatients::cmdClear_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmPatients::cmdClose_Click);
    connect(&cmdBack, &QPushButton::clicked, this, &frmPatients::cmdBack_Click);
    connect(&cmdLook, &QPushButton::clicked, this, &frmPatients::cmdLook_Click);
    connect(&cmdPrintPulldown, &QPushButton::clicked, this, &frmPatients::cmdPrintPulldown_Click);
    connect(&cmdPLPrint, &QPushButton::clicked, this, &frmPatients::cmdPLPrint_Click);
    connect(&cmdDocMenu, &QPushButton::clicked, this, &frmPatients::cmdDocMenu_Click);
    connect(&txtDoc, &CoolBox::Change, this, &frmPatients::txtDoc_Change);
    connect(cmdRef1, &QPushButton::clicked, this, &frmPatients::cmdRef1_Click);
    connect(cmdRef2, &QPushButton::clicked, this, &frmPatients::cmdRef2_Click);
    connect(gridPatients, &FlexGrid::DblClick, this, &frmPatients::gridPatients_DblClick);
    connect(gridHistory, &FlexGrid::Click, this, &frmPatients::gridHistory_Click);
    connect(gridHistory, &FlexGrid::RowColChange, this, &frmPatients::gridHistory_RowColChange);
    connect(gridHistory, &FlexGrid::MouseDown, this, &frmPatients::gridHistory_MouseDown);
    connect(gridHistory, &FlexGrid::DblClick, this, &frmPatients::gridHistory_DblClick);
    connect(&cmdDeleteClaim, &QPushButton::clicked, this, &frmPatients::cmdDeleteClaim_Click);
    connect(&cmdResubmit, &QPushButton::clicked, this, &frmPatients::cmdResubmit_Click);
    connect(&cmdClaimDetails, &QPushButton::clicked, this, &frmPatients::cmdClaimDetails_Click);
    ConnectProfile();
    ConnectReminders();
    ConnectCopy();
    connect(gridPatients, &FlexGrid::KeyPress, this, &frmPatients::gridPatients_KeyPress);
    connect(txtNotes, &QPlainTextEdit::textChanged, this, &frmPatients::txtNotes_Change);
    // Each handler receives the number of the box as its first argument, so one method serves all
    // twenty boxes.
    txtFields.Connect(&CoolBox::Change, this, &frmPatients::txtFields_Change);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmPatients::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmPatients::txtFields_KeyDown);
    txtFields.Connect(&CoolBox::GotFocus, this, &frmPatients::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmPatients::txtFields_LostFocus);
}

frmPatients::~frmPatients() = default;

QString frmPatients::ColumnName(int box) const
{
    // "%PatientID" gives PatientID and "@DOB" gives DOB; a tag without a sign is the column name
    // already.
    return lblFieldNames[box].property("Tag").toString().remove(QRegularExpression(QStringLiteral("^[%@]")));
}

QChar frmPatients::ColumnKind(int box) const
{
    // A null character means a plain text column.
    const QString tag = lblFieldNames[box].property("Tag").toString();
    return tag.startsWith(QLatin1Char('%')) || tag.startsWith(QLatin1Char('@')) ? tag.front() : QChar();
}

// --- loading and activation ----------------------------------------------------------------

void frmPatients::Form_Load()
{
    Label1->clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - kPatientsWidth) / 2,
             (PixelsToTwips(screen->geometry().height()) - kNormalHeight) / 2);
    SetWidgetBackColor(*lblAddress, gFieldColor);
    for (int box = boxAddress; box <= boxCountry; ++box)
        txtFields[box].SetBackColor(gFieldColor);
    Paint(*txtNotes, gFieldColor);
    for (QLabel* f : fraPages)
        SetWidgetBackColor(*f, gFieldColor);

    // The letter stands first because the column takes one character.
    txtFields[boxSex].AddItem(QStringLiteral("M - Male"));
    txtFields[boxSex].AddItem(QStringLiteral("F - Female"));
    LoadProvinces();
    LoadFacility();
    LoadDoctorsOther();
    LoadDefaultCityCode();

    SetupGrid(gridHistory, 9);
    gridHistory->SetRowHeight(0, 420);
    struct Column {
        const char* header;
        int width, alignment;
    };
    // An alignment of -1 leaves the grid's own setting for that column untouched.
    const Column history[] = {{"Doc.", 510, 4},     {"Account", 810, -1}, {"Type", 570, 1},
                              {"Serv.", 600, 4},    {"Diag.", 510, 4},    {"ServDate", 1110, -1},
                              {"Fee", 840, 7},      {"Paid", 840, 7},     {"Status", 570, 1}};
    for (int c = 0; c < 9; ++c) {
        gridHistory->SetTextMatrix(0, c, QString::fromLatin1(history[c].header));
        gridHistory->SetColWidth(c, history[c].width);
        if (history[c].alignment >= 0)
            gridHistory->SetColAlignment(c, history[c].alignment);
    }
    FormatGridHeader(gridHistory, true);

    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * TwipsPerPixelX();
    FlexGrid& prof = *gridProfile;
    prof.SetBackColor(gFieldColor);
    prof.SetBackColorBkg(vbButtonFace);
    prof.SetBackColorSel(gSelectColor);
    prof.SetForeColorSel(vbBlack);
    prof.SetRowHeightMin(270);
    prof.SetFixedRows(0);
    prof.SetFixedCols(0);
    prof.SetCols(4);
    prof.SetColWidth(0, 1800);
    prof.SetColAlignment(0, flexAlignLeftTop);
    prof.SetColWidth(1, prof.Width() - scrollBar - 1800);
    prof.SetColAlignment(1, flexAlignLeftCenter);
    // Columns 2 and 3 have no width: they can hold values for the code without the user seeing
    // them.
    prof.SetColWidth(2, 0);
    prof.SetColWidth(3, 0);
    // The editing box lies exactly over column 1 of the first row, one pixel short in each
    // direction so the grid lines stay visible.
    txtEditProfile->Move(prof.Left() + 1800, prof.Top(), prof.ColWidth(1) - TwipsPerPixelX(),
                         270 - TwipsPerPixelY());
    txtEditProfile->SetBackColor(gFieldColor);
    txtEditProfile->SetBackColorFocus(gFocusColor);

    lblNoProfile->setText(QStringLiteral("Please select a patient first on the 'General' page."));
    lblFind->setText(QStringLiteral("To find patients, type any search criteria in the 'General' page\r\n"
                                    "and click 'Look up'. Hit Alt E to export data to a file."));
    lblReminders->setText(QStringLiteral("There are no reminders set. To create a new reminder, click on the "
                                         "'New Reminder' button below."));

    FlexGrid& find = *gridPatients;
    find.SetBackColor(gFieldColor);
    find.SetBackColorFixed(gHeaderColor);
    find.SetBackColorSel(gSelectColor);
    find.SetForeColorSel(vbBlack);
    find.SetSelectionMode(flexSelectionByRow);
    find.SetCols(5);
    find.SetRows(1);
    find.SetFixedRows(1);
    find.SetFixedCols(0);
    find.SetRowHeight(0, 420);
    find.SetRowHeightMin(300);
    const int findWidths[] = {780, 1800, 1320, 975, 1470};
    const char* findHeaders[] = {"Pat. ID", "Name", "HealthNumber", "DOB", "Location"};
    for (int c = 0; c < 5; ++c) {
        find.SetColWidth(c, findWidths[c]);
        find.SetTextMatrix(0, c, QString::fromLatin1(findHeaders[c]));
    }

    FlexGrid& rem = *gridReminders;
    rem.SetBackColor(gFieldColor);
    rem.SetBackColorBkg(gFieldColor);
    rem.SetSelectionMode(flexSelectionByRow);
    rem.SetBackColorFixed(gHeaderColor);
    rem.SetBackColorSel(gSelectColor);
    rem.SetForeColorSel(vbBlack);
    rem.SetCols(4);
    rem.SetRows(1);
    rem.SetFixedRows(1);
    rem.SetFixedCols(0);
    rem.SetRowHeight(0, 420);
    rem.SetRowHeightMin(300);
    const char* remHeaders[] = {"First Date", "Schedule", "Next Date", "Message"};
    // The message column takes the rest: 3540 is the sum of the other three (1020 + 1500 + 1020),
    // and room is left for the scroll bar.
    const int remWidths[] = {1020, 1500, 1020, rem.Width() - 3540 - scrollBar};
    for (int c = 0; c < 4; ++c) {
        rem.SetTextMatrix(0, c, QString::fromLatin1(remHeaders[c]));
        rem.SetColWidth(c, remWidths[c]);
    }
    rem.SetColAlignment(3, flexAlignLeftCenter);
    FormatGridHeader(&rem, false);
    txtRemStart->SetBackColor(gFieldColor);
    txtRemStart->SetBackColorFocus(gFocusColor);
    txtRemEnd->SetBackColor(gFieldColor);
    txtRemEnd->SetBackColorFocus(gFocusColor);
    txtRemStart->SetText(FormatShortDate(Today()));

    const QPixmap arrow = QPixmap::fromImage(gDropDownPicture);
    for (CoolBox* box : {&txtFields[boxSex], &txtFields[boxProvince], &txtFields[boxRefDoc], &txtFields[boxFamDoc],
                         &txtFields[boxFacilityNum], &txtDoc, &txtPrinter})
        box->SetPicture(arrow);
    cmdPrintPulldown.setIcon(arrow);
    cmdDocMenu.setIcon(arrow);

    tabPatient.SetTab(pageGeneral);
    // Called directly because selecting the page that is already current may raise no click, and
    // the buttons of the other pages would then stay visible. SelectPage guards against the same
    // case.
    tabPatient_Click(pageGeneral);

    // The rectangles are taken while both names stand in their designed places. ApplyNameOrder
    // sets positions from these copies, not from the present ones, so calling it repeatedly does
    // not swap the boxes back and forth.
    m_fnameBox = txtFields[boxFName].geometry();
    m_lnameBox = txtFields[boxLName].geometry();
    m_fnameLabel = lblFieldNames[boxFName].geometry();
    m_lnameLabel = lblFieldNames[boxLName].geometry();

    // Printing needs a patient; DisplayPatient enables the items and ClearPage disables them
    // again.
    SetPrintMenuEnabled(false);
    cmdOK.setText(QStringLiteral("Look &up"));

    LoadDocumentPrintRow(txtDoc, txtPrinter);
    if (Switch("ClearPat"))
        cmdBack.show();
    ApplyColorScheme(this);
}

void frmPatients::Form_Activate()
{
    // Each step on its own: a missing setting or a failing list never keeps
    // the window from showing.
    const auto step = [](auto&& fn) {
        // An exception ends its own step only; the steps after it still run, and no message
        // appears on activation.
        try {
            fn();
        } catch (const std::exception&) {
        }
    };
    step([this] {
        const bool on = Switch("Option25");
        lblFlag->setVisible(on);
        chkFlag->setVisible(on);
    });
    step([this] {
        // With the search option on, the two "?" buttons need room, so the doctor boxes shrink to
        // the narrow width. With it off they go back to the width of the Admit Date box.
        const bool search = Switch("Option24");
        cmdRef1->setVisible(search);
        cmdRef2->setVisible(search);
        const int width = search ? kDoctorBoxNarrow : txtFields[boxAdmitDate].Width();
        for (int box : {int(boxRefDoc), int(boxFamDoc)}) {
            CoolBox& b = txtFields[box];
            b.Move(b.Left(), b.Top(), width, b.Height());
        }
    });
    step([this] {
        const bool check = Switch("OBECOpt") || gTcpFlags[1];
        Label1->setVisible(check);
        Command4->setVisible(check);
    });
    step([this] {
        if (tabPatient.Tab() != pageGeneral)
            return;
        // A box asked for by iFocusField comes first, then a filled name box, then the number.
        // Since 0 means no request, the patient number can be reached only as the last choice.
        if (iFocusField != 0)
            FocusBox(iFocusField);
        else if (txtFields[boxFName].isVisible() && !txtFields[boxFName].Text().isEmpty())
            FocusBox(boxFName);
        else if (txtFields[boxLName].isVisible() && !txtFields[boxLName].Text().isEmpty())
            FocusBox(boxLName);
        else
            FocusBox(boxPatientID);
    });
    // The request holds for one activation; kept, it would pull the focus back each time the
    // window returns.
    iFocusField = 0;
    step([this] {
        // Claim entry's patient, when claim entry was the last window used.
        if (gLastActiveForm == 1 && Caller == 0 && !Modified && IsLoaded<frmClaim>() &&
            !FormInstance<frmClaim>().IsScreenEmpty()) {
            // Reached only when nothing here would be lost: no caller is waiting and no edits are
            // open. The number is put on the empty page and cmdOK_Click looks it up, just as if it
            // had been typed.
            ClearPage();
            txtFields[boxPatientID].SetText(FormInstance<frmClaim>().txtPatientID->Text());
            cmdOK_Click();
            SelectPage(int(iOpeningPage));
            return;
        }
        // The page stays as it is for callers 3 and 4, for a negative iOpeningPage, and when
        // window 3 was the last active one while no caller waits and nothing was modified.
        const bool keep = (Caller == 0 && !Modified && gLastActiveForm == 3) || Caller == 4 || Caller == 3 ||
                          iOpeningPage < 0;
        if (!keep)
            SelectPage(int(iOpeningPage));
    });
    step([this] {
        if (tabPatient.Tab() == pageGeneral)
            ApplyNameOrder();
    });
    step([this] { cmdBack.setVisible(Switch("ClearPat")); });
    step([this] { ApplyBSEditRule(); });
    // Used up, so the next activation opens the General page unless somebody asks for another.
    iOpeningPage = 0;
    // Set last, because the steps above still need to know which window was active before this
    // one.
    gLastActiveForm = 2;
}

void frmPatients::ApplyNameOrder()
{
    const bool lastFirst = gOptions[7];
    CoolBox& first = txtFields[boxFName];
    CoolBox& last = txtFields[boxLName];
    // With the option on, each name box takes the other's rectangle, and the labels follow their
    // boxes.
    first.setGeometry(lastFirst ? m_lnameBox : m_fnameBox);
    last.setGeometry(lastFirst ? m_fnameBox : m_lnameBox);
    lblFieldNames[boxFName].setGeometry(lastFirst ? m_lnameLabel : m_fnameLabel);
    lblFieldNames[boxLName].setGeometry(lastFirst ? m_fnameLabel : m_lnameLabel);
    QWidget* before = txtFields[boxExpYear].textBox();
    QWidget* a = (lastFirst ? last : first).textBox();
    QWidget* b = (lastFirst ? first : last).textBox();
    // The tab order is chained again to match what is seen: expiry date, upper name, lower name,
    // date of birth.
    QWidget::setTabOrder(before, a);
    QWidget::setTabOrder(a, b);
    QWidget::setTabOrder(b, txtFields[boxDOB].textBox());
}

void frmPatients::Form_KeyDown(short& KeyCode, short& Shift)
{
    constexpr short kAltMask = 4;
    // On the Find page Alt+E belongs to the export, and the key is used up even while the export
    // is disabled. Other keys go on to the hot keys.
    if (KeyCode == short('E') && Shift == kAltMask && tabPatient.Tab() == pageFind) {
        KeyCode = 0;
        if (cmdExport.isEnabled())
            cmdExport_Click();
        return;
    }
    HandleHotKey(KeyCode, Shift);
}

void frmPatients::Form_KeyPress(short& KeyAscii)
{
    // A card reader's text begins with "%": the rest goes to the swipe window.
    if (KeyAscii == '%') {
        // The sign itself is swallowed so that it does not end up in the box with the focus.
        KeyAscii = 0;
        StartCardSwipe();
    }
}

bool frmPatients::eventFilter(QObject* watched, QEvent* e)
{
    // Alt+E is also the Reminders tab's access key: on the Find page it exports.
    if (watched == tabPatient.tabBar() && e->type() == QEvent::Shortcut && tabPatient.Tab() == pageFind &&
        static_cast<QShortcutEvent*>(e)->key() == QKeySequence(Qt::ALT | Qt::Key_E)) {
        if (cmdExport.isEnabled())
            cmdExport_Click();
        // Reporting the shortcut as handled keeps the tab strip from switching to Reminders.
        return true;
    }
    if (watched == Command3 && e->type() == QEvent::MouseButtonPress) {
        // The press is translated into button, shift mask and twips for Command3_MouseDown.
        // Returning true stops it here, so the button neither sinks nor sends its own click.
        const auto* mouse = static_cast<QMouseEvent*>(e);
        short button = MouseButtonOf(mouse->button()), shift = ShiftMaskFromQt(mouse->modifiers());
        float x = float(PixelsToTwipsF(mouse->position().x())), y = float(PixelsToTwipsF(mouse->position().y()));
        Command3_MouseDown(button, shift, x, y);
        return true;
    }
    if (watched == chkFlag && e->type() == QEvent::FocusIn)
        chkFlag_GotFocus();
    if (watched == txtNotes) {
        if (e->type() == QEvent::FocusIn)
            Paint(*txtNotes, gFocusColor);
        else if (e->type() == QEvent::FocusOut)
            Paint(*txtNotes, gFieldColor);
        else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Up &&
                 static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier &&
                 txtNotes->textCursor().position() == 0 && !txtNotes->textCursor().hasSelection()) {
            // Up leaves the notes only from the very start of the text and without a selection;
            // anywhere else it moves the caret as usual.
            FocusBox(boxAdmitDate);
            return true;
        }
    }
    return Form::eventFilter(watched, e);
}

void frmPatients::chkFlag_GotFocus()
{
    // Entering the check box is what marks it: CountEditedFields counts a non-empty Tag as an
    // edit. ClearPage empties it again.
    chkFlag->setProperty("Tag", QStringLiteral("1"));
}

void frmPatients::FocusBox(int box)
{
    CoolBox& b = txtFields[box];
    // A hidden or disabled box is passed over silently, so callers need not check first.
    if (b.isVisible() && b.Enabled())
        b.SetFocus();
}

void frmPatients::SetPrintMenuEnabled(bool enabled)
{
    for (QAction* item : mnuPrint->actions())
        if (!item->isSeparator())
            item->setEnabled(enabled);
}

// --- the record cycle ------------------------------------------------------------------------

bool frmPatients::IsScreenEmpty() const
{
    // Number, health number and the two names decide; an address or phone alone still counts as
    // empty.
    for (int box : {int(boxPatientID), int(boxHealthNum), int(boxFName), int(boxLName)})
        if (!txtFields[box].Text().isEmpty())
            return false;
    return true;
}

void frmPatients::ClearPatID()
{
    // Kept apart from ClearPage on purpose of use: a save calls ClearPage but leaves this line
    // standing, so the user can still read the number just saved.
    lblPatID->clear();
    lblPatID->hide();
}

void frmPatients::ClearPage()
{
    for (int box = 0; box < kBoxCount; ++box) {
        // The text goes first and the Tag second. While Editing is still set, a change of text
        // marks the box with "!", and the opposite order would leave those marks on an empty page.
        txtFields[box].SetText(QString());
        txtFields[box].SetTag(QString());
    }
    Label1->clear();
    {
        // Without the blocker, clearing the editor would run txtNotes_Change and mark the notes as
        // edited again.
        const QSignalBlocker quiet(txtNotes);
        txtNotes->clear();
    }
    txtNotes->setProperty("Tag", QString());
    chkFlag->setChecked(false);
    chkFlag->setProperty("Tag", QString());
    sLoadedHealthNum.clear();
    sPhoneArea.clear();
    // Cleared after the boxes, together with Modified, so that nothing set by the loop above
    // remains. From here on cmdOK looks up instead of updating.
    Editing = false;
    Modified = false;
    // DisplayPatient locks the number of a stored patient; an empty page must accept a new one.
    txtFields[boxPatientID].SetLocked(false);
    iFocusField = 0;
    m_shownPatientID = 0;
    SetPrintMenuEnabled(false);
    gridHistory->hide();
    for (QLabel* l : {lblHistID, txtHistID, lblHistName, txtHistName, lblHistDOB, txtHistDOB, lblHistHCN, txtHistHCN})
        l->hide();
    // Just the heading row remains, which the Find page takes as no result.
    gridPatients->SetRows(1);
    if (isVisible() && isEnabled())
        FocusBox(boxPatientID);
    cmdOK.setText(kLookUpCaption);
    cmdOK.show();
    HidePrintRow();
}

QList<QWidget*> frmPatients::PrintRow()
{
    return {&cmdPLPrint, &txtDoc, &cmdDocMenu, &txtPrinter};
}

void frmPatients::HidePrintRow()
{
    for (QWidget* w : PrintRow())
        w->hide();
    SetHeight(kNormalHeight);
}

void frmPatients::ShowPrintRowIfStored()
{
    const QString id = txtFields[boxPatientID].Text();
    // The row is offered only when the option is on and the box holds a plain number, and the
    // query below then confirms that the patient is stored. After a save that cleared the page the
    // box is empty, and the method ends here.
    if (id.isEmpty() || !Switch("EnablePLPrint") || !IsAllDigits(id))
        return;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Where PatientID=?"),
                                     QVariantList{id.toLongLong()}, dao::dbOpenSnapshot);
    if (rs->EOF_())
        return;
    // PL Print merges for this stored patient, whatever box 0 holds later.
    m_shownPatientID = double(id.toLongLong());
    SetHeight(kPrintRowHeight);
    for (QWidget* w : PrintRow())
        w->show();
}

void frmPatients::cmdClear_Click()
{
    // The button is hidden on the other pages; the test covers calls that do not come from a
    // visible button.
    if (tabPatient.Tab() != pageGeneral)
        return;
    ClearPatID();
    ClearPage();
    iOpeningPage = 0;
}

void frmPatients::cmdClose_Click()
{
    // Closing gives up a search made for another window. Left set, the next double click in the
    // list would hand its patient to a caller who no longer waits.
    if (JustFind) {
        Caller = 0;
        JustFind = false;
    }
    try {
        // A failing alarm check is reported and the window closes all the same.
        CheckAlarms();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("CheckAlarms"));
    }
    ClearPatID();
    Hide();
}

void frmPatients::cmdBack_Click()
{
    if (lLastPatID == 0)
        return;
    // Clearing sets the button back to look-up and drops Editing, so the click below searches by
    // the one number filled in and shows the patient last saved.
    ClearPage();
    txtFields[boxPatientID].SetText(QString::number(qint64(lLastPatID)));
    cmdOK_Click();
    cmdBack.setEnabled(false);
}

void frmPatients::cmdRef1_Click()
{
    FindReferringDoctor(boxRefDoc);
}

void frmPatients::cmdRef2_Click()
{
    FindReferringDoctor(boxFamDoc);
}

void frmPatients::FindReferringDoctor(int box)
{
    // The box can hold the number followed by a name, as in "123456 - Smith"; the first six
    // characters are taken and must all be digits. Anything else ends the search without a
    // message.
    const QString number = txtFields[box].Text().left(6);
    if (number.size() != 6 || !IsAllDigits(number))
        return;
    frmProvider& providers = FormInstance<frmProvider>();
    providers.Show();
    providers.tabProviders.SetTab(frmProvider::pageReferring);
    // Lets the provider window finish appearing and changing its page before the number is typed
    // into it.
    DoEvents();
    providers.txtFindRefDoc->SetText(number);
    // The search there starts on Enter, so the key is passed to its handler by hand.
    short enter = vbKeyReturn;
    providers.txtFindRefDoc_KeyPress(enter);
}

void frmPatients::cmdLook_Click()
{
    gridPatients_DblClick();
}

int frmPatients::CountEditedFields() const
{
    int count = 0;
    // Counts marks, not differences: a box typed back to its old text still counts. StepPatient
    // also uses the count after a save, to see whether edits are left.
    for (int box = 0; box < kBoxCount; ++box)
        if (txtFields[box].Tag() == QLatin1String("!"))
            ++count;
    if (!chkFlag->property("Tag").toString().isEmpty())
        ++count;
    return count;
}

void frmPatients::cmdOK_Click()
{
    // Starts as false so that each early return below reports no save; only a completed insert or
    // update sets it.
    bLastSaveOk = false;
    try {
        // Lets waiting events run first, so that changes they make to the boxes are part of what
        // is checked and saved.
        DoEvents();
        if (Editing) {
            // A stored patient is on the page. Each return in this branch leaves the page with its
            // edits, so the user can correct them and try again.
            if (!ValidatePatient())
                return;
            if (gHL7On) {
                // The interface announces every save: no question.
                if (!(bLastSaveOk = UpdatePatient()))
                    return;
            } else if (CountEditedFields() > 0) {
                if (MsgBox(QStringLiteral("Are you sure you want to save the changes?"), vbYesNo | vbQuestion,
                           QStringLiteral("Save Changes")) != vbYes)
                    return;
                if (!(bLastSaveOk = UpdatePatient()))
                    return;
            } else if (!bQuietSave) {
                MsgBox(QStringLiteral("This patient is already saved,\r\nand you made no changes to it."),
                       vbInformation, QStringLiteral("Saved"));
            }
        } else if (cmdOK.text() != kSaveCaption) {
            // Not editing and not ready to save: what is typed serves as the search condition.
            LookupByExample();
        } else {
            if (ValidatePatient())
                SaveNewPatient();
            // SaveNewPatient deals with the print row itself.
            return;
        }
        ShowPrintRowIfStored();
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPatients::SaveNewPatient()
{
    CoolBox& idBox = txtFields[boxPatientID];
    const QString id = idBox.Text();
    if (!id.isEmpty()) {
        // The number goes into statements: only a whole number a PatientID can hold.
        bool ok = false;
        // The box allows ten digits, which can exceed the column: 2147483647 passes, 2147483648 is
        // refused. The digit test refuses signs and blanks that the conversion might accept.
        const qint64 number = id.toLongLong(&ok);
        if (!IsAllDigits(id) || !ok || number > std::numeric_limits<qint32>::max()) {
            MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Error"));
            return;
        }
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From patients Where PatientID=?"),
                                         QVariantList{number}, dao::dbOpenSnapshot);
        // The number is free. Yes keeps it; No empties the box, and an empty box makes
        // InsertPatient take the next number.
        if (rs->EOF_()) {
            if (MsgBox(QStringLiteral("You entered a Patient ID for this patient.\r\n\r\nClick Yes to use this number (") +
                           id +
                           QStringLiteral(") for this patient,\r\nor click No to let the program find the next "
                                          "available ID number."),
                       vbYesNo | vbQuestion, QStringLiteral("New Patient ID")) != vbYes)
                idBox.SetText(QString());
        } else {
            // The number is taken. Yes ends the save so the user can type another; No goes on with
            // the next available one. The check does not reserve anything, so an insert can still
            // fail later and is then reported there.
            if (MsgBox(QStringLiteral("You entered a Patient ID which is already reserved.\r\n\r\nClick Yes to enter "
                                      "your choice of ID,\r\nor click No to let the program find the next available "
                                      "ID number."),
                       vbYesNo | vbQuestion, QStringLiteral("New Patient ID")) == vbYes)
                return;
            idBox.SetText(QString());
        }
    }
    if ((bLastSaveOk = InsertPatient()))
        ShowPrintRowIfStored();
}

QString frmPatients::StoredText(int box) const
{
    // The notes are read from the visible editor. Health number and version code lose blanks at
    // both ends; the other boxes are stored as typed.
    const QString text = box == boxNotes ? txtNotes->toPlainText() : txtFields[box].Text();
    return box == boxHealthNum || box == boxVersionCode ? text.trimmed() : text;
}

QVariant frmPatients::StoredValue(int box, const QString& text) const
{
    // An empty box becomes Null in the database, not an empty string.
    if (text.isEmpty())
        return QVariant();
    if (box == boxPatientID)
        return text.toLongLong();
    if (ColumnKind(box) == QLatin1Char('@')) {
        // A date that can be read is bound as a date and so does not depend on the text form. One
        // that cannot be read falls through and is bound as typed.
        if (const std::optional<QDate> date = ParseDate(text))
            return *date;
    }
    return text;
}

QString frmPatients::LoggedValue(int box, const QString& text) const
{
    // The written-out twin of StoredValue: the same cases in the same order, but as text inside a
    // statement. A change to one needs the same change to the other, or the log would disagree
    // with the database.
    if (text.isEmpty())
        return QStringLiteral("NULL");
    if (box == boxPatientID)
        return text;
    if (ColumnKind(box) == QLatin1Char('@')) {
        // One form the peer reads whatever either side's date settings.
        if (const std::optional<QDate> date = ParseDate(text))
            return QLatin1Char('\'') + RecordDateText(*date) + QLatin1Char('\'');
    }
    return QLatin1Char('\'') + QuoteLoggedText(text) + QLatin1Char('\'');
}

bool frmPatients::InsertPatient()
{
    txtFields[boxNotes].SetText(txtNotes->toPlainText());
    CoolBox& idBox = txtFields[boxPatientID];
    // Remembered so that a failed insert can put the box back as the user left it.
    const QString typed = idBox.Text();
    const QString flag = QString::number(chkFlag->isChecked() ? 1 : 0);
    // Filled inside the lambda and read outside it: by the log after success and by the error
    // report after a failure.
    QString logged;
    // The row of the boxes as they stand, the number box included.
    const auto insert = [&] {
        // The four lists grow together, one entry for each filled box. Number 12 with first name
        // Ann and no flag gives the columns PatientID,FName,Flag, the marks ?,?,? and the logged
        // values 12,'Ann',0.
        QStringList columns, marks, literals;
        QVariantList values;
        for (int box = 0; box < kBoxCount; ++box) {
            const QString text = StoredText(box);
            if (text.isEmpty())
                continue;  // stays Null
            columns << ColumnName(box);
            marks << QStringLiteral("?");
            values << StoredValue(box, text);
            literals << LoggedValue(box, text);
        }
        // The flag has no box, so it is added after the loop, and always with a value.
        columns << QStringLiteral("Flag");
        marks << QStringLiteral("?");
        values << chkFlag->isChecked();
        literals << flag;
        const QString head = QStringLiteral("Insert Into patients (") + columns.join(QLatin1Char(',')) +
                             QStringLiteral(") Values (");
        logged = head + literals.join(QLatin1Char(',')) + QLatin1Char(')');
        gMainDb->Execute(head + marks.join(QLatin1Char(',')) + QLatin1Char(')'), values,
                         gExecOptions | dao::dbFailOnError);
    };
    try {
        if (typed.isEmpty()) {
            // The number is read under the lock: no other workstation can take it first.
            InsertUnderNextPatientID([&](long id) {
                // The number goes into the box first, because insert reads the boxes to build its
                // row.
                idBox.SetText(QString::number(id));
                insert();
            });
        } else {
            WriteTransaction trans(*gMainDb);
            // With a number of the user's own no new one is needed, and a transaction around the
            // single insert is enough. An exception leaves before Commit.
            insert();
            trans.Commit();
        }
    } catch (const AppError& e) {
        // A number assigned during the failed attempt is taken out again. Otherwise the next try
        // would treat it as typed by the user and ask about it.
        idBox.SetText(typed);
        ReportError(e, QStringLiteral("Save Patient\r\n") + logged);
        return false;
    }
    // The row is stored by now, so the log and the messages never announce a patient whose insert
    // failed.
    LogSyncSql(logged);
    const QString id = idBox.Text();
    WritePatientHL7(id.toDouble(), BoxTexts());
    lLastPatID = id.toDouble();
    lblPatID->setText(QStringLiteral("Patient saved with following ID: ") + id);
    lblPatID->show();
    cmdBack.setEnabled(true);
    // One text with "!" between number, first name, last name and home phone, as in
    // "12!Ann!Smith!...". It has to be built before ClearPage empties the boxes.
    PatientChangedHook(id + QLatin1Char('!') + txtFields[boxFName].Text() + QLatin1Char('!') +
                       txtFields[boxLName].Text() + QLatin1Char('!') + txtFields[boxHPhone].Text());
    ClearPage();
    if (gOptions[4]) {
        // A claim for the new patient at once.
        frmClaim& claim = FormInstance<frmClaim>();
        claim.ClearPage();
        claim.Show();
        // The number comes from the copy in id, since the box has been cleared by now.
        claim.txtPatientID->SetText(id);
        claim.LookupPatientByIDNumber();
    }
    return true;
}

bool frmPatients::UpdatePatient()
{
    txtFields[boxNotes].SetText(txtNotes->toPlainText());
    const QString id = txtFields[boxPatientID].Text();
    // The number box is locked while a stored patient is shown, so it still names the row that was
    // loaded.
    const QVariant key = id.toLongLong();
    QStringList sets, literals, claimSets;
    QVariantList values, claimValues;
    bool nameMarked = false;
    bool phoneMarked = false;
    // Starts at 1: the patient number identifies the row and is not changed.
    for (int box = 1; box < kBoxCount; ++box) {
        // Untouched columns stay out of the statement, so a value changed meanwhile at another
        // workstation is not overwritten with the old one.
        if (txtFields[box].Tag() != QLatin1String("!"))
            continue;
        const QString text = StoredText(box);
        const QString column = ColumnName(box);
        sets << column + QStringLiteral("=?");
        values << StoredValue(box, text);
        literals << column + QLatin1Char('=') + LoggedValue(box, text);
        nameMarked = nameMarked || box == boxFName || box == boxLName;
        phoneMarked = phoneMarked || box == boxHPhone;
        if (box == boxHealthNum || box == boxVersionCode || box == boxFName || box == boxLName || box == boxDOB ||
            box == boxSex) {
            // These six columns are also kept in the claims under the same names, so the fragment
            // and its value can be used again for the claims statement.
            claimSets << column + QStringLiteral("=?");
            claimValues << values.back();
        }
    }
    const int flag = chkFlag->isChecked() ? 1 : 0;
    // The flag is always written, so the list of columns is never empty, even when only the check
    // box was visited.
    sets << QStringLiteral("Flag=?");
    values << chkFlag->isChecked();
    literals << QStringLiteral("Flag=") + QString::number(flag);
    // Added last, because the question mark of the Where clause follows those of all the columns.
    values << key;
    const QString logged = QStringLiteral("Update patients Set ") + literals.join(QStringLiteral(", ")) +
                           QStringLiteral(" Where PatientID=") + id;
    const long options = gExecOptions | dao::dbFailOnError;
    // Declared outside the try block and set before each statement, so the report shows the one
    // that failed.
    QString sql;
    try {
        // The patient row first, then its copies, all or nothing: a copy that
        // cannot be written undoes the save instead of leaving copies that
        // disagree with the patient.
        WriteTransaction trans(*gMainDb);
        sql = QStringLiteral("Update patients Set ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" Where PatientID=?");
        gMainDb->Execute(sql, values, options);
        // No row matched, which would otherwise pass as a successful save. Raising the error ends
        // the save before Commit and shows the message.
        if (gMainDb->RecordsAffected() == 0)
            RaiseError(dao::errNoCurrentRecord, QStringLiteral("This patient is no longer in the database."),
                       QStringLiteral("UpdatePatient"));
        if (nameMarked) {
            sql = QStringLiteral("Update appointments Set PatientName=? Where PatientID=?");
            gMainDb->Execute(sql,
                             // Two full names can be longer than the appointment's name column.
                             {AppointmentPatientName(txtFields[boxFName].Text(), txtFields[boxLName].Text(),
                                                     gOptions[7])
                                  .left(50),
                              key},
                             options);
        }
        if (phoneMarked) {
            sql = QStringLiteral("Update appointments Set PatientPhone=? Where PatientID=?");
            gMainDb->Execute(sql, {txtFields[boxHPhone].Text(), key}, options);
        }
        if (!claimSets.isEmpty()) {
            // A repair's placeholder claim stays one: what it billed is still lost.
            sql = QStringLiteral("Update claims Set ") + claimSets.join(QStringLiteral(", ")) +
                  QStringLiteral(" Where PatientID=? And (LName Is Null Or LName<>?)");
            // The values follow the order of the marks: columns, patient number, placeholder name.
            // The Null test in the statement is needed because a comparison with Null is never
            // true, and claims without a last name would be left out.
            claimValues << key << LostInRepairName();
            gMainDb->Execute(sql, claimValues, options);
        }
        trans.Commit();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Save Patient\r\n") + sql);
        return false;
    }
    LogSyncSql(logged);
    WritePatientHL7(id.toDouble(), BoxTexts());
    lLastPatID = id.toDouble();
    cmdBack.setEnabled(true);
    lblPatID->setText(QStringLiteral("Patient Updated with the following ID: ") + id);
    lblPatID->show();
    // Reads the boxes, so it must run before ClearPage.
    CopyToClaimHeader();
    ClearPage();
    // The key was taken at the start, so it still names the patient after the page was cleared.
    if (gOptions[10])
        ShowSavedPatientOnClaim(key);
    return true;
}

void frmPatients::CopyToClaimHeader()
{
    // A claim window not yet loaded shows no patient.
    if (!IsLoaded<frmClaim>())
        return;
    frmClaim& claim = FormInstance<frmClaim>();
    bool same = false;
    // The flag tells whether the claim window holds a number at all; an empty box there must not
    // be taken for patient 0. Comparing numbers instead of texts lets "0012" match "12".
    const qint64 shown = claim.txtPatientID->Text().trimmed().toLongLong(&same);
    if (!same || shown != txtFields[boxPatientID].Text().trimmed().toLongLong())
        return;
    // Goes into the claim window's boxes only. Claims already stored were updated by the
    // transaction.
    claim.txtHealthNum->SetText(txtFields[boxHealthNum].Text());
    claim.txtVerCode->SetText(txtFields[boxVersionCode].Text());
    claim.txtFName->SetText(txtFields[boxFName].Text());
    claim.txtLName->SetText(txtFields[boxLName].Text());
    claim.txtDOB->SetText(txtFields[boxDOB].Text());
    claim.txtProvCode->SetText(txtFields[boxProvince].Text());
    claim.txtSex->SetText(txtFields[boxSex].Text());
}

void frmPatients::ShowSavedPatientOnClaim(const QVariant& patientId)
{
    // The patient is saved whatever happens here: a failure is only reported.
    try {
        frmClaim& claim = FormInstance<frmClaim>();
        claim.ClearPage();
        claim.Show();
        // The claim window shows a patient from its own recordset, so the row is read afresh into
        // that member and released again right after ShowPatient.
        claim.rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                                 QVariantList{patientId}, dao::dbOpenForwardOnly);
        if (!claim.rsPatient->EOF_()) {
            claim.ShowPatient();
            claim.bDoClaimDefaultsOnActivate = true;
        }
        claim.rsPatient->Close();
        claim.rsPatient.reset();
    } catch (const AppError& e) {
        // Releases the recordset that a failure may have left open in the claim window.
        FormInstance<frmClaim>().rsPatient.reset();
        ReportError(e);
    } catch (const std::exception& e) {
        FormInstance<frmClaim>().rsPatient.reset();
        ReportError(e);
    }
}

// --- validation --------------------------------------------------------------------------------

QStringList frmPatients::BoxTexts() const
{
    // The index of a text is the number of its box, and CheckPatientFields relies on this order.
    // Box 19 holds the notes as last copied, which is why the saves copy them first.
    QStringList texts;
    for (int box = 0; box < kBoxCount; ++box)
        texts << txtFields[box].Text();
    return texts;
}

bool frmPatients::ValidatePatient()
{
    const QStringList texts = BoxTexts();
    QStringList problems;
    const QString number = texts[boxHealthNum].trimmed();
    const QString province = texts[boxProvince];
    // Shows all problems collected so far in one message and returns false, so a caller can return
    // its result directly.
    const auto refuse = [&problems] {
        MsgBox(QStringLiteral("Patient cannot be saved due to the following problem(s):\r\n\r\n") +
                   problems.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
               vbExclamation | vbOKOnly, QStringLiteral("Errors"));
        return false;
    };
    if (!number.isEmpty()) {
        // The number itself is checked for Ontario, and an empty province is treated the same way.
        // For another province only the length is looked at, at the very end.
        if ((province.toUpper() == QLatin1String("ON") || province.trimmed().isEmpty()) &&
            !IsValidHealthNumber(number, province))
            problems << QLatin1Char('\'') + number + QStringLiteral("' is not a valid health card number.");
        // A number that is still the one loaded would find the patient's own row, so it is not
        // searched for. Manitoba is left out of the duplicate check.
        if (number != sLoadedHealthNum && province != QLatin1String("MB")) {
            try {
                auto rs = gMainDb->OpenRecordset(
                    QStringLiteral("Select FName, LName From patients Where HealthNum=? And Len(HealthNum)=?"),
                    QVariantList{number, qlonglong(number.size())}, dao::dbOpenSnapshot);
                if (!rs->EOF_())
                    problems << QStringLiteral("There is already an existing patient (") + FieldText(rs->Fields(0)) +
                                    QLatin1Char(' ') + FieldText(rs->Fields(1)) +
                                    QStringLiteral(")\r\nwith health card number '") + number + QStringLiteral("'.");
            } catch (const AppError& e) {
                ReportError(e, QStringLiteral("ValidatePatient"));
                // If the query fails, nothing is known about duplicates, so the save does not go
                // on.
                return false;
            }
        }
        // With this option a health number is enough: its own problems still refuse the save, but
        // the remaining boxes are not checked.
        if (gOptions[27])
            return problems.isEmpty() ? true : refuse();
    }
    const FieldProblems fields = CheckPatientFields(texts, Today(), gOptions[21]);
    // A picked list item has been cut down to its number; the box gets that form, since the save
    // reads the boxes and not the texts collected above.
    if (fields.refDoc != texts[boxRefDoc])
        txtFields[boxRefDoc].SetText(fields.refDoc);
    if (fields.famDoc != texts[boxFamDoc])
        txtFields[boxFamDoc].SetText(fields.famDoc);
    problems << fields.problems;
    // Problems come before the question about empty boxes, so nobody is asked to confirm a save
    // that is refused anyway.
    if (!problems.isEmpty())
        return refuse();
    if (!fields.emptyFields.isEmpty())
        return MsgBox(QStringLiteral("The following fields were left empty\r\n\r\n") +
                          fields.emptyFields.join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n\r\nAre you sure you want to save the changes?"),
                      vbYesNo | vbQuestion) == vbYes;
    // Ontario numbers were checked above, and without a number there is no length to check.
    if (province.toUpper() == QLatin1String("ON") || texts[boxHealthNum].isEmpty())
        return true;
    return CheckHealthNumberLength(texts[boxHealthNum], province.toUpper());
}

// --- look-up by example ------------------------------------------------------------------------

void frmPatients::LookupByExample()
{
    ClearPatID();
    txtFields[boxNotes].SetText(txtNotes->toPlainText());
    // A first name with a blank and no last name is both names.
    CoolBox& first = txtFields[boxFName];
    CoolBox& last = txtFields[boxLName];
    // "Ann Mary Smith" with an empty last name becomes first name Ann and last name Mary Smith:
    // the split is at the first blank. A blank at position 0 leaves the first name empty.
    const int blank = first.Text().indexOf(QLatin1Char(' '));
    if (last.Text().isEmpty() && blank >= 0) {
        const QString both = first.Text();
        last.SetText(both.mid(blank + 1));
        first.SetText(both.left(blank));
    }
    QList<LookupBox> boxes;
    for (int box = 0; box < kBoxCount; ++box)
        boxes.append({ColumnName(box), ColumnKind(box), txtFields[box].Text()});
    const LookupCondition condition = BuildLookupCondition(boxes, gOptions[6]);
    if (!condition.error.isEmpty()) {
        MsgBox(condition.error, vbExclamation, QStringLiteral("Error"));
        return;
    }
    const QString& where = condition.where;
    // Nothing was typed that could be searched for; the click has no effect.
    if (where.isEmpty())
        return;
    // The condition begins with a joining word of five characters, which is dropped so that Where
    // can take its place.
    FillFindGrid(BuildFindSql(QStringLiteral("Where ") + where.mid(5)));
    // The heading counts as a row: fewer than 2 means nobody was found, and exactly 2 means one
    // patient, who is opened at once without a stop at the list.
    if (gridPatients->Rows() < 2) {
        MsgBox(QStringLiteral("No such patient"), vbExclamation, QStringLiteral("Look up"));
        return;
    }
    if (gridPatients->Rows() == 2) {
        gridPatients->SetRow(1);
        gridPatients_DblClick();
        return;
    }
    SelectPage(pageFind);
    FormatFindGrid();
    gridPatients->setFocus();
}

void frmPatients::ShowNames(const QString& strWhere)
{
    // The caller's text already includes the word Where, unlike the condition in LookupByExample.
    FillFindGrid(BuildFindSql(strWhere));
    if (gridPatients->Rows() < 2)
        return;
    SelectPage(pageFind);
    // From now on choosing a row hands the patient to the window named by Caller instead of
    // showing it here. It is set after the test for an empty result, so a search without a match
    // leaves no such state behind.
    JustFind = true;
    FormatFindGrid();
    gridPatients->show();
    // A single match is handed over at once, and this window is not shown for it.
    if (gridPatients->Rows() == 2) {
        gridPatients->SetRow(1);
        gridPatients_DblClick();
        return;
    }
    Show();
    raise();
    activateWindow();
    gridPatients->setFocus();
}

// --- showing a patient -----------------------------------------------------------------------

void frmPatients::DisplayPatient(const dao::Recordset& fields, bool bNoFocus)
{
    try {
        // A caption left from the patient shown before would describe this one.
        Label1->clear();
        // The columns are read by position, so the first twenty columns of the Select * must stand
        // in the order of the boxes. A column inserted among them in the table would shift every
        // box after it.
        for (int box = 0; box < kBoxCount; ++box)
            txtFields[box].SetText(FieldText(fields.Fields(box)));
        const QVariant flag = fields.Fields(QStringLiteral("Flag"));
        // A Null flag shows as not ticked.
        chkFlag->setChecked(!flag.isNull() && flag.toBool());

        const QVariant status = fields.Fields(QStringLiteral("Status"));
        const QVariant checked = fields.Fields(QStringLiteral("HNCheckDate"));
        // The caption needs both the result and its date; with either missing, the label stays
        // blank.
        if (!status.isNull() && !checked.isNull()) {
            const QDateTime when = checked.toDateTime();
            const QChar sep = DateSeparator();
            // A check made today reads TODAY; with "/" as separator, one made on 5 March 2024
            // reads 05/03/2024.
            const QString date = when.date() == Today()
                                     ? QStringLiteral("TODAY")
                                     : when.toString(QStringLiteral("dd") + sep + QStringLiteral("MM") + sep +
                                                     QStringLiteral("yyyy"));
            const QString valid = QStringLiteral("Valid Health Card; Checked on ");
            const QString invalid = QStringLiteral("Invalid Health Card; Checked on ");
            const long red = RGB(192, 0, 0);
            QString caption;
            long color = 0;
            switch (status.toLongLong()) {
            case 1:
                caption = valid + date;
                color = RGB(0, 128, 0);
                break;
            case 2:
                caption = invalid + date;
                color = red;
                break;
            case 4:
                caption = invalid + date + QStringLiteral("    Use IVR to validate the card");
                color = red;
                break;
            case 5:
                caption = invalid + date + QStringLiteral("    Contact ") + CardSupportPhone();
                color = red;
                break;
            // Any other status leaves the caption empty, and the label is then not touched.
            default:
                break;
            }
            if (!caption.isEmpty()) {
                Label1->setText(caption);
                QPalette palette = Label1->palette();
                palette.setColor(QPalette::WindowText, VbColorToQColor(color));
                Label1->setPalette(palette);
            }
        }

        // ValidatePatient compares with this to tell whether the number was changed and must be
        // searched for among the other patients.
        sLoadedHealthNum = txtFields[boxHealthNum].Text();
        {
            // Filling the editor is not an edit by the user; without the blocker txtNotes_Change
            // would answer it.
            const QSignalBlocker quiet(txtNotes);
            txtNotes->setPlainText(txtFields[boxNotes].Text());
        }
        // The stored value is replaced by the text RefDocText makes of it. This too changes the
        // box, so it has to happen before the marks are cleared below.
        for (int box : {int(boxRefDoc), int(boxFamDoc)})
            if (!txtFields[box].Text().isEmpty())
                txtFields[box].SetText(RefDocText(txtFields[box].Text()));
        txtFields[boxPatientID].SetLocked(true);
        m_shownPatientID = fields.Fields(0).toDouble();
        if (!bNoFocus && txtNotes->isVisible() && txtNotes->isEnabled())
            txtNotes->setFocus();
        // Set after the boxes are filled, so that on a fresh page the filling marks nothing. When
        // one patient follows another directly, as in StepPatient, it is already set, and the loop
        // below removes the marks.
        Editing = true;
        Modified = false;
        // The bag label is enabled only with its option on; the other print items need nothing but
        // a patient.
        const bool bag = Switch("EnableBag");
        for (QAction* item : mnuPrint->actions()) {
            if (item->isSeparator())
                continue;
            if (item->text() == QLatin1String("&Bag Label")) {
                if (bag)
                    item->setEnabled(true);
            } else {
                item->setEnabled(true);
            }
        }
        for (int box = 0; box < kBoxCount; ++box) {
            txtFields[box].SetTag(QString());
            // A long text shows from its start.
            txtFields[box].SetSelStart(0);
        }
        // The button now saves. Together with Editing this leads cmdOK_Click to the update instead
        // of an insert.
        cmdOK.setText(kSaveCaption);
        ShowPrintRowIfStored();
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPatients::txtFields_Change(int Index)
{
    try {
        if (Index == boxDOB)
            lblAge->setText(AgeText(txtFields[boxDOB].Text()));
        // Item 0 of both doctor lists is "Add New...", put there by LoadDoctorsOther; picking it
        // opens the dialog instead of staying in the box.
        if ((Index == boxRefDoc || Index == boxFamDoc) && txtFields[Index].ListIndex() == 0)
            AddNewDoctor(Index);
        // Only a stored patient's edits are marked: the save writes the marked columns.
        if (Editing) {
            Modified = true;
            txtFields[Index].SetTag(QStringLiteral("!"));
        }
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPatients::AddNewDoctor(int box)
{
    CoolBox& b = txtFields[box];
    // The index is reset before the text: the text change calls txtFields_Change again, and with
    // index 0 still set that would open a second dialog.
    b.SetListIndex(-1);
    b.SetText(QString());
    frmDoctorsOther& dialog = FormInstance<frmDoctorsOther>();
    dialog.Load();
    // The dialog opens just below the box; the box's place in the window is converted from pixels
    // and added to the window's own position.
    const QPoint at = b.mapTo(this, QPoint(0, 0));
    dialog.Move(Left() + PixelsToTwips(at.x()), Top() + PixelsToTwips(at.y()) + b.Height());
    dialog.bEditing = false;
    // The dialog instance is shared, so a number left from an earlier use must not be taken for
    // the result of this one.
    dialog.sLastDoctorsOtherAdded.clear();
    dialog.Show(vbModal, this);
    const QString added = dialog.sLastDoctorsOtherAdded;
    // If nothing was added, the box stays empty; the doctor entered before is not put back.
    b.SetText(added.isEmpty() ? QString() : RefDocText(added));
}

namespace {

// The character a key types in a box of the General page: capitals in the
// code boxes, at word starts in names and addresses (O'Brien-Smith, 12 Main
// St), first letter only in City and Country.
short PatientLetter(int box, const CoolBox& b, short KeyAscii)
{
    const QString typed = TextFromKeyAscii(KeyAscii);
    // Control keys such as Backspace have no single character to capitalise and pass unchanged.
    if (typed.size() != 1)
        return KeyAscii;
    const short capital = KeyAsciiFromChar(typed.front().toUpper());
    // Either there is no capital form or the key is a capital already. Letters typed with Shift
    // are therefore never made small.
    if (capital == 0 || capital == KeyAscii)
        return KeyAscii;
    switch (box) {
    case frmPatients::boxFName:
    case frmPatients::boxLName:
    case frmPatients::boxAddress:
    case frmPatients::boxRefDoc:
    case frmPatients::boxFamDoc: {
        // The end of the text counts, not the caret; an accented letter is a letter too.
        const QString text = b.Text();
        // A letter after anything but a letter starts a word: after "O'" a typed b becomes B,
        // after "12 " an m becomes M, and after "Sm" an i stays small.
        return b.SelStart() == 0 || text.isEmpty() || !text.back().isLetter() ? capital : KeyAscii;
    }
    case frmPatients::boxCity:
    case frmPatients::boxCountry:
        return b.SelStart() == 0 ? capital : KeyAscii;
    case frmPatients::boxHealthNum:
    case frmPatients::boxVersionCode:
    case frmPatients::boxSex:
    case frmPatients::boxProvince:
    case frmPatients::boxPostalCode:
    case frmPatients::boxFacilityNum:
        return capital;
    default:
        return KeyAscii;
    }
}

bool IsAsciiLetter(short KeyAscii)
{
    return (KeyAscii >= 'A' && KeyAscii <= 'Z') || (KeyAscii >= 'a' && KeyAscii <= 'z');
}

}  // namespace

void frmPatients::txtFields_KeyPress(int Index, short& KeyAscii)
{
    try {
        if (KeyAscii == vbKeyReturn) {
            // Enter is used up here in all boxes, whatever follows.
            KeyAscii = 0;
            if (Index == boxRefDoc || Index == boxFamDoc) {
                CoolBox& box = txtFields[Index];
                QString text = box.Text();
                // EnterRefDoc may change the text it is given; it is written back only on success,
                // and the focus then moves on to the next box.
                if (EnterRefDoc(text)) {
                    box.SetText(text);
                    box.SetSelStart(0);
                    // The focus comes back here when a pick list closes.
                    iFocusField = Index + 1;
                    FocusBox(Index + 1);
                } else {
                    // The entry is not settled, so the next activation returns to this same box.
                    iFocusField = Index;
                }
            } else {
                cmdOK_Click();
            }
            return;
        }
        if (Index >= boxNotes)
            return;
        CoolBox& box = txtFields[Index];
        if (Index == boxPatientID) {
            // A locked box shows a stored patient: typing must not change it.
            const bool open = !box.Locked();
            if (IsAsciiLetter(KeyAscii) || KeyAscii == '*') {
                if (open) {
                    // A name, or a pattern starting with "*", goes on in a name box.
                    CoolBox& name = txtFields[gOptions[5] ? boxLName : boxFName];
                    // Selecting on focus would mark the first letter, and the second key would
                    // replace it. txtFields_LostFocus switches the selection back on.
                    name.SetSelectOnFocus(false);
                    name.SetFocus();
                    name.SetText(TextFromKeyAscii(KeyAscii).toUpper());
                    name.SetSelStart(1);
                }
                // A letter never enters the number box, not even when the box is locked and
                // nothing was passed on.
                KeyAscii = 0;
            } else if (KeyAscii >= '0' && KeyAscii <= '9' && box.Text().size() >= 8) {
                if (open) {
                    // A ninth digit makes a health number.
                    CoolBox& number = txtFields[boxHealthNum];
                    // With 12345678 in the box, typing 9 puts 123456789 into the health number,
                    // and the caret goes to the end so typing can continue.
                    number.SetText(box.Text() + QChar(KeyAscii));
                    box.SetText(QString());
                    number.SetSelectOnFocus(false);
                    number.SetFocus();
                    number.SetSelStart(int(number.Text().size()));
                }
                KeyAscii = 0;
            } else if ((KeyAscii == '+' || KeyAscii == '-') && IsAllDigits(box.Text())) {
                // Works with a locked box as well, since that is how one steps through stored
                // patients.
                StepPatient(KeyAscii);
            }
            return;
        }
        if (Index == boxExpYear || Index == boxDOB || Index == boxAdmitDate) {
            const QString text = HandleDateKey(box.Text(), KeyAscii);
            // A key of 0 means that HandleDateKey dealt with it and the returned text counts;
            // otherwise the box handles the key itself.
            if (KeyAscii == 0)
                box.SetText(text);
            return;
        }
        KeyAscii = PatientLetter(Index, box, KeyAscii);
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPatients::StepPatient(short& KeyAscii)
{
    const bool next = KeyAscii == '+';
    // Read before a save, which clears the page.
    bool ok = false;
    // The digits in the box may still be too large for the type; the method then does nothing.
    const qlonglong typed = txtFields[boxPatientID].Text().toLongLong(&ok);
    if (!ok)
        return;
    if (Editing && CountEditedFields() > 0) {
        // Showing the neighbour would drop the edits of this patient.
        const int answer = MsgBox(QStringLiteral("The changes to this patient are not saved.\r\n\r\n"
                                                 "Click Yes to save them, No to discard them,\r\n"
                                                 "or Cancel to stay with this patient."),
                                  vbYesNoCancel | vbQuestion, QStringLiteral("Save Changes"));
        if (answer == vbCancel) {
            // Cancel keeps the patient, and the sign is swallowed so it is not typed into the box.
            KeyAscii = 0;
            return;
        }
        if (answer == vbYes) {
            cmdOK_Click();
            // The sign is no digit of the cleared identifier box either.
            KeyAscii = 0;
            // A successful save clears the page and with it the marks. Marks still present mean
            // that the save was refused, declined or failed, so this patient stays on the page.
            if (CountEditedFields() > 0)
                return;
        }
    }
    // Finds the nearest number actually stored, so gaps do not matter. With 9, 12 and 15 stored,
    // 12 steps to 15 with "+" and to 9 with "-".
    const QString sql = next ? QStringLiteral("Select Min(PatientID) From patients Where PatientID > ?")
                             : QStringLiteral("Select Max(PatientID) From patients Where PatientID < ?");
    long id = 0;
    {
        auto rs = gMainDb->OpenRecordset(sql, QVariantList{typed}, dao::dbOpenSnapshot);
        if (!rs->EOF_())
            id = NullToLong(rs->Fields(0));
    }
    // At either end of the list there is no neighbour; the patient shown stays.
    if (id < 1)
        return;
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                     QVariantList{qlonglong(id)}, dao::dbOpenSnapshot);
    // True leaves the focus in the number box, so the sign can be pressed again for the next
    // patient.
    if (!rs->EOF_())
        DisplayPatient(*rs, true);
}

void frmPatients::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    try {
        // Box 19 is hidden, so Down from Admit Date goes to the notes editor by hand. For the
        // boxes before it, and for Up, MoveFocusByArrow finds the target.
        if (Index == boxAdmitDate && KeyCode == vbKeyDown) {
            if (txtNotes->isVisible() && txtNotes->isEnabled())
                txtNotes->setFocus();
        } else if (Index < boxAdmitDate || KeyCode == vbKeyUp) {
            MoveFocusByArrow(txtFields, Index, KeyCode);
        }
    } catch (const std::exception&) {
        // A box that cannot take the focus is not entered.
    }
}

void frmPatients::txtFields_GotFocus(int Index)
{
    // sPhoneArea is shared with the city and phone cases of txtFields_LostFocus, and ClearPage
    // empties it, so one patient's area code is not proposed for the next.
    if (Index == boxHPhone || Index == boxWPhone)
        ProposeAreaCode(txtFields[Index], sPhoneArea);
}

void frmPatients::txtFields_LostFocus(int Index)
{
    // Leaving a box by changing the page must not start look-ups or fill in boxes that are no
    // longer seen.
    if (tabPatient.Tab() != pageGeneral)
        return;
    CoolBox& box = txtFields[Index];
    // Restores what txtFields_KeyPress switched off when it passed a key on to another box.
    box.SetSelectOnFocus(true);
    try {
        switch (Index) {
        case boxHealthNum: {
            const QString number = box.Text().trimmed();
            if (!IsAllDigits(number))
                break;
            CoolBox& province = txtFields[boxProvince];
            // With no province typed, it is guessed from the number, and city and country are
            // filled in if empty. Without a guess none of the three is touched.
            if (province.Text().trimmed().isEmpty()) {
                const QString guess = GuessProvince(number);
                if (guess.isEmpty())
                    break;
                // A city or country already typed is kept.
                CoolBox& city = txtFields[boxCity];
                if (city.Text().trimmed().isEmpty()) {
                    city.SetText(gDefaultCityCode);
                    // The default city is a short code like one the user might type, so the city
                    // case is run on it to resolve it.
                    txtFields_LostFocus(boxCity);
                }
                province.SetText(guess);
                if (txtFields[boxCountry].Text().trimmed().isEmpty())
                    txtFields[boxCountry].SetText(QStringLiteral("Canada"));
            } else if (province.Text() != QLatin1String("BC") && IsOntarioHealthNumber(number)) {
                province.SetText(QStringLiteral("ON"));
            }
            break;
        }
        case boxExpYear:
        case boxDOB:
        case boxAdmitDate:
            box.SetText(FixDateText(box.Text()));
            break;
        case boxCity:
            ResolveQuickCity(box, sPhoneArea);
            break;
        case boxHPhone:
        case boxWPhone:
            LeavePhoneBox(box, sPhoneArea);
            break;
        case boxFacilityNum: {
            // A facility number has four characters, so up to three are taken for a quick code. An
            // unknown code stays in the box for validation to judge.
            const QString code = box.Text();
            if (code.isEmpty() || code.size() > 3)
                break;
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select FacilityNum From quickfaccodes Where QuickCode=?"), {code}, dao::dbOpenSnapshot);
            if (!rs->EOF_())
                box.SetText(FieldText(rs->Fields(0)));
            break;
        }
        default:
            break;
        }
        if (cmdOK.text() == kSaveCaption)
            return;
        // Enough typed on an empty page makes a new patient.
        int filled = 0;
        // Counts the filled boxes from the patient number to the city and stops at four. Health
        // number, first name, last name and date of birth are enough, for example; the cases above
        // may have filled some boxes themselves.
        for (int i = boxPatientID; i <= boxCity && filled < 4; ++i)
            if (!txtFields[i].Text().isEmpty())
                ++filled;
        // With the option that accepts a health number alone, number and province are enough.
        const bool numberOnly =
            gOptions[27] && !txtFields[boxHealthNum].Text().isEmpty() && !txtFields[boxProvince].Text().isEmpty();
        if (filled < 4 && !numberOnly)
            return;
        cmdOK.setText(kSaveCaption);
        // Runs once at the moment the page turns into a new patient, and only if the sex is still
        // empty, so it does not replace a typed value.
        if (!txtFields[boxFName].Text().isEmpty() && txtFields[boxSex].Text().isEmpty())
            GuessSex();
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmPatients::GuessSex()
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Distinct Sex From patients Where FName=?"),
                                     {txtFields[boxFName].Text()}, dao::dbOpenForwardOnly);
    QString guess;
    // Patients with the same first name serve as the sample. Blank values are passed over, and of
    // several different ones the last one read is used.
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString sex = FieldText(rs->Fields(0));
        if (!sex.trimmed().isEmpty())
            guess = sex;
    }
    if (!guess.isEmpty())
        txtFields[boxSex].SetText(guess);
}

void frmPatients::txtNotes_Change()
{
    // Kept to the column's width, typed or pasted.
    if (txtNotes->toPlainText().size() > kBoxes[boxNotes].maxLength) {
        // Setting the shortened text would call this method again from inside itself.
        const QSignalBlocker quiet(txtNotes);
        QTextCursor cursor = txtNotes->textCursor();
        // Setting the text moves the caret to the start, so its place is put back, at most at the
        // new end: after a paste that leaves it at 230, it goes to 200.
        const int at = std::min(cursor.position(), kBoxes[boxNotes].maxLength);
        txtNotes->setPlainText(txtNotes->toPlainText().left(kBoxes[boxNotes].maxLength));
        cursor = txtNotes->textCursor();
        cursor.setPosition(at);
        txtNotes->setTextCursor(cursor);
    }
    // The hidden box carries the mark for the editor; UpdatePatient reads it there to include the
    // notes.
    txtFields[boxNotes].SetTag(QStringLiteral("!"));
}

// --- pages ----------------------------------------------------------------------------------------

void frmPatients::SelectPage(int page)
{
    // A negative page is allowed and means no change, so callers can pass iOpeningPage as it is.
    if (page < 0 || page >= tabPatient.Tabs())
        return;
    const int before = tabPatient.Tab();
    tabPatient.SetTab(page);
    // Selecting the current page raises no click, but its contents may belong to another patient
    // and must be loaded again.
    if (before == page)
        tabPatient_Click(short(before));
}

void frmPatients::tabPatient_Click(short)
{
    try {
        // The page is read from the tab strip, not from the argument, so direct calls work with
        // whatever is current.
        const int page = tabPatient.Tab();
        cmdOK.setVisible(page == pageGeneral);
        cmdClear.setVisible(page == pageGeneral);
        for (QPushButton* b : {&cmdResubmit, &cmdDeleteClaim, &cmdClaimDetails})
            b->setVisible(page == pageHistory);
        cmdLook.setVisible(page == pageFind);
        cmdNewReminder.setVisible(page == pageReminders);
        cmdDeleteReminder.setVisible(page == pageReminders);
        cmdPrintPulldown.setVisible(page <= pageFind);
        // Off by default and switched on for the Find page alone; the Alt+E handling asks this
        // state before it exports.
        cmdExport.setEnabled(false);
        switch (page) {
        case pageFind: {
            // The heading is one of the rows: the grid shows from one patient on, the count from
            // two on.
            const int rows = gridPatients->Rows();
            gridPatients->setVisible(rows > 1);
            lblFindCount->setText(rows > 2 ? QString::number(rows - 1) + QStringLiteral(" patients listed.")
                                           : QString());
            cmdExport.setEnabled(true);
            break;
        }
        case pageProfile:
            // Profile, history and reminders are loaded on each visit to their page, so they
            // belong to the patient shown at that moment.
            LoadPatientProfile();
            if (gridProfile->isVisible()) {
                gridProfile->setFocus();
                if (gridProfile->Rows() > 0)
                    gridProfile->SetCol(1);
            }
            break;
        case pageHistory:
            LoadServiceHistory();
            // Runs after the history is loaded, so the rule meets the rows just listed.
            ApplyBSEditRule();
            break;
        case pageReminders:
            LoadReminders();
            if (cmdNewReminder.isVisible())
                cmdNewReminder.setFocus();
            break;
        default:
            break;
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("tabPatient_Click"));
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("tabPatient_Click"));
    }
}

// --- the Find list -------------------------------------------------------------------------------

QString frmPatients::BuildFindSql(const QString& sWhere)
{
    // Kept so that the condition of the list on screen is still known after the grid is filled.
    sFindWhere = sWhere;
    // The five columns must match the five of the Find grid, and the number must come first:
    // gridPatients_DblClick reads it from column 0.
    return QStringLiteral("Select PatientID, LName & ', ' & FName As Name, HealthNum & ' ' & VersionCode As "
                          "HealthNumber, DOB, City & ', ' & Province As Location From patients ") +
           sWhere + QStringLiteral(" Order By LName, FName");
}

void frmPatients::FillFindGrid(const QString& sql)
{
    FlexGrid& grid = *gridPatients;
    // The rows are collected first, and the recordset is closed by the end of the block before the
    // grid changes. If the query fails, the old list is still complete.
    std::vector<QStringList> rows;
    {
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({FieldText(rs->Fields(0)), FieldText(rs->Fields(1)), FieldText(rs->Fields(2)), FieldText(rs->Fields(3)),
                            FieldText(rs->Fields(4))});
    }
    grid.SetRedraw(false);
    // Drops the previous result down to the heading, so an empty result leaves exactly one row, as
    // the callers test.
    grid.SetRows(1);
    if (!rows.empty())
        grid.LoadTexts(5, std::move(rows));
    grid.SetRedraw(true);
}

void frmPatients::FormatFindGrid()
{
    FlexGrid& grid = *gridPatients;
    grid.SetTextMatrix(0, 0, QStringLiteral("Pat. ID"));
    FormatGridHeader(&grid, false);
    grid.SetRedraw(true);
    if (grid.Rows() < 2)
        return;
    // Selects the first patient across the whole row, so Enter opens it at once.
    grid.SetRow(1);
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
}

void frmPatients::gridPatients_DblClick()
{
    try {
        const FlexGrid& grid = *gridPatients;
        // Row 0 is the heading; a double click there or outside the rows does nothing.
        if (grid.Row() <= 0 || grid.Row() >= grid.Rows())
            return;
        const QString id = grid.TextMatrix(grid.Row(), 0);
        if (id.isEmpty())
            return;
        // The patient is read again by number, because the list holds only a few columns and may
        // be out of date by now.
        rsPatient = gMainDb->OpenRecordset(QStringLiteral("Select * From patients Where PatientID=?"),
                                           QVariantList{id.toLongLong()}, dao::dbOpenForwardOnly);
        if (JustFind) {
            const bool forClaim = Caller == 1 && !rsPatient->EOF_();
            if (forClaim) {
                // Claim entry shows the patient now and takes its defaults when it comes back.
                frmClaim& claim = FormInstance<frmClaim>();
                // The recordset moves to the claim window for the time of ShowPatient and is
                // released there afterwards.
                claim.rsPatient = std::move(rsPatient);
                claim.ShowPatient();
                claim.bDoClaimDefaultsOnActivate = true;
                claim.rsPatient.reset();
            }
            // The search for the caller is over, also when the row was not found; the next search
            // starts as an ordinary one.
            Caller = 0;
            JustFind = false;
            Hide();
            // This window has just been hidden, so claim entry is brought to the front, but only
            // if it is on screen.
            if (forClaim && IsLoaded<frmClaim>() && FormInstance<frmClaim>().isVisible()) {
                FormInstance<frmClaim>().raise();
                FormInstance<frmClaim>().activateWindow();
            }
        } else if (!rsPatient->EOF_()) {
            DisplayPatient(*rsPatient, false);
            SelectPage(int(iOpeningPage));
        }
        rsPatient.reset();
    } catch (const AppError& e) {
        // Both windows let go of the recordset, since the failure may have come before or after it
        // was moved.
        rsPatient.reset();
        if (IsLoaded<frmClaim>())
            FormInstance<frmClaim>().rsPatient.reset();
        ReportError(e);
    }
}

void frmPatients::gridPatients_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        gridPatients_DblClick();
    }
}

// --- pick lists -------------------------------------------------------------------------------------

void frmPatients::LoadProvinces()
{
    try {
        CoolBox& box = txtFields[boxProvince];
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ProvinCode, ProvName, Format From provincodes"),
                                         dao::dbOpenForwardOnly);
        box.Clear();
        for (; !rs->EOF_(); rs->MoveNext())
            box.AddItem(FieldText(rs->Fields(0)) + QStringLiteral(" - ") + FieldText(rs->Fields(1)), std::nullopt,
                        qint32(NullToLong(rs->Fields(2))));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadProvinces"));
    }
}

void frmPatients::LoadFacility()
{
    try {
        CoolBox& box = txtFields[boxFacilityNum];
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select FacilityNum, QuickCode, Description From quickfaccodes Order By QuickCode"),
            dao::dbOpenForwardOnly);
        box.Clear();
        for (; !rs->EOF_(); rs->MoveNext())
            box.AddItem(FieldText(rs->Fields(0)) + QStringLiteral(" - (") + FieldText(rs->Fields(1)) + QStringLiteral(") ") +
                        FieldText(rs->Fields(2)));
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmPatients::LoadDoctorsOther()
{
    const QString sql = QStringLiteral(
        "Select ProviderNum, Salutation, FName, LName, Address From doctorsother Order By LName, FName");
    try {
        // Opened before the lists are cleared, so a failing query leaves the old items in place.
        auto rs = gMainDb->OpenRecordset(sql, dao::dbOpenForwardOnly);
        for (int box : {int(boxRefDoc), int(boxFamDoc)}) {
            txtFields[box].Clear();
            // Must stay the first item: txtFields_Change knows it by index 0.
            txtFields[box].AddItem(QStringLiteral("Add New..."));
        }
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString number = FieldText(rs->Fields(0));
            const QString salutation = FieldText(rs->Fields(1));
            const QString first = FieldText(rs->Fields(2));
            const QString last = FieldText(rs->Fields(3));
            const QString address = FieldText(rs->Fields(4));
            // The option for names with the last name first changes the item's wording and drops
            // the salutation. The number stays in front in both forms, since FindReferringDoctor
            // reads it from the start of the text.
            const QString item = gOptions[7] ? number + QStringLiteral(" - ") + last + QStringLiteral(", ") + first +
                                                   QStringLiteral(" : ") + address
                                             : number + QStringLiteral(" - ") + salutation + QLatin1Char(' ') + first +
                                                   QLatin1Char(' ') + last + QStringLiteral(" : ") + address;
            txtFields[boxRefDoc].AddItem(item);
            txtFields[boxFamDoc].AddItem(item);
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadDoctorsOther\r\n") + sql);
    }
}

void frmPatients::LoadDefaultCityCode()
{
    try {
        // Read once at loading; txtFields_LostFocus uses it for a patient whose city is still
        // empty.
        gDefaultCityCode = ReadDefaultCityCode();
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// --- opening the window on a page ----------------------------------------------------------------

void ShowPatientsPage(int page)
{
    frmPatients& f = FormInstance<frmPatients>();
    // The activation that showing brings selects the opening page; it may
    // come after Show returns.
    f.iOpeningPage = page;
    f.Show();
    // Selects the page now, for the case that the window was active already and showing it brings
    // no activation.
    f.tabPatient.SetTab(page);
}
