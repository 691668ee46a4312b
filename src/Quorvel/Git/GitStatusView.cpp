/*
 * Reads the Git status of a project's folder in the background and shows it as a small grid, an
 * error or a hint. Every reason to read again goes through updateKey(), which builds a RefreshKey
 * from the folder path, its usability, the app's refresh generation and the count of manual
 * refreshes, and asks m_load for a fresh load when that key changes. An answer reaches store(),
 * which rebuilds the content widget and passes the detected repository to the link row.
 * showState() then derives what is visible from m_usable, m_inspection and m_isLoading, so a
 * change to one of these has to be followed by a call to it.
 */
#include "Quorvel/Git/GitStatusView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/GitHubLinkRow.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

// The answer of one load. An empty one makes the receiving step skip store(), so the last
// inspection and its time stay as they were.
struct GitStatusView::Loaded {
    // None for a load that had nothing to read (the folder could not be used).
    std::optional<GitInspection> inspection;
};

namespace {

QLabel *gitStatusSecondary(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    makeSecondary(label);
    return label;
}

QLabel *gitStatusCaption(const QString &text, QWidget *parent)
{
    QLabel *label = gitStatusSecondary(text, parent);
    applyFont(label, FontRole::caption);
    return label;
}

QFont gitStatusMonospaced(FontRole role)
{
    return roleFont(role, QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

} // namespace

// Cleaning the path makes spellings of one folder compare equal: “/work/app/” and “/work//app”
// both become “/work/app”, so such a change starts no new load. An empty path stays empty.
GitStatusView::RefreshKey GitStatusView::RefreshKey::make(
    const QString &folderPath, bool usable, qint64 generation, int manual)
{
    return {folderPath.isEmpty() ? QString() : QDir::cleanPath(folderPath), usable, generation, manual};
}

GitStatusView::GitStatusView(AppState &state, const Project &project, bool folderIsUsable, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_usable(folderIsUsable)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);

    m_waiting = gitStatusSecondary(QStringLiteral("Git status will appear once the project folder is found."), this);
    m_waiting->setWordWrap(true);
    m_layout->addWidget(m_waiting);

    m_firstLoad = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_firstLoad);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *spinner = new Spinner(m_firstLoad);
        spinner->setDiameter(14);
        row->addWidget(spinner);
        row->addWidget(gitStatusSecondary(QStringLiteral("Reading Git status…"), m_firstLoad), 1);
    }
    m_layout->addWidget(m_firstLoad);

    // Starts with nothing detected; store() supplies the repository once a snapshot has been read.
    m_linkRow = new GitHubLinkRow(state, project, std::nullopt, this);
    m_layout->addWidget(m_linkRow);

    m_footer = new QWidget(this);
    {
        auto *row = new QHBoxLayout(m_footer);
        row->setContentsMargins(0, 0, 0, 0);
        m_footerText = gitStatusCaption(QString(), m_footer);
        m_footerText->setWordWrap(true);
        row->addWidget(m_footerText, 1);
        m_footerSpinner = new Spinner(m_footer);
        m_footerSpinner->setDiameter(12);
        row->addWidget(m_footerSpinner);
        m_refresh = new QPushButton(QStringLiteral("Refresh"), m_footer);
        row->addWidget(m_refresh);
    }
    m_layout->addWidget(m_footer);
    m_layout->addStretch();

    const AsyncGit git(state.git());
    // The first function starts a load, the second receives its answer. Both touch the widgets
    // made above, so the loader is created after them.
    m_load = new LoadCoalescer<Loaded>(
        [this, git] {
            // The key is read when the load starts, not when it was requested, so it is the newest
            // one.
            const RefreshKey key = m_key;
            // An unusable folder still completes a load, an empty one, without running Git or
            // turning on the loading state.
            if (!key.usable)
                return QtFuture::makeReadyFuture(Loaded {});
            m_isLoading = true;
            showState();
            // With Launch::Sync the continuation may run on the thread that finishes the
            // inspection. It only wraps the value and touches no member or widget, and has to stay
            // that way.
            return git.inspect(key.path).then(
                QtFuture::Launch::Sync, [](const GitInspection &inspection) { return Loaded {inspection}; });
        },
        [this](const Loaded &loaded) {
            if (loaded.inspection)
                store(*loaded.inspection);
        },
        this);

    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // The count is part of the key, so a click gives a new key, and thus a new load, even when
        // folder and generation are unchanged.
        ++m_manualRefreshes;
        updateKey();
    });
    m_update = new CoalescedUpdate(this, [this] { followLibrary(); });
    // Library changes go through m_update and reach followLibrary() from there; flush() is the way
    // to push a waiting one through.
    connect(&state.library(), &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::refreshGenerationChanged, this, [this] { updateKey(); });
    // Comes last because it can start the first load, and that calls showState(), which uses the
    // widgets created above.
    updateKey();
}

GitStatusView::~GitStatusView() = default;

void GitStatusView::setFolderIsUsable(bool usable)
{
    if (usable == m_usable)
        return;
    m_usable = usable;
    updateKey();
}

void GitStatusView::flush()
{
    m_update->flush();
}

void GitStatusView::followLibrary()
{
    // A project that has left the library keeps its last copy, and no load is started for it.
    if (const auto project = m_state.library().project(m_project.id)) {
        m_project = *project;
        updateKey();
    }
}

void GitStatusView::updateKey()
{
    const RefreshKey key
        = RefreshKey::make(m_project.folderPath, m_usable, m_state.refreshGeneration(), m_manualRefreshes);
    // The first call must load even if its key equals the default m_key, as it could for an
    // unusable folder with no path and zero counts. m_requested tells that call from the later
    // ones.
    if (m_requested && key == m_key)
        return;
    m_requested = true;
    // Set before the request, since the loader takes its path and usability from m_key.
    m_key = key;
    // Whatever runs now was asked for another key: its answer is dropped.
    m_load->requestFresh();
    // Needed besides the call in the loader, which is skipped for an unusable folder.
    showState();
}

// Takes over a finished inspection, whether it holds a snapshot, an error or neither. The content
// is built anew each time rather than updated in place.
void GitStatusView::store(const GitInspection &inspection)
{
    m_inspection = inspection;
    m_checkedAt = QDateTime::currentDateTime();
    m_isLoading = false;
    // Deleting the widget also takes its item out of the layout; on the first result the pointer
    // is null and nothing happens. The link row's index is therefore looked up afterwards, which
    // puts the new content directly above it.
    delete m_content;
    m_content = content(inspection);
    m_layout->insertWidget(m_layout->indexOf(m_linkRow), m_content);
    const GitSnapshot *snapshot = inspection.snapshot();
    // Without a snapshot the row is told that nothing is detected, which drops a note left from an
    // earlier result.
    m_linkRow->setDetected(snapshot ? snapshot->suggestedGitHubRepository() : std::nullopt);
    showState();
}

// Derives all visibility from the current state, so it can be called at any time and repeatedly.
// An unusable folder shows the waiting text and the link row; a usable one without a result shows
// only the first-load line; with a result it shows content, link row and footer. During a reload
// the earlier result stays on screen.
void GitStatusView::showState()
{
    const bool hasResult = m_inspection.has_value();
    m_waiting->setVisible(!m_usable);
    m_firstLoad->setVisible(m_usable && !hasResult);
    if (m_content)
        m_content->setVisible(m_usable && hasResult);
    m_linkRow->setVisible(!m_usable || hasResult);
    // An unusable folder hides the last inspection but does not discard it. When the folder
    // becomes usable again, the next branch restores the detected repository from it, before the
    // new load has finished.
    if (!m_usable)
        m_linkRow->setDetected(std::nullopt);
    else if (const GitSnapshot *snapshot = hasResult ? m_inspection->snapshot() : nullptr)
        m_linkRow->setDetected(snapshot->suggestedGitHubRepository());
    m_footer->setVisible(m_usable && hasResult);
    if (hasResult)
        m_footerText->setText(footerText(m_checkedAt, QTimeZone::systemTimeZone(), nullptr));
    // The first load has its own spinner, and the footer around this one is hidden until there is
    // a result.
    m_footerSpinner->setVisible(m_isLoading);
    m_refresh->setEnabled(!m_isLoading);
}

// Chooses by what the inspection holds: a snapshot, else an error, else neither, which means the
// folder is no repository. The returned widget belongs to the view but is in no layout and not yet
// shown; the caller inserts it and makes it visible.
QWidget *GitStatusView::content(const GitInspection &inspection)
{
    if (const GitSnapshot *snapshot = inspection.snapshot())
        return repository(*snapshot);
    if (const GitInspectionError *error = inspection.error())
        return failure(*error);
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(QStringLiteral("This folder isn’t a Git repository."), box));
    QLabel *advice = gitStatusSecondary(QStringLiteral("Branch and change information will appear here after you run "
                                                       "“git init” or clone a repository into this folder."),
        box);
    advice->setWordWrap(true);
    column->addWidget(advice);
    return box;
}

QWidget *GitStatusView::failure(const GitInspectionError &error)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QColor orange = namedColor(NamedColor::orange, palette());
    auto *line = new QHBoxLayout;
    auto *symbol = new QLabel(box);
    setSymbolPixmap(symbol, QStringLiteral("exclamationmark.triangle.fill"), orange);
    // Keeps the symbol beside the first line when the message wraps.
    line->addWidget(symbol, 0, Qt::AlignTop);
    // Git's own words come after ours: plain text.
    QLabel *message = plainLabel(error.message(), box);
    message->setObjectName(QStringLiteral("errorMessage"));
    message->setWordWrap(true);
    setTextColor(message, orange);
    line->addWidget(message, 1);
    column->addLayout(line);
    QLabel *advice = gitStatusSecondary(error.recoverySuggestion(), box);
    advice->setObjectName(QStringLiteral("errorAdvice"));
    advice->setWordWrap(true);
    advice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(advice);
    return box;
}

// Builds the widget for one snapshot. Nothing in it follows later changes: a new result or palette
// replaces it whole, so state that must outlive it, such as m_filesOpen, is kept in the view.
QWidget *GitStatusView::repository(const GitSnapshot &snapshot)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    const auto addRow = [&](const QString &title, QWidget *value) {
        // rowCount() grows with each row added, so rows appear in the order of the calls and a
        // skipped one leaves no gap.
        const int row = grid->rowCount();
        QLabel *label = plainLabel(title, box);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignRight | Qt::AlignTop);
        // Replaces any object name the value had, so a name set before addRow() is lost.
        value->setObjectName(title);
    };

    QLabel *branch = plainLabel(branchDescription(snapshot), box);
    // Only a real branch name is set in the fixed font and made selectable; “Detached HEAD” is a
    // description.
    if (snapshot.branch) {
        branch->setFont(gitStatusMonospaced(FontRole::body));
        branch->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    addRow(QStringLiteral("Branch"), branch);
    addRow(QStringLiteral("Remote"), plainLabel(upstreamDescription(snapshot), box));
    QLabel *workingTree = plainLabel(workingTreeDescription(snapshot), box);
    if (snapshot.conflictCount > 0)
        setTextColor(workingTree, namedColor(NamedColor::orange, palette()));
    addRow(QStringLiteral("Working tree"), workingTree);

    // A snapshot with a head commit but no commit details gets no row here; “No commits yet”
    // appears only when the head commit is missing too.
    if (snapshot.lastCommit) {
        auto *lastCommit = new QWidget(box);
        auto *lines = new QVBoxLayout(lastCommit);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel *subject = plainLabel(snapshot.lastCommit->subject, lastCommit);
        subject->setObjectName(QStringLiteral("subject"));
        subject->setWordWrap(true);
        subject->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Caps a long subject at two lines and cuts off the rest: a line spacing of 16 px gives at
        // most 32 px.
        subject->setMaximumHeight(subject->fontMetrics().lineSpacing() * 2);
        lines->addWidget(subject, 0, Qt::AlignRight);
        QLabel *caption = gitStatusCaption(
            lastCommitCaption(*snapshot.lastCommit, QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), nullptr),
            lastCommit);
        caption->setObjectName(QStringLiteral("caption"));
        lines->addWidget(caption, 0, Qt::AlignRight);
        addRow(QStringLiteral("Last commit"), lastCommit);
    } else if (!snapshot.headCommit) {
        addRow(QStringLiteral("Last commit"), gitStatusSecondary(QStringLiteral("No commits yet"), box));
    }

    if (!snapshot.changedFiles.isEmpty()) {
        const qsizetype count = snapshot.changedFiles.size();
        auto *disclosure = new QToolButton(box);
        disclosure->setObjectName(QStringLiteral("changedFiles"));
        disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure->setAutoRaise(true);
        disclosure->setCheckable(true);
        // Restores what the user last chose, so a refresh does not fold the list. It is set before
        // the connection below and so does not trigger it.
        disclosure->setChecked(m_filesOpen);
        disclosure->setArrowType(m_filesOpen ? Qt::DownArrow : Qt::RightArrow);
        disclosure->setText(QStringLiteral("Changed files (%1)").arg(count));
        column->addWidget(disclosure, 0, Qt::AlignLeft);
        auto *files = new QWidget(box);
        files->setObjectName(QStringLiteral("changedFileRows"));
        auto *rows = new QVBoxLayout(files);
        rows->setContentsMargins(20, 0, 0, 0);
        rows->setSpacing(3);
        const QFont pathFont = gitStatusMonospaced(FontRole::callout);
        // Limits the widgets made for a large change set, while the title above gives the full
        // count. If shownFileCount were 50, 63 files would give 50 rows and a line saying “and 13
        // more”.
        for (qsizetype index = 0; index < std::min(count, shownFileCount); ++index) {
            const GitChangedFile &file = snapshot.changedFiles[index];
            auto *row = new QHBoxLayout;
            auto *path = new ElidedLabel(Qt::ElideMiddle, files);
            path->setObjectName(QStringLiteral("changedFilePath"));
            path->setFont(pathFont);
            path->setFullText(file.path);
            row->addWidget(path, 1);
            QLabel *label = gitStatusCaption(file.label(), files);
            label->setObjectName(QStringLiteral("changedFileLabel"));
            row->addWidget(label);
            rows->addLayout(row);
        }
        if (count > shownFileCount) {
            QLabel *more = gitStatusCaption(moreFilesText(count), files);
            more->setObjectName(QStringLiteral("moreFiles"));
            more->setWordWrap(true);
            rows->addWidget(more);
        }
        files->setVisible(m_filesOpen);
        column->addWidget(files);
        // With `files` as the context the connection ends when that widget is deleted. The button
        // it also uses belongs to the same box.
        connect(disclosure, &QToolButton::toggled, files, [this, disclosure, files](bool open) {
            m_filesOpen = open;
            disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            files->setVisible(open);
        });
    }
    return box;
}

// Without a branch the first seven characters of the head commit stand in: “a1b2c3d4e5” gives
// “Detached HEAD at a1b2c3d”. With no head commit either, the text ends after “HEAD”.
QString GitStatusView::branchDescription(const GitSnapshot &snapshot)
{
    if (snapshot.branch)
        return *snapshot.branch;
    QString text = QStringLiteral("Detached HEAD");
    if (snapshot.headCommit)
        text += QStringLiteral(" at ") + snapshot.headCommit->left(7);
    return text;
}

// For origin/main, 2 ahead and 1 behind gives “2 ahead, 1 behind origin/main”, 2 and 0 gives “2
// ahead of origin/main”, and 0 and 0 gives “Up to date with origin/main”. The name is filled in
// last: a “%1” inside it would otherwise be replaced by a later arg().
QString GitStatusView::upstreamDescription(const GitSnapshot &snapshot)
{
    if (!snapshot.upstream)
        return QStringLiteral("No upstream branch");
    const QString &upstream = *snapshot.upstream;
    if (snapshot.ahead != 0 && snapshot.behind != 0)
        return QStringLiteral("%1 ahead, %2 behind %3").arg(snapshot.ahead).arg(snapshot.behind).arg(upstream);
    if (snapshot.ahead != 0)
        return QStringLiteral("%1 ahead of %2").arg(snapshot.ahead).arg(upstream);
    if (snapshot.behind != 0)
        return QStringLiteral("%1 behind %2").arg(snapshot.behind).arg(upstream);
    return QStringLiteral("Up to date with ") + upstream;
}

QString GitStatusView::workingTreeDescription(const GitSnapshot &snapshot)
{
    if (snapshot.isClean())
        return QStringLiteral("Clean");
    QStringList parts;
    // Zero counts are left out, so one conflict and three untracked files give “1 conflicted · 3
    // untracked”.
    const auto add = [&parts](int count, const char *word) {
        if (count > 0)
            parts.append(QString::number(count) + u' ' + QLatin1String(word));
    };
    add(snapshot.conflictCount, "conflicted");
    add(snapshot.stagedCount, "staged");
    add(snapshot.unstagedCount, "modified");
    add(snapshot.untrackedCount, "untracked");
    return parts.join(QStringLiteral(" · "));
}

// Time, zone and locale come from the caller, so the result does not depend on the clock. The
// caption in repository() is computed when the content is built and does not age until the next
// rebuild.
QString GitStatusView::lastCommitCaption(
    const GitCommitSummary &commit, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    return commit.shortHash + QStringLiteral(" · ") + relativeDate(commit.date, now, zone, locale);
}

// Expects a count above shownFileCount, as its caller checks; a smaller one would give a negative
// number.
QString GitStatusView::moreFilesText(qsizetype count)
{
    return QStringLiteral("and %1 more — run “git status” in your terminal for the full list.")
        .arg(count - shownFileCount);
}

QString GitStatusView::footerText(const QDateTime &checkedAt, const QTimeZone &zone, const char *locale)
{
    return QStringLiteral("Checked ") + shortTime(checkedAt, zone, locale)
        + QStringLiteral(" · Read-only — Quorvel never changes your code, branches, or commits.");
}

void GitStatusView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Rebuilds from the stored inspection without running Git, so m_checkedAt stays as it is.
    if (event->type() == QEvent::PaletteChange) {
        // The content's colours come from the palette: shown again in the new ones.
        if (m_inspection && m_content) {
            delete m_content;
            m_content = content(*m_inspection);
            m_layout->insertWidget(m_layout->indexOf(m_linkRow), m_content);
            // A child added to a window already on screen stays hidden until it is shown. Only the
            // content was replaced, so a full showState() is not needed.
            m_content->setVisible(m_usable);
        }
    }
}

} // namespace quorvel
