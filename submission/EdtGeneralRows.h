#pragma once
// The general rows of edtparams: the rows whose name is one character, in
// name order, read by the EDT setup and by the session's parameters 1 to 8.
#include <QString>
#include <array>

struct EdtGeneralRows {
    // The values of the first eight rows as stored (row "6" sealed); a Null value is empty.
    std::array<QString, 8> values;
    int count = 0;  // rows found, at most 8 counted
};
// Database failures reach the caller.
EdtGeneralRows ReadEdtGeneralRows();
