#pragma once

#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

class AppState;
class CoalescedUpdate;
class MenuBarUsageLine;

// The Claude plan's limits in the tray's Today, one line per limit, then a divider.
// Without a reading it shows nothing at all, not even its divider; it never shows a
// problem. Its two lines are kept and follow the store, and a one-minute timer rewords
// their times while it is shown. GUI thread.
class MenuBarClaudeUsage : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarClaudeUsage(AppState &state, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    using Resets = std::function<QString(const QDateTime &)>;

    void refresh();
    // Shows one limit on `row`: its coloured dot, "Claude <name>: <n>% used" and when it
    // resets; without the limit the row is hidden.
    static void line(MenuBarUsageLine *row, const QString &name, const std::optional<ClaudeUsage::Limit> &limit,
                     const Resets &resets);

    AppState &m_state;
    QWidget *m_lines;
    MenuBarUsageLine *m_session;
    MenuBarUsageLine *m_week;
    CoalescedUpdate *m_update;
    QTimer m_rewording;
};

} // namespace quorvel
