#pragma once

#include "QuorvelCore/Agents/ClaudeSession.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTimeZone;

namespace quorvel {

class AppState;

// The Dashboard's "Commands run by Claude" card, the content inside its frame: the shell
// commands Claude Code ran in the project's sessions, newest first, each on one
// monospaced line the user can select and copy, with how long ago it ran; hovering shows
// what Claude said the command was for. "All Sessions" leads to the Chats tab while that
// tab is shown. The page hands it its session list at each load and redraw; it keeps
// nothing else and runs nothing. GUI thread; the static functions are pure and may be
// called from any thread.
class ClaudeCommandsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype maximumCommands = 8;

    // What a row shows.
    struct Row {
        // The command on one line: every line break a space.
        QString line;
        // The command's description, else the whole command with its line breaks.
        QString toolTip;
        // How long ago it ran; none for a command without a date.
        std::optional<QString> date;

        friend bool operator==(const Row &, const Row &) = default;
    };

    // Every session's recent commands, in the sessions' order, sorted by date newest first
    // by a stable sort in which a command without a date is older than any other (so the
    // undated ones come last, in their order); the first eight of those. The same command
    // run twice gives two entries.
    static QList<ClaudeCommand> commands(const QList<ClaudeSession> &sessions);
    static Row commandRow(
        const ClaudeCommand &command, const QDateTime &now, const QTimeZone &zone, const char *locale);

    explicit ClaudeCommandsCard(AppState &state, QWidget *parent = nullptr);

    // The page's sessions (newest first), dates measured from `now`.
    void setData(const QList<ClaudeSession> &sessions, const QDateTime &now);

    const QList<ClaudeCommand> &shownCommands() const { return m_commands; }
    bool showsEmptyText() const;
    bool showsAllSessions() const;
    // The rows that show, top to bottom.
    QList<QWidget *> rowWidgets() const;

private:
    void updateButton();

    AppState &m_state;
    QList<ClaudeCommand> m_commands;
    QLabel *m_empty;
    QList<QWidget *> m_rows;
    QPushButton *m_allSessions;
};

} // namespace quorvel
