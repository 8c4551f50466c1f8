/*
 * Adds or changes one referring doctor through twelve boxes, laid out from a single table that
 * also gives each box its column and letter rule. Saving first lets the focused box finish its
 * leaving actions, then checks, writes the row, reloads the doctor lists of two other forms,
 * empties the dialog and hides it. The dialog stays loaded between showings, so its state has to
 * be reset by ClearPage each time it ends. The focus handlers fill in likely values, and the area
 * code found through the city is shared with the phone and fax boxes.
 */
#include "reference/frmDoctorsOther.h"
#include "claims/entry/frmClaim.h"

#include "patients/frmPatients.h"

#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSql.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/EntryAids.h"

namespace {

constexpr int kDoctorsOtherWidth = 5160, kDoctorsOtherHeight = 5430;

// One row per box, in the order of the Box enum, because the row index is the box index
// everywhere. Positions and widths are in twips, and the letter rule is applied at each key press.
struct BoxLayout {
    const char* caption;
    const char* column;
    int maxLength;
    Letters letters;
    int top, width;
};

// Boxes 5 to 9 stand borderless in the framed address block.
constexpr BoxLayout kBoxes[frmDoctorsOther::kBoxCount] = {
    {"Provider &Number", "ProviderNum", 6, Letters::AsTyped, 480, 990},
    {"S&pecialty", "SpecCode", 2, Letters::AsTyped, 855, 690},
    // The column holds 20 characters: a longer salutation could not be stored.
    {"Salu&tation", "Salutation", 20, Letters::NameRule, 1230, 1500},
    {"&First Name", "FName", 60, Letters::NameRule, 1605, 3360},
    {"&Last Name", "LName", 60, Letters::NameRule, 1980, 3360},
    {"&Address", "Address", 50, Letters::NameRule, 2460, 3360},
    {"A&ddress 2", "Address2", 50, Letters::NameRule, 2790, 3360},
    {"C&ity", "City", 30, Letters::FirstLetter, 3120, 2400},
    {"Pro&vince", "Province", 2, Letters::Capitals, 3450, 690},
    {"P&ostal Code", "PostalCode", 10, Letters::Capitals, 3780, 1200},
    {"P&hone", "Phone", 20, Letters::AsTyped, 4260, 2000},
    {"Fa&x", "Fax", 20, Letters::AsTyped, 4635, 2000},
};
// Left edge shared by the boxes; the address frame is placed relative to it.
constexpr int kLeft = 1620;

// Returns the number itself as six characters, so 42 becomes "000042". The fixed length matters
// because provider numbers are compared as text.
QString ProviderNumAbove(int number)
{
    return QString::number(number).rightJustified(6, QLatin1Char('0'));
}

}  // namespace

frmDoctorsOther::frmDoctorsOther(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmDoctorsOther"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Referring doctors"));
    Move(0, 0, kDoctorsOtherWidth, kDoctorsOtherHeight);

    fraAddress = new QLabel(this);
    fraAddress->setObjectName(QStringLiteral("fraAddress"));
    fraAddress->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The frame leaves 60 twips on either side of the widest boxes: it starts at 1560 and is 3480
    // wide around boxes of 3360. From 2400 to 4140 it spans the address boxes, whose tops run from
    // 2460 to 3780.
    MoveTwips(fraAddress, kLeft - 60, 2400, 3480, 1740);

    for (int i = 0; i < kBoxCount; ++i) {
        const BoxLayout& b = kBoxes[i];
        AddBoundBox(txtFields, lblFieldNames, this, i, b.caption, b.column, b.maxLength, 120, kLeft, b.top, b.width);
        if (i >= boxAddress && i <= boxPostalCode)
            txtFields[i].SetBorderStyle(0);
    }
    // The frame is a sibling of the boxes, not their parent, so it must lie at the bottom of the
    // stacking order to avoid covering them.
    fraAddress->lower();
    txtFields[boxSpecCode].SetHasDropDown(true);
    txtFields[boxSpecCode].SetHasPullDown(true);
    txtFields[boxSpecCode].SetWidthDropdown(3000);

    cmdSave.setObjectName(QStringLiteral("cmdSave"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    // Return moves from box to box in txtFields_KeyPress, so neither button may claim that key as
    // the default button.
    cmdSave.setAutoDefault(false);
    cmdClose.setAutoDefault(false);
    MoveTwips(&cmdSave, 2640, 5010, 1140, 375);
    MoveTwips(&cmdClose, 3900, 5010, 1140, 375);
    SetCancelButton(&cmdClose);

    connect(&cmdSave, &QPushButton::clicked, this, &frmDoctorsOther::cmdSave_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmDoctorsOther::cmdClose_Click);
    txtFields.Connect(&CoolBox::GotFocus, this, &frmDoctorsOther::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmDoctorsOther::txtFields_LostFocus);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmDoctorsOther::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmDoctorsOther::txtFields_KeyDown);
}

frmDoctorsOther::~frmDoctorsOther() = default;

void frmDoctorsOther::Form_Load()
{
    SetWidgetBackColor(*fraAddress, gFieldColor);
    for (int box = boxAddress; box <= boxPostalCode; ++box)
        txtFields[box].SetBackColor(gFieldColor);
    // A new dialog already stands as after ClearPage; clearing here would
    // drop what a caller filled in before showing it.
    FillSpecialtyList(txtFields[boxSpecCode]);
}

// Runs at each activation, whereas Form_Load runs once, so a dialog shown again also starts at the
// provider number.
void frmDoctorsOther::Form_Activate()
{
    FocusBox(boxProviderNum);
}

void frmDoctorsOther::FocusBox(int box)
{
    CoolBox& b = txtFields[box];
    // A hidden or disabled box is skipped silently, and the focus stays where it is.
    if (b.isVisible() && b.Enabled())
        b.SetFocus();
}

// Leaves sLastDoctorsOtherAdded alone: cmdSave_Click calls this after a save, and the caller still
// has to read the new number.
void frmDoctorsOther::ClearPage()
{
    for (int box = 0; box < kBoxCount; ++box)
        txtFields[box].SetText(QString());
    bEditing = false;
    sOrigProviderNum.clear();
    sPhoneArea.clear();
    bProposeSalutation = true;
}

// --- checking ----------------------------------------------------------------------------

QString frmDoctorsOther::NextMadeUpNumber()
{
    // Only six-digit numbers count: a shorter text can sort above "990000".
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select ProviderNum From doctorsother Where ProviderNum > ?"),
                                     {ProviderNumAbove(kFirstMadeUpNumber)}, dao::dbOpenForwardOnly);
    // Starting from 990000 makes the first number 990001 when no row counts. With 990001 and
    // 990007 stored the answer is 990008: gaps are not filled.
    int highest = kFirstMadeUpNumber;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString number = rs->Fields(0).toString();
        if (number.size() == 6 && IsAllDigits(number))
            highest = std::max(highest, number.toInt());
    }
    // One more would give 1000000, which has seven digits, so an empty text tells the caller that
    // the range is used up.
    if (highest >= kLastMadeUpNumber)
        return QString();
    return ProviderNumAbove(highest + 1);
}

// More than a check: an empty provider number may be replaced by a made-up one in the box itself,
// which SaveDoctorOther then writes.
QString frmDoctorsOther::DoctorOtherProblems()
{
    QString problems;
    const auto add = [&problems](const QString& text) { problems += text + QStringLiteral("\r\n"); };
    if (txtFields[boxLName].Text().trimmed().isEmpty())
        add(QStringLiteral("Last name must be entered."));
    CoolBox& numberBox = txtFields[boxProviderNum];
    // Remembers that the missing number has already been explained, so the general message about a
    // valid number is not added on top.
    bool refused = false;
    // A number is made up only while no problem has been found, so the last name has to be tested
    // first.
    if (numberBox.Text().isEmpty() && problems.isEmpty()) {
        const QString made = NextMadeUpNumber();
        if (made.isEmpty()) {
            // A seventh digit would be no provider number at all.
            add(QStringLiteral("No more provider numbers can be made up (999999 is in use): "
                               "please enter the doctor's provider number."));
            refused = true;
        }
        numberBox.SetText(made);
    }
    const QString number = numberBox.Text();
    if (number.size() == 6 && IsAllDigits(number)) {
        // A doctor being changed finds his own row under his old number, so the search is skipped
        // while the number is unchanged. A changed number is checked like a new one.
        if (!bEditing || number != sOrigProviderNum) {
            auto rs = gMainDb->OpenRecordset(
                QStringLiteral("Select ProviderNum From doctorsother Where ProviderNum=?"), {number},
                dao::dbOpenForwardOnly);
            if (!rs->EOF_())
                add(QStringLiteral("This provider number already exists."));
        }
    } else if (!refused) {
        add(QStringLiteral("A valid provider number must be entered."));
    }
    return problems;
}

bool frmDoctorsOther::ValidateDoctorOther()
{
    const QString problems = DoctorOtherProblems();
    if (problems.isEmpty())
        return true;
    MsgBox(problems, vbExclamation, QStringLiteral("Error"));
    return false;
}

// --- saving ----------------------------------------------------------------------------------

bool frmDoctorsOther::SaveDoctorOther()
{
    // Columns, marks and values are gathered in the same box order, since the question marks are
    // bound by position. The Tag of each box supplies its column name.
    QStringList columns, marks, sets;
    QVariantList values;
    for (int box = 0; box < kBoxCount; ++box) {
        columns << txtFields[box].Tag();
        marks << QStringLiteral("?");
        sets << txtFields[box].Tag() + QStringLiteral("=?");
        values << txtFields[box].Text();
    }
    QString sql;
    // The change binds 13 values: twelve for the columns and last the old number for the Where
    // clause. Using the old number finds the row even when the provider number itself is being
    // changed.
    if (bEditing) {
        sql = QStringLiteral("Update doctorsother Set ") + sets.join(QLatin1Char(',')) +
              QStringLiteral(" Where ProviderNum=?");
        values << sOrigProviderNum;
    } else {
        sql = QStringLiteral("Insert Into doctorsother (") + columns.join(QLatin1Char(',')) +
              QStringLiteral(") Values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    try {
        // dbFailOnError makes a failed statement raise an error, which the handler below turns
        // into a report and false.
        gMainDb->Execute(sql, values, gExecOptions | dao::dbFailOnError);
    } catch (const AppError& e) {
        sLastDoctorsOtherAdded.clear();
        ReportError(e, sql);
        return false;
    }
    // Set for a changed doctor too, and taken from the box so that it includes a number just made
    // up or padded.
    sLastDoctorsOtherAdded = txtFields[boxProviderNum].Text();
    return true;
}

void frmDoctorsOther::cmdSave_Click()
{
    try {
        // The leaving actions of the box that had the focus come first.
        DoEvents();
        if (!ValidateDoctorOther())
            return;
        // A refused statement wrote nothing: the dialog keeps what was typed.
        if (!SaveDoctorOther())
            return;
        // The referring-doctor lists of the patient form and claim entry.
        FormInstance<frmPatients>().LoadDoctorsOther();
        FormInstance<frmClaim>().LoadDoctorsOther();
        // Comes after the save has copied the number, because clearing empties the box it was read
        // from.
        ClearPage();
        Hide();
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void frmDoctorsOther::cmdClose_Click()
{
    // An empty number is how the caller learns that nothing was saved; without this line the
    // number of an earlier showing would remain.
    sLastDoctorsOtherAdded.clear();
    ClearPage();
    Hide();
}

// --- entry aids ------------------------------------------------------------------------------

void frmDoctorsOther::txtFields_GotFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    // Proposals go only into empty boxes, so stored or typed values are not overwritten.
    if (!box.Text().isEmpty())
        return;
    // Proposed once per doctor: the flag is dropped afterwards, so someone who returns and empties
    // the box can leave it empty. ClearPage sets it again.
    if (Index == boxSalutation && bProposeSalutation) {
        box.SetText(QStringLiteral("Dr."));
        DoEvents();
        bProposeSalutation = false;
        // Passes over the filled box to the next one, so the usual case needs no key press.
        FocusBox(boxFName);
    } else if (Index == boxProvince && !txtFields[boxCity].Text().isEmpty()) {
        box.SetText(QStringLiteral("ON"));
        DoEvents();
        FocusBox(boxPostalCode);
    } else if (Index == boxPhone || Index == boxFax) {
        ProposeAreaCode(box, sPhoneArea);
    }
}

void frmDoctorsOther::txtFields_LostFocus(int Index)
{
    CoolBox& box = txtFields[Index];
    try {
        // The city comes before the phone boxes in the order of entry, so the area code it yields
        // is ready when they are reached.
        if (Index == boxCity)
            ResolveQuickCity(box, sPhoneArea);
        else if (Index == boxPhone || Index == boxFax)
            LeavePhoneBox(box, sPhoneArea);
        else if (Index == boxProviderNum && box.Text().size() == 5)
            box.SetText(QLatin1Char('0') + box.Text());
    } catch (const AppError&) {
        // The box keeps what was typed.
    }
    // Reached after a failed lookup as well, since the handler above does not return.
    box.SetSelectOnFocus(true);
}

void frmDoctorsOther::txtFields_KeyPress(int Index, short& KeyAscii)
{
    // Setting the key to 0 swallows Return. Box 0 passes the focus to box 1, and the fax box,
    // number 11, passes it to Save.
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        if (Index + 1 < kBoxCount)
            FocusBox(Index + 1);
        else
            cmdSave.setFocus();
        return;
    }
    // The key is a reference, so what the rule returns replaces the typed character before the box
    // receives it.
    KeyAscii = ApplyLetterRule(kBoxes[Index].letters, txtFields[Index], KeyAscii);
}

void frmDoctorsOther::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    MoveFocusByArrow(txtFields, Index, KeyCode);
}
