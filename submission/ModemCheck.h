#pragma once
// The modem port check of the EDT setup: is there a modem on that port that
// answers "AT"?
#include <QString>

// Opens port (its leading number) with the line settings (empty: "57600,n,8,1"),
// sends "AT" and a carriage return and waits up to 3 seconds for "OK"; the
// result is told in a message. True when the modem answered.
bool CheckModemPort(const QString& port, const QString& lineSettings);
