// Claim entry's patient boxes: moving between them, capitals, the mark under
// an invalid health number, the province and sex guesses, the age and the
// service codes added for patients of 70 or more.
#include "claims/entry/HeaderRules.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QFontMetrics>

namespace {

// Changes only the letters a to z: 'b' (98) becomes 98 - 97 + 65 = 66, 'B'. Control keys, digits
// and accented letters pass unchanged.
short Upper(short KeyAscii)
{
    return KeyAscii >= 'a' && KeyAscii <= 'z' ? short(KeyAscii - 'a' + 'A') : KeyAscii;
}

// isVisible is also false when a parent is hidden, so a box on a hidden page does not qualify.
bool CanTakeFocus(const CoolBox* box)
{
    return box->isVisible() && box->isEnabled();
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

}  // namespace

// The key handlers take the key by reference, so they can change it or set it to 0 once they have
// dealt with it.
void frmClaim::ConnectHeaderBoxes()
{
    connect(txtHealthNum, &CoolBox::Change, this, &frmClaim::txtHealthNum_Change);
    connect(txtHealthNum, &CoolBox::KeyDown, this, &frmClaim::txtHealthNum_KeyDown);
    connect(txtHealthNum, &CoolBox::KeyPress, this, &frmClaim::txtHealthNum_KeyPress);
    connect(txtHealthNum, &CoolBox::LostFocus, this, &frmClaim::txtHealthNum_LostFocus);
    connect(txtVerCode, &CoolBox::KeyDown, this, &frmClaim::txtVerCode_KeyDown);
    connect(txtVerCode, &CoolBox::KeyPress, this, &frmClaim::txtVerCode_KeyPress);
    connect(txtFName, &CoolBox::KeyPress, this, &frmClaim::txtFName_KeyPress);
    connect(txtFName, &CoolBox::LostFocus, this, &frmClaim::txtFName_LostFocus);
    connect(txtLName, &CoolBox::KeyPress, this, &frmClaim::txtLName_KeyPress);
    connect(txtDOB, &CoolBox::Change, this, &frmClaim::txtDOB_Change);
    connect(txtDOB, &CoolBox::KeyDown, this, &frmClaim::txtDOB_KeyDown);
    connect(txtDOB, &CoolBox::KeyPress, this, &frmClaim::txtDOB_KeyPress);
    connect(txtDOB, &CoolBox::LostFocus, this, &frmClaim::txtDOB_LostFocus);
    connect(txtProvCode, &CoolBox::GotFocus, this, &frmClaim::txtProvCode_GotFocus);
    connect(txtProvCode, &CoolBox::KeyDown, this, &frmClaim::txtProvCode_KeyDown);
    connect(txtProvCode, &CoolBox::KeyPress, this, &frmClaim::txtProvCode_KeyPress);
    // After the pick lists were closed (connected with the header boxes).
    connect(txtSex, &CoolBox::GotFocus, this, &frmClaim::txtSex_GotFocus);
    connect(txtSex, &CoolBox::KeyDown, this, &frmClaim::txtSex_KeyDown);
    connect(txtSex, &CoolBox::KeyPress, this, &frmClaim::txtSex_KeyPress);
    ConnectReferralBoxes();
}

// --- the health number --------------------------------------------------------------------------

void frmClaim::txtHealthNum_Change()
{
    const QString text = txtHealthNum->Text();
    // Checked only at exactly 10 characters, so no mark appears while the number is still being
    // typed. The province is passed along because it takes part in the check.
    if (text.size() == 10 && !IsValidHealthNumber(text, txtProvCode->Text())) {
        // The mark is made as wide as the number's text in the form's font.
        picInvalid->resize(QFontMetrics(font()).horizontalAdvance(text), picInvalid->height());
        picInvalid->show();
    } else {
        picInvalid->hide();
    }
}

void frmClaim::txtHealthNum_KeyDown(short& KeyCode, short& Shift)
{
    const bool empty = txtHealthNum->Text().isEmpty();
    // Left and Right leave the box only when it is empty; with text in it they are needed to move
    // the caret. Down leaves in either case.
    if (KeyCode == vbKeyLeft && empty && Shift == 0)
        txtPatientID->SetFocus();
    else if (KeyCode == vbKeyRight && empty && Shift == 0)
        txtVerCode->SetFocus();
    else if (KeyCode == vbKeyDown)
        txtProvCode->SetFocus();
}

// Enter looks the patient up by number. After a successful look-up the focus is left as the
// look-up set it; in the other cases it goes on to the version code.
void frmClaim::txtHealthNum_KeyPress(short& KeyAscii)
{
    if (KeyAscii != vbKeyReturn)
        return;
    KeyAscii = 0;
    // A shown patient is not looked up again: that would apply the claim
    // defaults once more, and the default quick code empties the lines.
    if (IsBlank(txtHealthNum->Text()) || bPatientShown) {
        txtVerCode->SetFocus();
        return;
    }
    if (!LookupPatientByHealthNumber())
        txtVerCode->SetFocus();
}

// Fills an empty province from the number, and empties the province when the number was removed. A
// province already entered is not replaced by a guess.
void frmClaim::txtHealthNum_LostFocus()
{
    txtHealthNum->SetSelectOnFocus(true);
    // A locked province belongs to a shown patient and stays as shown.
    if (txtProvCode->Locked() || !txtProvCode->Enabled())
        return;
    const QString text = txtHealthNum->Text();
    if (!text.isEmpty() && txtProvCode->Text().isEmpty() && txtHealthNum->Enabled()) {
        const QString province = GuessProvince(text);
        if (!province.isEmpty()) {
            txtProvCode->SetText(province);
            // Tells txtProvCode_GotFocus that the province was filled in here, so that it can pass
            // the focus on once.
            bProvFromHealthNum = true;
        }
    } else if (text.isEmpty()) {
        txtProvCode->SetText(QString());
        bProvFromHealthNum = false;
    }
}

// --- version code and names -------------------------------------------------------------------------

void frmClaim::txtVerCode_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        txtSex->SetFocus();
    }
}

void frmClaim::txtVerCode_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtLName->SetFocus();
        return;
    }
    KeyAscii = Upper(KeyAscii);
}

// Enter looks the patient up by name only when there is no health number, the box is filled and no
// patient is shown. Otherwise it moves on: with gOptions[7] the order is last name, first name,
// birth date; without it, first name, last name, birth date.
void frmClaim::txtFName_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        // As in the health-number box, a shown patient is not looked up again.
        if (txtHealthNum->Text().isEmpty() && !txtFName->Text().isEmpty() && !bPatientShown)
            LookupPatientByName();
        else
            (gOptions[7] ? txtDOB : txtLName)->SetFocus();
        return;
    }
    KeyAscii = NameKey(txtFName->Text(), txtFName->SelStart(), KeyAscii);
}

// Guesses the sex only if a health number is present and the sex box is still empty, so an entry
// made by the user is kept.
void frmClaim::txtFName_LostFocus()
{
    const QString first = txtFName->Text();
    if (!txtHealthNum->Text().isEmpty() && !first.isEmpty() && txtSex->Text().isEmpty()) {
        const QString sex = GuessSexFromFirstName(first);
        if (!sex.isEmpty())
            txtSex->SetText(sex);
    }
    txtFName->SetSelectOnFocus(true);
}

void frmClaim::txtLName_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        if (txtHealthNum->Text().isEmpty() && !txtLName->Text().isEmpty() && !bPatientShown)
            LookupPatientByName();
        else
            (gOptions[7] ? txtFName : txtDOB)->SetFocus();
        return;
    }
    KeyAscii = NameKey(txtLName->Text(), txtLName->SelStart(), KeyAscii);
}

// Takes the sex of the stored patients with this first name, if they all agree; otherwise returns
// an empty string, which callers treat as no guess.
QString frmClaim::GuessSexFromFirstName(const QString& firstName)
{
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Distinct Sex From patients Where FName=?"),
                                         QVariantList{firstName}, dao::dbOpenForwardOnly);
        QString found;
        int values = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QVariant sex = rs->Fields(0);
            if (sex.isNull() || sex.toString().isEmpty())
                continue;
            // Counts changes of value without regard to case. "F" then "f" stays at 1 and gives
            // "f"; "F" then "M" makes 2 and gives no guess. Null and empty entries were skipped
            // before.
            if (values == 0 || QString::compare(found, sex.toString(), Qt::CaseInsensitive) != 0)
                ++values;
            found = sex.toString();
        }
        rs->Close();
        return values == 1 ? found : QString();
    } catch (const AppError& e) {
        // An error is reported and ends as no guess, so it does not reach the focus handlers that
        // call this.
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
    return QString();
}

// --- birth date -------------------------------------------------------------------------------------

void frmClaim::txtDOB_KeyDown(short& KeyCode, short& Shift)
{
    if (Shift != 0)
        return;
    if (KeyCode == vbKeyUp && CanTakeFocus(txtPatientID) && isEnabled())
        txtPatientID->SetFocus();
    else if (KeyCode == vbKeyDown && CanTakeFocus(txtDoctor) && isEnabled())
        txtDoctor->SetFocus();
}

// HandleDateKey gets the key by reference. If it sets it to 0, it has worked the key into the text
// it returns, which is then put in the box; any other key goes on to the box as usual.
void frmClaim::txtDOB_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtProvCode->SetFocus();
        return;
    }
    if (txtDOB->Locked())
        return;
    const QString changed = HandleDateKey(txtDOB->Text(), KeyAscii);
    if (KeyAscii == 0)
        txtDOB->SetText(changed);
}

void frmClaim::txtDOB_LostFocus()
{
    const QString text = txtDOB->Text();
    const QString fixed = FixDateText(text);
    // Set only when the text differs, so a date already in order is not written again.
    if (fixed != text)
        txtDOB->SetText(fixed);
}

void frmClaim::txtDOB_Change()
{
    // The label comes first: ApplyOver70Codes reads the age back from lblAge, not from the birth
    // date.
    lblAge->setText(AgeText(txtDOB->Text()));
    ApplyOver70Codes();
}

void frmClaim::ApplyOver70Codes()
{
    const std::optional<int> years = AgeYears(lblAge->text());
    // An age that cannot be read, or one of 69, ends here; 70 goes on. The feature must also be
    // switched on with "1".
    if (!years || *years < 70 || gOver70AutoCodes != QLatin1String("1"))
        return;
    // Once per new claim: a stored claim and a patient shown again keep their lines.
    if (bOver70Done || bLoadingStoredClaim)
        return;
    // Set before the question, so that answering No also counts and a later change of the date
    // does not ask again.
    bOver70Done = true;
    if (gOver70Prompt == QLatin1String("1") &&
        MsgBox(QStringLiteral("You have set to automatically add in service codes\r\nif the patient is over 70 years "
                              "old.\r\n\r\nThe codes are: ") +
                   gOver70Codes + QStringLiteral("\r\n\r\nWould you like to add these codes in now?"),
               vbYesNo | vbQuestion) != vbYes)
        return;
    PlaceOver70Codes(Over70CodeList(gOver70Codes));
}

// Puts each code on the next empty line with one service, and runs the leaving of its cell. dates
// runs parallel to codes; where it is shorter or empty, today's date is used.
void frmClaim::PlaceOver70Codes(const QStringList& codes, const QStringList& dates)
{
    short line = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Only into empty lines: what the user entered stays.
        while (line < iLineCount && !IsLineEmpty(line))
            ++line;
        // No empty line is left, so one is added at the end. line equals the old count and is
        // therefore the new line's index; the view does not jump.
        if (line >= iLineCount)
            AddLine(true);
        txtServiceCode[line].SetText(codes[i]);
        txtNumServ[line].SetText(QStringLiteral("1"));
        const QString date = dates.value(i);
        txtServiceDate[line].SetText(date.isEmpty() ? FormatShortDate(Today()) : date);
        // As if the code had been typed and its cell left: completed and priced.
        short index = line;
        // Cleared before and after the call, so that no setting from earlier carries into it and
        // none carries on to the next leaving of a cell.
        bSkipCodeLostFocus = false;
        txtServiceCode_LostFocus(index);
        bSkipCodeLostFocus = false;
        // Stored as the text stands after the handler, which may have completed it.
        // PutFirstLineCode compares with this to see whether the line is still as placed.
        m_over70Lines.emplace_back(line, txtServiceCode[line].Text());
        // The search goes on below the line that index holds after the call.
        line = short(index + 1);
    }
}

void frmClaim::PutFirstLineCode(const QString& code)
{
    // The over-70 lines still as placed stand aside, so that neither this code nor the quick code it may
    // expand into writes over them, and come back below it priced from it.
    QStringList codes, dates;
    const QString firstDate = txtServiceDate[0].Text();
    for (const auto& [line, placed] : m_over70Lines) {
        // The line number is tested first, since the line may have been deleted and its cell gone.
        // A line whose code was changed since stays where it is.
        if (line >= iLineCount || placed.isEmpty() || txtServiceCode[line].Text() != placed)
            continue;
        codes << placed;
        dates << txtServiceDate[line].Text();
        ClearLine(line);
    }
    // PlaceOver70Codes enters the lines again under their new numbers; old entries would point at
    // wrong lines.
    m_over70Lines.clear();
    if (txtServiceDate[0].Text().isEmpty())
        txtServiceDate[0].SetText(firstDate);
    txtServiceCode[0].SetText(code);
    short first = 0;
    txtServiceCode_LostFocus(first);
    // Last, so that lines filled by the first code are no longer empty and are passed over.
    PlaceOver70Codes(codes, dates);
}

// --- province and sex -----------------------------------------------------------------------------

void frmClaim::txtProvCode_GotFocus()
{
    // Skips the province box once after a guess. The flag is cleared first, so a second visit
    // stays in the box and the guess can be corrected.
    if (!bProvFromHealthNum)
        return;
    bProvFromHealthNum = false;
    // Goes to the first box still needed: the sex if empty, otherwise the referring doctor box. If
    // that one is disabled, the focus stays here.
    if (!txtSex->Text().isEmpty()) {
        if (txtRefDoc->Enabled())
            txtRefDoc->SetFocus();
    } else if (txtSex->Enabled()) {
        txtSex->SetFocus();
    }
}

void frmClaim::txtProvCode_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyUp)
        txtHealthNum->SetFocus();
    else if (KeyCode == vbKeyDown)
        txtPayProg->SetFocus();
}

void frmClaim::txtProvCode_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtSex->SetFocus();
        return;
    }
    KeyAscii = Upper(KeyAscii);
}

// On entering an empty sex box, tries the guess from the first name. If it succeeds the focus
// moves straight on; if not, it stays for typing. Unlike txtFName_LostFocus, this needs no health
// number.
void frmClaim::txtSex_GotFocus()
{
    const QString first = txtFName->Text();
    if (first.isEmpty() || !txtSex->Text().isEmpty() || !txtSex->Enabled())
        return;
    const QString sex = GuessSexFromFirstName(first);
    if (sex.isEmpty())
        return;
    txtSex->SetText(sex);
    txtRefDoc->SetFocus();
}

// Up and Down move between boxes and are set to 0. Down prefers the third-party box and falls back
// to txtPayProg when that one is hidden or disabled.
void frmClaim::txtSex_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyUp) {
        KeyCode = 0;
        txtVerCode->SetFocus();
    } else if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        (CanTakeFocus(txtThirdParty) ? txtThirdParty : txtPayProg)->SetFocus();
    }
}

void frmClaim::txtSex_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtRefDoc->SetFocus();
        return;
    }
    KeyAscii = Upper(KeyAscii);
}
