#pragma once
// The per-user settings store and the settings the program keeps in memory.
//
// Every value is text, grouped by application, section and key, in one INI
// file per application: $XDG_CONFIG_HOME/<app>/<app>.ini. Sections and keys
// are found without regard to case; an existing key is written back under the
// spelling it was stored with. Switches are "1" on and anything else off,
// line breaks inside stored messages are written "_|_", dates "YYYY/MM/DD".
#include <QString>
#include <QVariant>

// ---- The store ------------------------------------------------------------

extern QString gAppName;  // "Norv" once SetSettingsAppName has run

void SetSettingsAppName();
// gAppName, or "Norv" for code that runs before start-up has set it (tests, tools).
QString AppName();

// The stored text of a key, or defaultValue when it is not stored.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Stores one key. A failed write raises AppError.
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& value);

// Path of an application's settings file.
QString SettingsFilePath(const QString& appName);

// Typed helpers over the current section of gAppName (set by LoadAllSettings
// and SaveAllSettings before each group of keys).
void SetSettingsSection(const QString& section);
bool GetSettingSwitch(const QString& key, const QString& defaultValue);
void SaveSettingSwitch(const QString& key, bool value);
// The whole part of the number the text begins with; 0 when it begins with none.
double GetSettingNumber(const QString& key, const QString& defaultValue);
void SaveSettingNumber(const QString& key, long value);

void LoadAllSettings();
void SaveAllSettings();

// ---- Mirrored settings ----------------------------------------------------

// General
extern QString gDbPath;
extern QString gDbPPath;
extern QString gLastDoctor;
extern QString gLastSLI;
extern QString gLastDoctorReconcile;
extern QString gLastDoctorPTC;
extern QString gLastDoctorApp;
extern long gSubmitMethod;
extern long gEDTPasswordReminderDays;
extern long gDiskIDCounter;

// Options: gOptions[n - 1] is "Option" + n, gChartLabelOptions[n - 1] is "OptionChartLabel" + n.
constexpr int kOptionCount = 28;
constexpr int kChartLabelOptionCount = 9;
extern bool gOptions[kOptionCount];
extern long gNextIDUnder;
extern QString gInvoiceMessage;
extern QString gReferralFormMessage;
extern QString gReceiptMessage;
extern long gPrintInvoiceMode;
extern long gPrintReceiptMode;
extern long gAddressLabelType;
extern long LabelType;
extern long LabelCount;
extern bool gChartLabelOptions[kChartLabelOptionCount];
extern QString gPrinterPort;
extern QString gWideOn;
extern QString gWideOff;
extern QString gBoldOn;
extern QString gBoldOff;
extern QString gTrackChanges;

// Backup, SubmitDisk, ReceiveDisk
extern QString gBackupPath;
extern QString gRestorePath;
extern bool gPrintSubmittedClaims;
extern bool gPrintSubmitSummary;
extern bool gPrintEntireRA;
extern bool gPrintRejectedClaims;
extern bool gPrintRAMessages;
extern bool gPrintRASubtotals;

// Appointment: the appointment book's settings, read and changed there.
struct AppointmentSettings {
    long iTimeSlot = 2;  // index into 5, 10, 15, 20, 30, 60 minutes
    QString sHourStart = QStringLiteral("08:00 AM");
    QString sHourEnd = QStringLiteral("05:00 PM");
    bool bPrintOnlyApps = false;
    bool bPrintColor = false;
    bool bPrintOptions = true;
    long iAppSortOrder = 0;  // 0 by time, 1 by patient name
    bool bColumnServCode = true;
    bool bColumnDiagCode = true;
    bool bAlwaysAskTime = false;
    bool bDontPrintOutside = false;
    double dLineHeight = 1.0;
    bool bDailyCalendar = true;
    bool bSevenDayWeek = false;
};
extern AppointmentSettings gAppBookSettings;

// Print
extern QString gPrintFontName;
extern long gPrintFontSize;
extern long gPrintHeaderFontSize;
extern long gPrintColor;
extern double gPrintLineHeight;
extern long gPrintSkipHeaderLines;
// A font name that can stand in a print style text ("font;size;..."): no ";"
// and no control character.
bool IsPrintFontName(const QString& name);

// Corvantile: service codes added for patients over 70
extern QString gOver70AutoCodes;
extern QString gOver70Codes;
extern QString gOver70Prompt;

// ---- Machine keys of other programs ----------------------------------------
//
// Answered from Machine.ini beside the settings file: one section per key
// path, e.g. [HKEY_LOCAL_MACHINE\SOFTWARE\Maker\Program], one line per value.
// A value is text (optionally in double quotes, with \" and \\ inside),
// "dword:" + eight hex digits for a 32-bit number, or "hex:" + bytes for
// binary data. "@" names the key's default value.

constexpr long HKEY_CLASSES_ROOT = long(0x80000000);
constexpr long HKEY_CURRENT_USER = long(0x80000001);
constexpr long HKEY_LOCAL_MACHINE = long(0x80000002);
constexpr long HKEY_USERS = long(0x80000003);
constexpr long HKEY_CURRENT_CONFIG = long(0x80000005);

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_INVALID_HANDLE = 6;

QString MachineKeysFilePath();

// Opens a key for reading; 0 (ERROR_SUCCESS) and a handle, or an error and handle 0.
long OpenMachineKey(long rootKey, const QString& subKeyPath, long& handle);
void CloseMachineKey(long handle);

// Text values come back with their terminating NUL, 32-bit numbers as a Long
// (int); anything else and any failure give an empty (invalid) QVariant.
QVariant GetRegistryValue(long rootKey, const QString& subKeyPath, const QString& valueName);
// The query step on an opened key: 0 with value set, or an error with value empty.
long QueryRegistryValue(long keyHandle, const QString& valueName, QVariant& value);
