#pragma once

#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QWidget>

class QLabel;

namespace quorvel {

// The coloured dot that stands for an agent's state: blue working, green ready, orange
// needs you. 7 by 7 pixels; its meaning is carried by the text beside it. GUI thread.
class ClaudeActivityDot : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeActivityDot(const ClaudeActivity &activity, QWidget *parent = nullptr);
    void setActivity(const ClaudeActivity &activity);
    const ClaudeActivity &activity() const { return m_activity; }
    QSize sizeHint() const override { return {7, 7}; }
    static QColor color(const ClaudeActivity &activity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClaudeActivity m_activity;
};

// The dot with a short sentence ("Claude is working") and a longer tooltip, shown in the
// terminal panel's toolbar for the selected tab.
class ClaudeActivityLabel : public QWidget {
    Q_OBJECT
public:
    ClaudeActivityLabel(const ClaudeActivity &activity, CodingAgent agent, QWidget *parent = nullptr);
    void set(const ClaudeActivity &activity, CodingAgent agent);

    static QString title(const ClaudeActivity &activity, CodingAgent agent);
    static QString help(const ClaudeActivity &activity, CodingAgent agent);
    QString text() const;

private:
    ClaudeActivityDot *m_dot;
    QLabel *m_text;
};

} // namespace quorvel
