/*
 * Lays out one repository's GitHub activity as a column of framed sections. The constructor picks
 * one of three contents, loading, problem or activity, and each is built through addSection(),
 * which returns the layout the caller fills. The content is built once; afterwards setLoading()
 * switches the footer's spinner and button. Nothing here fetches data: "Refresh" and "Try Again"
 * raise the refresh generation in the AppState. The static methods make the texts from their
 * arguments alone.
 */
#include "Quorvel/GitHub/RepositoryActivitySections.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/GitHub/ActivityRows.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/Text/Formatting.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorvel {

namespace {

using ActivitySectionsItem = GitHubActivity::Item;
using ActivitySectionsItems = GitHubActivity::Part<QList<GitHubActivity::Item>>;

// GitHub is asked for this many open items per list.
constexpr qsizetype repositoryActivityPageSize = 30;

} // namespace

// With the name "api" the text "Open issues" becomes "api: Open issues"; without a name it stays
// as it is.
QString RepositoryActivitySections::title(const std::optional<QString> &name, const QString &text)
{
    return name ? *name + QStringLiteral(": ") + text : text;
}

// A full page means there may be more items than were fetched, so the header says which ones these
// are: 29 items leave the title plain, 30 add the suffix. A part that lacks permission holds no
// list and keeps the plain title. The 30 in the text is written out and must change together with
// repositoryActivityPageSize.
QString RepositoryActivitySections::itemsHeader(const QString &title, const ActivitySectionsItems &part)
{
    const QList<ActivitySectionsItem> *items = std::get_if<QList<ActivitySectionsItem>>(&part);
    if (items && items->size() >= repositoryActivityPageSize)
        return title + QStringLiteral(" (30 most recently updated)");
    return title;
}

// The number always comes first and missing facts are left out with their separator: number 12,
// author "octo", no update time and a draft give "#12 · octo · draft".
QString RepositoryActivitySections::itemDetails(
    const ActivitySectionsItem &item, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    QStringList parts {u'#' + QString::number(item.number)};
    if (!item.author.isEmpty())
        parts.append(item.author);
    if (item.updatedAt)
        parts.append(QStringLiteral("updated ") + relativeDate(*item.updatedAt, now, zone, locale));
    if (item.isDraft)
        parts.append(QStringLiteral("draft"));
    return parts.join(QStringLiteral(" · "));
}

// Names the account only when there is a choice of accounts: one login gives an empty text, two
// logins and the account "octo" give " as @octo". The leading blank matters, since footerText()
// joins the text straight onto "GitHub".
QString RepositoryActivitySections::viaAccount(const QStringList &logins, const std::optional<QString> &account)
{
    if (logins.size() < 2 || !account || account->isEmpty())
        return QString();
    return QStringLiteral(" as @") + *account;
}

// An empty via ends the line in "from GitHub. Read-only."; " as @octo" makes it "from GitHub as
// @octo. Read-only."
QString RepositoryActivitySections::footerText(
    const QDateTime &loadedAt, const QString &via, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("Updated ") + shortTime(loadedAt, zone, locale) + QStringLiteral(" from GitHub") + via
        + QStringLiteral(". Read-only.");
}

RepositoryActivitySections::RepositoryActivitySections(AppState &state, const Project &project,
    const GitHubRepository &repository, const std::optional<QString> &name, const std::optional<Result> &activity,
    bool isLoading, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_repository(repository)
    , m_name(name)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // Two layers are opened in turn: the optional is empty as long as there is no result, and the
    // result holds either an activity or an error. An earlier result can be shown while isLoading
    // is true.
    if (!activity)
        addLoading();
    else if (!*activity)
        addProblem(activity->error());
    else
        addActivity(**activity);
    // Has to come after the content, because addActivity() creates the spinner and the button that
    // this switches.
    setLoading(isLoading);
}

// The spinner and the button belong to the footer, which only addActivity() builds; the null
// checks cover the loading and problem contents. Disabling the button keeps the user from asking
// again while a load is running.
void RepositoryActivitySections::setLoading(bool isLoading)
{
    if (m_footerSpinner)
        m_footerSpinner->setVisible(isLoading);
    if (m_refresh)
        m_refresh->setEnabled(!isLoading);
}

QStringList RepositoryActivitySections::headers() const
{
    return m_headers;
}

// Adds an optional header and a frame to the column and returns the layout inside the frame.
// Widgets the callers create with this object as parent move to the frame once they are added to
// that layout.
QVBoxLayout *RepositoryActivitySections::addSection(const QString &header)
{
    if (!header.isEmpty()) {
        QLabel *label = plainLabel(header, this);
        label->setObjectName(QStringLiteral("sectionHeader"));
        QFont font = roleFont(FontRole::subheadline, label->font());
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        makeSecondary(label);
        label->setWordWrap(true);
        label->setContentsMargins(4, 8, 4, 0);
        m_layout->addWidget(label);
        // Kept in display order for headers(); the footer passes an empty header and leaves no
        // entry.
        m_headers.append(header);
    }
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setBackgroundRole(QPalette::Base);
    // Without the fill the frame would show its parent's background instead of the Base colour.
    frame->setAutoFillBackground(true);
    auto *content = new QVBoxLayout(frame);
    content->setContentsMargins(6, 6, 6, 6);
    content->setSpacing(2);
    m_layout->addWidget(frame);
    return content;
}

QLabel *RepositoryActivitySections::secondaryText(const QString &text)
{
    QLabel *label = plainLabel(text, this);
    makeSecondary(label);
    label->setWordWrap(true);
    label->setContentsMargins(6, 4, 6, 4);
    return label;
}

void RepositoryActivitySections::addLoading()
{
    QVBoxLayout *section = addSection(title(m_name, QStringLiteral("Loading")));
    section->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
}

void RepositoryActivitySections::addProblem(const GitHubError &error)
{
    QVBoxLayout *section = addSection(title(m_name, QStringLiteral("Problem")));
    const QColor orange = namedColor(NamedColor::orange, palette());
    auto *line = new QHBoxLayout;
    auto *symbol = new QLabel(this);
    setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
    symbol->setAlignment(Qt::AlignTop);
    line->addWidget(symbol, 0, Qt::AlignTop);
    QLabel *text = plainLabel(GitHubAccounts::describe(error), this);
    text->setObjectName(QStringLiteral("problem"));
    text->setWordWrap(true);
    // Lets the user copy the message.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(text, orange);
    line->addWidget(text, 1);
    section->addLayout(line);
    auto *retry = new QPushButton(QStringLiteral("Try Again"), this);
    section->addWidget(retry, 0, Qt::AlignLeft);
    // Asks for a new load in the same way as "Refresh" in the footer; this widget keeps showing
    // the problem.
    connect(retry, &QPushButton::clicked, this, [this] { m_state.raiseGitHubRefreshGeneration(); });
}

// The run, the pull requests and the issues each carry their own permission state, so one missing
// permission replaces one section and leaves the others filled.
void RepositoryActivitySections::addActivity(const GitHubActivity &activity)
{
    QVBoxLayout *run = addSection(title(m_name, QStringLiteral("Latest CI run")));
    // Three outcomes: permission missing, permission but no run yet, or a run. The permission has
    // to be tested first, because std::get throws when the variant holds the other alternative.
    if (const auto *needs = std::get_if<GitHubActivity::NeedsPermission>(&activity.latestRun))
        run->addWidget(new PermissionNeeded(m_state, needs->name, this));
    else if (const auto &latest = std::get<std::optional<GitHubActivity::WorkflowRun>>(activity.latestRun); !latest)
        run->addWidget(secondaryText(QStringLiteral("No GitHub Actions runs yet.")));
    else
        run->addWidget(new RunRow(m_state, *latest, this));

    // Pull requests hand m_repository on to their rows as reviewIn; the issues below pass nullopt.
    itemsSection(title(m_name, QStringLiteral("Open pull requests")), activity.pullRequests,
        QStringLiteral("No open pull requests."), QStringLiteral("arrow.triangle.pull"), m_repository);
    itemsSection(title(m_name, QStringLiteral("Open issues")), activity.issues, QStringLiteral("No open issues."),
        QStringLiteral("smallcircle.filled.circle"), std::nullopt);

    // An empty header gives a frame without a label above it.
    QVBoxLayout *footer = addSection(QString());
    auto *line = new QHBoxLayout;
    QLabel *text
        = plainLabel(footerText(activity.loadedAt, viaAccount(m_repository), QTimeZone::systemTimeZone()), this);
    text->setObjectName(QStringLiteral("footer"));
    applyFont(text, FontRole::caption);
    makeSecondary(text);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    // Spinner and button are kept in members so that setLoading() can reach them later.
    m_footerSpinner = new Spinner(this);
    m_footerSpinner->setDiameter(14);
    line->addWidget(m_footerSpinner);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    line->addWidget(m_refresh);
    auto *open = new QPushButton(QStringLiteral("Open on GitHub"), this);
    line->addWidget(open);
    footer->addLayout(line);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_state.raiseGitHubRefreshGeneration(); });
    connect(open, &QPushButton::clicked, this, [this] { m_state.openOnGitHub(m_repository); });
}

// Shows one of three things: the missing permission, the sentence for an empty list, or a row per
// item in the order of the list. The permission case returns before std::get, which would throw on
// it.
void RepositoryActivitySections::itemsSection(const QString &header, const ActivitySectionsItems &part,
    const QString &empty, const QString &icon, const std::optional<GitHubRepository> &reviewIn)
{
    QVBoxLayout *section = addSection(itemsHeader(header, part));
    if (const auto *needs = std::get_if<GitHubActivity::NeedsPermission>(&part)) {
        section->addWidget(new PermissionNeeded(m_state, needs->name, this));
        return;
    }
    const QList<ActivitySectionsItem> &items = std::get<QList<ActivitySectionsItem>>(part);
    if (items.isEmpty()) {
        section->addWidget(secondaryText(empty));
        return;
    }
    for (const ActivitySectionsItem &item : items)
        section->addWidget(new ActivityItemRow(m_state, m_project, item, icon, reviewIn, this));
}

// Looks up the logins and the account for the static overload; while the state has no accounts the
// footer names none.
QString RepositoryActivitySections::viaAccount(const GitHubRepository &repository) const
{
    const GitHubAccounts *accounts = m_state.gitHub();
    if (!accounts)
        return QString();
    return viaAccount(accounts->logins(), accounts->account(repository));
}

} // namespace quorvel
