#pragma once
// The keyboard shortcuts: rows of one hotkey table joining a key and a shift
// state to an action number, the dispatcher the working windows call from
// their key-down events, and the runner that knows what each action opens.
//
// The table is read once at start from the table menus; when that is empty or
// cannot be read, the built-in rows are used. Captions, menu numbers and
// positions name and group the entries; only key, shift state and action take
// effect.
#include <QString>
#include <vector>

struct HotKey {
    long MenuID = 0;
    long SubMenuID = 0;     // 0 main menu, 1 print menu, 2 more menu, -1 shortcut only
    long MenuPosition = 0;  // 0 is the menu's title row
    QString Caption;
    long Action = 0;        // for RunMenuAction; 0 none
    long ActionParam = 0;   // the sub-menu an entry leads to; passed along only
    long ShortCutMod = 0;   // 1 Shift + 2 Ctrl + 4 Alt that must be held
    long ShortCutKey = 0;   // virtual-key code; 0 no shortcut
};

// Rows 1 to gHotKeyCount are gHotKeys[0] to gHotKeys[gHotKeyCount - 1].
extern std::vector<HotKey> gHotKeys;
extern long gHotKeyCount;

// The number of built-in rows.
constexpr int kDefaultHotKeyCount = 38;

// Reads the table menus (by SubMenuID, then MenuPosition); an empty table or
// any failure (missing table, a Null number, more rows than counted) gives the
// built-in rows, silently.
void LoadHotKeys();
// Replaces the table by the built-in rows.
void LoadDefaultHotKeys();
// Appends one row; its MenuID is its row number.
void AddHotKey(long SubMenuID, long MenuPosition, const QString& Caption, long Action, long ActionParam,
               long ShortCutMod, long ShortCutKey);

// The row a key takes: the first whose key and exact shift state match. A
// row on Ctrl+Alt and a function key F1 to F12 also answers Shift+Ctrl+Alt
// and the same key, unless a row of its own has that combination: desktops
// keep Ctrl+Alt+F1 … F12 for their text consoles. A KeyCode of 0 matches
// nothing.
const HotKey* FindHotKey(short KeyCode, short Shift);
// The row FindHotKey gives takes the key: KeyCode becomes 0 and its action
// runs. While a log-in is required and nobody is logged in, no key is taken.
void HandleHotKey(short& KeyCode, short Shift);

// Runs one action number; param is passed along and not used. Unknown numbers
// do nothing. Failures go to the caller, except in the console and the import,
// which ignore theirs.
void RunMenuAction(long action, long param);

// The patient window on its service history page.
void ShowPatientHistory();
// The SQL console, then the table viewer when the console asks for it.
void OpenSqlConsole();

// The program's command line after the program's name, arguments joined by
// blanks ("ORMID" opens the report-file sorter from action 40).
QString Command();
