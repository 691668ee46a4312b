#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

namespace quorvel {

// A folder in which the user ran Claude Code, as Claude Code's history records it: the
// folder's path, how many chats the history holds for it and when the newest of them last
// changed. A plain value; safe on any thread.
struct ClaudeProjectFolder {
    // Absolute and clean: no dot or dot-dot components, no trailing slash.
    QString path;
    qint64 sessionCount = 0;
    QDateTime lastUsed;

    const QString &id() const { return path; }
    QUrl url() const { return QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/'); }
    // The last component of the path ("/" for the root).
    QString name() const
    {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString last = path.mid(slash + 1);
        return last.isEmpty() ? path : last;
    }

    friend bool operator==(const ClaudeProjectFolder &, const ClaudeProjectFolder &) = default;
};

} // namespace quorvel
