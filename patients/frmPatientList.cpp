/*
 * Lists the patients that meet the caller's condition and hands back the one picked, or a newly
 * inserted one, through public fields. The caller sets the condition, order and names, then shows
 * the window; activation fills the grid, and Select or Cancel sets the result and hides the window
 * so the caller can read it. The fill lets events through while it runs, so either button can act
 * in the middle of it. m_filling ties the two together: it keeps a second fill from starting and,
 * once cleared, ends the running one.
 */
#include "patients/frmPatientList.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int kWidth = 7815;
constexpr int kHeight = 5175;
// The caption is also the marker by which cmdSelect_Click recognises the last row as a request to
// insert a patient, so the fill and the test must use the same text.
const QString kNewPatient = QStringLiteral("New Patient");

QString Text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

}  // namespace

frmPatientList::frmPatientList(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPatientList"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Patient List"));
    Move(0, 0, kWidth, kHeight);

    lblBorder.setObjectName(QStringLiteral("lblBorder"));
    lblBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblBorder, 105, 585, 7605, 3810);
    gridPatients.Move(120, 600, 7575, 3780);
    lblPatients.setObjectName(QStringLiteral("lblPatients"));
    MoveTwips(&lblPatients, 120, 4530, 4680, 255);
    cmdSelect.setObjectName(QStringLiteral("cmdSelect"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    MoveTwips(&cmdSelect, 5055, 4560, 1215, 375);
    MoveTwips(&cmdCancel, 6375, 4560, 1215, 375);
    // Esc then works like the Cancel button and leaves PatientID at 0.
    SetCancelButton(&cmdCancel);

    connect(&cmdSelect, &QPushButton::clicked, this, &frmPatientList::cmdSelect_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmPatientList::cmdCancel_Click);
    // A double click, and Enter through gridPatients_KeyPress, take the same path as the Select
    // button.
    connect(&gridPatients, &FlexGrid::DblClick, this, &frmPatientList::cmdSelect_Click);
    connect(&gridPatients, &FlexGrid::KeyPress, this, &frmPatientList::gridPatients_KeyPress);
}

frmPatientList::~frmPatientList() = default;

void frmPatientList::Form_Load()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        Move((PixelsToTwips(area.width()) - Width()) / 2, (PixelsToTwips(area.height()) - Height()) / 2);
    }
    SetupGrid(&gridPatients, 6);
    gridPatients.SetRowHeight(0, 450);
    gridPatients.SetRowHeightMin(270);
    const int scrollBar = PixelsToTwips(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    SetGridColumn(&gridPatients, 0, QStringLiteral("ID"), 810, flexAlignGeneral);
    SetGridColumn(&gridPatients, 1, QStringLiteral("Name"), 1800, flexAlignGeneral);
    SetGridColumn(&gridPatients, 2, QStringLiteral("Health Num"), 1200, flexAlignLeftCenter);
    SetGridColumn(&gridPatients, 3, QStringLiteral("VC"), 450, flexAlignGeneral);
    SetGridColumn(&gridPatients, 4, QStringLiteral("City"), 1200, flexAlignGeneral);
    // The last column takes what is left: 5460 is the sum of the five widths before it (810 + 1800
    // + 1200 + 450 + 1200), and the scroll bar's width is kept free.
    SetGridColumn(&gridPatients, 5, QStringLiteral("DOB"), gridPatients.Width() - 5460 - scrollBar, flexAlignGeneral);
    FormatGridHeader(&gridPatients, false);
}

void frmPatientList::Form_Activate()
{
    // An activation while the fill lets events through would start a second
    // fill inside the first.
    if (!m_filling)
        FillPatientList();
}

QString frmPatientList::ListedName(const QString& fname, const QString& lname) const
{
    return gOptions[7] ? lname + QStringLiteral(", ") + fname : fname + QLatin1Char(' ') + lname;
}

void frmPatientList::FillPatientList()
{
    m_filling = true;
    try {
        long count = 0;
        {
            // Counted first, so that an empty result gives a message instead of an empty list. The
            // inner block releases this recordset before the list itself is opened.
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From patients Where ") + sWhere,
                                             dao::dbOpenSnapshot);
            if (!rs->EOF_())
                count = NullToLong(rs->Fields(0));
        }
        if (count == 0) {
            MsgBox(QStringLiteral("Patient not found."), vbExclamation, QStringLiteral("Not Found"));
            // This return skips the end of the method, so the flag is cleared here too; left set,
            // it would block the fill on the next activation.
            m_filling = false;
            Hide();
            return;
        }
        const WaitCursor wait;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select PatientID, FName, LName, HealthNum, VersionCode, "
                                                        "City, DOB From patients Where ") +
                                             sWhere + QLatin1Char(' ') + sOrder,
                                         dao::dbOpenForwardOnly);
        // The grid keeps the heading and one blank row to begin with. That row is removed as soon
        // as the first patient has been added below it.
        gridPatients.SetRows(2);
        for (int c = 0; c < gridPatients.Cols(); ++c)
            gridPatients.SetTextMatrix(1, c, QString());
        long rows = 0;
        // The flag is tested before each row, so a stop takes effect at the first test after the
        // events that caused it.
        for (; !rs->EOF_() && m_filling; rs->MoveNext()) {
            const QStringList cells{Text(rs->Fields(0)),
                                    ListedName(Text(rs->Fields(1)), Text(rs->Fields(2))),
                                    Text(rs->Fields(3)),
                                    Text(rs->Fields(4)),
                                    Text(rs->Fields(5)),
                                    FormatShortDate(rs->Fields(6))};
            gridPatients.AddItem(cells.join(QLatin1Char('\t')));
            if (++rows == 1)
                gridPatients.RemoveItem(1);
            // Counting and letting events through once in 32 rows keeps the window responsive
            // without slowing every row.
            if (rows % 32 == 0) {
                lblPatients.setText(QString::number(rows) + QStringLiteral(" patients found so far."));
                // Select and Cancel may stop the fill here.
                DoEvents();
            }
        }
        // Added after a stopped fill as well. The leading tab leaves the ID cell empty and puts
        // the caption in the name column.
        gridPatients.AddItem(QLatin1Char('\t') + kNewPatient);
        lblPatients.setText(QString::number(rows) + QStringLiteral(" patients found."));
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("Patient List"));
    }
    m_filling = false;
}

void frmPatientList::StopListFill()
{
    if (m_filling)
        m_filling = false;
}

void frmPatientList::cmdSelect_Click()
{
    bNewPat = false;
    // The click may come from inside the fill's DoEvents. The flag ends that loop once this
    // handler returns; the selection below is read from the rows present now.
    StopListFill();
    const int row = gridPatients.Row();
    // No row of data is selected: the caller gets 0, the same as after Cancel.
    if (row < gridPatients.FixedRows() || row >= gridPatients.Rows()) {
        PatientID = 0;
    } else if (gridPatients.TextMatrix(row, 1) != kNewPatient) {
        const QString id = gridPatients.TextMatrix(row, 0);
        // An ID cell that is blank or not a plain number gives no patient.
        if (IsAllDigits(id)) {
            PatientID = id.toDouble();
            PatientName = gridPatients.TextMatrix(row, 1);
        } else {
            PatientID = 0;
        }
    } else {
        const long id = InsertNewPatient();
        PatientID = id;
        if (id != 0) {
            bNewPat = true;
            PatientName = ListedName(sFName, sLName);
            // The row now shows a real patient, so selecting it again while the list stands does
            // not count as another request for a new one.
            gridPatients.SetTextMatrix(row, 1, PatientName);
        }
    }
    Hide();
}

long frmPatientList::InsertNewPatient()
{
    try {
        // The helper supplies the next number to the callback and returns the number used. The
        // names are bound as parameters, so an apostrophe as in O'Brien needs no quoting.
        return InsertUnderNextPatientID([this](long id) {
            gMainDb->Execute(QStringLiteral("Insert Into patients (PatientID, LName, FName) Values (?, ?, ?)"),
                             {qlonglong(id), sLName, sFName}, gExecOptions | dao::dbFailOnError);
        });
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("New Patient"));
    }
    return 0;
}

void frmPatientList::cmdCancel_Click()
{
    StopListFill();
    PatientID = 0;
    Hide();
}

void frmPatientList::gridPatients_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        // Taking the key away keeps the grid from handling Enter as well.
        KeyAscii = 0;
        cmdSelect_Click();
    }
}
