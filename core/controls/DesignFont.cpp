/*
 * Builds the design fonts from a family list with two fallbacks, sets the default one for the
 * application and rounds a font's line spacing up to whole pixels.
 */
#include "core/controls/DesignFont.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>

QFont DesignFont(const QString& family, double points, bool bold)
{
    QFont f;
    f.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont DefaultDesignFont()
{
    return DesignFont(QStringLiteral("Tahoma"), 8.25);
}

void UseDesignFontByDefault()
{
    // Does nothing before the application object exists.
    if (!qApp)
        return;
    const QFont design = DefaultDesignFont();
    if (QApplication::font() != design)
        QApplication::setFont(design);
}

int TextLineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}
