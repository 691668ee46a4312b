/*
 * Reads the plan's limits on a worker pool and stores the outcome back on the store's thread.
 * refresh() first passes two gates, a running check and the throttle; its continuation then sets
 * the usage, next the problem, and lowers the checking flag last, so a listener to that last
 * signal finds the final values. keepFresh() returns an object that calls refresh() in a loop with
 * a sleep after each turn.
 */
#include "Quorvel/Advice/ClaudeUsageStore.h"

#include "QuorvelCore/Async/Async.h"
#include "QuorvelShared/Foundation/ClockTimer.h"

#include <QPointer>
#include <QtConcurrent>

#include <chrono>

namespace quorvel {

namespace {

using UsageOutcome = Expected<ClaudeUsage, ClaudeCLIError>;

// The loop of keepFresh(): a refresh, and when it has ended a sleep, over and over; it
// ends when it is destroyed.
class UsageFreshnessLoop final : public QObject {
public:
    UsageFreshnessLoop(ClaudeUsageStore &store, std::function<QDateTime()> clock,
                       std::unique_ptr<DebounceTimer> sleep)
        : m_store(&store), m_clock(std::move(clock)), m_sleep(std::move(sleep))
    {
        // The action must be in place before the first turn, because that turn leads to the
        // sleep's start.
        m_sleep->setAction([this] { turn(); });
        turn();
    }

private:
    void turn()
    {
        // The loop can outlive the store. The guarded pointer is null then, and the loop stops for
        // good because no new sleep is started.
        if (!m_store)
            return;
        // The sleep begins once the check has ended, so the loop's own checks are always
        // more than 300 seconds apart and none of them is skipped by the throttle.
        async::onFinished(m_store->refresh(false, m_clock()), this, [this] {
            m_sleep->start(std::chrono::seconds(ClaudeUsageStore::throttleSeconds));
        });
    }

    QPointer<ClaudeUsageStore> m_store;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<DebounceTimer> m_sleep;
};

} // namespace

ClaudeUsageStore::ClaudeUsageStore(ClaudeCLI claude, QObject *parent, Clock clock)
    : QObject(parent), m_claude(std::move(claude)),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

ClaudeUsageStore::~ClaudeUsageStore() = default;

bool ClaudeUsageStore::isShown() const
{
    // A reading counts even beside a problem, so a failed check after a good one leaves the old
    // numbers visible.
    if (m_usage)
        return true;
    return m_problem && m_problem->kind != ClaudeCLIError::Kind::notInstalled
        && m_problem->kind != ClaudeCLIError::Kind::noLimits;
}

QFuture<void> ClaudeUsageStore::refresh(bool force, const QDateTime &now)
{
    if (m_isChecking)
        return QtFuture::makeReadyFuture();
    // After a start at 12:00:00, an unforced call at 12:04:59 gives 299 and is turned away, while
    // one at 12:05:00 gives 300 and goes on.
    if (!force && m_lastTry && m_lastTry->secsTo(now) < throttleSeconds)
        return QtFuture::makeReadyFuture();
    // Stamped for forced checks too and before the outcome is known, so a forced or failed check
    // also holds back the next unforced one.
    m_lastTry = now;
    setChecking(true);

    const QDateTime checkedAt = m_clock();
    // The job works on its own copy of m_claude, so it does not touch the store, which may be
    // destroyed meanwhile.
    QFuture<UsageOutcome> check = QtConcurrent::run(
        &async::processPool(), [claude = m_claude, checkedAt] { return claude.usage(checkedAt); });
    return continueOn(this, check, [this](const UsageOutcome &outcome) {
        if (outcome) {
            setUsage(*outcome);
            setProblem(std::nullopt);
        } else {
            const ClaudeCLIError &error = outcome.error();
            if (error.kind == ClaudeCLIError::Kind::notInstalled || error.kind == ClaudeCLIError::Kind::noLimits)
                setUsage(std::nullopt);
            setProblem(error);
        }
        setChecking(false);
    });
}

std::unique_ptr<QObject> ClaudeUsageStore::keepFresh(std::unique_ptr<DebounceTimer> sleep)
{
    if (!sleep)
        sleep = std::make_unique<BootClockTimer>();
    return std::make_unique<UsageFreshnessLoop>(*this, m_clock, std::move(sleep));
}

void ClaudeUsageStore::setUsage(const std::optional<ClaudeUsage> &usage)
{
    if (m_usage == usage)
        return;
    m_usage = usage;
    emit usageChanged();
}

void ClaudeUsageStore::setProblem(const std::optional<ClaudeCLIError> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

void ClaudeUsageStore::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    emit isCheckingChanged();
}

} // namespace quorvel
