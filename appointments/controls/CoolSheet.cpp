#include "appointments/controls/CoolSheet.h"

#include "appointments/controls/SheetMetrics.h"
#include "appointments/details/modApp.h"
#include "core/Conversions.h"
#include "core/WindowLook.h"
#include "core/controls/DesignFont.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "core/modDatabase.h"
#include "core/modSettings.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/db/Dao.h"

#include <QCoreApplication>
#include <algorithm>
#include <QResizeEvent>
#include <optional>

namespace {

// A lock held by another workstation, past the engine's own busy wait.
constexpr long kLockNumbers[] = {dao::errLocked, 3159};
constexpr qint64 kLockWaitMs = 2000;
constexpr int kCountAttempts = 3;

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

long MinutesPerSlot()
{
    const long minutes = gSlotsPerHour > 0 ? 60 / gSlotsPerHour : 0;
    if (minutes <= 0)
        RaiseError(vbErrDivisionByZero, QStringLiteral("Division by zero"), QStringLiteral("CoolSheet"));
    return minutes;
}

}  // namespace

struct CoolSheet::DayRead {
    std::vector<TemplateRow> templates;
    std::vector<AppItem> apps;
    bool tooMany = false;  // more rows than the sheet holds
};

CoolSheet::CoolSheet(QWidget* parent, const QString& name) : QWidget(parent), m_backColor(vbButtonFace)
{
    setObjectName(name);
    setFont(DesignFont(QStringLiteral("Tahoma"), 8.25));
    setAutoFillBackground(true);
    SetBackColor(m_backColor);
    InitPainting();
}

CoolSheet::~CoolSheet() = default;

void CoolSheet::SetDoctorID(const QString& New_DoctorID)
{
    m_doctorID = New_DoctorID;
    Q_EMIT PropertyChanged(QStringLiteral("DoctorID"));
}

void CoolSheet::SetsDate(const QString& New_sDate)
{
    m_sDate = New_sDate;
    Q_EMIT PropertyChanged(QStringLiteral("sDate"));
}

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

QRect CoolSheet::FocusBarRect() const
{
    const long top = lFocusRow * gSlotHeight;
    return TwipsToPixels(0, int(top), int(ScaleWidth() - 30), int(gSlotHeight - 30));
}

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
    lRightGap = scaleWidth > 3900 ? 210 : scaleWidth > 2100 ? 150 : scaleWidth > 900 ? 60 : 0;
}

void CoolSheet::LoadDay(long lGotoAppID)
{
    long gotoAppID = lGotoAppID;
    if (gotoAppID == 0 && iFocusApp >= 1 && iFocusApp <= lAppCount)
        gotoAppID = Apps[size_t(iFocusApp)].AppID;
    if (bHasFocus)
        FocusHide();
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("LoadDay"));
        const long minutesPerSlot = MinutesPerSlot();
        const std::optional<QDate> day = ParseDate(m_sDate);
        if (!day)
            RaiseError(vbErrTypeMismatch, QStringLiteral("Type mismatch"), QStringLiteral("LoadDay"));
        const QString condition = QStringLiteral("Where DoctorID=? And AppDate=?");
        const QVariantList values{m_doctorID, *day};

        // The file's lock covers every table, so the guarded count comes
        // before anything else is read: a day another workstation holds
        // costs the waits, not an error box.
        if (!m_doctorID.isEmpty()) {
            bool counted = false;
            for (int attempt = 0; attempt < kCountAttempts && !counted; ++attempt)
                counted = CountAppointments(condition, values);
            if (!counted) {
                // What the sheet showed belongs to the day before; it goes.
                ClearDay();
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
            ReadAppointments(read, condition, values, minutesPerSlot);
        LayOutOverlaps(read.apps, AreaWidth(), ScaleWidth());

        ClearDay();
        lTemplateCount = long(read.templates.size());
        std::copy(read.templates.begin(), read.templates.end(), Templates.begin());
        lAppCount = long(read.apps.size());
        std::move(read.apps.begin(), read.apps.end(), Apps.begin() + 1);

        if (bHasFocus && gotoAppID >= 0) {
            long noted = 0;
            for (long i = 1; gotoAppID > 0 && i <= lAppCount && noted == 0; ++i)
                if (Apps[size_t(i)].AppID == gotoAppID)
                    noted = i;
            if (noted != 0) {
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
        if (read.tooMany)
            RaiseError(vbErrSubscript,
                       QStringLiteral("The day holds more than %1 appointments; the first %1 are shown.").arg(kMaxApps),
                       QStringLiteral("LoadDay"));
    } catch (const AppError& e) {
        MsgBox(QStringLiteral("Error in LoadDay\r\n") + e.description(), vbExclamation,
               QStringLiteral("Error ") + QString::number(e.number()));
    }
}

void CoolSheet::ClearDay()
{
    for (long i = 1; i <= lAppCount; ++i)
        Apps[size_t(i)] = AppItem{};
    lAppCount = 0;
    lTemplateCount = 0;
}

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
        day.templates.clear();
        for (; !rs->EOF_() && long(day.templates.size()) < kMaxTemplates; rs->MoveNext())
            day.templates.push_back({NullToLong(rs->Fields(0)), NullToLong(rs->Fields(1))});
        if (!day.templates.empty())
            return;
    }
}

void CoolSheet::ReadAppointments(DayRead& day, const QString& condition, const QVariantList& values,
                                 long minutesPerSlot) const
{
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select * From appointments ") + condition +
                                         QStringLiteral(" Order By AppTime Asc,AppLength Desc,AppID Asc"),
                                     values, dao::dbOpenForwardOnly);
    // The rows read are laid out, whatever the count said: another
    // workstation may have changed the day between the two.
    for (; !rs->EOF_(); rs->MoveNext()) {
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
    if (slotType.Type != 0) {
        app.NoPatient = true;
        app.Notes = app.NoteLine = notes;
    } else {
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
                app.PatientName = gOptions[7] ? last + QStringLiteral(", ") + first
                                              : first + QLatin1Char(' ') + last;
                app.PatientPhone = TextOf(rs.Fields(4));
                if (app.PatientPhone.isEmpty())
                    app.PatientPhone = TextOf(patient->Fields(2));
                if (app.PatientPhone.isEmpty())
                    app.PatientPhone = TextOf(patient->Fields(3));
                app.Notes = notes;
                const QVariant dob = patient->Fields(4);
                const QString born = dob.isNull() ? QString() : FormatShortDate(dob);
                if (born.isEmpty())
                    app.NoteLine = notes;
                else if (notes.isEmpty())
                    app.NoteLine = QStringLiteral("DOB:") + born;
                else
                    app.NoteLine = QStringLiteral("DOB:") + born + QLatin1Char(' ') + notes;
                switch (NullToLong(patient->Fields(5))) {
                case 1:
                    app.NoteLine += QStringLiteral("[+]");
                    break;
                case 2:
                    // The card failed its last check.
                    app.NoteLine += QStringLiteral("[-]");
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

void CoolSheet::FocusShow()
{
    lForeColor = gSheetColors[1];
    FocusDraw();
    iFocusApp = 0;
    bRowCursor = true;
}

void CoolSheet::FocusHide()
{
    if (iFocusApp >= 1 && iFocusApp <= lAppCount) {
        const int focused = iFocusApp;
        iFocusApp = 0;
        DrawApp(focused);
    } else if (bRowCursor) {
        // The row shows again what the sheet paints there: its band and boxes.
        bRowCursor = false;
        FocusDraw();
    }
    bRowCursor = false;
}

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

bool CoolSheet::CountAppointments(const QString& condition, const QVariantList& values)
{
    try {
        if (!gMainDb)
            return false;
        auto rs = gMainDb->OpenRecordset(QStringLiteral("Select Count(*) From appointments ") + condition, values,
                                         dao::dbOpenForwardOnly);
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
        for (qint64 waited = 0; waited < kLockWaitMs; waited = TickCount() - start)
            IdleWait(int(kLockWaitMs - waited));
    }
    QCoreApplication::processEvents();
    return false;
}

bool CoolSheet::ExecuteSheetSql(const QString& sql, const QVariantList& values)
{
    try {
        if (!gMainDb)
            RaiseError(dao::errObjectInvalid, QStringLiteral("Object invalid or no longer set."),
                       QStringLiteral("ExecuteSheetSql"));
        if (values.isEmpty())
            gMainDb->Execute(sql, dao::dbFailOnError);
        else
            gMainDb->Execute(sql, values, dao::dbFailOnError);
        return true;
    } catch (const AppError& e) {
        if (e.number() == dao::errDuplicateKey)
            return false;
        MsgBox(e.description(), vbExclamation, QStringLiteral("Error ") + QString::number(e.number()));
        return false;
    }
}
