/*
 * Merges the activities of several repositories into one, words a run's outcome, writes a review
 * request and reduces reviews to one state per person. Merging gathers each kind of part across
 * all activities first and decides afterwards, since a missing permission matters only when
 * nothing better was loaded. The review reduction depends on order: reviews are replayed first,
 * then requests override them, then teams follow. The functions share no state and work on their
 * arguments alone.
 */
#include "QuorvelShared/GitHub/GitHubActivity.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace quorvel {

namespace {

using Item = GitHubActivity::Item;
using Reviewer = GitHubActivity::Reviewer;
using WorkflowRun = GitHubActivity::WorkflowRun;

// Newest first; a missing date is the distant past.
bool newer(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // Two missing dates are equal, false in both directions, as the sort requires; undated items
    // therefore keep their order at the end.
    if (!a)
        return false;
    if (!b)
        return true;
    return *a > *b;
}

GitHubActivity::Part<QList<Item>> mergedItems(const QList<const GitHubActivity::Part<QList<Item>> *> &parts)
{
    QList<Item> joined;
    bool anyLoaded = false;
    for (const auto *part : parts) {
        if (const auto *items = std::get_if<QList<Item>>(part)) {
            anyLoaded = true;
            joined.append(*items);
        }
    }
    // Nothing was loaded, so the first repository's missing permission stands for all. The list of
    // parts must not be empty, which combined() ensures.
    if (!anyLoaded)
        return *parts.first();
    std::stable_sort(joined.begin(), joined.end(), [](const Item &a, const Item &b) { return newer(a.updatedAt, b.updatedAt); });
    return joined;
}

} // namespace

std::optional<GitHubActivity> GitHubActivity::combined(const QList<GitHubActivity> &activities)
{
    if (activities.isEmpty())
        return std::nullopt;
    if (activities.size() == 1)
        return activities.first();
    // These point into the caller's list to avoid copying the items, and are read before this
    // function returns.
    QList<const Part<QList<Item>> *> pulls;
    QList<const Part<QList<Item>> *> issues;
    QList<WorkflowRun> runs;
    std::optional<NeedsPermission> firstRunPermission;
    QDateTime loadedAt = activities.first().loadedAt;
    for (const GitHubActivity &activity : activities) {
        pulls.append(&activity.pullRequests);
        issues.append(&activity.issues);
        // A loaded part without a run adds nothing here, and is not mistaken for a missing
        // permission.
        if (const auto *run = std::get_if<std::optional<WorkflowRun>>(&activity.latestRun)) {
            if (*run)
                runs.append(**run);
        } else if (!firstRunPermission) {
            firstRunPermission = std::get<NeedsPermission>(activity.latestRun);
        }
        // The oldest time wins, so the merged result never looks fresher than its stalest part.
        loadedAt = std::min(loadedAt, activity.loadedAt);
    }
    GitHubActivity result;
    result.pullRequests = mergedItems(pulls);
    result.issues = mergedItems(issues);
    // With no run anywhere, a missing permission beats a loaded "no run", the reverse of the rule
    // for the lists.
    if (runs.isEmpty()) {
        result.latestRun = firstRunPermission ? Part<std::optional<WorkflowRun>>(*firstRunPermission)
                                              : Part<std::optional<WorkflowRun>>(std::optional<WorkflowRun>());
    } else {
        std::stable_sort(runs.begin(), runs.end(), [](const WorkflowRun &a, const WorkflowRun &b) { return newer(a.startedAt, b.startedAt); });
        // The runs are already newest first, so the first failure found is the latest one. A
        // failure at 10:00 is chosen over a success at 12:00.
        const auto failed = std::find_if(runs.begin(), runs.end(), [](const WorkflowRun &run) {
            return run.outcome.kind == WorkflowRun::Outcome::Kind::failed;
        });
        result.latestRun = std::optional<WorkflowRun>(failed != runs.end() ? *failed : runs.first());
    }
    result.loadedAt = loadedAt;
    return result;
}

QString GitHubActivity::WorkflowRun::Outcome::word() const
{
    // The four fixed kinds return at once; only `other` leaves the switch and goes on to use the
    // text.
    switch (kind) {
    case Kind::running:
        return QStringLiteral("Running");
    case Kind::succeeded:
        return QStringLiteral("Passed");
    case Kind::failed:
        return QStringLiteral("Failed");
    case Kind::cancelled:
        return QStringLiteral("Cancelled");
    case Kind::other:
        break;
    }
    // QString's case mappings are Unicode's own, never the locale's. A word's first letter
    // takes its title case where that differs from its upper case (the digraph letters).
    QString word;
    word.reserve(text.size());
    bool startsWord = true;
    // Goes by code points, so a surrogate pair is cased as one character. Only a space or a tab
    // starts a new word: "timed_out now" becomes "Timed_out Now".
    for (const char32_t character : QStringView(text).toUcs4()) {
        const QString single = QString::fromUcs4(&character, 1);
        if (character == U' ' || character == U'\t') {
            startsWord = true;
            word.append(single);
        } else if (startsWord) {
            startsWord = false;
            const char32_t title = QChar::toTitleCase(character);
            // The string mapping is used where possible because it may yield several letters, as
            // "ß" gives "SS", which a single code point cannot hold.
            word.append(title != QChar::toUpper(character) ? QString::fromUcs4(&title, 1) : single.toUpper());
        } else {
            word.append(single.toLower());
        }
    }
    return word;
}

// Only the number, the repository's name and its web address vary; the item's title, author and
// own address are not used.
QString GitHubActivity::reviewPrompt(const Item &pullRequest, const GitHubRepository &repository)
{
    const QString number = QString::number(pullRequest.number);
    const QStringList sentences = {
        QStringLiteral("Review pull request #") + number + QStringLiteral(" of ") + repository.fullName() + QStringLiteral(" (")
            + repository.webURL().toString(QUrl::FullyEncoded) + QStringLiteral("/pull/") + number + QStringLiteral(")."),
        QStringLiteral("Read it with gh pr view ") + number + QStringLiteral(" and gh pr diff ") + number
            + QStringLiteral(", or with git fetch origin pull/") + number + QStringLiteral("/head if gh is not set up."),
        QStringLiteral("Look for bugs, security problems, and missing tests, and say how sure you are of each."),
        QStringLiteral("Keep it short and list the most important problems first."),
        QStringLiteral("Do not change files, check out branches, or post anything on GitHub unless I ask."),
    };
    return sentences.join(u' ');
}

QList<Reviewer> GitHubActivity::reviewers(const QString &author, const QList<QPair<QString, QString>> &reviews,
                                          const QStringList &requested, const QStringList &requestedTeams)
{
    // The hash has no order of its own, so this list remembers who was named first; a later state
    // change does not move a person.
    QStringList order;
    QHash<QString, Reviewer::State> states;
    const auto set = [&](const QString &name, Reviewer::State state) {
        if (!states.contains(name))
            order.append(name);
        states.insert(name, state);
    };
    for (const auto &[login, state] : reviews) {
        if (login.isEmpty() || login.compare(author, Qt::CaseInsensitive) == 0)
            continue;
        // Cut before it serves as the key, so a person's reviews and a later request, cut to the
        // same length, meet in one entry.
        const QString name = graphemePrefix(login, 39);
        if (state == u"APPROVED")
            set(name, Reviewer::State::approved);
        else if (state == u"CHANGES_REQUESTED")
            set(name, Reviewer::State::changesRequested);
        else if (state == u"COMMENTED") {
            // A comment after an approval leaves it approved, whereas a dismissal after it
            // overwrites the state with commented.
            if (!states.contains(name))
                set(name, Reviewer::State::commented);
        } else if (state == u"DISMISSED")
            set(name, Reviewer::State::commented);
    }
    // Runs after the reviews so that someone who approved and was asked again shows as waiting,
    // still in the earlier place.
    for (const QString &login : requested) {
        if (!login.isEmpty())
            set(graphemePrefix(login, 39), Reviewer::State::waiting);
    }
    QList<Reviewer> result;
    for (const QString &name : order)
        result.append({name, false, states.value(name)});
    // Teams bypass the hash, so a team with the same name as a person keeps its own row.
    for (const QString &team : requestedTeams) {
        if (!team.isEmpty())
            result.append({graphemePrefix(team, 100), true, Reviewer::State::waiting});
    }
    // Teams stand last and are dropped first: 19 people and 3 teams leave one team.
    if (result.size() > 20)
        result.resize(20);
    return result;
}

} // namespace quorvel
