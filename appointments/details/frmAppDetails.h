#pragma once
// The appointment details dialog: one row of appointments shown, created or
// edited. Box i of txtFields is bound to the column named by the Tag of
// label i ("%" for a numeric column); a box's own Tag is its changed mark
// ("1"), and a save writes only the marked boxes. The start time, slot type,
// notes and status boxes are hidden and edited through their proxies.
//
// Loaded fresh for each use and unloaded by the caller:
//
//     frmAppDetails& f = FormInstance<frmAppDetails>();
//     f.lAppID = appID;
//     if (f.LoadAppointment()) f.Show(vbModal);   // then read bEdited, bEditedF
//     UnloadForm<frmAppDetails>();
//
// An empty box 0 makes the save an insert: the swipe window fills the boxes
// of a new appointment and calls LoadTypeDefaults instead of loading.
#include "appointments/details/AppDetailsInput.h"
#include "appointments/details/AppointmentSave.h"
#include "core/controls/ControlArray.h"
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "exchange/AppointmentHL7.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct SwipedCard;

// Opens the sibling records program on a patient (0: none given, the
// program takes the patient or claim window's). The records button and F2
// stay hidden and idle while it is empty.
extern std::function<void(double patientID)> onOpenPellorand;

class frmAppDetails : public Form {
    Q_OBJECT
public:
    explicit frmAppDetails(QWidget* parent = nullptr);
    ~frmAppDetails() override;

    enum Box : int {
        boxAppID = 0, boxDoctorID, boxPatientID, boxPatientName, boxPatientPhone, boxAppDate, boxAppTime,
        boxAppLength, boxSlotType, boxNotes, boxStatus, boxServiceCode, boxDiagCode,
    };
    static constexpr int kBoxCount = 13;
    static constexpr int kNotesLength = 250;

    // --- public members -------------------------------------------------------------------
    long lAppID = 0;
    // Some box changed: the appointment may have been saved.
    bool bEdited = false;
    // The provider or the date changed: the appointment may have moved.
    bool bEditedF = false;
    // The summed length of the quick codes the picker took.
    long lQCodeLength = 0;
    // The next activation leaves the focus where the quick-code pull-down put it.
    bool bLengthFocus = false;
    // Every code the quick-code picker ticked last; the service-code box
    // holds the first, as the column takes one code.
    QString sQuickCodes;

    // --- controls -------------------------------------------------------------------------
    ControlArray<CoolBox> txtFields;
    ControlArray<QLabel> lblFieldNames;
    QLabel lblPatientBorder{this};
    QLineEdit lblDoctorID{this};
    QLabel lblTimeBorder{this};
    CoolBox txtHour{this, QStringLiteral("txtHour")};
    QLabel lblColon1{QStringLiteral(":"), this};
    CoolBox txtMinute{this, QStringLiteral("txtMinute")};
    CoolBox txtAMPM{this, QStringLiteral("txtAMPM")};
    QLabel lblLengthBorder{this};
    QLabel lblMinutes{QStringLiteral("minutes"), this};
    QLabel lblTimeSlotBorder{this};
    QLabel lblTimeSlot{this};
    CoolBox txtTimeSlot{this, QStringLiteral("txtTimeSlot")};
    QPlainTextEdit txtNotes{this};
    CoolBox txtStatus{this, QStringLiteral("txtStatus")};
    QPushButton cmdSave{QStringLiteral("&Save"), this};
    QPushButton cmdCancel{QStringLiteral("Close"), this};
    QPushButton cmdLabelPrint{QStringLiteral("&Print Appt. Label"), this};
    QPushButton cmdPL{QStringLiteral("Pellorand[F2]"), this};

    // --- public procedures -----------------------------------------------------------------
    // Fills the boxes from row lAppID, by column name (a column without a box,
    // such as PlacerID, is passed over); clears the marks and both flags.
    // True also when no such row exists; false after the failure's report.
    bool LoadAppointment();
    // The defaults of the slot type in box 8 into boxes 7, 11 and 12; a
    // default that is 0 or Null leaves its box. Failures reach the caller.
    void LoadTypeDefaults();
    // Name, phone and the birth-date note from the patient row of box 2,
    // each written only when it differs; typed notes other than an earlier
    // birth-date note stay. Failures reach the caller.
    void CheckPatientName();
    // Asks the local validation service to check the card of box 2's
    // patient, when the service is in use and the number can be sent.
    void SendHCVRequest();

    // --- event handlers ----------------------------------------------------------------------
    void cmdSave_Click();
    void cmdCancel_Click();
    // The appointment label, then the save of an edited appointment or the close.
    void cmdLabelPrint_Click();
    // The records program on box 2's patient.
    void cmdPL_Click();
    void txtFields_Change(int Index);
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyPress(int Index, short& KeyAscii);
    void txtFields_KeyDown(int Index, short& KeyCode, short& Shift);
    void txtHour_KeyPress(short& KeyAscii);
    void txtMinute_KeyPress(short& KeyAscii);
    void txtAMPM_KeyPress(short& KeyAscii);
    void txtStatus_Change();
    void txtStatus_KeyPress(short& KeyAscii);
    void txtTimeSlot_KeyPress(short& KeyAscii);
    void txtNotes_KeyPress(short& KeyAscii);
    // The provider and quick-code pickers under boxes 1 and 11.
    void txtFields_PullDown(int Index);
    // The slot-type picker under the slot-type box.
    void txtTimeSlot_PullDown();

    // The notes as stored: line breaks CR LF.
    QString NotesText() const;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(short& KeyCode, short& Shift) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ShowTimeBoxes();
    void ReadTimeBoxes();
    void ShowSlotType();
    void ShowDoctorName();
    long StartTime() const;
    bool CheckAppointmentFields();
    AppBoxTexts BoxTexts() const;
    // The HL7 message of the appointment in the boxes under appID.
    std::optional<AppointmentHL7> BoxesHL7(long appID) const;
    // The marked boxes from..12 with their column names and kinds.
    std::vector<AppColumnValue> MarkedValues(int from) const;
    void OpenPatientForm();
    // Up or Down from one of the boxes; the key is cleared when it is spent.
    void MoveByArrow(DetailBox from, short& KeyCode);
    QWidget* BoxWidget(DetailBox box);
    void SetNotesColor(long color);
    // Box 9 takes the notes as they are shown.
    void SyncNotes();
    void KeepNotesLength();
    bool m_inNotesEdit = false;
};

// A new appointment for now of the swiped card's patient in the dialog.
void OpenAppointmentForCard(const SwipedCard& card);
