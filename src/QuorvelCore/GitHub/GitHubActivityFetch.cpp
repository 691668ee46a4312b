// The activity of one repository: three list requests at once, then the reviews of the
// listed pull requests at once, turned into the activity model.

#include "QuorvelCore/GitHub/GitHubAPI.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPromise>

#include <algorithm>
#include <functional>
#include <mutex>

namespace quorvel {

namespace {

using Item = GitHubActivity::Item;
using WorkflowRun = GitHubActivity::WorkflowRun;
using Outcome = WorkflowRun::Outcome;
// One part of the activity: its value, or NeedsPermission when GitHub refuses that list (see
// wrapped).
template<typename T>
using Part = GitHubActivity::Part<T>;

constexpr int reviewPageSize = 100;
// The activity holds a single latest run, and activity() reads just the first entry.
constexpr int runPageSize = 1;

// One element of the pull-request list or of the issue list.
struct IssueItem {
    qint64 number = 0;
    QString title;
    std::optional<QString> userLogin;
    std::optional<bool> draft;
    std::optional<QDateTime> updatedAt;
    // Matters for the issue list alone: GitHub lists pull requests there too, and activity() drops
    // them.
    bool isPullRequest = false;
    QStringList requestedReviewers;
    // Each requested team's name, else its slug, else empty text.
    QStringList requestedTeams;

    // `kind` is the path segment of the web page, which differs from the API's: a pull request's
    // page is under "pull", its endpoint under "pulls". The reviewers start empty, and
    // withReviewers fills them in for pull requests.
    std::optional<Item> item(const GitHubRepository &repository, const QString &kind) const
    {
        // A number below 1 can't name a page, so that record is left out and the rest of the list
        // stays. withReviewers uses the same limit to decide which records get a review request.
        if (number < 1)
            return std::nullopt;
        // The path is appended to the repository's own, so number 12 with kind "pull" gives the
        // repository's path followed by /pull/12.
        QUrl url = repository.webURL();
        url.setPath(url.path() + u'/' + kind + u'/' + QString::number(number));
        return Item{number, graphemePrefix(title, 300), graphemePrefix(userLogin.value_or(QString()), 39),
                    updatedAt, draft.value_or(false), url, {}};
    }
};

// A review whose userLogin is empty still decodes; it is skipped when the reviewers are put
// together.
struct ReviewItem {
    std::optional<QString> userLogin;
    QString state;
};

// Only the id is required of a run. The other fields may be absent, and outcome() and run() choose
// what stands in for them.
struct RunEntry {
    qint64 id = 0;
    std::optional<QString> name;
    std::optional<QString> displayTitle;
    std::optional<QString> headBranch;
    std::optional<QString> status;
    std::optional<QString> conclusion;
    std::optional<QDateTime> runStartedAt;

    Outcome outcome() const
    {
        // The status decides first: a conclusion counts only once the run is completed. An absent
        // status, or one such as "queued", therefore reads as running.
        if (!status || *status != u"completed")
            return Outcome::of(Outcome::Kind::running);
        if (!conclusion)
            return Outcome::other(QStringLiteral("finished"));
        if (*conclusion == u"success")
            return Outcome::of(Outcome::Kind::succeeded);
        if (*conclusion == u"failure" || *conclusion == u"timed_out" || *conclusion == u"startup_failure")
            return Outcome::of(Outcome::Kind::failed);
        if (*conclusion == u"cancelled")
            return Outcome::of(Outcome::Kind::cancelled);
        // A conclusion with no kind of its own keeps GitHub's word, cut to 30 graphemes: "skipped"
        // becomes other("skipped").
        return Outcome::other(graphemePrefix(*conclusion, 30));
    }

    // "Workflow" replaces an absent name only; an empty name stays empty. An absent branch stays
    // absent, while an absent title becomes empty text.
    std::optional<WorkflowRun> run(const GitHubRepository &repository) const
    {
        if (id < 1)
            return std::nullopt;
        QUrl url = repository.webURL();
        url.setPath(url.path() + QStringLiteral("/actions/runs/") + QString::number(id));
        return WorkflowRun{id,
                           name ? graphemePrefix(*name, 100) : QStringLiteral("Workflow"),
                           graphemePrefix(displayTitle.value_or(QString()), 200),
                           headBranch ? std::optional<QString>(graphemePrefix(*headBranch, 100)) : std::nullopt,
                           outcome(),
                           runStartedAt,
                           url};
    }
};

// An absent user is accepted and gives nothing. A user object without a login is recorded as a
// failure in the reader, which makes the whole list fail to decode.
std::optional<QString> userLogin(JsonReader &reader)
{
    if (std::optional<JsonReader> user = reader.optionalObject(QStringLiteral("user")))
        return user->requiredString(QStringLiteral("login"));
    return std::nullopt;
}

// Every element of a top-level array, read with `read`; nothing when any of them fails.
template<typename T, typename Read>
std::optional<QList<T>> decodeArray(const QByteArray &body, Read read)
{
    const std::optional<QJsonArray> array = parseJsonArray(body);
    if (!array)
        return std::nullopt;
    // The one reader collects the failures of the elements, so ok() means something only after the
    // loop. `read` can fill in a whole value without checking each field.
    JsonReader reader;
    QList<T> values;
    for (JsonReader &element : reader.topLevelObjects(*array))
        values.append(read(element));
    if (!reader.ok())
        return std::nullopt;
    return values;
}

// Serves both lists, as their elements share these fields. In the pull-request list the marker
// isn't looked at; in the issue list an absent list of reviewers or teams simply stays empty.
std::optional<QList<IssueItem>> decodeIssueItems(const QByteArray &body)
{
    return decodeArray<IssueItem>(body, [](JsonReader &reader) {
        IssueItem item;
        item.number = reader.requiredInt64(QStringLiteral("number"));
        item.title = reader.requiredString(QStringLiteral("title"));
        item.userLogin = userLogin(reader);
        item.draft = reader.optionalBool(QStringLiteral("draft"));
        item.updatedAt = reader.optionalDate(QStringLiteral("updated_at"));
        // The marker is an object whose content isn't needed: being there and not null is enough.
        const QJsonValue marker = reader.object().value(QStringLiteral("pull_request"));
        item.isPullRequest = !marker.isUndefined() && !marker.isNull();
        for (JsonReader &user : reader.optionalObjectArray(QStringLiteral("requested_reviewers")).value_or(QList<JsonReader>()))
            item.requestedReviewers.append(user.requiredString(QStringLiteral("login")));
        for (JsonReader &team : reader.optionalObjectArray(QStringLiteral("requested_teams")).value_or(QList<JsonReader>())) {
            // A name that is present but empty still wins over the slug.
            const std::optional<QString> name = team.optionalString(QStringLiteral("name"));
            const std::optional<QString> slug = team.optionalString(QStringLiteral("slug"));
            item.requestedTeams.append(name ? *name : slug.value_or(QString()));
        }
        return item;
    });
}

std::optional<QList<ReviewItem>> decodeReviews(const QByteArray &body)
{
    return decodeArray<ReviewItem>(body, [](JsonReader &reader) {
        ReviewItem review;
        review.userLogin = userLogin(reader);
        review.state = reader.requiredString(QStringLiteral("state"));
        return review;
    });
}

// The runs come inside an object, not as a top-level array, so decodeArray doesn't fit. The rule
// is the same: one bad entry fails the whole answer, and an empty list is a valid one.
std::optional<QList<RunEntry>> decodeRuns(const QByteArray &body)
{
    const std::optional<QJsonObject> object = parseJsonObject(body);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    QList<RunEntry> runs;
    for (JsonReader &element : reader.requiredObjectArray(QStringLiteral("workflow_runs"))) {
        RunEntry run;
        run.id = element.requiredInt64(QStringLiteral("id"));
        run.name = element.optionalString(QStringLiteral("name"));
        run.displayTitle = element.optionalString(QStringLiteral("display_title"));
        run.headBranch = element.optionalString(QStringLiteral("head_branch"));
        run.status = element.optionalString(QStringLiteral("status"));
        run.conclusion = element.optionalString(QStringLiteral("conclusion"));
        run.runStartedAt = element.optionalDate(QStringLiteral("run_started_at"));
        runs.append(run);
    }
    if (!reader.ok())
        return std::nullopt;
    return runs;
}

// 403: the part needs this permission; 404: nobody here can see the repository; anything
// else fails the fetch unchanged.
template<typename T>
GitHubResult<Part<T>> wrapped(GitHubResult<T> result, const QString &permission)
{
    // A success keeps its value. The 403 below also becomes a successful Part, so a missing
    // permission for one list neither fails the fetch nor cancels the other parts.
    if (result)
        return Part<T>(std::move(result).value());
    // The status is compared only for errors of the http kind; other errors pass through whatever
    // they hold.
    if (const GitHubAPIError *api = result.error().template as<GitHubAPIError>(); api && api->kind == GitHubAPIError::Kind::http) {
        if (api->status == 403)
            return Part<T>(GitHubActivity::NeedsPermission{permission});
        if (api->status == 404)
            return unexpected(GitHubError(GitHubAPIError::of(GitHubAPIError::Kind::repositoryNotShared)));
    }
    return unexpected(result.error());
}

using ReviewsByNumber = QHash<qint64, QList<ReviewItem>>;

// The reviews of the listed pull requests, gathered as their requests end; the last to end
// builds the items. Each request's continuation is attached as the request is made, never
// later: attaching one (then() or whenAll()) to a future that another thread is finishing at
// that moment can run it twice, which crashes (Qt 6.4 runs a continuation set on a future
// whose finish is under way, keeps it, and the finish runs it again).
struct ReviewsJoin {
    using Build = std::function<GitHubResult<QList<Item>>(const ReviewsByNumber &)>;

    // `waiting` must be the exact number of requests that will call arrive: too high and the
    // promise never finishes, too low and the items are built before the last reviews are in.
    ReviewsJoin(qsizetype waiting, Build build) : waiting(waiting), build(std::move(build)) {}

    // One request ended: with the reviews of a pull request, or cancelled without any.
    void arrive(std::optional<QPair<qint64, QList<ReviewItem>>> reviews)
    {
        // Filled by the one call that brings the count to zero, so exactly one thread goes on to
        // build and finish.
        std::optional<ReviewsByNumber> all;
        {
            const std::lock_guard locker(lock);
            if (reviews)
                byNumber.insert(reviews->first, reviews->second);
            // A cancelled request counts down as well, otherwise the join would wait for it
            // forever. With three requests, the third call to arrive takes the map, whatever order
            // they end in.
            if (--waiting == 0)
                all = std::move(byNumber);
        }
        // Done outside the lock: finishing the promise runs the continuations attached to it on
        // this thread, and they shouldn't hold up or re-enter the join.
        if (all) {
            promise.addResult(build(*all));
            promise.finish();
        }
    }

    // Guards `waiting` and `byNumber`, as requests may end on different threads.
    std::mutex lock;
    qsizetype waiting;
    ReviewsByNumber byNumber;
    QPromise<GitHubResult<QList<Item>>> promise;
    const Build build;
};

// The pull requests as items with their reviewers. Each review request absorbs its own
// failure: that pull request then shows only its requested reviewers and teams.
QFuture<GitHubResult<QList<Item>>> withReviewers(const GitHubAPI &api, const QList<IssueItem> &records,
                                                 const GitHubRepository &repository, const QString &token,
                                                 const CancellationToken &cancellation)
{
    // Captures copies, because it usually runs after withReviewers has returned. It walks
    // `records` rather than the map, so the items keep GitHub's order however the reviews arrive.
    const auto build = [records, repository](const ReviewsByNumber &reviewsByNumber) {
        QList<Item> items;
        for (const IssueItem &record : records) {
            std::optional<Item> item = record.item(repository, QStringLiteral("pull"));
            if (!item)
                continue;
            QList<QPair<QString, QString>> reviews;
            // A number with no entry, after a cancelled request, gives an empty list here.
            for (const ReviewItem &review : reviewsByNumber.value(record.number)) {
                if (review.userLogin)
                    reviews.append({*review.userLogin, review.state});
            }
            // An absent author is passed on as empty text. The reviews go in the order GitHub
            // listed them.
            item->reviewers = GitHubActivity::reviewers(record.userLogin.value_or(QString()), reviews,
                                                        record.requestedReviewers, record.requestedTeams);
            items.append(*item);
        }
        return GitHubResult<QList<Item>>(items);
    };
    // Must apply the same test as the loop below, since it sets how many arrivals the join
    // expects. Numbers 7, 0 and 9 give two requests.
    const qsizetype requests = std::count_if(records.begin(), records.end(), [](const IssueItem &record) { return record.number >= 1; });
    // Without requests nothing would ever arrive to finish the promise, so the empty case is
    // answered at once.
    if (requests == 0)
        return readyResult(build({}));
    const auto join = std::make_shared<ReviewsJoin>(requests, build);
    QFuture<GitHubResult<QList<Item>>> joined = join->promise.future();
    // Started before the first request is made, as a request may end, and finish the join, while
    // the loop is still running.
    join->promise.start();
    for (const IssueItem &record : records) {
        if (record.number < 1)
            continue;
        const qint64 number = record.number;
        const QUrl url = api.endpoint(repository, QStringLiteral("pulls/") + QString::number(number) + QStringLiteral("/reviews"),
                                      {}, reviewPageSize);
        // Each request reaches arrive once: then() runs for a success or a failure value,
        // onCanceled() only when the future itself was cancelled and then() was skipped. The
        // continuations share ownership of the join, which keeps it alive after this function
        // returns.
        api.get<QList<ReviewItem>>(url, token, decodeReviews, cancellation)
            .then([join, number](GitHubResult<GitHubAPI::Page<QList<ReviewItem>>> result) {
                join->arrive(QPair<qint64, QList<ReviewItem>>(number, result ? result->value : QList<ReviewItem>()));
            })
            .onCanceled([join] { join->arrive(std::nullopt); });
    }
    return joined;
}

// The three parts of one activity fetch, gathered as each ends. The parts' continuations are
// all attached when the parts are made, never from the thread of another part (see
// ReviewsJoin).
struct ActivityJoin {
    using ItemsPart = GitHubResult<Part<QList<Item>>>;
    using RunPart = GitHubResult<Part<std::optional<WorkflowRun>>>;
    using Result = GitHubResult<GitHubActivity>;

    ActivityJoin(CancellationToken fetch, GitHubClock clock) : fetch(std::move(fetch)), clock(std::move(clock)) {}

    // Stores one part in its slot, then decides under the lock whether to cancel the rest and
    // whether this was the last part. The member pointer picks the slot, so one method serves all
    // three. Each slot is filled once.
    template<typename T>
    void arrive(std::optional<T> ActivityJoin::*slot, T part)
    {
        // The cancel and the finish are only decided under the lock and carried out after it. Both
        // can run other code on this thread, and a part ended by the cancel could come back into
        // arrive, where locking the same std::mutex again is not allowed.
        std::optional<Result> result;
        bool cancels = false;
        {
            const std::lock_guard locker(lock);
            this->*slot = std::move(part);
            // A failure cancels only when no part before it can still take its place. If issues
            // fails while pulls is running, nothing is cancelled yet, as pulls may fail too and
            // its error comes first; once pulls arrives with success, the runs request is
            // cancelled. A failure of runs never cancels, because by the time it is decisive both
            // others have ended.
            if (pulls && !*pulls)
                cancels = true;
            else if (pulls && issues && !*issues)
                cancels = true;
            // True for the last of the three arrivals alone, so the promise gets one result.
            if (pulls && issues && runs)
                result = combined();
        }
        if (cancels)
            fetch.cancel();
        if (result) {
            promise.addResult(std::move(*result));
            promise.finish();
        }
    }

    // Call with the lock held and all three slots filled. Checking in this order also keeps a
    // cancellation that our own cancel caused in a later part from hiding the error that led to
    // it.
    Result combined() const
    {
        if (!*pulls)
            return unexpected(pulls->error());
        if (!*issues)
            return unexpected(issues->error());
        if (!*runs)
            return unexpected(runs->error());
        // The outer star opens the slot, the inner one the successful result. The clock is read
        // here, so the time is that of the last part's end, not of the start of the fetch.
        return GitHubActivity{**pulls, **issues, **runs, clock()};
    }

    // Guards the three slots below.
    std::mutex lock;
    std::optional<ItemsPart> pulls;
    std::optional<ItemsPart> issues;
    std::optional<RunPart> runs;
    QPromise<Result> promise;
    const CancellationToken fetch;
    const GitHubClock clock;
};

} // namespace

QFuture<GitHubResult<GitHubActivity>> GitHubAPI::activity(const GitHubRepository &repository, const QString &token,
                                                          const CancellationToken &cancellation) const
{
    // Cancelled when the caller cancels, or when one part fails and the rest is abandoned.
    const CancellationToken fetch = cancellation.child();
    // Most recently updated first, so a limited page holds the latest activity.
    const QList<QPair<QString, QString>> listPairs = {
        {QStringLiteral("state"), QStringLiteral("open")},
        {QStringLiteral("sort"), QStringLiteral("updated")},
        {QStringLiteral("direction"), QStringLiteral("desc")},
    };
    using ItemsPart = GitHubResult<Part<QList<Item>>>;
    using RunPart = GitHubResult<Part<std::optional<WorkflowRun>>>;

    // The list must come first, as its numbers decide which reviews to ask for. Since review
    // requests absorb their failures, an error that reaches wrapped() here comes from the list
    // request. The lambda holds copies of the API object and the token, as it runs after this
    // method has returned.
    QFuture<ItemsPart> pulls =
        andThen(get<QList<IssueItem>>(endpoint(repository, QStringLiteral("pulls"), listPairs, activityPageSize), token,
                                      decodeIssueItems, fetch),
                [self = *this, repository, token, fetch](Page<QList<IssueItem>> page) {
                    return withReviewers(self, page.value, repository, token, fetch);
                })
            .then([](GitHubResult<QList<Item>> result) { return wrapped(std::move(result), QStringLiteral("Pull requests")); });

    QFuture<ItemsPart> issues =
        get<QList<IssueItem>>(endpoint(repository, QStringLiteral("issues"), listPairs, activityPageSize), token,
                              decodeIssueItems, fetch)
            .then([repository](GitHubResult<Page<QList<IssueItem>>> result) {
                if (!result)
                    return wrapped(GitHubResult<QList<Item>>(unexpected(result.error())), QStringLiteral("Issues"));
                QList<Item> items;
                for (const IssueItem &record : result->value) {
                    // Dropped after the page was fetched, so the result can be shorter than
                    // activityPageSize: a page of 10 with 7 pull requests leaves 3 issues.
                    if (record.isPullRequest)
                        continue;
                    if (std::optional<Item> item = record.item(repository, QStringLiteral("issues")))
                        items.append(*item);
                }
                return wrapped(GitHubResult<QList<Item>>(items), QStringLiteral("Issues"));
            });

    QFuture<RunPart> runs =
        get<QList<RunEntry>>(endpoint(repository, QStringLiteral("actions/runs"), {}, runPageSize), token, decodeRuns, fetch)
            .then([repository](GitHubResult<Page<QList<RunEntry>>> result) {
                using Latest = std::optional<WorkflowRun>;
                if (!result)
                    return wrapped(GitHubResult<Latest>(unexpected(result.error())), QStringLiteral("Actions"));
                // A repository without runs is a success with no latest run, and so is a first
                // entry whose id is below 1.
                const Latest latest = result->value.isEmpty() ? Latest() : result->value.first().run(repository);
                return wrapped(GitHubResult<Latest>(latest), QStringLiteral("Actions"));
            });

    // Joined as they arrive: the first failure in the order pulls, issues, runs is the fetch's;
    // once it is known the parts still running are cancelled, and it is reported when all
    // three have ended.
    const auto join = std::make_shared<ActivityJoin>(fetch, m_clock);
    QFuture<GitHubResult<GitHubActivity>> joined = join->promise.future();
    // Started before the parts are attached: a part that has already ended calls arrive during its
    // then().
    join->promise.start();
    pulls.then([join](ItemsPart part) { join->arrive(&ActivityJoin::pulls, std::move(part)); });
    issues.then([join](ItemsPart part) { join->arrive(&ActivityJoin::issues, std::move(part)); });
    runs.then([join](RunPart part) { join->arrive(&ActivityJoin::runs, std::move(part)); });
    return joined;
}

} // namespace quorvel
