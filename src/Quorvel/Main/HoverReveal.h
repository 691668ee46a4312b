#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace quorvel {

// A row's controls that show only while the pointer is over the row: hidden otherwise, with
// their space kept so the row does not reflow as the pointer passes. Hidden controls are out
// of the tab order and of the accessibility tree; rows offer the same actions through their
// context menu and named accessible actions. Owned by the row. GUI thread.
class HoverReveal : public QObject {
    Q_OBJECT
public:
    HoverReveal(QWidget *row, const QList<QWidget *> &controls);

    bool isHovered() const { return m_hovered; }
    // Adds a control that follows the row from now on.
    void addControl(QWidget *control);

signals:
    void hoveredChanged(bool hovered);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovered(bool hovered);
    // Whether the popup (a menu) belongs to the row, so it opened from one of its controls.
    bool isOpenFromControl(const QWidget *popup) const;

    QWidget *m_row;
    QList<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_popup;
    bool m_hovered = false;
};

} // namespace quorvel
