#pragma once

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/ClaudeUsage.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class DebounceTimer;

// The Claude plan's limits as last read from Claude Code, in memory only. Asks again at
// most once per 300 seconds unless forced, never twice at once; a failure keeps the last
// numbers unless it says there are none to show (Claude Code missing, a sign-in without
// plan limits). The check runs on async::processPool() and lands back here. Change
// signals fire only on a real change. GUI thread.
class ClaudeUsageStore : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // The least time between two checks that are not forced.
    static constexpr int throttleSeconds = 300;

    // `clock`: the current time, taken when a check starts (its reading's checkedAt) and at
    // each turn of keepFresh(); absent: the system clock.
    explicit ClaudeUsageStore(ClaudeCLI claude, QObject *parent = nullptr, Clock clock = {});
    ~ClaudeUsageStore() override;

    const std::optional<ClaudeUsage> &usage() const { return m_usage; }
    const std::optional<ClaudeCLIError> &problem() const { return m_problem; }
    bool isChecking() const { return m_isChecking; }
    // Whether the card has anything to show.
    bool isShown() const;

    // Asks Claude Code for the limits unless a check runs or, unless forced, the last one
    // started less than 300 seconds before `now` (or after it: a clock set back waits until
    // `now` is 300 seconds past that start again). The future finishes when the check's
    // outcome is stored (at once when none starts).
    QFuture<void> refresh(bool force, const QDateTime &now);

    // Refreshes now, then again after each 300 seconds of sleep counted on the boot clock
    // (a suspend counts), for as long as the returned object lives. Destroying it ends the
    // loop; a check already running still finishes and stores its outcome. `sleep`: the
    // timer that measures the sleep; absent: a BootClockTimer.
    std::unique_ptr<QObject> keepFresh(std::unique_ptr<DebounceTimer> sleep = {});

signals:
    void usageChanged();
    void problemChanged();
    void isCheckingChanged();

private:
    void setUsage(const std::optional<ClaudeUsage> &usage);
    void setProblem(const std::optional<ClaudeCLIError> &problem);
    void setChecking(bool checking);

    ClaudeCLI m_claude;
    Clock m_clock;
    std::optional<ClaudeUsage> m_usage;
    std::optional<ClaudeCLIError> m_problem;
    bool m_isChecking = false;
    std::optional<QDateTime> m_lastTry;
};

} // namespace quorvel
