#include "Quorvel/Terminal/TerminalLinePainter.h"

#include "QuorvelCore/Terminal/TerminalCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel {

TerminalLineMetrics TerminalLineMetrics::of(const QFontMetricsF &metrics)
{
    TerminalLineMetrics result;
    result.cellWidth = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
    result.ascent = metrics.ascent();
    result.thickness = std::max(1.0, std::round(metrics.lineWidth()));
    result.underlineOffset = std::max(1.0, std::round(metrics.underlinePos()));
    result.strikeOffset = std::round(metrics.strikeOutPos());
    return result;
}

void paintTerminalLines(
    QPainter &painter, const QRectF &area, std::uint16_t flags, const QColor &color, const TerminalLineMetrics &metrics)
{
    const double thickness = metrics.thickness;
    // The underline sits below the baseline, inside the cell.
    const double top = std::min(area.top() + metrics.ascent + metrics.underlineOffset, area.bottom() - thickness);
    if (flags & TerminalStyle::curlyUnderline) {
        // One wave per cell, as tall as the room below the baseline allows (at least a
        // pixel up and down).
        const double amplitude = std::clamp((area.bottom() - top - thickness) / 2, 1.0, 2.0);
        const double middle
            = std::max(area.top() + amplitude, std::min(top + amplitude, area.bottom() - amplitude - thickness / 2));
        const double period = std::max(4.0, metrics.cellWidth);
        const double step = period / 8;
        QPainterPath wave;
        wave.moveTo(area.left(), middle);
        for (double x = area.left() + step; x <= area.right() + step / 2; x += step)
            wave.lineTo(std::min(x, area.right()),
                middle - amplitude * std::sin((x - area.left()) / period * 2 * std::numbers::pi));
        painter.save();
        painter.setClipRect(area, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, thickness));
        painter.drawPath(wave);
        painter.restore();
    } else if (flags & (TerminalStyle::dottedUnderline | TerminalStyle::dashedUnderline)) {
        // Dots a line thick with gaps as wide; dashes of a third of a cell with gaps as wide.
        const bool dotted = flags & TerminalStyle::dottedUnderline;
        const double on = dotted ? thickness : std::max(2.0, std::round(metrics.cellWidth / 3));
        for (double x = area.left(); x < area.right(); x += 2 * on)
            painter.fillRect(QRectF(x, top, std::min(on, area.right() - x), thickness), color);
    } else if (flags & TerminalStyle::doubleUnderline) {
        // Two lines a line apart, the lower one where the single underline would be (or
        // as low as the cell allows).
        const double lower = std::min(top + thickness, area.bottom() - thickness);
        painter.fillRect(QRectF(area.left(), lower - 2 * thickness, area.width(), thickness), color);
        painter.fillRect(QRectF(area.left(), lower, area.width(), thickness), color);
    } else if (flags & TerminalStyle::underline) {
        painter.fillRect(QRectF(area.left(), top, area.width(), thickness), color);
    }
    if (flags & TerminalStyle::strike)
        painter.fillRect(
            QRectF(area.left(), area.top() + metrics.ascent - metrics.strikeOffset, area.width(), thickness), color);
}

} // namespace quorvel
