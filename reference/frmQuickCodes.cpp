/*
 * Lays out the quick code boxes from a table, keeps a colour swatch in step with the colour number
 * held in a hidden box, and checks the typed row before it is saved. The box number is the key
 * throughout: the layout table, the constructor's sets and the checks refer to boxes by number,
 * not by screen position. Whoever opens the editor sets Editing first, because activation locks
 * the code by it and validation skips the duplicate test by it. Validate fills two defaults and
 * then hands over to ValidateQuickCode, which gathers the problems into one message.
 */
#include "reference/frmQuickCodes.h"

#include "appointments/details/frmAppColorPicker.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/modCodes.h"

// Static, so assigning another function changes the picker for all instances of the editor.
std::function<long()> frmQuickCodes::PickColour = PickColourCentred;

namespace {

constexpr int kQuickCodesWidth = 5265, kQuickCodesHeight = 4800;
constexpr int kCodeBox = 1;

// The index is the box number and need not follow the screen order; top and width are in twips.
struct QuickCodeBox {
    int index;
    const char* caption;
    int top, width, maxLength;
};

// Screen order from the top; the note about macros stands beside boxes 2 to 4.
constexpr QuickCodeBox kQuickCodesBoxes[] = {
    {0, "&Quick Code", 630, 800, 5},
    {5, "Description", 990, 3000, 30},
    {1, "S&ervice Code", 1350, 3000, 29},
    {9, "Num Serv", 1710, 3000, 30},
    {2, "&Diagnostic Code", 2070, 800, 4},
    {3, "&Percentage of Fee", 2430, 800, 3},
    {4, "De&fault Code? y/n", 2790, 800, 3},
    {7, "Colour", 3150, 800, 20},
    {8, "Lenth", 3510, 800, 3},
    {6, "", 0, 10, 4},
};

bool EndsInThreeDigits(const QString& text)
{
    // The length test is needed because right(3) of a shorter text returns the whole text, so "12"
    // would otherwise count as ending in three digits.
    return text.size() >= 3 && IsAllDigits(text.right(3));
}

bool HasRow(const QString& sql, const QString& value)
{
    auto rs = gMainDb->OpenRecordset(sql, {value}, dao::dbOpenSnapshot);
    const bool found = !rs->EOF_();
    rs->Close();
    return found;
}

// A whole number the Long column holds.
bool IsLongCount(const QString& text)
{
    // The limit of ten digits keeps toLongLong from overflowing before the comparison: 2147483647
    // passes and 2147483648 is refused.
    return IsAllDigits(text) && text.size() <= 10 && text.toLongLong() <= 2147483647LL;
}

}  // namespace

frmQuickCodes::frmQuickCodes(QWidget* parent)
    : CodeEditor(QStringLiteral("frmQuickCodes"), QStringLiteral("Service Codes"), kQuickCodesWidth, kQuickCodesHeight, parent)
{
    for (const QuickCodeBox& b : kQuickCodesBoxes)
        AddField(b.index, QString::fromLatin1(b.caption), 180, b.top, b.width, b.maxLength, 1620);
    // Boxes 6 and 7 are hidden but still hold values: Validate fills and checks box 6, and
    // ShowColour reads its number from box 7.
    txtFields[6].setVisible(false);
    lblFieldNames[6].setVisible(false);
    txtFields[7].setVisible(false);
    Label2.setObjectName(QStringLiteral("Label2"));
    Label2.setFrameStyle(QFrame::Box | QFrame::Plain);
    Label2.setAutoFillBackground(true);
    // Same top and width as box 7 in the table, so the swatch stands where the hidden colour
    // number would be.
    MoveTwips(Label2, 1800, 3150, 800, 315);
    cmdColour.setObjectName(QStringLiteral("cmdColour"));
    cmdColour.setAutoDefault(false);
    MoveTwips(cmdColour, 2700, 3120, 1095, 375);
    auto* note = new QLabel(QStringLiteral("To create a 'macro', enter several service codes separated by commas."), this);
    note->setWordWrap(true);
    MoveTwips(note, 2700, 2070, 2400, 900);
    // Box 1 belongs here because ValidateQuickCode compares SUNDAY in capitals.
    m_capitals = {0, 1, 2};
    m_yesNo = {4};
    m_enterMoves = true;
    connect(&cmdColour, &QPushButton::clicked, this, &frmQuickCodes::cmdColour_Click);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmQuickCodes::txtCode_KeyPress);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmQuickCodes::txtCode_LostFocus);
}

void frmQuickCodes::ClearPage()
{
    for (int i = 0; i <= 2; ++i)
        txtFields[i].SetText(QString());
    txtFields[3].SetText(QStringLiteral("100"));
    txtFields[4].SetText(QStringLiteral("No"));
}

void frmQuickCodes::Form_Activate()
{
    // Set on each activation, since Editing can change between two showings of the same window.
    txtFields[0].SetLocked(Editing);
    ShowColour();
}

void frmQuickCodes::ShowColour()
{
    bool ok = false;
    // The colour is kept as a decimal number. Text that is no number, also an empty box, leaves
    // the swatch as it is.
    const long colour = txtFields[7].Text().toLong(&ok);
    if (!ok)
        return;
    QPalette p = Label2.palette();
    p.setColor(QPalette::Window, VbColorToQColor(colour));
    Label2.setPalette(p);
}

void frmQuickCodes::cmdColour_Click()
{
    if (!PickColour)
        return;
    const long colour = PickColour();
    // 0 is the picker's answer for a cancelled choice, so box 7 and the swatch keep the old
    // colour.
    if (colour == 0)
        return;
    txtFields[7].SetText(QString::number(colour));
    ShowColour();
}

void frmQuickCodes::AppendSuffix()
{
    CoolBox& box = txtFields[kCodeBox];
    // Running this twice is harmless: A007 becomes A007A, which no longer ends in three digits.
    // Because the test looks at the end of the text, a list gets the letter on its last entry:
    // A007A,B123 becomes A007A,B123A.
    if (!EndsInThreeDigits(box.Text()))
        return;
    box.SetText(box.Text() + QStringLiteral("A"));
    // The caret goes behind the new letter, so that the comma being typed lands after it.
    box.SetSelStart(int(box.Text().size()));
}

void frmQuickCodes::txtCode_KeyPress(int Index, short& KeyAscii)
{
    // The suffix goes before the comma: A007 and a comma give A007A,.
    if (Index == kCodeBox && KeyAscii == ',')
        AppendSuffix();
}

void frmQuickCodes::txtCode_LostFocus(int Index)
{
    if (Index == kCodeBox)
        AppendSuffix();
}

bool frmQuickCodes::Validate()
{
    // Pending events run first, so that a suffix added on leaving the service code box is in the
    // text before it is checked.
    DoEvents();
    // Both defaults must be in place before ValidateQuickCode, which tests boxes 6 and 8 as whole
    // numbers.
    if (txtFields[6].Text().isEmpty())
        txtFields[6].SetText(QStringLiteral("1"));
    if (txtFields[8].Text().isEmpty())
        txtFields[8].SetText(QStringLiteral("0"));
    return ValidateQuickCode();
}

bool frmQuickCodes::ValidateQuickCode()
{
    try {
        QString msg;
        const auto line = [&msg](const QString& text) { msg += text + QStringLiteral("\r\n"); };
        // An existing code is locked, and the duplicate test would find its own row, so the code
        // is checked for new rows only.
        if (!Editing) {
            const QString quick = txtFields[0].Text();
            if (quick.isEmpty()) {
                line(QStringLiteral("Please enter a quick code (up to 5 characters)."));
            } else if (IsAlphaNumeric(quick)) {
                auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Code From quickservcodes Where QuickCode=?"),
                                                 {quick}, dao::dbOpenSnapshot);
                if (!rs->EOF_())
                    line(QStringLiteral("The quick code '") + quick + QStringLiteral("' is already used for service code '") +
                         rs->Fields(0).toString() + QStringLiteral("'."));
                rs->Close();
            } else {
                line(QStringLiteral("The quick code can only contain letters and/or numbers."));
            }
        }
        // A copy is taken apart entry by entry; the box keeps its text.
        QString list = txtFields[kCodeBox].Text();
        if (list.isEmpty())
            line(QStringLiteral("Please enter at least one service code."));
        while (!list.isEmpty()) {
            const QString entry = SplitFirst(list, u',');
            if (entry.size() <= 2 && IsAllDigits(entry))
                continue;  // a number of services
            if (entry == u"SUNDAY")
                continue;  // a keyword claim entry reads
            if (HasRow(QStringLiteral("Select QuickCode From quickservcodes Where QuickCode=?"), entry))
                continue;
            // The table is searched by the first four characters, so A007A is looked up as A007
            // and the suffix is left to IsValidServiceCode.
            if (IsValidServiceCode(entry) &&
                HasRow(QStringLiteral("Select ServiceCode From servicecodes Where ServiceCode=?"), entry.left(4)))
                continue;
            line(QStringLiteral("'") + entry + QStringLiteral("' is not a valid service code."));
        }
        const QString diag = txtFields[2].Text();
        // The diagnostic code may stay empty. One with other characters than letters and digits is
        // refused without a query.
        if (!diag.isEmpty() &&
            !(IsAlphaNumeric(diag) && HasRow(QStringLiteral("Select DiagCode From diagcodes Where DiagCode=?"), diag)))
            line(QStringLiteral("'") + diag + QStringLiteral("' is not a valid diagnostic code."));
        const QString percent = txtFields[3].Text();
        if (!(IsAllDigits(percent) && percent.size() <= 3 && percent.toInt() <= 100))
            line(QStringLiteral("Percentage of Fee must be between 0-100."));
        if (!CompleteDefaultFlag(4))
            line(QStringLiteral("Default must be Y (yes) or N (no)."));
        // Long columns: a text the write cannot take is refused here, where
        // the typed row is still on the screen.
        if (!IsLongCount(txtFields[6].Text()))
            line(QStringLiteral("'") + txtFields[6].Text() + QStringLiteral("' is not a valid number of services."));
        if (!IsLongCount(txtFields[8].Text()))
            line(QStringLiteral("'") + txtFields[8].Text() + QStringLiteral("' is not a valid length."));
        return NoProblems(msg);
    } catch (const AppError& e) {
        // A failed lookup counts as a refusal, so nothing is saved on checks that could not be
        // finished.
        ReportError(e);
        return false;
    }
}
