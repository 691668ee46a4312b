#pragma once

#include <QFrame>
#include <QPointer>

namespace quorvel {

// A small window of content that belongs to a control: a framed Qt::Popup anchored under
// its anchor widget, centred on it (above it when there is no room below, or the other way
// round for one that prefers to stand above), kept on the anchor's screen. Escape or a click
// outside closes it; a click on the anchor that closes it is not replayed, so a button that
// toggles its popover does not reopen it. Give it a layout and content, then `open`. It emits
// `closed` each time it goes away. GUI thread.
class Popover : public QFrame {
    Q_OBJECT
public:
    enum class Edge { below, above };

    explicit Popover(QWidget *anchor, Edge preferred = Edge::below);

    QWidget *anchor() const { return m_anchor; }
    // Sizes the popover to its content, places it at the anchor and shows it.
    void open();

    // Where a popover of `size` goes for an anchor at `anchor` (global coordinates) on a
    // screen whose free area is `screen`: 4 pixels off the preferred edge, the other edge
    // when the preferred one has no room and the other has, moved inside the screen.
    static QPoint placement(const QRect &anchor, const QSize &size, const QRect &screen, Edge preferred);

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_anchor;
    Edge m_preferred;
};

} // namespace quorvel
