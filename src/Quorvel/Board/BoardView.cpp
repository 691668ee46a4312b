/*
 * Builds the Board page and keeps it in step with the library, the insights store and the chosen
 * page. Change signals from these go to one coalesced update that calls rebuild(), which derives
 * the entries again, then sets the picker and the content. Choosing a project skips that
 * derivation and works on the entries of the last pass. The content area holds one of three
 * widgets at a time: the scheduled page, the empty state or the row of columns. showContent()
 * keeps the one in place while it still fits and clears it before making another.
 */
#include "Quorvel/Board/BoardView.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Board/BoardColumn.h"
#include "Quorvel/Board/ScheduledTasksView.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Main/SidebarScanPass.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QString boardSubtitle(BoardPage page)
{
    switch (page) {
    case BoardPage::tasks:
        return QStringLiteral("Tasks from each project’s ") + QuorvelFile::fileName
            + QStringLiteral(". Drag a card to move it.");
    case BoardPage::scheduled:
        return QStringLiteral("Smart Schedule’s tasks. Each one runs in a new terminal of its project.");
    }
    return {};
}

} // namespace

// The header goes into m_page first and stays there; showContent() adds the changing content below
// it with stretch 1. rebuild() needs the pickers, the subtitle and m_page, so it comes last.
BoardView::BoardView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_subtitle(plainLabel(QString(), this)),
      m_pagePicker(new SegmentedPicker(
          QList<SegmentedPicker::Segment> {{QStringLiteral("Tasks")}, {QStringLiteral("Scheduled")}}, this)),
      m_projectPicker(new QComboBox(this)), m_page(new QVBoxLayout(this)),
      m_update(new CoalescedUpdate(this, [this] { rebuild(); })),
      m_scanPass(new SidebarScanPass(state, this, SidebarScanPass::Restart::onFoldersAndRefresh))
{
    setObjectName(QStringLiteral("board"));
    setWindowTitle(QStringLiteral("Board"));
    setAccessibleName(QStringLiteral("Board"));
    m_page->setContentsMargins(20, 20, 20, 20);
    m_page->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = plainLabel(QStringLiteral("Board"), this);
    title->setObjectName(QStringLiteral("boardTitle"));
    QFont titleFont = roleFont(FontRole::title2, title->font());
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    m_subtitle->setObjectName(QStringLiteral("boardSubtitle"));
    makeSecondary(m_subtitle);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_pagePicker->setObjectName(QStringLiteral("boardPagePicker"));
    m_pagePicker->setAccessibleName(QStringLiteral("Page"));
    header->addWidget(m_pagePicker, 0, Qt::AlignVCenter);
    m_projectPicker->setObjectName(QStringLiteral("boardProjectPicker"));
    m_projectPicker->setAccessibleName(QStringLiteral("Project"));
    m_projectPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    header->addWidget(m_projectPicker, 0, Qt::AlignVCenter);
    m_page->addLayout(header);

    connect(m_pagePicker, &SegmentedPicker::currentIndexChanged, this, [this](int index) {
        // Only the state is written here. The page itself changes when boardPageChanged requests a
        // pass.
        m_state.setBoardPage(index == 1 ? BoardPage::scheduled : BoardPage::tasks);
    });
    // QComboBox emits activated only for a choice by the user, so showPicker() setting the index
    // never comes back through here.
    connect(m_projectPicker, &QComboBox::activated, this, [this](int index) {
        const std::optional<QUuid> chosen = parseUuid(m_projectPicker->itemData(index).toString());
        setProjectFilter(chosen);
    });

    const ProjectLibrary &library = state.library();
    connect(&library, &ProjectLibrary::projectsChanged, m_update, &CoalescedUpdate::request);
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_update, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::refreshGenerationChanged, m_update, &CoalescedUpdate::request);
    connect(&state, &AppState::boardPageChanged, m_update, &CoalescedUpdate::request);
    // Runs directly, not through the update, so that the page has its content as soon as it is
    // constructed.
    rebuild();
}

BoardView::~BoardView() = default;

QList<BoardColumn *> BoardView::columns() const
{
    // Without the row the four slots are null, so callers get an empty list, not four null
    // pointers.
    if (!m_columnsRow)
        return {};
    return {m_columns.begin(), m_columns.end()};
}

void BoardView::flush()
{
    // The Board's own pass goes first: it may make the columns and hands them their cards, which
    // the loop then brings up to date.
    m_update->flush();
    for (BoardColumn *column : columns())
        column->flush();
}

void BoardView::setProjectFilter(const std::optional<QUuid> &projectFilter)
{
    if (m_projectFilter == projectFilter)
        return;
    // m_entries stays as the last pass left it; only the picker's index and the content depend on
    // the filter.
    m_projectFilter = projectFilter;
    showPicker();
    showContent();
}

void BoardView::rebuild()
{
    m_entries = projects(m_state.library(), m_state.insights().byPath());

    // A filter on a project that left the Board returns to All Projects, once the entries
    // change after the first pass.
    QList<QUuid> ids;
    ids.reserve(m_entries.size());
    for (const BoardEntry &entry : std::as_const(m_entries))
        ids.append(entry.project.id);
    // The comparison sees order as well as membership. With entries A, B and a filter on B, a pass
    // that finds only A resets the filter. A filter on a project that was not among the entries
    // stays until the list of ids next changes.
    if (m_entryIDs && *m_entryIDs != ids && m_projectFilter && !ids.contains(*m_projectFilter))
        m_projectFilter.reset();
    m_entryIDs = std::move(ids);

    const BoardPage page = m_state.boardPage();
    m_subtitle->setText(boardSubtitle(page));
    m_pagePicker->setCurrentIndex(page == BoardPage::scheduled ? 1 : 0);
    showPicker();
    showContent();
}

void BoardView::showPicker()
{
    QList<std::pair<QUuid, QString>> items;
    items.reserve(m_entries.size());
    for (const BoardEntry &entry : std::as_const(m_entries))
        items.append({entry.project.id,
                      entry.project.name.isEmpty() ? QStringLiteral("Untitled Project") : isolatedText(entry.project.name)});
    // The items are refilled only when an id, a name or the order differs. The count test covers a
    // first pass without projects, where both lists are empty but "All Projects" still has to be
    // added.
    if (items != m_pickerItems || m_projectPicker->count() == 0) {
        m_pickerItems = std::move(items);
        const QSignalBlocker blocker(m_projectPicker);
        m_projectPicker->clear();
        m_projectPicker->addItem(QStringLiteral("All Projects"), QString());
        // The divider takes index 1, so projects start at index 2: three of them take 2 to 4.
        m_projectPicker->insertSeparator(1);
        for (const auto &[id, name] : std::as_const(m_pickerItems))
            m_projectPicker->addItem(name, uuidText(id));
    }
    int current = 0;
    if (m_projectFilter) {
        const int found = m_projectPicker->findData(uuidText(*m_projectFilter));
        // findData gives -1 for a project that is not in the picker, which then falls back to
        // index 0, "All Projects".
        current = found < 0 ? 0 : found;
    }
    const QSignalBlocker blocker(m_projectPicker);
    m_projectPicker->setCurrentIndex(current);
}

void BoardView::clearContent()
{
    // At most one of these is set, so retireWidget() is called with null for the others. The
    // pointers are nulled after it, because showContent() and the accessors read null as "not
    // showing".
    retireWidget(m_scheduled);
    retireWidget(m_empty);
    retireWidget(m_columnsRow);
    m_scheduled = nullptr;
    m_empty = nullptr;
    m_columnsRow = nullptr;
    m_columns = {};
}

void BoardView::showContent()
{
    if (m_state.boardPage() == BoardPage::scheduled) {
        // An existing scheduled page survives later passes and is told only about a changed
        // filter.
        if (!m_scheduled) {
            clearContent();
            m_scheduled = new ScheduledTasksView(m_state, m_projectFilter, this);
            m_page->addWidget(m_scheduled, 1);
        m_scheduled->show();
        } else if (m_scheduled->projectFilter() != m_projectFilter) {
            m_scheduled->setProjectFilter(m_projectFilter);
        }
        return;
    }

    // Tests all entries, not the filtered ones, so a filter alone never brings up the empty state.
    if (m_entries.isEmpty()) {
        if (!m_empty) {
            clearContent();
            m_empty = new UnavailablePage(QStringLiteral("rectangle.split.3x1"), QStringLiteral("No tasks yet"),
                                          QStringLiteral("Projects with a ") + QuorvelFile::fileName
                                              + QStringLiteral(" show their tasks here. Open a project and "
                                                               "choose Set Up with Claude to add one."),
                                          this);
            m_empty->setObjectName(QStringLiteral("boardNoTasksYet"));
            m_page->addWidget(m_empty, 1);
        m_empty->show();
        }
        return;
    }

    if (!m_columnsRow) {
        clearContent();
        m_columnsRow = new QWidget(this);
        m_columnsRow->setObjectName(QStringLiteral("boardColumns"));
        auto *row = new QHBoxLayout(m_columnsRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (size_t i = 0; i < BoardCard::sections.size(); ++i) {
            // m_columns has four slots and the loop at the end uses each of them, so
            // BoardCard::sections must hold exactly four sections. The columns are children of the
            // row and go when it is deleted.
            m_columns[i] = new BoardColumn(m_state, BoardCard::sections[i], m_columnsRow);
            row->addWidget(m_columns[i], 1);
        }
        m_page->addWidget(m_columnsRow, 1);
        m_columnsRow->show();
    }
    const QList<BoardEntry> visible = visibleEntries(m_entries, m_projectFilter);
    for (BoardColumn *column : m_columns)
        column->setCards(cards(column->section(), visible));
}

void BoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window coming back from the panel is no new visit.
    if (!event->spontaneous())
        m_scanPass->start();
}

void BoardView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising. The scan pass keeps
    // running then and stops only when the application itself hides the page.
    if (!event->spontaneous())
        m_scanPass->stop();
}

} // namespace quorvel
