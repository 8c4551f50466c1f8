#pragma once
// The contrast of two screen colours as the accessibility guidelines (WCAG 2)
// define it, written out here so that a test measures the program's colours
// by the rule itself rather than by the program's own measure.
#include <QColor>
#include <algorithm>
#include <cmath>

inline double WcagContrast(const QColor& a, const QColor& b)
{
    // The sRGB channel made linear, then the weighted sum of the channels.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
