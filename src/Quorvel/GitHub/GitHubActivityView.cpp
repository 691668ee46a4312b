/*
 * Builds a project's GitHub activity page and keeps it in step with the project's links, the
 * accounts and the refresh generation. Signals lead to refresh(), which picks the page and
 * compares two keys: one decides whether the widgets are rebuilt, the other whether a load is
 * requested. A load passes from startLoad() to fetch(), which handles one repository at a time and
 * gives each answer to showResult() to swap in that repository's sections. m_activities outlives
 * rebuilds, so new sections start with the last result. m_sections points only into the current
 * content and is cleared with it.
 */
#include "Quorvel/GitHub/GitHubActivityView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/GitHubSignInView.h"
#include "Quorvel/GitHub/RepositoryActivitySections.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QStringList gitHubActivityViewNames(const QList<Project::LinkedRepository> &links)
{
    QStringList names;
    for (const Project::LinkedRepository &link : links)
        names.append(link.repository.fullName());
    return names;
}

} // namespace

// With names o/a and o/b, login ann and generation 3 this gives "o/a,o/b|ann|3". A change in any
// of the three parts makes refresh() ask for a new load.
QString GitHubActivityView::loadKey(const QStringList &fullNames, const QStringList &logins, qint64 generation)
{
    return fullNames.join(u',') + u'|' + logins.join(u',') + u'|' + QString::number(generation);
}

// With two links, folder "web" and repository o/site give "web · o/site"; with a single link there
// is nothing to tell apart, so no prefix is given.
std::optional<QString> GitHubActivityView::sectionName(const Project::LinkedRepository &link, qsizetype linkCount)
{
    if (linkCount < 2)
        return std::nullopt;
    return link.folder.name + QStringLiteral(" · ") + link.repository.fullName();
}

QString GitHubActivityView::signInSentence(const QStringList &fullNames)
{
    return QStringLiteral("Sign in to see pull requests, issues, and CI results for ")
        + fullNames.join(QStringLiteral(", ")) + u'.';
}

GitHubActivityView::GitHubActivityView(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_scroll(new QScrollArea(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll);

    // The load object has to exist before the refresh() at the end of the constructor, which may
    // request a load at once.
    m_load = new LoadCoalescer<bool>([this] { return startLoad(); },
        [this](bool) {
            // A load that was asked for meanwhile starts right after this.
            if (!m_load->isQueued())
                setLoading(false);
        },
        this);

    connect(&state.library(), &ProjectLibrary::projectsChanged, this, &GitHubActivityView::projectChanged);
    connect(&state, &AppState::gitHubRefreshGenerationChanged, this, &GitHubActivityView::refresh);
    // The accounts object itself may have been replaced, so follow it first: refresh() reads the
    // logins from m_accounts.
    connect(&state, &AppState::gitHubChanged, this, [this] {
        follow(m_state.gitHub());
        refresh();
    });
    follow(state.gitHub());
    refresh();
}

GitHubActivityView::~GitHubActivityView() = default;

// Walks the links because the hash has no order of its own. On the pages without sections
// m_sections is empty, and so is the result.
QList<RepositoryActivitySections *> GitHubActivityView::sections() const
{
    QList<RepositoryActivitySections *> shown;
    for (const Project::LinkedRepository &link : m_project.linkedRepositories()) {
        if (RepositoryActivitySections *sections = m_sections.value(link.repository.fullName()))
            shown.append(sections);
    }
    return shown;
}

// Moves the loginsChanged connection from the old accounts to the new ones. The early return
// matters: connecting the same object twice would run refresh() twice for each change.
void GitHubActivityView::follow(GitHubAccounts *accounts)
{
    if (m_accounts == accounts)
        return;
    // Drops every connection from the old accounts to this page, so that their later changes no
    // longer refresh it.
    if (m_accounts)
        disconnect(m_accounts, nullptr, this, nullptr);
    m_accounts = accounts;
    if (accounts)
        connect(accounts, &GitHubAccounts::loginsChanged, this, &GitHubActivityView::refresh);
}

// Reads this page's project again by its id and leaves it to the keys in refresh() to find out
// whether anything shown or loaded has changed.
void GitHubActivityView::projectChanged()
{
    // A project removed from the library keeps its last links here until the page goes.
    if (const std::optional<Project> project = m_state.library().project(m_project.id)) {
        m_project = *project;
        refresh();
    }
}

// The one place that decides what to show and whether to load; it may be called at any time, since
// unchanged keys make it do nothing. The page is settled before either key is used, and the
// rebuild comes before the request so that the sections exist when the load starts.
void GitHubActivityView::refresh()
{
    const QList<Project::LinkedRepository> links = m_project.linkedRepositories();
    const QStringList names = gitHubActivityViewNames(links);
    const QStringList logins = m_accounts ? m_accounts->logins() : QStringList();
    // Missing links win over missing logins: a project without links shows how to link even when
    // nobody is signed in.
    m_page = links.isEmpty() ? Page::notLinked : logins.isEmpty() ? Page::signedOut : Page::signedIn;

    // On the signed-in page, login ann and folder app linked to o/r give the lines "2", "ann",
    // "app" and "o/r". The folder name is in this key but not in the load key, so renaming a
    // folder rebuilds the headers without fetching. The generation is only in the load key, so a
    // plain refresh fetches without rebuilding.
    QStringList shown {QString::number(int(m_page)), logins.join(u',')};
    for (const Project::LinkedRepository &link : links)
        shown << link.folder.name << link.repository.fullName();
    const QString shownKey = shown.join(u'\n');
    if (shownKey != m_shownKey || !m_content) {
        m_shownKey = shownKey;
        rebuild();
    }

    if (m_page != Page::signedIn) {
        // Forgetting the key makes the next sign-in load again, even with the same links, logins
        // and generation as before.
        m_loadKey.clear();
        return;
    }
    const QString key = loadKey(names, logins, m_state.gitHubRefreshGeneration());
    if (key != m_loadKey) {
        m_loadKey = key;
        m_load->request();
    }
}

// Replaces the whole content for m_page. Only the signed-in page sets m_sectionsLayout and fills
// m_sections; showResult() relies on both being empty otherwise.
void GitHubActivityView::rebuild()
{
    // Taking the old content out first keeps setWidget() below from deleting it on the spot;
    // retireWidget() deals with it instead.
    retireWidget(m_scroll->takeWidget());
    m_sections.clear();
    m_sectionsLayout = nullptr;
    m_content = new QWidget;
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(16, 12, 16, 16);
    const QList<Project::LinkedRepository> links = m_project.linkedRepositories();

    switch (m_page) {
    case Page::notLinked: {
        auto *notice = new UnavailablePage(QStringLiteral("link"), QStringLiteral("Not linked to GitHub"),
            QStringLiteral("Link this project to its GitHub repository from the GitHub card on the Dashboard."),
            m_content);
        QPushButton *dashboard = notice->addButton(QStringLiteral("Go to Dashboard"));
        connect(dashboard, &QPushButton::clicked, this, [this] { m_state.showTab(WorkspaceTab::overview); });
        layout->addWidget(notice, 1);
        break;
    }
    case Page::signedOut: {
        QLabel *header = plainLabel(QStringLiteral("Connect GitHub"), m_content);
        QFont font = roleFont(FontRole::subheadline, header->font());
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        makeSecondary(header);
        layout->addWidget(header);
        QLabel *sentence = plainLabel(signInSentence(gitHubActivityViewNames(links)), m_content);
        sentence->setObjectName(QStringLiteral("signInSentence"));
        sentence->setWordWrap(true);
        makeSecondary(sentence);
        layout->addWidget(sentence);
        layout->addWidget(new GitHubSignInView(m_state, m_content));
        layout->addStretch(1);
        break;
    }
    case Page::signedIn:
        m_sectionsLayout = layout;
        layout->setSpacing(14);
        for (const Project::LinkedRepository &link : links) {
            const QString name = link.repository.fullName();
            // A repository fetched earlier starts with its last result, one not fetched yet with
            // none. The loading state is passed along because setLoading() only tells sections
            // that exist when it changes.
            const auto found = m_activities.constFind(name);
            auto *sections
                = new RepositoryActivitySections(m_state, m_project, link.repository, sectionName(link, links.size()),
                    found == m_activities.constEnd() ? std::nullopt : std::optional<Result>(*found), m_isLoading,
                    m_content);
            m_sections.insert(name, sections);
            layout->addWidget(sections);
        }
        layout->addStretch(1);
        break;
    }
    m_scroll->setWidget(m_content);
}

// Swaps one repository's sections for new ones built from its stored result, leaving the other
// sections alone. It does nothing when the repository is no longer shown, for example when its
// link went or the user signed out during the fetch; the result still stays in m_activities.
void GitHubActivityView::showResult(const QString &fullName)
{
    RepositoryActivitySections *old = m_sections.value(fullName);
    if (!old || !m_sectionsLayout || !m_activities.contains(fullName))
        return;
    const QList<Project::LinkedRepository> links = m_project.linkedRepositories();
    for (const Project::LinkedRepository &link : links) {
        if (link.repository.fullName() != fullName)
            continue;
        auto *sections
            = new RepositoryActivitySections(m_state, m_project, link.repository, sectionName(link, links.size()),
                std::optional<Result>(*m_activities.constFind(fullName)), m_isLoading, m_content);
        // replaceWidget() hands back the old layout item, which the caller owns. Deleting the item
        // does not delete its widget, so the old sections are retired separately.
        delete m_sectionsLayout->replaceWidget(old, sections);
        m_sections.insert(fullName, sections);
        retireWidget(old);
        return;
    }
}

void GitHubActivityView::setLoading(bool isLoading)
{
    if (m_isLoading == isLoading)
        return;
    m_isLoading = isLoading;
    for (RepositoryActivitySections *sections : std::as_const(m_sections))
        sections->setLoading(isLoading);
}

// Starts one load for m_load and returns a future that finishes after the last repository. The
// links are copied here, so a link changed during the load does not disturb the fetches under way.
QFuture<bool> GitHubActivityView::startLoad()
{
    QList<GitHubRepository> repositories;
    for (const Project::LinkedRepository &link : m_project.linkedRepositories())
        repositories.append(link.repository);
    // Shared because each step of fetch() hands the promise on to the next callback. If the page
    // goes halfway, the last reference goes with the watcher, and an unfinished QPromise cancels
    // its future when destroyed.
    auto done = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = done->future();
    done->start();
    // With nothing to fetch the future is finished before it is returned, and the loading state is
    // never switched on.
    if (repositories.isEmpty() || !m_accounts || !m_accounts->isSignedIn()) {
        done->addResult(true);
        done->finish();
        return future;
    }
    setLoading(true);
    fetch(std::move(repositories), 0, std::move(done));
    return future;
}

// Fetches the repository at index, then calls itself for the next one when the answer is in. With
// two repositories it runs with index 0, 1 and 2, and the call with 2 finishes the promise.
void GitHubActivityView::fetch(
    QList<GitHubRepository> repositories, qsizetype index, std::shared_ptr<QPromise<bool>> done)
{
    if (index >= repositories.size()) {
        done->addResult(true);
        done->finish();
        return;
    }
    const GitHubRepository repository = repositories[index];
    // A child of the page: once it is gone, nothing more is fetched or shown.
    auto *watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture() so that the signal is not missed when the future has already
    // finished. The callback holds its own copies of the list and the promise, as this call has
    // returned by then.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, repositories, index, done, repository] {
        watcher->deleteLater();
        const QFuture<Result> future = watcher->future();
        // A fetch that ended without an answer keeps the last one; the load goes on either way.
        if (!future.isCanceled() && future.resultCount() > 0) {
            const QString name = repository.fullName();
            m_activities.insert(name, future.result());
            showResult(name);
        }
        fetch(repositories, index + 1, done);
    });
    watcher->setFuture(m_state.gitHubActivity(repository));
}

} // namespace quorvel
