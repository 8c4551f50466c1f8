#pragma once
// The one-word state of a billed item on the patient's service history.
#include <QString>
#include <QVariant>

// 0 in the pending batch (its identifier begins "0") "Pend.", 0 elsewhere
// "Outst.", 1 "Reject", 2 and 4 "Paid", 3 "Closed", anything else its text.
QString HistoryStatusWord(const QVariant& status, const QString& batchID);
