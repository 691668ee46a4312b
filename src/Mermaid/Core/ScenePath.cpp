#include "Mermaid/Core/ScenePath.h"

namespace mermaid {

void ScenePath::moveTo(QPointF point)
{
    m_elements.push_back({Command::move, {point, {}, {}}});
}

void ScenePath::lineTo(QPointF point)
{
    m_elements.push_back({Command::line, {point, {}, {}}});
}

void ScenePath::quadTo(QPointF control, QPointF end)
{
    m_elements.push_back({Command::quad, {control, end, {}}});
}

void ScenePath::cubicTo(QPointF control1, QPointF control2, QPointF end)
{
    m_elements.push_back({Command::cubic, {control1, control2, end}});
}

void ScenePath::closeSubpath()
{
    m_elements.push_back({Command::close, {}});
}

void ScenePath::addPolygon(std::initializer_list<QPointF> corners)
{
    bool first = true;
    for (const QPointF &corner : corners) {
        if (first)
            moveTo(corner);
        else
            lineTo(corner);
        first = false;
    }
    if (!first)
        closeSubpath();
}

void ScenePath::addEllipse(const QRectF &rect)
{
    constexpr double k = 0.5522847498;
    const QRectF r = rect.normalized();
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    moveTo({cx + rx, cy});
    cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    closeSubpath();
}

} // namespace mermaid
