#pragma once

#include "QuorvelShared/ProjectFile/Reminder.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QTimeZone;
class QToolButton;

namespace quorvel {

class HoverReveal;
class ReminderRowTextView;

// One reminder of a project's QUORVEL.md in the Reminders card: a bell (sparkles for one
// meant for Claude), its text in at most two lines, and the date line, orange once the
// reminder is due; while the pointer is over it, buttons to send it to Claude, snooze it,
// mark it done or delete it. The context menu (also from the Menu key) and the row's named
// accessible actions offer the same. The row does nothing itself: whoever places it hands it
// the actions, which carry out the edits of the project file. The date line follows the
// current time when the row is shown or `refresh`ed (the card does so each minute). GUI thread.
class ReminderRow : public QWidget {
    Q_OBJECT
public:
    // What the row's controls do, each given the reminder's key. Delete removes the line as
    // Done does; they differ only in how they are offered.
    struct Actions {
        std::function<void(const QString &key)> sendToClaude;
        std::function<void(const QString &key)> done;
        std::function<void(const QString &key, const QDateTime &to)> reschedule;
    };
    using Clock = std::function<QDateTime()>;

    ReminderRow(const Reminder &reminder, Actions actions, Clock now = {}, QWidget *parent = nullptr);

    // The date line: "For Claude · " for a reminder meant for Claude, then "Overdue · " for
    // one due at or before `now`, then the label of its date.
    static QString whenText(const Reminder &reminder, const QDateTime &now, const char *locale,
                            const QTimeZone &zone);

    const Reminder &reminder() const { return m_reminder; }
    // The lines of the reminder's text as the row shows them at its width.
    QStringList shownLines() const;
    // Whether the row was last drawn as overdue.
    bool isOverdue() const { return m_overdue; }
    bool isHovered() const;
    // Draws the date line and the overdue look again for the current time.
    void refresh();

    // The row's context menu as it would open now, owned by `parent`.
    QMenu *makeMenu(QWidget *parent);

    QLabel *symbol() const { return m_symbol; }
    QLabel *whenLabel() const { return m_when; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *snoozeButton() const { return m_snooze; }
    QToolButton *doneButton() const { return m_done; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *addButton(const QString &symbol, const QString &help);
    void addSnoozeItems(QMenu &menu);
    void done();
    void snooze();
    void postponeToTomorrow();
    void sendToClaude();

    Reminder m_reminder;
    Actions m_actions;
    Clock m_now;
    bool m_overdue = false;

    QLabel *m_symbol;
    ReminderRowTextView *m_text;
    QLabel *m_when;
    QWidget *m_controls;
    QToolButton *m_send = nullptr;
    QToolButton *m_snooze;
    QToolButton *m_done;
    QToolButton *m_delete;
    HoverReveal *m_reveal;
};

} // namespace quorvel
