#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"

#include <QWidget>

namespace quorvel {

// One step of a reply's work: its text as Markdown in the secondary colour, the tools it
// used and a box per command it ran, all selectable; no author, time or answers. Its
// height follows its width. GUI thread.
class WorkStep : public QWidget {
    Q_OBJECT
public:
    explicit WorkStep(const ClaudeMessage &step, QWidget *parent = nullptr);

    qint64 messageID() const { return m_id; }

private:
    qint64 m_id;
};

} // namespace quorvel
