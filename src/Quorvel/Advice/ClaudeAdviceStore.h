#pragma once

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/SmartSchedule.h"

#include <QDateTime>
#include <QFuture>
#include <QTimeZone>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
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

    // Where the requests and the edits read the current time and the zone whose calendar
    // days count, for today's removals and the morning (AppState gives its own view);
    // without one, the system clock and time zone.
    void setClock(const AdviceContext *context) { m_clock = context; }

    // The briefs of the projects whose main folder is usable, in library order: each is
    // scanned unless it was scanned less than a minute ago, one after another, then Git
    // inspects them, at most eight at once. A project that left the library meanwhile
    // gets none.
    QFuture<QList<ProjectBrief>> briefs(AdviceContext &context);

signals:
    void scheduleChanged();
    void ideasChanged();
    void runningChanged();
    void problemsChanged();

private:
    QDateTime currentTime() const;
    QTimeZone currentZone() const;
    // The entries of `removed` when `removedAt` falls on today's date in the zone, else none.
    QStringList todaysRemovals(const std::optional<Schedule> &schedule, const QDateTime &now,
                               const QTimeZone &zone) const;
    void setSchedule(const Schedule &schedule);
    void setIdeas(const Ideas &ideas);
    void save() const;

    using Answer = Expected<QByteArray, ClaudeCLIError>;
    // Runs `claude -p` on the process pool and hands its answer back on this thread.
    void askClaude(const QString &prompt, const QString &schema, std::function<void(const Answer &)> then);
    void askForIdeas(const QList<ProjectBrief> &briefs, AdviceContext &context, std::function<void()> done);
    void askForSchedule(const QList<ProjectBrief> &briefs, AdviceContext &context, bool automatic,
                        std::function<void()> done);
    void storePlan(const ClaudeAdvice::Plan &claudePlan, const QList<ClaudeAdvice::Waiting> &waiting,
                   AdviceContext &context, bool automatic);
    void fail(ClaudeAdvice::Kind kind, const QString &text);

    std::optional<QString> m_filePath;
    ClaudeCLI m_claude;
    std::optional<Schedule> m_schedule;
    std::optional<Ideas> m_ideas;
    QSet<ClaudeAdvice::Kind> m_running;
    QHash<ClaudeAdvice::Kind, QString> m_problems;
    std::optional<QDateTime> m_lastAutomaticTry;
    const AdviceContext *m_clock = nullptr;
};

} // namespace quorvel
