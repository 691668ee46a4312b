#pragma once

#include <QColor>

class QPalette;

namespace quorvel {

// The tints of the Dashboard's row symbols: the accent colour (the palette's highlight),
// red, orange, or the secondary text colour. A plain value; the colour is worked out for
// the palette each time a row is drawn, so light and dark both read.
enum class DashboardTint { accent, red, orange, secondary };

QColor dashboardTintColor(DashboardTint tint, const QPalette &palette);

} // namespace quorvel
