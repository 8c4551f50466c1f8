/*
 * Runs one day sheet of the appointment book: it reads a doctor's day from the main database into
 * Templates and Apps, and turns keys, drags and edits into changes to the appointments table.
 * LoadDay is the hub. A stored change is followed by a LoadDay that reads the rows back, so the
 * boxes are not patched in place. The doctor and date must be set before it, because their setters
 * only store. A drag travels through the program-wide gDrag values, which lets a drop land on a
 * different sheet from the one it began on. Several steps let events run, so an index or reference
 * into Apps may be stale after them.
 */
#include "appointments/controls/CoolSheet.h"

#include "appointments/controls/SheetBooking.h"
#include "appointments/controls/SheetDrag.h"
#include "appointments/controls/SheetEditBox.h"
#include "appointments/controls/SheetMetrics.h"
#include "appointments/controls/SheetStore.h"
#include "appointments/details/modApp.h"
#include "appointments/details/frmAppDetails.h"
#include "core/Conversions.h"
#include "core/ErrorReporting.h"
#include "core/ProgramState.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "core/modSql.h"
#include "exchange/AppointmentHL7.h"
#include "exchange/modHL7.h"
#include "exchange/modOVComm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <QResizeEvent>
#include <optional>

namespace {

// A lock held by another workstation, past the engine's own busy wait.
constexpr long kLockNumbers[] = {dao::errLocked, 3159};
// Milliseconds CountAppointments spends waiting after one lock error. With kCountAttempts at 3, a
// day that stays locked costs about 6 seconds here, on top of the engine's own waits.
constexpr qint64 kLockWaitMs = 2000;
// Tries LoadDay gives the guarded count before it empties the sheet and tells the user.
constexpr int kCountAttempts = 3;
// Tries SaveApp gives a row whose own statement failed, for example because its key was already
// taken.
constexpr int kSaveAttempts = 3;

// Gives a database null as an empty string, so the callers can test isEmpty() for both a null and
// an empty column.
QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// The main database, kept open while the caller lets events run; error
// 3420 naming the procedure when there is none.
std::shared_ptr<dao::Database> MainDb(const QString& source)
{
    // Checked on every call, since the handle may be gone by the time a later event arrives.
    if (!gMainDb)
        RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."), source);
    // Returned by value: the caller's copy holds a reference, so the database object outlives a
    // change to gMainDb while events run.
    return gMainDb;
}

// Minutes one row stands for, in whole numbers: 4 slots an hour give 15, 7 give 8 with the
// remainder dropped. More than 60 slots would give 0, which is raised as an error just like a grid
// of 0 slots. Callers may therefore divide by the result.
long MinutesPerSlot()
{
    const long minutes = gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 0;
    if (minutes <= 0)
        RaiseError(vbErrDivisionByZero, QStringLiteral("Division by zero"), QStringLiteral("CoolSheet"));
    return minutes;
}

// Minutes per slot, or 0 once a grid the book has not set is reported.
long ReportedMinutesPerSlot(const QString& context)
{
    // For callers that have no try block of their own around the grid. They must test for 0 and
    // stop, because the user has already been told.
    try {
        return MinutesPerSlot();
    } catch (const AppError& e) {
        ReportError(e, context);
        return 0;
    }
}

// The runner's rule for a failed statement: a duplicate key is the caller's
// to answer with a new key; anything else is shown once. Always false.
bool SheetSqlFailed(const AppError& e)
{
    // A duplicate key passes without a message, so the caller has to handle it or the failure goes
    // unseen.
    if (e.number() != dao::errDuplicateKey)
        MsgBox(e.description(), vbExclamation, QStringLiteral("Error ") + QString::number(e.number()));
    return false;
}

}  // namespace

// One day as read, held apart from the sheet's own arrays. LoadDay fills it completely before it
// touches Templates and Apps, so a read that throws halfway leaves the displayed day intact.
struct CoolSheet::DayRead {
    std::vector<TemplateRow> templates;
    std::vector<AppItem> apps;
    bool tooMany = false;  // more rows than the sheet holds
};

// Qt fills a child widget with its palette colour only when autoFillBackground is on, so
// SetBackColor depends on the line before it. The label made at the end starts hidden and serves
// as the source of a length drag, see StartResize.
CoolSheet::CoolSheet(QWidget* parent, const QString& name) : QWidget(parent), m_backColor(vbButtonFace)
{
    setObjectName(name);
    setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    setAutoFillBackground(true);
    SetBackColor(m_backColor);
    InitPainting();
    InitEditing();
    lblDragSize = new QLabel(this);
    lblDragSize->setObjectName(QStringLiteral("lblDragSize"));
    lblDragSize->resize(TwipsToPixels(30), TwipsToPixels(30));
    lblDragSize->setCursor(Qt::SizeVerCursor);
    lblDragSize->hide();
}

CoolSheet::~CoolSheet()
{
    // The edit boxes go with the widget part, after the sheet's own part:
    // their events must not reach a sheet half taken down.
    for (QWidget* box : {static_cast<QWidget*>(txtEditPatientID), static_cast<QWidget*>(txtEditPatientName),
                         static_cast<QWidget*>(txtEditPatientPhone), static_cast<QWidget*>(txtEditNotes)})
        if (box)
            box->removeEventFilter(this);
}

// Stores the doctor without reading anything: the boxes remain those of the previous doctor until
// LoadDay is called.
void CoolSheet::SetDoctorID(const QString& New_DoctorID)
{
    m_doctorID = New_DoctorID;
    Q_EMIT PropertyChanged(QStringLiteral("DoctorID"));
}

// The date is kept as text and parsed at each use. Text that is no date is accepted here and
// raises a type mismatch later, in LoadDay or SaveApp.
void CoolSheet::SetsDate(const QString& New_sDate)
{
    m_sDate = New_sDate;
    Q_EMIT PropertyChanged(QStringLiteral("sDate"));
}

// Unlike the doctor and date setters, this raises no PropertyChanged. The colour is a VB colour
// number and has to be converted before the palette can take it.
void CoolSheet::SetBackColor(long New_BackColor)
{
    m_backColor = New_BackColor;
    QPalette p = palette();
    p.setColor(QPalette::Window, VbColorToQColor(New_BackColor));
    setPalette(p);
}

long CoolSheet::ScaleWidth() const
{
    return PixelsToTwips(width());
}

// The row cursor's area in pixels, worked out in twips from lFocusRow, with the first row at 0. It
// is 30 twips narrower than the sheet and 30 lower than a row, so with 300-twip rows, row 2 gives
// top 600 and height 270.
QRect CoolSheet::FocusBarRect() const
{
    const long top = lFocusRow * gSlotHeight;
    return TwipsToPixels(0, int(top), int(ScaleWidth() - 30), int(gSlotHeight - 30));
}

// Boxes are numbered from 1, and a number outside 1 to lAppCount gives an empty rectangle instead
// of reading a stale element.
QRect CoolSheet::AppRect(long i) const
{
    if (i < 1 || i > lAppCount)
        return QRect();
    return BoxPixels(Apps[size_t(i)]);
}

void CoolSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const long scaleWidth = ScaleWidth();
    // The strip in twips kept free on the right, smaller on narrower sheets: 4000 wide gives 210,
    // 3000 gives 150, 1000 gives 60, and 900 or less gives none. The limits themselves belong to
    // the smaller step, so 3900 gives 150. AppKeyDown subtracts the strip from the width it hands
    // to AppKeyRule.
    lRightGap = scaleWidth > 3900 ? 210 : scaleWidth > 2100 ? 150 : scaleWidth > 900 ? 60 : 0;
}

// Reads the day again and replaces all boxes. A positive lGotoAppID asks for the focus on that
// appointment, 0 keeps it on the box that has it now, and a negative number places no focus at
// all. Focus is placed only while the sheet has the keyboard focus.
void CoolSheet::LoadDay(long lGotoAppID)
{
    long gotoAppID = lGotoAppID;
    // Must come before FocusHide, which sets iFocusApp to 0. The ID is noted, not the index,
    // because the reload may number the boxes differently. A box never saved has ID 0 and so falls
    // through to the focus row.
    if (gotoAppID == 0 && iFocusApp >= 1 && iFocusApp <= lAppCount)
        gotoAppID = Apps[size_t(iFocusApp)].AppID;
    if (bHasFocus)
        FocusHide();
    try {
        // Called for its check alone: without a database the load ends in the error box before
        // anything is read, and the old boxes stay.
        MainDb(QStringLiteral("LoadDay"));
        const long minutesPerSlot = MinutesPerSlot();
        const std::optional<QDate> day = ParseDate(m_sDate);
        if (!day)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("LoadDay"));
        const DaySelection selection = SelectDay(*day);

        // The file's lock covers every table, so the guarded count comes
        // before anything else is read: a day another workstation holds
        // costs the waits, not an error box.
        if (!m_doctorID.isEmpty()) {
            bool counted = false;
            for (int attempt = 0; attempt < kCountAttempts && !counted; ++attempt)
                counted = CountAppointments(selection.condition, selection.values, selection.tables);
            if (!counted) {
                // What the sheet showed belongs to the day before; it goes.
                ClearDay();
                // The empty day counts as loaded, but this path returns without raising DayLoaded.
                bLoaded = true;
                update();
                MsgBox(QStringLiteral("The appointments of this day could not be read. Please try again."),
                       vbExclamation);
                return;
            }
        }

        DayRead read;
        ReadTemplates(read, day->dayOfWeek());
        if (!m_doctorID.isEmpty())
            ReadAppointments(read, selection, minutesPerSlot);
        // Works on the complete list, since a box's place depends on the others it overlaps. It
        // has to run before the boxes are moved into Apps.
        LayOutOverlaps(read.apps, AreaWidth(), ScaleWidth());

        // From here on nothing reads the database. Clearing only now means that an error in the
        // reads above leaves the former day on the sheet.
        ClearDay();
        lTemplateCount = long(read.templates.size());
        // Templates is filled from element 0 but Apps from element 1. The copies fit because
        // ReadTemplates stops at kMaxTemplates and ReadAppointments at kMaxApps.
        std::copy(read.templates.begin(), read.templates.end(), Templates.begin());
        lAppCount = long(read.apps.size());
        std::move(read.apps.begin(), read.apps.end(), Apps.begin() + 1);

        // A negative gotoAppID skips this whole block. A 0 skips just the search and goes straight
        // to FocusRow.
        if (bHasFocus && gotoAppID >= 0) {
            long noted = 0;
            for (long i = 1; gotoAppID > 0 && i <= lAppCount && noted == 0; ++i)
                if (Apps[size_t(i)].AppID == gotoAppID)
                    noted = i;
            if (noted != 0) {
                // The box may have moved to another time since the last load, so the focus row is
                // taken from its new start and not kept.
                iFocusApp = int(noted);
                lFocusRow = RowOf(Apps[size_t(noted)].AppTime);
            } else {
                // Without the noted box the focus row's own box, or the row
                // cursor, is taken by the sheet's keyboard focus.
                FocusRow(false, false, 0, false);
            }
        }
        bLoaded = true;
        update();
        Q_EMIT DayLoaded();
        // Raised last on purpose of order: the first kMaxApps boxes are already in place and
        // DayLoaded has gone out, so the catch below adds a message without undoing the load.
        if (read.tooMany)
            RaiseError(vbErrSubscript,
                       QStringLiteral("The day holds more than %1 appointments; the first %1 are shown.").arg(kMaxApps),
                       QStringLiteral("LoadDay"));
    } catch (const AppError& e) {
        MsgBox(QStringLiteral("Error in LoadDay\r\n") + e.description(), vbExclamation,
               QStringLiteral("Error ") + QString::number(e.number()));
    }
}

CoolSheet::DaySelection CoolSheet::SelectDay(const QDate& day) const
{
    // The values stand in the order of the question marks: doctor, then date. Both the count and
    // the full read use this one selection, so they ask for the same rows.
    return {QStringLiteral("appointments"), QStringLiteral("Where DoctorID=? And AppDate=?"), {m_doctorID, day}};
}

void CoolSheet::ClearDay()
{
    // Resets the used elements, which needs the old lAppCount, so the count is zeroed afterwards.
    // Element 0 is not a box and is left alone.
    for (long i = 1; i <= lAppCount; ++i)
        Apps[size_t(i)] = AppItem{};
    lAppCount = 0;
    lTemplateCount = 0;
}

// Tries up to four owners of a template and stops at the first that has rows, so the sets are
// never mixed. A doctor with rows for this weekday gets just those, even if there are also rows
// under day 0, which stands for every day.
void CoolSheet::ReadTemplates(DayRead& day, long weekday) const
{
    // The provider's own weekday, the provider's every day, then the office
    // default's weekday and every day; the last is taken even when empty.
    const QString office = QStringLiteral("(d)");
    const std::pair<QString, long> choices[] = {{m_doctorID, weekday}, {m_doctorID, 0}, {office, weekday}, {office, 0}};
    for (const auto& [doctor, dayNumber] : choices) {
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select TemplateTime, TimeSlot From apptemplates "
                                                        "Where DoctorID=? And Day=? Order By TemplateTime"),
                                         QVariantList{doctor, qlonglong(dayNumber)}, dao::dbOpenForwardOnly);
        // Cleared for each choice. Rows beyond kMaxTemplates are left unread without a message,
        // unlike surplus appointments.
        day.templates.clear();
        for (; !rs->EOF_() && long(day.templates.size()) < kMaxTemplates; rs->MoveNext())
            day.templates.push_back({NullToLong(rs->Fields(0)), NullToLong(rs->Fields(1))});
        if (!day.templates.empty())
            return;
    }
}

void CoolSheet::ReadAppointments(DayRead& day, const DaySelection& selection, long minutesPerSlot) const
{
    // Sorted by start, with the longer appointment first among equal starts and the ID settling
    // ties, so an unchanged day is always laid out from the same order. All columns are selected
    // because ReadAppItem picks them by position.
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From ") + selection.tables + QLatin1Char(' ') +
                                         selection.condition +
                                         QStringLiteral(" Order By AppTime Asc,AppLength Desc,AppID Asc"),
                                     selection.values, dao::dbOpenForwardOnly);
    // The rows read are laid out, whatever the count said: another
    // workstation may have changed the day between the two.
    for (; !rs->EOF_(); rs->MoveNext()) {
        // Tested before the row is added, so tooMany is set only when a further row really exists.
        // A day of exactly kMaxApps appointments raises no message.
        if (long(day.apps.size()) == kMaxApps) {
            day.tooMany = true;
            break;
        }
        day.apps.push_back(ReadAppItem(*rs, minutesPerSlot));
    }
}

// The row's columns by their stored positions: 0 AppID, 2 PatientID,
// 3 PatientName, 4 PatientPhone, 6 AppTime, 7 AppLength, 8 SlotType,
// 9 Notes, 10 Status.
AppItem CoolSheet::ReadAppItem(const dao::Recordset& rs, long minutesPerSlot) const
{
    AppItem app;
    app.AppID = NullToLong(rs.Fields(0));
    const SlotTypeRecord& slotType = SlotTypeEntry(NullToLong(rs.Fields(8)));
    app.Color = slotType.Color;
    const QString notes = TextOf(rs.Fields(9));
    // A slot type with a nonzero Type marks time without a patient: the box takes its notes alone,
    // and the patient and phone columns are not looked at.
    if (slotType.Type != 0) {
        app.NoPatient = true;
        app.Notes = app.NoteLine = notes;
    } else {
        // A linked patient's name comes from the patients table, so a later change of name shows
        // on the sheet. This costs one extra query for each such appointment.
        const long patientID = NullToLong(rs.Fields(2));
        bool found = false;
        if (patientID > 0) {
            auto patient = gMainDb->OpenRecordset(
                QStringLiteral("Select FName, LName, HPhone, WPhone, DOB, Status From patients Where PatientID=?"),
                QVariantList{qlonglong(patientID)}, dao::dbOpenForwardOnly);
            if (!patient->EOF_()) {
                found = true;
                app.PatientID = double(patientID);
                const QString first = TextOf(patient->Fields(0));
                const QString last = TextOf(patient->Fields(1));
                // Option 7 puts the last name first, as in "Smith, Ann" instead of "Ann Smith".
                app.PatientName = gOptions[7] ? last + QStringLiteral(", ") + first
                                              : first + QLatin1Char(' ') + last;
                // The number stored with the appointment wins, then the patient's home phone, then
                // the work phone.
                app.PatientPhone = TextOf(rs.Fields(4));
                if (app.PatientPhone.isEmpty())
                    app.PatientPhone = TextOf(patient->Fields(2));
                if (app.PatientPhone.isEmpty())
                    app.PatientPhone = TextOf(patient->Fields(3));
                // Notes keeps the stored text, which SaveApp writes back. NoteLine is the display
                // form with birth date and card mark added, and must not be saved in its place.
                app.Notes = notes;
                const QVariant dob = patient->Fields(4);
                const QString born = dob.isNull() ? QString() : FormatShortDate(dob);
                if (born.isEmpty())
                    app.NoteLine = notes;
                else if (notes.isEmpty())
                    app.NoteLine = QStringLiteral("DOB:") + born;
                else
                    app.NoteLine = QStringLiteral("DOB:") + born + QLatin1Char(' ') + notes;
                switch (ShowsCardStatus() ? NullToLong(patient->Fields(5)) : 0) {
                case 1:
                    app.NoteLine += QStringLiteral("[+]");
                    break;
                case 2:
                    // The card failed its last check.
                    app.NoteLine += QStringLiteral("[-]");
                    // Replaces the slot type's colour set above; 255 is pure red in a VB colour
                    // number.
                    app.Color = 255;
                    break;
                default:
                    break;
                }
            }
        }
        // No patient row, or a number the program never gives (0 or
        // negative): the name was typed.
        if (!found) {
            // Reached also when the row names a patient who no longer exists. PatientID is then
            // not set from the row, and the name and phone stored with the appointment are shown.
            app.PatientName = TextOf(rs.Fields(3));
            app.PatientPhone = TextOf(rs.Fields(4));
            app.Notes = app.NoteLine = notes;
        }
    }
    app.Status = NullToLong(rs.Fields(10));
    PlaceAppItem(app, NullToLong(rs.Fields(6)), NullToLong(rs.Fields(7)), minutesPerSlot, gSlotHeight);
    return app;
}

void CoolSheet::FocusDraw()
{
    update(FocusBarRect());
}

// Puts the focus on the row itself: no box is focused afterwards and bRowCursor is on.
void CoolSheet::FocusShow()
{
    lForeColor = gSheetColors[1];
    FocusDraw();
    iFocusApp = 0;
    bRowCursor = true;
}

// Takes the focus mark off the box or the row, whichever has it. Since it forgets the focused box,
// a caller that wants it back must note it first, as LoadDay does.
void CoolSheet::FocusHide()
{
    if (iFocusApp >= 1 && iFocusApp <= lAppCount) {
        const int focused = iFocusApp;
        // Cleared before the drawing, so that DrawApp runs with no box focused.
        iFocusApp = 0;
        DrawApp(focused);
    } else if (bRowCursor) {
        // The row shows again what the sheet paints there: its band and boxes.
        bRowCursor = false;
        FocusDraw();
    }
    bRowCursor = false;
}

// Takes back a new box that was not stored, recognised by AppID 0, and puts the row cursor in its
// place. A last box with a real ID is left untouched, so an extra call does no harm.
void CoolSheet::DropLastApp()
{
    // Only a box never saved is dropped; it is always the last one.
    if (lAppCount < 1 || Apps[size_t(lAppCount)].AppID != 0)
        return;
    Apps[size_t(lAppCount)] = AppItem{};
    --lAppCount;
    update();
    FocusShow();
}

// Tries the count once and leaves it in lCountedApps. False means it could not be read, whether
// through a lock or another error, and no message is shown: LoadDay repeats the call and speaks to
// the user. Only a lock error is worth the wait that follows.
bool CoolSheet::CountAppointments(const QString& condition, const QVariantList& values, const QString& tables)
{
    try {
        if (!gMainDb)
            return false;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From ") + tables + QLatin1Char(' ') + condition,
                                         values, dao::dbOpenForwardOnly);
        lCountedApps = rs->EOF_() ? 0 : NullToLong(rs->Fields(0));
        return true;
    } catch (const AppError& e) {
        if (std::find(std::begin(kLockNumbers), std::end(kLockNumbers), e.number()) == std::end(kLockNumbers))
            return false;
    }
    const qint64 start = TickCount();
    {
        WaitCursor hourglass;
        QCoreApplication::processEvents();
        // IdleWait may come back early, so the time is measured again on each turn and only the
        // rest is asked for: back after 500 ms, the next wait is 1500 ms.
        for (qint64 waited = 0; waited < kLockWaitMs; waited = TickCount() - start)
            IdleWait(int(kLockWaitMs - waited));
    }
    QCoreApplication::processEvents();
    return false;
}

// Runs one statement and returns whether it succeeded. A false after a duplicate key comes without
// any message, so callers must check the result.
bool CoolSheet::ExecuteSheetSql(const QString& sql, const QVariantList& values)
{
    try {
        const std::shared_ptr<dao::Database> db = MainDb(QStringLiteral("ExecuteSheetSql"));
        if (values.isEmpty())
            db->Execute(sql, dao::dbFailOnError);
        else
            db->Execute(sql, values, dao::dbFailOnError);
        return true;
    } catch (const AppError& e) {
        return SheetSqlFailed(e);
    }
}

void CoolSheet::SaveApp(int iApp)
{
    // Noted even when the number is out of range and nothing is saved.
    iSavedApp = iApp;
    if (iApp < 1 || iApp > lAppCount)
        return;
    // A copy: the question lets events run, and the reload replaces the box.
    const AppItem app = Apps[size_t(iApp)];
    try {
        const std::shared_ptr<dao::Database> db = MainDb(QStringLiteral("SaveApp"));
        const std::optional<QDate> day = ParseDate(m_sDate);
        if (!day)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("SaveApp"));
        // Without the placer column in the table, no placer step is taken for any appointment.
        const bool placerColumn = HasPlacerColumn(*db);

        SheetAppWrite in;
        in.app = {.AppID = app.AppID, .DoctorID = m_doctorID, .PatientID = app.PatientID,
                  .PatientName = app.PatientName, .PatientPhone = app.PatientPhone, .AppDate = *day,
                  .AppTime = app.AppTime, .AppLength = app.AppLength, .SlotType = app.SlotType, .Notes = app.Notes,
                  .ServiceCode = app.ServiceCode, .DiagCode = app.DiagCode};
        in.placerPrefix = GetSetting(AppName(), QStringLiteral("Options"), QStringLiteral("PrefixPlacer"));

        // The placer step is chosen afresh on each try. Success and a refused question leave the
        // loop by return, as does a failure outside the row's own statement.
        for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
            // Only a patient's appointments of a day share a laboratory
            // order: a typed name never takes another walk-in's.
            if (!placerColumn || !KeepsPlacer())
                in.placer = PlacerStep::None;
            else if (app.AppID != 0)
                in.placer = app.PatientID > 0 ? PlacerStep::Reuse : PlacerStep::None;
            else
                in.placer = PlacerStep::New;
            // Only a new appointment with a linked patient is checked against the same day. A
            // repeated try passes here again, so the question may be asked a second time.
            if (app.AppID == 0 && app.PatientID > 0) {
                if (const std::optional<SameDayApp> first = FirstSameDayApp(*db, app.PatientID, *day)) {
                    DoEvents();
                    if (!AskYesNo(SameDayQuestion(*first))) {
                        DoEvents();
                        // The user declined: the reload removes the unsaved box, since nothing was
                        // written for it.
                        LoadDay(0);
                        return;
                    }
                    if (placerColumn && KeepsPlacer())
                        in.placer = PlacerStep::Reuse;
                }
            }
            // The write reports failure in its result, with the error and whether the row's own
            // statement was at fault. The code below uses that to decide about another try.
            const SheetAppWriteResult written = WriteSheetApp(*db, in);
            // A new row's number only once it is stored: the booking by name
            // links nothing to a row that is not there.
            if (app.AppID == 0)
                lEditAppID = written.stored ? written.appID : 0;
            if (written.stored) {
                if (gHL7On && WritesHL7())
                    WriteAppointmentHL7(BuildAppointmentHL7(*db, written.appID, QStringLiteral("(None)")));
                // The message is written before the reload and only for a stored row. The reload
                // then replaces the box with the row as the database holds it, including its new
                // ID.
                LoadDay(0);
                return;
            }
            SheetSqlFailed(*written.error);
            // Only the row's own statement is tried again.
            if (!written.statementFailed)
                return;
        }
    } catch (const AppError& e) {
        MsgBox(e.description(), vbExclamation, QStringLiteral("Error ") + QString::number(e.number()));
    }
}

// AppKeyRule decides what the key means for this box and this method carries it out, so a new key
// belongs in the rule. KeyCode and Shift go on by reference to whoever handles the raised signals.
void CoolSheet::AppKeyDown(int iApp, short& KeyCode, short& Shift)
{
    if (iApp < 1 || iApp > lAppCount)
        return;
    // A reference into Apps, which a reload overwrites. What a step needs from the box must be
    // taken out before LoadDay runs.
    const AppItem& app = Apps[size_t(iApp)];
    const long minutesPerSlot = ReportedMinutesPerSlot(QStringLiteral("AppKeyDown"));
    if (minutesPerSlot <= 0)
        return;
    const AppKeyStep step = AppKeyRule(app, KeyCode, Shift, bEditing, ScaleWidth() - lRightGap, minutesPerSlot);
    switch (step.action) {
    case AppKeyAction::Nothing:
        break;
    case AppKeyAction::RaiseKeyDown:
        Q_EMIT KeyDown(KeyCode, Shift);
        break;
    case AppKeyAction::RaiseKeyDownApp:
        RaiseKeyDownApp(app, KeyCode, Shift);
        break;
    case AppKeyAction::MoveRowUp:
        MoveRowUp();
        break;
    case AppKeyAction::MoveRowDown:
        MoveRowDown();
        break;
    case AppKeyAction::FocusLeftBox:
        FocusLeftBox();
        break;
    case AppKeyAction::FocusRightBox:
        FocusRightBox();
        break;
    case AppKeyAction::SetLength:
        StoreKeyMove(QStringLiteral("AppLength"), step.value, app.AppID);
        break;
    // The focus row goes one row along with the box, down for a later start and up for an earlier
    // one. This is compared before the store, while app still holds the old start. If the reload
    // finds the box again, it sets the row from the stored time.
    case AppKeyAction::SetStart: {
        const long appID = app.AppID;
        lFocusRow += step.value > app.AppTime ? 1 : -1;
        StoreKeyMove(QStringLiteral("AppTime"), step.value, appID);
        break;
    }
    case AppKeyAction::Delete:
        DeleteApp(app.AppID);
        break;
    }
}

void CoolSheet::RaiseKeyDownApp(const AppItem& app, short& KeyCode, short& Shift)
{
    // Local copies, so a handler that changes an ID does not alter the box.
    long appID = app.AppID;
    double patientID = app.PatientID;
    Q_EMIT KeyDownApp(appID, patientID, KeyCode, Shift);
}

// Stores one changed number and reloads whether or not the update succeeded. The column name goes
// into the SQL as text and must therefore be a fixed name from the code. The statement with its
// values filled in serves the error report; the one executed takes them as parameters.
void CoolSheet::StoreKeyMove(const QString& column, long value, long appID)
{
    // Values computed from the box as loaded: the last writer wins. A row
    // another workstation holds is left as it is; the reload shows it.
    const QString statement = QStringLiteral("Update appointments Set ") + column + QLatin1Char('=') +
                              QString::number(value) + QStringLiteral(" Where AppID=") + QString::number(appID);
    try {
        MainDb(QStringLiteral("AppKeyDown"))->Execute(QStringLiteral("Update appointments Set ") + column + QStringLiteral("=? Where AppID=?"),
                         QVariantList{qlonglong(value), qlonglong(appID)}, 0);
    } catch (const AppError& e) {
        ReportError(e, QStringLiteral("AppKeyDown\r\n") + statement);
    }
    LoadDay(0);
}

// Begins a drag of the box's lower edge. The ID, start and length go into the gDrag values, which
// FinishResize reads at the drop, so a reload in between does no harm. The "!" in the label's Tag
// is what tells the drag handlers that this is a change of length and not a move.
void CoolSheet::StartResize(int iApp, float X, float Y)
{
    if (iApp < 1 || iApp > lAppCount)
        return;
    const AppItem& app = Apps[size_t(iApp)];
    gDragAppID = app.AppID;
    gDragAppTime = app.AppTime;
    gDragAppLength = app.AppLength;
    lblDragSize->setProperty("Tag", QStringLiteral("!"));
    lblDragSize->move(TwipsToPixels(X), TwipsToPixels(Y));
    bSizeFrameShown = false;
    DoEvents();
    std::vector<CoolSheet*> targets = onDragTargets ? onDragTargets() : std::vector<CoolSheet*>{};
    // A sheet the book does not host still takes its own length drag.
    if (std::find(targets.begin(), targets.end(), this) == targets.end())
        targets.push_back(this);
    SheetDrag::Begin(lblDragSize, targets);
    DoEvents();
}

// Stores the length that results from the drop height Y, in twips from the top of the sheet. The
// box is identified by gDragAppID and not by an index.
void CoolSheet::FinishResize(float Y)
{
    if (bSizeFrameShown)
        HideSizeFrame();
    const long minutesPerSlot = ReportedMinutesPerSlot(QStringLiteral("FinishResize"));
    if (minutesPerSlot <= 0)
        return;
    // No value means there is no new length to store, and the sheet is left without a reload.
    const std::optional<long> length = ResizedLength(Y, gSlotHeight, minutesPerSlot, gDragAppTime, gDragAppLength);
    if (!length)
        return;
    SqlBeginUpdate(QStringLiteral("Appointments"));
    SqlAddValue(QStringLiteral("AppLength"), QString::number(*length), true);
    SqlExecuteUpdate(QStringLiteral("AppID=") + QString::number(gDragAppID));
    LoadDay(0);
}

void CoolSheet::HideSizeFrame()
{
    bSizeFrameShown = false;
    update();
}

// Remembers the minute the frame stands at, so that TrackSizeDrag can tell when the pointer has
// entered another row.
void CoolSheet::ShowSizeFrame(long lMinute)
{
    if (bSizeFrameShown)
        HideSizeFrame();
    bSizeFrameShown = true;
    lSizeFrameMinute = lMinute;
    update();
}

void CoolSheet::TrackSizeDrag(float Y, short State)
{
    const long minutes = gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 0;
    if (minutes <= 0 || gSlotHeight <= 0)
        return;
    // The start minute of the row under the pointer: with 300-twip rows of 15 minutes, Y 1000 lies
    // in row 3 and gives 45. The floor matters above the top edge, where Y -10 gives row -1 and
    // -15; a plain cast would give row 0.
    const long minute = long(std::floor(double(Y) / double(gSlotHeight))) * minutes;
    // State follows VB's DragOver: 0 on entering, 1 on leaving, 2 while moving over the sheet. In
    // state 2 the frame is redrawn only when the row changes, which avoids a repaint for each
    // pointer step.
    switch (State) {
    case 0:
        ShowSizeFrame(minute);
        break;
    case 1:
        if (bSizeFrameShown)
            HideSizeFrame();
        break;
    case 2:
        if (!bSizeFrameShown || minute != lSizeFrameMinute)
            ShowSizeFrame(minute);
        break;
    default:
        break;
    }
}

void CoolSheet::UserControl_DragOver(QWidget* Source, float, float Y, short State)
{
    if (Source && Source->property("Tag").toString() == QLatin1String("!"))
        TrackSizeDrag(Y, State);
}

// Ends both kinds of drag. A source tagged "!" changes the length; any other source moves
// appointment gDragAppID to this sheet's doctor and date at the row under Y. The requisition guard
// is asked first, so it covers both.
void CoolSheet::UserControl_DragDrop(QWidget* Source, float, float Y)
{
    try {
        const std::shared_ptr<dao::Database> db = MainDb(QStringLiteral("DragDrop"));
        if (GuardsRequisitions() && RequisitionGuardRefuses(gDragAppID, QStringLiteral(" tried to change App ID ")))
            return;
        if (Source && Source->property("Tag").toString() == QLatin1String("!")) {
            // The tag is removed first, so the label no longer counts as a length drag once its
            // drop is being handled.
            Source->setProperty("Tag", QString());
            FinishResize(Y);
            return;
        }
        const long minutes = MinutesPerSlot();
        const long start = long(std::floor(double(Y) / double(gSlotHeight))) * minutes;
        const bool doctorChanged = gDragDoctorID != m_doctorID;
        const bool dayChanged = gDragDate != m_sDate;
        // Dropped on its own row of its own day and doctor: nothing is written and no message is
        // sent.
        if (!doctorChanged && !dayChanged && start == gDragAppTime)
            return;
        // Read from the database and not from the box, because the box may belong to another
        // sheet. The old values are also needed for the message after the update. A row deleted in
        // the meantime ends the drop quietly.
        const std::optional<AppointmentRecord> before = ReadAppointmentRecord(*db, gDragAppID);
        if (!before)
            return;
        // As the keys refuse it: no appointment runs past midnight.
        if (start < 0 || start + before->AppLength > 1440)
            return;
        const std::optional<QDate> day = ParseDate(m_sDate);
        if (dayChanged && !day)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("DragDrop"));
        // Only the columns that change are set. Each piece of SQL and its value are added
        // together, which keeps the values in the order of the question marks; the ID comes last.
        QString sql = QStringLiteral("Update appointments Set AppTime=?");
        QVariantList values{qlonglong(start)};
        if (doctorChanged) {
            sql += QStringLiteral(",DoctorID=?");
            values << m_doctorID;
        }
        if (dayChanged) {
            sql += QStringLiteral(",AppDate=?");
            values << *day;
        }
        sql += QStringLiteral(" Where AppID=?");
        values << qlonglong(gDragAppID);
        db->Execute(sql, values, dao::dbFailOnError);
        // Only a move that was stored is announced, from the row as it was;
        // a name booked without a patient too, under the booked name.
        if (gHL7On && WritesHL7()) {
            // The move is already stored here, so an error while building the messages is
            // swallowed and the reloads below still run.
            try {
                const auto [old, moved] = MovedAppointmentHL7(*db, *before, m_doctorID,
                                                              day.value_or(before->AppDate), start, Now());
                WriteAppointmentHL7Pair(old, moved);
            } catch (const AppError&) {
                // What the records could not read is not the move's failure.
            }
        }
        // After a change of doctor or day the sheet the box came from still shows it, so the host
        // is told to reload that one as well.
        if ((doctorChanged || dayChanged) && onReloadDragSource)
            onReloadDragSource(doctorChanged, dayChanged);
        // The focus is requested before the load, because LoadDay puts the focus on the moved box
        // only while the sheet has the keyboard focus.
        setFocus(Qt::OtherFocusReason);
        DoEvents();
        LoadDay(gDragAppID);
    } catch (const AppError& e) {
        ReportError(e);
    }
}

// Passes on to the host just the keys that EditBoxPassesKey lets through.
void CoolSheet::EditBoxKeyDown(short& KeyCode, short& Shift)
{
    if (EditBoxPassesKey(KeyCode, bEditing))
        Q_EMIT KeyDown(KeyCode, Shift);
}

// Opens the details window and waits for it to close. The window is unloaded at the end even if
// the appointment could not be loaded.
void CoolSheet::AppProperties(long lAppID)
{
    frmAppDetails& details = FormInstance<frmAppDetails>();
    details.lAppID = lAppID;
    if (details.LoadAppointment()) {
        DoEvents();
        details.Show(vbModal);
        // Both flags are copied before events run and the sheet reloads, so the later tests do not
        // depend on the form's state.
        const bool edited = details.bEdited;
        const bool moved = details.bEditedF;
        if (edited) {
            DoEvents();
            LoadDay(0);
        }
        if (moved)
            Q_EMIT AppChanged();
    }
    UnloadForm<frmAppDetails>();
}

// Deletes after the guard and a confirmation, in that order, so the user is not asked about an
// appointment that may not be cancelled.
void CoolSheet::DeleteApp(long lAppID)
{
    QString statement;
    try {
        const std::shared_ptr<dao::Database> db = MainDb(QStringLiteral("DeleteApp"));
        if (GuardsRequisitions() && RequisitionGuardRefuses(lAppID, QStringLiteral(" tried to cancel App ID ")))
            return;
        if (MsgBox(QStringLiteral("Are you sure you want to\r\ndelete this appointment?"), vbYesNo | vbQuestion,
                   QStringLiteral("Delete Appointment")) != vbYes)
            return;
        // The message is built from the row as it stands and written only
        // once the delete has succeeded.
        const std::optional<AppointmentHL7> deleted =
            gHL7On && WritesHL7() ? BuildAppointmentHL7(*db, lAppID, QStringLiteral("Deleted")) : std::nullopt;
        // Kept for the error report only. An error raised before this point is reported with an
        // empty statement.
        statement = QStringLiteral("Delete From appointments Where AppID=") + QString::number(lAppID);
        db->Execute(QStringLiteral("Delete From appointments Where AppID=?"), QVariantList{qlonglong(lAppID)},
                         dao::dbFailOnError);
        // Holds no message when HL7 is off or this sheet writes none.
        WriteAppointmentHL7(deleted);
        LoadDay(0);
    } catch (const AppError& e) {
        ReportError(e, statement);
    }
}
