#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

// Claude's stored answers (Smart Schedule plans and project ideas), kept in
// "claude-answers.json" beside the library, or in memory only without a file. Until
// Claude is asked for answers the store holds none, so nothing is ranked by a plan.
// GUI thread.
class ClaudeAdviceStore : public QObject {
    Q_OBJECT
public:
    explicit ClaudeAdviceStore(std::optional<QString> filePath, QObject *parent = nullptr);

    const std::optional<QString> &filePath() const { return m_filePath; }
    // Whether a Smart Schedule plan is stored.
    bool hasSchedule() const { return false; }

private:
    std::optional<QString> m_filePath;
};

} // namespace quorvel
