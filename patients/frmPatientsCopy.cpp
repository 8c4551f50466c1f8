// The General page's copy menu (plain-text copies of the shown patient and
// the paste of an address block), the Find list's export, and the
// health-card check button.
#include "core/GridExport.h"
#include "core/modSettings.h"
#include "exchange/modPellorand.h"
#include "patients/PatientClipboard.h"
#include "patients/frmPatients.h"
#include "patients/swipe/SwipeMatching.h"
#include "platform/Dialogs.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

namespace {

// Moves patient text between the General page's boxes and the clipboard, and runs the buttons
// beside that menu. ConnectCopy builds the menu, whose items call mnuCopy_Click or mnuCopy2_Click
// with their position; copies go through ClipFields and PatientCopyText to PutOnClipboard, and the
// paste goes through ReadPastedAddress back into the boxes. The card check in Command4_Click
// drives cmdOK_Click twice, first to save and then to look up, and reads the outcome from
// bLastSaveOk and Editing.
PatientClipFields ClipFields(const ControlArray<CoolBox>& box)
{
    using B = frmPatients::Box;
    PatientClipFields f;
    f.patientID = box[B::boxPatientID].Text();
    f.healthNum = box[B::boxHealthNum].Text();
    f.versionCode = box[B::boxVersionCode].Text();
    f.fname = box[B::boxFName].Text();
    f.lname = box[B::boxLName].Text();
    f.dob = box[B::boxDOB].Text();
    f.sex = box[B::boxSex].Text();
    f.address = box[B::boxAddress].Text();
    f.city = box[B::boxCity].Text();
    f.province = box[B::boxProvince].Text();
    f.postalCode = box[B::boxPostalCode].Text();
    f.country = box[B::boxCountry].Text();
    f.hphone = box[B::boxHPhone].Text();
    f.wphone = box[B::boxWPhone].Text();
    return f;
}

void PutOnClipboard(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace

// Command2, Command3 and Command4 must exist before this runs. Run it once per window: a second
// call would build a second menu, append to both action lists and connect the buttons twice.
void frmPatients::ConnectCopy()
{
    mnuCopy0 = new QMenu(this);
    mnuCopy0->setObjectName(QStringLiteral("mnuCopy0"));
    // The position of a text here is the Index given to mnuCopy_Click, so the order must match its
    // layouts table. The doubled ampersand shows as a single one, since a lone one would mark a
    // shortcut key.
    const char* const copies[] = {"Copy To Clipboard: Patient Name", "Copy To Clipboard: Patient Address",
                                  "Copy To Clipboard: Patient Name && Address", "Copy To Clipboard: Full Patient Info"};
    for (int i = 0; i < 4; ++i) {
        QAction* item = mnuCopy0->addAction(QString::fromLatin1(copies[i]));
        // The position is captured by value because the loop variable is gone by the time the item
        // is chosen.
        connect(item, &QAction::triggered, this, [this, i] { mnuCopy_Click(i); });
        mnuCopy << item;
    }
    mnuCopy0->addSeparator();
    const char* const more[] = {"Copy To Clipboard: Name, Addr., Phone Num.", "Paste Patient Data from Clipboard"};
    for (int i = 0; i < 2; ++i) {
        QAction* item = mnuCopy0->addAction(QString::fromLatin1(more[i]));
        connect(item, &QAction::triggered, this, [this, i] { mnuCopy2_Click(i); });
        mnuCopy2 << item;
    }
    // Pressed with any mouse button; the button has no click of its own.
    Command3->installEventFilter(this);
    connect(&cmdExport, &QPushButton::clicked, this, &frmPatients::cmdExport_Click);
    connect(Command4, &QPushButton::clicked, this, &frmPatients::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPatients::Command2_Click);
}

void frmPatients::Command3_MouseDown(short&, short&, float&, float&)
{
    // popup returns at once; the choice arrives later through the item's triggered signal.
    mnuCopy0->popup(QCursor::pos());
}

void frmPatients::mnuCopy_Click(int Index)
{
    static const PatientCopyLayout layouts[] = {PatientCopyLayout::Name, PatientCopyLayout::Address,
                                                PatientCopyLayout::NameAndAddress, PatientCopyLayout::Full};
    if (Index < 0 || Index > 3)
        return;
    PutOnClipboard(PatientCopyText(layouts[Index], ClipFields(txtFields)));
}

void frmPatients::mnuCopy2_Click(int Index)
{
    if (Index == 0) {
        PutOnClipboard(PatientCopyText(PatientCopyLayout::Phones, ClipFields(txtFields)));
        return;
    }
    // The clipboard is parsed as a whole before a box is touched, so text that cannot be read
    // leaves the page as it was.
    const std::optional<PastedAddress> pasted = ReadPastedAddress(QGuiApplication::clipboard()->text());
    if (!pasted) {
        MsgBox(QStringLiteral("Cannot paste information.\r\nPlease use the 'Copy to Clipboard: Name, Addr., Phone "
                              "Num.' function first."),
               vbExclamation);
        return;
    }
    // Set as typed, so a shown patient's boxes are marked as edited.
    txtFields[boxAddress].SetText(pasted->address);
    txtFields[boxCity].SetText(pasted->city);
    txtFields[boxProvince].SetText(pasted->province);
    txtFields[boxPostalCode].SetText(pasted->postalCode);
    txtFields[boxCountry].SetText(pasted->country);
    txtFields[boxHPhone].SetText(pasted->hphone);
    txtFields[boxWPhone].SetText(pasted->wphone);
}

void frmPatients::cmdExport_Click()
{
    if (tabPatient.Tab() != pageFind)
        return;
    // The second button, No, is the default, so pressing Enter by habit exports nothing.
    if (MsgBox(QStringLiteral("Export Data?"), vbYesNo | vbQuestion | vbDefaultButton2) != vbYes)
        return;
    ExportFindList();
}

void frmPatients::ExportFindList()
{
    ExportGridToChosenFile(*gridPatients, QLatin1Char(','));
}

void frmPatients::Command2_Click()
{
    double patient = PatientNumberOfText(txtFields[boxPatientID].Text());
    OpenPellorand(patient);
}

void frmPatients::Command4_Click()
{
    bool force = false;
    for (int box = boxHealthNum; box < kBoxCount; ++box)
        if (txtFields[box].Tag() == QLatin1String("!"))
            force = true;
    // Kept now because ClearPage empties the box before the look-up needs the number.
    const QString healthNum = txtFields[boxHealthNum].Text().trimmed();
    if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Option27")) == QLatin1String("1"))
        bQuietSave = true;
    // Only a patient that is stored as the boxes show it is shown again and
    // checked: a refused or failed save keeps the typed changes on the page.
    bool bPatientSaved = false;
    if (ValidatePatient()) {
        // Both states are taken before cmdOK_Click, which may change them.
        const bool shown = Editing;
        const bool edited = CountEditedFields() > 0;
        cmdOK_Click();
        // A shown patient without edits leaves bLastSaveOk false, as nothing was written, yet
        // counts as stored while Editing is still set. With an edit whose save was refused, edited
        // is true and the check is not sent.
        bPatientSaved = bLastSaveOk || (shown && !edited && Editing);
    }
    if (bPatientSaved) {
        // ClearPage restores the look-up state, so the next cmdOK_Click searches by the health
        // number instead of saving.
        ClearPage();
        txtFields[boxHealthNum].SetText(healthNum);
        cmdOK_Click();
        if (onWriteHCVRequest)
            onWriteHCVRequest(txtFields[boxHealthNum].Text(), txtFields[boxVersionCode].Text(), force);
    }
    bQuietSave = false;
}
