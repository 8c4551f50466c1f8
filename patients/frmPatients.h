#pragma once
// The patient window: five pages on the tab strip tabPatient (General,
// Profile, History, Find, Reminders) and a row of buttons under them. Box i of
// the General page is bound to column i of patients by the tag of its label
// ("%" a number, "@" a date, else text). The same boxes are a look-up pattern
// on an empty page, a new patient once the caption of cmdOK reads "&Save", and
// the shown patient while Editing is set.
//
// Loaded hidden at start-up and only hidden by Close; other windows drive it
// through its public variables and procedures (put a number into box 0 and
// call cmdOK_Click to show that patient).
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QDate>
#include <QVariant>
#include <memory>
#include <vector>

namespace dao {
class Recordset;
}
struct ShownPatient;

class frmPatients : public Form {
    Q_OBJECT
public:
    explicit frmPatients(QWidget* parent = nullptr);
    ~frmPatients() override;

    enum Page : int { pageGeneral = 0, pageProfile = 1, pageHistory = 2, pageFind = 3, pageReminders = 4 };
    // Boxes of the General page, one per column 0 to 19 of patients.
    enum Box : int {
        boxPatientID = 0, boxHealthNum, boxVersionCode, boxExpYear, boxFName, boxLName, boxDOB, boxSex, boxAddress,
        boxCity, boxProvince, boxPostalCode, boxCountry, boxHPhone, boxWPhone, boxRefDoc, boxFamDoc, boxFacilityNum,
        boxAdmitDate, boxNotes,
    };
    static constexpr int kBoxCount = 20;
    // The form's heights (twips) without and with the document print row.
    static constexpr int kNormalHeight = 7350;
    static constexpr int kPrintRowHeight = 8055;
    // The caption of cmdOK on an empty page and while saving.
    static const QString kLookUpCaption;
    static const QString kSaveCaption;

    // --- public variables ------------------------------------------------------------
    // Who asked for a patient: 0 nobody, 1 claim entry, 3 (or 4) the appointment book.
    long Caller = 0;
    // The page the next activation selects; -1 keeps the current page.
    long iOpeningPage = 0;
    // The Find list was filled by ShowNames for Caller: a pick hands it over.
    bool JustFind = false;
    // The PatientID last inserted or updated here; 0 before the first save.
    double lLastPatID = 0;
    // The outcome of the last cmdOK_Click: true only when it wrote a patient
    // (inserted a new one or saved the changes of the shown one, lLastPatID
    // naming it); false after a look-up, a refused or failed save, a "No" to a
    // question and a save with nothing changed. Cleared at the start of every
    // cmdOK_Click.
    bool bLastSaveOk = false;
    // A stored patient is shown, and a box of it was changed since.
    bool Editing = false;
    bool Modified = false;
    // Kept for callers of old; the bag label's provider choice is frmPrintBag's.
    QString BagDoc;
    int BagFlag = 0;
    bool bSkipLookupAsk = false;
    // The patients row of the last pick from the Find list, open while it is
    // being handed on.
    std::unique_ptr<dao::Recordset> rsPatient;

    // --- controls ---------------------------------------------------------------------
    TabStrip tabPatient{this, QStringLiteral("tabPatient")};
    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QLabel* lblAddress = nullptr;   // the frame of the address boxes
    QLabel* lblAge = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    QLabel* Label1 = nullptr;       // the health-card check caption
    QPushButton* Command4 = nullptr;
    QPushButton* Command2 = nullptr;  // "Pellorand[F2]": the sibling records program
    QPushButton* cmdRef1 = nullptr;
    QPushButton* cmdRef2 = nullptr;
    QLabel* lblFlag = nullptr;
    QCheckBox* chkFlag = nullptr;
    QLabel* lblPatID = nullptr;
    QLabel* lblDDE = nullptr;       // the label program's link control
    // The copy button and its menu: mnuCopy(0 to 3) and mnuCopy2(0, 1).
    QPushButton* Command3 = nullptr;
    QMenu* mnuCopy0 = nullptr;
    QList<QAction*> mnuCopy;
    QList<QAction*> mnuCopy2;
    // Profile page.
    FlexGrid* gridProfile = nullptr;
    CoolBox* txtEditProfile = nullptr;
    QLabel* lblNoProfile = nullptr;
    // History page.
    FlexGrid* gridHistory = nullptr;
    QLabel* lblHistID = nullptr;
    QLabel* txtHistID = nullptr;
    QLabel* lblHistName = nullptr;
    QLabel* txtHistName = nullptr;
    QLabel* lblHistDOB = nullptr;
    QLabel* txtHistDOB = nullptr;
    QLabel* lblHistHCN = nullptr;
    QLabel* txtHistHCN = nullptr;
    QLabel* lblNoHistory = nullptr;
    // Find page.
    FlexGrid* gridPatients = nullptr;
    QLabel* lblFind = nullptr;
    QLabel* lblFindCount = nullptr;
    // Reminders page.
    FlexGrid* gridReminders = nullptr;
    QLabel* lblReminders = nullptr;
    QLabel* lblRemStart = nullptr;
    QLabel* lblRemEnd = nullptr;
    CoolBox* txtRemStart = nullptr;
    CoolBox* txtRemEnd = nullptr;
    QList<QLabel*> fraPages;        // the framed boxes behind the lists
    // Buttons.
    QPushButton cmdBack{QStringLiteral("&Back"), this};
    QPushButton cmdOK{this};
    QPushButton cmdClear{QStringLiteral("Clea&r"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QPushButton cmdResubmit{QStringLiteral("&Re-submit"), this};
    QPushButton cmdDeleteClaim{QStringLiteral("&Delete Claim"), this};
    QPushButton cmdClaimDetails{QStringLiteral("Claim Details"), this};
    QPushButton cmdLook{QStringLiteral("Look Up"), this};
    QPushButton cmdNewReminder{QStringLiteral("&New Rem."), this};
    QPushButton cmdDeleteReminder{QStringLiteral("&Delete Rem."), this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdPrintPulldown{this};
    QPushButton cmdExport{QStringLiteral("&Export"), this};
    // The document print row.
    QPushButton cmdPLPrint{QStringLiteral("&PL Print"), this};
    CoolBox txtDoc{this, QStringLiteral("txtDoc")};
    QPushButton cmdDocMenu{this};
    CoolBox txtPrinter{this, QStringLiteral("txtPrinter")};
    QMenu* mnuPrint = nullptr;

    // --- public procedures ---------------------------------------------------------------
    void cmdClear_Click();
    // The dispatcher behind cmdOK: save the shown patient, look up by example,
    // or save a new one.
    void cmdOK_Click();
    // Empties the General page and puts the form back in look-up state.
    void ClearPage();
    void LoadFacility();
    void LoadDoctorsOther();
    // Lists the patients of a condition ("Where ..." or empty) for Caller.
    void ShowNames(const QString& strWhere);
    void ClearPatID();
    // Boxes 0, 1, 4 and 5 all empty (blanks count as text).
    bool IsScreenEmpty() const;
    // The last press of cmdOK that saved a new patient saved it (false after
    // a refusal).
    bool LastSaveSucceeded() const { return bLastSaveOk; }
    // Shows one patients row (its current record) on the General page.
    void DisplayPatient(const dao::Recordset& fields, bool bNoFocus);
    // The reminders of the patient's health number within the date boxes, or
    // every reminder when both boxes are empty.
    void LoadReminders();
    // The listed reminders on the printer of the print setup.
    void PrintReminders();
    // The specimen bag label (patients/printing/BagLabel.h): the shown patient
    // for sPat "-1"; in record mode (gBagFromClaim) the stored patient with
    // provider sDoc ("" asks, "-1" the remembered one) and placer sPlacer
    // ("-1" none). True when the page printed.
    bool PrintBag(const QDate& sDate, const QString& sPat, const QString& sDoc, const QString& sPlacer);
    // The system's default printer, upper-cased; "" when there is none.
    static QString DefaultPrinter();
    // The condition ("Where ...") of the Find tab's last list; empty before
    // the first since the window was loaded. The lists print its patients.
    const QString& FindWhere() const { return sFindWhere; }
    // The General page as the prints read it: the boxes and notes as shown.
    ShownPatient ShownForPrint() const;
    // The record prints of patients/printing/PatientPrints.h over the shown
    // boxes and grids; a failure reaches the caller with the job thrown away.
    void PrintGeneralInformation();
    void PrintPatientProfile();
    void PrintServiceHistory();
    // The name label on the medium of LabelType.
    void PrintNameLabel();

    // --- event handlers ---------------------------------------------------------------------
    void tabPatient_Click(short PreviousTab);
    void cmdClose_Click();
    void cmdBack_Click();
    void cmdLook_Click();
    // The "?" buttons: the providers window's referring doctors at the
    // doctor whose number begins box 15 (16).
    void cmdRef1_Click();
    void cmdRef2_Click();
    void gridPatients_DblClick();
    void cmdDeleteClaim_Click();
    // The claim of the history row back on claim entry, for changing and saving again.
    void cmdResubmit_Click();
    // After a change was saved (Option11): the patient on claim entry, the
    // defaults at its next activation.
    void ShowSavedPatientOnClaim(const QVariant& patientId);
    // The claim details dialog for the history's current account.
    void cmdClaimDetails_Click();
    void gridHistory_Click();
    void gridHistory_RowColChange();
    void gridHistory_MouseDown(short& Button, short& Shift, float& X, float& Y);
    void gridHistory_DblClick();
    void gridProfile_DblClick();
    void gridProfile_GotFocus();
    void gridProfile_KeyDown(short& KeyCode, short& Shift);
    void gridProfile_KeyPress(short& KeyAscii);
    // Enter stores the line; losing the focus drops a line not stored.
    void txtEditProfile_KeyPress(short& KeyAscii);
    void txtEditProfile_LostFocus();
    void gridPatients_KeyPress(short& KeyAscii);
    void cmdNewReminder_Click();
    // Deletes the reminder of the selected row, and only that one.
    void cmdDeleteReminder_Click();
    void txtRemStart_KeyPress(short& KeyAscii);
    void txtRemEnd_KeyPress(short& KeyAscii);
    // On Reminders the reminders; elsewhere the pull-down's menu.
    void cmdPrint_Click();
    // The find print menu on the Find tab, else the patient print menu.
    void cmdPrintPulldown_Click();
    // Item Index of the patient print menu (separators 5 and 9); a failure
    // is reported, and forgets the backup label printer only when it failed.
    void mnuPrint_Click(int Index);
    // 0 the brief, 1 the detailed patient list.
    void mnuPrintF_Click(int Index);
    void mnuPrintLabels_Click();
    // The document print row (patients/DocumentPrintRow.h), for the patient
    // last shown from the database.
    void cmdPLPrint_Click();
    void cmdDocMenu_Click();
    void txtDoc_Change();
    // Any mouse button pops up the copy menu at the pointer.
    void Command3_MouseDown(short& Button, short& Shift, float& X, float& Y);
    // Copies layout N, A, NA or F of the boxes to the clipboard.
    void mnuCopy_Click(int Index);
    // 0 copies the name, address and phones; 1 pastes such a text.
    void mnuCopy2_Click(int Index);
    // After a question, the Find list into a text file the user chooses.
    void cmdExport_Click();
    // Saves the patient and asks the validation service about its card.
    void Command4_Click();
    void Command2_Click();
    void txtNotes_Change();
    // Focusing the flag counts as an edit: the flag alone is a change worth saving.
    void chkFlag_GotFocus();
    // The age beside the birth date, "Add New..." of the doctor boxes, and
    // the edit marks of a stored patient.
    void txtFields_Change(int Index);
    // Enter, the identifier box's keys, the date keys and the capitals.
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtFields_GotFocus(int Index);
    // Tidies what was typed and switches an empty page to a new patient.
    void txtFields_LostFocus(int Index);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    void Form_KeyPress(short& KeyAscii) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The column a box is bound to and the kind its label's tag gives.
    QString ColumnName(int box) const;
    QChar ColumnKind(int box) const;
    void LoadProvinces();
    void LoadDefaultCityCode();
    QString BuildFindSql(const QString& sWhere);
    // Fills the Find grid with the rows of the find query.
    void FillFindGrid(const QString& sql);
    void FormatFindGrid();
    // The look-up by example; the condition it built ("" after a refusal).
    void LookupByExample();
    void SaveNewPatient();
    // The writes of a save; false when nothing was written (the failure was
    // reported and the page, its marks and Editing are as they were).
    bool InsertPatient();
    bool UpdatePatient();
    // The General page's twenty boxes as typed.
    QStringList BoxTexts() const;
    // The header of a claim being typed for this patient follows the saved boxes.
    void CopyToClaimHeader();
    // The text a box stores: the health number and version code trimmed.
    QString StoredText(int box) const;
    // The bound value of a stored text and its literal for the change log.
    QVariant StoredValue(int box, const QString& text) const;
    QString LoggedValue(int box, const QString& text) const;
    // Every problem of the typed patient in one message; true: go ahead with the save.
    bool ValidatePatient();
    void FindReferringDoctor(int box);
    int CountEditedFields() const;
    // "+" / "-" in the identifier box: the stored patient after (before) the typed number.
    void StepPatient(short& KeyAscii);
    // The sex of earlier patients with the typed first name, into an empty Sex box.
    void GuessSex();
    // The referring-doctor dialog under box 15 (16); the box gets the doctor it added.
    void AddNewDoctor(int box);
    // Shows the document print row when box 0 names a stored patient and the
    // row is switched on.
    void ShowPrintRowIfStored();
    void HidePrintRow();
    QList<QWidget*> PrintRow();
    // Sets the tab and runs its page logic also when the tab stays.
    void SelectPage(int page);
    void ApplyNameOrder();
    void SetPrintMenuEnabled(bool enabled);
    void FocusBox(int box);
    // The service history of the shown patient, or the message why there is none.
    void LoadServiceHistory();
    void ShowHistoryGrid(bool bVisible);
    // With BSEdit "1" the billing secretary gets no claim actions on lines
    // billed to patients and third parties.
    void ApplyBSEditRule();
    // The profile lines of the shown patient under their sections, each
    // section ending in an empty row that adds a line.
    void LoadPatientProfile();
    void OpenProfileEditor();
    void StoreProfileLine();
    void ConnectProfile();
    void ConnectReminders();
    void ConnectCopy();
    // Enter in a reminder date box: its date checked, then the list again.
    void RemDateKeyPress(bool bStart, short& KeyAscii);
    void ExportFindList();

    QString sFindWhere;
    // The PatientID of the stored patient shown; 0 while none is.
    double m_shownPatientID = 0;
    QString sLoadedHealthNum;
    QString sPhoneArea;
    int iFocusField = 0;
    bool bQuietSave = false;
    // The load-time places of the name boxes and their labels.
    QRect m_fnameBox, m_lnameBox, m_fnameLabel, m_lnameLabel;
    // The history grid's sort: the column of the last press, whether it was
    // below the header row, the column sorted last and its direction.
    int m_histPressCol = 0;
    bool m_histPressBelowHeader = false;
    int m_histSortCol = -1;
    bool m_histSortAscending = true;
    // Each listed reminder's row, as read when the list was built: the
    // delete takes exactly that row.
    struct ReminderKey {
        qint64 rowID = 0;
        QVariant firstDate;
        QVariant message;
    };
    std::vector<ReminderKey> m_reminderKeys;
};

// The patient window shown on a page (the main window's icon, heading and menu actions).
void ShowPatientsPage(int page);
