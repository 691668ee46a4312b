#include "Quorvel/Git/UncommittedChangesView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/ChangedFilesView.h"
#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Async/AsyncGit.h"
#include "QuorvelCore/Async/LoadCoalescer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <chrono>

namespace quorvel {
namespace {

// Reads that follow new data of the same working copy start at most this often.
constexpr std::chrono::milliseconds uncommittedChangesLoadSpacing {1000};

} // namespace

UncommittedChangesView::UncommittedChangesView(AppState &state, const Project &, const ProjectFolder &folder,
    const GitSnapshot &changes, qint64 generation, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_folder(folder)
    , m_changes(changes)
    , m_generation(generation)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(10, 10, 10, 10);
    headerLayout->setSpacing(6);
    QLabel *title = plainLabel(QStringLiteral("Uncommitted changes"), header);
    applyFont(title, FontRole::headline);
    headerLayout->addWidget(title);
    auto *caption = new QHBoxLayout;
    caption->setSpacing(8);
    m_branch = plainLabel(QString(), header);
    m_summary = plainLabel(QString(), header);
    for (QLabel *label : {m_branch, m_summary}) {
        applyFont(label, FontRole::caption);
        makeSecondary(label);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        caption->addWidget(label);
    }
    caption->addStretch(1);
    headerLayout->addLayout(caption);
    m_layout->addWidget(header);

    m_layout->addWidget(new DividerLine(this));

    m_pane = new ChangesPane(state, this);
    m_layout->addWidget(m_pane, 1);

    showHeader();

    // Reads run one at a time; newer data while one runs queues one more, which reads the
    // working copy as it is then. A child of the view: nothing arrives once it is gone.
    const QString path = folder.path;
    m_load = new LoadCoalescer<GitHistoryResult<GitCommitDetail>>(
        [git = AsyncGit(state.git()), path] { return git.uncommittedChanges(path); },
        [this](const GitHistoryResult<GitCommitDetail> &result) { showOutcome(result); }, this);
    m_load->setSpacing(uncommittedChangesLoadSpacing);
    m_load->request();
}

UncommittedChangesView::~UncommittedChangesView() = default;

void UncommittedChangesView::setChanges(const GitSnapshot &changes, qint64 generation)
{
    // A snapshot lists paths and kinds, not content: a file edited again gives the same
    // snapshot, and only a newer refresh generation tells that the diffs may have changed.
    if (changes == m_changes && generation == m_generation)
        return;
    const bool filesChanged = changes != m_changes;
    m_changes = changes;
    m_generation = generation;
    showHeader();
    if (filesChanged && m_detail && m_pane->changedFiles())
        m_pane->showFiles(m_detail->diffs, newFiles(m_changes), m_detail->isTruncated, QString());
    m_load->request();
}

QStringList UncommittedChangesView::newFiles(const GitSnapshot &changes)
{
    QStringList paths;
    for (const GitChangedFile &file : changes.changedFiles) {
        if (std::holds_alternative<GitChangedFile::Untracked>(file.kind))
            paths.append(file.path);
    }
    return paths;
}

bool UncommittedChangesView::isLoading() const
{
    return m_load->isLoading() || m_load->isQueued();
}

void UncommittedChangesView::showHeader()
{
    m_branch->setVisible(m_changes.branch.has_value());
    m_branch->setText(m_changes.branch ? QStringLiteral("on ") + *m_changes.branch : QString());
    m_summary->setText(CommitsView::summary(m_changes));
}

void UncommittedChangesView::showOutcome(const GitHistoryResult<GitCommitDetail> &result)
{
    if (result) {
        m_detail = *result;
        m_pane->showFiles(result->diffs, newFiles(m_changes), result->isTruncated, QString());
    } else {
        m_detail.reset();
        m_pane->showFailure(result.error());
    }
    emit loaded();
}

} // namespace quorvel
