#pragma once
// A day sheet of provider "A1" on the test day, 300 pixels (4500 twips)
// wide, so its boxes share an area of 4290 twips beside the right gap.
#include "appointments/controls/CoolSheet.h"
#include "appointments/controls/SheetDrag.h"
#include "core/Conversions.h"
#include "tests/appointments/AppointmentsDbFixture.h"

#include <QList>

// The refusal of a change to a booking another site made, and the question
// before a deletion.
inline const QString kReadOnly = QStringLiteral("Unauthorized Access, Appointments made in Ostraval are read only.");
inline const QString kSure = QStringLiteral("Are you sure you want to\r\ndelete this appointment?");

class DaySheetTest : public AppointmentsDbTest {
protected:
    static constexpr long kArea = 4290;
    static constexpr long kScale = 4500;

    void SetUp() override
    {
        AppointmentsDbTest::SetUp();
        sheet = std::make_unique<CoolSheet>(nullptr, QStringLiteral("fraApp"));
        sheet->resize(300, 24 * 4 * 17);
        sheet->show();
        sheet->SetDoctorID(QStringLiteral("A1"));
        sheet->SetsDate(FormatShortDate(kSheetDay));
    }
    void TearDown() override
    {
        if (SheetDrag* drag = SheetDrag::Current())
            drag->Abandon();
        sheet.reset();
        AppointmentsDbTest::TearDown();
    }

    // The loaded boxes' AppIDs in sheet order.
    QList<long> loadedIDs() const
    {
        QList<long> ids;
        for (long i = 1; i <= sheet->lAppCount; ++i)
            ids << sheet->Apps[size_t(i)].AppID;
        return ids;
    }
    // The loaded box of an AppID; fails the test when there is none.
    const AppItem& item(long appID) const
    {
        for (long i = 1; i <= sheet->lAppCount; ++i)
            if (sheet->Apps[size_t(i)].AppID == appID)
                return sheet->Apps[size_t(i)];
        ADD_FAILURE() << "no box of AppID " << appID;
        static const AppItem none;
        return none;
    }
    // The sheet's index of the loaded box of appID; fails the test when there is none.
    int indexOf(long appID) const
    {
        for (long i = 1; i <= sheet->lAppCount; ++i)
            if (sheet->Apps[size_t(i)].AppID == appID)
                return int(i);
        ADD_FAILURE() << "no box of AppID " << appID;
        return 0;
    }
    // A mark on every box that only a reload takes away.
    void markBoxes()
    {
        for (long i = 1; i <= sheet->lAppCount; ++i)
            sheet->Apps[size_t(i)].NoteLine = QStringLiteral("unreloaded");
    }
    bool reloaded() const { return sheet->lAppCount == 0 || sheet->Apps[1].NoteLine != "unreloaded"; }
    // The main database again, read-only: every write is refused whole (3027).
    static void reopenReadOnly()
    {
        const QString file = gMainDb->Name();
        gMainDb->Close();
        gOpenedDb = dao::Database::Open(file, false, true);
        gMainDb = gOpenedDb;
    }
    QList<long> bandStarts() const
    {
        QList<long> starts;
        for (long i = 0; i < sheet->lTemplateCount; ++i)
            starts << sheet->Templates[size_t(i)].TemplateTime;
        return starts;
    }

    std::unique_ptr<CoolSheet> sheet;
};
