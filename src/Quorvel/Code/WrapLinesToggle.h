#pragma once

#include <QToolButton>

namespace quorvel {

class AppState;

// The small borderless toggle beside code and diff views that switches the shared
// setting `AppState::wrapsLongLines`: checked while long lines wrap. It follows the
// setting however it changes, so every toggle and view over one state agrees. GUI thread.
class WrapLinesToggle : public QToolButton {
    Q_OBJECT
public:
    WrapLinesToggle(AppState &state, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showSetting();
    void applyIcon();

    AppState &m_state;
};

} // namespace quorvel
