#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"
#include "QuorvelCore/Git/GitCommit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <variant>

class QLabel;
class QTimeZone;

namespace quorvel {

class AppState;
class WorkspaceTabLayout;

// The Dashboard's Recent card, the content inside its "Recent" frame: the project's latest
// commits and Claude sessions as one short timeline, newest first. A row leads to the tab
// that shows its kind (the GitHub tab's commits for a commit, the Chats tab for a session)
// while that tab is not hidden; otherwise it is a static row. The page hands it its commit
// and session lists at each load and redraw; it keeps nothing else and runs nothing. GUI
// thread; the static functions are pure and may be called from any thread.
class RecentCard : public QWidget {
    Q_OBJECT
public:
    // At most this many of each list take part, and this many events show.
    static constexpr qsizetype takenPerKind = 10;
    static constexpr qsizetype maximumEvents = 7;

    // One entry of the timeline: a commit or a Claude session.
    struct Event {
        std::variant<GitCommit, ClaudeSession> item;

        bool isCommit() const { return std::holds_alternative<GitCommit>(item); }
        // "c" and the commit's full hash, or "s" and the session's id.
        QString id() const;
        // The commit's date, or the session's last activity (not its start).
        QDateTime date() const;

        friend bool operator==(const Event &, const Event &) = default;
    };

    // What a row shows: a symbol (tinted with the accent for a session, secondary for a
    // commit), the commit's subject or the session's title, and how long ago it was.
    struct Row {
        QString symbol;
        bool isAccent = false;
        QString text;
        QString date;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // The first ten commits, then the first ten sessions, in a stable sort by date, newest
    // first (on equal dates a commit stays ahead of a session); the first seven of those.
    static QList<Event> events(const QList<GitCommit> &commits, const QList<ClaudeSession> &sessions);
    // Whether the tab the event leads to is shown: GitHub for a commit, Chats for a session.
    static bool opensTab(const Event &event, const WorkspaceTabLayout &tabs);
    static Row recentRow(const Event &event, const QDateTime &now, const QTimeZone &zone, const char *locale);

    explicit RecentCard(AppState &state, QWidget *parent = nullptr);

    // The page's commit and session lists (newest first), dates measured from `now`.
    void setData(const QList<GitCommit> &commits, const QList<ClaudeSession> &sessions, const QDateTime &now);

    const QList<Event> &shownEvents() const { return m_events; }
    bool showsEmptyText() const;
    // The rows that show, top to bottom; each is a button, enabled for clicks only when its
    // event opens a tab.
    QList<QWidget *> rowWidgets() const;
    // Whether the row at `index` reacts to a click.
    bool isRowClickable(qsizetype index) const;

private:
    void open(qsizetype index);
    void updateClickable();

    AppState &m_state;
    QList<Event> m_events;
    QLabel *m_empty;
    QList<QWidget *> m_rows;
};

} // namespace quorvel
