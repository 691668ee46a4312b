#pragma once

#include <QWidget>

class QPainter;
class QPalette;

namespace quorvel {

// The pattern behind a picture, which shows through its transparent parts: the Base colour
// with squares of 8 in the secondary text colour at 0.12 where row + column is even, counted
// from the top-left corner and cut at the frame's edge. It covers exactly the picture's
// frame. GUI thread.
class Checkerboard : public QWidget {
public:
    static constexpr int squareSide = 8;

    explicit Checkerboard(QWidget *parent = nullptr);

    // Paints the pattern over `frame`, in the colours of `palette`.
    static void paint(QPainter &painter, const QRectF &frame, const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quorvel
