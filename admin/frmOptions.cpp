/*
 * Builds the options window in code, fills it from stored settings and shared globals on
 * activation, and writes it back on Save. LoadOptions and SaveOptions mirror each other, so a
 * setting added to one needs its counterpart in the other; both work in separate steps, so that
 * one failure does not stop the rest. Saving checks the next placer number first, then moves the
 * controls into globals and settings, and calls SaveAllSettings once the globals are set. Save and
 * Cancel only hide the window, so its controls live on between visits. The split and bag grids
 * share one set of helpers for editing, adding and deleting rows.
 */
#include "admin/frmOptions.h"

#include "admin/AdminWindows.h"

#include "admin/OptionSettings.h"
#include "claims/history/modSplit.h"
#include "core/AppVersion.h"
#include "core/Conversions.h"
#include "core/Validation.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modLogin.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "platform/printer/Printer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>

namespace {

// Positions and sizes here are twips, 1440 to the inch. At 96 dots per inch that is 15 to a pixel,
// so a kLine of 240 is a row of 16 pixels.
constexpr int kOptionsWidth = 7725, kOptionsHeight = 10170;
constexpr int kPageWidth = 7485, kPageHeight = 8880;
constexpr int kLine = 240;
constexpr int kLeft = 120, kRight = 3960;
// The General tab's right column, beside the claim-screen switches.
constexpr int kGeneralRight = 4560, kGeneralRightWidth = 2760;
// The patient-screen switches: the long left ones and the column beside them.
constexpr int kPatientsLeftWidth = 5100, kPatientsRight = 5280, kPatientsRightWidth = 2100;
// Passed as the default where a missing key must be told from one stored as empty text: getting
// this value back means the key is not there.
const QString kAbsent = QStringLiteral("\x01");

QString Get(const QString& section, const QString& key, const QString& def = QString())
{
    return GetSetting(gAppName, section, key, def);
}

QString Option(const QString& key, const QString& def = QString())
{
    return Get(QStringLiteral("Options"), key, def);
}

// On means exactly "1"; an absent key, empty text or any other value counts as off.
bool Switch(const QString& key)
{
    return Option(key) == QLatin1String("1");
}

void Put(const QString& section, const QString& key, const QString& value)
{
    SaveSetting(gAppName, section, key, value);
}

// Writes the "1" that Switch and LoadCheck compare with, so the three have to change together.
QString Flag(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A stored "1"/"0" into its box; an absent key leaves the box as it is.
void LoadCheck(QCheckBox* box, const QString& section, const QString& key)
{
    const QString v = Get(section, key, kAbsent);
    if (v != kAbsent)
        box->setChecked(v == QLatin1String("1"));
}

// One step of loading or saving: a failing step is skipped, the next runs.
template <class Work>
void Step(Work&& work)
{
    try {
        work();
    } catch (const std::exception&) {
    }
}

// Picks the first entry that matches exactly, upper and lower case included. Without a match
// nothing is selected, as happens when a stored printer is no longer installed.
void SelectListEntry(CoolBox* box, const QString& value)
{
    for (int i = 0; i < box->ListCount(); ++i) {
        if (box->List(i) == value) {
            box->SelectItem(i);
            return;
        }
    }
}

QString MessageToBox(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Everything is brought to a bare line feed first. Replacing line feeds directly would turn an
// existing "\r\n" into "\r\r\n", while this way mixed line ends all come out as a single "\r\n".
QString MessageFromBox(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

// Tries the settings programs of the GNOME, Cinnamon and KDE desktops in this order and returns
// the first one that findProgram locates, with the path it gave and the arguments listed here. An
// empty program in the result means none was found, which cmdChange_Click answers with a message.
// The search is a parameter, so the choice does not depend on what is installed.
RegionSettingsCommand FindRegionSettings(const std::function<QString(const QString&)>& findProgram)
{
    static const RegionSettingsCommand kKnown[] = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("region")}},
        {QStringLiteral("cinnamon-settings"), {QStringLiteral("region")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_regionandlang")}},
        {QStringLiteral("kcmshell5"), {QStringLiteral("kcm_formats")}},
    };
    for (const RegionSettingsCommand& c : kKnown) {
        const QString found = findProgram(c.program);
        if (!found.isEmpty())
            return {found, c.arguments};
    }
    return {};
}

// --- building the window --------------------------------------------------------------------------

QCheckBox* frmOptions::Check(QWidget* page, const QString& caption, int left, int& top, int width)
{
    auto* box = new QCheckBox(caption, page);
    MoveTwips(box, left, top, width, kLine);
    // The caller's running position moves down one line, so consecutive calls stack their
    // controls. A caller that wants controls side by side has to pass a copy.
    top += kLine;
    return box;
}

QRadioButton* frmOptions::OptionButton(QWidget* page, QButtonGroup* group, const QString& caption, int left, int& top,
                                 int width)
{
    auto* button = new QRadioButton(caption, page);
    MoveTwips(button, left, top, width, kLine);
    // The group's size before the addition serves as the id, which numbers the buttons 0, 1, 2 in
    // the order they are made. The group is needed because Qt otherwise makes all radio buttons of
    // one parent exclude each other, and the label page holds two independent sets.
    group->addButton(button, group->buttons().size());
    top += kLine;
    return button;
}

// Unlike Check, this leaves the running position alone: a box is 285 high, more than a kLine, and
// the callers add their own step, such as 315 or 330.
CoolBox* frmOptions::Box(QWidget* page, const QString& name, int left, int top, int width)
{
    auto* box = new CoolBox(page, name);
    box->Move(left, top, width, 285);
    return box;
}

QLabel* frmOptions::Label(QWidget* page, const QString& caption, int left, int top, int width, bool bold)
{
    auto* label = new QLabel(caption, page);
    MoveTwips(label, left, top, width, kLine - 15);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

frmOptions::frmOptions(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    UseFixedDialogFrame(*this);
    SetClientSize(kOptionsWidth, kOptionsHeight);
    DrawTitleBand(this, QStringLiteral("Program Options"));
    SetDragByBody(true);

    tabOptions.Move(120, 480, kPageWidth, kPageHeight + 180);
    tabOptions.tabBar()->setUsesScrollButtons(false);
    // The pages are fetched below through the tab constants, so the captions must stand in the
    // same order as those constants.
    const char* const captions[] = {"&General", "&Invoices", "&Receipts", "Referral &Form", "Label &Printing",
                                    "&Claim Split", "&Bag Label Print"};
    for (const char* c : captions)
        tabOptions.AddTab(QString::fromLatin1(c));
    // Either the strip or its inner tab bar can receive the key press, so the filter that looks
    // for Shift+H watches both.
    tabOptions.installEventFilter(this);
    tabOptions.tabBar()->installEventFilter(this);

    BuildGeneral(tabOptions.Page(tabGeneral));
    BuildInvoices(tabOptions.Page(tabInvoices));
    BuildReceipts(tabOptions.Page(tabReceipts));
    txtReferral = new QPlainTextEdit(tabOptions.Page(tabReferral));
    txtReferral->setObjectName(QStringLiteral("txtReferral"));
    Label(tabOptions.Page(tabReferral), QStringLiteral("Print this message at bottom of referral forms:"), kLeft, 240,
          6000);
    MoveTwips(txtReferral, kLeft, 540, 7200, 2400);
    BuildLabels(tabOptions.Page(tabLabels));
    BuildSplit(tabOptions.Page(tabSplit));
    // Has to follow BuildInvoices and BuildLabels: it connects DiscardTyping to lstInvDoc,
    // lstTrdInv and txtDYMO, which those two create. Called earlier it would use pointers that are
    // not yet set.
    BuildBag(tabOptions.Page(tabBag));
    BuildPanels();

    cmdSave.setObjectName(QStringLiteral("cmdSave"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    MoveTwips(&cmdSave, 5160, 9660, 1215, 375);
    MoveTwips(&cmdCancel, 6390, 9660, 1215, 375);
    // No default button: Enter never saves.
    cmdSave.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);
    SetCancelButton(&cmdCancel);

    connect(&cmdSave, &QPushButton::clicked, this, &frmOptions::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(&tabOptions, &TabStrip::Click, this, &frmOptions::tabOptions_Click);
}

// The numbers passed to add are option numbers, not positions: option n is kept in gOptions[n -
// 1], so 14 belongs to gOptions[13]. They are scattered over the page by subject, and 9 and 17 are
// added by BuildInvoices. LoadOptions and SaveOptions walk from 1 to kOptionCount without asking
// whether a box exists, so a new option needs its box as well as the count.
void frmOptions::BuildGeneral(QWidget* page)
{
    auto add = [&](int n, const char* caption, int left, int& top, int width = 4360) {
        QCheckBox* box = chkOptions.Add(n, Check(page, QString::fromUtf8(caption), left, top, width));
        box->setObjectName(QStringLiteral("chkOptions"));
        return box;
    };
    int y = 120;
    Label(page, QStringLiteral("Claims Screen:"), kLeft, y, 3700, true);
    y += kLine;
    add(1, "Disable non Ontario Health Number checking", kLeft, y);
    add(14, "Jump to Doctor field first", kLeft, y);
    add(2, "Jump to Admit Date field first", kLeft, y);
    add(4, "Include 'Service Date' in Enter sequence", kLeft, y);
    add(12, "Show last used billing codes as default", kLeft, y);
    add(15, "Disable duplicate item check", kLeft, y);
    chkClearClaim = Check(page, QStringLiteral("Enable Back Button"), kLeft, y);
    add(23, "Disable Admit Date/ Refering Doctor/ Facility Number Import", kLeft, y, 4800);
    Label(page, QStringLiteral("Default Claim Type"), kLeft, y + 30, 1500);
    txtDefClaim = Box(page, QStringLiteral("txtDefClaim"), 1680, y, 2000);
    y += 330;
    add(26, "Enable E083 and E082 to only effect one code.", kLeft, y);
    chkBandC = Check(page, QStringLiteral("Enable Diagnostic tools for B and C service codes."), kLeft, y, 4360);
    // The placer controls stand in the right column, under the suffix and
    // below the long caption of the last claim-screen switch.
    int q = 2280;
    chkAccToPlacer = Check(page, QStringLiteral("Set Placer ID to match account number"), kGeneralRight, q,
                           kGeneralRightWidth);
    lblPlacerPre = Label(page, QStringLiteral("Assign Placer ID prefix"), kGeneralRight, q + 30, 1700);
    txtPlacerPre = Box(page, QStringLiteral("txtPlacerPre"), kGeneralRight + 1740, q, 1020);
    q += 315;
    lblNextPlacer = Label(page, QStringLiteral("Assign next Placer ID over"), kGeneralRight, q + 30, 1700);
    txtNextPlacer = Box(page, QStringLiteral("txtNextPlacer"), kGeneralRight + 1740, q, 1020);
    // Hidden until Form_Load finds EnablePlacer or EnableBandC switched on. Hiding does not take
    // them out of use: their values are still loaded and saved, and the next placer number is
    // still checked before a save.
    for (QWidget* w : std::initializer_list<QWidget*>{chkAccToPlacer, lblPlacerPre, txtPlacerPre, lblNextPlacer,
                                                      txtNextPlacer, chkBandC})
        w->hide();

    y += 120;
    // Kept for the right-hand column, which is placed at the end of this method and starts at
    // patientsTop + kLine, level with the first patient switch on the left.
    const int patientsTop = y;
    Label(page, QStringLiteral("Patients Screen:"), kLeft, y, 3700, true);
    y += kLine;
    add(5, "Go to Claims screen after saving a New Patient (NC HCV)", kLeft, y, kPatientsLeftWidth)
        ->setToolTip(QStringLiteral("Not compatible with HCV (use F3)"));
    add(11, "Go to Claims screen after saving changes to a Patient (NC HCV)", kLeft, y, kPatientsLeftWidth)
        ->setToolTip(QStringLiteral("Not compatible with HCV (use F3)"));
    add(6, "When letters are typed in Patient ID, jump to Last Name", kLeft, y, kPatientsLeftWidth);
    add(22, "Enable Sex/DOB/RefDoc warnings when left empty", kLeft, y, kPatientsLeftWidth);
    add(24, "Enable Search for Refering/Family Doctors", kLeft, y, kPatientsLeftWidth);
    Label(page, QStringLiteral("Assign next Patient ID under"), kLeft, y + 30, 2100);
    txtNextID = Box(page, QStringLiteral("txtNextID"), 2280, y, 1400);
    y += 435;

    Label(page, QStringLiteral("General:"), kLeft, y, 3700, true);
    y += kLine;
    add(8, "Use \"LastName, FirstName\" order on screen", kLeft, y);
    add(3, "Use \"LastName, FirstName\" format on printouts", kLeft, y);
    add(13, "Enable advanced options on Submit Claims window", kLeft, y, 7200);
    add(18, "Enable advanced dating options on Submit Claims window", kLeft, y, 7200);
    add(7, "Always use whole text match when searching", kLeft, y, 7200);
    add(10, "Automatically open Amblet window", kLeft, y, 7200);
    chkPatList = Check(page,
                       QStringLiteral("Enable Patient Only List Option in Past Claims window (Warning: Search speed "
                                      "decreased)"),
                       kLeft, y, 7200);
    add(19, "Limit Resubmission to creating account", kLeft, y, 7200);
    add(20, "Enable <ENTER> Save when selecting Notes on the Appointment detail screen", kLeft, y, 7200);
    add(21, "Disable Name replace after Swipe", kLeft, y, 7200);
    chkPCNoDoc = Check(page, QStringLiteral("Include Claims with no Doctor when searching in Past Claims"), kLeft, y,
                       7200);
    // LoadOptions shows this box when MasPCNoDoc is on; its value is loaded and saved either way.
    chkPCNoDoc->hide();
    chkOVApp = Check(page, QStringLiteral("Go to OV Requistion screen when looking up CV appointments"), kLeft, y,
                     7200);
    chkOVApp->hide();

    int r = 120;
    Label(page, QStringLiteral("Date Format:"), kGeneralRight, r, kGeneralRightWidth, true);
    r += kLine;
    lblDateSample = Label(page, QString(), kGeneralRight, r + 30, 1600);
    lblDateSample->setObjectName(QStringLiteral("lblDateSample"));
    cmdChange = new QPushButton(QStringLiteral("Change..."), page);
    cmdChange->setObjectName(QStringLiteral("cmdChange"));
    cmdChange->setAutoDefault(false);
    MoveTwips(cmdChange, kGeneralRight + 1660, r, 1100, 330);
    r += 450;
    // Stays hidden until Shift+H is pressed on the tab strip; see tabOptions_KeyDown.
    add(16, "Reconcile I2 to full submitted amount", kGeneralRight, r, kGeneralRightWidth)->hide();
    r += 120;
    Label(page, QStringLiteral("Default Claim Item Suffix"), kGeneralRight, r, kGeneralRightWidth, true);
    r += kLine;
    int sx = kGeneralRight;
    for (int i = 0; i < 3; ++i) {
        // A fresh copy for each button, because OptionButton moves the position down. The three
        // stay in one row while sx steps right by 720: A at 4560, B at 5280, C at 6000.
        int top = r;
        QRadioButton* b = optSuffix.Add(i, OptionButton(page, &m_suffixGroup, QString(QChar(u'A' + i)), sx, top, 600));
        b->setObjectName(QStringLiteral("optSuffix"));
        sx += 720;
    }
    int p = patientsTop + kLine;
    add(27, "Disable Save Warning", kPatientsRight, p, kPatientsRightWidth);
    add(25, "Enable Flag Field", kPatientsRight, p, kPatientsRightWidth);
    chkClearPat = Check(page, QStringLiteral("Enable Back Button"), kPatientsRight, p, kPatientsRightWidth);
    add(28, "Save requires HCN only", kPatientsRight, p, kPatientsRightWidth);

    // The clicked signal comes from the user's action and not from setChecked, so filling the
    // boxes in LoadOptions does not set off the link between options 13 and 18. Options 9 and 17
    // do not exist yet at this point and are left out, which does no harm, as the handler acts on
    // 13 and 18 alone.
    for (int n : chkOptions.Indexes())
        connect(&chkOptions[n], &QCheckBox::clicked, this, [this, n] { chkOptions_Click(n); });
    // The toggled signal also comes when code changes the box, so a loaded value that differs from
    // the present one updates the placer fields too.
    connect(chkAccToPlacer, &QCheckBox::toggled, this, &frmOptions::chkAccToPlacer_Click);
    connect(cmdChange, &QPushButton::clicked, this, &frmOptions::cmdChange_Click);
}

void frmOptions::BuildInvoices(QWidget* page)
{
    Label(page, QStringLiteral("Print this message at bottom of invoices:"), kLeft, 240, 6000);
    txtInvoice = new QPlainTextEdit(page);
    txtInvoice->setObjectName(QStringLiteral("txtInvoice"));
    txtInvoice->setLineWrapMode(QPlainTextEdit::NoWrap);
    MoveTwips(txtInvoice, kLeft, 540, 7200, 1800);
    int y = 2520;
    const char* const modes[] = {"Always Print Invoices (when Direct or Third Party claims are saved)",
                                 "Ask me before printing", "Don't Print Invoices", "Custom"};
    for (int i = 0; i < 4; ++i)
        optPrintInvoice.Add(i, OptionButton(page, &m_invoiceGroup, QString::fromLatin1(modes[i]), kLeft, y, 7000))
            ->setObjectName(QStringLiteral("optPrintInvoice"));
    chkInvoice.Add(0, Check(page, QStringLiteral("Always Print Direct Claims"), kLeft + 360, y));
    chkInvoice.Add(1, Check(page, QStringLiteral("Always Print Third Party Claims"), kLeft + 360, y));
    y += 120;
    chkOptions.Add(17, Check(page, QStringLiteral("Hide Health Card Number on Direct Invoices"), kLeft, y, 4360))
        ->setObjectName(QStringLiteral("chkOptions"));
    chkOptions.Add(9, Check(page, QStringLiteral("Hide Health Card Number on Third Party Invoices"), kLeft, y, 4360))
        ->setObjectName(QStringLiteral("chkOptions"));
    y += 120;
    lblInvDoc = Label(page, QStringLiteral("Default Invoice Doctor"), kLeft, y + 30, 2100);
    lstInvDoc = Box(page, QStringLiteral("lstInvDoc"), 2280, y, 1400);
    y += 330;
    lblTrdInv = Label(page, QStringLiteral("Third Party Invoice Doctor"), kLeft, y + 30, 2100);
    lstTrdInv = Box(page, QStringLiteral("lstTrdInv"), 2280, y, 1400);
    y += 450;
    lblHL7Inv = Label(page, QStringLiteral("HL7 Automatic Invoice Printing"), kLeft, y, 3700, true);
    y += kLine;
    chkHL7Inv.Add(0, Check(page, QStringLiteral("Always Print Direct Claims"), kLeft + 360, y));
    chkHL7Inv.Add(1, Check(page, QStringLiteral("Always Print Third Party Claims"), kLeft + 360, y));
    // LoadOptions shows these again: the HL7 boxes and the default invoice doctor when
    // AutoInvoicePrinting is on, the third party doctor when BatchInvoice is on.
    for (QWidget* w : std::initializer_list<QWidget*>{lblInvDoc, lstInvDoc, lblTrdInv, lstTrdInv, lblHL7Inv,
                                                      &chkHL7Inv[0], &chkHL7Inv[1]})
        w->hide();
    // A change of selection sends toggled twice, once from the button going off and once from the
    // one going on. Acting only on the latter runs the handler once, with the new index.
    for (int i = 0; i < 4; ++i)
        connect(&optPrintInvoice[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPrintInvoice_Click(i);
        });
}

void frmOptions::BuildReceipts(QWidget* page)
{
    Label(page, QStringLiteral("Print this message at bottom of receipts:"), kLeft, 240, 6000);
    txtReceipt = new QPlainTextEdit(page);
    txtReceipt->setObjectName(QStringLiteral("txtReceipt"));
    MoveTwips(txtReceipt, kLeft, 540, 7200, 1800);
    int y = 2520;
    const char* const modes[] = {"Always Print Receipts (when Direct or Third Party claims are marked as paid)",
                                 "Ask me before printing", "Don't Print Receipts", "Custom"};
    for (int i = 0; i < 4; ++i)
        optPrintReceipt.Add(i, OptionButton(page, &m_receiptGroup, QString::fromLatin1(modes[i]), kLeft, y, 7000))
            ->setObjectName(QStringLiteral("optPrintReceipt"));
    chkReceipt.Add(0, Check(page, QStringLiteral("Always Print Direct Claims"), kLeft + 360, y));
    chkReceipt.Add(1, Check(page, QStringLiteral("Always Print Third Party Claims"), kLeft + 360, y));
    y += 360;
    lblHL7Rec = Label(page, QStringLiteral("HL7 Automatic Receipt Printing"), kLeft, y, 3700, true);
    y += kLine;
    chkHL7Paid = Check(page, QStringLiteral("Mark Claim as Paid"), kLeft + 360, y);
    chkHL7Rec.Add(0, Check(page, QStringLiteral("Always Print Direct Claims"), kLeft + 360, y));
    chkHL7Rec.Add(1, Check(page, QStringLiteral("Always Print Third Party Claims"), kLeft + 360, y));
    // These appear together with the invoice tab's HL7 boxes, under the same AutoInvoicePrinting
    // switch.
    for (QWidget* w : std::initializer_list<QWidget*>{lblHL7Rec, chkHL7Paid, &chkHL7Rec[0], &chkHL7Rec[1]})
        w->hide();
    for (int i = 0; i < 4; ++i)
        connect(&optPrintReceipt[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPrintReceipt_Click(i);
        });
}

void frmOptions::BuildLabels(QWidget* page)
{
    int y = 120;
    Label(page, QStringLiteral("Print Address Labels on..."), kLeft, y, 3700, true);
    y += kLine;
    // The numbers given here are the values kept in gAddressLabelType, so a button's index must
    // not change when the order on screen does. Index 2, envelopes, is also the one that enables
    // the centring box below.
    optPrintLabelEnvelope.Add(0, OptionButton(page, &m_envelopeGroup, QStringLiteral("CoStar/Dymo LabelWriter"), kLeft, y));
    txtDYMO = Box(page, QStringLiteral("txtDYMO"), kLeft + 360, y, 3000);
    txtDYMO->hide();
    y += 315;
    optPrintLabelEnvelope.Add(1, OptionButton(page, &m_envelopeGroup, QStringLiteral("Avery 04014 (Dot Matrix)"), kLeft, y));
    optPrintLabelEnvelope.Add(2, OptionButton(page, &m_envelopeGroup, QStringLiteral("Envelopes"), kLeft, y));
    // Short of the right column, whose boxes stand beside it.
    chkOptionsChartLabel.Add(7, Check(page, QStringLiteral("Envelope is centered in printer"), kLeft + 360, y,
                                      kRight - kLeft - 480));
    y += 120;
    const char* const codes[][2] = {{"txtPrinterPort", "Dot Matrix printer port"},
                                    {"txtWideOn", "\"Wide On\" Print code"},
                                    {"txtWideOff", "\"Wide Off\" Print code"},
                                    {"txtBoldOn", "\"Bold On\" Print code"},
                                    {"txtBoldOff", "\"Bold Off\" Print code"}};
    // Runs in step with codes: entry i names and captions the box whose member pointer stands at
    // i. The array holds the members' addresses, so the loop stores each new box in the member
    // itself; an entry added to one list needs its partner in the other and a higher loop limit.
    CoolBox** boxes[] = {&txtPrinterPort, &txtWideOn, &txtWideOff, &txtBoldOn, &txtBoldOff};
    for (int i = 0; i < 5; ++i) {
        Label(page, QString::fromLatin1(codes[i][1]), kLeft, y + 30, 2000);
        *boxes[i] = Box(page, QString::fromLatin1(codes[i][0]), 2160, y, 1500);
        y += 315;
    }
    y += 120;
    Label(page, QStringLiteral("Print Patient Chart and Name Labels on..."), kLeft, y, 3700, true);
    y += kLine;
    const char* const chart[] = {"CoStar/Dymo LabelWriter", "Avery 04014 (Dot Matrix)", "Avery 05182 (Full Sheet)",
                                 "Avery 04013 (Dot Matrix)"};
    for (int i = 0; i < 4; ++i)
        optPrintLabelChart.Add(i, OptionButton(page, &m_chartGroup, QString::fromLatin1(chart[i]), kLeft, y));
    Label(page, QStringLiteral("Print"), kLeft, y + 30, 420);
    txtLabelCount = Box(page, QStringLiteral("txtLabelCount"), kLeft + 480, y, 500);
    Label(page, QStringLiteral("labels at a time"), kLeft + 1080, y + 30, 1500);
    y += 330;
    chkOptionsChartLabel.Add(9, Check(page, QStringLiteral("Ask me before printing"), kLeft, y));
    // Chart label option numbers in display order; number n is kept in gChartLabelOptions[n - 1].
    // Numbers 7 and 9 are placed further up, which completes the run from 1 to 9.
    const std::pair<int, const char*> labels[] = {{1, "Print Referring Doctor"},
                                                  {4, "Include Full Referring Doctor info"},
                                                  {2, "Print Family Doctor"},
                                                  {3, "Move &Address to bottom of label"},
                                                  {5, "Name Labels: Don't print Patient ID"},
                                                  {6, "Ref. Doc. Address: Include Phone Numbers"},
                                                  {8, "Print Patient Name in ALL CAPS"}};
    for (const auto& [n, caption] : labels)
        chkOptionsChartLabel.Add(n, Check(page, QString::fromLatin1(caption), kLeft, y));
    for (int n : chkOptionsChartLabel.Indexes())
        chkOptionsChartLabel[n].setObjectName(QStringLiteral("chkOptionsChartLabel"));

    int r = 120;
    chkSkipDymo = Check(page, QStringLiteral("Skip CoStar/Dymo LabelWriter Software"), kRight, r, 3300);
    r += 120;
    Label(page, QStringLiteral("Dymo 400+ and other Label  Printers"), kRight, r, 3300, true);
    r += kLine;
    txtBackupDymo = Box(page, QStringLiteral("txtBackupDymo"), kRight, r, 3300);
    r += 450;
    Label(page, QStringLiteral("Label Printer Font Magnification"), kRight, r, 3300, true);
    r += kLine;
    txtBackupDymoFont = Box(page, QStringLiteral("txtBackupDymoFont"), kRight, r, 800);
    r += 450;
    Label(page, QStringLiteral("Name Label Printer Font Magnification"), kRight, r, 3300, true);
    r += kLine;
    txtNameLabelFont = Box(page, QStringLiteral("txtNameLabelFont"), kRight, r, 800);

    for (int i = 0; i < 3; ++i)
        connect(&optPrintLabelEnvelope[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPrintLabelEnvelope_Click(i);
        });
}

void frmOptions::BuildSplit(QWidget* page)
{
    Label(page, QStringLiteral("Claim Split Pairs"), kLeft, 120, 3700, true);
    flexsplit = new FlexGrid(page, QStringLiteral("flexsplit"));
    flexsplit->Move(kLeft, 420, 6300, 5400);
    // The editor for the grid above: EditGridCell shows it with the current cell's text, and
    // StoreGridCell hides it again once Enter has stored the entry. txtBentry serves the service
    // code grid in the same way.
    txtentry = Box(page, QStringLiteral("txtentry"), kLeft, 5940, 2000);
    txtentry->hide();
    cmdAdd = new QPushButton(QStringLiteral("Add"), page);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), page);
    MoveTwips(cmdAdd, 4080, 5940, 1095, 345);
    MoveTwips(cmdDelete, 5280, 5940, 1095, 345);
    for (QPushButton* b : {cmdAdd, cmdDelete})
        b->setAutoDefault(false);
    connect(flexsplit, &FlexGrid::KeyPress, this, &frmOptions::flexsplit_KeyPress);
    connect(txtentry, &CoolBox::KeyPress, this, &frmOptions::txtentry_KeyPress);
    connect(cmdAdd, &QPushButton::clicked, this, &frmOptions::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmOptions::cmdDelete_Click);
}

void frmOptions::BuildBag(QWidget* page)
{
    int y = 120;
    Label(page, QStringLiteral("Type"), kLeft, y, 3000, true);
    y += kLine;
    optBag.Add(0, OptionButton(page, &m_bagGroup, QStringLiteral("None"), kLeft, y, 3000));
    optBag.Add(1, OptionButton(page, &m_bagGroup, QStringLiteral("Simple"), kLeft, y, 3000))
        ->setToolTip(QStringLiteral("- Print from Claims Screen 'Print Button', Saving Claim"));
    optBag.Add(2, OptionButton(page, &m_bagGroup, QStringLiteral("Extended (4 labels)"), kLeft, y, 3000))
        ->setToolTip(QStringLiteral("- Print from AutoHL7, Claims 'Print Button', Saving Claim, Patients"));
    FlexSimple = new FlexGrid(page, QStringLiteral("FlexSimple"));
    FlexSimple->Move(kLeft, y + 120, 2300, 4200);
    txtSimple = Box(page, QStringLiteral("txtSimple"), kLeft, y + 4440, 1000);
    // The copies per service type belong to the "Simple" labels, so optBag_Click shows the grid
    // and its box for index 1 and hides them for the other two.
    FlexSimple->hide();
    txtSimple->hide();

    int r = 120;
    Label(page, QStringLiteral("Other"), kRight, r, 3300, true);
    r += kLine;
    lblBagPrint = Label(page, QStringLiteral("Bag Label Printer"), kRight, r, 3300);
    r += kLine;
    lstBagPrint = Box(page, QStringLiteral("lstBagPrint"), kRight, r, 3300);
    lblBagPrint->hide();
    lstBagPrint->hide();
    r += 450;
    Label(page, QStringLiteral("Service Codes"), kRight, r, 3300, true);
    r += kLine;
    flexbag = new FlexGrid(page, QStringLiteral("flexbag"));
    flexbag->Move(kRight, r, 3300, 3600);
    r += 3720;
    txtBentry = Box(page, QStringLiteral("txtBentry"), kRight, r, 1100);
    txtBentry->hide();
    cmdBAdd = new QPushButton(QStringLiteral("Add"), page);
    cmdBDel = new QPushButton(QStringLiteral("Delete"), page);
    MoveTwips(cmdBAdd, kRight + 1200, r, 1000, 345);
    MoveTwips(cmdBDel, kRight + 2300, r, 1000, 345);
    for (QPushButton* b : {cmdBAdd, cmdBDel})
        b->setAutoDefault(false);

    for (int i = 0; i < 3; ++i)
        connect(&optBag[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBag_Click(i);
        });
    connect(flexbag, &FlexGrid::KeyPress, this, &frmOptions::flexbag_KeyPress);
    connect(txtBentry, &CoolBox::KeyPress, this, &frmOptions::txtBentry_KeyPress);
    connect(cmdBAdd, &QPushButton::clicked, this, &frmOptions::cmdBAdd_Click);
    connect(cmdBDel, &QPushButton::clicked, this, &frmOptions::cmdBDel_Click);
    connect(FlexSimple, &FlexGrid::KeyPress, this, &frmOptions::FlexSimple_KeyPress);
    connect(FlexSimple, &FlexGrid::DblClick, this, &frmOptions::FlexSimple_DblClick);
    connect(txtSimple, &CoolBox::KeyPress, this, &frmOptions::txtSimple_KeyPress);
    // These four take one of their listed entries, so typed characters are dropped. Three of them
    // are made by other builders, which is why this method has to run after those.
    for (CoolBox* list : {lstBagPrint, lstInvDoc, lstTrdInv, txtDYMO})
        connect(list, &CoolBox::KeyPress, this, &frmOptions::DiscardTyping);
}

void frmOptions::BuildPanels()
{
    // Beyond the window's right edge and disabled: nothing reaches them.
    auto* panel = new QWidget(this);
    // Starts at 7725 + 600 = 8325, to the right of the window's width of 7725.
    MoveTwips(panel, kOptionsWidth + 600, 480, 5000, 4000);
    panel->setEnabled(false);
    // Though out of reach, these controls take part in loading and saving: the database paths and
    // the over-70 settings pass through them, and removing a control would break the step that
    // reads it.
    txtdbPath = Box(panel, QStringLiteral("txtdbPath"), 120, 120, 4000);
    txtdbPPath = Box(panel, QStringLiteral("txtdbPPath"), 120, 480, 4000);
    int y = 900;
    chkAutoCodes = Check(panel, QStringLiteral("AutoCodes for Over 70 Patients"), 120, y);
    txtAutoCodes = Box(panel, QStringLiteral("txtAutoCodes"), 120, y, 3000);
    y += 330;
    chkAutoPrompt = Check(panel, QStringLiteral("Prompt me before adding codes."), 120, y);
    for (int i = 0; i < 3; ++i) {
        QLabel* swatch = Colors.Add(i, new QLabel(panel));
        swatch->setObjectName(QStringLiteral("Colors"));
        swatch->setAutoFillBackground(true);
        MoveTwips(swatch, 120 + i * 600, y + 360, 480, 300);
    }
}

// --- load and activation --------------------------------------------------------------------------

void frmOptions::Form_Load()
{
    // The arrow picture may be missing. The boxes then still get their drop-down behaviour, just
    // without the picture.
    if (!gDropDownPicture.isNull()) {
        const QPixmap arrow = QPixmap::fromImage(gDropDownPicture);
        for (CoolBox* box : {txtDefClaim, txtBackupDymo, lstBagPrint, lstInvDoc, lstTrdInv, txtDYMO}) {
            box->SetHasDropDown(true);
            box->SetHasPullDown(true);
            box->SetPicture(arrow);
        }
    } else {
        for (CoolBox* box : {txtDefClaim, txtBackupDymo, lstBagPrint, lstInvDoc, lstTrdInv, txtDYMO}) {
            box->SetHasDropDown(true);
            box->SetHasPullDown(true);
        }
    }
    // The search goes through all levels below the window, so the grid editors and the boxes on
    // the panel outside the window get the colours as well.
    for (CoolBox* box : findChildren<CoolBox*>()) {
        box->SetBackColor(gFieldColor);
        box->SetBackColorFocus(gFocusColor);
        box->SetBackColorDropdown(gFocusColor);
    }
    for (QPlainTextEdit* text : {txtInvoice, txtReceipt, txtReferral}) {
        QPalette pal = text->palette();
        pal.setColor(QPalette::Base, VbColorToQColor(gFieldColor));
        text->setPalette(pal);
    }
    txtBackupDymo->Clear();
    for (const QString& name : PrinterDeviceNames())
        txtBackupDymo->AddItem(name);

    // Read on loading, not on activation, so turning the switch on shows these controls the next
    // time the window is loaded.
    if (Switch(QStringLiteral("EnablePlacer")))
        for (QWidget* w : std::initializer_list<QWidget*>{chkAccToPlacer, lblPlacerPre, txtPlacerPre, lblNextPlacer,
                                                          txtNextPlacer})
            w->show();
    if (Switch(QStringLiteral("EnableBandC")))
        chkBandC->show();

    for (const char* type : {"HCP - P", "HCP - S", "RMB", "WCB", "Direct", "Third Party"})
        txtDefClaim->AddItem(QString::fromLatin1(type));
    // The starting value; LoadOptions replaces it only when DefClaim holds some text.
    txtDefClaim->SetText(QStringLiteral("HCP - P"));
    txtDefClaim->SetLocked(true);

    SetupGrid(flexsplit, 3);
    flexsplit->SetSelectionMode(flexSelectionFree);
    flexsplit->SetRowHeight(0, 500);
    const char* const heads[] = {"For Doctor", "Tech Doctor", "Pro Doctor"};
    for (int c = 0; c < 3; ++c)
        SetGridColumn(flexsplit, c, QString::fromLatin1(heads[c]), 2000, flexAlignLeftCenter);
    FormatGridHeader(flexsplit, false);
    flexsplit->SetRow(1);
    flexsplit->SetCol(0);

    SetupGrid(flexbag, 1);
    flexbag->SetRowHeight(0, 500);
    SetGridColumn(flexbag, 0, QStringLiteral("Source Code"), 3000, flexAlignLeftCenter);
    FormatGridHeader(flexbag, false);
    flexbag->SetRow(1);

    SetupGrid(FlexSimple, 2);
    FlexSimple->SetRowHeight(0, 500);
    SetGridColumn(FlexSimple, 0, QStringLiteral("Serv. Type"), 1000, flexAlignLeftCenter);
    SetGridColumn(FlexSimple, 1, QStringLiteral("Copies"), 1000, flexAlignLeftCenter);
    FormatGridHeader(FlexSimple, false);
    // One header row and the letters A to Z. Letter i stands in row i + 1, so C, with i = 2, is in
    // row 3; LoadOptions and SaveOptions use the same shift when they move the 26 copy counts.
    FlexSimple->SetRows(27);
    for (int i = 0; i < 26; ++i)
        FlexSimple->SetTextMatrix(i + 1, 0, QString(QChar(u'A' + i)));
    FlexSimple->SetRow(1);

    CentreOnScreen(*this);
}

void frmOptions::Form_Activate()
{
    // Without access nothing is loaded into the controls.
    if (!CheckWindowAccess(this))
        return;
    // The window was only hidden last time, so the controls may still hold edits that were
    // cancelled; this reads the stored values over them.
    LoadOptions();
    KeepFormOnScreen(this);
    // In the order of the three swatches: header, field and focus colour.
    const long colors[] = {gHeaderColor, gFieldColor, gFocusColor};
    for (int i = 0; i < 3; ++i) {
        QPalette pal = Colors[i].palette();
        pal.setColor(QPalette::Window, VbColorToQColor(colors[i]));
        Colors[i].setPalette(pal);
    }
    ShowDateSample();
}

void frmOptions::Form_GotFocus()
{
    // The desktop's format may have changed while the region settings ran.
    ShowDateSample();
}

bool frmOptions::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == &tabOptions || watched == tabOptions.tabBar())) {
        auto* key = static_cast<QKeyEvent*>(e);
        // H becomes code 72 and other keys 0, which are passed over. The shift bits are 1 for
        // Shift, 2 for Control and 4 for Alt, so Shift+H arrives as (72, 1), while Ctrl+Shift+H
        // gives 3 and is ignored. The event is not used up; the strip still receives the key.
        short code = short(key->key() == Qt::Key_H ? 72 : 0);
        short shift = short((key->modifiers() & Qt::ShiftModifier ? 1 : 0) |
                            (key->modifiers() & Qt::ControlModifier ? 2 : 0) |
                            (key->modifiers() & Qt::AltModifier ? 4 : 0));
        if (code)
            tabOptions_KeyDown(code, shift);
    }
    return Form::eventFilter(watched, e);
}

void frmOptions::tabOptions_KeyDown(short& KeyCode, short& Shift)
{
    // Nothing hides the box again, so it stays visible for as long as the window is loaded. Its
    // value is loaded and saved even while it is hidden.
    if (KeyCode == 72 && Shift == 1)
        chkOptions[16].show();
}

void frmOptions::tabOptions_Click(short)
{
    if (tabOptions.Tab() == tabGeneral)
        ShowDateSample();
}

void frmOptions::ShowDateSample()
{
    lblDateSample->setText(FormatShortDate(Today()));
}

void frmOptions::cmdChange_Click()
{
    // findExecutable searches the directories of PATH and returns empty text when the program is
    // not there.
    const RegionSettingsCommand command =
        FindRegionSettings([](const QString& name) { return QStandardPaths::findExecutable(name); });
    // With no program found the start is not attempted; that case and a failed start both end in
    // the message. A started program runs on its own and is not waited for, so the sample
    // refreshed below can still show the old format, and Form_GotFocus brings it up to date later.
    if (command.program.isEmpty() || !Processes().startDetached(command.program, command.arguments)) {
        MsgBox(QStringLiteral("Corvantile shows dates in the short date format of the desktop's language and "
                              "region (the locale).\r\n\r\nChange it in the desktop's own region settings."),
               vbInformation, QStringLiteral("Date Format"));
    }
    DoEvents();
    ShowDateSample();
}

// --- dependent controls ---------------------------------------------------------------------------

void frmOptions::chkOptions_Click(int Index)
{
    // Keeps option 18, the advanced dating, from being on without option 13, the advanced options
    // it belongs to. Checking 18 checks 13 too, and unchecking 13 unchecks 18; unchecking 18 or
    // checking 13 changes nothing else. m_linking turns away a nested call that one of these
    // changes might cause.
    if (m_linking)
        return;
    m_linking = true;
    if (Index == 18 && chkOptions[18].isChecked())
        chkOptions[13].setChecked(true);
    if (Index == 13 && !chkOptions[13].isChecked())
        chkOptions[18].setChecked(false);
    m_linking = false;
}

// When the placer ID follows the account number, the prefix and the next number have no use and
// are disabled. LoadOptions calls this directly, because a box set to the value it already has
// sends no toggled signal.
void frmOptions::ApplyPlacerRule()
{
    const bool free = !chkAccToPlacer->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblPlacerPre, txtPlacerPre, lblNextPlacer, txtNextPlacer})
        w->setEnabled(free);
}

void frmOptions::chkAccToPlacer_Click()
{
    ApplyPlacerRule();
}

void frmOptions::optPrintInvoice_Click(int Index)
{
    // Index 3 is "Custom", the one mode with separate choices for direct and third party claims.
    // The -1 that Selected returns for no selection disables both boxes too.
    for (int i = 0; i < 2; ++i)
        chkInvoice[i].setEnabled(Index == 3);
}

void frmOptions::optPrintReceipt_Click(int Index)
{
    for (int i = 0; i < 2; ++i)
        chkReceipt[i].setEnabled(Index == 3);
}

void frmOptions::optPrintLabelEnvelope_Click(int Index)
{
    // Centring concerns index 2, the envelopes, and no other label type.
    chkOptionsChartLabel[7].setEnabled(Index == 2);
}

void frmOptions::optBag_Click(int Index)
{
    FlexSimple->setVisible(Index == 1);
    txtSimple->setVisible(Index == 1);
}

void frmOptions::DiscardTyping(short& KeyAscii)
{
    // A KeyAscii of 0 tells the box to drop the character.
    KeyAscii = 0;
}

// Returns the index of the checked button, or -1 when none is checked. SaveOptions tests for the
// -1 and then leaves the stored choice as it was.
int frmOptions::Selected(const ControlArray<QRadioButton>& options)
{
    for (int i : options.Indexes())
        if (options[i].isChecked())
            return i;
    return -1;
}

// An index without a button is ignored and the selection stays as it is, so an odd stored number
// does no more than leave the buttons alone.
void frmOptions::SelectIndex(ControlArray<QRadioButton>& options, long index)
{
    if (options.Contains(int(index)))
        options[int(index)].setChecked(true);
}

// Serves the two doctor lists as well as the printers. A selected value that is no longer among
// the names is not added.
void frmOptions::FillPrinterList(CoolBox* box, const QStringList& names, const QString& selected)
{
    box->Clear();
    for (const QString& n : names)
        box->AddItem(n);
    SelectListEntry(box, selected);
}

// --- the grid editors -----------------------------------------------------------------------------

void frmOptions::EditGridCell(FlexGrid* grid, CoolBox* box)
{
    // The cell keeps its text until Enter is pressed in the box. The box does not remember which
    // cell it was opened for; StoreGridCell writes to the row and column that are current at that
    // moment.
    box->SetBackColor(gFieldColor);
    box->SetText(grid->TextMatrix(grid->Row(), grid->Col()));
    box->show();
    box->SetFocus();
}

// Enter alone stores; other keys pass through to the box as typing. Service codes are stored in
// capitals through upper, while the split grid keeps its doctors as typed. A current row outside
// the data rows, such as the header, stores nothing, but the box is still closed and the grid gets
// the focus back.
void frmOptions::StoreGridCell(FlexGrid* grid, CoolBox* box, bool upper, short& KeyAscii)
{
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    const QString text = upper ? box->Text().toUpper() : box->Text();
    const int row = grid->Row(), col = grid->Col();
    if (row >= 1 && row < grid->Rows()) {
        grid->SetTextMatrix(row, col, text);
        // A row names one target: a technical or a professional rule.
        if (grid == flexsplit && !text.isEmpty()) {
            // A doctor entered in column 2 empties column 1, and the reverse. An empty entry
            // clears only its own cell, and column 0, the doctor the rule is for, affects neither.
            if (col == 2)
                grid->SetTextMatrix(row, 1, QString());
            else if (col == 1)
                grid->SetTextMatrix(row, 2, QString());
        }
    }
    box->hide();
    box->SetText(QString());
    grid->setFocus();
}

void frmOptions::AddGridRow(FlexGrid* grid)
{
    // The new blank row becomes the current one and the grid takes the focus, so the next key
    // opens the editor on it. The current column is not set here.
    grid->SetRows(grid->Rows() + 1);
    grid->SetRow(grid->Rows() - 1);
    grid->setFocus();
}

// Copies each lower row up by one and then cuts the last. With rows 1 to 4, deleting row 2 copies
// 3 into 2 and 4 into 3 and drops row 4. The header in row 0 is refused. The same row number stays
// current, so the next entry is selected, or the new last row when the last was deleted; with only
// the header left nothing is selected.
void frmOptions::DeleteGridRow(FlexGrid* grid)
{
    const int row = grid->Row();
    if (row < 1 || row >= grid->Rows())
        return;
    for (int r = row; r < grid->Rows() - 1; ++r)
        for (int c = 0; c < grid->Cols(); ++c)
            grid->SetTextMatrix(r, c, grid->TextMatrix(r + 1, c));
    grid->SetRows(grid->Rows() - 1);
    if (grid->Rows() > 1)
        grid->SetRow(std::min(row, grid->Rows() - 1));
}

// Any key on a data row opens the editor. The key itself is used up, so its character does not
// appear in the box.
void frmOptions::flexsplit_KeyPress(short& KeyAscii)
{
    if (flexsplit->Row() < 1)
        return;
    KeyAscii = 0;
    EditGridCell(flexsplit, txtentry);
}

void frmOptions::txtentry_KeyPress(short& KeyAscii)
{
    StoreGridCell(flexsplit, txtentry, false, KeyAscii);
}

void frmOptions::cmdAdd_Click()
{
    AddGridRow(flexsplit);
}

void frmOptions::cmdDelete_Click()
{
    DeleteGridRow(flexsplit);
}

void frmOptions::flexbag_KeyPress(short& KeyAscii)
{
    if (flexbag->Row() < 1)
        return;
    KeyAscii = 0;
    EditGridCell(flexbag, txtBentry);
}

void frmOptions::txtBentry_KeyPress(short& KeyAscii)
{
    StoreGridCell(flexbag, txtBentry, true, KeyAscii);
}

void frmOptions::cmdBAdd_Click()
{
    AddGridRow(flexbag);
}

void frmOptions::cmdBDel_Click()
{
    DeleteGridRow(flexbag);
}

// Enter is needed here, unlike in the other two grids, where any key starts editing.
void frmOptions::FlexSimple_KeyPress(short& KeyAscii)
{
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    FlexSimple_DblClick();
}

void frmOptions::FlexSimple_DblClick()
{
    if (FlexSimple->Row() < 1)
        return;
    // Opens empty and not with the present count, so pressing Enter straight away stores 1, as
    // txtSimple_KeyPress does for empty text.
    txtSimple->SetText(QString());
    txtSimple->SetFocus();
}

// On Enter, empty text stores "1" and a text of digits is stored as typed. Anything else, such as
// "2x", changes no cell: the box is emptied and keeps the focus for another try, while the
// accepted cases hand it back to the grid.
void frmOptions::txtSimple_KeyPress(short& KeyAscii)
{
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    const QString text = txtSimple->Text();
    const int row = FlexSimple->Row();
    if (text.isEmpty()) {
        if (row >= 1)
            FlexSimple->SetTextMatrix(row, 1, QStringLiteral("1"));
    } else if (IsAllDigits(text)) {
        if (row >= 1)
            FlexSimple->SetTextMatrix(row, 1, text);
        txtSimple->SetText(QString());
    } else {
        txtSimple->SetText(QString());
        return;
    }
    FlexSimple->setFocus();
}

// --- LoadOptions and SaveOptions --------------------------------------------------------------------

void frmOptions::LoadOptions()
{
    const QString G = QStringLiteral("General"), O = QStringLiteral("Options");
    // Settings in one step share its fate: an exception part way through skips the rest of that
    // step too, and the controls concerned keep what they held. Settings that should survive each
    // other's failure belong in separate steps.
    Step([&] {
        LoadCheck(chkSkipDymo, O, QStringLiteral("SkipDymoSoftware"));
        // Asked for with kAbsent, so a name stored as empty text does empty the box, while a
        // missing key leaves it alone.
        const QString dymo = Get(G, QStringLiteral("BackupDymoPrinter"), kAbsent);
        if (dymo != kAbsent)
            txtBackupDymo->SetText(dymo);
        const QString font = Option(QStringLiteral("BackupDymoFont"), kAbsent);
        if (font != kAbsent)
            txtBackupDymoFont->SetText(font);
        const QString name = Get(G, QStringLiteral("NameLabelSize"), kAbsent);
        if (name != kAbsent)
            txtNameLabelFont->SetText(name);
    });
    Step([&] {
        LoadCheck(chkAccToPlacer, O, QStringLiteral("AccToPlacer"));
        ApplyPlacerRule();
    });
    Step([&] {
        LoadCheck(chkClearPat, O, QStringLiteral("ClearPat"));
        LoadCheck(chkClearClaim, O, QStringLiteral("ClearClaim"));
        LoadCheck(chkOVApp, O, QStringLiteral("OVApp"));
    });
    Step([&] {
        const QString claim = Option(QStringLiteral("DefClaim"));
        if (!claim.isEmpty())
            txtDefClaim->SetText(claim);
    });
    Step([&] {
        // A missing key counts as "A". Stored text that matches none of the three captions leaves
        // the selection unchanged.
        const QString suffix = Option(QStringLiteral("DefaultClaimSuffix"), QStringLiteral("A"));
        for (int i = 0; i < 3; ++i)
            if (optSuffix[i].text() == suffix)
                optSuffix[i].setChecked(true);
    });
    Step([&] {
        if (Switch(QStringLiteral("EnableBag"))) {
            lblBagPrint->show();
            lstBagPrint->show();
        }
        LoadCheck(chkBandC, O, QStringLiteral("OptBandC"));
    });
    Step([&] {
        // Leaves this step alone; the return is from the lambda, and loading goes on with the next
        // one. The boxes then stay hidden and unloaded, which is why SaveOptions tests the same
        // switch before storing them.
        if (!Switch(QStringLiteral("AutoInvoicePrinting")))
            return;
        for (QWidget* w : std::initializer_list<QWidget*>{lblHL7Inv, lblHL7Rec, &chkHL7Inv[0], &chkHL7Inv[1],
                                                          chkHL7Paid, &chkHL7Rec[0], &chkHL7Rec[1], lblInvDoc,
                                                          lstInvDoc})
            w->show();
        LoadCheck(&chkHL7Inv[0], O, QStringLiteral("HL7Inv0"));
        LoadCheck(&chkHL7Inv[1], O, QStringLiteral("HL7Inv1"));
        LoadCheck(chkHL7Paid, O, QStringLiteral("HL7Paid"));
        LoadCheck(&chkHL7Rec[0], O, QStringLiteral("HL7Rec0"));
        LoadCheck(&chkHL7Rec[1], O, QStringLiteral("HL7Rec1"));
    });
    Step([&] {
        if (Switch(QStringLiteral("BatchInvoice"))) {
            lblTrdInv->show();
            lstTrdInv->show();
        }
        // A change of button runs optBag_Click through its toggled signal, which shows or hides
        // the copies grid. When the button is already checked no signal comes, and the grid is
        // already in the right state.
        optBag[BagTypeIndex(Option(QStringLiteral("BagType")))].setChecked(true);
    });
    Step([&] {
        LoadCheck(chkPatList, O, QStringLiteral("PatList"));
        if (Switch(QStringLiteral("MasPCNoDoc")))
            chkPCNoDoc->show();
        LoadCheck(chkPCNoDoc, O, QStringLiteral("OptPCnoDoc"));
    });
    Step([&] { FillPrinterList(lstBagPrint, PrinterDeviceNames(), Option(QStringLiteral("BagPrinter"))); });
    Step([&] {
        QStringList doctors;
        // The doctors are read once, in a single forward pass, and the list fills both boxes. If
        // the query fails, neither box is filled.
        auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID from Doctors"), dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            doctors.append(rs->Fields(0).toString());
        rs->Close();
        // The key names are easily confused: LastInvDoc belongs to the default invoice doctor and
        // InvDoc to the third party one. SaveOptions uses the same pairs.
        FillPrinterList(lstInvDoc, doctors, Get(G, QStringLiteral("LastInvDoc")));
        FillPrinterList(lstTrdInv, doctors, Get(G, QStringLiteral("InvDoc")));
    });
    Step([&] {
        // Boxes are numbered from 1 and the array from 0. setChecked sends no clicked signal, so
        // the stored values go in as they are, without the link between 13 and 18 changing one of
        // them.
        for (int n = 1; n <= kOptionCount; ++n)
            chkOptions[n].setChecked(gOptions[n - 1]);
    });
    Step([&] {
        txtPlacerPre->SetText(Option(QStringLiteral("PrefixPlacer")));
        // The prefix is an ordinary setting, but the next number comes from the database. With no
        // open database, or no base stored there, the box keeps its text.
        if (gMainDb)
            if (const std::optional<QString> base = ReadPlacerBase(*gMainDb))
                txtNextPlacer->SetText(*base);
    });
    Step([&] {
        const std::array<QString, 26> copies = ReadSimpleCopies();
        for (int i = 0; i < 26; ++i)
            FlexSimple->SetTextMatrix(i + 1, 1, copies[i]);
    });
    Step([&] {
        txtNextID->SetText(QString::number(gNextIDUnder));
        txtInvoice->setPlainText(MessageToBox(gInvoiceMessage));
        txtReferral->setPlainText(MessageToBox(gReferralFormMessage));
        txtReceipt->setPlainText(MessageToBox(gReceiptMessage));
    });
    Step([&] {
        SelectIndex(optPrintInvoice, gPrintInvoiceMode);
        // Called directly because SelectIndex causes no signal when the button was already checked
        // or the stored mode has no button; the two custom boxes have to match the selection
        // either way.
        optPrintInvoice_Click(Selected(optPrintInvoice));
        LoadCheck(&chkInvoice[0], O, QStringLiteral("InvPrint0"));
        LoadCheck(&chkInvoice[1], O, QStringLiteral("InvPrint1"));
        SelectIndex(optPrintReceipt, gPrintReceiptMode);
        optPrintReceipt_Click(Selected(optPrintReceipt));
        LoadCheck(&chkReceipt[0], O, QStringLiteral("RecPrint0"));
        LoadCheck(&chkReceipt[1], O, QStringLiteral("RecPrint1"));
    });
    Step([&] {
        // As with the print modes, the handler is called directly after the selection, so the
        // centring box is right even when the button did not change.
        SelectIndex(optPrintLabelEnvelope, gAddressLabelType);
        optPrintLabelEnvelope_Click(Selected(optPrintLabelEnvelope));
        SelectIndex(optPrintLabelChart, LabelType);
        txtLabelCount->SetText(QString::number(LabelCount));
        for (int n = 1; n <= kChartLabelOptionCount; ++n)
            chkOptionsChartLabel[n].setChecked(gChartLabelOptions[n - 1]);
        txtPrinterPort->SetText(gPrinterPort);
        txtWideOn->SetText(gWideOn);
        txtWideOff->SetText(gWideOff);
        txtBoldOn->SetText(gBoldOn);
        txtBoldOff->SetText(gBoldOff);
        txtdbPath->SetText(gDbPath);
        txtdbPPath->SetText(gDbPPath);
    });
    Step([&] {
        const bool on = gOver70AutoCodes == QLatin1String("1");
        chkAutoCodes->setChecked(on);
        txtAutoCodes->SetText(on ? gOver70Codes : QString());
        // Read afresh from the settings into the global, while the switch and the codes above are
        // taken from globals as they stand.
        gOver70Prompt = Get(QStringLiteral("Corvantile"), QStringLiteral("O70P"), QStringLiteral("0"));
        chkAutoPrompt->setChecked(gOver70Prompt == QLatin1String("1"));
    });
    Step([&] {
        // Cut back to the header first, because loading runs again on a later activation and would
        // otherwise add the same rules a second time.
        flexsplit->SetRows(1);
        for (const SplitRow& r : ReadSplitRows()) {
            flexsplit->SetRows(flexsplit->Rows() + 1);
            const int row = flexsplit->Rows() - 1;
            flexsplit->SetTextMatrix(row, 0, r.forDoctor);
            flexsplit->SetTextMatrix(row, 1, r.techDoctor);
            flexsplit->SetTextMatrix(row, 2, r.proDoctor);
            CheckSplitRule(r.forDoctor, r.techDoctor, r.proDoctor);
        }
        if (flexsplit->Rows() > 1)
            flexsplit->SetRow(1);
    });
    Step([&] {
        // The same reset as for the split grid: only the header stays before the codes are added,
        // one row each.
        flexbag->SetRows(1);
        flexbag->SetTextMatrix(0, 0, QStringLiteral("Source Code"));
        for (const QString& code : ReadBagCodes()) {
            flexbag->SetRows(flexbag->Rows() + 1);
            flexbag->SetTextMatrix(flexbag->Rows() - 1, 0, code);
        }
        if (flexbag->Rows() > 1)
            flexbag->SetRow(1);
    });
    Step([&] {
        if (!Switch(QStringLiteral("ChooseDYMO")))
            return;
        txtDYMO->Clear();
        txtDYMO->SetText(QString());
        txtDYMO->show();
        const QStringList found = LabelSoftwarePrinters(PrinterDeviceNames());
        for (const QString& p : found)
            txtDYMO->AddItem(p);
        if (!found.isEmpty())
            txtDYMO->SelectItem(0);
    });
}

// Values with a global are copied into it here and stored by SaveAllSettings near the end, while
// keys without one are written at once by Put. A new step that sets a global must therefore come
// before SaveAllSettings, or its change is not part of this save.
void frmOptions::SaveOptions()
{
    const QString G = QStringLiteral("General"), O = QStringLiteral("Options");
    // Emptied first, so that if the split step fails cmdSave_Click does not repeat the message of
    // an earlier save.
    m_dropped.clear();
    Step([&] {
        for (int n = 1; n <= kOptionCount; ++n)
            gOptions[n - 1] = chkOptions[n].isChecked();
    });
    Step([&] { gNextIDUnder = NextIdUnderFromText(txtNextID->Text()); });
    Step([&] {
        gInvoiceMessage = MessageFromBox(txtInvoice->toPlainText());
        gReferralFormMessage = MessageFromBox(txtReferral->toPlainText());
        gReceiptMessage = MessageFromBox(txtReceipt->toPlainText());
    });
    Step([&] {
        Put(G, QStringLiteral("BackupDymoPrinter"), txtBackupDymo->Text());
        Put(O, QStringLiteral("SkipDymoSoftware"), Flag(chkSkipDymo));
    });
    Step([&] {
        // Text that gives no number writes nothing, and the size stored before stays in force.
        if (const std::optional<long> font = BackupDymoFontFromText(txtBackupDymoFont->Text()))
            Put(O, QStringLiteral("BackupDymoFont"), QString::number(*font));
    });
    Step([&] {
        Put(O, QStringLiteral("DefClaim"), txtDefClaim->Text());
        Put(O, QStringLiteral("BagPrinter"), lstBagPrint->Text());
        Put(G, QStringLiteral("LastInvDoc"), lstInvDoc->Text());
        Put(G, QStringLiteral("InvDoc"), lstTrdInv->Text());
        Put(O, QStringLiteral("PrefixPlacer"), txtPlacerPre->Text());
    });
    Step([&] {
        Put(O, QStringLiteral("ClearPat"), Flag(chkClearPat));
        Put(O, QStringLiteral("ClearClaim"), Flag(chkClearClaim));
        Put(O, QStringLiteral("PatList"), Flag(chkPatList));
        Put(O, QStringLiteral("OptPCnoDoc"), Flag(chkPCNoDoc));
        Put(O, QStringLiteral("OptBandC"), Flag(chkBandC));
        Put(O, QStringLiteral("OVApp"), Flag(chkOVApp));
    });
    Step([&] {
        const int suffix = Selected(optSuffix);
        // With no suffix selected the stored one is kept. The caption itself is stored, "A", "B"
        // or "C", which is what LoadOptions compares with.
        if (suffix >= 0)
            Put(O, QStringLiteral("DefaultClaimSuffix"), optSuffix[suffix].text());
    });
    Step([&] {
        const int bag = Selected(optBag);
        if (bag >= 0)
            Put(O, QStringLiteral("BagType"), QString::number(bag));
    });
    try {
        // A missing database is raised as an error inside the try, so it is reported the same way
        // as a failed write. Either way the rest of the options are still saved afterwards.
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."));
        WritePlacerBase(*gMainDb, txtNextPlacer->Text());
    } catch (const std::exception& e) {
        // The base is shared by every workstation: a failure must be seen.
        ReportError(e, QStringLiteral("Options: next Placer ID"));
    }
    Step([&] {
        Put(O, QStringLiteral("AccToPlacer"), Flag(chkAccToPlacer));
        // Not loaded while the switch is off: storing the boxes would
        // replace the choices made earlier.
        if (Switch(QStringLiteral("AutoInvoicePrinting"))) {
            Put(O, QStringLiteral("HL7Inv0"), Flag(&chkHL7Inv[0]));
            Put(O, QStringLiteral("HL7Inv1"), Flag(&chkHL7Inv[1]));
            Put(O, QStringLiteral("HL7Paid"), Flag(chkHL7Paid));
            Put(O, QStringLiteral("HL7Rec0"), Flag(&chkHL7Rec[0]));
            Put(O, QStringLiteral("HL7Rec1"), Flag(&chkHL7Rec[1]));
        }
    });
    Step([&] {
        std::array<QString, 26> copies;
        for (int i = 0; i < 26; ++i)
            copies[i] = FlexSimple->TextMatrix(i + 1, 1);
        WriteSimpleCopies(copies);
    });
    Step([&] {
        QList<SplitRow> rows;
        // The header in row 0 is not a rule, so the rows start at 1. The rules that were not
        // accepted come back in m_dropped, which cmdSave_Click turns into a message.
        for (int r = 1; r < flexsplit->Rows(); ++r)
            rows.append({flexsplit->TextMatrix(r, 0), flexsplit->TextMatrix(r, 1), flexsplit->TextMatrix(r, 2)});
        m_dropped = WriteSplitRules(rows);
    });
    Step([&] {
        QStringList codes;
        for (int r = 1; r < flexbag->Rows(); ++r)
            codes.append(flexbag->TextMatrix(r, 0));
        WriteBagCodes(codes);
    });
    Step([&] {
        // A mode is replaced only when a button is checked; storing the -1 of an empty selection
        // would leave a number that matches no button.
        if (const int mode = Selected(optPrintInvoice); mode >= 0)
            gPrintInvoiceMode = mode;
        Put(O, QStringLiteral("InvPrint0"), Flag(&chkInvoice[0]));
        Put(O, QStringLiteral("InvPrint1"), Flag(&chkInvoice[1]));
        if (const int mode = Selected(optPrintReceipt); mode >= 0)
            gPrintReceiptMode = mode;
        Put(O, QStringLiteral("RecPrint0"), Flag(&chkReceipt[0]));
        Put(O, QStringLiteral("RecPrint1"), Flag(&chkReceipt[1]));
    });
    Step([&] {
        if (const int type = Selected(optPrintLabelEnvelope); type >= 0)
            gAddressLabelType = type;
        if (const int type = Selected(optPrintLabelChart); type >= 0)
            LabelType = type;
        LabelCount = LabelCountFromText(txtLabelCount->Text());
    });
    Step([&] {
        for (int n = 1; n <= kChartLabelOptionCount; ++n)
            gChartLabelOptions[n - 1] = chkOptionsChartLabel[n].isChecked();
        gPrinterPort = txtPrinterPort->Text();
        gWideOn = txtWideOn->Text();
        gWideOff = txtWideOff->Text();
        gBoldOn = txtBoldOn->Text();
        gBoldOff = txtBoldOff->Text();
        gDbPath = txtdbPath->Text();
        gDbPPath = txtdbPPath->Text();
    });
    Step([&] {
        const QString C = QStringLiteral("Corvantile");
        Put(C, QStringLiteral("O70"), Flag(chkAutoCodes));
        Put(C, QStringLiteral("O70C"), txtAutoCodes->Text());
        Put(C, QStringLiteral("O70P"), Flag(chkAutoPrompt));
        // Read back after writing, so the globals hold what the settings now contain before
        // SaveAllSettings runs.
        gOver70AutoCodes = Get(C, QStringLiteral("O70"), QStringLiteral("0"));
        gOver70Codes = Get(C, QStringLiteral("O70C"), QString());
        gOver70Prompt = Get(C, QStringLiteral("O70P"), QStringLiteral("0"));
    });
    Step([&] { SaveAllSettings(); });
    Step([&] {
        if (Switch(QStringLiteral("ChooseDYMO")))
            SaveSetting(QStringLiteral("DYMO"), QStringLiteral("Settings"), QStringLiteral("CurrentPrinter"),
                        txtDYMO->Text());
    });
    Step([&] { Put(G, QStringLiteral("NameLabelSize"), txtNameLabelFont->Text()); });
}

// The one check that can stop a save. It runs before anything is written, so a refused number
// leaves every setting as it was and the window open for correction.
bool frmOptions::ValidateOptions()
{
    if (IsValidNextPlacer(txtNextPlacer->Text()))
        return true;
    MsgBox(QStringLiteral("Please Enter a valid number for next Placer ID"), vbExclamation, ProductName());
    return false;
}

void frmOptions::cmdSave_Click()
{
    if (!ValidateOptions())
        return;
    SaveOptions();
    // The options are already stored when this message appears; it tells the user which split
    // rules were left out, and the window is hidden once it is answered.
    if (const QString dropped = DroppedSplitRulesMessage(m_dropped); !dropped.isEmpty())
        MsgBox(dropped, vbExclamation, QStringLiteral("Claim Split"));
    Hide();
}

void frmOptions::cmdCancel_Click()
{
    // Nothing is written. The edits stay in the hidden controls until the next activation loads
    // the stored values over them.
    Hide();
}

void ShowOptions()
{
    // Modal, so the caller waits until Save or Cancel hides the window.
    FormInstance<frmOptions>().Show(vbModal);
}
