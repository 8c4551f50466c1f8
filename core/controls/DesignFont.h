#pragma once
// The faces the windows were drawn with. Where a face is missing, the
// metric-compatible Liberation Sans stands in before the wider DejaVu Sans,
// so captions fit the widths they were given.
#include <QFont>
#include <QString>

QFont DesignFont(const QString& family, double points, bool bold = false);

// The face of a window that names none: Tahoma 8.25.
QFont DefaultDesignFont();

// Makes the design face the application's own, so that what no window sets a
// font for (grid headers, lists, menus, message boxes) is drawn in it too
// rather than in the desktop's face.
void UseDesignFontByDefault();

// The height one line of text takes in a label of the font, in pixels: the
// line spacing labels set their lines at, so n lines fit in n heights (a
// form's TextHeight).
int TextLineHeight(const QFont& font);
