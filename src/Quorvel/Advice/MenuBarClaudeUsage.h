#pragma once

#include <QWidget>

namespace quorvel {

class AppState;

// The Claude plan's limits in the tray's Today, one line per limit, then a divider.
// Without a reading it shows nothing at all, not even its divider.
class MenuBarClaudeUsage : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarClaudeUsage(AppState &state, QWidget *parent = nullptr);

private:
    void refresh();

    AppState &m_state;
};

} // namespace quorvel
