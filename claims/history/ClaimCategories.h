#pragma once
// The report categories of claim types, shared by the claim reports and the
// patient's service history.
#include <QString>

// 0 "HCP - P", 1 "HCP - S", 2 "RMB", 3 "WCB", 4 "Direct", 5 every other text
// (exact, case-sensitive: a type written in lower case is 5), 6 no type at
// all (empty or blanks: a repair's placeholder of a lost claim), which no
// payer's total may take.
long PayProgIndex(const QString& payProg);
constexpr long kNoPayProgIndex = 6;
// The category's short name; "" for 6, which has no payer, and outside 0 to 6.
QString PayProgShortName(long index);
// The claim type text of categories 0 to 4; "" for 5, 6 and outside.
QString PayProgOfIndex(long index);
// The name of the category's total line: its short name, "no type" for 6.
QString PayProgTotalName(long index);
