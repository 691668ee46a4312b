#pragma once

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/SmartSchedule.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace quorvel {

class AdviceContext;

// Claude's structured answers, the Smart Schedule and new project ideas: asks for them,
// merges a new plan with the user's own changes, applies the user's edits and keeps both in
// "claude-answers.json" beside the library (in memory only without a file). One request of
// each kind runs at a time. GUI thread.
class ClaudeAdviceStore : public QObject {
    Q_OBJECT
public:
    // The Smart Schedule answer.
    struct Schedule {
        ClaudeAdvice::Plan plan;
        QList<ClaudeAdvice::Waiting> waiting;
        // The distant past (0001-01-01T00:00:00Z) for a schedule made by a hand edit.
        QDateTime askedAt;
        bool automatic = false;
        // Plan identifiers the user took out, sorted.
        std::optional<QStringList> removed;
        std::optional<QDateTime> removedAt;

        friend bool operator==(const Schedule &, const Schedule &) = default;
    };

    // The new-project-ideas answer.
    struct Ideas {
        QList<ClaudeAdvice::ProjectIdea> ideas;
        QDateTime askedAt;

        friend bool operator==(const Ideas &, const Ideas &) = default;
    };

    // Loads the file at `filePath` (none: memory only).
    ClaudeAdviceStore(std::optional<QString> filePath, ClaudeCLI claude, QObject *parent = nullptr);
    ~ClaudeAdviceStore() override;

    const std::optional<QString> &filePath() const { return m_filePath; }
    const std::optional<Schedule> &schedule() const { return m_schedule; }
    const std::optional<Ideas> &ideas() const { return m_ideas; }
    const QSet<ClaudeAdvice::Kind> &running() const { return m_running; }
    const QHash<ClaudeAdvice::Kind, QString> &problems() const { return m_problems; }
    bool isRunning(ClaudeAdvice::Kind kind) const { return m_running.contains(kind); }
    std::optional<QString> problem(ClaudeAdvice::Kind kind) const;

    // Asks Claude for a kind of advice; the future finishes when the request has ended, at
    // once when one of that kind is under way.
    QFuture<void> ask(ClaudeAdvice::Kind kind, AdviceContext &context, bool automatic);
    // Plans by itself when automatic planning is on and a plan is due.
    QFuture<void> planIfDue(AdviceContext &context, bool todayIsDone, const QDateTime &now);

    // The user's edits of the plan; each is saved at once.
    void addToSchedule(const ClaudeAdvice::ScheduleItem &item, bool today);
    void removeFromSchedule(const ClaudeAdvice::ScheduleItem &item);
    void moveInSchedule(const ClaudeAdvice::ScheduleItem &item, bool today);

    // The runner behind every request.
    const ClaudeCLI &claude() const { return m_claude; }

signals:
    void scheduleChanged();
    void ideasChanged();
    void runningChanged();
    void problemsChanged();

private:
    std::optional<QString> m_filePath;
    ClaudeCLI m_claude;
    std::optional<Schedule> m_schedule;
    std::optional<Ideas> m_ideas;
    QSet<ClaudeAdvice::Kind> m_running;
    QHash<ClaudeAdvice::Kind, QString> m_problems;
    std::optional<QDateTime> m_lastAutomaticTry;
};

} // namespace quorvel
