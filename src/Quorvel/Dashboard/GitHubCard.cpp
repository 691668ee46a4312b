/*
 * Turns the project, the page's last data, the sign-in state and the tab layout into one Content
 * value, and lays out widgets from that value. Signals from the library, the application state and
 * the accounts go through m_update, whose callback is refresh(), while setData() refreshes
 * directly. refresh() gathers the inputs, the static contentFor() decides what to show, and
 * rebuild() draws from m_content once it has been replaced. The buttons do not edit the card's
 * content: they call the library or the application state, and the card catches up at a later
 * refresh.
 */
#include "Quorvel/Dashboard/GitHubCard.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Dashboard/DashboardCard.h"
#include "Quorvel/Dashboard/GitHubSummary.h"
#include "Quorvel/GitHub/GitHubSignInView.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Shell/AppDelegate.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QPushButton *gitHubCardButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(roleFont(FontRole::callout, button->font()));
    return button;
}

QHBoxLayout *gitHubCardRow(QVBoxLayout *column)
{
    // Made without a parent: addLayout() hands it to the column, which must itself already belong
    // to a widget's layout so that widgets added to the row get a parent.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    column->addLayout(row);
    return row;
}

QLabel *gitHubCardSecondary(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

} // namespace

GitHubCard::GitHubCard(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_body(new QWidget)
    , m_update(new CoalescedUpdate(this, [this] { refresh(); }))
{
    m_frame = new DashboardCard(QStringLiteral("GitHub"), QStringLiteral("arrow.triangle.pull"), m_body, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // As tall as its content at the width it is given: a cap at the preferred height
    // would cut wrapped lines in a narrow column.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Holds a single item, the content widget that rebuild() swaps. It has to be installed before
    // the refresh() at the end, because rebuild() reaches it through m_body->layout().
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);

    ProjectLibrary &library = state.library();
    // With m_update as the context object, these connections end when it is destroyed, so no
    // request reaches a dead updater.
    connect(&library, &ProjectLibrary::projectsChanged, m_update, [this] { m_update->request(); });
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_update, [this] { m_update->request(); });
    connect(&state, &AppState::tabLayoutChanged, m_update, [this] { m_update->request(); });
    connect(&state, &AppState::gitHubChanged, m_update, [this] {
        // The state may now hold another accounts object, or none, so m_accounts is renewed before
        // the redraw that reads it.
        watchAccounts();
        m_update->request();
    });
    // Comes before the first refresh(), which would otherwise find m_accounts null and draw the
    // card as signed out.
    watchAccounts();
    refresh();
}

// Refreshes at once instead of through m_update. Data that leads to the same Content costs only
// the comparison in refresh(), so the page may call this often.
void GitHubCard::setData(const DashboardState &data)
{
    m_data = data;
    refresh();
}

// Looks the project up afresh, so that links and folders changed since construction are seen. When
// the library no longer has the identifier, the copy given to the constructor stands in.
Project GitHubCard::currentProject() const
{
    return m_state.library().project(m_project.id).value_or(m_project);
}

void GitHubCard::watchAccounts()
{
    // Without this, a second call with the same accounts object would leave two connections and
    // request twice per change. On the first call the connection is still empty, and disconnecting
    // it does nothing.
    disconnect(m_loginsConnection);
    m_accounts = m_state.gitHub();
    if (m_accounts)
        m_loginsConnection
            = connect(m_accounts, &GitHubAccounts::loginsChanged, m_update, [this] { m_update->request(); });
}

QList<Project::LinkedRepository> GitHubCard::unlinkedRemotes(const Project &project,
    const QList<ProjectFolder> &usableFolders, const QList<ProjectGit::FolderInspection> &inspections)
{
    // A project with one folder gets its suggestion through remoteRepository in contentFor()
    // instead.
    if (!project.isMultiFolder())
        return {};
    // Lower-cased full names that must not be offered: first the linked ones, then each one added
    // to the result. If "Owner/Tool" is linked, a folder whose remote names "owner/tool" is
    // skipped; if nothing links it and two folders name it, only the earlier folder gets an entry.
    QSet<QString> taken;
    for (const Project::LinkedRepository &linked : project.linkedRepositories())
        taken.insert(linked.repository.fullName().toLower());
    QList<Project::LinkedRepository> result;
    for (const ProjectFolder &folder : usableFolders) {
        if (folder.gitHubRepository)
            continue;
        // Matched by folder identifier, so the inspections may come in another order than the
        // folders or lack some of them. A folder without an inspection is left out.
        const auto inspection = std::find_if(inspections.begin(), inspections.end(),
            [&](const ProjectGit::FolderInspection &each) { return each.folder.id == folder.id; });
        if (inspection == inspections.end())
            continue;
        const GitSnapshot *snapshot = inspection->inspection.snapshot();
        // An inspection without a snapshot suggests nothing, and the folder is passed over just
        // like one whose snapshot names no GitHub repository.
        const std::optional<GitHubRepository> repository
            = snapshot ? snapshot->suggestedGitHubRepository() : std::nullopt;
        if (!repository)
            continue;
        const QString key = repository->fullName().toLower();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        result.append({folder, *repository});
    }
    return result;
}

// Works only from its arguments, so equal input gives equal Content. With at least one link it
// fills the sections, the sign-in flags and showsDetails; with none it fills the remote or the
// nothing-found text. The unlinked remotes are worked out in both cases.
GitHubCard::Content GitHubCard::contentFor(const Project &project, const DashboardState &data,
    const QList<ProjectFolder> &usableFolders, bool signedIn, bool showsGitHubTab, bool signInOffered)
{
    Content content;
    const QList<Project::LinkedRepository> linked = project.linkedRepositories();
    for (const Project::LinkedRepository &pair : linked) {
        // Starts as signed out and stays so unless signedIn is true, even if the page's data still
        // holds activities from before.
        Section section {pair.repository, {}, Section::State::signedOut, {}, std::nullopt};
        if (linked.size() >= 2)
            section.folderName = pair.folder.name;
        if (signedIn) {
            // Three outcomes: no entry under this full name means the result has not come in, an
            // entry with a value is loaded, and an entry with an error is failed. In **result the
            // first star reads the iterator and the second the value inside.
            const auto result = data.gitHubActivities.constFind(pair.repository.fullName());
            if (result == data.gitHubActivities.constEnd()) {
                section.state = Section::State::loading;
            } else if (*result) {
                section.state = Section::State::loaded;
                section.activity = **result;
            } else {
                section.state = Section::State::failed;
                section.error = GitHubAccounts::describe(result->error());
            }
        }
        content.sections.append(section);
    }
    // Must precede the return below, so that a project with one folder linked is still offered the
    // repositories of its other folders.
    content.unlinkedRemotes = unlinkedRemotes(project, usableFolders, data.folderInspections);
    if (!linked.isEmpty()) {
        // While signed out exactly one of these two flags is set, chosen by signInOffered; while
        // signed in neither is.
        content.showsSignIn = !signedIn && signInOffered;
        content.showsNoSignIn = !signedIn && !signInOffered;
        content.showsDetails = showsGitHubTab;
        return content;
    }
    const GitSnapshot *snapshot = data.snapshot();
    // Projects with several folders skip this, since their remotes are listed folder by folder in
    // unlinkedRemotes.
    if (!project.isMultiFolder() && snapshot)
        content.remoteRepository = snapshot->suggestedGitHubRepository();
    if (!content.remoteRepository && content.unlinkedRemotes.isEmpty())
        content.nothingFound = project.isMultiFolder() ? QStringLiteral("No GitHub repository found in these folders.")
                                                       : QStringLiteral("No GitHub repository found for this folder.");
    return content;
}

void GitHubCard::refresh()
{
    const Project project = currentProject();
    // m_accounts is a QPointer, so it turns null if the accounts object is destroyed; that counts
    // as signed out.
    const bool signedIn = m_accounts && m_accounts->isSignedIn();
    // Accounts not read yet (or none at all) may still offer a sign-in.
    const bool signInOffered = !m_accounts || m_accounts->isConfigured();
    Content content = contentFor(project, m_data, m_state.library().usableFolders(project), signedIn,
        m_state.tabLayout().shows(WorkspaceTab::gitHub), signInOffered);
    // Skipping an equal redraw keeps the present widgets, and with them focus and a button being
    // pressed. m_built makes the first call draw without relying on a default Content being
    // different.
    if (m_built && content == m_content)
        return;
    // Stored before rebuild(), which takes no arguments and reads m_content.
    m_content = std::move(content);
    m_built = true;
    rebuild();
}

void GitHubCard::rebuild()
{
    // The content is made afresh in a widget of its own, which replaces the old one whole
    // and shows at once with everything in it.
    auto *content = new QWidget(m_body);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DashboardCard::spacing);

    for (const Section &section : std::as_const(m_content.sections)) {
        auto *block = new QVBoxLayout;
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(6);
        column->addLayout(block);
        QHBoxLayout *header = gitHubCardRow(block);
        QLabel *name = plainLabel(section.repository.fullName(), content);
        name->setFont(roleFont(FontRole::headline, name->font()));
        header->addWidget(name);
        if (!section.folderName.isEmpty()) {
            QLabel *folder = gitHubCardSecondary(isolatedText(section.folderName), content);
            // gitHubCardSecondary() switches wrapping on, but here the label shares one line with
            // the repository name and the button.
            folder->setWordWrap(false);
            applyFont(folder, FontRole::caption);
            header->addWidget(folder);
        }
        header->addStretch(1);
        QPushButton *open = gitHubCardButton(QStringLiteral("Open on GitHub"), content);
        // A copy for the click handler, which runs long after this loop; the section it comes from
        // goes away when m_content is next replaced.
        const GitHubRepository repository = section.repository;
        connect(open, &QPushButton::clicked, this, [this, repository] { m_state.openOnGitHub(repository); });
        header->addWidget(open);

        switch (section.state) {
        // Only the header is drawn. The sign-in text stands once below all the sections instead of
        // being repeated in each.
        case Section::State::signedOut:
            break;
        case Section::State::loading: {
            auto *spinner = new Spinner(content);
            spinner->setDiameter(14);
            block->addWidget(spinner);
            break;
        }
        case Section::State::failed: {
            QHBoxLayout *problem = gitHubCardRow(block);
            auto *symbol = new QLabel(content);
            const QColor orange = namedColor(NamedColor::orange, palette());
            setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
            QLabel *text = plainLabel(section.error, content);
            text->setWordWrap(true);
            applyFont(text, FontRole::caption);
            setTextColor(text, orange);
            problem->addWidget(symbol, 0, Qt::AlignTop);
            problem->addWidget(text, 1);
            QPushButton *retry = gitHubCardButton(QStringLiteral("Try Again"), content);
            // Names no repository: the request is for a new refresh generation as a whole, and the
            // outcome comes back through setData().
            connect(retry, &QPushButton::clicked, this, [this] { m_state.raiseGitHubRefreshGeneration(); });
            block->addWidget(retry, 0, Qt::AlignLeft);
            break;
        }
        case Section::State::loaded:
            // The activity can be dereferenced because contentFor() sets it together with the
            // loaded state. Any new way to reach that state must do the same.
            block->addWidget(new GitHubSummary(*section.activity, content));
            break;
        }
    }

    if (m_content.showsSignIn) {
        column->addWidget(gitHubCardSecondary(
            QStringLiteral("Sign in with GitHub in Settings to see pull requests, issues, and CI."), content));
        auto *settings = new QPushButton(QStringLiteral("Open Settings…"), content);
        settings->setFlat(true);
        settings->setCursor(Qt::PointingHandCursor);
        setTextColor(settings, palette().color(QPalette::Link));
        connect(settings, &QPushButton::clicked, this, &GitHubCard::openSettings);
        column->addWidget(settings, 0, Qt::AlignLeft);
    }
    if (m_content.showsNoSignIn)
        column->addWidget(gitHubCardSecondary(GitHubSignInView::notSetUpText(), content));
    if (m_content.showsDetails) {
        QPushButton *details = gitHubCardButton(QStringLiteral("Details"), content);
        connect(details, &QPushButton::clicked, this, &GitHubCard::showDetails);
        column->addWidget(details, 0, Qt::AlignLeft);
    }

    if (m_content.remoteRepository) {
        const GitHubRepository repository = *m_content.remoteRepository;
        column->addWidget(gitHubCardSecondary(
            QStringLiteral("This folder’s Git remote is ") + repository.fullName() + u'.', content));
        auto *link = new QPushButton(mnemonicSafe(QStringLiteral("Link ") + repository.fullName()), content);
        const QUuid projectID = m_project.id;
        // Passes only the project, not a folder, as remoteRepository is set only for a project
        // with one folder. linkAll() names the folder as well.
        connect(link, &QPushButton::clicked, this,
            [this, repository, projectID] { m_state.library().linkGitHubRepository(repository, projectID); });
        column->addWidget(link, 0, Qt::AlignLeft);
    } else if (!m_content.nothingFound.isEmpty()) {
        column->addWidget(gitHubCardSecondary(m_content.nothingFound, content));
    }

    for (const Project::LinkedRepository &pair : std::as_const(m_content.unlinkedRemotes)) {
        QHBoxLayout *row = gitHubCardRow(column);
        QLabel *text
            = gitHubCardSecondary(isolatedText(pair.folder.name) + QStringLiteral(": ") + pair.repository.fullName(), content);
        row->addWidget(text, 1);
        QPushButton *link = gitHubCardButton(QStringLiteral("Link"), content);
        link->setToolTip(
            QStringLiteral("Found in this folder’s Git remote. Link it to see its pull requests, issues, and CI."));
        link->setAccessibleName(QStringLiteral("Link ") + pair.repository.fullName());
        // The pair is captured by value, since the list it comes from is replaced at the next
        // change of content.
        connect(link, &QPushButton::clicked, this, [this, pair] { linkAll({pair}); });
        row->addWidget(link);
    }
    // With a single entry the row's own button already does the same, so this appears from two on.
    if (m_content.unlinkedRemotes.size() >= 2) {
        QPushButton *all = gitHubCardButton(QStringLiteral("Link All"), content);
        const QList<Project::LinkedRepository> pairs = m_content.unlinkedRemotes;
        connect(all, &QPushButton::clicked, this, [this, pairs] { linkAll(pairs); });
        column->addWidget(all, 0, Qt::AlignLeft);
    }

    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted, the
    // widget first because it is reached through the item. On the first build there is nothing to
    // take.
    if (QLayoutItem *old = m_body->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    m_body->layout()->addWidget(content);
    // A child added to the layout of a visible parent would otherwise appear only once the event
    // loop runs again, leaving the card empty for a moment.
    content->show();
}

// Makes one library call per pair, giving each folder its own repository. The list comes from
// unlinkedRemotes(), so no repository occurs in it twice.
void GitHubCard::linkAll(const QList<Project::LinkedRepository> &pairs)
{
    for (const Project::LinkedRepository &pair : pairs)
        m_state.library().linkGitHubRepository(pair.repository, pair.folder.id, m_project.id);
}

// The tab is chosen first, so that the window opens on the GitHub page. Without a delegate or its
// openSettings callback only that choice is made and no window opens.
void GitHubCard::openSettings()
{
    m_state.setSettingsTab(SettingsTab::gitHub);
    if (AppDelegate *delegate = AppDelegate::shared(); delegate && delegate->openSettings)
        delegate->openSettings();
}

// The section is set before the tab is shown, so that the tab comes up on the activity.
void GitHubCard::showDetails()
{
    m_state.setGitSection(GitSection::activity);
    m_state.showTab(WorkspaceTab::gitHub);
}

} // namespace quorvel
