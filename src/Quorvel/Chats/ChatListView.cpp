/*
 * Loads, filters and shows a project's chats through three nested page stacks. Two coalescers feed
 * the model: m_load brings the chats already filtered, and m_filter searches the loaded chats
 * again when the field's text changes. Both work on copies, and after their results reach the
 * model, showContent picks the page unless a reader covers the list. A result that no longer fits
 * the field's text or the loaded chats leads to another search through searchChanged. Refresh and
 * project signals ask for a load only while the view is visible, because showEvent asks for one at
 * each showing.
 */
#include "Quorvel/Chats/ChatListView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ChatRowDelegate.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Async/Async.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Library/ProjectLibrary.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

constexpr int chatListSearchInset = 8;

} // namespace

// Nests the pages so that each level answers one question: m_stack switches between spinner, list
// region and reader, m_content between the empty page and the search area, m_results between the
// list and the no-results page. The footer lies in the list region but outside m_content, so it
// stays under the empty page too and disappears behind the reader.
ChatListView::ChatListView(AppState &state, const Project &project, const ChatListPolicy &policy, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_model(new ChatListModel(policy, project.id, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_loadingPage = new QWidget(m_stack);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new Spinner(m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_listRegion = new QWidget(m_stack);
    auto *regionLayout = new QVBoxLayout(m_listRegion);
    regionLayout->setContentsMargins(0, 0, 0, 0);
    regionLayout->setSpacing(0);
    m_content = new QStackedWidget(m_listRegion);
    regionLayout->addWidget(m_content, 1);
    m_footer = new QVBoxLayout;
    m_footer->setContentsMargins(0, 0, 0, 0);
    m_footer->setSpacing(0);
    regionLayout->addLayout(m_footer);
    m_stack->addWidget(m_listRegion);

    auto *empty
        = new UnavailablePage(QStringLiteral("sparkles"), policy.emptyTitle, policy.emptyDescription, m_content);
    // The virtual start() is reached only by a click, after construction, so the call arrives at
    // the subclass.
    connect(empty->addButton(policy.startTitle), &QPushButton::clicked, this, [this] { start(); });
    m_emptyPage = empty;
    m_content->addWidget(m_emptyPage);

    m_searchArea = new QWidget(m_content);
    auto *searchLayout = new QVBoxLayout(m_searchArea);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(0);
    m_search = new QLineEdit(m_searchArea);
    m_search->setPlaceholderText(QStringLiteral("Search titles and what you asked"));
    m_search->setAccessibleName(QStringLiteral("Search chats"));
    m_search->setClearButtonEnabled(true);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(chatListSearchInset, chatListSearchInset, chatListSearchInset, chatListSearchInset);
    searchRow->addWidget(m_search);
    searchLayout->addLayout(searchRow);
    m_results = new QStackedWidget(m_searchArea);
    searchLayout->addWidget(m_results, 1);
    m_list = new QListView(m_results);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChatRowDelegate(*m_model, m_list));
    // Holds only as long as the delegate gives every row the same height; its size hint ignores
    // the index.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Chats"));
    // Both are watched because keys arrive at the list itself, while a context menu event can
    // arrive at the list or at its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    m_results->addWidget(m_list);
    m_content->addWidget(m_searchArea);

    connect(m_search, &QLineEdit::textChanged, this, &ChatListView::searchChanged);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            openChat(m_model->foundChat(index.row()).id);
    });
    connect(m_model, &ChatListModel::chatStatesChanged, this, &ChatListView::updateReader);

    // The key is noted when a load starts, not when it is asked for, so later requests compare
    // against the folders that load really reads. The model's search is copied into the
    // continuation here, and the worker never touches the model.
    m_load = new LoadCoalescer<Loaded>(
        [this] {
            const Project project = currentProject();
            m_lastKey = loadKey();
            // The chats come filtered by the search shown now, off the GUI thread too.
            return startLoad(project, usablePaths(project))
                .then(&m_state.workers(), [search = m_model->search()](const QList<ChatListRow> &chats) {
                    return Loaded {chats, search, ChatListModel::filter(chats, search)};
                });
        },
        [this](const Loaded &loaded) { deliver(loaded); }, this);
    m_load->setSpacing(std::chrono::milliseconds(refreshSpacingMs));

    // The worker gets copies of the chats, the text and the current search number, and holds the
    // counter through a shared pointer, so the counter outlives the view if it must. Typing "a"
    // and then "ab" raises the number from 1 to 2; the search for "a" still holds 1, sees the
    // difference and can stop.
    m_filter = new LoadCoalescer<Found>(
        [this] {
            return QtConcurrent::run(&m_state.workers(),
                [chats = m_model->chats(), search = m_search->text(), version = m_model->chatsVersion(),
                    latest = m_searchNumber, number = m_searchNumber->load()] {
                    return Found {search, version,
                        ChatListModel::filter(chats, search, [&] { return latest->load() != number; })};
                });
        },
        [this](const Found &found) {
            // A load since brought other chats: they are searched again.
            if (found.chatsVersion != m_model->chatsVersion()) {
                // The found numbers belong to the chat list they were computed from and would name
                // the wrong rows in another one.
                searchChanged();
                return;
            }
            m_model->setFound(found.search, found.found);
            if (!m_reader)
                showContent();
        },
        this);

    TerminalSessions &terminals = m_state.terminals();
    // The signal below tells only of later changes, so the present state is fetched once here.
    m_model->setRunningTabs(terminals.runningClaudes());
    connect(&terminals, &TerminalSessions::claudeChanged, this,
        [this] { m_model->setRunningTabs(m_state.terminals().runningClaudes()); });
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] {
        if (isVisible())
            requestLoad();
    });
    // The signal may concern any project; comparing keys keeps a change elsewhere from reloading
    // this list.
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, [this] {
        if (isVisible() && loadKey() != m_lastKey)
            requestLoad();
    });
}

ChatListView::~ChatListView() = default;

// Falls back to the copy given at construction when the library no longer knows the id, so callers
// get a project in either case.
Project ChatListView::currentProject() const
{
    return m_state.library().project(m_project.id).value_or(m_project);
}

QStringList ChatListView::usablePaths(const Project &project) const
{
    QStringList paths;
    for (const ProjectFolder &folder : m_state.library().usableFolders(project))
        paths.append(folder.path);
    return paths;
}

// Joins the paths of all folders, usable or not, with the refresh generation: folders /a and /b at
// generation 7 give "/a", a line break, then "/b|7". The generation must stay last, since
// requestLoad cuts it off again.
QString ChatListView::loadKey() const
{
    QStringList paths;
    for (const ProjectFolder &folder : currentProject().folders())
        paths.append(folder.path);
    return paths.join(QLatin1Char('\n')) + QLatin1Char('|') + QString::number(m_state.refreshGeneration());
}

// Compares only the folder part of the keys. Going from "/a|7" to "/a|8" is an ordinary request,
// while "/a|7" to "/b|8" asks for a fresh one, as does the very first load, when m_lastKey is
// still null. The cut is made at the last bar because a path may contain one itself and the number
// cannot.
void ChatListView::requestLoad()
{
    const QString key = loadKey();
    // Other folders show other chats: never wait, and never keep what a running load finds.
    const auto folders = [](const QString &k) { return k.left(k.lastIndexOf(QLatin1Char('|'))); };
    if (m_lastKey.isNull() || folders(key) != folders(m_lastKey))
        m_load->requestFresh();
    else
        m_load->request();
}

void ChatListView::reload()
{
    requestLoad();
}

// The model takes the new chats first, since everything after reads them: a repeated search copies
// them, and the reader's chat is looked up among them. The subclass hook runs once a reader whose
// chat has vanished is closed.
void ChatListView::deliver(const Loaded &loaded)
{
    m_model->setChats(loaded.chats, loaded.search, loaded.found);
    // The field's text changed during the load: its search runs over the new chats.
    if (loaded.search != m_search->text())
        searchChanged();
    // An open chat that the new load did not bring is gone, so its reader gives way to the list.
    if (m_openSessionID && !m_model->chat(*m_openSessionID))
        closeReader();
    this->loaded();
    updateReader();
    if (!m_reader)
        showContent();
}

// The order of the checks matters. An open reader hides whatever the list would show, and a model
// without chats also has no rows, so the empty case must be told apart before a search without
// results.
ChatListView::Showing ChatListView::showing() const
{
    if (m_reader)
        return Showing::reader;
    if (!m_model->isLoaded())
        return Showing::loading;
    if (m_model->chats().isEmpty())
        return Showing::empty;
    return m_model->rowCount() == 0 ? Showing::noResults : Showing::chats;
}

// Brings the list region or the spinner to the front, even over a reader, so callers that react to
// loads, searches or removals check m_reader first.
void ChatListView::showContent()
{
    // Taken before the pages switch, so that listShown() is called below only when the region
    // really comes on screen, not at each new search result.
    const bool wasShown = m_stack->currentWidget() == m_listRegion && isVisible();
    if (!m_model->isLoaded()) {
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    if (m_model->chats().isEmpty()) {
        m_content->setCurrentWidget(m_emptyPage);
    } else {
        m_content->setCurrentWidget(m_searchArea);
        // The no-results page names the search in its title, so it is built anew for each other
        // text. While m_noResults is set it is also the current page of m_results, which is why a
        // repeated result for the same text needs no switch.
        if (m_model->rowCount() > 0) {
            m_results->setCurrentWidget(m_list);
            retireWidget(m_noResults);
            m_noResults = nullptr;
        } else if (!m_noResults || m_noResults->property("search").toString() != m_model->search()) {
            retireWidget(m_noResults);
            m_noResults = new UnavailablePage(QStringLiteral("magnifyingglass"),
                QStringLiteral("No Results for \u201C") + m_model->search() + QStringLiteral("\u201D"),
                QStringLiteral("Check the spelling or try a new search."), m_results);
            m_noResults->setProperty("search", m_model->search());
            for (QLabel *label : m_noResults->findChildren<QLabel *>())
                label->setWordWrap(true);
            m_results->addWidget(m_noResults);
            m_results->setCurrentWidget(m_noResults);
        }
    }
    m_stack->setCurrentWidget(m_listRegion);
    if (!wasShown && isVisible())
        listShown();
}

// The number must rise before the request: a search started by the request then takes the new
// number. Raised afterwards, it would make that very search look outdated.
void ChatListView::searchChanged()
{
    ++*m_searchNumber;
    m_filter->requestFresh();
}

// Equal texts are not enough. After typing "a" and deleting it at once, the model's search and the
// field are both empty while a search is still under way.
bool ChatListView::isSearchSettled() const
{
    return m_model->search() == m_search->text() && !m_filter->isLoading();
}

void ChatListView::openChat(const QString &id)
{
    const ClaudeSession *chat = m_model->chat(id);
    if (!chat)
        return;
    // Copied out of the model, whose chats the next load replaces.
    const ClaudeSession session = *chat;
    m_openSessionID = session.id;
    // A reader already open is handed the other chat instead of being rebuilt. The id must be set
    // before this, as updateReader looks the chat up by it.
    if (m_reader) {
        updateReader();
        return;
    }
    // Stays an empty function for lists that cannot trash.
    ConversationView::Action trash;
    if (m_model->policy().canTrash) {
        // The reader is handed other chats later: its Trash button is for the one it shows.
        trash = [this] {
            if (!m_reader)
                return;
            if (const ClaudeSession *chat = m_model->chat(m_reader->session().id))
                requestTrash(*chat);
        };
    }
    m_reader = new ConversationView(
        m_state, m_project, m_model->policy().agent, session, m_model->running(session), m_model->t3Link(session),
        [this] { closeReader(); }, trash, m_stack);
    m_stack->addWidget(m_reader);
    m_stack->setCurrentWidget(m_reader);
}

// The member is cleared before the widget leaves the stack, so whatever runs during the switch,
// listShown() included, already finds no reader. The id is dropped even when no reader exists.
void ChatListView::closeReader()
{
    m_openSessionID.reset();
    if (!m_reader)
        return;
    // The reader's own Back button may be what called this.
    ConversationView *reader = m_reader;
    m_reader = nullptr;
    m_stack->removeWidget(reader);
    retireWidget(reader);
    showContent();
}

// A chat that is missing from the model leaves the reader as it is; closing it is up to deliver
// and removeChats.
void ChatListView::updateReader()
{
    if (!m_reader || !m_openSessionID)
        return;
    const ClaudeSession *chat = m_model->chat(*m_openSessionID);
    if (!chat)
        return;
    m_reader->setChat(*chat, m_model->running(*chat), m_model->t3Link(*chat));
}

// The model drops the chats first, so that showContent, called directly or through closeReader,
// turns to the empty page when the last one went. A reader showing another chat stays open.
void ChatListView::removeChats(const QString &id)
{
    m_model->removeChats(id);
    if (m_openSessionID == id)
        closeReader();
    else if (!m_reader)
        showContent();
}

void ChatListView::setRunningTabs(const QList<RunningClaude> &tabs)
{
    m_model->setRunningTabs(tabs);
}

// Running state and link are read once, and the policy picks the items from them. It may offer
// showTerminal only for a running chat and openInT3Code only with a link, because those cases
// dereference the optionals.
QMenu *ChatListView::makeRowMenu(const ClaudeSession &chat)
{
    auto *menu = new QMenu(this);
    const std::optional<RunningChat> running = m_model->running(chat);
    const std::optional<QUrl> link = m_model->t3Link(chat);
    using Kind = ChatListPolicy::MenuItem::Kind;
    for (const ChatListPolicy::MenuItem &item : m_model->policy().menuItems(running, link.has_value())) {
        if (item.dividerBefore)
            menu->addSeparator();
        QAction *action = menu->addAction(item.text);
        action->setEnabled(item.enabled);
        action->setData(int(item.kind));
        // Each action keeps its own copy, since the menu can stay open while a load replaces the
        // model's chats.
        const ClaudeSession session = chat;
        switch (item.kind) {
        case Kind::resume:
            connect(action, &QAction::triggered, this, [this, session] { resume(session); });
            break;
        case Kind::showTerminal:
            // The tab is the one known when the menu was built, but the project is looked up at
            // the click.
            connect(action, &QAction::triggered, this,
                [this, tab = running->tabID] { m_state.showTerminal(tab, currentProject()); });
            break;
        case Kind::openInT3Code:
            connect(action, &QAction::triggered, this, [this, url = *link] { m_state.openInT3Code(url); });
            break;
        case Kind::copyResumeCommand:
            connect(action, &QAction::triggered, this, [this, id = session.id] {
                QGuiApplication::clipboard()->setText(m_model->policy().resumeCommand(id), QClipboard::Clipboard);
            });
            break;
        case Kind::copyMarkdown:
            connect(action, &QAction::triggered, this, [this, session] { copyMarkdown(session); });
            break;
        case Kind::moveToTrash:
            connect(action, &QAction::triggered, this, [this, session] { requestTrash(session); });
            break;
        }
    }
    return menu;
}

void ChatListView::showRowMenu(const QModelIndex &index, const QPoint &globalPosition)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    QMenu *menu = makeRowMenu(m_model->foundChat(index.row()));
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void ChatListView::copyMarkdown(const ClaudeSession &chat)
{
    const CodingAgent agent = m_model->policy().agent;
    // Title and agent are taken now, so the text is built for the chat that was asked for,
    // whatever the model holds when the read ends. A failed read leaves the clipboard untouched
    // and shows its error.
    async::onFinished(
        readChat(chat), this, [this, title = chat.title, agent](const Expected<QList<ClaudeMessage>, QString> &read) {
            if (!read) {
                QMessageBox *alert = plainMessageBox(this, QMessageBox::Warning,
                    QStringLiteral("Couldn\u2019t copy this chat"), read.error(), QMessageBox::Ok);
                alert->setObjectName(QStringLiteral("copyAlert"));
                alert->open();
                return;
            }
            QGuiApplication::clipboard()->setText(ClaudeHistory::markdown(title, *read, agent), QClipboard::Clipboard);
        });
}

// Return and Enter are consumed only when there is a current row; otherwise they go on to the
// list. Context menu events are consumed in either case, even where no menu appears.
bool ChatListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_list->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            openChat(m_model->foundChat(current.row()).id);
            return true;
        }
    }
    if ((watched == m_list || watched == m_list->viewport()) && event->type() == QEvent::ContextMenu) {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        // From the keyboard the menu belongs to the current row and opens at its lower left
        // corner, as there is no pointer position to go by.
        if (menu->reason() == QContextMenuEvent::Keyboard) {
            const QModelIndex current = m_list->currentIndex();
            const QRect rect = m_list->visualRect(current);
            showRowMenu(current, m_list->viewport()->mapToGlobal(rect.bottomLeft()));
        } else {
            // indexAt expects viewport coordinates, while the event's position is relative to
            // whichever widget received it. Over blank space the index is invalid: the current row
            // is cleared and showRowMenu does nothing.
            const QPoint at = m_list->viewport()->mapFrom(static_cast<QWidget *>(watched), menu->pos());
            const QModelIndex index = m_list->indexAt(at);
            m_list->setCurrentIndex(index);
            showRowMenu(index, menu->globalPos());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ChatListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        showContent();
    }
    requestLoad();
    pageShown();
    // Covers a region that was already in front when the view was hidden; switches made while
    // visible are reported by showContent.
    if (!m_reader && m_stack->currentWidget() == m_listRegion)
        listShown();
}

void ChatListView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    pageHidden();
}

} // namespace quorvel
