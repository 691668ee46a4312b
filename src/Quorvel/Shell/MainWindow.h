#pragma once

#include <QMainWindow>

#include <functional>

namespace quorvel {

class Settings;

// The application's one main window ("main", titled "Quorvel"): 1440 × 900 by default,
// clamped to the screen, never smaller than 980 × 600; where the settings keep the place,
// size and maximised state the user left it in, it opens so. Closing it hides it; the
// application runs on. GUI thread.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    static constexpr QSize defaultSize {1440, 900};
    static constexpr QSize minimumContentSize {980, 600};

    // Where the window's place, size and maximised state are kept between runs.
    static const QString geometryKey;
    // Takes the place, size and maximised state kept in the settings (call it before the
    // window first shows), and keeps them there from now on as they change.
    void keepGeometryIn(Settings &settings);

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
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void saveGeometryNow();

    bool m_painted = false;
    Settings *m_geometrySettings = nullptr;
};

} // namespace quorvel
