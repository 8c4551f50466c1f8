#pragma once
// The six report categories of claim types, shared by the claim reports and
// the patient's service history.
#include <QString>

// 0 "HCP - P", 1 "HCP - S", 2 "RMB", 3 "WCB", 4 "Direct", 5 every other text
// (exact, case-sensitive: a type written in lower case is 5).
long PayProgIndex(const QString& payProg);
// The category's short name; "" outside 0 to 5.
QString PayProgShortName(long index);
// The claim type text of categories 0 to 4; "" for 5 and outside.
QString PayProgOfIndex(long index);
