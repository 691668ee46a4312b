#pragma once

#include "QuorvelCore/Agents/TrashedChat.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace quorvel {

// The Recently Deleted list: the chats moved to the Trash from a project's folders, in the
// order given (newest deletion first), each with a button that shows its transcript in the
// Trash in the file manager and a "Put Back" button. It keeps no state and reads no service:
// Put Back goes to its builder, which carries it out, reports a failure and builds the list
// anew from the records that remain. GUI thread.
class TrashedChatsList : public QWidget {
    Q_OBJECT
public:
    using PutBack = std::function<void(const TrashedChat &chat)>;

    static constexpr int columnWidth = 360;
    static constexpr int maximumListHeight = 320;

    // The rows' "Deleted …" dates count back from `now`, in the user's time zone.
    TrashedChatsList(const QList<TrashedChat> &chats, PutBack putBack, const QDateTime &now, QWidget *parent = nullptr);

    // A row's second line: "Deleted " and how long before `now` the chat was deleted, in
    // words ("Deleted yesterday", "Deleted 3 hours ago").
    static QString deletedText(
        const QDateTime &deletedAt, const QDateTime &now, const QTimeZone &zone, const char *locale = nullptr);

    // The scrolling area that holds the rows (its widget holds one child per row).
    QScrollArea *rowArea() const { return m_area; }

    // The column's width, and the height its wrapped explanation needs at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeRow(const TrashedChat &chat, const QDateTime &now, const QTimeZone &zone);
    void restyle();

    PutBack m_putBack;
    QScrollArea *m_area;
};

} // namespace quorvel
