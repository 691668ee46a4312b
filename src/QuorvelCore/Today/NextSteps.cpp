/*
 * Turns what is known of a project into an ordered list of suggestions. Both public overloads end
 * in suggestSteps, which walks its inputs in a fixed sequence; nothing sorts afterwards, so the
 * order of the append calls is the order the caller sees. That is why the task file and the GitHub
 * data are each consulted twice, at different ranks. A null input skips its blocks and leaves the
 * others as they are. Titles feed NextStep::id(), so rewording one also changes the identity of
 * its suggestion.
 */
#include "QuorvelCore/Today/NextSteps.h"

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/GitHub/GitHubActivity.h"
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QTimeZone>

#include <algorithm>
#include <variant>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Applies to each section separately, and mostSteps counts it three times; a further section needs
// another share there.
constexpr qsizetype tasksPerSection = 3;
constexpr qsizetype openItemsShown = 5;
// One CI run, 3 tasks of each of three sections, one session, three Git steps, one for
// pull requests, the open items and one for code notes.
constexpr qsizetype mostSteps = 1 + 3 * tasksPerSection + 1 + 3 + 1 + openItemsShown + 1;
// A session is worth continuing while its last activity is less than this old.
constexpr qint64 recentSessionMs = qint64(14) * 24 * 3600 * 1000;

const QString stepPartSeparator = QStringLiteral(" · ");

// "1 commit", "2 commits", "0 commits": plain digits, the singular only at exactly 1.
QString countedWords(qint64 count, QLatin1StringView singular, QLatin1StringView plural)
{
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}

// A separator is written only between two parts that have text: an empty title with the branch
// "main" gives just "main", and two empty parts give the empty text.
QString joinedNonEmpty(std::initializer_list<QString> parts)
{
    QString text;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        if (!text.isEmpty())
            text += stepPartSeparator;
        text += part;
    }
    return text;
}

// One suggestion for each of the first open tasks of a section, in file order. Only the
// tasks up to the last one taken are looked at, however long the section is.
void appendOpenTasks(
    QList<NextStep> &steps, const QList<QuorvelFile::Item> &items, NextStep::Kind::Case kind, QLatin1StringView label)
{
    const QString detail = label + stepPartSeparator + QuorvelFile::fileName;
    qsizetype taken = 0;
    for (const QuorvelFile::Item &item : items) {
        // Tested before the item is looked at. With done, open, open, done, open, open, the
        // second, third and fifth items are taken and the loop ends at the sixth.
        if (taken == tasksPerSection)
            break;
        // Finished tasks are passed over without using up the section's quota.
        if (item.isDone)
            continue;
        steps.append({NextStep::Kind::of(kind), item.text, detail});
        ++taken;
    }
}

// The latest run if it failed, otherwise null. The result points into `gitHub`, so it must not
// outlive it.
const GitHubActivity::WorkflowRun *failedRun(const GitHubActivity &gitHub)
{
    // Two layers can be empty: the variant may hold something other than a loaded result, and a
    // loaded result may hold no run. Both must be ruled out before the double dereference below.
    const auto *loaded = std::get_if<std::optional<GitHubActivity::WorkflowRun>>(&gitHub.latestRun);
    if (!loaded || !loaded->has_value())
        return nullptr;
    const GitHubActivity::WorkflowRun &run = **loaded;
    return run.outcome.kind == GitHubActivity::WorkflowRun::Outcome::Kind::failed ? &run : nullptr;
}

// The limit itself is excluded: an age of exactly 14 days, 1,209,600,000 ms, is no longer recent.
// Both times are checked for validity first because msecsTo gives 0 for an invalid one, which
// would pass as brand new.
bool isRecent(const ClaudeSession &session, const QDateTime &now)
{
    // A session without a known time is not called recent; one from the future is.
    return session.lastActivityAt.isValid() && now.isValid() && session.lastActivityAt.msecsTo(now) < recentSessionMs;
}

// The suggestions in the given zone, or in the user's, looked up when needed.
QList<NextStep> suggestSteps(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *lastSession,
    const GitHubActivity *gitHub, const ProjectInsights *insights, const QDateTime &now, const QTimeZone *zone,
    const char *locale)
{
    using Case = NextStep::Kind::Case;
    QList<NextStep> steps;
    // The upper bound of all the blocks below, so the list does not grow again while it is filled.
    // Another kind of step should be counted in mostSteps too.
    steps.reserve(mostSteps);

    if (gitHub) {
        if (const GitHubActivity::WorkflowRun *run = failedRun(*gitHub)) {
            // The detail is always there, empty when the run has neither title nor branch.
            steps.append({NextStep::Kind::fixCI(run->url),
                QStringLiteral("Fix the failing ") + run->name + QStringLiteral(" run"),
                joinedNonEmpty({run->title, run->branch.value_or(QString())})});
        }
    }

    if (file) {
        // Blocked tasks go ahead of those in progress; the planned ones wait until after the Git
        // and pull request steps.
        appendOpenTasks(steps, file->blocked, Case::blocked, "Blocked"_L1);
        appendOpenTasks(steps, file->now, Case::ongoing, "In progress"_L1);
    }

    if (lastSession && isRecent(*lastSession, now)) {
        QString detail;
        // With a prompt the line reads like “You last asked: “Add tests” · 3 hours ago”; without
        // one only the age remains, with no separator before it.
        if (lastSession->lastPrompt)
            detail = QStringLiteral("You last asked: “") + *lastSession->lastPrompt + QStringLiteral("”")
                + stepPartSeparator;
        // The user's zone is fetched only when the caller passed none, and only on this path. A
        // null locale is handed on and stands for the user's.
        detail += relativeDate(lastSession->lastActivityAt, now, zone ? *zone : userTimeZone(), locale);
        steps.append({NextStep::Kind::continueClaude(lastSession->id),
            QStringLiteral("Continue “") + lastSession->title + QStringLiteral("”"), detail});
    }

    // The three Git steps are independent: a branch with local changes that is both ahead and
    // behind gets all of them, in the order commit, push, pull.
    if (git) {
        if (!git->changedFiles.isEmpty()) {
            // An unknown branch leaves the detail absent, unlike the CI step, whose detail may be
            // present but empty. The push and pull steps treat a missing upstream the same way.
            steps.append({NextStep::Kind::of(Case::commit),
                QStringLiteral("Commit ")
                    + countedWords(git->changedFiles.size(), "changed file"_L1, "changed files"_L1),
                git->branch ? std::optional(QStringLiteral("On ") + *git->branch) : std::nullopt});
        }
        if (git->ahead > 0) {
            steps.append({NextStep::Kind::of(Case::push),
                QStringLiteral("Push ") + countedWords(git->ahead, "commit"_L1, "commits"_L1),
                git->upstream ? std::optional(QStringLiteral("Not on ") + *git->upstream + QStringLiteral(" yet"))
                              : std::nullopt});
        }
        if (git->behind > 0) {
            steps.append({NextStep::Kind::of(Case::pull),
                QStringLiteral("Pull ") + countedWords(git->behind, "new commit"_L1, "new commits"_L1),
                git->upstream ? std::optional(QStringLiteral("From ") + *git->upstream) : std::nullopt});
        }
    }

    if (gitHub) {
        // Null when the variant holds something other than the list, so pull requests that were
        // not loaded give no step, just as an empty list does.
        const auto *pullRequests = std::get_if<QList<GitHubActivity::Item>>(&gitHub->pullRequests);
        if (pullRequests && !pullRequests->isEmpty()) {
            // One step stands for all the pull requests. The first entry is named as the latest,
            // so this relies on the order of the list.
            steps.append({NextStep::Kind::of(Case::reviewPullRequests),
                countedWords(pullRequests->size(), "open pull request"_L1, "open pull requests"_L1),
                QStringLiteral("Latest: ") + pullRequests->first().title});
        }
    }

    if (file)
        appendOpenTasks(steps, file->next, Case::planned, "Next"_L1);

    if (insights) {
        // Capped by the list's own size, so that a list of two items is not read past its end.
        const qsizetype shown = std::min(openItemsShown, insights->openItems.size());
        for (qsizetype index = 0; index < shown; ++index) {
            const ProjectInsights::OpenItem &item = insights->openItems.at(index);
            steps.append({NextStep::Kind::of(Case::openItem), item.text, item.source});
        }
        // The title uses the count and the detail the first note. They are separate fields, so
        // both are tested: first() must not be called on an empty list.
        if (insights->codeNoteCount > 0 && !insights->codeNotes.isEmpty()) {
            const ProjectInsights::CodeNote &note = insights->codeNotes.first();
            // Gives for example "main.cpp:12 — tidy up", or only "main.cpp:12" when the note has
            // no text.
            QString detail = note.file + u':' + QString::number(note.line);
            if (!note.text.isEmpty())
                detail += QStringLiteral(" — ") + note.text;
            steps.append({NextStep::Kind::of(Case::codeNotes),
                countedWords(insights->codeNoteCount, "TODO comment"_L1, "TODO comments"_L1)
                    + QStringLiteral(" in the code"),
                detail});
        }
    }
    return steps;
}

} // namespace

// The payload is part of the text so that two sessions, or two failed runs, with the same title
// still get different ids.
QString NextStep::Kind::text() const
{
    // There is no default label, which lets the compiler warn about a case left out; the empty
    // text after the switch covers a value outside the enumeration.
    switch (value) {
    case Case::continueClaude:
        return QStringLiteral("continueClaude(sessionID: \"") + sessionID + QStringLiteral("\")");
    case Case::fixCI:
        return QStringLiteral("fixCI(") + url.toString(QUrl::FullyEncoded) + u')';
    case Case::blocked:
        return QStringLiteral("blocked");
    case Case::ongoing:
        return QStringLiteral("ongoing");
    case Case::planned:
        return QStringLiteral("planned");
    case Case::commit:
        return QStringLiteral("commit");
    case Case::push:
        return QStringLiteral("push");
    case Case::pull:
        return QStringLiteral("pull");
    case Case::reviewPullRequests:
        return QStringLiteral("reviewPullRequests");
    case Case::openItem:
        return QStringLiteral("openItem");
    case Case::codeNotes:
        return QStringLiteral("codeNotes");
    }
    return {};
}

// The detail is left out, so a session's id survives its changing age. A count in a title does
// matter: "commit|Commit 2 changed files" becomes another id once a third file changes.
QString NextStep::id() const
{
    return kind.text() + u'|' + title;
}

QList<NextStep> NextSteps::suggest(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *lastSession,
    const GitHubActivity *gitHub, const ProjectInsights *insights, const QDateTime &now, const QTimeZone &zone,
    const char *locale)
{
    // Passing the address is enough, since the zone is used only during this call.
    return suggestSteps(file, git, lastSession, gitHub, insights, now, &zone, locale);
}

QList<NextStep> NextSteps::suggest(const QuorvelFile *file, const GitSnapshot *git, const ClaudeSession *lastSession,
    const GitHubActivity *gitHub, const ProjectInsights *insights, const QDateTime &now)
{
    // The two nulls select the user's zone and locale.
    return suggestSteps(file, git, lastSession, gitHub, insights, now, nullptr, nullptr);
}

} // namespace quorvel
