/*
 * Asks before moving a chat to the Trash, then offers to put it back, from a notice about the last
 * one moved and from a popover listing the project's trashed chats. A request runs from the
 * question through moveToTrash to the moved signal. The records live in the application state; the
 * footer itself keeps only the notice's record and the list last shown. Each change ends in
 * refresh, which derives texts, visibility and the popover's content from those two sources.
 */
#include "Quorvel/Chats/ChatTrashFooter.h"

#include "Quorvel/App/AppState.h"
#include "Quorvel/Chats/ChatListPolicy.h"
#include "Quorvel/Chats/TrashedChatsList.h"
#include "Quorvel/Main/Popover.h"
#include "Quorvel/Main/RetireWidget.h"
#include "Quorvel/MarkdownView/DividerLine.h"
#include "Quorvel/Style/ElidedLabel.h"
#include "Quorvel/Style/PlainText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

// The notice's line. It asks for its text's fractional width rounded up: the rounded
// integer width can be a little short, and the text would then lose characters to "…"
// with room to spare.
class ChatTrashFooterNotice : public ElidedLabel {
public:
    ChatTrashFooterNotice()
        : ElidedLabel(Qt::ElideMiddle)
    {
    }

    // Measures the text with line breaks as spaces. An advance of 84.3 is rounded up to 85, and
    // one more pixel makes 86.
    QSize sizeHint() const override
    {
        const qreal width = QFontMetricsF(font()).horizontalAdvance(lineBreaksAsSpaces(fullText()));
        return {int(std::ceil(width)) + 1, ElidedLabel::sizeHint().height()};
    }
};

} // namespace

ChatTrashFooter::ChatTrashFooter(AppState &state, const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_project(project)
    , m_noticeSymbol(new QLabel)
    , m_notice(new ChatTrashFooterNotice)
    , m_noticePutBack(new QPushButton(QStringLiteral("Put Back")))
    , m_dismiss(new QToolButton)
    , m_recentlyDeleted(new QToolButton)
{
    // Questions and alerts pass through these two members, and the dialogs are only what they hold
    // at first. The answer comes back through a callback, so nothing here waits for the user.
    m_confirm = [this](const QString &title, const QString &message, std::function<void(bool)> answer) {
        showConfirmation(title, message, std::move(answer));
    };
    m_alert = [this](const QString &title, const QString &message) { showAlert(title, message); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DividerLine(this));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    layout->addLayout(row);

    m_noticeSymbol->setObjectName(QStringLiteral("noticeSymbol"));
    row->addWidget(m_noticeSymbol);
    m_notice->setObjectName(QStringLiteral("notice"));
    // As wide as its text when there is room, narrower (cut in the middle) when not.
    m_notice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    applyFont(m_notice, FontRole::caption);
    row->addWidget(m_notice);
    m_noticePutBack->setObjectName(QStringLiteral("noticePutBack"));
    applyFont(m_noticePutBack, FontRole::subheadline);
    m_noticePutBack->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_noticePutBack);
    m_dismiss->setObjectName(QStringLiteral("dismiss"));
    m_dismiss->setAutoRaise(true);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setToolTip(QStringLiteral("Hide this message"));
    m_dismiss->setIconSize(QSize(10, 10));
    row->addWidget(m_dismiss);
    row->addStretch(1);
    m_recentlyDeleted->setObjectName(QStringLiteral("recentlyDeleted"));
    m_recentlyDeleted->setAutoRaise(true);
    m_recentlyDeleted->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_recentlyDeleted->setToolTip(
        QStringLiteral("Chats you moved to the Trash from here. Put them back from this list."));
    applyFont(m_recentlyDeleted, FontRole::caption);
    row->addWidget(m_recentlyDeleted);

    connect(m_noticePutBack, &QPushButton::clicked, this, [this] {
        if (m_justTrashed)
            putBack(*m_justTrashed);
    });
    connect(m_dismiss, &QToolButton::clicked, this, &ChatTrashFooter::dismissNotice);
    connect(m_recentlyDeleted, &QToolButton::clicked, this, &ChatTrashFooter::showTrashed);
    connect(&m_state, &AppState::trashedChatsChanged, this, &ChatTrashFooter::refresh);
    connect(&m_state, &AppState::refreshGenerationChanged, this, [this] { m_state.forgetChatsGoneFromTrash(); });
    // A folder added to or removed from the project changes which records are its own.
    connect(&m_state.library(), &ProjectLibrary::projectsChanged, this, &ChatTrashFooter::refresh);

    restyle();
    refresh();
}

// Numbers each question so that only the newest answer counts. If question 1 is open and another
// request makes it 2, closing the first box still answers, but 1 no longer matches and m_trashing
// keeps the newer chat. The number must rise before m_confirm is called, because that call closes
// the older box. The guarded pointer covers an answer that comes after the footer is gone.
void ChatTrashFooter::request(const ClaudeSession &chat)
{
    m_trashing = chat;
    const quint64 question = ++m_question;
    QPointer<ChatTrashFooter> self(this);
    m_confirm(
        confirmationTitle(lineBreaksAsSpaces(ChatListPolicy::shownTitle(chat.title))), confirmationMessage(), [self, question, chat](bool moves) {
            if (!self || self->m_question != question)
                return;
            self->m_trashing.reset();
            if (moves)
                self->moveToTrash(chat);
        });
}

void ChatTrashFooter::listShown()
{
    m_state.forgetChatsGoneFromTrash();
}

// A failed move shows its error and leaves an earlier notice standing.
void ChatTrashFooter::moveToTrash(const ClaudeSession &chat)
{
    const auto result = m_state.moveClaudeSessionToTrash(chat, project());
    if (!result) {
        alert(QStringLiteral("Couldn’t delete this chat"), result.error().message());
        return;
    }
    // The old notice goes first: if the state holds no record with this id, no notice is shown
    // rather than one about another chat.
    m_justTrashed.reset();
    for (const TrashedChat &record : m_state.trashedChats()) {
        if (record.id == chat.id) {
            m_justTrashed = record;
            break;
        }
    }
    // The footer is brought up to date before the signal, so those who hear it find the new notice
    // in place.
    refresh();
    emit moved(chat.id);
}

void ChatTrashFooter::putBack(const TrashedChat &entry)
{
    // A copy: the entry may be the notice's own record, which changes below.
    const TrashedChat chat = entry;
    const auto back = m_state.putBack(chat);
    if (!back) {
        alert(QStringLiteral("Couldn’t put this chat back"), back.error().message());
        // A record may have outlived its chat in the Trash, so the records are checked again after
        // a failure.
        m_state.forgetChatsGoneFromTrash();
        return;
    }
    // Putting back another chat from the popover leaves the notice alone.
    if (m_justTrashed && m_justTrashed->id == chat.id)
        m_justTrashed.reset();
    refresh();
}

// Hides only the notice; the chat's record stays in the state and so in Recently Deleted.
void ChatTrashFooter::dismissNotice()
{
    m_justTrashed.reset();
    refresh();
}

// Opens one popover at a time, and none for an empty list.
void ChatTrashFooter::showTrashed()
{
    const QList<TrashedChat> here = trashedHere();
    if (m_popover || here.isEmpty())
        return;
    m_popover = new Popover(m_recentlyDeleted);
    m_popover->setObjectName(QStringLiteral("recentlyDeletedPopover"));
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the popover's size to its content, so it follows when the list is replaced.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_list = makeList(here);
    layout->addWidget(m_list);
    // Clearing these lets the next click open a new popover and makes refreshPopover a no-op until
    // then.
    connect(m_popover, &Popover::closed, this, [this] {
        m_popover.clear();
        m_list.clear();
        m_listed.clear();
    });
    m_popover->open();
}

QList<TrashedChat> ChatTrashFooter::trashedHere() const
{
    return trashedHere(m_state.trashedChats(), project());
}

// Keeps the order of the given records and takes only exact path matches: a chat from /a/b does
// not belong to a project whose folder is /a. A chat is added once even if several folders match.
QList<TrashedChat> ChatTrashFooter::trashedHere(const QList<TrashedChat> &chats, const Project &project)
{
    const QList<ProjectFolder> folders = project.folders();
    QList<TrashedChat> here;
    for (const TrashedChat &chat : chats) {
        if (std::any_of(folders.begin(), folders.end(),
                [&](const ProjectFolder &folder) { return folder.path == chat.projectPath; }))
            here.append(chat);
    }
    return here;
}

QString ChatTrashFooter::confirmationTitle(const QString &chatTitle)
{
    return QStringLiteral("Move “") + chatTitle + QStringLiteral("” to the Trash?");
}

QString ChatTrashFooter::confirmationMessage()
{
    return QStringLiteral("It leaves this list and Claude Code’s resume list. To get it back, use Recently Deleted "
                          "at the bottom of this list.");
}

QString ChatTrashFooter::noticeText(const QString &chatTitle)
{
    return QStringLiteral("Moved “") + chatTitle + QStringLiteral("” to the Trash");
}

QString ChatTrashFooter::recentlyDeletedText(qsizetype count)
{
    return QStringLiteral("Recently Deleted (%1)").arg(count);
}

void ChatTrashFooter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyle();
    else if (event->type() == QEvent::ParentChange)
        // The move to the new parent decides the visibility after this event; the state's
        // own comes next, before a layout shows what it was handed.
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
}

Project ChatTrashFooter::project() const
{
    // The library's entry, whose folders may have changed since the page was made.
    return m_state.library().project(m_project.id).value_or(m_project);
}

// Works everything out anew, so callers change m_justTrashed or the state first and then call
// this. The footer shows as long as there is either a notice or a trashed chat of this project.
void ChatTrashFooter::refresh()
{
    const QList<TrashedChat> here = trashedHere();
    const bool notice = m_justTrashed.has_value();
    if (notice)
        m_notice->setFullText(noticeText(ChatListPolicy::shownTitle(m_justTrashed->title)));
    m_noticeSymbol->setVisible(notice);
    m_notice->setVisible(notice);
    m_noticePutBack->setVisible(notice);
    m_dismiss->setVisible(notice);
    m_recentlyDeleted->setText(recentlyDeletedText(here.size()));
    m_recentlyDeleted->setVisible(!here.isEmpty());
    // A footer not yet placed in the page never shows as a window of its own; placed, it
    // takes its state once the move is over (changeEvent).
    const bool shows = notice || !here.isEmpty();
    if (parentWidget())
        setVisible(shows);
    refreshPopover(here);
}

void ChatTrashFooter::refreshPopover(const QList<TrashedChat> &here)
{
    if (!m_popover)
        return;
    // Closing runs the closed handler, which clears the popover and its list.
    if (here.isEmpty()) {
        m_popover->close();
        return;
    }
    // An unchanged list keeps its widget, so a refresh for some other reason does not disturb the
    // open popover.
    if (here == m_listed)
        return;
    // The old list may be answering its own Put Back button right now.
    retireWidget(m_list);
    m_list = makeList(here);
    m_popover->layout()->addWidget(m_list);
    // Shown before the popover takes its new size, which counts only the shown content.
    m_list->show();
    m_popover->open();
}

// Notes the shown records together with building the widget; refreshPopover's comparison holds
// only if each list is made here. The callback checks that the footer still exists before it puts
// a chat back.
TrashedChatsList *ChatTrashFooter::makeList(const QList<TrashedChat> &here)
{
    m_listed = here;
    QPointer<ChatTrashFooter> self(this);
    return new TrashedChatsList(
        here,
        [self](const TrashedChat &chat) {
            if (self)
                self->putBack(chat);
        },
        m_state.now());
}

// The symbols are rendered in a colour taken from the palette, so they do not follow a palette or
// style change until this runs again.
void ChatTrashFooter::restyle()
{
    const QColor secondary = secondaryTextColor(palette());
    setTextColor(m_notice, secondary);
    setSymbolPixmap(m_noticeSymbol, QStringLiteral("trash"), secondary);
    m_dismiss->setIcon(symbolIcon(QStringLiteral("xmark"), secondary));
}

void ChatTrashFooter::showConfirmation(const QString &title, const QString &message, std::function<void(bool)> answer)
{
    // A newer question replaces one still open; the old one's answer no longer counts.
    if (m_confirmation)
        m_confirmation->close();
    QMessageBox *box = plainMessageBox(window(), QMessageBox::Warning, title, message);
    box->setObjectName(QStringLiteral("trashConfirmation"));
    QPushButton *move = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Return and Escape both lead to Cancel, so the move needs a deliberate choice of its button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The answer is true only for the move button; Cancel, Escape and closing the box give false.
    // The box is the connection's context, so an answer still arrives when the footer is gone, and
    // request's own check handles that.
    connect(box, &QMessageBox::finished, box, [box, move, answer] { answer(box->clickedButton() == move); });
    m_confirmation = box;
    box->open();
}

void ChatTrashFooter::alert(const QString &title, const QString &message)
{
    // An open popup would keep the pointer from the alert: the alert's first click would
    // only close it.
    if (m_popover)
        m_popover->close();
    m_alert(title, message);
}

void ChatTrashFooter::showAlert(const QString &title, const QString &message)
{
    // open() returns at once, so code after an alert, such as the record check in putBack, runs
    // while it is still on screen.
    plainMessageBox(window(), QMessageBox::Warning, title, message, QMessageBox::Ok)->open();
}

} // namespace quorvel
