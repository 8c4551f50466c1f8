// The ministry's schedule of benefits, brought into servicecodes.
#include "reference/modFeeSchedules.h"
#include "tests/fuzz/FuzzSupport.h"

CV_FUZZ_TARGET(feeschedule)
{
    fuzz::Start();
    fuzz::ClearCounts();
    const QString path = fuzz::WriteInput(QStringLiteral("DownLoad/SOB.TXT"), data, size);
    long lastShown = -1;
    gFeeScheduleProgress = [&lastShown](long processed) { lastShown = processed; };
    UpdateFeeSchedules(path, true);
    gFeeScheduleProgress = nullptr;
    (void)lastShown;
    // Only servicecodes may change: rows stored before an error stay.
    if (fuzz::Tables() != fuzz::SeededTables())
        fuzz::Fail(QStringLiteral("the schedule of benefits changed claims, items, patients or ministryfiles"));
    if (gCodesProcessed > 0 || gCodesAdded > 0)
        fuzz::Restore();
}
