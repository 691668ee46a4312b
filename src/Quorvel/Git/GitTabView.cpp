/*
 * Shows one page at a time under a segmented picker, and lets the shared AppState decide which. A
 * pick is written to the state and changes no page by itself; gitSectionChanged then leads to
 * showSection, which moves the picker to the state's section and swaps the page when its kind
 * differs. The constructor makes the picker and the layout before its own first call of
 * showSection, which uses both.
 */
#include "Quorvel/Git/GitTabView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Git/CommitsView.h"
#include "Quorvel/GitHub/GitHubActivityView.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

GitTabView::GitTabView(
    AppState &state, const Project &project, const ProjectFolder &folder, bool folderIsUsable, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_folder(folder)
    , m_folderIsUsable(folderIsUsable)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    QStringList titles;
    for (GitSection section : allGitSections())
        titles.append(title(section));
    auto *pickerRow = new QWidget(this);
    auto *row = new QHBoxLayout(pickerRow);
    row->setContentsMargins(0, 8, 0, 8);
    m_picker = new SegmentedPicker(titles, pickerRow);
    m_picker->setAccessibleName(QStringLiteral("Show"));
    row->addStretch();
    row->addWidget(m_picker);
    row->addStretch();
    m_layout->addWidget(pickerRow);

    m_layout->addWidget(new DividerLine(this));

    connect(m_picker, &SegmentedPicker::currentIndexChanged, this, [this](int index) {
        const auto &sections = allGitSections();
        // The index is a position in allGitSections, the order in which the titles were added; one
        // outside it, such as -1, leaves the state alone.
        if (index >= 0 && index < int(sections.size()))
            m_state.setGitSection(sections[size_t(index)]);
    });
    connect(&m_state, &AppState::gitSectionChanged, this, &GitTabView::showSection);
    showSection();
}

void GitTabView::showSection()
{
    const GitSection section = m_state.gitSection();
    const auto &sections = allGitSections();
    const int index = int(std::find(sections.begin(), sections.end(), section) - sections.begin());
    m_picker->setCurrentIndex(index);

    // The page already shown stays, with its state and its loads.
    const char *kind = section == GitSection::activity ? "activity" : m_folderIsUsable ? "commits" : "missing";
    // The kind also tells the commits from the missing-folder page, which belong to the same
    // section. A second signal for the same section returns here, before anything is retired or
    // built. m_content is null on the first call and after its page was destroyed, and then a page
    // is built.
    if (m_content && m_content->property("gitTabKind").toByteArray() == kind)
        return;
    retireWidget(m_content);

    QWidget *next = nullptr;
    if (section == GitSection::activity) {
        next = new GitHubActivityView(m_state, m_project, this);
    } else if (m_folderIsUsable) {
        next = new CommitsView(m_state, m_project, m_folder, this);
    } else {
        auto *missing = new UnavailablePage(QStringLiteral("folder.badge.questionmark"),
            QStringLiteral("Project folder not found"), QStringLiteral("Locate the folder to see its commits."), this);
        QPushButton *locate = missing->addButton(QStringLiteral("Locate Folder…"));
        connect(
            locate, &QPushButton::clicked, this, [this] { m_state.pickFolder(FolderPurpose::relocate(m_project.id)); });
        next = missing;
    }
    // The mark that the next call compares with its own kind.
    next->setProperty("gitTabKind", QByteArray(kind));
    m_content = next;
    m_layout->addWidget(next, 1);
}

} // namespace quorvel
