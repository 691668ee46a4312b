/*
 * Picks the colour for a row's tint from the palette it is handed.
 */
#include "Quorvel/Dashboard/DashboardTint.h"

#include "Quorvel/Style/Style.h"

#include <QPalette>

namespace quorvel {

QColor dashboardTintColor(DashboardTint tint, const QPalette &palette)
{
    switch (tint) {
    case DashboardTint::accent:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case DashboardTint::red:
        return namedColor(NamedColor::red, palette);
    case DashboardTint::orange:
        return namedColor(NamedColor::orange, palette);
    case DashboardTint::secondary:
        // Leaves the switch to share the return below, so a value outside the enum gets a colour
        // too.
        break;
    }
    return secondaryTextColor(palette);
}

} // namespace quorvel
