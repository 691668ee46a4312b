#pragma once

#include <QDateTime>
#include <QObject>

namespace quorvel {

// The Claude plan's limits as last read from Claude Code. Until the reading exists the
// store is disabled: it holds no reading, so the views that show the limits show
// nothing, and a refresh asks nobody. GUI thread.
class ClaudeUsageStore : public QObject {
    Q_OBJECT
public:
    explicit ClaudeUsageStore(QObject *parent = nullptr);

    bool isEnabled() const { return false; }
    bool hasReading() const { return false; }
    // Asks Claude Code for the limits unless the store is disabled, a reading runs, or
    // (unless forced) the last try is less than 300 seconds before `now`.
    void refresh(bool force, const QDateTime &now);

signals:
    void readingChanged();
};

} // namespace quorvel
