/*
 * Shows the repositories the signed-in accounts can see, with a filter, a refresh button, status
 * lines and the time of the last load. refreshRows() filters and groups the accounts' list, hands
 * it to the model, fits the list's height and ends with refresh(), which updates the labels and
 * controls around it. refresh() counts the model's rows, so the model has to be reset first. A
 * change of the loading state alone goes straight to refresh(). Loads are started by showing the
 * section, by a login change while it is visible, or by the button.
 */
#include "Quorvel/GitHub/GitHubRepositoriesSection.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/RepositoryProjects.h"
#include "Quorvel/GitHub/RepositoryRow.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringMatcher>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// The most the list grows before it scrolls.
constexpr int repositoriesSectionListHeight = 480;
// The age limit handed to the accounts when the section is shown, or when the logins change while
// it is visible.
constexpr double repositoriesSectionMaxAge = 600;

} // namespace

// m_projects and m_list have to be initialised before m_rows, which is built from them. No load is
// started here; that waits for showEvent().
GitHubRepositoriesSection::GitHubRepositoriesSection(AppState &state, GitHubAccounts &accounts, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_accounts(&accounts)
    , m_projects(new RepositoryProjects(state.library(), this))
    , m_header(new QLabel(this))
    , m_spinner(new Spinner(this))
    , m_refresh(new QPushButton(QStringLiteral("Refresh"), this))
    , m_filter(new QLineEdit(this))
    , m_status(new QLabel(this))
    , m_hint(new QLabel(this))
    , m_list(new QListView(this))
    , m_model(new RepositoryListModel(this))
    , m_rows(new RepositoryRow(state, *m_projects, m_list))
    , m_footer(new QLabel(this))
{
    setObjectName(QStringLiteral("gitHubRepositoriesSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The header row stands apart so that a settings page can show it as its section's
    // title; it stays the section's child until then.
    m_headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(m_headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    m_header->setParent(m_headerRow);
    m_spinner->setParent(m_headerRow);
    m_refresh->setParent(m_headerRow);
    applyFont(m_header, FontRole::headline);
    m_header->setObjectName(QStringLiteral("repositoriesHeader"));
    header->addWidget(m_header);
    header->addStretch();
    m_spinner->setDiameter(14);
    header->addWidget(m_spinner);
    m_refresh->setObjectName(QStringLiteral("refreshRepositories"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_accounts)
            m_accounts->loadRepositories();
    });
    header->addWidget(m_refresh);
    column->addWidget(m_headerRow);

    m_filter->setObjectName(QStringLiteral("repositoriesFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter repositories"));
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, this, &GitHubRepositoriesSection::refreshRows);
    column->addWidget(m_filter);

    m_status->setObjectName(QStringLiteral("repositoriesStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_hint->setObjectName(QStringLiteral("repositoriesHint"));
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    makeSecondary(m_hint);
    column->addWidget(m_hint);

    m_list->setObjectName(QStringLiteral("repositoriesList"));
    m_list->setAccessibleName(QStringLiteral("Repositories"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_rows);
    // Sends mouse moves to the list even while no button is pressed, which hover effects in the
    // rows depend on.
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lays out 200 rows at a time and returns to the event loop in between, so that a long list
    // does not block the window.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    m_list->viewport()->setAutoFillBackground(false);
    // Two filters are needed: the width the rows have is the viewport's and its resizes arrive
    // there, while key presses go to the list that has the focus.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    column->addWidget(m_list);

    m_footer->setObjectName(QStringLiteral("repositoriesFooter"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setWordWrap(true);
    applyFont(m_footer, FontRole::caption);
    makeSecondary(m_footer);
    column->addWidget(m_footer);
    column->addStretch();

    connect(&accounts, &GitHubAccounts::repositoriesChanged, this, &GitHubRepositoriesSection::refreshRows);
    connect(&accounts, &GitHubAccounts::isLoadingRepositoriesChanged, this, &GitHubRepositoriesSection::refresh);
    // The accounts tell which account listed each repository only once the load's time is set.
    connect(&accounts, &GitHubAccounts::repositoriesLoadedAtChanged, this, &GitHubRepositoriesSection::refreshRows);
    // The groups depend on the logins, so the rows are built again even while hidden. A hidden
    // section does not load; its next showEvent() does that.
    connect(&accounts, &GitHubAccounts::loginsChanged, this, [this] {
        refreshRows();
        if (isVisible())
            loadIfStale();
    });
    // A link made anywhere shows at once.
    connect(m_projects, &RepositoryProjects::changed, this, [this] {
        m_model->relayout();
        m_list->viewport()->update();
    });
    // Shows what the accounts already hold, without waiting for a load.
    refreshRows();
}

GitHubRepositoriesSection::~GitHubRepositoriesSection() = default;

// Returns positions in the repositories, in their order, rather than copies. A search matches
// anywhere in the full name or the summary, whatever the case: "quo" finds o/Quorvel. A search of
// spaces only becomes empty and keeps every repository.
QList<qsizetype> GitHubRepositoriesSection::filtered(
    const QList<GitHubRemoteRepository> &repositories, const QString &search)
{
    const QString query = trimmedBy(search, isSpaceOrTab);
    const QStringMatcher matcher(query, Qt::CaseInsensitive);
    QList<qsizetype> shown;
    shown.reserve(repositories.size());
    for (qsizetype index = 0; index < repositories.size(); ++index) {
        const GitHubRemoteRepository &remote = repositories[index];
        if (query.isEmpty() || matcher.indexIn(remote.repository.fullName()) >= 0
            || matcher.indexIn(remote.summary) >= 0)
            shown.append(index);
    }
    // An empty list holds no buffer: Qt compares empty lists of numbers by their buffers.
    if (shown.isEmpty())
        return {};
    return shown;
}

// Turns the filtered positions into list rows. An entry with an index of 0 or more is a
// repository; -1 marks a heading that carries the account's name. With fewer than two logins the
// rows stay flat, without headings.
QList<RepositoryListModel::Entry> GitHubRepositoriesSection::entries(const QList<GitHubRemoteRepository> &repositories,
    const QList<qsizetype> &shown, const QStringList &logins,
    const std::function<std::optional<QString>(const GitHubRepository &)> &accountOf)
{
    QList<RepositoryListModel::Entry> rows;
    if (logins.size() < 2) {
        rows.reserve(shown.size());
        for (const qsizetype index : shown)
            rows.append({QString(), index});
        return rows;
    }
    // For logins ann and bob, with repositories 0 and 2 listed by ann and 1 by no account, the
    // rows are "@ann", 0, 2. Repository 1 is left out, and bob gets no heading because his group
    // is empty.
    QHash<QString, QList<qsizetype>> byLogin;
    for (const qsizetype index : shown) {
        if (const std::optional<QString> login = accountOf(repositories[index].repository))
            byLogin[*login].append(index);
    }
    // Going through the logins gives the groups a steady order, which the hash would not.
    for (const QString &login : logins) {
        const QList<qsizetype> mine = byLogin.value(login);
        if (mine.isEmpty())
            continue;
        rows.append({QLatin1Char('@') + login, -1});
        for (const qsizetype index : mine)
            rows.append({QString(), index});
    }
    return rows;
}

// count is the number of repositories before filtering, shown the number after it. With 12
// repositories and none shown the answer is "No matches."; with some shown there is no line, even
// during a reload. Only an empty list tells loading from having nothing, and only the latter gives
// two lines. refresh() tells the cases apart by the number of lines.
QStringList GitHubRepositoriesSection::statusLines(qsizetype count, qsizetype shown, bool isLoading)
{
    if (count > 0)
        return shown == 0 ? QStringList {QStringLiteral("No matches.")} : QStringList();
    if (isLoading)
        return {QStringLiteral("Loading repositories…")};
    return {QStringLiteral("Quorvel can’t see any repositories yet."),
        QStringLiteral("Click Choose Repositories… above to pick them on GitHub, then come back and click Refresh.")};
}

QString GitHubRepositoriesSection::footer(const QDateTime &loadedAt, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("Updated ") + shortTime(loadedAt, zone, locale)
        + QStringLiteral(". Read-only — Quorvel never changes your repositories. You can also link a repository "
                         "from a project’s Details › Git.");
}

void GitHubRepositoriesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadIfStale();
}

bool GitHubRepositoriesSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize) {
        // Rows wrap their descriptions to the width: measure them again when it changes.
        if (m_list->viewport()->width() != m_viewportWidth) {
            // Stored before fitList() runs, because that sets the list's height and so may resize
            // the viewport again. The nested event then finds the width unchanged and stops here.
            m_viewportWidth = m_list->viewport()->width();
            m_model->relayout();
            fitList();
        }
    }
    // Return, Enter and Space work the link control of the current row, so the list can be used
    // without a mouse. Returning true keeps the key from the list itself; without a current row
    // the key takes its normal way.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        if (current.isValid()
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            m_rows->pressLinkControl(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GitHubRepositoriesSection::loadIfStale()
{
    // The load belongs to the accounts: it runs on when the section goes.
    if (m_accounts)
        m_accounts->loadRepositoriesIfStale(repositoriesSectionMaxAge);
}

// Updates what surrounds the list and leaves the rows alone, so it is enough for a change of the
// loading state.
void GitHubRepositoriesSection::refresh()
{
    if (!m_accounts)
        return;
    const QList<GitHubRemoteRepository> &repositories = m_accounts->repositories();
    const bool loading = m_accounts->isLoadingRepositories();
    m_header->setText(QStringLiteral("Repositories (%1)").arg(repositories.size()));
    m_spinner->setVisible(loading);
    m_refresh->setEnabled(!loading);
    // The filter appears from nine repositories on. refreshRows() uses the same limit, and the two
    // have to change together.
    m_filter->setVisible(repositories.size() >= 9);

    // Account headings have the index -1 and are not counted: "@ann", 0, 2 counts as two.
    const qsizetype shown = std::count_if(
        m_model->entries().cbegin(), m_model->entries().cend(), [](const auto &entry) { return entry.index >= 0; });
    const QStringList lines = statusLines(repositories.size(), shown, loading);
    m_status->setVisible(!lines.isEmpty());
    // value() gives an empty string for a missing line, so zero, one or two lines need no separate
    // cases here.
    m_status->setText(lines.value(0));
    // A single line is a passing note in the secondary colour. With two lines the first is the
    // main message in the normal text colour, and the second becomes the hint below it.
    setTextColor(m_status, lines.size() == 1 ? secondaryTextColor(palette()) : palette().color(QPalette::WindowText));
    m_hint->setVisible(lines.size() > 1);
    m_hint->setText(lines.value(1));

    // Until a load has set its time there is nothing to report, and the footer stays hidden.
    if (const std::optional<QDateTime> &loadedAt = m_accounts->repositoriesLoadedAt()) {
        m_footer->setText(footer(*loadedAt, QTimeZone::systemTimeZone()));
        m_footer->show();
    } else {
        m_footer->hide();
    }
}

// Rebuilds the rows after a change to the repositories, the logins, the load time or the filter
// text.
void GitHubRepositoriesSection::refreshRows()
{
    if (!m_accounts)
        return;
    const QList<GitHubRemoteRepository> &repositories = m_accounts->repositories();
    // Below nine repositories the filter is hidden, so its text is ignored; otherwise text left in
    // it could hide rows while the user has no field to clear.
    const QList<qsizetype> shown = filtered(repositories, repositories.size() < 9 ? QString() : m_filter->text());
    GitHubAccounts *accounts = m_accounts;
    // The repositories and the entries go in together because the entries' indexes point into
    // exactly this list.
    m_model->reset(repositories,
        entries(repositories, shown, accounts->logins(),
            [accounts](const GitHubRepository &repository) { return accounts->account(repository); }));
    m_list->setVisible(m_model->rowCount() > 0);
    fitList();
    refresh();
}

void GitHubRepositoriesSection::fitList()
{
    // As tall as the rows, up to a limit.
    int height = 0;
    const int rows = m_model->rowCount();
    QStyleOptionViewItem option;
    // Stops measuring once the limit is reached, so a list of thousands costs no more than the
    // rows that fit. Three rows of 60 give 180; with rows of 100 the fifth brings the sum to 500,
    // which is cut to 480 below, and the list scrolls.
    for (int row = 0; row < rows && height < repositoriesSectionListHeight; ++row)
        height += m_rows->sizeHint(option, m_model->index(row)).height();
    m_list->setFixedHeight(std::min(height + 2 * m_list->frameWidth(), repositoriesSectionListHeight));
}

} // namespace quorvel
