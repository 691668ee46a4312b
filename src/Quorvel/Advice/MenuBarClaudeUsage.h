#pragma once

#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quorvel {

class AppState;

// The Claude plan's limits in the tray's Today, one line per limit, then a divider.
// Without a reading it shows nothing at all, not even its divider; it never shows a
// problem. Its lines follow the store, and a one-minute timer rewords their times while
// it is shown. GUI thread.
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
    // One line: the limit's coloured dot, "Claude <name>: <n>% used" and when it resets.
    QWidget *line(const QString &name, const ClaudeUsage::Limit &limit, const Resets &resets);

    AppState &m_state;
    QWidget *m_lines;
    QVBoxLayout *m_lineLayout;
    QTimer m_rewording;
};

} // namespace quorvel
