#include "appointments/details/modApp.h"

#include <cmath>

QString Hour12(long hour)
{
    if (hour == 0)
        return QStringLiteral("12");
    return QString::number((hour - 1) % 12 + 1);
}

QString AmPm(long hour)
{
    return hour < 12 ? QStringLiteral("am") : QStringLiteral("pm");
}

QString MinutesToTime(long minutes)
{
    const long hour = long(std::floor(double(minutes) / 60.0));
    return Hour12(hour).rightJustified(2, QLatin1Char(' ')) + QLatin1Char(':') +
           QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')) + QLatin1Char(' ') + AmPm(hour);
}
