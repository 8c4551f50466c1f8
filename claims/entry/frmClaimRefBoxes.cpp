// Claim entry's header boxes below the patient: the referring doctor, the
// facility with its quick codes, the admission date, the referring lab, the
// manual review and the placer identifier.
#include "claims/entry/HeaderRules.h"
#include "claims/entry/frmClaim.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/Validation.h"
#include "core/controls/Twips.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "reference/frmDoctorsOther.h"

namespace {

// An option is on only when its stored text is exactly "1". Text such as "0" or "True", or an
// empty one, reads as off.
bool OptionOn(const char* key)
{
    return GetSetting(AppName(), QStringLiteral("Options"), QString::fromLatin1(key)) == QLatin1String("1");
}

}  // namespace

// The key handlers give back a changed or zeroed key through a reference parameter. That works
// only while these signals are delivered directly, so none of these connections may be made
// queued.
void frmClaim::ConnectReferralBoxes()
{
    connect(txtRefDoc, &CoolBox::Change, this, &frmClaim::txtRefDoc_Change);
    connect(txtRefDoc, &CoolBox::KeyPress, this, &frmClaim::txtRefDoc_KeyPress);
    connect(txtRefDoc, &CoolBox::ListSelect, this, &frmClaim::txtRefDoc_ListSelect);
    connect(txtFacility, &CoolBox::KeyDown, this, &frmClaim::txtFacility_KeyDown);
    connect(txtFacility, &CoolBox::KeyPress, this, &frmClaim::txtFacility_KeyPress);
    connect(txtFacility, &CoolBox::LostFocus, this, &frmClaim::txtFacility_LostFocus);
    connect(txtAdmit, &CoolBox::KeyDown, this, &frmClaim::txtAdmit_KeyDown);
    connect(txtAdmit, &CoolBox::KeyPress, this, &frmClaim::txtAdmit_KeyPress);
    connect(txtAdmit, &CoolBox::LostFocus, this, &frmClaim::txtAdmit_LostFocus);
    connect(txtRefLab, &CoolBox::KeyDown, this, &frmClaim::txtRefLab_KeyDown);
    connect(txtReview, &CoolBox::KeyDown, this, &frmClaim::txtReview_KeyDown);
    connect(txtReview, &CoolBox::KeyPress, this, &frmClaim::txtReview_KeyPress);
    connect(txtPlacer, &CoolBox::Change, this, &frmClaim::txtPlacer_Change);
    connect(txtPlacer, &CoolBox::KeyPress, this, &frmClaim::txtPlacer_KeyPress);
    connect(txtPlacer, &CoolBox::LostFocus, this, &frmClaim::txtPlacer_LostFocus);
}

void frmClaim::FocusTopServiceCode()
{
    // The first line's index may have no box in the control array, and indexing it without this
    // test would reach for a control that is not there.
    if (!txtServiceCode.Contains(int(lFirstLine)))
        return;
    CoolBox& top = txtServiceCode[int(lFirstLine)];
    // isHidden is true only for a box that was itself hidden; one whose parent is not on screen
    // yet still gets the focus.
    if (!top.isHidden())
        top.SetFocus();
}

// --- the referring doctor -------------------------------------------------------------------------

void frmClaim::txtRefDoc_KeyPress(short& KeyAscii)
{
    if (KeyAscii != vbKeyReturn) {
        // The key goes through NameKey with the text and the cursor position, and whatever comes
        // back replaces it.
        KeyAscii = NameKey(txtRefDoc->Text(), txtRefDoc->SelStart(), KeyAscii);
        return;
    }
    KeyAscii = 0;
    // EnterRefDoc works on this copy, which is written back to the box only when it returns true.
    // When it returns false, no focus is moved here.
    QString text = txtRefDoc->Text();
    // A chooser may have been shown: the next activation settles the focus.
    if (EnterRefDoc(text)) {
        txtRefDoc->SetText(text);
        txtDoctor->SetFocus();
        iActivateFocus = 1;
    } else {
        iActivateFocus = 2;
    }
}

void frmClaim::txtRefDoc_Change()
{
    // The entry picked, not a highlight left on it while other text was typed.
    if (!txtRefDoc->HasDropDown() || txtRefDoc->ListCount() == 0 || txtRefDoc->ListIndex() != 0 ||
        txtRefDoc->Text() != txtRefDoc->List(0))
        return;
    // "Add New...": the referring-doctor dialog, right under the box.
    txtRefDoc->SetListIndex(-1);
    // The list index is already -1 here, so a Change raised by this clearing fails the test above
    // and does not open a second dialog. Clearing the text before the index would lose that
    // protection.
    txtRefDoc->SetText(QString());
    frmDoctorsOther& dialog = FormInstance<frmDoctorsOther>();
    dialog.Load();
    const QPoint at = txtRefDoc->mapTo(this, QPoint(0, 0));
    // mapTo gives pixels inside the form, while the form's position and the box's height are added
    // as they are, in twips. So the offset alone is converted, and the height moves the dialog
    // below the box.
    dialog.Move(Left() + PixelsToTwips(at.x()), Top() + PixelsToTwips(at.y()) + txtRefDoc->Height());
    dialog.bEditing = false;
    dialog.Show(vbModal, this);
}

void frmClaim::txtRefDoc_ListSelect()
{
    // The provider number at the front stays in view.
    txtRefDoc->SetSelStart(0);
}

// --- the facility --------------------------------------------------------------------------------------

void frmClaim::txtFacility_KeyPress(short& KeyAscii)
{
    // Return is swallowed and moves on to the service lines. Lower case letters become capitals by
    // their offset: 'b' is 98, and 98 - 97 + 65 gives 66, 'B'. Other keys pass unchanged.
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        FocusTopServiceCode();
    } else if (KeyAscii >= 'a' && KeyAscii <= 'z') {
        KeyAscii = short(KeyAscii - 'a' + 'A');
    }
}

void frmClaim::txtFacility_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyUp) {
        KeyCode = 0;
        txtDoctor->SetFocus();
    } else if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        FocusTopServiceCode();
    }
}

void frmClaim::txtFacility_LostFocus()
{
    // Only one to three letters or digits are tried as a quick code. "AB1" is looked up, while
    // "1234" is left as typed and costs no query.
    const QString text = txtFacility->Text();
    if (text.isEmpty() || text.size() > 3 || !IsAlphaNumeric(text))
        return;
    try {
        // When no row has the code, the box keeps the typed text and no message appears.
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select FacilityNum From quickfaccodes Where QuickCode=?"),
                                         QVariantList{text}, dao::dbOpenForwardOnly);
        if (!rs->EOF_())
            txtFacility->SetText(FieldText(rs->Fields(0)));
        rs->Close();
    } catch (const AppError& e) {
        ReportError(e);
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

// --- admission date, referring lab, manual review ----------------------------------------------------

void frmClaim::txtAdmit_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        KeyAscii = 0;
        FocusTopServiceCode();
        return;
    }
    // HandleDateKey takes the key by reference. When it sets the key to 0 it has dealt with it,
    // and the text it returns replaces the box's; otherwise the key goes on to the box and the
    // returned text is dropped.
    const QString changed = HandleDateKey(txtAdmit->Text(), KeyAscii);
    if (KeyAscii == 0)
        txtAdmit->SetText(changed);
}

void frmClaim::txtAdmit_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyUp) {
        KeyCode = 0;
        txtPayProg->SetFocus();
    } else if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        FocusTopServiceCode();
    }
}

void frmClaim::txtAdmit_LostFocus()
{
    const QString text = txtAdmit->Text();
    // The box is written only when the text really differs, so leaving a date that needs no fixing
    // does not set it again.
    const QString fixed = FixDateText(text);
    if (fixed != text)
        txtAdmit->SetText(fixed);
}

void frmClaim::txtRefLab_KeyDown(short& KeyCode, short& Shift)
{
    // KeyCode is passed on by reference, so the zero set for Up or Down there also swallows the
    // key here.
    txtAdmit_KeyDown(KeyCode, Shift);
}

void frmClaim::txtReview_KeyPress(short& KeyAscii)
{
    const short upper = KeyAscii >= 'a' && KeyAscii <= 'z' ? short(KeyAscii - 'a' + 'A') : KeyAscii;
    if (upper != 'Y' && upper != 'N')
        return;
    KeyAscii = 0;
    // The list's order matters: Y picks entry 0 and N picks entry 1. cmdPrintClaim_Click later
    // compares the box's text with "Yes".
    txtReview->SelectItem(upper == 'Y' ? 0 : 1);
}

void frmClaim::txtReview_KeyDown(short& KeyCode, short&)
{
    if (KeyCode == vbKeyDown) {
        KeyCode = 0;
        FocusTopServiceCode();
    }
}

// --- the placer identifier --------------------------------------------------------------------------

void frmClaim::txtPlacer_Change()
{
    // The box is kept hidden; its list opens only where the user can see it.
    if (!OptionOn("AccToPlacer") || !txtPlacer->isVisible() || m_placerReloading)
        return;
    // DoEvents can deliver more typing, and reloading can change the text, so Change may arrive
    // again before this pass ends. The flag turns such nested calls away.
    m_placerReloading = true;
    try {
        txtPlacer->DoCloseUp();
        DoEvents();
        LoadPlacerIDs();
        txtPlacer->DoPullDown();
    } catch (const std::exception&) {
        // The list is a convenience: the typed identifier stays either way.
    }
    // This is also reached after a caught exception. Left set, the flag would keep the list from
    // ever reloading.
    m_placerReloading = false;
}

void frmClaim::txtPlacer_KeyPress(short& KeyAscii)
{
    const QString placer = txtPlacer->Text();
    if (KeyAscii != vbKeyReturn || placer.isEmpty())
        return;
    frmPatients& patients = FormInstance<frmPatients>();
    try {
        auto items = gMainDb->OpenRecordset(QStringLiteral("Select ClaimID From items Where PlacerID=?"),
                                            QVariantList{placer}, dao::dbOpenForwardOnly);
        // If several items carry the identifier, the first row returned decides. With no item,
        // claimId stays null, the claim query is skipped and control falls to the end of the
        // method.
        const QVariant claimId = items->EOF_() ? QVariant() : items->Fields(0);
        items->Close();
        QVariant patientId;
        if (!claimId.isNull()) {
            auto claim = gMainDb->OpenRecordset(QStringLiteral("Select PatientID From claims Where ClaimID=?"),
                                                QVariantList{claimId}, dao::dbOpenForwardOnly);
            if (!claim->EOF_())
                patientId = claim->Fields(0);
            claim->Close();
        }
        if (!patientId.isNull()) {
            // The page is cleared before the number goes in, and the number must be in its box
            // before cmdOK_Click is called. The history tab is chosen last, once that call has
            // returned.
            patients.ClearPage();
            patients.Show();
            patients.txtFields[frmPatients::boxPatientID].SetText(FieldText(patientId));
            patients.cmdOK_Click();
            patients.tabPatient.SetTab(frmPatients::pageHistory);
            return;
        }
    } catch (const std::exception&) {
        // Told by the patient form going away, as when nothing carries the identifier.
    }
    patients.ClearPage();
    patients.Hide();
}

void frmClaim::txtPlacer_LostFocus()
{
    if (OptionOn("AccToPlacer"))
        txtPlacer->DoCloseUp();
}
