// Claim entry's billing row: the provider with the defaults it brings
// (specialty, facility, SLI), the claim type and what it shows, the SLI box
// and the third party that pays.
#include "claims/entry/HeaderRules.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/modDatabase.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

namespace {

// Covers only ASCII a to z. Callers rely on that range when they subtract 'a' - 'A' to get the
// capital, as in 'd' (100) to 'D' (68).
bool IsLowerLetter(short key)
{
    return key >= 'a' && key <= 'z';
}

// The provider named by the box; a picked entry is the identifier padded with blanks.
std::unique_ptr<dao::Recordset> ProviderRow(const QString& boxText)
{
    // The trimmed text is bound to the ? and not joined into the SQL, so a quote typed in the box
    // cannot break the statement. The result may have no row: callers test EOF_() before they read
    // a field.
    return gMainDb->OpenRecordset(
        QStringLiteral("Select DoctorID, SpecCode, FacilityNum, SLI From doctors Where DoctorID=?"),
        QVariantList{boxText.trimmed()}, dao::dbOpenForwardOnly);
}

// Up and Down are taken and jump to the box above or below.
void ArrowsTo(short& KeyCode, CoolBox* above, CoolBox* below)
{
    if (KeyCode != vbKeyUp && KeyCode != vbKeyDown)
        return;
    // The target is picked before KeyCode is cleared, because the choice depends on it. KeyCode is
    // a reference, so the zero travels back to the sender of the event; other keys go back
    // untouched.
    CoolBox* target = KeyCode == vbKeyUp ? above : below;
    KeyCode = 0;
    target->SetFocus();
}

// A Null column becomes an empty string, so putting it in a box clears the box.
QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

// To be called once per form: a second call would connect every signal again and run each handler
// twice. The key handlers take the key by reference and answer by changing it, which needs direct
// connections.
void frmClaim::ConnectPatientAndClaimBoxes()
{
    connect(txtPatientID, &CoolBox::Change, this, &frmClaim::txtPatientID_Change);
    connect(txtPatientID, &CoolBox::KeyDown, this, &frmClaim::txtPatientID_KeyDown);
    connect(txtPatientID, &CoolBox::KeyPress, this, &frmClaim::txtPatientID_KeyPress);
    connect(txtDoctor, &CoolBox::GotFocus, this, &frmClaim::txtDoctor_GotFocus);
    connect(txtDoctor, &CoolBox::KeyPress, this, &frmClaim::txtDoctor_KeyPress);
    connect(txtDoctor, &CoolBox::KeyDown, this, &frmClaim::txtDoctor_KeyDown);
    connect(txtDoctor, &CoolBox::ListSelect, this, &frmClaim::txtDoctor_ListSelect);
    connect(txtDoctor, &CoolBox::LostFocus, this, &frmClaim::txtDoctor_LostFocus);
    connect(txtPayProg, &CoolBox::KeyPress, this, &frmClaim::txtPayProg_KeyPress);
    connect(txtPayProg, &CoolBox::KeyDown, this, &frmClaim::txtPayProg_KeyDown);
    connect(txtPayProg, &CoolBox::Change, this, &frmClaim::txtPayProg_Change);
    connect(txtSLI, &CoolBox::KeyPress, this, &frmClaim::txtSLI_KeyPress);
    connect(txtSLI, &CoolBox::LostFocus, this, &frmClaim::txtSLI_LostFocus);
    connect(txtThirdParty, &CoolBox::GotFocus, this, &frmClaim::txtThirdParty_GotFocus);
    connect(txtThirdParty, &CoolBox::LostFocus, this, &frmClaim::txtThirdParty_LostFocus);
    connect(txtThirdParty, &CoolBox::KeyPress, this, &frmClaim::txtThirdParty_KeyPress);
    connect(txtThirdParty, &CoolBox::PullDown, this, &frmClaim::txtThirdParty_PullDown);
    // Pressing the add button must not take the focus from the box it belongs to.
    cmdAddThirdParty->setFocusPolicy(Qt::NoFocus);
}

// --- the provider ---------------------------------------------------------------------------------

void frmClaim::txtDoctor_GotFocus()
{
    // Defaults are filled in only when there is a health number and neither a claim type nor a
    // provider yet, so coming back to this box does not replace entries already made.
    if (!txtHealthNum->Text().isEmpty() && txtPayProg->Text().isEmpty() && txtDoctor->Text().isEmpty())
        ClaimDefaults();
}

void frmClaim::txtDoctor_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtPayProg->SetFocus();
    } else if (IsLowerLetter(KeyAscii)) {
        KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

void frmClaim::txtDoctor_KeyDown(short& KeyCode, short&)
{
    ArrowsTo(KeyCode, txtDOB, txtFacility);
}

// Shows the SLI as soon as an entry is picked. Specialty and facility wait for
// txtDoctor_LostFocus, which looks the provider up again.
void frmClaim::txtDoctor_ListSelect()
{
    try {
        auto rs = ProviderRow(txtDoctor->Text());
        if (!rs->EOF_())
            txtSLI->SetText(TextOf(rs->Fields(QStringLiteral("SLI"))));
    } catch (const AppError& e) {
        ReportError(e);
    }
}

void frmClaim::txtDoctor_LostFocus()
{
    try {
        auto rs = ProviderRow(txtDoctor->Text());
        if (rs->EOF_())
            return;
        const QVariant specialty = rs->Fields(QStringLiteral("SpecCode"));
        // A provider without a specialty is held as 0.
        lDoctorSpecCode = specialty.isNull() ? 0 : NullToLong(specialty);
        // A facility from the patient's record stays while it is there.
        const QString facility = TextOf(rs->Fields(QStringLiteral("FacilityNum")));
        // Only a facility number of exactly four characters is taken, so a Null or partial one
        // never clears the box. With "1234" already there, the provider's number replaces it only
        // if bFacilityFromPatient is false.
        if (facility.size() == 4 && (txtFacility->Text().isEmpty() || !bFacilityFromPatient))
            txtFacility->SetText(facility);
        txtSLI->SetText(TextOf(rs->Fields(QStringLiteral("SLI"))));
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// --- the claim type -------------------------------------------------------------------------------

void frmClaim::txtPayProg_KeyPress(short& KeyAscii)
{
    // The position of a letter is the index of its entry in the txtPayProg list, so the two orders
    // must stay the same. Typing 'r' becomes 'R', found at 2, and selects entry 2.
    static const QString kLetters = QStringLiteral("HSRWDT");
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        txtFacility->SetFocus();
        return;
    }
    const short upper = IsLowerLetter(KeyAscii) ? short(KeyAscii - 'a' + 'A') : KeyAscii;
    // Codes outside 1 to 127 are turned away before the search; -1 means the key picks no entry
    // and passes through unchanged.
    const int entry = upper > 0 && upper < 128 ? int(kLetters.indexOf(QChar(upper))) : -1;
    if (entry >= 0) {
        KeyAscii = 0;
        txtPayProg->SelectItem(entry);
    }
}

void frmClaim::txtPayProg_KeyDown(short& KeyCode, short&)
{
    ArrowsTo(KeyCode, txtProvCode, txtAdmit);
}

// Only the first letter of the type counts. T swaps the SLI controls for the third party ones, and
// an empty box gives a null character that matches no type.
void frmClaim::txtPayProg_Change()
{
    const QString type = txtPayProg->Text();
    const QChar letter = type.isEmpty() ? QChar() : type[0];
    const bool thirdParty = letter == QLatin1Char('T');
    // isHidden() reads the box's own flag, while isVisible() would also be false whenever the form
    // itself is not showing. The test limits the swap to real transitions: going from H to S
    // touches none of these controls.
    if (thirdParty && txtThirdParty->isHidden()) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblThirdParty, txtThirdParty, lblRegNum, txtRegNum})
            w->show();
        for (QWidget* w : std::initializer_list<QWidget*>{txtSLI, &Command1[1], lblSLI})
            w->hide();
    } else if (!thirdParty && !txtThirdParty->isHidden()) {
        for (QWidget* w : std::initializer_list<QWidget*>{lblThirdParty, txtThirdParty, lblRegNum, txtRegNum})
            w->hide();
        txtSLI->show();
        txtSLI->SetEnabled(true);
        Command1[1].show();
        lblSLI->show();
    }
    // Set on every change, outside the swap, since D needs the check box too but keeps the SLI.
    chkSaveAsPaid.setVisible(letter == QLatin1Char('D') || thirdParty);
}

// --- the SLI ----------------------------------------------------------------------------------------

void frmClaim::txtSLI_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        // Line 0, not the line at the top of a scrolled grid.
        if (!txtServiceCode[0].isHidden())
            txtServiceCode[0].SetFocus();
    } else if (IsLowerLetter(KeyAscii)) {
        KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

// An empty SLI is accepted and three characters are put in capitals. Any other length brings the
// message; then a short entry gets the focus back, while a long one is cut, "abcd" becoming "ABC".
void frmClaim::txtSLI_LostFocus()
{
    const QString sli = txtSLI->Text();
    if (sli.isEmpty())
        return;
    if (sli.size() == 3) {
        txtSLI->SetText(sli.toUpper());
        return;
    }
    MsgBox(QStringLiteral("Invalid Location/ SLI"), vbExclamation, QStringLiteral("Error"));
    if (sli.size() < 3)
        txtSLI->SetFocus();
    else
        txtSLI->SetText(sli.left(3).toUpper());
}

// --- the third party --------------------------------------------------------------------------------

void frmClaim::txtThirdParty_GotFocus()
{
    // The add button shows only while this box has the focus. That is why it is set to
    // Qt::NoFocus: a click that moved the focus would run txtThirdParty_LostFocus and hide the
    // button under the mouse.
    cmdAddThirdParty->show();
}

void frmClaim::txtThirdParty_LostFocus()
{
    cmdAddThirdParty->hide();
    // The identifier at the front of a picked entry stays in view.
    txtThirdParty->SetSelStart(0);
}

void frmClaim::txtThirdParty_KeyPress(short& KeyAscii)
{
    // The key is judged together with the text and the caret position, and whatever NameKey
    // returns takes its place.
    KeyAscii = NameKey(txtThirdParty->Text(), txtThirdParty->SelStart(), KeyAscii);
}

void frmClaim::txtThirdParty_PullDown()
{
    // Typed text that does not start with a digit is passed on to LoadThirdParty as it stands. The
    // empty test comes first because text[0] needs at least one character.
    const QString text = txtThirdParty->Text();
    // A picked entry begins with its identifier: then list them all again.
    if (!text.isEmpty() && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
        LoadThirdParty(QString());
    else
        LoadThirdParty(text);
}
