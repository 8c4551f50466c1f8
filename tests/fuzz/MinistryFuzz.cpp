#include "tests/fuzz/MinistryFuzz.h"

#include "reconciliation/LoadData.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QLabel>

namespace fuzz {

void ReadMinistryFile(const QString& name, const std::uint8_t* data, std::size_t size)
{
    Start();
    ClearCounts();
    LoadDataInputs in;
    in.sFilePath = WriteInput(QStringLiteral("DownLoad/") + name, data, size);
    QLabel wait, count;
    in.lblWait = &wait;
    in.lblCount = &count;
    const LoadDataResult result = LoadData(in);
    if (!result.bReadThrough && Tables() != SeededTables())
        Fail(name + QStringLiteral(": a file not read through changed rows"));
    RestoreIfChanged();
}

}  // namespace fuzz
