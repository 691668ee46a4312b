#pragma once

#include <QTimer>
#include <QWidget>

namespace quorvel {

// The busy indicator of every page: twelve spokes in the window text colour, the lit one
// going round. It animates only while it is visible, so a page hidden behind another or
// a window on another desktop costs no timer. Named "Loading" for assistive tools. GUI
// thread.
class Spinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultDiameter = 20;

    explicit Spinner(QWidget *parent = nullptr);

    int diameter() const { return m_diameter; }
    void setDiameter(int diameter);
    // Whether the spokes are turning, which holds exactly while the spinner is visible.
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static constexpr int spokeCount = 12;

    QTimer m_timer;
    int m_diameter = defaultDiameter;
    int m_step = 0;
};

} // namespace quorvel
