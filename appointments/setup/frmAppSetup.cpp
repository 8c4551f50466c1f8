/*
 * Builds the appointment setup dialog with its five tab pages, fills it from gAppBookSettings and
 * the database, and carries edits back. The constructor creates the controls; Form_Load fills them
 * and sets m_loaded last, and until then LoadTemplate does nothing. Option handlers write straight
 * into gAppBookSettings, while template edits go to apptemplates at once and the list is then read
 * again. The current rows of the doctor and day lists choose the template. A hidden gridTemplate
 * stands for an empty template, and the edit handlers test for that before they use its rows.
 */
#include "appointments/setup/frmAppSetup.h"

#include "appointments/details/AppDetailsInput.h"
#include "appointments/details/frmAppTimeSlots.h"
#include "appointments/details/modApp.h"
#include "appointments/setup/TemplateRules.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/db/Dao.h"
#include "platform/db/ImmediateTrans.h"

#include <QFocusEvent>
#include <QLocale>

namespace {

constexpr int kAppSetupWidth = 8535, kAppSetupHeight = 5790;
// In twips, as are the other sizes here. A page has to fit the tab strip, which the constructor
// makes 8535 - 240 = 8295 wide and 5790 - 840 = 4950 high.
constexpr int kPageWidth = 8175, kPageHeight = 4650;
constexpr int kTemplateWidth = 3600;

// Template list columns.
enum TemplateColumn : int { colKey = 0, colTime, colStart, colEnd, colSlot, colSwatch, colName, kTemplateColumns };

QRadioButton* AddOption(QWidget* parent, const char* caption, int top)
{
    auto* option = new QRadioButton(QString::fromLatin1(caption), parent);
    MoveTwips(option, 240, top, 3000, 255);
    return option;
}

QLabel* AddHeading(QWidget* parent, const char* caption, int left, int top, int width)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    MoveTwips(label, left, top, width, 255);
    return label;
}

QFrame* AddLine(QWidget* parent, int left, int top, int width)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    MoveTwips(line, left, top, width, 15);
    return line;
}

void SetBold(QLabel* label, bool bold)
{
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

// The selection runs from Col to ColSel, so the start is set to column 0 first and the end to the
// last column after it.
void WholeRow(FlexGrid* grid)
{
    grid->SetCol(0);
    grid->SetColSel(grid->Cols() - 1);
}

// The statement with its values, as a report shows it.
QString Shown(const QString& sql, const QVariantList& values)
{
    // For display only: the statement itself runs with bound values. Just the text values get
    // quotes, so a doctor key shows as '(d)' and a time as 540.
    QStringList texts;
    for (const QVariant& v : values)
        texts << (v.typeId() == QMetaType::QString ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'')
                                                   : v.toString());
    return sql + QStringLiteral("\r\n") + texts.join(QStringLiteral(", "));
}

}  // namespace

frmAppSetup::frmAppSetup(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppSetup"));
    SetBorderStyle(vbBSNone);
    Move(2640, 2340, kAppSetupWidth, kAppSetupHeight);
    tabSetup.Move(120, 120, kAppSetupWidth - 240, kAppSetupHeight - 840);
    const char* captions[] = {"&Appearance", "&Templates", " Default Print", "&Printing", "Time Sl&ots"};
    // Page i of the strip and fra[i] share one index, which Form_Load and tabSetup_Click rely on
    // to enable the current page. The captions must therefore stay in the order of the tab
    // constants used below.
    for (int i = 0; i < 5; ++i) {
        QWidget* page = tabSetup.AddTab(QString::fromLatin1(captions[i]));
        fra[size_t(i)] = new QWidget(page);
        fra[size_t(i)]->setObjectName(QStringLiteral("fra"));
        fra[size_t(i)]->setProperty("Index", i);
        MoveTwips(fra[size_t(i)], 0, 0, kPageWidth, kPageHeight);
    }
    BuildAppearance(fra[tabAppearance]);
    BuildTemplates(fra[tabTemplates]);
    BuildColumns(fra[tabDefaultPrint]);
    BuildPrinting(fra[tabPrinting]);
    BuildTimeSlots(fra[tabTimeSlots]);

    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    cmdClose.setAutoDefault(false);
    MoveTwips(&cmdClose, kAppSetupWidth - 1215, kAppSetupHeight - 600, 1095, 375);
    SetCancelButton(&cmdClose);
    connect(&cmdClose, &QPushButton::clicked, this, &frmAppSetup::cmdClose_Click);
    // Connected after all pages are built, because the handler goes through fra and sets the focus
    // to grids on those pages.
    connect(&tabSetup, &TabStrip::Click, this, &frmAppSetup::tabSetup_Click);
}

frmAppSetup::~frmAppSetup() = default;

void frmAppSetup::BuildAppearance(QWidget* page)
{
    // Each group its own parent, so its buttons exclude only each other.
    auto* fraOpt = new QWidget(page);
    fraOpt->setObjectName(QStringLiteral("fraOpt"));
    MoveTwips(fraOpt, 240, 240, 3600, 1095);
    lblDaily = AddHeading(fraOpt, "Daily View:", 0, 0, 3000);
    optDailyCalendar[0] = AddOption(fraOpt, "No calendar", 300);
    optDailyCalendar[1] = AddOption(fraOpt, "Show calendar on right side", 600);

    auto* fraOptWeek = new QWidget(page);
    fraOptWeek->setObjectName(QStringLiteral("fraOptWeek"));
    MoveTwips(fraOptWeek, 240, 1500, 3600, 1095);
    lblWeek = AddHeading(fraOptWeek, "Weekly View:", 0, 0, 3000);
    optWeek[0] = AddOption(fraOptWeek, "Show 5 days (Monday to Friday)", 300);
    optWeek[1] = AddOption(fraOptWeek, "Show 7 days", 600);

    auto* fraTimeSlots = new QWidget(page);
    fraTimeSlots->setObjectName(QStringLiteral("fraTimeSlots"));
    MoveTwips(fraTimeSlots, 4200, 240, 3600, 2200);
    lblTS = AddHeading(fraTimeSlots, "Appointment Book Time slots:", 0, 0, 3400);
    const char* slots[] = {"5 minutes", "10 minutes", "15 minutes", "20 minutes", "30 minutes", "1 hour"};
    for (int i = 0; i < 6; ++i)
        optTimeSlots[size_t(i)] = AddOption(fraTimeSlots, slots[i], 300 + 300 * i);

    ConnectOptions(optDailyCalendar.data(), int(optDailyCalendar.size()), &frmAppSetup::optDailyCalendar_Click);
    ConnectOptions(optWeek.data(), int(optWeek.size()), &frmAppSetup::optWeek_Click);
    ConnectOptions(optTimeSlots.data(), int(optTimeSlots.size()), &frmAppSetup::optTimeSlots_Click);
}

// A change of choice fires toggled twice, for the button going off and for the one coming on; the
// test on "on" runs the handler just for the new choice. The signal also fires when code checks a
// button, so the handlers run during Form_Load and store back the value just read.
void frmAppSetup::ConnectOptions(QRadioButton* const* options, int count, void (frmAppSetup::*handler)(int))
{
    for (int i = 0; i < count; ++i)
        connect(options[i], &QRadioButton::toggled, this, [this, handler, i](bool on) {
            if (on)
                (this->*handler)(i);
        });
}

void frmAppSetup::BuildPrinting(QWidget* page)
{
    lblLineHeight = new QLabel(QStringLiteral("Line Height"), page);
    lblLineHeight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MoveTwips(lblLineHeight, 240, 330, 1800, 255);
    txtLineHeight = new CoolBox(page, QStringLiteral("txtLineHeight"));
    txtLineHeight->Move(2160, 300, 720, 315);
    txtLineHeight->SetMaxLength(5);
    lblLineHeight->setBuddy(txtLineHeight->textBox());

    lblSort = new QLabel(QStringLiteral("Sort Appointments by"), page);
    lblSort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MoveTwips(lblSort, 240, 810, 1800, 255);
    auto* fraSort = new QWidget(page);
    fraSort->setObjectName(QStringLiteral("fraSort"));
    // Wide enough for its options, which stand 240 twips in.
    MoveTwips(fraSort, 1920, 780, 3240, 600);
    optSort[0] = AddOption(fraSort, "Appointment Time", 0);
    optSort[1] = AddOption(fraSort, "Patient Name", 300);

    chkAppPrintColor = new QCheckBox(QStringLiteral("Print in color"), page);
    chkAppPrintColor->setObjectName(QStringLiteral("chkAppPrintColor"));
    MoveTwips(chkAppPrintColor, 2160, 1560, 3600, 255);
    chkAppPrintOptions = new QCheckBox(QStringLiteral("Show advanced options when printing"), page);
    chkAppPrintOptions->setObjectName(QStringLiteral("chkAppPrintOptions"));
    MoveTwips(chkAppPrintOptions, 2160, 1890, 3600, 255);

    ConnectOptions(optSort.data(), int(optSort.size()), &frmAppSetup::optSort_Click);
    connect(chkAppPrintColor, &QCheckBox::toggled, this, &frmAppSetup::chkAppPrintColor_Click);
    connect(chkAppPrintOptions, &QCheckBox::toggled, this, &frmAppSetup::chkAppPrintOptions_Click);
    connect(txtLineHeight, &CoolBox::Change, this, &frmAppSetup::txtLineHeight_Change);
    connect(txtLineHeight, &CoolBox::LostFocus, this, &frmAppSetup::txtLineHeight_Change);
}

void frmAppSetup::BuildTemplates(QWidget* page)
{
    lblDoctor = new QLabel(QStringLiteral("&Doctor"), page);
    MoveTwips(lblDoctor, 120, 120, 2000, 255);
    Line4 = AddLine(page, 120, 390, 2640);
    gridTemplateDoctors = new FlexGrid(page, QStringLiteral("gridTemplateDoctors"));
    gridTemplateDoctors->Move(120, 480, 2640, 3480);
    lblDoctor->setBuddy(gridTemplateDoctors);

    lblDay = new QLabel(QStringLiteral("Da&y"), page);
    MoveTwips(lblDay, 2880, 120, 1440, 255);
    Line5 = AddLine(page, 2880, 390, 1440);
    gridTemplateDays = new FlexGrid(page, QStringLiteral("gridTemplateDays"));
    // Eight rows of 300 twips, for the default and the seven days, plus 480 make 2880. Form_Load
    // switches this grid's scroll bars off, so all rows must fit the height.
    gridTemplateDays->Move(2880, 480, 1440, 8 * 300 + 420 + 60);
    lblDay->setBuddy(gridTemplateDays);

    lblTemplate = new QLabel(QStringLiteral("&Template"), page);
    MoveTwips(lblTemplate, 4440, 120, 2000, 255);
    LineTemplate = AddLine(page, 4440, 390, kTemplateWidth);
    gridTemplate = new FlexGrid(page, QStringLiteral("gridTemplate"));
    gridTemplate->Move(4440, 480, kTemplateWidth, 3480);
    lblTemplate->setBuddy(gridTemplate);
    lblNoTemplate = new QLabel(page);
    lblNoTemplate->setObjectName(QStringLiteral("lblNoTemplate"));
    lblNoTemplate->setAlignment(Qt::AlignCenter);
    MoveTwips(lblNoTemplate, 4440, 1800, kTemplateWidth, 255);

    cmdTemplateInsert = new QPushButton(QStringLiteral("&Insert"), page);
    cmdTemplateInsert->setObjectName(QStringLiteral("cmdTemplateInsert"));
    MoveTwips(cmdTemplateInsert, 4440, 4080, 1095, 375);
    cmdTemplateDelete = new QPushButton(QStringLiteral("D&elete"), page);
    cmdTemplateDelete->setObjectName(QStringLiteral("cmdTemplateDelete"));
    MoveTwips(cmdTemplateDelete, 5640, 4080, 1095, 375);
    for (QPushButton* b : {cmdTemplateInsert, cmdTemplateDelete})
        b->setAutoDefault(false);

    connect(cmdTemplateInsert, &QPushButton::clicked, this, &frmAppSetup::cmdTemplateInsert_Click);
    connect(cmdTemplateDelete, &QPushButton::clicked, this, &frmAppSetup::cmdTemplateDelete_Click);
    // One pick can raise both Click and RowColChange and so load the template twice. That does no
    // harm, because LoadTemplate clears the grid and builds it anew on each run.
    for (FlexGrid* list : {gridTemplateDoctors, gridTemplateDays}) {
        connect(list, &FlexGrid::Click, this, &frmAppSetup::LoadTemplate);
        connect(list, &FlexGrid::RowColChange, this, &frmAppSetup::LoadTemplate);
        // Keeps the selection one whole row: a selection dragged over several rows collapses to
        // the row it ends on, and the columns are stretched from 0 to the last. The FixedRows test
        // keeps the heading from becoming the current row, and the tests before the setters let
        // the handler come to rest once the selection has its shape.
        connect(list, &FlexGrid::SelChange, this, [list] {
            if (list->RowSel() != list->Row() && list->RowSel() >= list->FixedRows())
                list->SetRow(list->RowSel());
            if (list->ColSel() != list->Cols() - 1 || list->Col() != 0)
                WholeRow(list);
        });
        list->installEventFilter(this);
    }
    // KeyAscii is a reference, and setting it to 0 uses up the key. Enter walks from the doctors
    // to the days and from there to the template.
    connect(gridTemplateDoctors, &FlexGrid::KeyPress, this, [this](short& KeyAscii) {
        if (KeyAscii != vbKeyReturn)
            return;
        KeyAscii = 0;
        gridTemplateDays->setFocus();
    });
    connect(gridTemplateDays, &FlexGrid::KeyPress, this, [this](short& KeyAscii) {
        if (KeyAscii != vbKeyReturn)
            return;
        KeyAscii = 0;
        // An empty template has its grid hidden, and the focus then stays on the days.
        if (gridTemplate->isVisible())
            gridTemplate->setFocus();
    });
    connect(gridTemplate, &FlexGrid::KeyPress, this, &frmAppSetup::gridTemplate_KeyPress);
    connect(gridTemplate, &FlexGrid::DblClick, this, &frmAppSetup::gridTemplate_DblClick);
    // Keeps the cursor off the key and time columns, which hold plain numbers for the code.
    // Setting the column may enter a cell again, but then the test fails and the handler ends.
    connect(gridTemplate, &FlexGrid::EnterCell, this, [this] {
        if (gridTemplate->Col() < colStart)
            gridTemplate->SetCol(colStart);
    });
    gridTemplate->installEventFilter(this);
}

// --- loading and the frame ------------------------------------------------------------------

void frmAppSetup::Form_Load()
{
    SetupTimeSlotsLook();
    for (QWidget* frame : fra)
        SetWidgetBackColor(*frame, vbButtonFace);
    for (FlexGrid* list : {gridTemplateDoctors, gridTemplateDays, gridTemplate}) {
        list->SetRowHeightMin(300);
        list->setFocusPolicy(Qt::StrongFocus);
    }
    SetupGrid(gridTemplateDoctors, 3);
    gridTemplateDoctors->SetGridLines(0);
    SetGridColumn(gridTemplateDoctors, 0, QStringLiteral("ID"), 15, flexAlignLeftCenter);
    SetGridColumn(gridTemplateDoctors, 1, QStringLiteral("ID"), 600, flexAlignLeftCenter);
    SetGridColumn(gridTemplateDoctors, 2, QStringLiteral("Name"), 2640 - 615 - 300, flexAlignLeftCenter);
    FormatGridHeader(gridTemplateDoctors, false);
    SetupGrid(gridTemplateDays, 2);
    gridTemplateDays->SetGridLines(0);
    gridTemplateDays->SetScrollBars(0);
    // The heading, the "(Default)" row and seven days, which InitTemplateDays fills.
    gridTemplateDays->SetRows(9);
    SetGridColumn(gridTemplateDays, 0, QStringLiteral("ID"), 15, flexAlignLeftCenter);
    SetGridColumn(gridTemplateDays, 1, QStringLiteral("Day"), 1440 - 45, flexAlignCenterCenter);
    FormatGridHeader(gridTemplateDays, false);
    SetupGrid(gridTemplate, kTemplateColumns);
    gridTemplate->SetSelectionMode(flexSelectionFree);
    gridTemplate->SetHighLight(flexHighlightNever);
    gridTemplate->SetFocusRect(2);
    SetGridColumn(gridTemplate, colKey, QStringLiteral("ID"), 15, flexAlignLeftCenter);
    // The time in minutes and, in colSlot, the slot-type number are kept at zero width beside the
    // texts made from them. TemplateTime and PickTemplateSlotType read these columns, so no clock
    // text has to be parsed back.
    SetGridColumn(gridTemplate, colTime, QStringLiteral("Time"), 0, flexAlignLeftCenter);
    gridTemplate->SetColWidth(colTime, 0);
    SetGridColumn(gridTemplate, colStart, QStringLiteral("Start"), 810, flexAlignRightCenter);
    SetGridColumn(gridTemplate, colEnd, QStringLiteral("End"), 810, flexAlignRightCenter);
    SetGridColumn(gridTemplate, colSlot, QString(), 0, flexAlignLeftCenter);
    gridTemplate->SetColWidth(colSlot, 0);
    SetGridColumn(gridTemplate, colSwatch, QString(), 390, flexAlignLeftCenter);
    // The name takes what the other columns leave: 3600 - 15 - 1620 (Start and End at 810 each) -
    // 390 - 300 = 1275 twips.
    SetGridColumn(gridTemplate, colName, QStringLiteral("Slot Type"), kTemplateWidth - 15 - 1620 - 390 - 300,
                  flexAlignLeftCenter);
    FormatGridHeader(gridTemplate, false);
    SetupColumnsLook();
    lblNoTemplate->setText(QStringLiteral("(default template)"));
    // The book's own prints leave a shortened layout in memory: the list
    // starts from the stored one, so a Save never writes it short.
    LoadColumns();
    RefreshColumns();

    // A reference to the shared settings, not a copy: the handlers fired by the setChecked calls
    // below write to this same object.
    AppointmentSettings& s = gAppBookSettings;
    // The distance in minutes by which "+" and "-" move a band in MoveTemplateRow.
    m_step = AppSlotStep();
    optDailyCalendar[s.bDailyCalendar ? 1 : 0]->setChecked(true);
    optWeek[s.bSevenDayWeek ? 1 : 0]->setChecked(true);
    // A slot length or sort order outside the buttons selects none and is kept.
    if (s.iTimeSlot >= 0 && s.iTimeSlot < long(optTimeSlots.size()))
        optTimeSlots[size_t(s.iTimeSlot)]->setChecked(true);
    LoadTimeSlots();
    // Filling the two lists may raise their row events. LoadTemplate ignores them because m_loaded
    // is still false, so it never reads a key from a half-filled list.
    LoadDoctors();
    InitTemplateDays();
    // QString::number writes "." in any locale, the decimal point LineHeightFromText reads, so
    // 1.25 is shown and read back as 1.25.
    txtLineHeight->SetText(QString::number(s.dLineHeight));
    chkAppPrintColor->setChecked(s.bPrintColor);
    chkAppPrintOptions->setChecked(s.bPrintOptions);
    if (s.iAppSortOrder >= 0 && s.iAppSortOrder < long(optSort.size()))
        optSort[size_t(s.iAppSortOrder)]->setChecked(true);
    tabSetup.SetTab(tabAppearance);
    // A disabled page takes no focus and no access keys, so just the page in front answers the
    // keyboard.
    for (int i = 0; i < int(fra.size()); ++i)
        fra[size_t(i)]->setEnabled(i == tabSetup.Tab());
    // No template is chosen before the tab's first visit.
    gridTemplate->hide();
    LineTemplate->hide();
    // Set last, when both lists hold their keys; from here on LoadTemplate does its work.
    m_loaded = true;
}

// Puts the focus on the list of the tab in front when the window becomes active. On the templates
// tab it also makes the first choice, if no visit has made it yet.
void frmAppSetup::Form_Activate()
{
    if (tabSetup.Tab() == tabTemplates) {
        SelectFirstTemplate();
        if (gridTemplate->isVisible())
            gridTemplate->setFocus();
    } else if (tabSetup.Tab() == tabTimeSlots) {
        gridTimeSlots->setFocus();
    }
}

void frmAppSetup::tabSetup_Click(short)
{
    const int tab = tabSetup.Tab();
    for (int i = 0; i < int(fra.size()); ++i)
        fra[size_t(i)]->setEnabled(i == tab);
    try {
        if (tab == tabTemplates) {
            SelectFirstTemplate();
        } else if (tab == tabDefaultPrint) {
            // Reads the stored layout again on each visit, which replaces whatever gAppColumns
            // held in memory.
            LoadColumns();
            RefreshColumns();
            gridColumns->setFocus();
        } else if (tab == tabTimeSlots && gridTimeSlots->isVisible() && gridTimeSlots->isEnabled()) {
            gridTimeSlots->setFocus();
            gridTimeSlots_Click();
        }
    } catch (const AppError&) {
        // The tab shows as it can.
    }
}

void frmAppSetup::SelectFirstTemplate()
{
    // Only the first visit chooses: later ones keep the rows last chosen.
    if (gridTemplateDays->property("chosen").toBool())
        return;
    // The mark is a dynamic property on the day list. It is set before the work starts, so a first
    // visit that fails is not repeated on the next one.
    gridTemplateDays->setProperty("chosen", true);
    try {
        for (FlexGrid* list : {gridTemplateDoctors, gridTemplateDays}) {
            // Row 0 is the heading, so row 1 is "(Default)" in both lists.
            list->SetRow(1);
            WholeRow(list);
        }
        // Called directly, since a list whose current row already was 1 need not report a row
        // change.
        LoadTemplate();
    } catch (const AppError&) {
        // The tab shows as it can.
    }
}

void frmAppSetup::cmdClose_Click()
{
    // A pending slot-type edit is dropped, as its Cancel does.
    if (m_tsChanged)
        cmdTimeSlotCancel_Click();
    // The form is hidden and not unloaded, so its members keep their values after the click.
    Hide();
}

// Only watches: whatever the event, it goes on to Form::eventFilter, whose answer is returned. The
// label above a template list turns bold while that list has the focus, which works only for grids
// that installed this filter.
bool frmAppSetup::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblTimeSlotColor && e->type() == QEvent::MouseButtonDblClick)
        TimeSlotChanged();
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const bool in = e->type() == QEvent::FocusIn;
        if (watched == gridTemplateDoctors)
            SetBold(lblDoctor, in);
        else if (watched == gridTemplateDays)
            SetBold(lblDay, in);
        else if (watched == gridTemplate)
            SetBold(lblTemplate, in);
    }
    return Form::eventFilter(watched, e);
}

// --- the options ----------------------------------------------------------------------------

void frmAppSetup::optDailyCalendar_Click(int Index)
{
    gAppBookSettings.bDailyCalendar = Index == 1;
    bAppearanceChanged = true;
}

void frmAppSetup::optWeek_Click(int Index)
{
    gAppBookSettings.bSevenDayWeek = Index == 1;
    bAppearanceChanged = true;
}

void frmAppSetup::optTimeSlots_Click(int Index)
{
    // Stores the button's position and not the minutes: 0 for 5 minutes up to 5 for 1 hour.
    gAppBookSettings.iTimeSlot = Index;
    bTimeSlotsChanged = true;
}

void frmAppSetup::optSort_Click(int Index)
{
    gAppBookSettings.iAppSortOrder = Index;
}

void frmAppSetup::chkAppPrintColor_Click()
{
    gAppBookSettings.bPrintColor = chkAppPrintColor->isChecked();
}

void frmAppSetup::chkAppPrintOptions_Click()
{
    gAppBookSettings.bPrintOptions = chkAppPrintOptions->isChecked();
}

void frmAppSetup::txtLineHeight_Change()
{
    // Runs on each change of the text, so half-typed input is normal. An empty box or a value
    // outside 1 to 3 leaves the last accepted height in place, and the text in the box is not
    // corrected.
    if (const std::optional<double> height = LineHeightFromText(txtLineHeight->Text()))
        gAppBookSettings.dLineHeight = *height;
}

// --- the template lists ------------------------------------------------------------------------

void frmAppSetup::LoadDoctors()
{
    try {
        FlexGrid* list = gridTemplateDoctors;
        // Cuts the list back to the heading and the default row, so a second call does not add the
        // doctors twice.
        list->SetRows(2);
        // "(d)" is the doctor key of the default template: CurrentDoctorKey passes it to the
        // queries as the DoctorID. The visible ID column stays empty for this row.
        list->SetTextMatrix(1, 0, QStringLiteral("(d)"));
        list->SetTextMatrix(1, 1, QString());
        list->SetTextMatrix(1, 2, QStringLiteral("(Default)"));
        auto rs = OpenMainRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                    dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            // The old row count is the index of the row added next. Column 0 holds the ID as the
            // key and column 1 the same ID for the user. If reading fails, the rows added so far
            // stay.
            const int row = list->Rows();
            list->SetRows(row + 1);
            const QString id = rs->Fields(0).toString();
            list->SetTextMatrix(row, 0, id);
            list->SetTextMatrix(row, 1, id);
            list->SetTextMatrix(row, 2, rs->Fields(1).toString() + QLatin1Char(' ') + rs->Fields(2).toString());
        }
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmAppSetup::InitTemplateDays()
{
    gridTemplateDays->SetTextMatrix(1, 0, QStringLiteral("0"));
    gridTemplateDays->SetTextMatrix(1, 1, QStringLiteral("(Default)"));
    const QLocale locale;
    // QLocale counts days from 1 for Monday to 7 for Sunday. Day n stands in row n + 1, below the
    // heading and the default row, so Monday has key 1 in row 2.
    for (int day = 1; day <= 7; ++day) {
        gridTemplateDays->SetTextMatrix(day + 1, 0, QString::number(day));
        gridTemplateDays->SetTextMatrix(day + 1, 1, locale.dayName(day, QLocale::LongFormat));
    }
}

QString frmAppSetup::CurrentDoctorKey() const
{
    return gridTemplateDoctors->TextMatrix(gridTemplateDoctors->Row(), 0);
}

long frmAppSetup::CurrentDay() const
{
    return BoxNumber(gridTemplateDays->TextMatrix(gridTemplateDays->Row(), 0));
}

// Stored keys start at 1, as cmdTemplateInsert_Click numbers them. The delete and slot-type
// handlers therefore take a key of 0 or less as "no band here".
long frmAppSetup::TemplateKey(int row) const
{
    return BoxNumber(gridTemplate->TextMatrix(row, colKey));
}

long frmAppSetup::TemplateTime(int row) const
{
    return BoxNumber(gridTemplate->TextMatrix(row, colTime));
}

// Reads the bands of the chosen doctor and day into the grid. The grid is hidden first and shown
// again only after the last row is filled, so an empty template and a failed query both end with
// the label in its place. The cursor finishes on the first band, which is why callers that want
// another row must set it afterwards.
void frmAppSetup::LoadTemplate()
{
    if (!m_loaded)
        return;
    gridTemplate->hide();
    LineTemplate->hide();
    lblNoTemplate->show();
    // Leaves one blank row below the heading, so the hidden grid keeps no key of the template
    // shown before.
    gridTemplate->SetRows(2);
    for (int col = 0; col < kTemplateColumns; ++col)
        gridTemplate->SetTextMatrix(1, col, QString());
    struct Row {
        long key, time, slot;
    };
    std::vector<Row> rows;
    try {
        // The time order matters beyond the display: a band's end is taken from the next row, and
        // MoveTemplateRow expects the starts ascending. The key settles the order of equal times.
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select AppTempID, TemplateTime, TimeSlot From apptemplates Where DoctorID=? And Day=? "
                           "Order By TemplateTime, AppTempID"),
            QVariantList{CurrentDoctorKey(), qlonglong(CurrentDay())}, dao::dbOpenForwardOnly);
        for (; !rs->EOF_(); rs->MoveNext())
            rows.push_back({NullToLong(rs->Fields(0)), NullToLong(rs->Fields(1)), NullToLong(rs->Fields(2))});
        // All bands are in memory by now, so this recordset is closed before the loop opens one
        // for each band's slot type.
        rs->Close();
        if (rows.empty())
            return;
        gridTemplate->SetRows(int(rows.size()) + 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int r = int(i) + 1;
            const Row& row = rows[i];
            // The name and colour shown for a band whose slot type is not in apptimeslots.
            QString name = QStringLiteral("?");
            long color = gFieldColor;
            auto slot = gMainDb->OpenRecordset(QStringLiteral("Select Name, Color From apptimeslots Where ID=?"),
                                               QVariantList{qlonglong(row.slot)}, dao::dbOpenForwardOnly);
            if (!slot->EOF_()) {
                name = slot->Fields(0).toString();
                color = NullToLong(slot->Fields(1));
            }
            gridTemplate->SetTextMatrix(r, colKey, QString::number(row.key));
            gridTemplate->SetTextMatrix(r, colTime, QString::number(row.time));
            gridTemplate->SetTextMatrix(r, colStart, MinutesToTime(row.time));
            // A band has no stored end; it lasts until the next one starts. Starts of 0 and 540
            // show as 12:00 am to 9:00 am and 9:00 am to 11:59 pm. The last band uses 1439 because
            // MinutesToTime gives "12:00 pm" for 1440.
            gridTemplate->SetTextMatrix(r, colEnd,
                                        MinutesToTime(i + 1 < rows.size() ? rows[i + 1].time : 1439));
            gridTemplate->SetTextMatrix(r, colSlot, QString::number(row.slot));
            gridTemplate->SetTextMatrix(r, colName, name);
            // The cell colour goes to the current cell, so the cursor visits the swatch and
            // returns. colSwatch lies right of colStart, so the EnterCell handler does not move it
            // away.
            const int keepRow = gridTemplate->Row(), keepCol = gridTemplate->Col();
            gridTemplate->SetRow(r);
            gridTemplate->SetCol(colSwatch);
            gridTemplate->SetCellBackColor(color);
            gridTemplate->SetRow(keepRow);
            gridTemplate->SetCol(keepCol);
        }
        gridTemplate->SetRow(1);
        gridTemplate->SetCol(colStart);
        gridTemplate->show();
        LineTemplate->show();
        lblNoTemplate->hide();
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("LoadTemplate"));
    }
}

// --- template changes -------------------------------------------------------------------------

bool frmAppSetup::ExecuteTemplateSql(const QString& sql, const QVariantList& values, const QString& shown)
{
    bool ok = true;
    try {
        gMainDb->Execute(sql, values, dao::dbFailOnError);
    } catch (const AppError& e) {
        ReportError(e, shown);
        ok = false;
    }
    // Set after a failure too, so the flag says that a change was tried, not that one was stored.
    bTemplatesChanged = true;
    return ok;
}

void frmAppSetup::ReloadKeepingCell()
{
    // Read before the reload, because LoadTemplate puts the cursor back on the first band.
    const int row = gridTemplate->Row(), col = gridTemplate->Col();
    LoadTemplate();
    if (gridTemplate->isVisible()) {
        // The reload may bring fewer rows than before, so the old row is limited to the last one
        // there is.
        gridTemplate->SetRow(std::min(row, gridTemplate->Rows() - 1));
        gridTemplate->SetCol(col);
        gridTemplate->setFocus();
    }
}

void frmAppSetup::cmdTemplateInsert_Click()
{
    const bool empty = !gridTemplate->isVisible();
    // With an empty template the grid has no usable current row, so 0 is passed instead of its
    // time. The new band then starts at midnight, and otherwise an hour after the current one, or
    // at 540 after the midnight band.
    const std::optional<long> start = TemplateInsertTime(empty, empty ? 0 : TemplateTime(gridTemplate->Row()));
    if (!start)
        return;  // a band cannot start after the end of the day
    // A new band begins with slot type 1; the picker or a digit key changes it afterwards.
    const QString sql = QStringLiteral(
        "Insert Into apptemplates (AppTempID, DoctorID, Day, TemplateTime, TimeSlot) Values (?, ?, ?, ?, 1)");
    // The key stays Null until it is read inside the transaction. A failure before that is
    // reported with an empty first value.
    QVariantList values{QVariant(), CurrentDoctorKey(), qlonglong(CurrentDay()), qlonglong(*start)};
    bool began = false;
    long key = 0;
    try {
        // The new key is read under the write lock, so two workstations never take the same one.
        dao::BeginTransImmediate(*gMainDb);
        // Marks an open transaction. It is set only once the start has succeeded and cleared after
        // the commit, so the handler below rolls back just what is really open.
        began = true;
        auto max = gMainDb->OpenRecordset(QStringLiteral("Select Max(AppTempID) From apptemplates"),
                                          dao::dbOpenForwardOnly);
        // Max over an empty table gives one row holding Null, and the first key is then 1. With 41
        // as the highest key the new one is 42.
        key = (max->EOF_() || max->Fields(0).isNull()) ? 1 : NullToLong(max->Fields(0)) + 1;
        max->Close();
        values[0] = qlonglong(key);
        gMainDb->Execute(sql, values, dao::dbFailOnError);
        gMainDb->CommitTrans();
        began = false;
    } catch (const AppError& e) {
        if (began) {
            try {
                gMainDb->Rollback();
            } catch (const AppError&) {
                // Nothing left to roll back.
            }
        }
        ReportError(e, Shown(sql, values));
        // No stored band has key 0, so after a failure the search below selects nothing and the
        // cursor stays on the first band.
        key = 0;
    }
    bTemplatesChanged = true;
    LoadTemplate();
    if (!gridTemplate->isVisible())
        return;
    // The new band stands at its place in time order, not at the end, so it is looked up by key.
    for (int row = 1; row < gridTemplate->Rows(); ++row)
        if (TemplateKey(row) == key)
            gridTemplate->SetRow(row);
    gridTemplate->setFocus();
}

void frmAppSetup::cmdTemplateDelete_Click()
{
    if (!gridTemplate->isVisible())
        return;
    const long key = TemplateKey(gridTemplate->Row());
    if (key <= 0)
        return;
    if (!AskYesNo(QStringLiteral("Are you sure you want to\r\ndelete this time slot?")))
        return;
    ExecuteTemplateSql(QStringLiteral("Delete From apptemplates Where AppTempID=?"), {qlonglong(key)},
                       QStringLiteral("Delete From apptemplates Where AppTempID=") + QString::number(key));
    // Deleting the last band leaves the template empty and its grid hidden, hence the test before
    // the focus is set.
    LoadTemplate();
    if (gridTemplate->isVisible())
        gridTemplate->setFocus();
}

// Shared by the picker and the digit keys. The list is read again afterwards, so name and swatch
// come from the stored slot type.
void frmAppSetup::SetTemplateSlotType(long slotType)
{
    const long key = TemplateKey(gridTemplate->Row());
    if (key <= 0)
        return;
    ExecuteTemplateSql(QStringLiteral("Update apptemplates Set TimeSlot=? Where AppTempID=?"),
                       {qlonglong(slotType), qlonglong(key)},
                       QStringLiteral("Update apptemplates Set TimeSlot=%1 Where AppTempID=%2").arg(slotType).arg(key));
    ReloadKeepingCell();
}

void frmAppSetup::MoveTemplateRow(bool later)
{
    std::vector<long> starts;
    for (int row = 1; row < gridTemplate->Rows(); ++row)
        starts.push_back(TemplateTime(row));
    const int row = gridTemplate->Row();
    // Grid row 1 is starts[0], hence row - 1. With starts 0, 540, 720 and step 15, "+" on row 2
    // gives 555. Row 1 never moves, and this also covers the blank row of an empty template.
    const std::optional<long> moved = TemplateMovedTime(starts, row - 1, m_step, later);
    if (!moved)
        return;
    const long key = TemplateKey(row);
    ExecuteTemplateSql(QStringLiteral("Update apptemplates Set TemplateTime=? Where AppTempID=?"),
                       {qlonglong(*moved), qlonglong(key)},
                       QStringLiteral("Update apptemplates Set TemplateTime=%1 Where AppTempID=%2").arg(*moved).arg(key));
    // A moved band stays strictly between its neighbours, so the order is unchanged and the same
    // row number still means the same band.
    ReloadKeepingCell();
}

void frmAppSetup::PickTemplateSlotType()
{
    if (!gridTemplate->isVisible() || TemplateKey(gridTemplate->Row()) <= 0)
        return;
    const int row = gridTemplate->Row();
    const QPoint origin = gridTemplate->mapToGlobal(QPoint(0, 0));
    frmAppTimeSlots& picker = FormInstance<frmAppTimeSlots>();
    // The picker opens just below the band's row, 900 twips in from the grid's left edge. The
    // grid's screen position comes in pixels and is converted, while the row position is added as
    // twips.
    picker.Move(PixelsToTwips(origin.x()) + 900,
                PixelsToTwips(origin.y()) + gridTemplate->RowPos(row) + gridTemplate->RowHeight(row));
    picker.iTimeSlot = BoxNumber(gridTemplate->TextMatrix(row, colSlot));
    picker.Show(vbModal);
    // Taken before the unload, since the picker must not be used after it. Show with vbModal
    // returns once the picker is closed.
    const long chosen = picker.iTimeSlot;
    UnloadForm<frmAppTimeSlots>();
    // A negative number leaves the band as it is; 0 is a valid slot type.
    if (chosen >= 0)
        SetTemplateSlotType(chosen);
}

void frmAppSetup::gridTemplate_DblClick()
{
    PickTemplateSlotType();
}

void frmAppSetup::gridTemplate_KeyPress(short& KeyAscii)
{
    // A copy, because KeyAscii is set to 0 to use up the key before the branches work out which
    // one it was.
    const short key = KeyAscii;
    // Qt does not support exceptions leaving an event handler, so an AppError is reported here.
    try {
        if (key == vbKeyReturn) {
            KeyAscii = 0;
            PickTemplateSlotType();
        } else if (key == '+' || key == '-') {
            KeyAscii = 0;
            MoveTemplateRow(key == '+');
        } else if (key == '.') {
            KeyAscii = 0;
            cmdTemplateInsert_Click();
        } else if (key >= '0' && key <= '9') {
            KeyAscii = 0;
            // Turns the character into its digit, so typing "3" gives the current band slot type
            // 3.
            SetTemplateSlotType(key - '0');
        }
    } catch (const AppError& e) {
        ReportError(e);
    }
}
