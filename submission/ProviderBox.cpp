/*
 * Fills a provider box from the doctors table, with Null names shown as empty; the rows are read
 * completely before the list is touched, so a failing query leaves the old entries.
 */
#include "submission/ProviderBox.h"

#include "core/controls/CoolBox.h"
#include "core/modDatabase.h"
#include "platform/db/Dao.h"

#include <QStringList>

void LoadProviderBox(CoolBox& box)
{
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
    auto rs = gMainDb->OpenRecordset(QStringLiteral("Select DoctorID, FName, LName From doctors Order By DoctorID"),
                                     dao::dbOpenSnapshot);
    QStringList entries;
    for (; !rs->EOF_(); rs->MoveNext())
        entries << text(rs->Fields(0)) + QStringLiteral(" - ") + text(rs->Fields(1)) + QLatin1Char(' ') +
                       text(rs->Fields(2));
    rs->Close();
    // Taken before Clear and put back last, after the new entries.
    const QString shown = box.Text();
    box.Clear();
    for (const QString& entry : entries)
        box.AddItem(entry);
    box.SetText(shown);
}
