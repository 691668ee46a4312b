/*
 * Builds the Ideas page: a header with the Ask Claude menu, then in one scroll area Claude's
 * answers, a form for capturing an idea, the inbox rows and the projects whose status is idea.
 * Edits don't touch the lists directly: add() and the rows change the library, whose signals
 * request one of two coalesced updates, and these refill their list and then the subtitle, which
 * counts both. Inbox rows live on across updates, keyed by identifier, while project buttons are
 * made anew. The constructor fills everything once by direct calls, after the layouts exist.
 */
#include "Quorvel/Ideas/IdeasView.h"

#include "Quorvel/Advice/ClaudeAdviceStore.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "Quorvel/Ideas/ClaudeAnswersSections.h"
#include "Quorvel/Ideas/AskClaudeMenuItems.h"
#include "Quorvel/Ideas/InboxIdeaRow.h"
#include "Quorvel/Main/CoalescedUpdate.h"
#include "Quorvel/Main/GrowingTextEdit.h"
#include "Quorvel/Main/ProjectRow.h"
#include "Quorvel/Settings/SettingsBlocks.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A section's content that changes: an empty-state line over a column of rows.
QVBoxLayout *ideasSectionColumn(SettingsSection *section, QLabel *empty)
{
    // The rows get a layout of their own below the empty-state line, so an index in the returned
    // layout is a row's position and clearing it leaves that line alone.
    auto *column = new QWidget(section);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    makeSecondary(empty);
    empty->setWordWrap(true);
    layout->addWidget(empty);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    layout->addLayout(rows);
    section->addWide(column);
    return rows;
}

} // namespace

IdeasView::IdeasView(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_subtitle(plainLabel(QString(), this)), m_askClaude(new QToolButton(this)),
      m_claude(new ClaudeAnswersSections(state, this)), m_title(new QLineEdit(this)),
      m_notes(new GrowingTextEdit(2, 5, this)), m_add(new QPushButton(QStringLiteral("Add Idea"), this)),
      m_addKey(new QShortcut(this)),
      m_emptyInbox(plainLabel(QStringLiteral("No ideas yet. Jot them down here so they don’t clutter your "
                                             "active projects."),
                              this)),
      m_noIdeaProjects(plainLabel(QStringLiteral("No projects have the Idea status."), this)),
      m_inboxUpdate(new CoalescedUpdate(this, [this] {
          // Both callbacks fill layouts that get their values only in the constructor's body, so
          // neither update may run before that.
          showInbox();
          showSubtitle();
      })),
      m_projectsUpdate(new CoalescedUpdate(this, [this] {
          showIdeaProjects();
          showSubtitle();
      }))
{
    setObjectName(QStringLiteral("ideas"));
    setAccessibleName(QStringLiteral("Ideas"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);

    // The header: the title over the count, and the Ask Claude menu at its end.
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *heading = plainLabel(QStringLiteral("Ideas"), this);
    applyFont(heading, FontRole::title2);
    makeSecondary(m_subtitle);
    titles->addWidget(heading);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_askClaude->setText(QStringLiteral("Ask Claude"));
    m_askClaude->setIcon(symbolIcon(QStringLiteral("sparkles"), palette().color(QPalette::ButtonText)));
    m_askClaude->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_askClaude->setPopupMode(QToolButton::InstantPopup);
    m_askClaude->setToolTip(QStringLiteral("Ask Claude for new project ideas"));
    auto *menu = new QMenu(m_askClaude);
    // The items are made as the menu opens.
    connect(menu, &QMenu::aboutToShow, menu, [menu, &state] {
        // Each opening starts from an empty menu, or the items would pile up. The old actions
        // belong to the menu and are deleted, and their connections to the store end with them.
        menu->clear();
        AskClaudeMenuItems(state).addTo(menu);
    });
    m_askClaude->setMenu(menu);
    header->addWidget(m_askClaude, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *form = new QWidget(scroll);
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(0, 8, 0, 8);
    sections->setSpacing(20);
    sections->addWidget(m_claude);

    // Capturing a new idea.
    auto *capture = new SettingsSection(new SettingsHeader(QStringLiteral("Capture a new project idea")), form);
    m_title->setPlaceholderText(QStringLiteral("What’s the idea?"));
    m_title->setAccessibleName(QStringLiteral("Idea"));
    m_notes->setPlaceholderText(QStringLiteral("Why it matters, who it’s for, first steps (optional)"));
    m_notes->setAccessibleName(QStringLiteral("Notes"));
    capture->rows()->addRow(QStringLiteral("Idea"), m_title);
    capture->rows()->addRow(QStringLiteral("Notes"), m_notes);
    auto *addRow = new QWidget(capture);
    auto *addLayout = new QHBoxLayout(addRow);
    addLayout->setContentsMargins(0, 0, 0, 0);
    addLayout->addStretch(1);
    m_add->setParent(addRow);
    m_add->setToolTip(QStringLiteral("Add this idea (%1)").arg(KeyTable::text(KeyTable::Command::addIdea)));
    addLayout->addWidget(m_add);
    capture->addWide(addRow);
    capture->setFooter(QStringLiteral("When you’re ready to start one, choose Start Project… and pick its folder. "
                                      "The idea’s title and notes carry over."));
    sections->addWidget(capture);
    // Return adds even from a blank title, which only empties the form; the button and
    // its key need a title.
    connect(m_title, &QLineEdit::returnPressed, this, &IdeasView::add);
    connect(m_add, &QPushButton::clicked, this, &IdeasView::add);
    // A title of spaces and tabs alone counts as blank and keeps the button off.
    const auto enableAdd = [this] { m_add->setEnabled(!trimmedBy(m_title->text(), isSpaceOrTab).isEmpty()); };
    connect(m_title, &QLineEdit::textChanged, this, enableAdd);
    enableAdd();
    m_addKey->setKeys(KeyTable::shortcuts(KeyTable::Command::addIdea, false));
    // The key works only while the focus is on the page or in one of its children, so it stays
    // free elsewhere in the window.
    m_addKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_addKey, &QShortcut::activated, this, [this] {
        // The shortcut doesn't pass through the button, so the button's state is checked here.
        if (m_add->isEnabled())
            add();
    });

    auto *inbox = new SettingsSection(new SettingsHeader(QStringLiteral("New project ideas")), form);
    m_inbox = ideasSectionColumn(inbox, m_emptyInbox);
    sections->addWidget(inbox);

    auto *ideaStatus = new SettingsSection(new SettingsHeader(QStringLiteral("Projects at Idea status")), form);
    m_ideaProjects = ideasSectionColumn(ideaStatus, m_noIdeaProjects);
    ideaStatus->setFooter(QStringLiteral("Projects with a folder whose status is Idea, set in the app or in their "
                                         "QUORVEL.md."));
    sections->addWidget(ideaStatus);
    sections->addStretch(1);
    scroll->setWidget(form);
    layout->addWidget(scroll, 1);
    setFocusProxy(m_title);

    const ProjectLibrary &library = state.library();
    // The update runs later, not inside the signal, so a row isn't deleted while the click on its
    // own remove button is still being handled.
    connect(&library, &ProjectLibrary::inboxChanged, m_inboxUpdate, &CoalescedUpdate::request);
    connect(&library, &ProjectLibrary::projectsChanged, m_projectsUpdate, &CoalescedUpdate::request);
    // Project rows take availability and insights as constructor arguments and are not updated
    // afterwards, so a change to either rebuilds the list as a change to the projects does.
    connect(&library, &ProjectLibrary::folderAvailabilityChanged, m_projectsUpdate, &CoalescedUpdate::request);
    connect(&state.insights(), &InsightsStore::byPathChanged, m_projectsUpdate, &CoalescedUpdate::request);
    connect(&state.advice(), &ClaudeAdviceStore::runningChanged, this, &IdeasView::showAskClaude);
    showInbox();
    showIdeaProjects();
    showSubtitle();
    showAskClaude();
}

void IdeasView::add()
{
    // The texts are read before the form is cleared. The new row comes from the library's signal,
    // not from here, and clearing the title disables the button through textChanged.
    m_state.library().addInboxIdea(m_title->text(), m_notes->toPlainText());
    m_title->clear();
    m_notes->clear();
    m_title->setFocus();
}

QList<Project> IdeasView::ideaProjects() const
{
    QList<Project> projects;
    for (const Project &project : m_state.library().projects()) {
        if (project.status == ProjectStatus::idea)
            projects.append(project);
    }
    return projects;
}

QList<InboxIdeaRow *> IdeasView::inboxRows() const
{
    QList<InboxIdeaRow *> rows;
    // The layout holds only the rows that showInbox() put there, in inbox order, so the cast
    // succeeds for each item.
    for (int i = 0; i < m_inbox->count(); ++i)
        rows.append(qobject_cast<InboxIdeaRow *>(m_inbox->itemAt(i)->widget()));
    return rows;
}

QList<QPushButton *> IdeasView::ideaProjectButtons() const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < m_ideaProjects->count(); ++i)
        buttons.append(qobject_cast<QPushButton *>(m_ideaProjects->itemAt(i)->widget()));
    return buttons;
}

void IdeasView::flush()
{
    m_inboxUpdate->flush();
    m_projectsUpdate->flush();
    m_claude->flush();
}

void IdeasView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_title->setFocus();
}

void IdeasView::showInbox()
{
    // Rows are kept by the idea's identifier: an edit written through to the library comes
    // back to the row that made it, whose field already holds the text and its cursor.
    const QList<InboxIdea> &inbox = m_state.library().inbox();
    QSet<QUuid> present;
    for (const InboxIdea &idea : inbox)
        present.insert(idea.id);
    for (auto it = m_inboxRows.begin(); it != m_inboxRows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Deleting the row also takes it out of the layout. erase() returns the next entry, so the
        // loop goes on with a valid iterator.
        delete it.value();
        it = m_inboxRows.erase(it);
    }
    QSet<QUuid> placed;
    for (const InboxIdea &idea : inbox) {
        // A repeated identifier would claim the same row twice, so only its first idea is shown.
        if (placed.contains(idea.id))
            continue;
        // The position counts the identifiers placed, not the ideas passed: for A, B, A, C the row
        // of C gets 2, not 3.
        const int position = int(placed.size());
        placed.insert(idea.id);
        InboxIdeaRow *row = m_inboxRows.value(idea.id);
        if (!row) {
            row = new InboxIdeaRow(idea, m_state, m_inbox->parentWidget());
            m_inboxRows.insert(idea.id, row);
            m_inbox->insertWidget(position, row);
            continue;
        }
        row->refresh();
        // The rows before this position are already right, so a row is moved only when it is out
        // of place. With rows A, B, C and an inbox of C, A, B, the row of C moves from 2 to 0; A
        // and B are then at 1 and 2 and stay.
        if (m_inbox->indexOf(row) != position) {
            m_inbox->removeWidget(row);
            m_inbox->insertWidget(position, row);
        }
    }
    m_emptyInbox->setVisible(inbox.isEmpty());
}

void IdeasView::showIdeaProjects()
{
    // takeAt() hands the item over and leaves its widget alone, so both have to be deleted. The
    // button's row, chevron and connection go with it.
    while (QLayoutItem *item = m_ideaProjects->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Project> projects = ideaProjects();
    const ProjectLibrary &library = m_state.library();
    for (const Project &project : projects) {
        auto *button = new QPushButton(m_ideaProjects->parentWidget());
        button->setFlat(true);
        button->setToolTip(QStringLiteral("Open this project"));
        auto *row = new ProjectRow(project, library.availability(project.id), m_state.insights().insights(project),
                                   button);
        // Clicks fall through the row to the button beneath, which is the part that handles them.
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setAccessibleName(row->model().name);
        auto *rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(8, 4, 8, 4);
        rowLayout->addWidget(row, 1);
        auto *chevron = new QLabel(button);
        chevron->setPixmap(symbolIcon(QStringLiteral("chevron.right"), tertiaryColor(palette())).pixmap(12, 12));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(chevron);
        // A push button takes its size from its own text and icon, and this one has neither, so
        // without a minimum height the row inside would be squeezed.
        button->setMinimumHeight(rowLayout->sizeHint().height());
        // The handler keeps only the identifier, since the list of projects ends with this call.
        const QUuid id = project.id;
        connect(button, &QPushButton::clicked, this, [this, id] { m_state.setSelection(SidebarItem::project(id)); });
        m_ideaProjects->addWidget(button);
    }
    m_noIdeaProjects->setVisible(projects.isEmpty());
}

void IdeasView::showSubtitle()
{
    // Both lists are counted anew, so the figure is right whichever of them changed: 3 inbox ideas
    // and 2 projects give "5 ideas".
    const qsizetype count = m_state.library().inbox().size() + ideaProjects().size();
    m_subtitle->setText(QStringLiteral("%1 ideas").arg(count));
}

void IdeasView::showAskClaude()
{
    // The menu item disables itself by the same test; here the whole button is disabled, so the
    // menu can't be opened from it during a request.
    m_askClaude->setEnabled(!m_state.advice().isRunning(ClaudeAdvice::Kind::newProjectIdeas));
}

} // namespace quorvel
