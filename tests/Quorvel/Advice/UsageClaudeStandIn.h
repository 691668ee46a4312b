#pragma once

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Process/ProcessRunning.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel::test {

// A `claude` for the plan-limit reading that answers what the test last set, from any
// thread, and counts its runs; with `installed` false no executable is found at all.
// While held, a run waits until the test releases it, so a check stays running.
class UsageClaudeStandIn final : public ProcessRunning {
public:
    std::atomic<bool> installed = true;

    void answer(ProcessOutcome outcome)
    {
        std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
    }
    // Claude Code is there and prints this.
    void answerOutput(const QByteArray &standardOutput)
    {
        installed = true;
        answer(ProcessResult {0, standardOutput, {}});
    }
    int runs() const { return m_runs; }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

    // Runs without input are the login shell looking for `claude`: it finds none.
    ProcessOutcome run(const QString &, const QStringList &, const ProcessEnvironment &, const QString &, double,
                       std::optional<qint64>) override
    {
        return ProcessResult {1, {}, {}};
    }
    ProcessOutcome run(const QString &, const QStringList &, const ProcessEnvironment &, const QString &,
                       const QByteArray &, double, std::optional<qint64>) override
    {
        ++m_runs;
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !m_held; });
        return m_outcome;
    }

    // A ClaudeCLI over this stand-in; it finds `claude` in its first known place while
    // `installed` holds.
    ClaudeCLI cli(const std::shared_ptr<UsageClaudeStandIn> &self) const
    {
        return ClaudeCLI(self, QStringLiteral("/home/standin"), [self](const QString &) { return self->installed.load(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
    ProcessOutcome m_outcome = ProcessResult {};
    std::atomic<int> m_runs = 0;
};

// One window of a response line.
struct UsageWindow {
    double utilization = 0;
    QString resetsAt;
};

// Claude Code's response line to the usage request, made from the reading's field table.
inline QByteArray usageResponseLine(std::optional<UsageWindow> fiveHour, std::optional<UsageWindow> sevenDay,
                                    std::optional<QString> plan = std::nullopt, bool available = true)
{
    auto window = [](const UsageWindow &w) {
        QJsonObject object {{QStringLiteral("utilization"), w.utilization}};
        if (!w.resetsAt.isEmpty())
            object.insert(QStringLiteral("resets_at"), w.resetsAt);
        return object;
    };
    QJsonObject limits;
    if (fiveHour)
        limits.insert(QStringLiteral("five_hour"), window(*fiveHour));
    if (sevenDay)
        limits.insert(QStringLiteral("seven_day"), window(*sevenDay));
    QJsonObject usage {{QStringLiteral("rate_limits_available"), available}, {QStringLiteral("rate_limits"), limits}};
    usage.insert(QStringLiteral("subscription_type"), plan ? QJsonValue(*plan) : QJsonValue());
    const QJsonObject response {{QStringLiteral("subtype"), QStringLiteral("success")},
                                {QStringLiteral("request_id"), QStringLiteral("quorvel-usage")},
                                {QStringLiteral("response"), usage}};
    const QJsonObject line {{QStringLiteral("type"), QStringLiteral("control_response")},
                            {QStringLiteral("response"), response}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

// Makes the stand-in's next checks fail with `kind`, each the way Claude Code (or its
// absence) brings that failure about; `failed` carries the text "Rate limited".
inline void failUsageChecks(UsageClaudeStandIn &claude, ClaudeCLIError::Kind kind)
{
    switch (kind) {
    case ClaudeCLIError::Kind::notInstalled:
        claude.installed = false;
        return;
    case ClaudeCLIError::Kind::timedOut:
        claude.installed = true;
        claude.answer(unexpected(ProcessRunError::timedOut()));
        return;
    case ClaudeCLIError::Kind::noLimits:
        claude.answerOutput(usageResponseLine(UsageWindow {10, {}}, std::nullopt, QStringLiteral("pro"), false));
        return;
    case ClaudeCLIError::Kind::unreadableAnswer:
        claude.answerOutput(QByteArrayLiteral("{\"type\":\"system\"}\n"));
        return;
    case ClaudeCLIError::Kind::failed:
        claude.answerOutput(QByteArrayLiteral(
            R"({"type":"control_response","response":{"subtype":"error","request_id":"quorvel-usage","error":"Rate limited"}})"
            "\n"));
        return;
    }
}

} // namespace quorvel::test
