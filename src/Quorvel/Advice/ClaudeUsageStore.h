#pragma once

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <memory>
#include <optional>

namespace quorvel {

// The Claude plan's limits as last read from Claude Code, in memory only. Asks again at
// most once per 300 seconds unless forced, never twice at once. GUI thread.
class ClaudeUsageStore : public QObject {
    Q_OBJECT
public:
    explicit ClaudeUsageStore(ClaudeCLI claude, QObject *parent = nullptr);
    ~ClaudeUsageStore() override;

    const std::optional<ClaudeUsage> &usage() const { return m_usage; }
    const std::optional<ClaudeCLIError> &problem() const { return m_problem; }
    bool isChecking() const { return m_isChecking; }
    // Whether the card has anything to show.
    bool isShown() const;

    // Asks Claude Code for the limits unless a check runs or, unless forced, the last one
    // started less than 300 seconds before `now`. The future finishes when the check ends
    // (at once when none starts).
    QFuture<void> refresh(bool force, const QDateTime &now);

signals:
    void usageChanged();
    void problemChanged();
    void isCheckingChanged();

private:
    ClaudeCLI m_claude;
    std::optional<ClaudeUsage> m_usage;
    std::optional<ClaudeCLIError> m_problem;
    bool m_isChecking = false;
    std::optional<QDateTime> m_lastTry;
};

} // namespace quorvel
