#pragma once

#include "QuorvelCore/Agents/ClaudeMessage.h"
#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace quorvel {

class LocalizedSearch;
class MarkdownText;
class WorkStep;

// One reply of the agent: its header, the work row ("Show work · 3 steps · …") that opens
// the list of steps, and the answer drawn as Markdown, at most 680 pixels wide, with a
// 48-pixel margin on the trailing side. Whether the work shows belongs to the reader: a
// click on the row flips it here and reports the new state through `openToggled`; `setOpen`
// shows a state without reporting. The steps are built the first time they show. The
// content stands `chatTurnOutset` inside the widget, as in `MessageRow`; its height follows
// its width (`heightForWidth` is exact). GUI thread.
class ReplyBlock : public QWidget {
    Q_OBJECT
public:
    ReplyBlock(CodingAgent agent, const std::optional<ClaudeMessage> &answer, const QList<ClaudeMessage> &work,
        QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    // Shows the work list open or closed, without telling the reader.
    void setOpen(bool open);

    // The find bar's highlights: a message of the reply is marked when its id is in
    // `matchSet` and it contains the search itself; `search` is null for a blank find text.
    // Read during the call only.
    void setFind(
        const LocalizedSearch *search, const QSet<qint64> &matchSet, const std::optional<qint64> &currentMatchID);

    // The earliest date among the answer and the work.
    static std::optional<QDateTime> date(const std::optional<ClaudeMessage> &answer, const QList<ClaudeMessage> &work);
    // The opacity of the yellow behind one message of a reply: none unless its id is in
    // `matchSet` and the message itself contains `search` (null: a blank find text); then
    // 0.22 when it is the current match, else 0.08.
    static std::optional<qreal> highlightOpacity(const ClaudeMessage &message, const LocalizedSearch *search,
        const QSet<qint64> &matchSet, const std::optional<qint64> &currentMatchID);
    // The work row's text, "Show work · 3 steps · Read ×2" or "Hide work · …", and its help.
    static QString workRowText(bool open, const QString &summary);
    static QString workRowHelp(bool open);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The work row was clicked: the new state.
    void openToggled(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        QRect header;
        QRect workRow;
        QRect workList;
        QRect answer;
        int height = 0;
    };
    Geometry geometryFor(int width) const;
    void buildSteps();
    void showOpenState();
    void placeParts();

    QList<ClaudeMessage> m_work;
    std::optional<ClaudeMessage> m_answer;
    QString m_summary;
    bool m_open = false;
    QWidget *m_header;
    QAbstractButton *m_workRow = nullptr;
    QWidget *m_workList = nullptr;
    QList<WorkStep *> m_steps;
    MarkdownText *m_answerView = nullptr;
    std::optional<qreal> m_answerHighlight;
    QList<std::optional<qreal>> m_stepHighlights;
};

} // namespace quorvel
