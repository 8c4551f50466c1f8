#pragma once
// Keys typed while one window gives way to another. The window manager moves
// the focus in its own time: between the moment a window hides and the moment
// the next one is active, the keys land wherever it put the focus first,
// often another window of the program. From StartKeyHandOver until the target
// box has the focus, every key the program receives is held back, then typed
// into the box in the order it came.
//
// The wait ends when the box takes the focus; when a mouse button is pressed or
// two seconds pass, the held keys go to the box if its window is shown; when the
// box's window hides again (a refused access level) or CancelKeyHandOver is
// called, they are dropped. Keys after the end go where the focus is.
#include <QString>

class QWidget;

// first: keys that start the sequence, as if typed before the held ones.
void StartKeyHandOver(QWidget* target, const QString& first = QString());
void CancelKeyHandOver();
bool KeyHandOverActive();
