/*
 * Gathers briefs of the library's projects, asks Claude for a schedule or for ideas, and stores
 * and saves what comes back. A request is a chain of callbacks on the store's thread: scans one by
 * one, Git inspections side by side, Claude's run on a worker pool, then parsing and storing. A
 * kind stays in `m_running` from `ask` until `done` runs, so every branch of the chain has to end
 * in `done`. The user can edit the schedule between these steps, so it is read afresh when the
 * answer arrives. The callbacks hold the context by reference; it must outlive the request.
 */
#include "Quorvel/Advice/ClaudeAdviceStore.h"

#include "Quorvel/Advice/AdviceContext.h"
#include "Quorvel/Advice/ClaudeAnswersFile.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorvel {

namespace {

using ClaudeAdvice::Kind;

// The most Git inspections one gathering of briefs runs at once.
constexpr qsizetype adviceInspectionsAtOnce = 8;

// Calls `function` with the future on `guard`'s thread once the future has ended, cancelled
// or not, unless `guard` has gone by then; always from the event loop.
template<typename T, typename Function>
void afterAdviceStep(const QFuture<T> &future, QObject *guard, Function function)
{
    // The guard owns the watcher and is also the connection's receiver, so destroying the guard
    // drops a call that is still pending.
    auto *watcher = new QFutureWatcher<T>(guard);
    QObject::connect(watcher, &QFutureWatcherBase::finished, guard,
                     [watcher, function = std::move(function)]() mutable {
                         // Not deleted directly: this runs inside the watcher's own signal, and
                         // its future is still read below.
                         watcher->deleteLater();
                         function(watcher->future());
                     });
    // Set after connecting, so that a future that has already ended cannot report before anyone
    // listens.
    watcher->setFuture(future);
}

// Keeps the first spelling of an identifier. The comparison is the one addToSchedule uses to take
// a removal back, so both agree on which entries are the same.
void insertPlanID(QStringList &ids, const QString &id)
{
    if (std::none_of(ids.cbegin(), ids.cend(), [&](const QString &other) { return canonicallyEqual(other, id); }))
        ids.append(id);
}

QStringList sortedPlanIDs(QStringList ids)
{
    std::sort(ids.begin(), ids.end(), composedCodePointLess);
    return ids;
}

QString unreadableAnswerText() { return QStringLiteral("Claude’s answer couldn’t be read."); }

QString problemText(const ClaudeCLIError &error)
{
    const QString recovery = error.recoverySuggestion();
    // Claude's own text may end without a stop; ours then starts a sentence of its own.
    return recovery.isEmpty() ? error.message() : endedSentence(error.message()) + QLatin1Char(' ') + recovery;
}

// One gathering of briefs, carried from step to step.
struct BriefGathering {
    // Copied when the gathering starts and never changed afterwards, so its size is a fixed end
    // mark for the counters below.
    QList<Project> kept;
    // Scans begun, and so the index of the next project to scan.
    qsizetype scanned = 0;
    // Index of the next project to inspect; equals `inspecting` + `inspected` between steps.
    qsizetype started = 0;
    qsizetype inspecting = 0;
    // Inspections that have ended, whether or not they gave a snapshot.
    qsizetype inspected = 0;
    // Keyed by project, as inspections may end in any order.
    QHash<QUuid, GitSnapshot> snapshots;
    // If the gathering is dropped before its end, the promise's destructor cancels the future,
    // which then has no result. That is why readers look at resultCount() first.
    QPromise<QList<ProjectBrief>> promise;
};

// Walks `kept`, so the briefs keep library order however the inspections ended. Each project is
// looked up again by identifier, so a change made during the gathering shows in its brief.
void finishBriefs(BriefGathering &gathering, AdviceContext &context)
{
    QList<ProjectBrief> briefs;
    for (const Project &kept : std::as_const(gathering.kept)) {
        const std::optional<Project> project = context.library().project(kept.id);
        if (!project)
            continue;
        // Insights and snapshot may each be missing; the brief then gets a null pointer for it.
        const std::optional<ProjectInsights> insights = context.insights(*project);
        const auto snapshot = gathering.snapshots.constFind(project->id);
        briefs.append(ProjectBrief(*project, insights ? &*insights : nullptr,
                                   snapshot == gathering.snapshots.constEnd() ? nullptr : &*snapshot));
    }
    gathering.promise.addResult(briefs);
    gathering.promise.finish();
}

// Runs once after the scans and again after each inspection, topping up to the limit. With ten
// projects the first call starts eight, the first two endings start one more each, the next seven
// start none, and the tenth finishes the briefs. The counters need no lock, as all calls come on
// the guard's thread.
void inspectBriefProjects(const std::shared_ptr<BriefGathering> &gathering, AdviceContext &context, QObject *guard)
{
    // Tests the ended count, not the started one: the last inspections may still be running when
    // all have been started.
    if (gathering->inspected == gathering->kept.size()) {
        finishBriefs(*gathering, context);
        return;
    }
    const AsyncGit git(context.git());
    while (gathering->inspecting < adviceInspectionsAtOnce && gathering->started < gathering->kept.size()) {
        const Project &project = gathering->kept.at(gathering->started++);
        ++gathering->inspecting;
        const QUuid id = project.id;
        afterAdviceStep(git.inspectCombined(context.library().usableFolders(project), id), guard,
                        [gathering, &context, guard, id](const QFuture<GitInspection> &inspection) {
                            --gathering->inspecting;
                            ++gathering->inspected;
                            // A cancelled inspection has no result. It counts as a folder without
                            // a repository, so the gathering still reaches its end.
                            const GitInspection result = inspection.resultCount() > 0
                                                             ? inspection.result()
                                                             : GitInspection::notARepository();
                            if (const GitSnapshot *snapshot = result.snapshot())
                                gathering->snapshots.insert(id, *snapshot);
                            inspectBriefProjects(gathering, context, guard);
                        });
    }
}

// Each scan's end calls this again from the event loop, so the stack does not grow with the number
// of projects. A scan's outcome is not looked at here; finishBriefs asks the context for whatever
// insights exist.
void scanBriefProjects(const std::shared_ptr<BriefGathering> &gathering, AdviceContext &context, QObject *guard)
{
    if (gathering->scanned == gathering->kept.size()) {
        inspectBriefProjects(gathering, context, guard);
        return;
    }
    const Project &project = gathering->kept.at(gathering->scanned++);
    afterAdviceStep(context.scanInsights(project, false), guard,
                    [gathering, &context, guard](const QFuture<void> &) { scanBriefProjects(gathering, context, guard); });
}

} // namespace

ClaudeAdviceStore::ClaudeAdviceStore(std::optional<QString> filePath, ClaudeCLI claude, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)), m_claude(std::move(claude))
{
    if (m_filePath) {
        ClaudeAnswersFile::Contents contents = ClaudeAnswersFile::load(*m_filePath);
        m_schedule = std::move(contents.schedule);
        m_ideas = std::move(contents.ideas);
    }
}

ClaudeAdviceStore::~ClaudeAdviceStore() = default;

std::optional<QString> ClaudeAdviceStore::problem(ClaudeAdvice::Kind kind) const
{
    const auto found = m_problems.constFind(kind);
    return found == m_problems.constEnd() ? std::nullopt : std::optional(*found);
}

// `m_clock` is not owned, so the context given to setClock must stay alive as long as it is set.
QDateTime ClaudeAdviceStore::currentTime() const
{
    return m_clock ? m_clock->now() : QDateTime::currentDateTimeUtc();
}

QTimeZone ClaudeAdviceStore::currentZone() const
{
    return m_clock ? m_clock->timeZone() : QTimeZone::systemTimeZone();
}

// A removal holds until midnight in `zone`, not for 24 hours. In a zone two hours ahead of UTC, a
// removal at 21:30 UTC on Monday falls at 23:30 on Monday; by 22:30 UTC it is already Tuesday
// there and the removal no longer counts.
QStringList ClaudeAdviceStore::todaysRemovals(const std::optional<Schedule> &schedule, const QDateTime &now,
                                              const QTimeZone &zone) const
{
    if (!schedule || !schedule->removedAt || schedule->removedAt->toTimeZone(zone).date() != now.toTimeZone(zone).date())
        return {};
    return schedule->removed.value_or(QStringList());
}

// Listeners hear of the change before the file is written, as callers save afterwards. An equal
// schedule emits nothing.
void ClaudeAdviceStore::setSchedule(const Schedule &schedule)
{
    if (m_schedule == schedule)
        return;
    m_schedule = schedule;
    emit scheduleChanged();
}

void ClaudeAdviceStore::setIdeas(const Ideas &ideas)
{
    if (m_ideas == ideas)
        return;
    m_ideas = ideas;
    emit ideasChanged();
}

// Both answers share one file that is written whole, so a change to one has to write the other
// along with it.
void ClaudeAdviceStore::save() const
{
    if (m_filePath)
        ClaudeAnswersFile::save(*m_filePath, {m_schedule, m_ideas});
}

// The earlier schedule or ideas stay as they are; the text stands until the next request of the
// same kind.
void ClaudeAdviceStore::fail(ClaudeAdvice::Kind kind, const QString &text)
{
    m_problems.insert(kind, text);
    emit problemsChanged();
}

// Without a usable project the gathering ends inside this call, and the returned future is already
// finished with an empty list.
QFuture<QList<ProjectBrief>> ClaudeAdviceStore::briefs(AdviceContext &context)
{
    auto gathering = std::make_shared<BriefGathering>();
    gathering->promise.start();
    const ProjectLibrary &library = context.library();
    for (const Project &project : library.projects()) {
        const FolderAvailability::Kind availability = library.availability(project.id).kind();
        if (availability == FolderAvailability::Kind::available || availability == FolderAvailability::Kind::moved)
            gathering->kept.append(project);
    }
    QFuture<QList<ProjectBrief>> briefs = gathering->promise.future();
    scanBriefProjects(gathering, context, this);
    return briefs;
}

void ClaudeAdviceStore::askClaude(const QString &prompt, const QString &schema,
                                  std::function<void(const Answer &)> then)
{
    // The runner names the child's working folder, never a project's.
    const QFuture<Answer> answer
        = QtConcurrent::run(&async::processPool(), [claude = m_claude, prompt, schema] { return claude.ask(prompt, schema); });
    // A run that ended without a result becomes a failed answer, so `then` is called in that case
    // too and the request can finish.
    afterAdviceStep(answer, this, [then = std::move(then)](const QFuture<Answer> &finished) {
        then(finished.resultCount() > 0 ? finished.result() : Answer(unexpected(ClaudeCLIError::failed({}))));
    });
}

QFuture<void> ClaudeAdviceStore::ask(ClaudeAdvice::Kind kind, AdviceContext &context, bool automatic)
{
    if (m_running.contains(kind))
        return QtFuture::makeReadyFuture();
    // Both change before anyone hears of either: a page that shows the running request never
    // sees the last one's problem beside it.
    m_running.insert(kind);
    m_problems.remove(kind);
    emit runningChanged();
    emit problemsChanged();

    // Shared because std::function needs copyable captures, while a QPromise can only be moved.
    auto request = std::make_shared<QPromise<void>>();
    request->start();
    // The kind is cleared before the future finishes, so whoever waits on the future can ask again
    // at once.
    std::function<void()> done = [this, kind, request] {
        m_running.remove(kind);
        emit runningChanged();
        request->finish();
    };
    afterAdviceStep(briefs(context), this,
                    [this, kind, &context, automatic, done](const QFuture<QList<ProjectBrief>> &gathered) {
                        const QList<ProjectBrief> briefs = gathered.resultCount() > 0 ? gathered.result()
                                                                                       : QList<ProjectBrief>();
                        if (kind == Kind::newProjectIdeas)
                            askForIdeas(briefs, context, done);
                        else
                            askForSchedule(briefs, context, automatic, done);
                    });
    return request->future();
}

// The context is used only to build the prompt; the answer's callback does not hold it. Any
// failure leaves the earlier ideas standing.
void ClaudeAdviceStore::askForIdeas(const QList<ProjectBrief> &briefs, AdviceContext &context,
                                    std::function<void()> done)
{
    QStringList savedIdeas;
    for (const InboxIdea &idea : context.library().inbox())
        savedIdeas.append(idea.title);
    askClaude(ClaudeAdvice::newProjectIdeasPrompt(briefs, savedIdeas), ClaudeAdvice::schema(Kind::newProjectIdeas),
              [this, done](const Answer &answer) {
                  if (!answer) {
                      fail(Kind::newProjectIdeas, problemText(answer.error()));
                  } else if (const auto ideas = ClaudeAdvice::projectIdeas(*answer); !ideas) {
                      fail(Kind::newProjectIdeas, unreadableAnswerText());
                  } else {
                      // Replaces the whole list, with no merging as for a plan, and dates it by
                      // the answer's arrival.
                      setIdeas(Ideas {*ideas, currentTime()});
                      save();
                  }
                  done();
              });
}

void ClaudeAdviceStore::askForSchedule(const QList<ProjectBrief> &briefs, AdviceContext &context, bool automatic,
                                       std::function<void()> done)
{
    const QDateTime now = currentTime();
    // Tasks removed today and tasks the user added are both kept out of what Claude may choose
    // from.
    QStringList excluded = todaysRemovals(m_schedule, now, currentZone());
    if (m_schedule) {
        for (const auto *list : {&m_schedule->plan.today, &m_schedule->plan.week}) {
            for (const ClaudeAdvice::ScheduleItem &item : *list) {
                if (item.addedByYou.value_or(false))
                    insertPlanID(excluded, item.id());
            }
        }
    }
    const ClaudeAdvice::FocusSelection selection = ClaudeAdvice::selection(
        ClaudeAdvice::focusSelection(briefs), QSet<QString>(excluded.cbegin(), excluded.cend()));
    // With nothing to choose from, Claude is not run. Storing an empty plan still merges in the
    // current one and refreshes the waiting list and the time.
    if (selection.projects.isEmpty()) {
        storePlan({}, selection.waiting, context, automatic);
        done();
        return;
    }
    const ClaudeAdvice::SchedulePrompt prompt
        = ClaudeAdvice::schedulePrompt(selection, now.toTimeZone(currentZone()));
    // The answer is read against the very tasks this prompt listed, so they travel with the
    // callback instead of being gathered again.
    askClaude(prompt.prompt, ClaudeAdvice::schema(Kind::smartSchedule),
              [this, &context, automatic, done, tasks = prompt.tasks, waiting = selection.waiting](const Answer &answer) {
                  if (!answer) {
                      fail(Kind::smartSchedule, problemText(answer.error()));
                  } else if (const auto plan = ClaudeAdvice::plan(*answer, tasks); !plan) {
                      fail(Kind::smartSchedule, unreadableAnswerText());
                  } else {
                      storePlan(*plan, waiting, context, automatic);
                  }
                  done();
              });
}

void ClaudeAdviceStore::storePlan(const ClaudeAdvice::Plan &claudePlan, const QList<ClaudeAdvice::Waiting> &waiting,
                                  AdviceContext &context, bool automatic)
{
    // The user may have edited the schedule while Claude was asked: merge with it as it is now.
    const QDateTime now = currentTime();
    const QStringList removals = todaysRemovals(m_schedule, now, currentZone());
    Schedule schedule;
    schedule.plan = claudePlan;
    if (m_schedule) {
        schedule.plan = claudePlan.keeping(m_schedule->plan, QSet<QString>(removals.cbegin(), removals.cend()),
                                           [&context](const ClaudeAdvice::ScheduleItem &item) {
                                               // Tasks that are done or gone from their project's
                                               // file do not pass.
                                               return context.taskState(item) == ScheduleTaskState::open;
                                           });
    }
    schedule.waiting = waiting;
    schedule.askedAt = now;
    schedule.automatic = automatic;
    // The new schedule starts without removals, so those of an earlier day are dropped here.
    // Today's keep their original time, since storing a plan removes nothing. A non-empty list
    // also implies that `m_schedule` is set.
    if (!removals.isEmpty()) {
        schedule.removed = sortedPlanIDs(removals);
        schedule.removedAt = m_schedule->removedAt;
    }
    setSchedule(schedule);
    save();
}

QFuture<void> ClaudeAdviceStore::planIfDue(AdviceContext &context, bool todayIsDone, const QDateTime &now)
{
    if (!context.smartScheduleAutomatic() || m_running.contains(Kind::smartSchedule))
        return QtFuture::makeReadyFuture();
    // The distant past marks a schedule made by hand alone, which counts as no plan made yet.
    std::optional<QDateTime> planMadeAt;
    if (m_schedule && m_schedule->askedAt != ClaudeAnswersFile::distantPast())
        planMadeAt = m_schedule->askedAt;
    if (!SmartScheduleTiming::isDue(planMadeAt, todayIsDone, m_lastAutomaticTry, now, currentZone()))
        return QtFuture::makeReadyFuture();
    // Noted before the outcome is known, so a failed try counts for the next isDue too. It lives
    // in memory only, and requests made directly through `ask` do not set it.
    m_lastAutomaticTry = now;
    return ask(Kind::smartSchedule, context, true);
}

void ClaudeAdviceStore::addToSchedule(const ClaudeAdvice::ScheduleItem &item, bool today)
{
    ClaudeAdvice::ScheduleItem added = item;
    added.addedByYou = true;
    Schedule schedule = m_schedule.value_or(Schedule {{}, {}, ClaudeAnswersFile::distantPast(), false, {}, {}});
    schedule.plan.put(added, today);
    // Adding a task takes back its removal; left in the list, it would still be passed to the next
    // merge as removed.
    if (schedule.removed) {
        const QString id = item.id();
        schedule.removed->removeIf([&](const QString &removed) { return canonicallyEqual(removed, id); });
    }
    setSchedule(schedule);
    save();
}

void ClaudeAdviceStore::removeFromSchedule(const ClaudeAdvice::ScheduleItem &item)
{
    if (!m_schedule)
        return;
    const QDateTime now = currentTime();
    const QString id = item.id();
    Schedule schedule = *m_schedule;
    schedule.plan.remove(id);
    // Starts from today's entries only, so the first removal of a new day replaces the old list:
    // three from yesterday and one now leave one. The single `removedAt` therefore fits every
    // entry.
    QStringList removals = todaysRemovals(schedule, now, currentZone());
    insertPlanID(removals, id);
    schedule.removed = sortedPlanIDs(removals);
    schedule.removedAt = now;
    setSchedule(schedule);
    save();
}

// Unlike addToSchedule, passes the item on as given, without marking it as the user's, and leaves
// the removals alone.
void ClaudeAdviceStore::moveInSchedule(const ClaudeAdvice::ScheduleItem &item, bool today)
{
    if (!m_schedule)
        return;
    Schedule schedule = *m_schedule;
    schedule.plan.put(item, today);
    setSchedule(schedule);
    save();
}

} // namespace quorvel
