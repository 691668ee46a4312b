#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QWidget>

#include <optional>

namespace quorvel {

// One message of a chat that the user sent, or that reached it from another session: the
// author and time over a bubble holding the text (the user's as typed, never Markdown), the
// answers, the tools used and the commands run, all selectable. The user's messages stand
// on the trailing side in an accent bubble as wide as their text, others on the leading
// side; a 48-pixel margin stays on the other side. The content stands `chatTurnOutset`
// inside the widget, where the find highlight reaches beyond the row. Its height follows its
// width (`heightForWidth` is exact). GUI thread.
class MessageRow : public QWidget {
    Q_OBJECT
public:
    MessageRow(const ClaudeMessage &message, CodingAgent agent, QWidget *parent = nullptr);

    // The find bar's highlight behind the whole row.
    void setMatch(bool isMatch, bool isCurrentMatch);

    const ClaudeMessage &message() const { return m_message; }

    // "You", "Your answers", "Claude"/"Codex", or "Message from " and the sender.
    static QString author(const ClaudeMessage &message, CodingAgent agent);
    // The opacity of the yellow behind the row: 0.22 for the current match, 0.08 for any
    // other match, none for a row that does not match.
    static std::optional<qreal> highlightOpacity(bool isMatch, bool isCurrentMatch);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        QRect header;
        QRect bubble;
        int height = 0;
    };
    Geometry geometryFor(int width) const;
    int bubbleInset() const;

    ClaudeMessage m_message;
    QWidget *m_header;
    QWidget *m_bubble;
    // The widest the body wants to be, for a bubble that hugs its text; none to fill.
    std::optional<int> m_idealBodyWidth;
    bool m_hasBody = false;
    bool m_isMatch = false;
    bool m_isCurrentMatch = false;
};

} // namespace quorvel
