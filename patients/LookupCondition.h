#pragma once
// The look-up by example as a pure function: the typed boxes of the patient
// form become one search condition on patients, or the message that refuses
// them. No database, no window.
#include <QChar>
#include <QString>
#include <QStringList>

struct LookupBox {
    QString column;   // the column name without its prefix
    QChar kind;       // '%' number, '@' date, else text
    QString value;    // what the box holds
};

struct LookupCondition {
    // A sequence of " AND ..." parts; empty when nothing counted or refused.
    QString where;
    // "Invalid number." or "Invalid Date." for the first box that was refused.
    QString error;
};

// Boxes in index order (0 to 19 of patients); wholeText turns off the
// automatic "*" of the name, address, phone and notes boxes.
LookupCondition BuildLookupCondition(const QList<LookupBox>& boxes, bool wholeText);
