/*
 * Turns floating-point colour components into SVG paint text and picks a readable text colour.
 * Both methods answer black for a component that is not finite, before any arithmetic could carry
 * it further.
 */
#include "Mermaid/Core/Color.h"

#include "Mermaid/Core/SvgWriter.h"

#include <algorithm>
#include <cmath>

namespace mermaid {

namespace {

bool isFinite(const Color &color)
{
    return std::isfinite(color.red) && std::isfinite(color.green) && std::isfinite(color.blue)
        && std::isfinite(color.alpha);
}

// Undoes the sRGB transfer curve: a component of 0.5 becomes about 0.214, so a mid-grey stays
// under the 0.42 limit and gets white text.
double linearised(double component)
{
    return component <= 0.03928 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

int byteOf(double component)
{
    // Clamping after rounding keeps out-of-range components in two hex digits: 1.2 gives 306, then
    // 255.
    return static_cast<int>(std::clamp(std::round(component * 255), 0.0, 255.0));
}

} // namespace

Color Color::contrastingTextColor() const
{
    constexpr Color black{0, 0, 0, 1};
    constexpr Color white{1, 1, 1, 1};
    if (!isFinite(*this))
        return black;
    const double luminance = 0.2126 * linearised(red) + 0.7152 * linearised(green) + 0.0722 * linearised(blue);
    return luminance > 0.42 ? black : white;
}

QString Color::svgString() const
{
    if (!isFinite(*this))
        return QStringLiteral("#000000");
    const int r = byteOf(red);
    const int g = byteOf(green);
    const int b = byteOf(blue);
    if (alpha >= 0.999) {
        return QStringLiteral("#%1%2%3")
            .arg(r, 2, 16, QLatin1Char('0'))
            .arg(g, 2, 16, QLatin1Char('0'))
            .arg(b, 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(r).arg(g).arg(b).arg(svgNumber(alpha));
}

} // namespace mermaid
