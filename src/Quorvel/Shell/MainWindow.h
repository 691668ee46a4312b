#pragma once

#include <QMainWindow>

#include <functional>

namespace quorvel {

// The application's one main window ("main", titled "Quorvel"): 1440 × 900 by default,
// clamped to the screen, never smaller than 980 × 600. Closing it hides it; the
// application runs on. GUI thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    static constexpr QSize defaultSize {1440, 900};
    static constexpr QSize minimumContentSize {980, 600};

    // Shows, un-minimises, raises and activates the window; `token` is a launcher's
    // activation token (empty when none came). The desktop is asked for attention when
    // the window could not take the focus.
    void bringToFront(const QByteArray &token = {});

signals:
    // The content was painted for the first time.
    void firstPainted();
    // The content was shown; reopening may use the window from now on.
    void shown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_painted = false;
};

} // namespace quorvel
