#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Agents/TrashedChat.h"
#include "QuorvelShared/Projects/Project.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QPushButton;
class QToolButton;

namespace quorvel {

class AppState;
class ElidedLabel;
class Popover;
class TrashedChatsList;

// The trash side of the Claude chat list, under the list: it asks before moving a chat to
// the Trash and moves it, then shows the notice of the chat moved last (Put Back, dismiss)
// and the Recently Deleted button with its popover of this project's trashed chats. It takes
// no room when it has nothing to show. The moves and the records are the state's; the
// footer keeps only the record it moved last. GUI thread.
class ChatTrashFooter : public QWidget {
    Q_OBJECT
public:
    // Puts a question to the user and later calls `answer` with whether they chose to go
    // ahead (false when the question was dismissed in any way). The footer ignores an answer
    // that comes after a newer question, or after the footer is gone.
    using Confirmer
        = std::function<void(const QString &title, const QString &message, std::function<void(bool)> answer)>;
    // Tells the user of a failure, with one OK button.
    using Alerter = std::function<void(const QString &title, const QString &message)>;

    ChatTrashFooter(AppState &state, const Project &project, QWidget *parent = nullptr);

    // Asks to confirm moving the chat to the Trash; moves it when the user agrees.
    void request(const ClaudeSession &chat);
    // The list region came on screen: records whose chats left the Trash are forgotten.
    void listShown();

    // Moves the chat to the Trash now; a failure is alerted and changes nothing.
    void moveToTrash(const ClaudeSession &chat);
    // Returns a trashed chat to Claude Code's history; a failure is alerted, then every
    // record whose chat has left the Trash is forgotten.
    void putBack(const TrashedChat &chat);
    // Hides the notice of the chat moved last.
    void dismissNotice();
    // Opens the Recently Deleted popover under its button (nothing when the project has no
    // chat in the Trash).
    void showTrashed();

    // The chat waiting for the user's confirmation.
    const std::optional<ClaudeSession> &trashing() const { return m_trashing; }
    // The record of the chat moved last from here, while its notice shows.
    const std::optional<TrashedChat> &justTrashed() const { return m_justTrashed; }
    // The state's records of chats trashed from this project's folders, newest first.
    QList<TrashedChat> trashedHere() const;
    // The Recently Deleted popover while it is open.
    Popover *trashedPopover() const { return m_popover; }

    // Replace the window-modal message boxes (tests answer them directly).
    void setConfirmer(Confirmer confirmer) { m_confirm = std::move(confirmer); }
    void setAlerter(Alerter alerter) { m_alert = std::move(alerter); }

    // The records whose project path is the path of one of the project's folders, usable
    // or not, in their order.
    static QList<TrashedChat> trashedHere(const QList<TrashedChat> &chats, const Project &project);
    // "Move “<title>” to the Trash?"
    static QString confirmationTitle(const QString &chatTitle);
    static QString confirmationMessage();
    // "Moved “<title>” to the Trash"
    static QString noticeText(const QString &chatTitle);
    // "Recently Deleted (<count>)"
    static QString recentlyDeletedText(qsizetype count);

signals:
    // A chat went to the Trash: the list drops every chat with this id and closes its reader.
    void moved(const QString &id);

protected:
    void changeEvent(QEvent *event) override;

private:
    Project project() const;
    void refresh();
    void refreshPopover(const QList<TrashedChat> &here);
    TrashedChatsList *makeList(const QList<TrashedChat> &here);
    void restyle();
    void showConfirmation(const QString &title, const QString &message, std::function<void(bool)> answer);
    void alert(const QString &title, const QString &message);
    void showAlert(const QString &title, const QString &message);

    AppState &m_state;
    Project m_project;
    Confirmer m_confirm;
    Alerter m_alert;
    std::optional<ClaudeSession> m_trashing;
    // Numbers the questions, so that only the newest one's answer counts.
    quint64 m_question = 0;
    std::optional<TrashedChat> m_justTrashed;

    QLabel *m_noticeSymbol;
    ElidedLabel *m_notice;
    QPushButton *m_noticePutBack;
    QToolButton *m_dismiss;
    QToolButton *m_recentlyDeleted;
    QPointer<Popover> m_popover;
    QPointer<TrashedChatsList> m_list;
    // The records the open popover's list shows.
    QList<TrashedChat> m_listed;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace quorvel
