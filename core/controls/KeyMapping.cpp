/*
 * Translates keyboard and mouse input between Qt's numbering and the Windows numbers the handlers
 * compare against. Key codes are worked out by arithmetic where both sides run in sequence, and
 * otherwise looked up in two tables that serve both directions. Character codes take a separate
 * path: KeyAsciiOf reduces an event to one Windows-1252 code, and KeyEventForKeyAscii turns a
 * code, perhaps changed by a handler, back into an event. The functions keep no state between
 * calls.
 */
#include "core/controls/KeyMapping.h"

#include <array>

namespace {

// One row of a lookup table. Several qt values may share a vk, and the reverse lookup takes the
// first row that matches, so the preferred key must stand first: 9 gives Key_Tab rather than
// Key_Backtab, and 186 gives Key_Semicolon rather than Key_Colon.
struct KeyPair {
    int qt;
    short vk;
};

// Keys whose code does not follow from a range. Shifted symbols give the key
// they are typed on (US layout), as Windows reports the key, not the character.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Backtab, 9}, {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_Shift, 16}, {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18}, {Qt::Key_Pause, 19}, {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39}, {Qt::Key_Down, 40},
    {Qt::Key_Select, 41}, {Qt::Key_Printer, 42}, {Qt::Key_Execute, 43}, {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46}, {Qt::Key_Help, 47}, {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93}, {Qt::Key_NumLock, 144}, {Qt::Key_ScrollLock, 145},
    {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186}, {Qt::Key_Equal, 187}, {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188}, {Qt::Key_Less, 188}, {Qt::Key_Minus, 189}, {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190}, {Qt::Key_Greater, 190}, {Qt::Key_Slash, 191}, {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220}, {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
    {Qt::Key_Exclam, 49}, {Qt::Key_At, 50}, {Qt::Key_NumberSign, 51}, {Qt::Key_Dollar, 52},
    {Qt::Key_Percent, 53}, {Qt::Key_AsciiCircum, 54}, {Qt::Key_Ampersand, 55}, {Qt::Key_Asterisk, 56},
    {Qt::Key_ParenLeft, 57}, {Qt::Key_ParenRight, 48},
};

// Keypad keys, told apart by the keypad modifier.
constexpr KeyPair kKeypad[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107}, {Qt::Key_Minus, 109}, {Qt::Key_Period, 110},
    {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111}, {Qt::Key_Enter, 13},
};

// Windows-1252 bytes 0x80 to 0x9F (0 where the code page has no character).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178,
};

}  // namespace

short VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad is tried first because the same qtKey has another code on the main block: Key_5
    // gives 101 with the keypad modifier and 53 without it. A key that is not in kKeypad, such as
    // Key_Home, goes on to the general lookups and gives 36.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return short(vbKeyNumpad0 + (qtKey - Qt::Key_0));
        for (const auto& k : kKeypad)
            if (k.qt == qtKey)
                return k.vk;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return short(vbKeyA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return short(vbKey0 + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return short(vbKeyF1 + (qtKey - Qt::Key_F1));
    for (const auto& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

int QtKeyFromVirtualKey(short keyCode)
{
    // The ranges come before the tables, so 49 gives Key_1 although kKeys also lists it for
    // Key_Exclam.
    if (keyCode >= vbKeyA && keyCode <= vbKeyZ)
        return Qt::Key_A + (keyCode - vbKeyA);
    if (keyCode >= vbKey0 && keyCode <= vbKey9)
        return Qt::Key_0 + (keyCode - vbKey0);
    // The result cannot carry the keypad modifier: 101 gives plain Key_5, which VirtualKeyFromQt
    // turns into 53 unless the caller passes that modifier.
    if (keyCode >= vbKeyNumpad0 && keyCode <= vbKeyNumpad9)
        return Qt::Key_0 + (keyCode - vbKeyNumpad0);
    if (keyCode >= vbKeyF1 && keyCode < vbKeyF1 + 24)
        return Qt::Key_F1 + (keyCode - vbKeyF1);
    // 13 is passed over here so that it reaches kKeys, where Key_Return stands before Key_Enter.
    for (const auto& k : kKeypad)
        if (k.vk == keyCode && keyCode != 13)
            return k.qt;
    for (const auto& k : kKeys)
        if (k.vk == keyCode)
            return k.qt;
    return Qt::Key_unknown;
}

short ShiftMaskFromQt(Qt::KeyboardModifiers modifiers)
{
    // The bits add up, so Shift with Ctrl gives 3; other modifiers, such as the keypad's, are
    // dropped.
    short mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= vbShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= vbCtrlMask;
    if (modifiers & Qt::AltModifier)
        mask |= vbAltMask;
    return mask;
}

Qt::KeyboardModifiers QtModifiersFromShiftMask(short shift)
{
    Qt::KeyboardModifiers m;
    if (shift & vbShiftMask)
        m |= Qt::ShiftModifier;
    if (shift & vbCtrlMask)
        m |= Qt::ControlModifier;
    if (shift & vbAltMask)
        m |= Qt::AltModifier;
    return m;
}

short KeyCodeOf(const QKeyEvent& event) { return VirtualKeyFromQt(event.key(), event.modifiers()); }
short ShiftOf(const QKeyEvent& event) { return ShiftMaskFromQt(event.modifiers()); }

short KeyAsciiFromChar(QChar c)
{
    const char16_t u = c.unicode();
    // In these two ranges Windows-1252 and Unicode have the same numbers; the rest needs the
    // table. The euro sign, 0x20AC, is entry 0 and gives 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return short(u);
    for (int i = 0; i < int(kCp1252High.size()); ++i)
        if (kCp1252High[i] && kCp1252High[i] == u)
            return short(0x80 + i);
    return '?';  // Windows types a character outside the code page as "?"
}

QByteArray TextToCp1252(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Each UTF-16 unit gives exactly one byte, which is why text.size() is enough to reserve.
    for (const QChar c : text)
        bytes.append(char(KeyAsciiFromChar(c) & 0xFF));
    return bytes;
}

QString TextFromKeyAscii(short keyAscii)
{
    const int b = keyAscii & 0xFF;
    // 0x93 reads entry 19, the left double quotation mark; 0x81 has no character and gives an
    // empty string, so callers must check before taking the first character.
    if (b >= 0x80 && b <= 0x9F)
        return kCp1252High[b - 0x80] ? QString(QChar(kCp1252High[b - 0x80])) : QString();
    return QString(QChar(char16_t(b)));
}

short KeyAsciiOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    // Alt combinations are menu keys; they type nothing.
    if (m & Qt::AltModifier)
        return 0;
    // These keys are settled before the general Ctrl step, which would give 0 for them: with Ctrl,
    // Enter becomes 10 and Backspace 127.
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return (m & Qt::ControlModifier) ? 10 : 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return (m & Qt::ControlModifier) ? 127 : 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return (m & Qt::ControlModifier) ? 0 : 9;
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    if (m & Qt::ControlModifier) {
        const int k = event.key();
        // Ctrl+C gives 1 + 2 = 3, with or without Shift.
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            return short(1 + (k - Qt::Key_A));
        switch (k) {
        case Qt::Key_BracketLeft: return 27;
        case Qt::Key_Backslash: return 28;
        case Qt::Key_BracketRight: return 29;
        default: return 0;
        }
    }
    const QString text = event.text();
    if (text.isEmpty())
        return 0;
    const QChar c = text.at(0);
    if (c.unicode() < 32 || c.unicode() == 127)
        return 0;  // function and cursor keys some platforms send as text
    return KeyAsciiFromChar(c);
}

QKeyEvent KeyEventForKeyAscii(const QKeyEvent& original, short keyAscii)
{
    int key;
    switch (keyAscii) {
    case 8: key = Qt::Key_Backspace; break;
    case 9: key = Qt::Key_Tab; break;
    case 13: key = Qt::Key_Return; break;
    case 27: key = Qt::Key_Escape; break;
    default: {
        const QString t = TextFromKeyAscii(keyAscii);
        // Qt numbers letter keys by their capitals, so 97 (a) gives Key_A, while the text below
        // keeps the small letter.
        const QChar c = t.isEmpty() ? QChar() : t.at(0).toUpper();
        key = c.isNull() ? Qt::Key_unknown : int(c.unicode());
        break;
    }
    }
    // Ctrl and Alt are left out, since with them the new event could be taken for a shortcut
    // instead of typed text.
    const Qt::KeyboardModifiers mods = original.modifiers() & (Qt::ShiftModifier | Qt::KeypadModifier);
    const QString text = keyAscii < 32 ? QString(QChar(char16_t(keyAscii))) : TextFromKeyAscii(keyAscii);
    return QKeyEvent(original.type(), key, mods, text, original.isAutoRepeat(), ushort(original.count()));
}

short MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

short MouseButtonsOf(Qt::MouseButtons buttons)
{
    // Buttons held together add up: left with middle gives 5.
    short b = 0;
    if (buttons & Qt::LeftButton)
        b |= vbLeftButton;
    if (buttons & Qt::RightButton)
        b |= vbRightButton;
    if (buttons & Qt::MiddleButton)
        b |= vbMiddleButton;
    return b;
}
