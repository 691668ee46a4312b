// The repository lists over 5,000 repositories shared with the GitHub App and a library of
// 500 projects, half of them linked: the chooser of the GitHub link row made and painted
// (its rows, their "Linked to" marks and the map of repositories to projects), one keystroke
// in its field (the filter and the paint), and the same for the settings page's list.
#include "Quorvel/Git/ChooseRepositoryForm.h"
#include "Quorvel/GitHub/GitHubRepositoriesSection.h"
#include "Quorvel/TaskBenchSupport.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/HTTPClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// Measures how long two repository lists take to open and to refilter, each timed together with
// painting the whole widget into a pixmap. An in-memory HTTP client and credential store feed a
// real GitHubAccounts, so the loading code runs without network or keyring. One data set, built on
// first use and shared by all four benchmarks, links the projects, loads the repositories, and
// only then hands the accounts to the application state. The opening benchmarks make a new widget
// in each iteration; the keystroke ones keep one and change its filter text.
constexpr int repositoryListsBenchRepositories = 5000;
// Must stay small enough for the links below: they reach repository index 7 × 498 = 3486, which
// has to be under the repository count for every link to name a listed repository.
constexpr int repositoryListsBenchProjects = 500;

// GitHub's two listing calls answered from memory: one installation sharing every
// repository, on one page.
class RepositoryListsBenchHTTP : public HTTPClient {
public:
    RepositoryListsBenchHTTP()
    {
        // The listing is turned into bytes once here, so answering a request costs no JSON
        // encoding. Owner and name both follow from the index: 47 gives org-7/service-47, and the
        // links rely on the same rule.
        QJsonArray repositories;
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < repositoryListsBenchRepositories; ++i) {
            repositories.append(QJsonObject {{"id", i + 1}, {"name", QStringLiteral("service-%1").arg(i)},
                {"owner", QJsonObject {{"login", QStringLiteral("org-%1").arg(i % 40)}}}, {"private", i % 3 == 0},
                {"description",
                    i % 4 == 0 ? QJsonValue()
                               : QJsonValue(QStringLiteral("Service %1 of the platform: the queue workers, their "
                                                           "schedules and the dashboards that watch them")
                                                .arg(i))},
                {"pushed_at", start.addSecs(qint64(i) * 600).toString(Qt::ISODate)}});
        }
        m_repositories
            = QJsonDocument(QJsonObject {{"total_count", repositories.size()}, {"repositories", repositories}})
                  .toJson(QJsonDocument::Compact);
    }

    // Matches on the path alone, so query parameters such as a page number change nothing. The
    // future is already finished when returned; any other path gets a 404 with an empty body.
    QFuture<HTTPResult> send(const URLRequest &request, const CancellationToken &) const override
    {
        HTTPExchange exchange;
        exchange.response.statusCode = 200;
        exchange.response.headerFields = {{"Content-Type", "application/json"}};
        if (request.url.path() == u"/user/installations")
            exchange.body = R"({"total_count":1,"installations":[{"id":1}]})";
        else if (request.url.path() == u"/user/installations/1/repositories")
            exchange.body = m_repositories;
        else
            exchange.response.statusCode = 404;
        return QtFuture::makeReadyFuture(HTTPResult(exchange));
    }

private:
    QByteArray m_repositories;
};

struct RepositoryListsBenchStore : CredentialStore {
    Expected<std::optional<QByteArray>, KeychainError> load() override
    {
        return std::optional<QByteArray>(R"([{"login":"octocat","token":{"accessToken":"x"}}])");
    }
    // Reports success and drops the bytes, so load keeps giving the same single account whatever
    // is saved or removed.
    Expected<void, KeychainError> save(const QByteArray &) override { return {}; }
    Expected<void, KeychainError> remove() override { return {}; }
};

// The projects, every other one linked to a shared repository, and the signed-in accounts
// with the list loaded.
struct RepositoryListsBenchData {
    bench::TaskBenchProjects projects {repositoryListsBenchProjects, QDateTime::currentDateTimeUtc()};
    GitHubAccounts accounts {GitHubAppConfiguration {QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")},
        std::make_shared<RepositoryListsBenchHTTP>(), std::make_shared<RepositoryListsBenchStore>()};
    Project current;

    RepositoryListsBenchData()
    {
        // Taken before linking, so these copies lack the new links; only their ids are used
        // afterwards.
        const QList<Project> all = projects.library.projects();
        for (int i = 0; i < all.size(); i += 2) {
            // The owner has to be worked out from the multiplied index to match the listing: i = 2
            // gives org-14/service-14. 250 projects get a link, each to a different repository.
            projects.library.linkGitHubRepository(GitHubRepository::make(QStringLiteral("org-%1").arg((i * 7) % 40),
                                                      QStringLiteral("service-%1").arg(i * 7)),
                all[i].id);
        }
        const QFuture<void> loading = accounts.loadRepositories();
        // Events are processed while waiting, so steps of the load that are delivered to this
        // thread can run. After 60 seconds the wait just ends; the count check in
        // BM_ChooserOpenAndPaint reports an incomplete list.
        QDeadlineTimer deadline(60000);
        while (!loading.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        projects.state->setGitHub(&accounts);
        // Read again from the library so that it carries its link, org-0/service-0, which the
        // chooser is given as the current repository.
        current = *projects.library.project(all[0].id);
    }
    // The state must let go of the accounts first: they are declared after the projects and so are
    // destroyed before them.
    ~RepositoryListsBenchData() { projects.state->setGitHub(nullptr); }

    static RepositoryListsBenchData &shared()
    {
        // Never deleted, so no Qt object in it is torn down by static destruction after the
        // application object has gone.
        static auto *data = new RepositoryListsBenchData;
        return *data;
    }
};

void repositoryListsBenchPaint(QWidget &widget)
{
    // The pixmap takes the widget's present size, so callers size the widget first.
    QPixmap canvas(widget.size());
    widget.render(&canvas);
    benchmark::DoNotOptimize(canvas);
}

void BM_ChooserOpenAndPaint(benchmark::State &state)
{
    RepositoryListsBenchData &data = RepositoryListsBenchData::shared();
    if (data.accounts.repositories().size() != repositoryListsBenchRepositories) {
        state.SkipWithError("the repositories were not loaded");
        return;
    }
    for (auto _ : state) {
        // Made inside the loop, so the form's destruction is timed too. The callbacks are empty
        // because nothing is chosen.
        ChooseRepositoryForm form(
            *data.projects.state, data.current.id, data.current.gitHubRepository, [](const GitHubRepository &) {},
            [] {});
        form.show();
        form.adjustSize();
        repositoryListsBenchPaint(form);
    }
}
BENCHMARK(BM_ChooserOpenAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChooserKeystroke(benchmark::State &state)
{
    RepositoryListsBenchData &data = RepositoryListsBenchData::shared();
    ChooseRepositoryForm form(
        *data.projects.state, data.current.id, data.current.gitHubRepository, [](const GitHubRepository &) {}, [] {});
    form.show();
    form.adjustSize();
    repositoryListsBenchPaint(form);
    // Typing on and taking the letter back: a filter that keeps about a tenth of the list,
    // then one that keeps about a hundredth.
    const QString texts[] = {QStringLiteral("service-1"), QStringLiteral("service-12")};
    int next = 0;
    for (auto _ : state) {
        // Alternating matters: QLineEdit emits no textChanged for a text it already holds, so
        // repeating one would time only the paint.
        form.field()->setText(texts[next++ % 2]);
        repositoryListsBenchPaint(form);
    }
}
BENCHMARK(BM_ChooserKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsListOpenAndPaint(benchmark::State &state)
{
    RepositoryListsBenchData &data = RepositoryListsBenchData::shared();
    for (auto _ : state) {
        GitHubRepositoriesSection section(*data.projects.state, data.accounts);
        // A fixed size keeps the painted area the same however long the list is.
        section.resize(640, 700);
        section.show();
        repositoryListsBenchPaint(section);
    }
}
BENCHMARK(BM_SettingsListOpenAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsListKeystroke(benchmark::State &state)
{
    RepositoryListsBenchData &data = RepositoryListsBenchData::shared();
    GitHubRepositoriesSection section(*data.projects.state, data.accounts);
    section.resize(640, 700);
    section.show();
    repositoryListsBenchPaint(section);
    // Of the names service-0 to service-4999, 1,111 begin with the first text (1 + 10 + 100 +
    // 1,000) and 111 with the second.
    const QString texts[] = {QStringLiteral("service-1"), QStringLiteral("service-12")};
    int next = 0;
    for (auto _ : state) {
        section.filterField()->setText(texts[next++ % 2]);
        repositoryListsBenchPaint(section);
    }
}
BENCHMARK(BM_SettingsListKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
