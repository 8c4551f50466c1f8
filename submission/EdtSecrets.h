#pragma once
// The passwords kept in edtparams (the NUI password row "6" and each
// provider's current and waiting GONet passwords, ID + "2" and ID + "3") are
// sealed with a key of this workstation's user, kept in the secret store and
// never in the database: a copy of the file carries no usable password.
//
// A sealed value is "{cv1}" + base64 of nonce and secretbox. A value without
// the marker was written before passwords were sealed and is the password
// itself. Every reader and writer of those rows goes through here.
#include <QString>

namespace EdtSecrets {

// The start of every sealed value.
inline constexpr char kMarker[] = "{cv1}";

// The sealed form; the empty text stays empty. Makes the key on first use.
// AppError when the secret store cannot be read or written.
QString Seal(const QString& password);

struct Opened {
    QString password;       // empty when not readable
    bool readable = true;   // false: sealed under another key, or damaged
};
// The password a stored value stands for. Never makes a key.
Opened Open(const QString& stored);

bool IsSealed(const QString& stored);

// The secret store's account of the key.
QString KeyAccount();

}  // namespace EdtSecrets
