// The enrolment report's XML, as extracted from its archive, rendered as
// both kinds of report.
#include "platform/AppError.h"
#include "reconciliation/EnrolmentReports.h"
#include "tests/fuzz/FuzzSupport.h"

CV_FUZZ_TARGET(enrolment)
{
    fuzz::Start();
    const QString path = fuzz::WriteInput(QStringLiteral("DownLoad/LL123456.XML"), data, size);
    for (auto render : {RenderEnrolmentSummary, RenderOutsideUse}) {
        try {
            (void)render(path);
        } catch (const AppError&) {
            // refused: the window shows the message
        }
    }
}
