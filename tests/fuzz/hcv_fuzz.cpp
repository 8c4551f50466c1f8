// A response file of the local health-card validation service, taken from
// its folder as the main window's timer takes it.
#include "core/modSettings.h"
#include "submission/modHCV.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>

CV_FUZZ_TARGET(hcv)
{
    fuzz::Start();
    // This station's responses, as the corpus writes them.
    SaveSetting(gAppName, QStringLiteral("General"), QStringLiteral("HX"), QStringLiteral("ST1"));
    QDir(fuzz::Home() + QStringLiteral("HCVIN")).removeRecursively();
    fuzz::WriteInput(QStringLiteral("HCVIN/RESP0001.TXT"), data, size);
    ReadHCVResponses();
    fuzz::RestoreIfChanged();
}
