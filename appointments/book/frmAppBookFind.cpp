// The appointment book's find page: one patient's appointments by ID, name or
// notes, sorted by any column, printed, and opened in the daily view or
// handed to the requisition program.
#include "appointments/book/frmAppBook.h"

#include "appointments/book/FindRules.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/controls/VbColor.h"
#include "core/WindowLook.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "platform/sibling/RequisitionHandOff.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"

#include <QLocale>
#include <optional>
#include <vector>

namespace {

// Settings section that holds both the AppSearch value for the name check box and the OVApp switch
// read when a found appointment is opened.
const QString kOptions = QStringLiteral("Options");

// A database NULL becomes empty text, so every cell and name part built from a record is a plain
// string.
QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Key codes of the letters and the characters between the two cases.
bool IsLetterKey(short KeyAscii)
{
    // The range runs from 'A' (65) to 'z' (122). Digits (48 to 57), '+' (43) and '-' (45) lie
    // below it, so the key handlers can test for them separately.
    return KeyAscii >= 65 && KeyAscii <= 122;
}

}  // namespace

// Creates the widgets and wires their signals. It has to run before SetupFindPage and
// ArrangeFindPage, because both dereference the pointers set here. Positions are in twips and
// serve as a starting layout; ArrangeFindPage later fits the frames, the grid and the count label
// to the window.
void frmAppBook::BuildFindPage()
{
    pageFind = tabAppBook.AddTab(QStringLiteral("Find"));
    fraFind = new QWidget(pageFind);
    fraFind->setObjectName(QStringLiteral("fraFind"));
    fraFind->setAutoFillBackground(true);
    MoveTwips(fraFind, 120, 120, 9000, 7000);
    optFindPatient = new QRadioButton(QStringLiteral("Find patient appointments"), fraFind);
    optFindPatient->setObjectName(QStringLiteral("optFindPatient"));
    optFindPatient->setChecked(true);
    MoveTwips(optFindPatient, 120, 60, 2600, 255);
    optFindTime = new QRadioButton(QStringLiteral("Find empty time slots"), fraFind);
    optFindTime->setObjectName(QStringLiteral("optFindTime"));
    MoveTwips(optFindTime, 2800, 60, 2400, 255);
    optFindTime->hide();
    chkFindName = new QCheckBox(QStringLiteral("Find name sequence anywhere"), fraFind);
    chkFindName->setObjectName(QStringLiteral("chkFindName"));
    chkFindName->setToolTip(QStringLiteral("Checking this box, will search for patients that have a matching "
                                           "character sequence anywhere in their name."));
    MoveTwips(chkFindName, 5400, 60, 3000, 255);

    fraFindPatient = new QWidget(fraFind);
    fraFindPatient->setObjectName(QStringLiteral("fraFindPatient"));
    fraFindPatient->setAutoFillBackground(true);
    // Both panels take the same place under the option buttons, so the click handlers below show
    // one and hide the other.
    MoveTwips(fraFindPatient, 0, 420, 9000, 6500);
    fraFindTime = new QWidget(fraFind);
    fraFindTime->setObjectName(QStringLiteral("fraFindTime"));
    fraFindTime->setAutoFillBackground(true);
    MoveTwips(fraFindTime, 0, 420, 9000, 6500);
    fraFindTime->hide();

    // Labels and boxes are placed by the same left values, which keeps each caption above its box:
    // 1320 for the last name, 3120 for the first name, 4920 for the notes.
    auto label = [this](const QString& caption, int left) {
        auto* l = new QLabel(caption, fraFindPatient);
        MoveTwips(l, left, 60, 1700, 255);
        return l;
    };
    auto box = [this](const QString& name, int left, int width) {
        auto* b = new CoolBox(fraFindPatient, name);
        MoveTwips(b, left, 300, width, 285);
        return b;
    };
    lblFindPatientID = label(QStringLiteral("Find by ID"), 120);
    lblFindPatientName = label(QStringLiteral("Find by Last Name"), 1320);
    lblFindPatientFirstName = label(QStringLiteral("Find by First Name"), 3120);
    lblFindNotes = label(QStringLiteral("Find by Notes"), 4920);
    txtFindPatientID = box(QStringLiteral("txtFindPatientID"), 120, 1100);
    txtFindPatientName = box(QStringLiteral("txtFindPatientName"), 1320, 1700);
    txtFindPatientFirstName = box(QStringLiteral("txtFindPatientFirstName"), 3120, 1700);
    txtFindNotes = box(QStringLiteral("txtFindNotes"), 4920, 2300);
    auto button = [this](const QString& caption, const QString& name, int left) {
        auto* b = new QPushButton(caption, fraFindPatient);
        b->setObjectName(name);
        MoveTwips(b, left, 270, 850, 345);
        return b;
    };
    cmdFind = button(QStringLiteral("F&ind"), QStringLiteral("cmdFind"), 7320);
    cmdFindClear = button(QStringLiteral("Clea&r"), QStringLiteral("cmdFindClear"), 8220);
    cmdFindPrint = button(QStringLiteral("&Print"), QStringLiteral("cmdFindPrint"), 9120);
    gridFindPatient = new FlexGrid(fraFindPatient, QStringLiteral("gridFindPatient"));
    gridFindPatient->Move(0, 720, 9000, 5000);
    gridFindPatient->hide();
    lblFindCount = new QLabel(fraFindPatient);
    lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
    MoveTwips(lblFindCount, 0, 5840, 9000, 255);
    lblFindCount->hide();
    lblFindNotFound = new QLabel(fraFindPatient);
    lblFindNotFound->setObjectName(QStringLiteral("lblFindNotFound"));
    MoveTwips(lblFindNotFound, 120, 840, 4000, 255);
    lblFindNotFound->hide();

    connect(optFindPatient, &QRadioButton::clicked, this, [this] {
        fraFindTime->hide();
        fraFindPatient->show();
    });
    connect(optFindTime, &QRadioButton::clicked, this, [this] {
        fraFindTime->show();
        fraFindPatient->hide();
    });
    connect(cmdFind, &QPushButton::clicked, this, &frmAppBook::cmdFind_Click);
    connect(cmdFindClear, &QPushButton::clicked, this, &frmAppBook::cmdFindClear_Click);
    connect(cmdFindPrint, &QPushButton::clicked, this, &frmAppBook::cmdFindPrint_Click);
    connect(gridFindPatient, &FlexGrid::DblClick, this, &frmAppBook::gridFindPatient_DblClick);
    connect(gridFindPatient, &FlexGrid::KeyPress, this, &frmAppBook::gridFindPatient_KeyPress);
    connect(gridFindPatient, &FlexGrid::MouseDown, this,
            [this](short&, short&, float& X, float& Y) { gridFindPatient_MouseDown(X, Y); });
    // A change of the current cell counts as being on a row, so a double click then opens the
    // appointment. The next mouse press decides again from its own position.
    connect(gridFindPatient, &FlexGrid::RowColChange, this, [this] { bFindOnRow = true; });
    // The press must be handled before the double click: gridFindPatient_MouseDown records the
    // column and whether the header was hit, and gridFindPatient_DblClick chooses between sorting
    // and opening from those two values.
    OnHeaderPresses(*gridFindPatient, [this](float X, float Y, bool doubleClick) {
        gridFindPatient_MouseDown(X, Y);
        if (doubleClick)
            gridFindPatient_DblClick();
    });
    for (CoolBox* b : {txtFindPatientID, txtFindPatientName, txtFindPatientFirstName, txtFindNotes}) {
        // Filling one box empties those that belong to another kind of search, so the boxes show
        // which search is meant.
        connect(b, &CoolBox::Change, this, [this, b] { FindBoxChanged(*b); });
        connect(b, &CoolBox::KeyDown, this, [this](short& KeyCode, short&) {
            if (KeyCode == 40) {  // the down arrow
                // Zeroing the code, which is passed by reference, marks the key as used before the
                // focus moves to the grid.
                KeyCode = 0;
                FindGridNextRow();
            }
        });
        // The next focus selects the whole text again.
        connect(b, &CoolBox::LostFocus, this, [b] { b->SetSelectOnFocus(true); });
    }
    connect(txtFindPatientID, &CoolBox::KeyPress, this, &frmAppBook::txtFindPatientID_KeyPress);
    connect(txtFindPatientName, &CoolBox::KeyPress, this,
            [this](short& KeyAscii) { txtFindName_KeyPress(*txtFindPatientName, KeyAscii); });
    connect(txtFindPatientFirstName, &CoolBox::KeyPress, this,
            [this](short& KeyAscii) { txtFindName_KeyPress(*txtFindPatientFirstName, KeyAscii); });
    connect(txtFindNotes, &CoolBox::KeyPress, this, &frmAppBook::txtFindNotes_KeyPress);
}

// Applies colours, grid layout and the starting sort order. The order must be set before the first
// search, since FindAppointments builds its statement from sFindOrder.
void frmAppBook::SetupFindPage()
{
    for (QWidget* w : {fraFind, fraFindPatient, fraFindTime}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, VbColorToQColor(vbButtonFace));
        w->setPalette(p);
    }
    for (CoolBox* b : {txtFindPatientID, txtFindPatientName, txtFindPatientFirstName, txtFindNotes}) {
        b->SetBackColor(gFieldColor);
        b->SetBackColorFocus(gFocusColor);
    }
    FlexGrid& grid = *gridFindPatient;
    // The eight columns must keep the order in which FindAppointments fills its rows, because
    // opening and printing read cells by column number.
    SetupGrid(&grid, 8);
    grid.SetRowHeightMin(270);
    // Column 0 gets width 0: it carries the appointment ID for OpenFoundAppointment without being
    // seen. Column 7, the notes, is sized in ArrangeFindPage.
    const int widths[] = {0, 900, 1800, 1150};
    for (int c = 0; c < 4; ++c)
        grid.SetColWidth(c, widths[c]);
    grid.SetColWidth(5, 900);
    for (int c : {1, 4, 5})
        grid.SetColAlignment(c, flexAlignRightCenter);
    // The first "ID" heads the hidden appointment ID, the second the patient ID that the user
    // sees.
    const char* const headings[] = {"ID", "ID", "Name", "Date", "Time", "Length", "Doctor", "Notes"};
    for (int c = 0; c < 8; ++c)
        grid.SetTextMatrix(0, c, QString::fromLatin1(headings[c]));
    FormatGridHeader(&grid, false);
    grid.SetRowHeight(0, 420);
    lblFindNotFound->setText(QStringLiteral("No appointments found."));
    // Latest dates come first until a double click on a header picks another order.
    sFindOrder = QStringLiteral("AppDate Desc");
}

// Fits the page into W by H twips. With the frame at 120,120 and the panel at 420, a height of
// 8000 gives a frame of 7760 and a panel of 7340. The grid, starting at 720, gets 7340 - 720 - 255
// - 120 = 6245, and the count label sits at 7085 and ends exactly at the panel's lower edge. Each
// size is held at zero or more, so a very small window yields no negative sizes.
void frmAppBook::ArrangeFindPage(long W, long H)
{
    const long left = LeftTwips(*fraFind);
    const long top = TopTwips(*fraFind);
    const long width = std::max(0L, W - 2 * left - 420);
    const long height = std::max(0L, H - 2 * top);
    MoveTwips(fraFind, int(left), int(top), int(width), int(height));
    const long panelHeight = std::max(0L, height - TopTwips(*fraFindPatient));
    MoveTwips(fraFindPatient, 0, TopTwips(*fraFindPatient), int(width), int(panelHeight));
    FlexGrid& grid = *gridFindPatient;
    const long gridHeight = std::max(0L, panelHeight - grid.Top() - HeightTwips(*lblFindCount) - 120);
    grid.Move(0, grid.Top(), int(width), int(gridHeight));
    // The last column takes whatever width the others leave, but at least 300 twips. It must be
    // computed after the new page width is known.
    const int last = grid.Cols() - 1;
    if (last >= 0)
        grid.SetColWidth(last, std::max(300, int(width) - grid.ColPos(last)));
    MoveTwips(fraFindTime, LeftTwips(*fraFindTime), TopTwips(*fraFindTime), int(width), int(panelHeight));
    MoveTwips(lblFindCount, 0, int(grid.Top() + gridHeight + 120), int(width), HeightTwips(*lblFindCount));
}

// Restores the check box from the value FindByPatientName saves. Without a saved value the box
// stays as it is; any number other than zero ticks it.
void frmAppBook::ActivateFindPage()
{
    const QString search = GetSetting(AppName(), kOptions, QStringLiteral("AppSearch"), QString());
    if (!search.isEmpty())
        chkFindName->setChecked(search.toLong() != 0);
}

// Carries the patient shown in the patient form over to this page and searches at once. Nothing
// happens unless gLastActiveForm is 2 and that form is loaded, visible and has a patient on
// screen.
void frmAppBook::ListPatientOfPatientForm()
{
    if (gLastActiveForm != 2 || !IsLoaded<frmPatients>())
        return;
    frmPatients& patients = FormInstance<frmPatients>();
    if (!patients.isVisible() || patients.IsScreenEmpty())
        return;
    if (tabAppBook.Tab() != 3)
        tabAppBook.SetTab(3);
    // The ID box is filled before the search because cmdFind_Click looks at it first, so the ID
    // decides even if other boxes still hold text.
    txtFindPatientID->SetText(patients.txtFields[frmPatients::boxPatientID].Text());
    cmdFind_Click();
}

// --- the searches -------------------------------------------------------------------------

void frmAppBook::cmdFind_Click()
{
    // The first filled box decides, in the order ID, last name, notes.
    if (!txtFindPatientID->Text().isEmpty())
        FindByPatientID();
    else if (!txtFindPatientName->Text().isEmpty())
        FindByPatientName();
    else if (!txtFindNotes->Text().isEmpty())
        FindByNotes();
}

// Text that PatientIdQuery refuses gives a message and leaves the current list alone. Otherwise
// the focus follows the result: to the grid when a list is visible, back to the box when it is
// not, ready for another try.
void frmAppBook::FindByPatientID()
{
    const std::optional<FindQuery> query = PatientIdQuery(txtFindPatientID->Text());
    if (!query) {
        MsgBox(QStringLiteral("Invalid Patient ID."), vbExclamation, QStringLiteral("Error"));
        return;
    }
    FindAppointments(*query);
    if (gridFindPatient->isVisible())
        gridFindPatient->setFocus();
    else
        txtFindPatientID->SetFocus();
}

void frmAppBook::FindByPatientName()
{
    FindAppointments(PatientNameQuery(txtFindPatientName->Text(), txtFindPatientFirstName->Text(),
                                      chkFindName->isChecked()));
    // Saved with each name search, so the choice is there again when ActivateFindPage reads it.
    SaveSetting(AppName(), kOptions, QStringLiteral("AppSearch"),
                chkFindName->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (gridFindPatient->isVisible())
        gridFindPatient->setFocus();
    else
        txtFindPatientName->SetFocus();
}

void frmAppBook::FindByNotes()
{
    FindAppointments(NotesQuery(txtFindNotes->Text()));
    if (gridFindPatient->isVisible())
        gridFindPatient->setFocus();
    else
        txtFindNotes->SetFocus();
}

// Runs a query and shows its result. It works in two stages: if the statement can't be opened, the
// old list stays; once it is open, the old list is hidden, the rows are gathered in memory, and
// the grid is loaded in one go. The three searches and SortFoundList all end here.
void frmAppBook::FindAppointments(const FindQuery& query)
{
    const QString sql = FindStatement(query, sFindOrder);
    // Held in an optional so that the catch blocks can end the wait cursor before ReportError
    // runs, rather than at the end of the method.
    std::optional<WaitCursor> hourglass(std::in_place);
    // Kept so that SortFoundList can repeat the same search in another order.
    sFindWhere = query;
    std::unique_ptr<dao::Recordset> rs;
    try {
        rs = gMainDb->OpenRecordset(sql, query.values, dao::dbOpenForwardOnly);
    } catch (const std::exception& e) {
        // The list shown stays.
        hourglass.reset();
        ReportError(e, sql);
        return;
    }
    gridFindPatient->hide();
    lblFindNotFound->hide();
    lblFindCount->hide();
    // Lets the hiding of the old result be painted before the reading loop starts.
    DoEvents();
    try {
        // A joined query reads from two tables under the aliases p and a, so these two fields need
        // their prefix; a query without a join uses the bare names.
        const QString patientField = query.join ? QStringLiteral("p.PatientID") : QStringLiteral("PatientID");
        const QString notesField = query.join ? QStringLiteral("a.Notes") : QStringLiteral("Notes");
        // Chooses between "Smith, Ann" when set and "Ann Smith" when not.
        const bool lastFirst = gOptions[7];
        std::vector<QStringList> rows;
        for (; !rs->EOF_(); rs->MoveNext()) {
            // The name comes from the patient's record where there is one. An appointment without
            // a patient ID uses the PatientName stored with the appointment itself.
            long patientID = NullToLong(rs->Fields(patientField));
            QString name;
            if (patientID > 0) {
                auto patient = gMainDb->OpenRecordset(
                    QStringLiteral("Select FName, LName From patients Where PatientID=?"),
                    QVariantList{qlonglong(patientID)}, dao::dbOpenForwardOnly);
                if (patient->EOF_()) {
                    // No patient record has this ID any more. Setting it to 0 makes the test below
                    // fall back to the stored name, and the list shows 0 as the patient ID.
                    patientID = 0;
                } else {
                    const QString first = TextOf(patient->Fields(0));
                    const QString last = TextOf(patient->Fields(1));
                    name = lastFirst ? last + QStringLiteral(", ") + first : first + QLatin1Char(' ') + last;
                }
            }
            if (patientID == 0)
                name = TextOf(rs->Fields(QStringLiteral("PatientName")));
            // Cell order follows the headings in SetupFindPage, with the appointment ID first for
            // the hidden column.
            rows.push_back({TextOf(rs->Fields(QStringLiteral("AppID"))), QString::number(patientID), name,
                            FormatShortDate(rs->Fields(QStringLiteral("AppDate"))),
                            MinutesToTime(NullToLong(rs->Fields(QStringLiteral("AppTime")))),
                            TextOf(rs->Fields(QStringLiteral("AppLength"))),
                            TextOf(rs->Fields(QStringLiteral("DoctorID"))), TextOf(rs->Fields(notesField))});
            // Handles waiting events after every 64 rows, so a long list doesn't freeze the
            // window: with 200 rows this happens at 64, 128 and 192.
            if (rows.size() % 64 == 0)
                DoEvents();
        }
        rs.reset();
        // Counted before the rows are moved into the grid, since the vector can't be relied on for
        // its size afterwards.
        const int count = int(rows.size());
        if (count == 0) {
            lblFindNotFound->show();
        } else {
            gridFindPatient->LoadTexts(8, std::move(rows));
            // Row 0 is the header, so row 1 is the first appointment found.
            gridFindPatient->SetRow(1);
            gridFindPatient->show();
            lblFindCount->setText(QString::number(count) + QStringLiteral(" appointment(s) found."));
            lblFindCount->show();
        }
    } catch (const std::exception& e) {
        // By now the old list is hidden, so a failure while reading rows leaves the page without a
        // list or a count.
        hourglass.reset();
        ReportError(e, sql);
    }
}

void frmAppBook::cmdFindClear_Click()
{
    // The first name stays for the next name search.
    for (CoolBox* b : {txtFindPatientID, txtFindPatientName, txtFindNotes})
        b->SetText(QString());
    // The sort order is left alone, so the next search still uses the order last chosen.
    gridFindPatient->hide();
    lblFindCount->hide();
    lblFindNotFound->hide();
    txtFindPatientID->SetFocus();
}

// --- the grid -------------------------------------------------------------------------------

void frmAppBook::gridFindPatient_MouseDown(float X, float Y)
{
    // Finds the column by taking the first one whose right neighbour starts at or beyond X. With
    // widths 0, 900 and 1800, columns 2 and 3 start at 900 and 2700, so X = 1000 gives column 2,
    // the name. If no neighbour qualifies, the press belongs to the last column.
    const FlexGrid& grid = *gridFindPatient;
    long column = grid.Cols() - 1;
    for (int i = 0; i + 1 < grid.Cols(); ++i) {
        if (grid.ColPos(i + 1) >= X) {
            column = i;
            break;
        }
    }
    iFindColumn = column;
    // With the header 420 high, a Y of 420 still counts as the header and 421 as a row.
    bFindOnRow = Y > grid.RowHeight(0);
}

void frmAppBook::gridFindPatient_DblClick()
{
    // Relies on bFindOnRow, set by the last mouse press or by a later change of the current cell.
    if (bFindOnRow)
        OpenFoundAppointment();
    else
        SortFoundList();
}

// Sorts by running the last search again with a new order, not by moving rows in the grid.
// NextFindOrder works from the current order as well as the field, so sFindOrder must still hold
// the old value when it is called. Before any search there is nothing to repeat, but the new order
// is kept for the first one.
void frmAppBook::SortFoundList()
{
    const QString field = FindSortField(iFindColumn);
    SetCaption(field);
    sFindOrder = NextFindOrder(sFindOrder, field);
    if (!sFindWhere.where.isEmpty())
        FindAppointments(sFindWhere);
}

// Opens the current row's appointment in the daily view, or hands its ID to the requisition
// program when the OVApp setting is "1". The header row and a hidden grid are ignored.
void frmAppBook::OpenFoundAppointment()
{
    const FlexGrid& grid = *gridFindPatient;
    if (!grid.isVisible() || grid.Row() < 1 || grid.Row() >= grid.Rows())
        return;
    const long appID = grid.TextMatrix(grid.Row(), 0).toLong();
    if (GetSetting(AppName(), kOptions, QStringLiteral("OVApp"), QString()) == QLatin1String("1")) {
        // Without the requisition program nothing is sent and nothing shown.
        SendToRequisitionProgram(appID);
        return;
    }
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select AppDate, DoctorID From appointments Where AppID=?"),
                                         QVariantList{qlonglong(appID)}, dao::dbOpenForwardOnly);
        // The appointment may have been deleted since the list was filled; then the page stays as
        // it is.
        if (rs->EOF_())
            return;
        // Date and doctor columns are put in place before the switch to tab 0, so the daily view
        // comes up with the right day and with the appointment's doctor among its columns.
        txtDate->SetText(FormatShortDate(rs->Fields(0)));
        const QString doctor = TextOf(rs->Fields(1));
        const QString list = DoctorListWith(sDoctorList, doctor);
        rs.reset();
        // The columns are rebuilt and laid out again just when the doctor wasn't in the list yet
        // and the list has changed.
        if (list != sDoctorList) {
            sDoctorList = list;
            LoadDoctorColumns();
            ArrangeAppFrames();
        }
        // If tab 0 is already the current one there is no tab to change, so its click handler is
        // called directly.
        if (tabAppBook.Tab() != 0)
            tabAppBook.SetTab(0);
        else
            tabAppBook_Click();
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("OpenAppointment"));
    }
}

// Moves one row down from a search box into the grid. A new list starts on row 1, so the first
// press goes to row 2; with a header and two appointments a further press does nothing, as row 2
// is the last.
void frmAppBook::FindGridNextRow()
{
    FlexGrid& grid = *gridFindPatient;
    if (!grid.isVisible() || grid.Row() + 1 >= grid.Rows())
        return;
    grid.SetRow(grid.Row() + 1);
    // Setting the column first and the selection end second stretches the selection across the
    // whole row.
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
    grid.setFocus();
}

// Starts a box with a character typed elsewhere. The cursor goes behind the text, and selecting on
// focus is switched off before the focus moves; otherwise the first character would be selected
// and the next key would overwrite it. Leaving the box switches it on again.
void frmAppBook::TypeIntoFindBox(CoolBox& box, const QString& text)
{
    box.SetText(text);
    box.SetSelStart(int(text.size()));
    box.SetSelectOnFocus(false);
    box.SetFocus();
}

// Lets the user go on typing while the grid has the focus: Enter opens the row, '+' and '-' step
// the patient ID, and a digit starts a new ID.
void frmAppBook::gridFindPatient_KeyPress(short& KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        OpenFoundAppointment();
    } else if (KeyAscii == '+' || KeyAscii == '-') {
        txtFindPatientID_KeyPress(KeyAscii);
    } else if (KeyAscii >= '0' && KeyAscii <= '9') {
        // The character must be read before KeyAscii is zeroed, as zeroing it is what keeps the
        // grid from handling the key too.
        const QString digit = QString(QChar(char16_t(KeyAscii)));
        KeyAscii = 0;
        TypeIntoFindBox(*txtFindPatientID, digit);
    } else if (IsLetterKey(KeyAscii)) {
        const QString letter = QString(QChar(char16_t(KeyAscii))).toUpper();
        KeyAscii = 0;
        // A letter replaces the last name if that box holds text, and otherwise goes to the notes
        // box.
        TypeIntoFindBox(txtFindPatientName->Text().isEmpty() ? *txtFindNotes : *txtFindPatientName, letter);
    }
}

// --- the boxes ------------------------------------------------------------------------------

void frmAppBook::FindBoxChanged(CoolBox& box)
{
    // An emptied box clears nothing. This keeps the clearing below from going round in circles,
    // since emptying another box may bring its own change back here.
    if (box.Text().isEmpty())
        return;
    auto clear = [](CoolBox* b) {
        if (!b->Text().isEmpty())
            b->SetText(QString());
    };
    if (&box == txtFindPatientID) {
        clear(txtFindNotes);
        clear(txtFindPatientName);
    } else if (&box == txtFindPatientName || &box == txtFindPatientFirstName) {
        // The two name boxes are used together in one search, so filling one leaves the other
        // alone.
        clear(txtFindPatientID);
        clear(txtFindNotes);
    } else if (&box == txtFindNotes) {
        clear(txtFindPatientID);
        clear(txtFindPatientName);
    }
}

// Also called by the grid for '+' and '-'. Digits match no branch and reach the box unchanged.
// After a search the whole ID is selected, so that typing a new one replaces it.
void frmAppBook::txtFindPatientID_KeyPress(short& KeyAscii)
{
    CoolBox& box = *txtFindPatientID;
    auto selectAll = [&box] {
        box.SetSelStart(0);
        box.SetSelLength(int(box.Text().size()));
    };
    if (KeyAscii == 13) {
        KeyAscii = 0;
        // Enter with anything but digits is swallowed without a search or a message.
        if (IsAllDigits(box.Text())) {
            FindByPatientID();
            selectAll();
        }
    } else if (KeyAscii == '+') {
        KeyAscii = 0;
        box.SetText(IdPlusOne(box.Text()));
        FindByPatientID();
        selectAll();
    } else if (KeyAscii == '-') {
        KeyAscii = 0;
        // When IdMinusOne gives no result, the ID and the list stay as they are.
        if (const std::optional<QString> less = IdMinusOne(box.Text())) {
            box.SetText(*less);
            FindByPatientID();
            selectAll();
        }
    } else if (IsLetterKey(KeyAscii)) {
        // A letter can't be part of an ID, so it begins a last name instead, in upper case.
        const QString letter = QString(QChar(char16_t(KeyAscii))).toUpper();
        KeyAscii = 0;
        TypeIntoFindBox(*txtFindPatientName, letter);
    }
}

// Shared by both name boxes. Enter searches if either of them has text, whichever one has the
// focus.
void frmAppBook::txtFindName_KeyPress(CoolBox& box, short& KeyAscii)
{
    if (KeyAscii == 13) {
        KeyAscii = 0;
        if (!txtFindPatientName->Text().isEmpty() || !txtFindPatientFirstName->Text().isEmpty())
            FindByPatientName();
    } else if (KeyAscii >= 'a' && KeyAscii <= 'z' && box.SelStart() == 0) {
        // Capitalises a letter typed at the very start: 'a' is 97 and becomes 65, 'A'. Later
        // letters are left as typed.
        KeyAscii = short(KeyAscii - 32);
    }
}

void frmAppBook::txtFindNotes_KeyPress(short& KeyAscii)
{
    CoolBox& box = *txtFindNotes;
    if (KeyAscii == 13) {
        KeyAscii = 0;
        if (!box.Text().isEmpty()) {
            FindByNotes();
            // Selects the searched text so that the next notes typed replace it.
            box.SetSelStart(0);
            box.SetSelLength(int(box.Text().size()));
        }
    } else if (KeyAscii >= 'a' && KeyAscii <= 'z' && box.SelStart() == 0) {
        KeyAscii = short(KeyAscii - 32);
    }
}

// --- the print ------------------------------------------------------------------------------

void frmAppBook::cmdFindPrint_Click()
{
    // Prints the rows as they stand in the grid, in their current order, without running the query
    // again.
    const FlexGrid& grid = *gridFindPatient;
    if (!grid.isVisible()) {
        MsgBox(QStringLiteral("Nothing to print."), vbExclamation);
        return;
    }
    try {
        // The printer, the page flags and the title are set before BeginPrint starts the job, so
        // that they hold from the first page on.
        PrnDC = PrinterSetupDC;
        PrnHeaderOnEachPage = true;
        PrnPageNumbers = true;
        PrnTitle = QStringLiteral("Appointments Found - Print Date: ") +
                   QLocale().toString(Today(), QLocale::LongFormat);
        BeginPrint(QString());
        ApplyPrintSettings();
        // Removes columns an earlier print job may have defined, before this report adds its own.
        ClearColumns();
        // These seven match grid columns 1 to 7 in order; the hidden appointment ID isn't printed.
        // A change here needs the same change in the cell loop below.
        const std::pair<const char*, long> columns[] = {{"ID", 100},   {"Name", 200},  {"Date", 125},
                                                        {"Time", 125}, {"Length", 75}, {"Doctor", 75},
                                                        {"Notes", 200}};
        for (const auto& [header, width] : columns)
            AddColumn(QString::fromLatin1(header), width, 0);
        int printed = 0;
        // Starts at 1 to skip the header row, whose headings are printed from the column
        // definitions instead.
        for (int r = 1; r < grid.Rows(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 7; ++c)
                cells << grid.TextMatrix(r, c);
            // Tabs separate the cells, one for each column defined above.
            PrintRow(cells.join(QLatin1Char('\t')));
            ++printed;
        }
        PrintRule(PrnRuleHeight);
        PrintText(QString::number(printed) + QStringLiteral(" appointment(s)."), 0);
        EndPrint();
    } catch (const std::exception& e) {
        // The engine stays usable for the next job.
        if (PrnDC && PrnDC->inDocument())
            EndPrintNoFooter();
        ReportError(e, QStringLiteral("cmdFindPrint"));
    }
}
