#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QRectF>

#include <cstdint>

class QPainter;

namespace quorvel {

// Where a terminal font puts its lines, in pixels from the cell's top and baseline.
struct TerminalLineMetrics {
    double cellWidth = 8;
    double ascent = 12;
    double thickness = 1;
    // Below the baseline.
    double underlineOffset = 2;
    // Above the baseline.
    double strikeOffset = 4;

    static TerminalLineMetrics of(const QFontMetricsF &metrics);
};

// Draws the lines of a run of cells with one style (`TerminalStyle` flags): the underline
// in its style (single, double, curly, dotted or dashed) and the strike-through, kept
// inside `area` (the run's cells), in `color`.
void paintTerminalLines(QPainter &painter, const QRectF &area, std::uint16_t flags, const QColor &color,
    const TerminalLineMetrics &metrics);

} // namespace quorvel
