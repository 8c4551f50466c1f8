#pragma once
// The faces the windows were drawn with. Where a face is missing, the
// metric-compatible Liberation Sans stands in before the wider DejaVu Sans,
// so captions fit the widths they were given.
#include <QFont>
#include <QString>

QFont DesignFont(const QString& family, double points, bool bold = false);

// The face of a window that names none: Tahoma 8.25.
QFont DefaultDesignFont();
