/*
 * Builds the borderless dialog for a new reminder and inserts what was entered into the alarms
 * table. The constructor lays out the controls and connects their events, while Form_Load sets the
 * starting values. Keys for the message pass through the event filter, which can replace a letter
 * before the box sees it; the date and unit boxes have key handlers of their own. Saving takes the
 * patient from the boxes of the patient window, checks the entry, writes one record and unloads
 * the dialog. A refused entry or a failed write leaves it open.
 */
#include "patients/frmPatientsReminders.h"

#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/Validation.h"
#include "core/WindowLook.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "patients/Reminders.h"
#include "patients/frmPatients.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {

// In twips, like the control positions below. At 15 twips to a pixel this is 361 by 249 pixels.
constexpr int kPatientsRemindersWidth = 5415, kPatientsRemindersHeight = 3735;
// The order is part of the stored data: the index of the chosen unit is saved as IncType, so
// reordering would change what existing reminders mean. The first letters must stay distinct, as
// txtInterval_KeyPress picks a unit by them.
const char* const kUnits[] = {"days", "weeks", "months", "years"};

// The Base role is the background behind the text. The message box is a plain Qt widget, so its
// focus colours are painted from the event filter.
void PaintBox(QPlainTextEdit& box, long color)
{
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, VbColorToQColor(color));
    box.setPalette(palette);
}

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// The patient block of the patient whose number is in the patient window's
// box 0; empty when it names none.
QString PatientBlock(const QString& idText)
{
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    // The digit test is needed besides the conversion, because toLongLong also accepts a sign:
    // "-5" converts but is no patient number.
    if (!ok || !IsAllDigits(idText.trimmed()))
        return QString();
    auto rs = gMainDb->OpenRecordset(
        QStringLiteral("Select LName, FName, HealthNum, VersionCode, DOB, HPhone, WPhone From patients Where "
                       "PatientID = ?"),
        QVariantList{id}, dao::dbOpenForwardOnly);
    // An unknown patient gives an empty block, not an error, and the reminder can still be saved.
    if (rs->EOF_())
        return QString();
    const QVariant dob = rs->Fields(4);
    return ReminderPatientBlock(TextOf(rs->Fields(0)), TextOf(rs->Fields(1)), TextOf(rs->Fields(2)),
                                TextOf(rs->Fields(3)), dob.isNull() ? QString() : FormatShortDate(dob),
                                TextOf(rs->Fields(5)), TextOf(rs->Fields(6)));
}

}  // namespace

frmPatientsReminders::frmPatientsReminders(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmPatientsReminders"));
    SetBorderStyle(vbBSNone);
    setWindowTitle(QStringLiteral("New Reminder"));
    DrawTitleBand(this, QStringLiteral("New Reminder"));
    SetClientSize(kPatientsRemindersWidth, kPatientsRemindersHeight);

    lblMessage.setObjectName(QStringLiteral("lblMessage"));
    MoveTwips(lblMessage, 120, 600, 1200, 255);
    txtMessage.setObjectName(QStringLiteral("txtMessage"));
    txtMessage.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of going into the message.
    txtMessage.setTabChangesFocus(true);
    MoveTwips(txtMessage, 120, 870, kPatientsRemindersWidth - 240, 1320);
    lblMessage.setBuddy(&txtMessage);
    txtMessage.installEventFilter(this);

    lblDate.setObjectName(QStringLiteral("lblDate"));
    MoveTwips(lblDate, 120, 2355, 900, 255);
    txtDate.Move(1080, 2310, 1320, 315);
    lblDate.setBuddy(txtDate.textBox());

    lblSchedule.setObjectName(QStringLiteral("lblSchedule"));
    MoveTwips(lblSchedule, 120, 2775, 900, 255);
    optAlarmSchedule[0] = new QRadioButton(QStringLiteral("&Once"), this);
    optAlarmSchedule[1] = new QRadioButton(QStringLiteral("E&very ..."), this);
    for (QRadioButton* option : optAlarmSchedule)
        option->setObjectName(QStringLiteral("optAlarmSchedule"));
    MoveTwips(optAlarmSchedule[0], 1080, 2730, 900, 315);
    MoveTwips(optAlarmSchedule[1], 1980, 2730, 1140, 315);
    lblSchedule.setBuddy(optAlarmSchedule[0]);
    txtIntervalAmount.Move(3180, 2730, 420, 315);
    // Two characters, so an interval of at most 99.
    txtIntervalAmount.SetMaxLength(2);
    txtInterval.Move(3660, 2730, 1200, 315);
    txtInterval.SetHasDropDown(true);
    txtInterval.SetHasPullDown(true);
    // The unit can only be one from the list; typed letters select an entry and are not inserted.
    txtInterval.SetLocked(true);
    for (const char* unit : kUnits)
        txtInterval.AddItem(QString::fromLatin1(unit));

    cmdSave.setObjectName(QStringLiteral("cmdSave"));
    cmdCancel.setObjectName(QStringLiteral("cmdCancel"));
    cmdSave.setAutoDefault(false);
    cmdCancel.setAutoDefault(false);
    // Placed from the right edge: 2400 is two buttons of 1140 and a gap of 120. Save runs from
    // 2895 to 4035, Cancel from 4155 to 5295, leaving a margin of 120.
    MoveTwips(cmdSave, kPatientsRemindersWidth - 120 - 2400, 3240, 1140, 375);
    MoveTwips(cmdCancel, kPatientsRemindersWidth - 120 - 1140, 3240, 1140, 375);
    SetCancelButton(&cmdCancel);

    connect(&cmdSave, &QPushButton::clicked, this, &frmPatientsReminders::cmdSave_Click);
    connect(&cmdCancel, &QPushButton::clicked, this, &frmPatientsReminders::cmdCancel_Click);
    connect(&txtDate, &CoolBox::KeyPress, this, &frmPatientsReminders::txtDate_KeyPress);
    connect(&txtDate, &CoolBox::LostFocus, this, &frmPatientsReminders::txtDate_LostFocus);
    connect(&txtInterval, &CoolBox::KeyPress, this, &frmPatientsReminders::txtInterval_KeyPress);
    connect(&txtIntervalAmount, &CoolBox::MouseDown, this, &frmPatientsReminders::txtIntervalAmount_MouseDown);
}

frmPatientsReminders::~frmPatientsReminders() = default;

void frmPatientsReminders::Form_Load()
{
    // Centres the dialog on the primary screen; without one it stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Move((PixelsToTwips(screen->geometry().width()) - Width()) / 2,
             (PixelsToTwips(screen->geometry().height()) - Height()) / 2);
    PaintBox(txtMessage, gFieldColor);
    txtDate.SetText(FormatShortDate(Today()));
    optAlarmSchedule[0]->setChecked(true);
    // Six months stands ready as the interval, index 2 being "months", but it has no effect while
    // "Once" is chosen.
    txtIntervalAmount.SetText(QStringLiteral("6"));
    txtInterval.SetListIndex(2);
}

bool frmPatientsReminders::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == &txtMessage) {
        if (e->type() == QEvent::FocusIn) {
            PaintBox(txtMessage, gFocusColor);
        } else if (e->type() == QEvent::FocusOut) {
            PaintBox(txtMessage, gFieldColor);
        } else if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            short ascii = KeyAsciiOf(*key);
            if (ascii != 0) {
                const short typed = ascii;
                txtMessage_KeyPress(ascii);
                // An unchanged key goes on to the box as usual. A changed one is inserted here,
                // and returning true keeps the original letter from being added as well: "h" at
                // the start of a sentence gives just "H". A key changed to 0 is dropped.
                if (ascii != typed) {
                    if (ascii != 0)
                        txtMessage.insertPlainText(TextFromKeyAscii(ascii));
                    return true;
                }
            }
        }
    }
    return Form::eventFilter(watched, e);
}

void frmPatientsReminders::txtMessage_KeyPress(short& KeyAscii)
{
    // Only the plain letters a to z are raised; accented ones pass unchanged.
    if (KeyAscii < 'a' || KeyAscii > 'z')
        return;
    // Takes the text up to the start of the selection, not the caret, because the typed letter
    // replaces whatever is selected.
    const QString before = txtMessage.toPlainText().left(txtMessage.textCursor().selectionStart());
    if (ReminderStartsSentence(before))
        KeyAscii = short(KeyAscii - 'a' + 'A');
}

void frmPatientsReminders::txtDate_KeyPress(short& KeyAscii)
{
    const QString text = HandleDateKey(txtDate.Text(), KeyAscii);
    if (KeyAscii == 0)
        txtDate.SetText(text);
}

void frmPatientsReminders::txtDate_LostFocus()
{
    // Leaving the box completes the date, so a short form need not be finished by hand.
    txtDate.SetText(FixDateText(txtDate.Text()));
}

void frmPatientsReminders::txtInterval_KeyPress(short& KeyAscii)
{
    const QChar typed = QChar(KeyAscii).toUpper();
    // Compares without regard to case: "m" or "M" selects "months". Other keys leave the choice
    // alone, and each key is swallowed afterwards.
    for (int i = 0; i < 4; ++i)
        if (typed == QChar::fromLatin1(kUnits[i][0]).toUpper())
            txtInterval.SetListIndex(i);
    KeyAscii = 0;
}

void frmPatientsReminders::txtIntervalAmount_MouseDown(short&, short&, float&, float&)
{
    // Clicking the amount implies a repeating reminder, which saves choosing "Every" first.
    optAlarmSchedule[1]->setChecked(true);
}

void frmPatientsReminders::cmdCancel_Click()
{
    Unload();
}

void frmPatientsReminders::cmdSave_Click()
{
    // Declared outside the try so that the handlers can show it. It is still empty if the error
    // came before the statement was built.
    QString sql;
    try {
        const frmPatients& patients = FormInstance<frmPatients>();
        const QString healthNum = patients.txtFields[frmPatients::boxHealthNum].Text().trimmed();
        // Without a valid health number the reminder belongs to no patient: it gets no patient
        // block and is stored under "0".
        const bool forPatient = IsOntarioHealthNumber(healthNum);
        const QString block = forPatient ? PatientBlock(patients.txtFields[frmPatients::boxPatientID].Text())
                                         : QString();

        NewReminderEntry entry;
        // Qt separates lines with "\n" alone, while the table gets "\r\n".
        entry.message = txtMessage.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        entry.date = txtDate.Text();
        entry.every = optAlarmSchedule[1]->isChecked();
        entry.amount = txtIntervalAmount.Text();
        entry.unit = txtInterval.Text();
        // The block is stored in the same field, in front of the message, so the check is told its
        // length too.
        entry.blockLength = int(block.size());
        const QStringList problems = NewReminderProblems(entry);
        if (!problems.isEmpty()) {
            MsgBox(problems.join(QStringLiteral("\r\n")), vbExclamation, QStringLiteral("Error"));
            return;
        }

        // The kind is the unit's index; with nothing selected, -1 becomes 0, which is days. "Every
        // 6 months" is stored as kind 2 and size 6, "Once" as intervalOnce and size 0.
        const long kind = entry.every ? std::max(0, txtInterval.ListIndex()) : long(intervalOnce);
        const long size = entry.every ? entry.amount.toLong() : 0;
        // Dereferenced without a test, so it relies on NewReminderProblems having refused a text
        // that is no date.
        const QDate date = *ParseDate(entry.date);
        sql = QStringLiteral("Insert Into alarms (FirstDate, AlarmDate, IncType, IncSize, HealthNum, Message) "
                             "Values (?, ?, ?, ?, ?, ?)");
        // The first date also serves as the first alarm date.
        gMainDb->Execute(sql,
                         QVariantList{date, date, qlonglong(kind), qlonglong(size),
                                      forPatient ? healthNum : QStringLiteral("0"), block + entry.message},
                         gExecOptions | dao::dbFailOnError);
    } catch (const AppError& e) {
        // The dialog stays with what was typed, so nothing is lost.
        MsgBox(QStringLiteral("Save Reminder failed ") + QString::number(e.number()) + QLatin1Char(' ') +
                   e.description() + QStringLiteral("\r\n") + sql,
               vbExclamation, QStringLiteral("Error"));
        return;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Save Reminder failed ") + QString::fromUtf8(e.what()) + QStringLiteral("\r\n") + sql,
               vbExclamation, QStringLiteral("Error"));
        return;
    }
    // Reached only after a successful insert. Closing ends the modal call in the patient window,
    // which then reloads its list.
    Unload();
}
