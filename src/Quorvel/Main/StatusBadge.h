#pragma once

#include "QuorvelShared/Projects/ProjectStatus.h"

#include <QPalette>
#include <QWidget>

class QPainter;

namespace quorvel {

enum class NamedColor;

// A project's status as a small capsule: the status's label in the small caption size at
// medium weight, in the status's colour, on that colour at 15 % opacity.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(ProjectStatus status, QWidget *parent = nullptr);

    ProjectStatus status() const { return m_status; }
    void setStatus(ProjectStatus status);

    // Idea purple, Planning teal, Active green, Paused orange, Shipped blue, Archived gray.
    static NamedColor color(ProjectStatus status);

    // The capsule's font, and its size for a status in that font.
    static QFont badgeFont(const QFont &base);
    static QSize size(ProjectStatus status, const QFont &base);
    // Paints the capsule of a status into the rectangle, for rows that paint themselves.
    static void paint(QPainter &painter, const QRectF &rect, ProjectStatus status, const QPalette &palette,
                      const QFont &base);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ProjectStatus m_status;
};

} // namespace quorvel
