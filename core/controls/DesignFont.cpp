#include "core/controls/DesignFont.h"

#include <QStringList>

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
