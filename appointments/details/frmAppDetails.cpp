/*
 * Shows one appointment for editing and writes it to the database as an insert or an update. The
 * text boxes in txtFields hold the record, paired with table columns through the Tag of their
 * labels; time, type, notes and status sit in hidden boxes, with friendlier controls standing in
 * for them. A change to a box sets its Tag to "1" and raises bEdited, and a save sends just the
 * boxes so marked, so code that fills boxes from the database has to clear the marks afterwards.
 * Key handlers pass the key by reference, and setting it to zero swallows it. Callers show the
 * dialog modally and read bEdited once it has closed.
 */
#include "appointments/details/frmAppDetails.h"

#include "appointments/book/frmAppBook.h"
#include "appointments/details/AppDetailsRecords.h"
#include "appointments/details/frmAppQuickCode.h"
#include "appointments/details/frmAppTimeSlots.h"
#include "reference/frmAppDoctors.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/KeyMapping.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modLookups.h"
#include "core/modSettings.h"
#include "exchange/modHL7.h"
#include "exchange/modOVComm.h"
#include "patients/frmPatients.h"
#include "patients/swipe/SwipeCard.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"
#include "printing/AddressLabels.h"
#include "submission/modHCV.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBlock>
#include <map>

namespace {

// Positions and sizes here are in twips; MoveTwips takes them for plain Qt widgets, and Move takes
// them for the form and the CoolBox controls.
constexpr int kAppDetailsWidth = 4935, kAppDetailsHeight = 6135;
constexpr int kLabelLeft = 120, kLabelWidth = 1320, kLeft = 1560;
constexpr int kBoxHeight = 315;

// One row of the box table. The tag names the database column, with a leading % marking a numeric
// one; a maxLength of 0 sets no limit. A row's place in the table is its box index, so rows must
// stay in the order of the box constants.
struct BoxLayout {
    const char* caption;
    const char* tag;
    int top, width, maxLength;
    bool shown;
};

// Hidden boxes keep their label's place for the proxy that stands for them.
constexpr BoxLayout kBoxes[frmAppDetails::kBoxCount] = {
    {"AppID", "%AppID", 0, 600, 0, false},
    {"&Doctor ID", "DoctorID", 570, 600, 3, true},
    {"Patient &ID", "%PatientID", 990, 1200, 10, true},
    {"Na&me", "PatientName", 1320, 3120, 50, true},
    {"P&hone", "PatientPhone", 1650, 1800, 20, true},
    {"Date", "AppDate", 2070, 1320, 0, true},
    {"&Time", "%AppTime", 2415, 600, 0, false},
    {"&Length", "%AppLength", 2760, 540, 4, true},
    {"T&ype", "%SlotType", 3105, 600, 0, false},
    {"&Notes", "Notes", 3450, 600, 0, false},
    {"St&atus", "%Status", 4410, 600, 0, false},
    {"S&ervice Code", "ServiceCode", 4755, 900, 5, true},
    {"Dia&g. Code", "DiagCode", 5100, 720, 4, true},
};
// The notes editor starts at the same top as the hidden Notes box in the table, which keeps it
// level with its label; move both together.
constexpr int kNotesTop = 3450, kNotesHeight = 870;
constexpr int kButtonTop = 5610, kButtonHeight = 375, kButtonWidth = 1095;

// The box's column as its label names it.
QString ColumnOf(const QLabel& label)
{
    // "%PatientID" gives "PatientID", while "Notes" comes back as it is. The result has to match
    // the column name, because loading and saving both go by it.
    QString tag = label.property("Tag").toString();
    return tag.startsWith(QLatin1Char('%')) ? tag.mid(1) : tag;
}

// The flag travels with each saved value, so that the database code can tell a number from text.
bool IsNumericColumn(const QLabel& label)
{
    return label.property("Tag").toString().startsWith(QLatin1Char('%'));
}

void PaintBackground(QWidget& widget, long color)
{
    SetWidgetBackColor(widget, color);
}

}  // namespace

// Set from elsewhere to link to an outside records program. While it is empty the link button is
// hidden and F2 does nothing; it is called with 0 when the appointment has no patient number.
std::function<void(double patientID)> onOpenPellorand;

// Builds the controls in two layers: first the labels and boxes from the table, then the controls
// that stand in for the hidden boxes. The signals are connected last. No data is read here.
frmAppDetails::frmAppDetails(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmAppDetails"));
    SetBorderStyle(vbBSNone);
    SetKeyPreview(true);
    DrawTitleBand(this, QStringLiteral("Appointment Details"));
    Move(0, 0, kAppDetailsWidth, kAppDetailsHeight);

    lblPatientBorder.setObjectName(QStringLiteral("lblPatientBorder"));
    lblPatientBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblPatientBorder, kLeft - 30, 960, 3180, 1020);

    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxLayout& b = kBoxes[i];
        auto* label = lblFieldNames.Add(i, new QLabel(QString::fromLatin1(b.caption), this));
        label->setObjectName(QStringLiteral("lblFieldNames"));
        label->setProperty("Tag", QString::fromLatin1(b.tag));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFont(bold);
        MoveTwips(label, kLabelLeft, b.top + 30, kLabelWidth, 255);
        // Only the AppID label is hidden. The labels of the other hidden boxes stay visible, since
        // they caption the controls that replace those boxes.
        label->setVisible(i != boxAppID);
        auto* box = txtFields.Add(i, new CoolBox(this, QStringLiteral("txtFields")));
        box->Move(kLeft, b.top, b.width, kBoxHeight);
        if (b.maxLength > 0)
            box->SetMaxLength(b.maxLength);
        box->SetVisible(b.shown);
        if (b.shown)
            label->setBuddy(box->textBox());
    }
    // These boxes drop their own border because a shared frame is drawn around them. The patient
    // frame runs from 960 to 1980 and so encloses the boxes at 990, 1320 and 1650.
    for (int i : {boxPatientID, boxPatientName, boxPatientPhone, boxAppLength})
        txtFields[i].SetBorderStyle(0);
    txtFields[boxPatientID].Move(kLeft, 990, 1200, 285);
    txtFields[boxPatientName].Move(kLeft, 1320, 3120, 285);
    txtFields[boxPatientPhone].Move(kLeft, 1650, 1800, 285);
    // The frame must lie behind the boxes; on top it would cover them and take their mouse clicks.
    lblPatientBorder.lower();
    txtFields[boxDoctorID].SetHasPullDown(true);
    txtFields[boxServiceCode].SetHasPullDown(true);

    lblDoctorID.setObjectName(QStringLiteral("lblDoctorID"));
    // A read-only field that takes no focus, so tabbing passes over the doctor's name, which
    // follows from the ID beside it.
    lblDoctorID.setReadOnly(true);
    lblDoctorID.setFocusPolicy(Qt::NoFocus);
    lblDoctorID.setFrame(false);
    MoveTwips(&lblDoctorID, kLeft + 660, 570, 2460, kBoxHeight);

    // The start time: hour, colon, minute and am/pm in one frame, spaced as
    // the print-range dialog's time rows, which hold "12", "59" and "pm".
    lblTimeBorder.setObjectName(QStringLiteral("lblTimeBorder"));
    lblTimeBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblTimeBorder, kLeft, 2415, 1320, kBoxHeight);
    // Alt+T goes to the hour, the first of the three boxes that stand for the start time.
    lblFieldNames[boxAppTime].setBuddy(txtHour.textBox());
    txtHour.Move(kLeft + 15, 2445, 345, 255);
    lblColon1.setObjectName(QStringLiteral("lblColon1"));
    lblColon1.setAlignment(Qt::AlignCenter);
    MoveTwips(&lblColon1, kLeft + 360, 2445, 90, 255);
    txtMinute.Move(kLeft + 465, 2445, 375, 255);
    txtAMPM.Move(kLeft + 855, 2445, 375, 255);
    for (CoolBox* box : {&txtHour, &txtMinute, &txtAMPM}) {
        box->SetBorderStyle(0);
        box->SetAlignment(2);
    }
    txtHour.SetMaxLength(2);
    txtMinute.SetMaxLength(2);

    lblLengthBorder.setObjectName(QStringLiteral("lblLengthBorder"));
    lblLengthBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblLengthBorder, kLeft, 2760, 1320, kBoxHeight);
    // Replaces the position from the table, so that the length and the word beside it share one
    // frame.
    txtFields[boxAppLength].Move(kLeft + 30, 2775, 540, 285);
    lblMinutes.setObjectName(QStringLiteral("lblMinutes"));
    MoveTwips(&lblMinutes, kLeft + 600, 2790, 690, 255);
    lblLengthBorder.lower();
    // The frame and the unit label cannot be typed in; the event filter passes a click on either
    // to the length box.
    lblLengthBorder.installEventFilter(this);
    lblMinutes.installEventFilter(this);

    lblTimeSlotBorder.setObjectName(QStringLiteral("lblTimeSlotBorder"));
    lblTimeSlotBorder.setFrameStyle(QFrame::Box | QFrame::Plain);
    MoveTwips(&lblTimeSlotBorder, kLeft, 3105, 3120, kBoxHeight);
    lblTimeSlot.setObjectName(QStringLiteral("lblTimeSlot"));
    MoveTwips(&lblTimeSlot, kLeft + 45, 3150, 225, 225);
    txtTimeSlot.Move(kLeft + 300, 3120, 2790, 285);
    txtTimeSlot.SetBorderStyle(0);
    txtTimeSlot.SetHasPullDown(true);
    lblFieldNames[boxSlotType].setBuddy(txtTimeSlot.textBox());
    lblTimeSlotBorder.lower();

    txtNotes.setObjectName(QStringLiteral("txtNotes"));
    // Tab leaves the notes instead of inserting a tab character.
    txtNotes.setTabChangesFocus(true);
    txtNotes.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtNotes.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MoveTwips(&txtNotes, kLeft, kNotesTop, 3240, kNotesHeight);
    lblFieldNames[boxNotes].setBuddy(&txtNotes);
    // The notes are a plain Qt editor without CoolBox signals, so the event filter supplies their
    // focus and key handling.
    txtNotes.installEventFilter(this);
    connect(&txtNotes, &QPlainTextEdit::textChanged, this, &frmAppDetails::KeepNotesLength);

    txtStatus.SetHasDropDown(true);
    txtStatus.Move(kLeft, 4410, 1800, kBoxHeight);
    lblFieldNames[boxStatus].setBuddy(txtStatus.textBox());

    cmdLabelPrint.setObjectName(QStringLiteral("cmdLabelPrint"));
    cmdLabelPrint.setAutoDefault(false);
    MoveTwips(&cmdLabelPrint, kLabelLeft, 3780, kLabelWidth, 345);
    cmdPL.setObjectName(QStringLiteral("cmdPL"));
    cmdPL.setAutoDefault(false);
    MoveTwips(&cmdPL, kLabelLeft, kButtonTop, 1320, kButtonHeight);
    cmdSave.setObjectName(QStringLiteral("cmdSave"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    // In a Qt dialog an auto-default button can be clicked by Enter pressed in another control.
    // Turning this off keeps Enter for the boxes, above all for the notes, which handle it
    // themselves.
    cmdSave.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);
    MoveTwips(&cmdSave, kAppDetailsWidth - 2 * kButtonWidth - 180, kButtonTop, kButtonWidth, kButtonHeight);
    MoveTwips(&cmdCancel, kAppDetailsWidth - kButtonWidth - 120, kButtonTop, kButtonWidth, kButtonHeight);
    SetCancelButton(&cmdCancel);

    connect(&cmdSave, &QPushButton::clicked, this, &frmAppDetails::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmAppDetails::cmdCancel_Click);
    connect(&cmdLabelPrint, &QPushButton::clicked, this, &frmAppDetails::cmdLabelPrint_Click);
    connect(&cmdPL, &QPushButton::clicked, this, &frmAppDetails::cmdPL_Click);
    txtFields.Connect(&CoolBox::Change, this, &frmAppDetails::txtFields_Change);
    txtFields.Connect(&CoolBox::GotFocus, this, &frmAppDetails::txtFields_GotFocus);
    txtFields.Connect(&CoolBox::LostFocus, this, &frmAppDetails::txtFields_LostFocus);
    txtFields.Connect(&CoolBox::KeyPress, this, &frmAppDetails::txtFields_KeyPress);
    txtFields.Connect(&CoolBox::KeyDown, this, &frmAppDetails::txtFields_KeyDown);
    connect(&txtHour, &CoolBox::KeyPress, this, &frmAppDetails::txtHour_KeyPress);
    connect(&txtMinute, &CoolBox::KeyPress, this, &frmAppDetails::txtMinute_KeyPress);
    connect(&txtAMPM, &CoolBox::KeyPress, this, &frmAppDetails::txtAMPM_KeyPress);
    connect(&txtStatus, &CoolBox::Change, this, &frmAppDetails::txtStatus_Change);
    connect(&txtStatus, &CoolBox::KeyPress, this, &frmAppDetails::txtStatus_KeyPress);
    connect(&txtTimeSlot, &CoolBox::KeyPress, this, &frmAppDetails::txtTimeSlot_KeyPress);
    txtFields.Connect(&CoolBox::PullDown, this, &frmAppDetails::txtFields_PullDown);
    connect(&txtTimeSlot, &CoolBox::PullDown, this, &frmAppDetails::txtTimeSlot_PullDown);
    // Leaving any one of the three boxes reads all three together, as the time depends on their
    // combination.
    for (CoolBox* box : {&txtHour, &txtMinute, &txtAMPM})
        connect(box, &CoolBox::LostFocus, this, &frmAppDetails::ReadTimeBoxes);
    // Makes a KeyDown handler bound to one box. The key code stays a reference all the way, so
    // MoveByArrow can swallow the key.
    const auto arrows = [this](DetailBox from) {
        return [this, from](short& KeyCode, short&) { MoveByArrow(from, KeyCode); };
    };
    connect(&txtHour, &CoolBox::KeyDown, this, arrows(DetailBox::Hour));
    connect(&txtMinute, &CoolBox::KeyDown, this, arrows(DetailBox::Minute));
    connect(&txtAMPM, &CoolBox::KeyDown, this, arrows(DetailBox::AmPm));
    connect(&txtTimeSlot, &CoolBox::KeyDown, this, arrows(DetailBox::TimeSlot));
    connect(&txtStatus, &CoolBox::KeyDown, this, arrows(DetailBox::Status));
}

frmAppDetails::~frmAppDetails() = default;

// Sets colours, fills the status list and places the window. The record itself is loaded by
// LoadAppointment or filled in by the caller.
void frmAppDetails::Form_Load()
{
    for (QWidget* w : std::initializer_list<QWidget*>{&lblTimeBorder, &lblColon1, &lblDoctorID, &lblLengthBorder,
                                                      &lblMinutes, &lblTimeSlotBorder, &lblPatientBorder})
        PaintBackground(*w, gFieldColor);
    SetNotesColor(gFieldColor);
    PaintBackground(lblTimeSlot, gFieldColor);
    // The order of this list matters: the stored status is the position in it, so the first entry
    // is status 0.
    for (const QString& status : AppDetailsStatusList())
        txtStatus.AddItem(status);
    // Loaded fresh for each use: the link is either there for this showing or not.
    cmdPL.setVisible(bool(onOpenPellorand));
    // Placed before it is shown: moved while being shown, it kept its first
    // place in the program's eyes while the window manager showed it in the
    // middle, and its pickers and its title band went by the wrong place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Puts the caret in the notes whenever the dialog becomes active, which includes the return from a
// modal picker. bLengthFocus suppresses this once, after a service code has sent the focus to the
// length box.
void frmAppDetails::Form_Activate()
{
    if (!bLengthFocus && txtNotes.isVisible())
        txtNotes.setFocus();
    bLengthFocus = false;
}

// F2 does the same as the link button. The key is cleared first so that no control handles it as
// well.
void frmAppDetails::Form_KeyDown(short& KeyCode, short&)
{
    if (KeyCode != vbKeyF2)
        return;
    KeyCode = 0;
    cmdPL_Click();
}

// --- loading ------------------------------------------------------------------------------

bool frmAppDetails::LoadAppointment()
{
    // This text serves only the error report; the query that runs binds the number as a parameter.
    const QString sql = QStringLiteral("Select * From appointments Where AppID=") + QString::number(lAppID);
    try {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From appointments Where AppID=?"),
                                         QVariantList{qlonglong(lAppID)}, dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            // Goes by the column names of the result, ignoring case, so the column order in the
            // table does not matter and columns without a box are skipped.
            for (int column = 0; column < rs->FieldCount(); ++column) {
                const QString name = rs->FieldInfo(column).Name;
                for (int i = 0; i < kBoxCount; ++i) {
                    if (ColumnOf(lblFieldNames[i]).compare(name, Qt::CaseInsensitive) != 0)
                        continue;
                    QString text = FieldText(rs->Fields(column));
                    // A stored patient number of 0 means no patient and is shown as an empty box,
                    // which also leaves the name box open for typing.
                    if (i == boxPatientID && text == QLatin1String("0"))
                        text.clear();
                    txtFields[i].SetText(text);
                    // SetText has just run txtFields_Change, which marked the box as edited.
                    // Without clearing the mark, the next save would write back every loaded
                    // column.
                    txtFields[i].SetTag(QString());
                    break;
                }
            }
            // Needs the patient number, so it can run only after the boxes are filled.
            SendHCVRequest();
        }
        rs->Close();
        // Filling the boxes raised both flags through txtFields_Change; a freshly loaded
        // appointment counts as unedited. The result is false only when reading failed, and that
        // error has already been shown.
        bEdited = false;
        bEditedF = false;
        return true;
    } catch (const std::exception& e) {
        ReportError(e, sql);
        return false;
    }
}

// Copies the defaults of the chosen appointment type into the length, service and diagnosis boxes.
// It reads the type from the hidden type box, so that has to be set first. The boxes it changes
// are marked and therefore saved.
void frmAppDetails::LoadTypeDefaults()
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From apptimeslots Where ID=?"),
                                     QVariantList{AppColumnBinding({QStringLiteral("SlotType"), true,
                                                                    txtFields[boxSlotType].Text()})},
                                     dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return;
    const long length = NullToLong(rs->Fields(QStringLiteral("DefaultLength")));
    const QVariant service = rs->Fields(QStringLiteral("DefaultServiceCode"));
    const QVariant diag = rs->Fields(QStringLiteral("DefaultDiagCode"));
    rs->Close();
    // A default that is missing leaves the box alone: a length of 0 or a null code does not wipe
    // out what is there. A code stored as empty text is not null and does clear its box.
    if (length > 0)
        txtFields[boxAppLength].SetText(QString::number(length));
    if (!service.isNull())
        txtFields[boxServiceCode].SetText(service.toString());
    if (!diag.isNull())
        txtFields[boxDiagCode].SetText(diag.toString());
}

// --- the patient --------------------------------------------------------------------------

void frmAppDetails::CheckPatientName()
{
    // Runs when the patient ID box loses the focus and again before a new appointment is inserted.
    // Without a usable number, or with one that matches no patient, the name and phone stay as
    // typed.
    const std::optional<qint64> id = BoxPatientNumber(txtFields[boxPatientID].Text());
    if (!id)
        return;
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select FName, LName, HPhone, DOB From patients Where PatientID=?"),
        QVariantList{qlonglong(*id)}, dao::dbOpenForwardOnly);
    if (rs->EOF_())
        return;
    const PatientNameFill fill =
        PatientFillFor(rs->Fields(0).toString(), rs->Fields(1).toString(), rs->Fields(2).toString(),
                       ToDate(rs->Fields(3)), gOptions[7]);
    rs->Close();
    // Writes only a text that differs, so a box that already agrees with the patient record is not
    // written again.
    const auto put = [this](int box, const QString& text) {
        if (txtFields[box].Text() != text)
            txtFields[box].SetText(text);
    };
    put(boxPatientName, fill.name);
    // A record without a home phone leaves the phone the box holds (the swipe
    // window's work phone, a typed one).
    if (!fill.phone.isEmpty())
        put(boxPatientPhone, fill.phone);
    // The notes are replaced only if their present text allows it, which keeps notes already
    // written from being lost.
    if (NotesTakeBirthDate(txtFields[boxNotes].Text()))
        put(boxNotes, fill.notes);
}

// Sends a health card check for the patient in the box, provided the flag for it is on and the
// record has a health number. It reads the number from the patient table, not from this dialog.
void frmAppDetails::SendHCVRequest()
{
    if (!gTcpFlags[1])
        return;
    const std::optional<qint64> id = BoxPatientNumber(txtFields[boxPatientID].Text());
    if (!id)
        return;
    // The check runs behind the opening dialog: whatever fails sends nothing,
    // shows nothing and never keeps the appointment from opening.
    try {
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select HealthNum, VersionCode, Province From patients Where PatientID=?"),
            QVariantList{qlonglong(*id)}, dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return;
        const QString healthNum = FieldText(rs->Fields(0));
        const QString versionCode = FieldText(rs->Fields(1));
        const QString province = FieldText(rs->Fields(2));
        rs->Close();
        if (healthNum.isEmpty())
            return;
        // Only an Ontario number has a check here; the service judges the others.
        if (province.toUpper() == QLatin1String("ON") && !IsValidHealthNumber(healthNum, QStringLiteral("ON")))
            return;
        WriteHCVRequest(healthNum, versionCode, false);
    } catch (const std::exception&) {
    }
}

// --- saving -------------------------------------------------------------------------------

AppBoxTexts frmAppDetails::BoxTexts() const
{
    // A snapshot of the texts in box order, shared by the field check and the HL7 record so that
    // both judge the same input.
    AppBoxTexts boxes;
    for (int i = 0; i < kBoxCount; ++i)
        boxes[size_t(i)] = txtFields[i].Text();
    return boxes;
}

// Builds the message from what the dialog shows. The ID is passed in because a new appointment's
// AppID box is still empty after the insert. An empty result means the boxes do not make up a
// complete record.
std::optional<AppointmentHL7> frmAppDetails::BoxesHL7(long appID) const
{
    const std::optional<AppointmentRecord> record = AppointmentFromBoxes(BoxTexts(), appID);
    if (!record)
        return std::nullopt;
    return BuildAppointmentHL7(*gMainDb, *record, txtStatus.Text(), HL7NameOrder::AppointmentNameOnly);
}

// Collects all problems into one message. False means the user has been told and the save must
// stop.
bool frmAppDetails::CheckAppointmentFields()
{
    const QString problems = AppointmentFieldProblems(BoxTexts());
    if (problems.isEmpty())
        return true;
    MsgBox(problems, vbExclamation, QStringLiteral("Error"));
    return false;
}

// Gathers column, kind and text of the edited boxes, starting at the given index. An insert starts
// at the doctor to leave out the AppID, which the database has yet to supply; an update starts at
// the AppID itself.
std::vector<AppColumnValue> frmAppDetails::MarkedValues(int from) const
{
    std::vector<AppColumnValue> values;
    for (int i = from; i < kBoxCount; ++i) {
        if (txtFields[i].Tag() != QLatin1String("1"))
            continue;
        values.push_back({ColumnOf(lblFieldNames[i]), IsNumericColumn(lblFieldNames[i]), txtFields[i].Text()});
    }
    return values;
}

// Inserts when the AppID box is empty, otherwise updates. Each refusal or failure returns before
// Hide, so the dialog stays open with the entry intact. HL7 records are written only after the
// database has stored the change.
void frmAppDetails::cmdSave_Click()
{
    DoEvents();
    // Saved by its access key the notes keep the focus: take what they show.
    SyncNotes();
    const bool isNew = txtFields[boxAppID].Text().isEmpty();
    try {
        // A new appointment has no key the requisition program could hold.
        if (!isNew && RequisitionGuardRefuses(lAppID, QStringLiteral(" tried to change App ID ")))
            return;
        if (isNew) {
            if (!CheckAppointmentFields())
                return;
            // Has to come before MarkedValues: the name, phone and notes it fills in are marked by
            // their change and so become part of the insert.
            CheckPatientName();
            const AppointmentWriteResult r = InsertAppointment(*gMainDb, MarkedValues(boxDoctorID));
            if (!r.stored) {
                // The dialog stays open with the entry and its marks.
                ReportError(*r.error, r.statement);
                return;
            }
            if (gHL7On)
                WriteAppointmentHL7(BoxesHL7(r.appID));
            Hide();
            return;
        }
        // An existing appointment without edits skips the check and the update, and the dialog
        // just closes.
        if (bEdited) {
            if (!CheckAppointmentFields())
                return;
            const std::vector<AppColumnValue> values = MarkedValues(boxAppID);
            // The stored version is read before the update changes it, but
            // both records go out only once the database took the change.
            const bool records = gHL7On && !values.empty();
            std::optional<AppointmentHL7> before;
            if (records)
                before = BuildAppointmentHL7(*gMainDb, lAppID, QStringLiteral("Deleted"),
                                             HL7NameOrder::AppointmentNameOnly);
            const AppointmentWriteResult r = UpdateAppointment(*gMainDb, lAppID, values);
            if (!r.stored) {
                ReportError(*r.error, r.statement);
                return;
            }
            // The first record describes the appointment as it was stored, with the status
            // "Deleted"; the second describes it as the boxes show it now.
            if (records)
                WriteAppointmentHL7Pair(before, BoxesHL7(BoxNumber(txtFields[boxAppID].Text())));
        }
        Hide();
        // With this option set, closing an existing appointment through Save goes on to the
        // patient's form, even when nothing was edited. A new appointment has returned before this
        // point.
        if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("BW")) == QLatin1String("1"))
            OpenPatientForm();
    } catch (const std::exception& e) {
        // Nothing was written: the dialog stays open.
        ReportError(e, QStringLiteral("cmdSave_Click"));
    }
}

void frmAppDetails::OpenPatientForm()
{
    // Without a patient number there is nothing to look up, and the patient form is not opened.
    const QString number = txtFields[boxPatientID].Text();
    if (number.isEmpty())
        return;
    frmPatients& patients = FormInstance<frmPatients>();
    // Unsaved edits on the patient form are not thrown away.
    if (!patients.Modified) {
        // The old page is cleared before the number is entered, and the form's own OK handler then
        // runs the lookup. If the form holds unsaved edits it is only brought up, still showing
        // its own patient.
        patients.ClearPage();
        patients.txtFields[0].SetText(number);
        patients.cmdOK_Click();
    }
    patients.Show();
}

// The flags are cleared because callers look at bEdited after the dialog closes; left set, it
// would pass for a saved change. The boxes and their marks are not reset.
void frmAppDetails::cmdCancel_Click()
{
    bEdited = false;
    bEditedF = false;
    Hide();
}

// --- the label and the records link --------------------------------------------------------

void frmAppDetails::cmdLabelPrint_Click()
{
    try {
        // The label carries the doctor's address. If the doctor ID matches no row, nothing is
        // printed and the dialog stays open.
        auto rs = gMainDb->OpenRecordset(
            QStringLiteral("Select Address, City, Province, Country, Phone, Fax From doctors Where DoctorID=?"),
            QVariantList{txtFields[boxDoctorID].Text().trimmed()}, dao::dbOpenForwardOnly);
        if (rs->EOF_())
            return;
        QStringList provider;
        // The positions follow the column order of the query: 0 is the address and 5 the fax.
        // Changing the query means changing the label call below too.
        for (int i = 0; i < 6; ++i)
            provider << FieldText(rs->Fields(i));
        rs->Close();
        // Uses the texts as shown: "9", "05" and "am" print as "9:05 am".
        const QString time = txtHour.Text() + QLatin1Char(':') + txtMinute.Text() + QLatin1Char(' ') + txtAMPM.Text();
        PrintAppointmentLabel(lblDoctorID.text(), provider[0], provider[1], provider[2], provider[3], provider[4],
                              provider[5], txtFields[boxPatientName].Text(), QString(), txtFields[boxAppDate].Text(),
                              time, txtFields[boxAppLength].Text(), NotesText());
    } catch (const std::exception& e) {
        // Nothing printed: the dialog stays as it is.
        ReportError(e, QStringLiteral("cmdLabelPrint_Click"));
        return;
    }
    // Notes typed just now count as an edit, as they do for the save.
    SyncNotes();
    // Printing also finishes the dialog: edits go through the normal save with its checks, and
    // without edits it closes as Cancel does.
    if (bEdited)
        cmdSave_Click();
    else
        cmdCancel_Click();
}

void frmAppDetails::cmdPL_Click()
{
    // This check is needed although the button is hidden without a link, because F2 calls this
    // method directly.
    if (!onOpenPellorand)
        return;
    const std::optional<qint64> id = BoxPatientNumber(txtFields[boxPatientID].Text());
    onOpenPellorand(id ? double(*id) : 0.0);
}

// --- the boxes ----------------------------------------------------------------------------

long frmAppDetails::StartTime() const
{
    // The start time is held as minutes since midnight, so 9:30 in the morning is 570.
    return BoxNumber(txtFields[boxAppTime].Text());
}

// Runs for typed and for programmed changes alike. It marks the box, then brings the control that
// stands for it up to date, so code that wants to set the time, type, notes or status need only
// write the hidden box.
void frmAppDetails::txtFields_Change(int Index)
{
    txtFields[Index].SetTag(QStringLiteral("1"));
    bEdited = true;
    try {
        switch (Index) {
        case boxDoctorID:
            ShowDoctorName();
            // bEditedF is raised only by a change of doctor or date, whereas bEdited is raised by
            // any box.
            bEditedF = true;
            break;
        case boxAppDate:
            bEditedF = true;
            break;
        case boxAppTime:
            ShowTimeBoxes();
            break;
        case boxSlotType:
            ShowSlotType();
            break;
        case boxNotes:
            // While SyncNotes copies the editor into the box, the text must not be written back:
            // setPlainText would throw the caret to the start and discard the undo history.
            if (!m_inNotesEdit) {
                QString shown = txtFields[boxNotes].Text();
                // The box keeps line breaks as carriage return and line feed, the editor as a
                // single line feed; NotesText converts the other way.
                shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                txtNotes.setPlainText(shown);
            }
            break;
        case boxStatus:
            txtStatus.SetListIndex(int(BoxNumber(txtFields[boxStatus].Text())));
            break;
        default:
            break;
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("txtFields_Change"));
    }
}

void frmAppDetails::ShowDoctorName()
{
    lblDoctorID.setText(DoctorName(txtFields[boxDoctorID].Text()));
}

// Splits the stored minutes into the three visible boxes, overwriting whatever is typed there.
void frmAppDetails::ShowTimeBoxes()
{
    const TimeBoxTexts texts = TimeBoxesFor(StartTime());
    txtHour.SetText(texts.hour);
    txtMinute.SetText(texts.minute);
    txtAMPM.SetText(texts.ampm);
}

// The way back from the visible boxes to the stored minutes. Texts that give no valid time change
// nothing, and an equal time is not written, so merely tabbing through does not mark the
// appointment as edited.
void frmAppDetails::ReadTimeBoxes()
{
    const std::optional<long> v = TimeFromBoxes(txtHour.Text(), txtMinute.Text(), txtAMPM.Text());
    if (v && *v != StartTime())
        txtFields[boxAppTime].SetText(QString::number(*v));
}

void frmAppDetails::ShowSlotType()
{
    const QString text = txtFields[boxSlotType].Text();
    // Only a text of digits is looked up. An empty box, or a type that is not in the table, shows
    // a blank name and the plain field colour instead of the type's own.
    if (IsAllDigits(text)) {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Name, Color From apptimeslots Where ID=?"),
                                         QVariantList{AppColumnBinding({QStringLiteral("SlotType"), true, text})},
                                         dao::dbOpenForwardOnly);
        if (!rs->EOF_()) {
            txtTimeSlot.SetText(rs->Fields(0).toString());
            PaintBackground(lblTimeSlot, NullToLong(rs->Fields(1)));
            return;
        }
    }
    txtTimeSlot.SetText(QString());
    PaintBackground(lblTimeSlot, gFieldColor);
}

void frmAppDetails::txtFields_GotFocus(int Index)
{
    // The doctor's name lights up with its box, so that the two look like one field.
    if (Index == boxDoctorID)
        PaintBackground(lblDoctorID, gFocusColor);
    else if (Index == boxPatientName)
        txtFields[boxPatientName].SetLocked(!txtFields[boxPatientID].Text().isEmpty());
}

void frmAppDetails::txtFields_LostFocus(int Index)
{
    // Tidies a box once the user leaves it. The phone and date are reformatted here and not during
    // typing, when the text is still incomplete.
    try {
        switch (Index) {
        case boxDoctorID:
            PaintBackground(lblDoctorID, gFieldColor);
            break;
        case boxPatientID:
            CheckPatientName();
            break;
        case boxPatientPhone:
            txtFields[Index].SetText(FormatPhone(txtFields[Index].Text()));
            break;
        case boxAppDate:
            txtFields[Index].SetText(FixDateText(txtFields[Index].Text()));
            break;
        default:
            break;
        }
    } catch (const AppError& e) {
        // The box keeps what was typed.
        ReportError(e, QStringLiteral("txtFields_LostFocus"));
    }
}

void frmAppDetails::txtFields_KeyPress(int Index, short& KeyAscii)
{
    CoolBox& box = txtFields[Index];
    switch (Index) {
    case boxDoctorID:
    case boxServiceCode:
    case boxDiagCode:
        // Letters are raised to capitals before the box receives them: 'b' is 98 and becomes 66,
        // 'B'. Other keys pass unchanged.
        if (KeyAscii >= 'a' && KeyAscii <= 'z')
            KeyAscii = short(KeyAscii - 'a' + 'A');
        break;
    case boxAppDate: {
        // The returned text counts only if the helper zeroed the key, meaning it dealt with the
        // key itself. Otherwise the key goes on to the box as normal typing.
        const QString text = HandleDateKey(box.Text(), KeyAscii);
        if (KeyAscii == 0)
            box.SetText(text);
        break;
    }
    case boxAppLength: {
        // The start time and slot step go in along with the key, as the length is worked out
        // against them. When a new text comes back, the caret is put at its end so that typing
        // goes on from there.
        const BoxKeyOutcome r = LengthKey(StartTime(), box.Text(), AppSlotStep(), KeyAscii);
        KeyAscii = r.key;
        if (r.text) {
            box.SetText(*r.text);
            box.SetSelStart(int(box.Text().size()));
        }
        break;
    }
    default:
        break;
    }
}

void frmAppDetails::txtFields_KeyDown(int Index, short& KeyCode, short&)
{
    static const std::map<int, DetailBox> kBoxes = {
        {boxDoctorID, DetailBox::Doctor},   {boxPatientID, DetailBox::PatientID},
        {boxPatientName, DetailBox::Name},  {boxPatientPhone, DetailBox::Phone},
        {boxAppDate, DetailBox::Date},      {boxAppLength, DetailBox::Length},
        {boxServiceCode, DetailBox::ServiceCode}, {boxDiagCode, DetailBox::DiagCode},
    };
    const auto it = kBoxes.find(Index);
    if (it != kBoxes.end())
        MoveByArrow(it->second, KeyCode);
}

QWidget* frmAppDetails::BoxWidget(DetailBox box)
{
    switch (box) {
    case DetailBox::Doctor: return &txtFields[boxDoctorID];
    case DetailBox::PatientID: return &txtFields[boxPatientID];
    case DetailBox::Name: return &txtFields[boxPatientName];
    case DetailBox::Phone: return &txtFields[boxPatientPhone];
    case DetailBox::Date: return &txtFields[boxAppDate];
    case DetailBox::Hour: return &txtHour;
    case DetailBox::Minute: return &txtMinute;
    case DetailBox::AmPm: return &txtAMPM;
    case DetailBox::Length: return &txtFields[boxAppLength];
    case DetailBox::TimeSlot: return &txtTimeSlot;
    case DetailBox::Notes: return &txtNotes;
    case DetailBox::Status: return &txtStatus;
    case DetailBox::ServiceCode: return &txtFields[boxServiceCode];
    case DetailBox::DiagCode: return &txtFields[boxDiagCode];
    }
    return nullptr;
}

void frmAppDetails::MoveByArrow(DetailBox from, short& KeyCode)
{
    // The caret position matters for the notes, where an arrow key may have to move between lines
    // first; the two flags say whether it stands at the very start or the very end.
    const QTextCursor caret = txtNotes.textCursor();
    const ArrowMove move = ArrowTarget(from, KeyCode, caret.position() == 0,
                                       caret.position() == int(txtNotes.toPlainText().size()));
    // The key is swallowed before the target is examined, so it stays swallowed even if the focus
    // cannot move.
    if (move.swallowed)
        KeyCode = 0;
    if (!move.target)
        return;
    // A hidden or disabled box is no place to go: the focus stays.
    QWidget* target = BoxWidget(*move.target);
    if (!target || !target->isVisible() || !target->isEnabled())
        return;
    // A CoolBox has its own SetFocus and must be focused through it; the notes are an ordinary Qt
    // widget.
    if (auto* box = qobject_cast<CoolBox*>(target))
        box->SetFocus();
    else
        target->setFocus();
}

// --- the proxies --------------------------------------------------------------------------

void frmAppDetails::txtHour_KeyPress(short& KeyAscii)
{
    const BoxKeyOutcome r = HourKey(StartTime(), txtHour.Text(), KeyAscii);
    KeyAscii = r.key;
    if (r.time) {
        // Writing the hidden box marks the edit. ShowTimeBoxes is called as well because an
        // unchanged time raises no change, and the visible boxes would then keep their old text.
        txtFields[boxAppTime].SetText(QString::number(*r.time));
        ShowTimeBoxes();
    }
    // Comes after the redraw, which would otherwise overwrite this text. The focus moves last,
    // since leaving the hour box makes ReadTimeBoxes read what it shows.
    if (r.text)
        txtHour.SetText(*r.text);
    if (r.nextBox)
        txtMinute.SetFocus();
}

void frmAppDetails::txtMinute_KeyPress(short& KeyAscii)
{
    const BoxKeyOutcome r = MinuteKey(StartTime(), AppSlotStep(), KeyAscii);
    KeyAscii = r.key;
    if (r.time) {
        txtFields[boxAppTime].SetText(QString::number(*r.time));
        ShowTimeBoxes();
        // Selects the minutes again after the redraw, so that the next digit replaces them instead
        // of being added.
        txtMinute.SetSelStart(0);
        txtMinute.SetSelLength(int(txtMinute.Text().size()));
    }
    if (r.nextBox)
        txtAMPM.SetFocus();
}

void frmAppDetails::txtAMPM_KeyPress(short& KeyAscii)
{
    // Changes only the visible text here. The stored time follows when the box loses the focus and
    // ReadTimeBoxes reads all three boxes.
    const BoxKeyOutcome r = AmPmKey(txtAMPM.Text(), KeyAscii);
    KeyAscii = r.key;
    if (r.nextBox) {
        txtFields[boxAppLength].SetFocus();
        return;
    }
    if (r.text)
        txtAMPM.SetText(*r.text);
    txtAMPM.SetSelStart(0);
    txtAMPM.SetSelLength(int(txtAMPM.Text().size()));
}

void frmAppDetails::txtStatus_Change()
{
    // The list position is what gets stored, so the fourth entry is saved as "3". A negative index
    // means nothing is selected and leaves the stored status alone.
    const int index = txtStatus.ListIndex();
    if (index >= 0)
        txtFields[boxStatus].SetText(QString::number(index));
}

void frmAppDetails::txtStatus_KeyPress(short& KeyAscii)
{
    // The key is kept and then swallowed, so it can pick a list entry but never types into the
    // box.
    const short key = KeyAscii;
    KeyAscii = 0;
    const int index = txtStatus.ListIndex();
    const int next = StatusKey(index, key);
    if (next != index)
        txtStatus.SetListIndex(next);
}

void frmAppDetails::txtTimeSlot_KeyPress(short& KeyAscii)
{
    const short key = KeyAscii;
    KeyAscii = 0;
    try {
        // Every type whose shortcut matches the key is applied in turn, so with several matches
        // the last one stays in the type box.
        for (long id : ShortcutMatches(gSlotTypes, key)) {
            txtFields[boxSlotType].SetText(QString::number(id));
            // Choosing the type that is already set raises no change, so the name and colour are
            // redrawn here explicitly. The defaults come last because they are looked up by the
            // type just written.
            ShowSlotType();
            LoadTypeDefaults();
        }
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("txtTimeSlot_KeyPress"));
    }
}

// --- the pickers --------------------------------------------------------------------------

void frmAppDetails::txtFields_PullDown(int Index)
{
    CoolBox& box = txtFields[Index];
    // Places the picker directly under the box: the form's position plus the box's own, plus its
    // height for the top edge.
    const int left = Left() + box.Left();
    const int top = Top() + box.Top() + box.Height();
    if (Index == boxDoctorID) {
        frmAppDoctors& picker = FormInstance<frmAppDoctors>();
        picker.Move(left, top);
        picker.bSingleSelect = true;
        // sDoctors carries the current choice in and the new one out. It is taken over only when
        // iDoctors is above zero, and has to be read before the picker is unloaded.
        picker.sDoctors = box.Text();
        picker.Show(vbModal);
        if (picker.iDoctors > 0)
            box.SetText(picker.sDoctors);
        UnloadForm<frmAppDoctors>();
    } else if (Index == boxServiceCode) {
        frmAppQuickCode& picker = FormInstance<frmAppQuickCode>();
        picker.Move(left, top);
        picker.bSingleSelect = false;
        // The box holds the first ticked code; the picker shows them all again.
        const bool kept = !sQuickCodes.isEmpty() && sQuickCodes.section(QLatin1Char(','), 0, 0) == box.Text();
        picker.sDoctors = kept ? sQuickCodes : box.Text();
        picker.Show(vbModal);
        if (picker.iDoctors > 0) {
            sQuickCodes = picker.sDoctors;
            // The box and its column take a single code, so the first of the list goes in; the
            // full list is kept in sQuickCodes for the next opening.
            box.SetText(picker.sDoctors.section(QLatin1Char(','), 0, 0));
        }
        // A length other than zero replaces the appointment length and takes the focus there.
        // bLengthFocus keeps Form_Activate from moving it to the notes when the dialog becomes
        // active again.
        if (lQCodeLength != 0) {
            txtFields[boxAppLength].SetText(QString::number(lQCodeLength));
            txtFields[boxAppLength].SetFocus();
            bLengthFocus = true;
        }
        UnloadForm<frmAppQuickCode>();
    }
}

void frmAppDetails::txtTimeSlot_PullDown()
{
    frmAppTimeSlots& picker = FormInstance<frmAppTimeSlots>();
    picker.Move(Left() + PixelsToTwips(lblTimeSlotBorder.x()), Top() + txtTimeSlot.Top() + txtTimeSlot.Height());
    // iTimeSlot passes the current type in and the chosen one out. Type 0 is a valid choice, so a
    // pick is tested with >= 0 and only a negative number leaves the box unchanged.
    picker.iTimeSlot = BoxNumber(txtFields[boxSlotType].Text());
    picker.Show(vbModal);
    if (picker.iTimeSlot >= 0)
        txtFields[boxSlotType].SetText(QString::number(picker.iTimeSlot));
    UnloadForm<frmAppTimeSlots>();
}

// --- the notes ----------------------------------------------------------------------------

QString frmAppDetails::NotesText() const
{
    // Gives the notes in the form the box and the column use, which makes each line break two
    // characters long.
    QString text = txtNotes.toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Copies the editor into the hidden notes box. It runs when the notes lose the focus, and also
// before a save or a decision on bEdited, because an access key or Enter can act while the caret
// is still in the notes.
void frmAppDetails::SyncNotes()
{
    // Box 9 is marked only when the text differs.
    m_inNotesEdit = true;
    txtFields[boxNotes].SetText(NotesText());
    m_inNotesEdit = false;
}

// Base is the palette role of the editor's text area, the part that shows the focus colour.
void frmAppDetails::SetNotesColor(long color)
{
    QPalette palette = txtNotes.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(color));
    txtNotes.setPalette(palette);
}

void frmAppDetails::KeepNotesLength()
{
    // The column holds 250 characters, a line break counting two.
    const auto stored = [this] { return NotesText().size(); };
    if (stored() <= kNotesLength)
        return;
    // Trims in front of the caret first, so what goes is the text just typed or pasted. With 249
    // characters stored, Enter makes 251 and that line break is removed again. Each deletion
    // raises textChanged and enters this method anew; the nested call ends once the length fits.
    QTextCursor caret = txtNotes.textCursor();
    while (stored() > kNotesLength && caret.position() > 0)
        caret.deletePreviousChar();
    // Reached when nothing is left before the caret, as after setPlainText, which puts it at the
    // start. The excess is then cut from the end.
    while (stored() > kNotesLength) {
        caret.movePosition(QTextCursor::End);
        caret.deletePreviousChar();
    }
}

// Called by the event filter before the editor sees the key. Enter stores the notes and, if the
// option is set, saves the appointment at once.
void frmAppDetails::txtNotes_KeyPress(short& KeyAscii)
{
    if (KeyAscii == vbKeyReturn) {
        SyncNotes();
        // Marks the notes even if their text is unchanged, so that Enter always counts as an edit.
        txtFields[boxNotes].SetTag(QStringLiteral("1"));
        bEdited = true;
        if (GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("Option20")) == QLatin1String("1"))
            cmdSave_Click();
        // If the save closed the dialog, Enter is used up. If it stayed open, through a failed
        // check or with the option off, Enter goes on to the editor and adds a line break.
        if (!isVisible())
            KeyAscii = 0;
        return;
    }
    // Capitalises a letter typed at the very start of the notes, or over a selection that begins
    // there.
    if (KeyAscii >= 'a' && KeyAscii <= 'z' && txtNotes.textCursor().selectionStart() == 0)
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

bool frmAppDetails::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == &lblLengthBorder || watched == &lblMinutes) && e->type() == QEvent::MouseButtonPress) {
        txtFields[boxAppLength].SetFocus();
        return true;
    }
    if (watched != &txtNotes)
        return Form::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        SetNotesColor(gFocusColor);
        break;
    case QEvent::FocusOut:
        SetNotesColor(gFieldColor);
        // Leaving the notes is the usual moment at which typed text reaches its box and is marked
        // as edited.
        SyncNotes();
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        short code = KeyCodeOf(*key);
        // Code 0 means MoveByArrow used the key to leave the notes. Otherwise the editor receives
        // it and moves its own caret.
        if (code == vbKeyUp || code == vbKeyDown) {
            MoveByArrow(DetailBox::Notes, code);
            return code == 0;
        }
        short ascii = KeyAsciiOf(*key);
        // Keys that produce no character, such as the left and right arrows, go straight to the
        // editor.
        if (ascii == 0)
            break;
        const short typed = ascii;
        txtNotes_KeyPress(ascii);
        // An unchanged key is left to the editor. A changed one is inserted here instead, as when
        // 'h' becomes 'H', and a zeroed one inserts nothing; in both cases the original key must
        // not reach the editor.
        if (ascii == typed)
            break;
        if (ascii != 0)
            txtNotes.insertPlainText(TextFromKeyAscii(ascii));
        return true;
    }
    default:
        break;
    }
    return Form::eventFilter(watched, e);
}

// --- a new appointment for a swiped card ----------------------------------------------------

void OpenAppointmentForCard(const SwipedCard& card)
{
    // The AppID box is left empty, which is what makes the save insert a new appointment. The
    // boxes filled here are marked by their change and so go into that insert.
    frmAppDetails& f = FormInstance<frmAppDetails>();
    try {
        f.txtFields[frmAppDetails::boxDoctorID].SetText(gLastDoctor);
        QString phone;
        // A PatientID of 0 means the card matched no patient; then only the name from the card is
        // filled in.
        if (card.PatientID != 0) {
            const qlonglong id = qlonglong(card.PatientID);
            f.txtFields[frmAppDetails::boxPatientID].SetText(QString::number(id));
            auto rs = gMainDb->OpenRecordset(QStringLiteral("Select HPhone, WPhone From patients Where PatientID=?"),
                                             QVariantList{id}, dao::dbOpenForwardOnly);
            if (!rs->EOF_()) {
                phone = rs->Fields(0).toString();
                // The work phone stands in when there is no home phone.
                if (phone.isEmpty())
                    phone = rs->Fields(1).toString();
            }
            f.txtFields[frmAppDetails::boxPatientPhone].SetText(phone);
        }
        f.txtFields[frmAppDetails::boxPatientName].SetText(card.FirstName + QLatin1Char(' ') + card.LastName);
        f.txtFields[frmAppDetails::boxAppDate].SetText(FormatShortDate(Today()));
        const QTime now = Now().time();
        // Minutes since midnight: 14:05 becomes 14 * 60 + 5 = 845.
        f.txtFields[frmAppDetails::boxAppTime].SetText(QString::number(now.hour() * 60 + now.minute()));
        // The type has to be in its box before LoadTypeDefaults below, which looks the defaults up
        // by it.
        f.txtFields[frmAppDetails::boxSlotType].SetText(QStringLiteral("0"));
        f.txtFields[frmAppDetails::boxStatus].SetText(QStringLiteral("3"));
        f.LoadTypeDefaults();
        // Waits until the dialog is closed. bEdited is then still true after a save and false
        // after Cancel, and that decides whether the book is refreshed.
        f.Show(vbModal);
        // A book not loaded yet reads the day when it loads.
        if (f.bEdited && IsLoaded<frmAppBook>())
            FormInstance<frmAppBook>().bRefresh = true;
    } catch (const std::exception& e) {
        ReportError(e, QStringLiteral("OpenAppointmentForCard"));
    }
    // Runs after an error as well, so the next card starts with a new dialog and not with leftover
    // texts and marks.
    UnloadForm<frmAppDetails>();
}
