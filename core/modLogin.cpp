/*
 * Keeps the access passwords and answers the log-in and window checks. LoadPasswords reads the
 * five slots from the settings, turns scrambled entries into salted hashes and sets
 * gLoginRequired; later checks work on gPasswords in memory. A typed password goes through
 * LevelOfPassword and CheckPassword to StoredPasswordMatches, which picks the comparison by the
 * form of the stored text. HasAccess compares gAccessLevel with the level a feature needs, and
 * CheckWindowAccess applies that to a window by its name.
 */
#include "core/modLogin.h"

#include "core/AppVersion.h"
#include "core/controls/Form.h"
#include "core/controls/KeyMapping.h"
#include "core/modSettings.h"
#include "platform/AppError.h"
#include "platform/Dialogs.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

long gAccessLevel = 0;
QString gPasswords[kPasswordSlots];
bool gLoginRequired = false;

namespace {

const QString kHashPrefix = QStringLiteral("$pbkdf2-sha256$");
// ParseHashed accepts exactly these two sizes. With other values the entries already stored would
// no longer parse, and LoadPasswords would take them for scrambled text and rewrite them.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored text asking for more is not ours; it would only stall the log-in.
constexpr int kMaxIterations = 10000000;

QString General() { return QStringLiteral("General"); }
QString SlotKey(int level) { return QStringLiteral("Open") + QString::number(level); }

// The code a character has in the Windows-1252 code page. Bytes that the page
// leaves undefined travel as the control characters of the same number, as
// Windows converts them.
int CodeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x80 && u <= 0x9F)
        return u;
    // The mask leaves one byte, so the exclusive or in ScrambleText stays within 0 to 255.
    return KeyAsciiFromChar(c) & 0xFF;
}

QChar CharOf(int code)
{
    const QString t = TextFromKeyAscii(short(code));
    // A code without a text becomes the character of the same number; for 0x80 to 0x9F CodeOf maps
    // that character back to the same code.
    return t.isEmpty() ? QChar(char16_t(code)) : t.at(0);
}

struct HashedForm {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Fills out only after the whole layout has passed, so a false answer leaves it untouched.
bool ParseHashed(const QString& stored, HashedForm& out)
{
    if (!stored.startsWith(kHashPrefix))
        return false;
    const QStringList parts = stored.mid(kHashPrefix.size()).split(QLatin1Char('$'));
    // Base64 has no "$" in its alphabet, so a complete entry splits into exactly iterations, salt
    // and hash.
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    // The comparison with the number written anew admits one spelling per count: "100000" passes,
    // "+100000" and "0100000" do not.
    if (!ok || iterations < 1 || iterations > kMaxIterations || parts[0] != QString::number(iterations))
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() != kSaltBytes || hash.decoded.size() != kHashBytes)
        return false;
    out.iterations = iterations;
    out.salt = salt.decoded;
    out.hash = hash.decoded;
    return true;
}

// The UTF-8 bytes of the password are part of the stored result: another encoding or digest here
// would make existing hashes stop matching.
QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// Takes as long for a near miss as for a far one.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

// With key 167 the letter A, code 65, becomes code 230, and 230 combined with 167 gives 65 again.
QString ScrambleText(const QString& text, int key)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(CharOf(CodeOf(c) ^ (key & 0xFF)));
    return out;
}

// A missing, non-numeric or out-of-range entry gives the default; "0" is a valid key and leaves
// the codes unchanged.
int ScrambleKey()
{
    const QString text = GetSetting(gAppName, General(), QStringLiteral("OpenKey"), QString()).trimmed();
    bool ok = false;
    const int key = text.toInt(&ok);
    return ok && key >= 0 && key <= 255 ? key : kDefaultScrambleKey;
}

QString MakeStoredPassword(const QString& password, int iterations)
{
    // Capped at the limit ParseHashed applies, so that what is written here can be read back.
    iterations = std::clamp(iterations, 1, kMaxIterations);
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray hash = Derive(password, salt, iterations);
    return kHashPrefix + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toBase64()) +
           QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool IsHashedPasswordForm(const QString& stored)
{
    HashedForm form;
    return ParseHashed(stored, form);
}

bool StoredPasswordMatches(const QString& stored, const QString& typed)
{
    // Without this test an empty typed text would match an empty slot, as it scrambles to an empty
    // text.
    if (stored.isEmpty())
        return false;
    HashedForm form;
    if (ParseHashed(stored, form))
        return SameBytes(Derive(typed, form.salt, form.iterations), form.hash);
    // The typed text is scrambled and compared in that form; the stored text is not unscrambled.
    return SameBytes(ScrambleText(typed, ScrambleKey()).toUtf8(), stored.toUtf8());
}

void LoadPasswords()
{
    bool any = false;
    for (int i = 0; i < kPasswordSlots; ++i) {
        const QString stored = GetSetting(gAppName, General(), SlotKey(i), QString());
        if (stored.isEmpty()) {
            gPasswords[i].clear();
            continue;
        }
        // Set before any conversion, so a failed rewrite still leaves the log-in required.
        any = true;
        if (IsHashedPasswordForm(stored)) {
            gPasswords[i] = stored;
            continue;
        }
        // The hash goes into memory first and is then saved from there, so both hold the same
        // salt.
        gPasswords[i] = MakeStoredPassword(ScrambleText(stored, ScrambleKey()));
        try {
            SaveSetting(gAppName, General(), SlotKey(i), gPasswords[i]);
        } catch (const AppError&) {
            // The hash in memory logs in all the same; the next start tries
            // the rewrite again.
        }
    }
    gLoginRequired = any;
}

bool CheckPassword(int level, const QString& typed)
{
    if (level < 0 || level >= kPasswordSlots)
        return false;
    return StoredPasswordMatches(gPasswords[level], typed);
}

// Tries the slots upwards, so a password shared by levels 2 and 4 gives 2. A wrong one costs a
// full derivation for each hashed slot.
int LevelOfPassword(const QString& typed)
{
    for (int i = 0; i < kPasswordSlots; ++i)
        if (CheckPassword(i, typed))
            return i;
    return -1;
}

bool HasAccess(long level)
{
    if (gAccessLevel == kLoggedOutAccessLevel)
        return false;
    // A user at level 2 passes for features of level 2 and 4 but not for level 0.
    return level >= gAccessLevel;
}

QString AccessLevelName(long level)
{
    switch (level) {
    case 0: return QStringLiteral("Master");
    case 2: return QStringLiteral("Billing Secretary");
    case 4: return QStringLiteral("Secretary");
    default: return QString();
    }
}

QString AccessLevelCaption(long level)
{
    switch (level) {
    case 0: return QStringLiteral("Full/Master Access");
    case 2: return QStringLiteral("Billing Access");
    case 4: return QStringLiteral("Secretary Access");
    default: return QString();
    }
}

void ShowAccessDenied(long level)
{
    MsgBox(QStringLiteral("You cannot access this feature.\r\n\r\nIt requires the [") + AccessLevelName(level) +
               QStringLiteral("] password"),
           vbCritical | vbOKOnly, ProductName());
}

long RequiredAccessLevel(const QString& windowName)
{
    struct Entry {
        const char* window;
        long level;
    };
    static constexpr Entry kTable[] = {
        {"frmClaim", 2},         {"frmPastClaims", 2}, {"frmPrintTodayClaims", 2},
        {"frmSystem", 2},        {"frmMonthlyTotals", 0}, {"frmCodes", 0},
        {"frmPrepare", 0},       {"frmReceive", 0},    {"frmPasswordChange", 0},
        {"frmSQL", 2},           {"frmTable", 2},      {"frmOptions", 2},
        {"frmDiagnosticTools", 0},
    };
    for (const Entry& e : kTable)
        if (windowName.compare(QLatin1String(e.window), Qt::CaseInsensitive) == 0)
            return e.level;
    // CheckWindowAccess lets a window with this answer pass without a look at gAccessLevel.
    return -1;
}

bool CheckWindowAccess(Form* window)
{
    if (!window)
        return true;
    const long level = RequiredAccessLevel(window->Name());
    if (level < 0 || HasAccess(level))
        return true;
    // Hidden before the message, so the window's content does not stand behind it while the user
    // reads.
    window->Hide();
    ShowAccessDenied(level);
    return false;
}
