#pragma once

#include "QuorvelCore/Process/ProcessRunning.h"

#include "support/EventLoopWait.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace quorvel::test {

// A `claude` runner whose runs wait, each on its worker thread, until the test releases
// them with an outcome; the runs are recorded.
class HeldClaudeRunner final : public ProcessRunning {
public:
    struct Run {
        QString executable;
        QStringList arguments;
        QString folder;
        QByteArray input;
    };

    // Ends every held run, and every later one, as timed out: a worker thread never waits
    // past the test.
    void closeAll()
    {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &,
                       const QString &workingFolder, double, std::optional<qint64>) override
    {
        return hold({executable, arguments, workingFolder, {}});
    }

    ProcessOutcome run(const QString &executable, const QStringList &arguments, const ProcessEnvironment &,
                       const QString &workingFolder, const QByteArray &input, double, std::optional<qint64>) override
    {
        return hold({executable, arguments, workingFolder, input});
    }

    // Answers the oldest run that has no answer yet (or the next one to start).
    void release(const ProcessOutcome &outcome)
    {
        std::unique_lock lock(m_mutex);
        m_answers.append(outcome);
        m_changed.notify_all();
    }

    QList<Run> runs() const
    {
        std::unique_lock lock(m_mutex);
        return m_runs;
    }

    bool waitForRuns(qsizetype count)
    {
        return waitUntil([&] { return runs().size() >= count; });
    }

    // The prompt of a run, from the argument after -p or from standard input.
    QString prompt(qsizetype run) const
    {
        const Run recorded = runs().at(run);
        const qsizetype p = recorded.arguments.indexOf("-p");
        return p >= 0 && p + 1 < recorded.arguments.size() && !recorded.arguments.at(p + 1).startsWith("--")
                   ? recorded.arguments.at(p + 1)
                   : QString::fromUtf8(recorded.input);
    }

private:
    ProcessOutcome hold(const Run &run)
    {
        std::unique_lock lock(m_mutex);
        m_runs.append(run);
        const qsizetype ticket = m_runs.size();
        m_changed.wait(lock, [&] { return m_closing || m_answers.size() >= ticket; });
        if (m_answers.size() < ticket)
            return unexpected(ProcessRunError::timedOut());
        return m_answers.at(ticket - 1);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<Run> m_runs;
    QList<ProcessOutcome> m_answers;
    bool m_closing = false;
};

} // namespace quorvel::test
