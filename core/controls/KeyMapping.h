#pragma once
// Qt key events carried over to the Windows key numbers that the key handlers,
// hotkey tables and control events of the program are written in: virtual-key
// codes (KeyCode), the shift mask (1 Shift, 2 Ctrl, 4 Alt) and the character
// code of KeyPress (KeyAscii, in the Windows-1252 code page).
#include <QKeyEvent>
#include <QString>
#include <Qt>

// Shift mask bits and button numbers of VB's key and mouse events.
enum VbShiftMask : short { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
enum VbMouseButton : short { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };

// Virtual-key codes used by the program's key handlers.
enum VbKeyCode : short {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyClear = 12, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17,
    vbKeyMenu = 18, vbKeyPause = 19, vbKeyCapital = 20, vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33,
    vbKeyPageDown = 34, vbKeyEnd = 35, vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39,
    vbKeyDown = 40, vbKeySelect = 41, vbKeyPrint = 42, vbKeyExecute = 43, vbKeySnapshot = 44, vbKeyInsert = 45,
    vbKeyDelete = 46, vbKeyHelp = 47,
    vbKey0 = 48, vbKey9 = 57, vbKeyA = 65, vbKeyZ = 90,
    vbKeyNumpad0 = 96, vbKeyNumpad9 = 105, vbKeyMultiply = 106, vbKeyAdd = 107, vbKeySeparator = 108,
    vbKeySubtract = 109, vbKeyDecimal = 110, vbKeyDivide = 111,
    vbKeyF1 = 112, vbKeyF2, vbKeyF3, vbKeyF4, vbKeyF5, vbKeyF6, vbKeyF7, vbKeyF8, vbKeyF9, vbKeyF10, vbKeyF11,
    vbKeyF12, vbKeyF13, vbKeyF14, vbKeyF15, vbKeyF16,
    vbKeyNumlock = 144, vbKeyScrollLock = 145,
};

// The virtual-key code of a Qt key (0 when it has none). Keypad digits and
// operators give the numeric-pad codes when the keypad modifier is set.
short VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a virtual-key code (Qt::Key_unknown when there is none).
int QtKeyFromVirtualKey(short keyCode);
// 1 Shift + 2 Ctrl + 4 Alt.
short ShiftMaskFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers QtModifiersFromShiftMask(short shift);
short KeyCodeOf(const QKeyEvent& event);
short ShiftOf(const QKeyEvent& event);

// The KeyAscii that Windows would report for the event: the typed character
// in Windows-1252, 8 Backspace, 9 Tab, 13 Enter, 27 Escape, 1 to 26 for Ctrl
// with a letter; 0 when the key types nothing (arrows, function keys, Alt).
short KeyAsciiOf(const QKeyEvent& event);
// The character of a KeyAscii (Windows-1252), as text a text box can insert.
QString TextFromKeyAscii(short keyAscii);
short KeyAsciiFromChar(QChar c);
// A text in Windows-1252 bytes, as files for the other programs of the office
// are written; a character outside the code page becomes "?".
QByteArray TextToCp1252(const QString& text);

// A key event that types keyAscii instead of the original character, for
// handlers that replace the character they were passed.
QKeyEvent KeyEventForKeyAscii(const QKeyEvent& original, short keyAscii);

// Mouse arguments of VB's mouse events.
short MouseButtonOf(Qt::MouseButton button);
short MouseButtonsOf(Qt::MouseButtons buttons);
