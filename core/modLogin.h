#pragma once
// Access levels, the five access passwords and the checks windows make.
//
// A smaller level has more rights: 0 Master, 2 Billing Secretary, 4 Secretary
// (1 and 3 are honoured when present but nothing writes them). A slot stores
// its password as a salted, iterated hash; the older scrambled form is still
// read and is replaced by the hash the first time it is loaded.
#include <QString>
#include <climits>

class Form;

// 0 is full access; higher levels pass fewer checks.
extern long gAccessLevel;

constexpr int kPasswordSlots = 5;
// Per level, the stored form of that level's password; empty: none.
extern QString gPasswords[kPasswordSlots];
// True when any slot held a password at start.
extern bool gLoginRequired;

// The level while nobody is logged in: it passes no HasAccess test.
constexpr long kLoggedOutAccessLevel = LONG_MAX;

// Iterations of the password hash for new stored forms. The count is kept in
// each stored text, so raising it later leaves older entries readable.
constexpr int kPasswordHashIterations = 100000;
// The scrambling key of the older form when General/OpenKey holds none.
constexpr int kDefaultScrambleKey = 167;

// Fills gPasswords from General/Open0..Open4 and sets gLoginRequired;
// entries in the scrambled form are rewritten in the hashed form.
void LoadPasswords();

// Combines the code-page code of every character with key by exclusive or;
// applying it twice gives the text back.
QString ScrambleText(const QString& text, int key);
// The key of the scrambled form: General/OpenKey (0 to 255), else the default.
int ScrambleKey();

// The hashed stored form of a password, with a new random salt each time:
// "$pbkdf2-sha256$" iterations "$" salt "$" hash (salt and hash in base64).
QString MakeStoredPassword(const QString& password, int iterations = kPasswordHashIterations);
// Whether a stored text is in the hashed form (prefix and complete layout).
bool IsHashedPasswordForm(const QString& stored);
// Whether typed is the password a stored text (either form) holds; an empty
// stored text matches nothing.
bool StoredPasswordMatches(const QString& stored, const QString& typed);

// True when slot level holds a password and typed is exactly that password.
bool CheckPassword(int level, const QString& typed);
// The first (strongest) level whose password typed is; -1 when none.
int LevelOfPassword(const QString& typed);

// True when the logged-in user may use a feature open to level and stronger.
bool HasAccess(long level);
// The refusal message for a feature that needs level.
void ShowAccessDenied(long level);
// "Master", "Billing Secretary", "Secretary"; empty for 1, 3 and others.
QString AccessLevelName(long level);
// "Full/Master Access", "Billing Access", "Secretary Access"; empty otherwise.
QString AccessLevelCaption(long level);

// The level a window requires when it is activated; -1 when it checks none.
long RequiredAccessLevel(const QString& windowName);
// For a window's activation: when the logged-in user may not use it (looked
// up by the window's Name), hides it and shows the refusal; false then.
bool CheckWindowAccess(Form* window);
