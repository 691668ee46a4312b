/*
 * Reads one chat on a worker and shows it as a list of turns, under a header and a find bar. The
 * constructor and setChat() request a read when the chat's key is new; loaded() then fills the
 * model, picks the list or the error page, and refreshes the header and the matches. m_readState
 * decides whether messages may be copied or searched. Turn widgets are built by makeTurn() when
 * the list asks for them, so what must outlast a widget, such as the open work lists and the
 * search, is held here by id.
 */
#include "Quorvel/Chats/ConversationView.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ChatListPolicy.h"
#include "Quorvel/Chats/ChatTurnList.h"
#include "Quorvel/Chats/ChatTurnModel.h"
#include "Quorvel/Chats/MessageRow.h"
#include "Quorvel/Chats/ReplyBlock.h"
#include "Quorvel/Chats/RunningLabel.h"
#include "Quorvel/Dashboard/ClampedLabel.h"
#include "Quorvel/Main/Pages.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/Main/Spinner.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Async/LoadCoalescer.h"
#include "QuorvelCore/Text/Formatting.h"
#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/LocalTime.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvel {

namespace {

// A header button: the symbol alone, or the symbol with its title beside it; the title is
// the accessible name either way.
QToolButton *conversationHeaderButton(const QString &title, const QString &toolTip, bool showsTitle, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(title);
    button->setAccessibleName(title);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(showsTitle ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    // Focus comes by Tab only, so a click on a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

ConversationView::ConversationView(AppState &state, const Project &project, CodingAgent agent,
    const ClaudeSession &session, const std::optional<RunningChat> &running, const std::optional<QUrl> &t3Link,
    Action close, Action trash, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_agent(agent)
    , m_session(session)
    , m_running(running)
    , m_t3Link(t3Link)
    , m_close(std::move(close))
    , m_trashAction(std::move(trash))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The header.
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    m_back = conversationHeaderButton(QStringLiteral("All Sessions"),
        QStringLiteral("Back to all sessions (%1)").arg(KeyTable::text(KeyTable::Command::back)), false, header);
    row->addWidget(m_back, 0, Qt::AlignTop);

    auto *titleBlock = new QWidget(header);
    auto *titleLines = new QVBoxLayout(titleBlock);
    titleLines->setContentsMargins(0, 0, 0, 0);
    titleLines->setSpacing(2);
    m_title = new ClampedLabel(2, titleBlock);
    applyFont(m_title, FontRole::headline);
    m_details = plainLabel(QString(), titleBlock);
    applyFont(m_details, FontRole::caption);
    makeSecondary(m_details);
    m_details->setWordWrap(true);
    titleLines->addWidget(m_title);
    titleLines->addWidget(m_details);
    row->addWidget(titleBlock, 1, Qt::AlignTop);

    m_resume = conversationHeaderButton(
        QStringLiteral("Resume"), QStringLiteral("Continue this session in the terminal"), true, header);
    // The value given here is a placeholder; showHeader() sets the real one before the label is
    // made visible.
    m_runningLabel = new RunningLabel(RunningChat::elsewhere(), header);
    m_showTerminal = conversationHeaderButton(
        QStringLiteral("Show Terminal"), QStringLiteral("Go to the terminal where this chat is running"), true, header);
    m_t3 = conversationHeaderButton(QStringLiteral("Open in T3 Code"),
        QStringLiteral("This chat is also in T3 Code. Open it there."), false, header);
    m_findButton = conversationHeaderButton(QStringLiteral("Find"),
        QStringLiteral("Find in this chat (%1)").arg(KeyTable::text(KeyTable::Command::find)), false, header);
    m_copy = conversationHeaderButton(
        QStringLiteral("Copy Chat as Markdown"), QStringLiteral("Copy this chat as Markdown"), false, header);
    // The controls centred on one line, which sits level with the title's first line.
    auto *controls = new QWidget(header);
    auto *controlRow = new QHBoxLayout(controls);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(6);
    for (QWidget *item : {static_cast<QWidget *>(m_resume), static_cast<QWidget *>(m_runningLabel),
             static_cast<QWidget *>(m_showTerminal), static_cast<QWidget *>(m_t3), static_cast<QWidget *>(m_findButton),
             static_cast<QWidget *>(m_copy)}) {
        item->setParent(controls);
        controlRow->addWidget(item, 0, Qt::AlignVCenter);
    }
    row->addWidget(controls, 0, Qt::AlignTop);
    // The button exists only when the caller gave a trash action, which is why showHeader() and
    // applyIcons() test m_trash first.
    if (m_trashAction) {
        m_trash = conversationHeaderButton(QStringLiteral("Move to Trash"), QString(), false, controls);
        controlRow->addWidget(m_trash, 0, Qt::AlignVCenter);
        connect(m_trash, &QToolButton::clicked, this, [this] {
            if (m_trashAction)
                m_trashAction();
        });
    }
    layout->addWidget(header);

    // The find bar.
    m_findRow = new QWidget(this);
    auto *findLayout = new QHBoxLayout(m_findRow);
    findLayout->setContentsMargins(10, 0, 10, 8);
    m_findBar = new FindBar(m_findRow);
    FindBar::Labels labels;
    labels.placeholder = QStringLiteral("Find in this chat");
    labels.previous = QStringLiteral("Previous");
    labels.next = QStringLiteral("Next");
    labels.close = QStringLiteral("Done");
    m_findBar->setLabels(labels);
    // The view is the bar's target, and the find methods below, from findOpened() to
    // hasFindMatches(), are its side of that exchange.
    m_findBar->attach(static_cast<FindBar::Target *>(this));
    m_findBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_findBar->layout()->setSpacing(8);
    findLayout->addWidget(m_findBar);
    m_findRow->hide();
    layout->addWidget(m_findRow);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    m_divider = divider;
    layout->addWidget(divider);

    // The content.
    m_content = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_content);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Spinner(spinnerPage);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The spinner must be the first page added: the view returns to it as index 0. Error pages
    // come and go behind the list, so they don't move it.
    m_content->addWidget(spinnerPage);
    m_model = new ChatTurnModel(this);
    // The list builds its rows through makeTurn(), and only needs the model to exist by now, not
    // to hold messages.
    m_list = new ChatTurnList(
        m_model, [this](int turnRow, QWidget *parent) { return makeTurn(turnRow, parent); }, m_content);
    m_content->addWidget(m_list);
    layout->addWidget(m_content, 1);

    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    connect(m_resume, &QToolButton::clicked, this, &ConversationView::resume);
    // The button handlers read the members at the time of the click, so setChat() can change the
    // chat, its running state or its link without connecting anything again.
    connect(m_showTerminal, &QToolButton::clicked, this, [this] {
        if (m_running && m_running->isInTab())
            m_state.showTerminal(m_running->tabID, m_project);
    });
    connect(m_t3, &QToolButton::clicked, this, [this] {
        if (m_t3Link)
            m_state.openInT3Code(*m_t3Link);
    });
    connect(m_findButton, &QToolButton::clicked, this, &ConversationView::openFind);
    connect(m_copy, &QToolButton::clicked, this, &ConversationView::copyChat);
    connect(m_findBar, &FindBar::dismissed, this, [this] {
        m_findRow->hide();
        // The focus goes to the list so that it stays within the reader, where the Back shortcut
        // and its WidgetWithChildrenShortcut context need it.
        m_list->setFocus(Qt::OtherFocusReason);
    });

    // Back, and the find bar's keys, while the focus is within the reader; a focused
    // terminal keeps them.
    auto *backShortcut = new QShortcut(this);
    backShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backShortcut, &QShortcut::activated, m_back, &QToolButton::click);
    // The Back keys differ while a terminal has the focus, so they are worked out again at every
    // focus change. The shortcut is the context object of that connection, which ends with it.
    const auto backKeys = [backShortcut] {
        backShortcut->setKeys(
            KeyTable::shortcuts(KeyTable::Command::back, KeyTable::isTerminal(QApplication::focusWidget())));
    };
    // Sets the keys for the focus as it is now, without waiting for the first change.
    backKeys();
    connect(qApp, &QApplication::focusChanged, backShortcut, backKeys);
    m_findBar->installShortcuts(this);

    applyIcons();
    showHeader();

    m_load = new LoadCoalescer<Read>(
        [this] {
            // Copied on the GUI thread before the worker starts, so a later setChat() can't change
            // the session under a running read.
            const CodingAgent agent = m_agent;
            const ClaudeSession chat = m_session;
            return QtConcurrent::run(&m_state.workers(), [agent, chat] {
                Read read;
                auto messages = readMessages(agent, chat);
                read.ok = messages.hasValue();
                if (read.ok)
                    read.messages = std::move(*messages);
                else
                    read.error = messages.error();
                return read;
            });
        },
        [this](const Read &read) { loaded(read); }, this);
    // Recorded before the request, so a setChat() with the same session and activity time doesn't
    // read the file a second time.
    m_loadKey = loadKey(m_session);
    m_content->setCurrentIndex(0);
    m_load->requestFresh();
}

ConversationView::~ConversationView() = default;

QString ConversationView::loadKey(const ClaudeSession &session)
{
    // The id and the last activity in milliseconds: "abc" used one second after the epoch gives
    // "abc|1000". New activity therefore causes another read, while a changed title only reaches
    // the header.
    return session.id + QLatin1Char('|') + QString::number(session.lastActivityAt.toMSecsSinceEpoch());
}

void ConversationView::setChat(
    const ClaudeSession &session, const std::optional<RunningChat> &running, const std::optional<QUrl> &t3Link)
{
    // Compared before m_session is overwritten. For the same chat with newer activity the old
    // messages stay on screen until the new ones are read; for another chat everything is cleared
    // at once.
    const bool anotherChat = session.id != m_session.id;
    m_session = session;
    m_running = running;
    m_t3Link = t3Link;
    if (anotherChat) {
        // Every work list of the other chat starts closed, and nothing of the chat shown
        // before stays while this one is read.
        m_openWork.clear();
        // Set before updateMatches() and showHeader(), which then search no messages and disable
        // copying.
        m_readState = ReadState::loading;
        m_error.clear();
        m_model->setMessages({});
        dropUnavailable();
        m_content->setCurrentIndex(0);
        updateMatches();
    }
    showHeader();
    if (const QString key = loadKey(session); key != m_loadKey) {
        m_loadKey = key;
        m_load->requestFresh();
    }
}

void ConversationView::dropUnavailable()
{
    if (!m_unavailable)
        return;
    // removeWidget() takes the page out of the stack but doesn't delete it, so it still has to be
    // retired. Clearing the pointer lets this method be called when there is no error page.
    m_content->removeWidget(m_unavailable);
    retireWidget(m_unavailable);
    m_unavailable = nullptr;
}

const QList<ClaudeMessage> &ConversationView::messages() const
{
    return m_model->messages();
}

bool ConversationView::isLoading() const
{
    // A read that is queued but hasn't started counts as loading too.
    return m_load->isLoading() || m_load->isQueued();
}

QWidget *ConversationView::shownContent() const
{
    return m_content->currentWidget();
}

void ConversationView::loaded(const Read &read)
{
    if (read.ok) {
        m_readState = ReadState::read;
        m_error.clear();
        // m_openWork isn't touched here, so work lists opened by the user stay open when the same
        // chat is read again.
        m_model->setMessages(read.messages);
        dropUnavailable();
        m_content->setCurrentWidget(m_list);
        // The first screen is there for the next paint; the rows around it follow.
        m_list->flush(ChatTurnList::Reach::visible);
    } else {
        m_readState = ReadState::failed;
        m_error = read.error;
        // A failed read also removes messages shown from an earlier read, so the error page never
        // stands beside an old chat's matches.
        m_model->setMessages({});
        dropUnavailable();
        m_unavailable = new UnavailablePage(QStringLiteral("exclamationmark.triangle"),
            QStringLiteral("This session can’t be read"), read.error, m_content);
        m_content->addWidget(m_unavailable);
        m_content->setCurrentWidget(m_unavailable);
    }
    showHeader();
    // Comes after the model has its new messages, because the search runs over them and matches
    // are looked up as rows of that model.
    updateMatches();
}

void ConversationView::showHeader()
{
    m_title->setFullText(ChatListPolicy::shownTitle(m_session.title));
    m_details->setText(details(m_session, m_state.now(), userTimeZone()));
    // Resume and the running label exclude each other. Show Terminal needs more than a running
    // chat: it must be running in a tab of this app, since the click goes to that tab's id.
    m_resume->setVisible(!m_running);
    if (m_running)
        m_runningLabel->setRunning(*m_running);
    m_runningLabel->setVisible(m_running.has_value());
    m_showTerminal->setVisible(m_running && m_running->isInTab());
    m_t3->setVisible(m_t3Link.has_value());
    m_copy->setEnabled(m_readState == ReadState::read);
    if (m_trash) {
        // A running chat can't be moved to the Trash, and the tooltip then says what to do first.
        m_trash->setEnabled(!m_running);
        m_trash->setToolTip(m_running ? QStringLiteral("Quit Claude in this chat before moving it to the Trash")
                                      : QStringLiteral("Move this chat to the Trash"));
    }
}

void ConversationView::applyIcons()
{
    const QColor ink = palette().color(QPalette::ButtonText);
    m_back->setIcon(symbolIcon(QStringLiteral("chevron.left"), ink));
    m_resume->setIcon(symbolIcon(QStringLiteral("play.fill"), ink));
    m_showTerminal->setIcon(symbolIcon(QStringLiteral("terminal"), ink));
    m_t3->setIcon(symbolIcon(QStringLiteral("bubble.left.and.text.bubble.right"), ink));
    m_findButton->setIcon(symbolIcon(QStringLiteral("magnifyingglass"), ink));
    m_copy->setIcon(symbolIcon(QStringLiteral("doc.on.doc"), ink));
    if (m_trash)
        m_trash->setIcon(symbolIcon(QStringLiteral("trash"), ink));
    // A hairline, not the text's full strength.
    QPalette hairline = m_divider->palette();
    // A plain QFrame line is drawn in the WindowText colour, so that role is the one to change, on
    // the divider alone.
    hairline.setColor(QPalette::WindowText, separatorColor(palette()));
    m_divider->setPalette(hairline);
}

void ConversationView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons were drawn in the old palette's ink and don't follow a new one, so they are made
    // again.
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

QString ConversationView::details(
    const ClaudeSession &session, const QDateTime &now, const QTimeZone &zone, const char *locale)
{
    // The parts run from start, last use and prompt count to branch and models, and a session
    // without a branch simply has one part fewer. The last-used text is relative to the given
    // time, so it moves on only when showHeader() runs again.
    QStringList parts;
    parts.append(QStringLiteral("Started ") + formattedDate(session.startedAt, "yMMMdjmm", zone, locale));
    parts.append(QStringLiteral("last used ") + relativeDate(session.lastActivityAt, now, zone, locale));
    parts.append(session.promptCountText());
    if (session.gitBranch)
        parts.append(isolatedText(*session.gitBranch));
    parts.append(session.models);
    return parts.join(QStringLiteral(" · "));
}

QString ConversationView::readErrorText(const QString &path, const FileReadError &error)
{
    // Messages name the file without its folder.
    const QString name = QFileInfo(path).fileName();
    switch (error.kind) {
    case FileReadError::Kind::missing:
        return QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(name);
    case FileReadError::Kind::symbolicLink:
        return QStringLiteral("The file “%1” couldn’t be opened because it is a symbolic link.").arg(name);
    case FileReadError::Kind::notRegularFile:
        return QStringLiteral("The file “%1” couldn’t be opened because it isn’t a regular file.").arg(name);
    case FileReadError::Kind::tooLarge:
        return QStringLiteral("The file “%1” is too large to read.").arg(name);
    case FileReadError::Kind::unreadable:
        // Leaves the switch for the general wording, to which the error's own text is added if
        // there is one. For "a.jsonl" and "Permission denied" the result is: The file “a.jsonl”
        // couldn’t be read. Permission denied
        break;
    }
    const QString reading = QStringLiteral("The file “%1” couldn’t be read.").arg(name);
    return error.text.isEmpty() ? reading : reading + QLatin1Char(' ') + error.text;
}

Expected<QList<ClaudeMessage>, QString> ConversationView::readMessages(
    CodingAgent agent, const ClaudeSession &session, qint64 limit)
{
    // Runs on worker threads, so it uses only its arguments and no view state. Codex reads can
    // fail in one way more than Claude's, by decompression, which gets its own wording; the file
    // errors of both share readErrorText().
    if (agent == CodingAgent::codex) {
        auto messages = CodexHistory::conversation(session, limit);
        if (messages)
            return std::move(*messages);
        if (messages.error().kind == CodexHistory::ReadError::Kind::decompression)
            return unexpected(
                QStringLiteral("The file “%1” couldn’t be decompressed.").arg(QFileInfo(session.fileURL).fileName()));
        return unexpected(readErrorText(session.fileURL, messages.error().file));
    }
    auto messages = ClaudeHistory::conversation(session, limit);
    if (messages)
        return std::move(*messages);
    return unexpected(readErrorText(session.fileURL, messages.error()));
}

// ---- Actions ----------------------------------------------------------------------------

void ConversationView::resume()
{
    if (m_agent == CodingAgent::codex)
        m_state.runCodex(m_project, m_session.id);
    else
        m_state.runClaude(m_project, m_session.id);
}

void ConversationView::copyChat()
{
    // Outside the read state the model may be empty, and copying would replace the clipboard with
    // a chat that has no messages.
    if (m_readState != ReadState::read)
        return;
    QGuiApplication::clipboard()->setText(
        ClaudeHistory::markdown(m_session.title, messages(), m_agent), QClipboard::Clipboard);
}

void ConversationView::openFind()
{
    // The row comes first, because the bar can't be visible while its parent is hidden.
    m_findRow->show();
    m_findBar->open();
}

// ---- Find ---------------------------------------------------------------------------------

void ConversationView::findOpened()
{
    // Shows the row itself, so the bar may also be opened without openFind(). A search that is
    // already open isn't started again.
    m_findRow->show();
    if (!m_find.finding()) {
        m_find.open();
        updateMatches();
    }
}

void ConversationView::findTextChanged(const QString &text)
{
    // Without a finished read the search gets a null list but still takes the text;
    // updateMatches() supplies the messages once loaded() has them.
    m_find.setText(text, m_readState == ReadState::read ? &messages() : nullptr);
    findChanged();
}

void ConversationView::findStep(int delta)
{
    m_find.step(delta);
    findChanged();
}

void ConversationView::findClosed()
{
    m_find.close();
    findChanged();
}

QString ConversationView::findCountText() const
{
    return m_find.countText();
}

bool ConversationView::hasFindMatches() const
{
    return !m_find.matchIDs().isEmpty();
}

void ConversationView::updateMatches()
{
    // Used when the messages change rather than the search. The bar didn't ask for this change, so
    // it is told to refresh its count, which the methods called by the bar itself leave out.
    m_find.updateMatches(m_readState == ReadState::read ? &messages() : nullptr);
    m_findBar->refresh();
    findChanged();
}

void ConversationView::findChanged()
{
    // Only rows that have widgets are updated here; the others get the same state from makeTurn()
    // when they are built.
    for (const int row : m_list->builtRows())
        applyFind(row, m_list->rowWidget(row));
    const std::optional<qint64> current = m_find.currentMatchID();
    // Scrolls only when the current match changes. If match 12 is still current after another
    // read, the list stays where the user left it; if the match goes away and later returns, the
    // stored empty value differs from 12 and the list scrolls again.
    if (current == m_shownMatchID)
        return;
    m_shownMatchID = current;
    if (current)
        goToMatch(*current);
}

void ConversationView::goToMatch(qint64 messageID)
{
    const int row = m_model->rowOfMessage(messageID);
    // The message may have no row in the model, and then there is nothing to scroll to.
    if (row < 0)
        return;
    if (const auto *reply = std::get_if<ChatTurn::Reply>(&m_model->turn(row).value()); reply && m_find.search()) {
        // A match in the answer alone leaves the work list as it is.
        for (const ClaudeMessage &step : reply->work) {
            // The id alone isn't enough: the step's own text must contain the search before its
            // list is opened.
            if (step.id == messageID && step.contains(*m_find.search())) {
                setWorkOpen(m_model->turn(row).id(), true);
                break;
            }
        }
    }
    // Comes after the work list is opened, since that changes the row's height and so where its
    // centre lies.
    m_list->centreRow(row);
}

// ---- Turns ----------------------------------------------------------------------------------

QWidget *ConversationView::makeTurn(int row, QWidget *parent)
{
    const ChatTurn &turn = m_model->turn(row);
    QWidget *widget = nullptr;
    if (const auto *reply = std::get_if<ChatTurn::Reply>(&turn.value())) {
        auto *block = new ReplyBlock(m_agent, reply->answer, reply->work, parent);
        // A rebuilt block takes its open state from m_openWork. This happens before the signal is
        // connected, so it isn't reported back as a click by the user.
        block->setOpen(m_openWork.contains(turn.id()));
        // Captures the turn's id and not its row, because a later read can shift the rows.
        connect(block, &ReplyBlock::openToggled, this, [this, id = turn.id()](bool open) { setWorkOpen(id, open); });
        widget = block;
    } else {
        // A turn that isn't a reply must be User or Other; std::get throws for any further kind,
        // so a new one needs its own branch here.
        const ClaudeMessage &message = std::holds_alternative<ChatTurn::User>(turn.value())
            ? std::get<ChatTurn::User>(turn.value()).message
            : std::get<ChatTurn::Other>(turn.value()).message;
        widget = new MessageRow(message, m_agent, parent);
    }
    applyFind(row, widget);
    return widget;
}

void ConversationView::applyFind(int row, QWidget *widget) const
{
    const std::optional<qint64> current = m_find.currentMatchID();
    // A null widget fails both casts and is left alone. A reply gets the whole search, as its
    // answer and its steps can match separately; a single message gets just two flags, which
    // relies on the turn's id being the message's id.
    if (auto *block = qobject_cast<ReplyBlock *>(widget)) {
        block->setFind(m_find.search(), m_find.matchSet(), current);
    } else if (auto *message = qobject_cast<MessageRow *>(widget)) {
        const qint64 id = m_model->turn(row).id();
        message->setMatch(m_find.matchSet().contains(id), current == id);
    }
}

void ConversationView::setWorkOpen(qint64 turnID, bool open)
{
    // The choice is stored before the widget is looked for, so it also holds for a turn that has
    // no widget yet. A click on a block arrives here too, through openToggled, and sets the block
    // to the state it already has.
    if (open)
        m_openWork.insert(turnID);
    else
        m_openWork.remove(turnID);
    const int row = m_model->rowOfTurn(turnID);
    if (auto *block = qobject_cast<ReplyBlock *>(m_list->rowWidget(row))) {
        block->setOpen(open);
        // The list has to measure the row again after the block has changed, or it would go on
        // using the old height.
        m_list->remeasureRow(row);
    }
}

} // namespace quorvel
