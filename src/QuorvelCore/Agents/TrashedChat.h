#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace quorvel {

// One Claude Code chat moved to the Trash, and where each of its items went, so that it can
// be put back. The application keeps the list under the settings key "trashedClaudeChats".
// A plain value; lists identify a chat by `id`.
struct TrashedChat {
    struct Move {
        // Absolute paths: where the item was, and where the Trash put it.
        QString original;
        QString trashed;
        friend bool operator==(const Move &, const Move &) = default;
    };

    QString id;
    QString title;
    // The project folder whose Claude Code folder held the transcript.
    QString projectPath;
    QDateTime deletedAt;
    // Transcript first.
    QList<Move> moves;

    // Whether something is still at the transcript's place in the Trash (the first move's
    // `trashed` path, a final symbolic link not followed). False without moves.
    bool isInTrash() const;

    // The stored form: a JSON array of objects with exactly the keys "id", "title",
    // "projectPath", "deletedAt" (seconds since 2001-01-01T00:00:00Z, a number) and "moves"
    // (objects with "original" and "trashed", absolute file URLs as text).
    static QByteArray encodeList(const QList<TrashedChat> &chats);
    // All keys are required: one record that lacks one, or holds a wrong type, makes the
    // whole list unreadable (the sentence names where).
    static Expected<QList<TrashedChat>, QString> decodeList(const QByteArray &bytes);

    friend bool operator==(const TrashedChat &, const TrashedChat &) = default;
};

} // namespace quorvel
