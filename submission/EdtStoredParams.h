#pragma once
// The session's reading of the general rows of edtparams (the rows whose name
// is one character, in name order) and of the sealed NUI password among them.
#include <QString>
#include <array>
#include <optional>

struct EdtGeneralRows {
    // The values of the first eight rows; a Null value is empty.
    std::array<QString, 8> values;
    int count = 0;  // rows found, at most 8 counted
};
// Database failures reach the caller.
EdtGeneralRows ReadEdtGeneralRows();

// The password a stored value stands for; nothing when it was sealed on
// another workstation or by another user, or is damaged.
std::optional<QString> OpenEdtPassword(const QString& stored);
