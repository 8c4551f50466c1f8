#pragma once
// A site sheet of site "S1" on the test day in place of the day sheet, shown
// in an active window for typing, over a staging table that places
// appointments at sites. The keys and characters it raises are recorded.
#include "appointments/controls/CoolSite.h"
#include "tests/appointments/TypingFixture.h"

class SiteSheetTest : public SheetTypingTest {
protected:
    void SetUp() override
    {
        SheetTypingTest::SetUp();
        auto owned = std::make_unique<CoolSite>(nullptr, QStringLiteral("csSite"));
        site = owned.get();
        sheet = std::move(owned);
        sheet->resize(300, 24 * 4 * 17);
        sheet->show();
        sheet->SetDoctorID(QStringLiteral("S1"));
        sheet->SetsDate(FormatShortDate(kSheetDay));
        QObject::connect(site, &CoolSheet::KeyPress, [this](short& k) { keyPresses << k; });
        QObject::connect(site, &CoolSite::KeyDownApp, [this](long& app, qint32& patient, short& k, short&) {
            siteKeys << QStringLiteral("%1/%2/%3").arg(app).arg(patient).arg(k);
        });
        QObject::connect(site, qOverload<long&, double&, short&, short&>(&CoolSheet::KeyDownApp),
                         [this](long&, double&, short&, short&) { ++dayKeys; });
        QApplication::setActiveWindow(site);
        exec(QStringLiteral("Create Table RealReqStage (ApptID Text(20), SiteID Text(10))"));
    }

    void TearDown() override
    {
        CoolSheet::onDragTargets = nullptr;
        SheetTypingTest::TearDown();
    }

    // A staging row placing the appointment numbered by text apptID at site.
    static void stage(const QString& apptID, const QString& siteID = QStringLiteral("S1"))
    {
        exec(QStringLiteral("Insert Into RealReqStage (ApptID, SiteID) Values (?, ?)"), {apptID, siteID});
    }
    // An appointment of provider doctor staged at S1.
    static void addSiteApp(long id, long time, long length = 15, const QString& doctor = QStringLiteral("A1"),
                           const QVariant& name = QStringLiteral("Walk-in"), const QVariant& patient = 0)
    {
        addAppointment({.id = id, .doctor = doctor, .time = qlonglong(time), .length = qlonglong(length), .patientID = patient,
                        .name = name});
        stage(QString::number(id));
    }
    // Opens the edit on the loaded box of appID as Enter on it does.
    void editBox(long appID)
    {
        site->LoadDay();
        site->SetFocus2(site->Apps[size_t(indexOf(appID))].AppTime / 15, false);
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        ASSERT_TRUE(site->bEditing);
    }
    QString stored(long appID, const QString& columns) const
    {
        return scalar(QStringLiteral("Select %1 From appointments Where AppID=%2").arg(columns).arg(appID)).toString();
    }
    static long patients() { return scalar(QStringLiteral("Select Count(*) From patients")).toInt(); }

    CoolSite* site = nullptr;
    QStringList siteKeys;  // AppID/PatientID/KeyCode of the site's KeyDownApp
    int dayKeys = 0;       // the day sheet's KeyDownApp, never raised here
};
