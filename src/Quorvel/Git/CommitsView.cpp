/*
 * Shows one folder's commit history as a list with the selected entry's detail next to it. Each
 * load copies what it needs from the GUI thread, reads history and status on the Git pool, and
 * comes back as one Load to apply(), which fills the members and the model, settles the selection
 * and then redraws list and detail. m_selection is the one truth about what is selected: clicks,
 * select() and apply() write it, while showSelectionInList() and showDetail() only follow it. The
 * list must be built and both panes must be in the splitter before applySplit() runs.
 */
#include "Quorvel/Git/CommitsView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/CommitDetailView.h"
#include "Quorvel/Git/CommitListModel.h"
#include "Quorvel/Git/CommitRowDelegate.h"
#include "Quorvel/Git/UncommittedChangesView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Git/GitGraph.h"
#include "QuorvelCore/Git/GitHistoryFailureText.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvel {

// One load's answer, worked out off the GUI thread up to the graph; applied in one go.
struct CommitsView::Load {
    // The path as it was when the load began; apply() compares it with the current folder and
    // drops the answer when they differ.
    QString folder;
    // Taken before Git is read, so the changes are never credited with a later refresh than the
    // one they were read for.
    qint64 generation = 0;
    // Set when the history could not be read; nothing else is then.
    std::optional<QString> problem;
    // Stays empty for a clean working copy as well as for a status that could not be read, so a
    // value here always means there is a row to show for it.
    std::optional<GitSnapshot> changes;
    QList<GitCommit> commits;
    // One row per entry: the changes' entry first while there are changes, then the commits.
    QList<GitGraphRow> graph;
};

namespace {

// The entry that stands for the working copy in the graph: newest, joined to HEAD.
GitCommit commitsViewUncommittedEntry(const GitSnapshot &changes)
{
    GitCommit entry;
    entry.hash = CommitListModel::uncommittedID;
    entry.date = QDateTime::currentDateTime();
    // Before the first commit there is no HEAD to join, and the entry stands in the graph without
    // a parent.
    if (changes.headCommit)
        entry.parents.append(*changes.headCommit);
    return entry;
}

// A refresh signal loads at most once in this time.
constexpr std::chrono::milliseconds commitsViewRefreshSpacing {1000};

} // namespace

CommitsView::CommitsView(AppState &state, const Project &project, const ProjectFolder &folder, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_folder(folder)
    , m_limit(CommitListModel::pageSize)
{
    m_model = new CommitListModel(this);
    m_delegate = new CommitRowDelegate(this);

    // The first load starts before the widgets are built, so that Git runs while they are.
    m_load = new LoadCoalescer<Load>(
        [this] {
            // Everything the workers use is copied here on the GUI thread. The members may change
            // while Git runs, and the shared pointer keeps the reader alive until both jobs are
            // done.
            const std::shared_ptr<const GitInspecting> git = m_state.git();
            const QString folderPath = m_folder.path;
            const int limit = m_limit;
            const bool allBranches = m_state.commitsShowAllBranches();
            const qint64 generation = m_state.refreshGeneration();
            // The status read runs beside the history read; the history needs neither the
            // remotes nor the last commit, so the status alone.
            QFuture<GitInspection> status = QtConcurrent::run(
                &async::gitPool(), [git, folderPath] { return git->workingTreeStatus(folderPath); });
            return QtConcurrent::run(
                &async::gitPool(), [git, status, folderPath, limit, allBranches, generation]() mutable {
                    Load load;
                    load.folder = folderPath;
                    load.generation = generation;
                    GitHistoryResult<QList<GitCommit>> history = git->recentCommits(folderPath, limit, allBranches);
                    if (!history) {
                        // The status job is not waited for on this path: without a history its
                        // answer has no use.
                        load.problem = gitHistoryFailureText(history.error());
                        return load;
                    }
                    load.commits = std::move(history).value();
                    // The graph depends on whether there are changes, so it can't be laid out
                    // before the status is in. Having run beside the history read, the status
                    // costs only the time it takes longer.
                    status.waitForFinished();
                    if (status.resultCount() > 0) {
                        const GitInspection inspection = status.result();
                        if (const GitSnapshot *snapshot = inspection.snapshot(); snapshot && !snapshot->isClean())
                            load.changes = *snapshot;
                    }
                    // The layout must see the same entries in the same order as the list shows
                    // them, or lanes and rows would drift apart. With 300 commits and a changed
                    // working copy it gets 301 entries, the changes at index 0.
                    if (load.changes) {
                        QList<GitCommit> entries;
                        entries.reserve(load.commits.size() + 1);
                        entries.append(commitsViewUncommittedEntry(*load.changes));
                        entries.append(load.commits);
                        load.graph = GitGraph::layout(entries);
                    } else {
                        load.graph = GitGraph::layout(load.commits);
                    }
                    return load;
                });
        },
        [this](const Load &load) { apply(load); }, this);
    m_load->setSpacing(commitsViewRefreshSpacing);
    m_load->requestFresh();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(this);
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split);
    buildListPane();
    m_detailPane = new QWidget;
    m_detailLayout = new QVBoxLayout(m_detailPane);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_listPane);
    m_split->addWidget(m_detailPane);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // Comes after both addWidget() calls because setSizes() works on the widgets the splitter
    // already holds, and after buildListPane() because the list's font and style give its width.
    applySplit(true);
    connect(m_split, &QSplitter::splitterMoved, this, [this] {
        // Only a width is kept. When the panes are stacked the first size is a height and would
        // spoil the stored value.
        if (m_orientation == Qt::Horizontal)
            m_state.defaults().setInt64(listWidthKey, m_split->sizes().value(0));
    });

    connect(&state, &AppState::refreshGenerationChanged, this, [this] { m_load->request(); });
    connect(&state, &AppState::commitsShowAllBranchesChanged, this, [this] {
        // Without the blocker, setChecked() would emit toggled and write the value back into the
        // state that has just announced it.
        const QSignalBlocker blocker(m_allBranches);
        m_allBranches->setChecked(m_state.commitsShowAllBranches());
        // A fresh load rather than a queued one: a running load was started for the other choice
        // of branches, and its answer must not be shown under this one.
        startFresh();
    });
    connect(&state.library(), &ProjectLibrary::projectsChanged, this, &CommitsView::libraryChanged);

    showHistory();
    showDetail();
}

// Defined here, where Load and the classes the header only declares are complete.
CommitsView::~CommitsView() = default;

// Goes through the counts in a fixed order, conflicts first, and leaves out zeros. One conflict
// and two unstaged files give "1 with conflicts · 2 changed"; four zeros give an empty string.
QString CommitsView::summary(const GitSnapshot &changes)
{
    const std::pair<int, const char *> parts[] = {
        {changes.conflictCount, "with conflicts"},
        {changes.stagedCount, "staged"},
        {changes.unstagedCount, "changed"},
        {changes.untrackedCount, "new"},
    };
    QStringList shown;
    for (const auto &[count, word] : parts) {
        if (count > 0)
            shown.append(QString::number(count) + QLatin1Char(' ') + QLatin1String(word));
    }
    return shown.join(QStringLiteral(" · "));
}

// Builds the header with the check box and the stack of pages under it. The model and the delegate
// must exist already, since the list is given both here; the problem page is made later by
// showHistory(), when there is a text for it.
void CommitsView::buildListPane()
{
    m_listPane = new QWidget;
    auto *column = new QVBoxLayout(m_listPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    m_allBranches = new QCheckBox(QStringLiteral("All branches"));
    m_allBranches->setToolTip(
        QStringLiteral("Show every local branch, remote branch, and tag, not just the current branch"));
    m_allBranches->setChecked(m_state.commitsShowAllBranches());
    connect(m_allBranches, &QCheckBox::toggled, this, [this](bool checked) {
        // The state's change signal starts the load.
        m_state.setCommitsShowAllBranches(checked);
    });
    header->addWidget(m_allBranches);
    header->addStretch(1);
    column->addLayout(header);

    column->addWidget(new DividerLine);

    m_history = new QStackedWidget;
    m_loadingPage = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_emptyPage = new UnavailablePage(QStringLiteral("clock"), QStringLiteral("No commits yet"),
        QStringLiteral("Commits will appear here after the first one is made."));

    m_list = new QListView;
    m_list->setAccessibleName(QStringLiteral("Commits"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Lets the view measure one row and use that for the rest, which holds only while the delegate
    // gives all rows the same height. The scroll correction in apply() counts on the same thing.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->installEventFilter(this);
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CommitsView::listSelectionChanged);
    connect(m_list, &QListView::clicked, this, &CommitsView::activated);

    m_history->addWidget(m_loadingPage);
    m_history->addWidget(m_emptyPage);
    m_history->addWidget(m_list);
    column->addWidget(m_history, 1);
}

// Makes Return, Enter and Space do on the more row what a click does through activated(). It asks
// for the current index and not the selection, because the more row can be current but is never
// selected. Returning true keeps the key from the list.
bool CommitsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        const bool presses = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (presses && current.isValid() && m_model->kind(current.row()) == CommitListModel::Kind::more) {
            showMoreCommits();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A load that is queued but not yet started counts too, so the view doesn't pass for idle between
// two loads.
bool CommitsView::isLoading() const
{
    return m_load->isLoading() || m_load->isQueued();
}

// A problem comes first because m_commits keeps the last good answer after a failure. No value
// means no load has succeeded yet, an empty list that one did and found nothing. The working copy
// doesn't count: with changes but no commits the empty page is shown while the detail shows the
// changes.
CommitsView::HistoryState CommitsView::historyState() const
{
    if (m_problem)
        return HistoryState::problem;
    if (!m_commits)
        return HistoryState::loading;
    if (m_commits->isEmpty())
        return HistoryState::empty;
    return HistoryState::listed;
}

void CommitsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Does something only when the width crosses sideBySideWidth, so resizing within one
    // arrangement leaves the user's sizes alone.
    applySplit(false);
}

void CommitsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Sizes given to a splitter that was never laid out are scaled to its first real width:
    // they are given again once it has one.
    if (m_splitBeforeShown) {
        // Cleared at the first show, so that hiding and showing the view again does not undo a
        // split the user has dragged.
        m_splitBeforeShown = false;
        applySplit(true);
    }
}

const QString CommitsView::listWidthKey = QStringLiteral("commitsListWidth");

// Adds up a row's parts from left to right, rounding fractions up so that the subject isn't short
// by a pixel. With characters 7 pixels wide on average the subject takes 420, and the insets and
// spacing add 6 + 6 + 8 = 20, before the lane and the scroll bar.
int CommitsView::subjectListWidth(const QFont &font, const QStyle *style)
{
    const qreal subject = QFontMetricsF(font).averageCharWidth() * subjectCharacters;
    const int scrollBar = style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    return CommitRowDelegate::leftInset + int(std::ceil(CommitListModel::maxLaneWidth)) + CommitRowDelegate::itemSpacing
        + int(std::ceil(subject)) + CommitRowDelegate::rightInset + scrollBar;
}

// Falls back to the measured width when none is stored, and holds a stored one within the pane's
// limits. If 520 is measured, a stored 900 becomes 520 and a stored 100 becomes 240. The 480 keeps
// the upper limit above the lower one even for a tiny font, as std::clamp requires.
int CommitsView::listWidth() const
{
    const int measured = subjectListWidth(m_list->font(), m_list->style());
    const qint64 kept = m_state.defaults().int64Value(listWidthKey, measured);
    return int(std::clamp<qint64>(kept, minimumListWidth, std::max(480, measured)));
}

// Chooses the arrangement from the view's width and does nothing if it is already in place, unless
// forced. Sizes that don't add up to the real width are only proportions, as the splitter shares
// out the difference.
void CommitsView::applySplit(bool force)
{
    const Qt::Orientation orientation = width() >= sideBySideWidth ? Qt::Horizontal : Qt::Vertical;
    if (!force && m_orientation == orientation)
        return;
    m_orientation = orientation;
    m_split->setOrientation(orientation);
    // A turned splitter forgets its sizes: the panes' limits and first sizes again.
    if (orientation == Qt::Horizontal) {
        const int list = listWidth();
        m_listPane->setMinimumSize(minimumListWidth, 0);
        // The same upper limit as in listWidth(), so a restored width is never cut by the pane
        // itself.
        m_listPane->setMaximumSize(std::max(480, subjectListWidth(m_list->font(), m_list->style())), QWIDGETSIZE_MAX);
        m_detailPane->setMinimumSize(300, 0);
        m_split->setSizes({list, std::max(300, width() - list)});
    } else {
        m_listPane->setMinimumSize(0, 120);
        // Lifts the width limit of the side by side arrangement, which would otherwise keep the
        // stacked list from filling the view.
        m_listPane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_detailPane->setMinimumSize(0, 200);
        m_split->setSizes({240, std::max(200, height() - 240)});
    }
}

void CommitsView::startFresh()
{
    m_load->requestFresh();
}

// The larger limit needs a fresh load. apply() takes a list shorter than m_limit for the end of
// the history, so 300 commits from a load still running with the old limit would lose the more row
// once the limit is 600.
void CommitsView::showMoreCommits()
{
    m_limit += CommitListModel::pageSize;
    startFresh();
}

void CommitsView::libraryChanged()
{
    const std::optional<Project> project = m_state.library().project(m_project.id);
    // A project or folder that is no longer in the library leaves the view as it is, with the last
    // known copy.
    if (!project)
        return;
    const std::optional<ProjectFolder> folder = project->folder(m_folder.id);
    if (!folder)
        return;
    m_project = *project;
    const bool moved = folder->path != m_folder.path;
    // Must be set before startFresh(): the load copies its path from here, and apply() accepts
    // only answers for this path.
    m_folder = *folder;
    if (!moved) {
        // The shown commit stays; its link to GitHub follows the folder's.
        if (auto *detail = qobject_cast<CommitDetailView *>(m_detail))
            detail->setFolder(m_folder);
        return;
    }
    // Another path is another repository: nothing of the old one stays on screen.
    m_commits.reset();
    m_changes.reset();
    m_problem.reset();
    m_selection.reset();
    m_model->setContent({});
    // With commits and problem both cleared this turns to the loading page, and showDetail() finds
    // nothing selected and shows the "Choose a commit" page until the new answer arrives.
    showHistory();
    showDetail();
    startFresh();
}

// Puts one answer on screen. The members and the model are filled first, because the selection,
// the pages and the detail are all worked out from them.
void CommitsView::apply(const Load &load)
{
    if (load.folder != m_folder.path)
        return;
    if (load.problem) {
        // Only the problem is set. Commits, changes, selection and detail stay as the last good
        // load left them, and the next one that succeeds clears the problem.
        m_problem = load.problem;
        showHistory();
        emit historyLoaded();
        return;
    }
    m_changes = load.changes;
    m_changesGeneration = load.generation;
    m_commits = load.commits;
    m_problem.reset();

    CommitListModel::Content content;
    content.changes = load.changes;
    content.commits = load.commits;
    content.graph = load.graph;
    // A full answer means there may be older commits; a shorter one reached the end of the
    // history.
    content.showsMore = load.commits.size() >= m_limit;

    // The list keeps its place: the entry at the top stays there when it is still listed.
    QScrollBar *scroll = m_list->verticalScrollBar();
    const int scrolled = scroll->value();
    const int topRow = m_list->indexAt(QPoint(0, 0)).row();
    const QString topID = m_model->id(topRow);
    if (m_model->setContent(std::move(content))) {
        // Lays the rows out now so that the scroll bar has its new range; otherwise the value set
        // below could be cut to the old one.
        m_list->doItemsLayout();
        const int newTop = topID.isEmpty() ? -1 : m_model->row(topID);
        if (topRow >= 0 && newTop >= 0) {
            const int rowHeight = m_list->sizeHintForRow(newTop);
            // Moves by as many rows as the top entry did, keeping a partly scrolled row partly
            // scrolled. If two new commits push it from row 10 to row 12 and rows are 40 high, the
            // value grows by 80.
            scroll->setValue(scrolled + (newTop - topRow) * rowHeight);
        }
    }

    // The selected entry stays while it is listed; otherwise the first one.
    const bool listed = m_selection
        && ((*m_selection == CommitListModel::uncommittedID && m_changes) || m_model->row(*m_selection) >= 0);
    // This happens, for instance, when the changes were selected and have since been committed:
    // the newest commit takes their place.
    if (!listed) {
        if (m_changes)
            m_selection = CommitListModel::uncommittedID;
        else if (!load.commits.isEmpty())
            m_selection = load.commits.first().hash;
        else
            m_selection.reset();
    }
    showHistory();
    showSelectionInList();
    showDetail();
    emit historyLoaded();
}

void CommitsView::showHistory()
{
    QWidget *shown = nullptr;
    switch (historyState()) {
    case HistoryState::problem:
        // The page gets its text when it is made, so another text needs another page. The same
        // failure reported again keeps the page that is there.
        if (!m_problemPage || m_problemShown != *m_problem) {
            QWidget *old = m_problemPage;
            m_problemPage = new UnavailablePage(
                QStringLiteral("clock.badge.questionmark"), QStringLiteral("No history"), *m_problem);
            m_problemShown = *m_problem;
            m_history->addWidget(m_problemPage);
            if (old) {
                m_history->removeWidget(old);
                retireWidget(old);
            }
        }
        shown = m_problemPage;
        break;
    case HistoryState::loading:
        shown = m_loadingPage;
        break;
    case HistoryState::empty:
        shown = m_emptyPage;
        break;
    case HistoryState::listed:
        shown = m_list;
        break;
    }
    m_history->setCurrentWidget(shown);
}

// Brings the list in line with m_selection. The flag is up meanwhile because the selection model
// signals at once, and listSelectionChanged() would take the change for the user's own.
void CommitsView::showSelectionInList()
{
    m_settingSelection = true;
    // Restoring the selection never scrolls the list.
    const bool autoScroll = m_list->hasAutoScroll();
    // Changing the current index would otherwise scroll its row into view and undo the place that
    // apply() has just restored.
    m_list->setAutoScroll(false);
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    QItemSelectionModel *selection = m_list->selectionModel();
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        // The current row and the selected one can differ, so both are checked before the
        // selection is touched.
        if (selection->currentIndex() != index || !selection->isSelected(index))
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clear();
    }
    m_list->setAutoScroll(autoScroll);
    m_settingSelection = false;
}

void CommitsView::listSelectionChanged()
{
    if (m_settingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    // The more row is never selected; moving onto it keeps the entry shown.
    if (selected.isEmpty())
        return;
    const QString id = m_model->id(selected.first().row());
    if (id.isEmpty() || m_selection == id)
        return;
    m_selection = id;
    showDetail();
}

// Sets m_selection first, as the two calls after it read it. The detail is updated explicitly
// because listSelectionChanged() stays quiet while showSelectionInList() works.
void CommitsView::select(const QString &id)
{
    const bool listed = (id == CommitListModel::uncommittedID && m_changes) || m_model->row(id) >= 0;
    if (!listed)
        return;
    m_selection = id;
    showSelectionInList();
    showDetail();
}

void CommitsView::activated(const QModelIndex &index)
{
    if (index.isValid() && m_model->kind(index.row()) == CommitListModel::Kind::more)
        showMoreCommits();
}

// Makes the detail fit m_selection and replaces the widget only when it has to, so that a refresh
// doesn't reset what the user is looking at. The changes view is handed new data, while a view
// already showing the same commit is left untouched.
void CommitsView::showDetail()
{
    if (m_selection && *m_selection == CommitListModel::uncommittedID && m_changes) {
        if (auto *view = qobject_cast<UncommittedChangesView *>(m_detail)) {
            view->setChanges(*m_changes, m_changesGeneration);
            return;
        }
        m_detailShows = CommitListModel::uncommittedID;
        setDetail(
            new UncommittedChangesView(m_state, m_project, m_folder, *m_changes, m_changesGeneration, m_detailPane));
        return;
    }
    const int row = m_selection ? m_model->row(*m_selection) : -1;
    if (const GitCommit *commit = m_model->commit(row)) {
        if (m_detail && m_detailShows == commit->hash && qobject_cast<CommitDetailView *>(m_detail))
            return;
        m_detailShows = commit->hash;
        setDetail(new CommitDetailView(m_state, m_project, m_folder, *commit, m_detailPane));
        return;
    }
    // An existing detail with m_detailShows empty is the "Choose a commit" page already; on the
    // first call there is no detail yet and it is made.
    if (m_detail && !m_detailShows)
        return;
    m_detailShows.reset();
    setDetail(new UnavailablePage(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Choose a commit"),
        QStringLiteral("See its message and changed files."), m_detailPane));
}

void CommitsView::setDetail(QWidget *detail)
{
    if (m_detail) {
        m_detailLayout->removeWidget(m_detail);
        retireWidget(m_detail);
    }
    m_detail = detail;
    m_detailLayout->addWidget(detail);
    // A child added to a parent that is already visible stays hidden until it is shown.
    detail->show();
}

} // namespace quorvel
