// The day sheet and the book's two lists, measured with the fonts the paper
// gets: every status name, long names, phones and notes stay apart from the
// next column's text, and the times, birth dates and column headers print whole.
#include "appointments/book/AppPrintRules.h"
#include "appointments/book/AppPrints.h"
#include "tests/appointments/AppPrintFixture.h"
#include "tests/support/PrintedLayout.h"

namespace {

// The headers a print's columns carry, those without one left out.
template <class Columns>
QStringList HeadersOf(const Columns& columns)
{
    QStringList headers;
    for (const auto& c : columns)
        if (!c.header.trimmed().isEmpty())
            headers << c.header;
    return headers;
}

class AppPrintLayoutTest : public AppPrintTest {
protected:
    void SetUp() override
    {
        AppPrintTest::SetUp();
        recorder->setMeasuresWithFonts(true);
        recorder->setCharWidthRatio(0.5);
        exec("Insert Into patients (PatientID, FName, LName, HealthNum, VersionCode, DOB, Sex, RefDoc, HPhone, "
             "WPhone, Address, City, Province) Values (5, 'Margaret-Elizabeth', 'Richardson-Smythe', '1234567890', "
             "'AB', #1970/12/24#, 'F', '012345', '(905) 555-0123', '(905) 555-0187', "
             "'1234 Longstreet Boulevard West', 'Niagara-on-the-Lake', 'ON')");
        // Every status once and more, blocked time between, long notes.
        for (int i = 0; i < 24; ++i) {
            AppRow r;
            r.id = i + 1;
            r.time = qlonglong(480 + i * 15);
            r.patientID = i % 3 ? qlonglong(5) : qlonglong(0);
            r.name = QStringLiteral("Konstantinopoulos, Alexandra %1").arg(i);
            r.phone = i % 2 ? QVariant() : QVariant(QStringLiteral("(416) 555-0199 x123"));
            r.slotType = i % 7 == 6 ? 2 : 0;
            r.notes = i % 7 == 6 ? QStringLiteral("Staff meeting about the new schedule")
                                 : QStringLiteral("Follow-up of blood pressure, bring the home readings");
            r.status = i % 10;
            addAppointment(r);
            exec(QStringLiteral("Update appointments Set ServiceCode='A007A', DiagCode='401' Where AppID=%1").arg(i + 1));
        }
    }
};

TEST_F(AppPrintLayoutTest, TheDaySheetAndTheListsKeepTheirCellsApart)
{
    const struct {
        const char* name;
        void (*print)(QString&, const QString&, const QString&, long, long);
        QStringList whole;
    } prints[] = {
        {"day sheet", &PrintAppointments,
         QStringList{MinutesToTime(480), MinutesToTime(645), MinutesToTime(825)} + HeadersOf(DaySheetColumns(gAppColumns))},
        {"billing list", &PrintAppointmentsBilling,
         QStringList{MinutesToTime(495), "1970-12-24"} + HeadersOf(AppListColumns(AppListKind::Billing))},
        {"information list", &PrintAppointmentsInformation,
         QStringList{MinutesToTime(495), "[1970-12-24]"} + HeadersOf(AppListColumns(AppListKind::Information))},
    };
    ASSERT_TRUE(prints[0].whole.contains(QStringLiteral("Len.")));
    for (const auto& p : prints) {
        SCOPED_TRACE(p.name);
        recorder->clear();
        QString docs = QStringLiteral("A1");
        p.print(docs, QStringLiteral("2024/1/17"), QStringLiteral("2024/1/17"), 0, 1440);
        ASSERT_EQ(documents().size(), 1u);
        EXPECT_EQ(LayoutProblems(documents()[0], recorder->metrics(), p.whole, QString::fromLatin1(p.name)), "");
    }
    EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
