/*
 * Shows one chat message as a header line over a bubble, with the find highlight painted behind
 * both. The constructor fills the bubble's inner layout once and notes how wide its content would
 * like to be. The row itself has no layout: geometryFor computes the header and bubble rectangles
 * for a given width, and the height query, the size hint and the resize handler all go through it,
 * so the height reported matches the placement. Painting then draws the background under the
 * bubble's current geometry, and a change of match only repaints.
 */
#include "Quorvel/Chats/MessageRow.h"

#include "Quorvel/Chats/CommandBox.h"
#include "Quorvel/Chats/MessageParts.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/MarkdownView/MarkdownText.h"
#include "Quorvel/Style/Style.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

constexpr int messageRowHeaderGap = 4;

// The width of the text on its longest line, unwrapped: how wide a bubble that hugs it is.
int messageRowIdealWidth(FormattedTextView *view)
{
    // Measured on a copy: the view holds its own document to the view's width.
    const std::unique_ptr<QTextDocument> copy(view->document()->clone());
    // A text width of -1 lifts the wrapping limit, so the ideal width is that of the longest
    // unwrapped line. Rounding up and adding one pixel gives the text a little more than it
    // measured, so it does not wrap inside its own bubble.
    copy->setTextWidth(-1);
    return qCeil(copy->idealWidth()) + 1;
}

} // namespace

MessageRow::MessageRow(const ClaudeMessage &message, CodingAgent agent, QWidget *parent)
    : QWidget(parent)
    , m_message(message)
    , m_header(messageHeader(author(message, agent), message.date, this))
    , m_bubble(new QWidget(this))
{
    const bool isUser = message.role == ClaudeMessage::Role::user;
    auto *body = new QVBoxLayout(m_bubble);
    // bubbleInset reads m_message, which the initialiser list has already set.
    const int inset = bubbleInset();
    body->setContentsMargins(inset, inset, inset, inset);
    body->setSpacing(8);
    int ideal = 0;
    // A bubble either hugs its content or fills the available width. Messages that are not the
    // user's fill from the start; a user's message does so once it holds a command box, and the
    // measured width is then dropped.
    bool fills = !isUser;
    if (!message.text.isEmpty()) {
        if (isUser) {
            // Exactly as typed: a prompt's asterisks and number signs are the user's own.
            FormattedTextView *text = messagePlainText(message.text, roleFont(FontRole::body), QColor(), m_bubble);
            text->setObjectName(QStringLiteral("text"));
            ideal = std::max(ideal, messageRowIdealWidth(text));
            body->addWidget(text);
        } else {
            QWidget *text = messageMarkdown(message.text, m_bubble);
            text->setObjectName(QStringLiteral("text"));
            body->addWidget(text);
        }
    }
    const QColor secondary = secondaryTextColor(palette());
    QFont answerFont = roleFont(FontRole::body);
    answerFont.setWeight(QFont::Medium);
    for (const ClaudeAnswer &pair : message.answers) {
        auto *block = new QWidget(m_bubble);
        block->setObjectName(QStringLiteral("answer"));
        auto *lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        // Either half of a pair may be empty and is then left out, so no blank line takes its
        // place.
        if (!pair.question.isEmpty()) {
            FormattedTextView *question
                = messagePlainText(pair.question, roleFont(FontRole::callout), secondary, block);
            ideal = std::max(ideal, messageRowIdealWidth(question));
            lines->addWidget(question);
        }
        if (!pair.answer.isEmpty()) {
            FormattedTextView *answer = messagePlainText(pair.answer, answerFont, QColor(), block);
            ideal = std::max(ideal, messageRowIdealWidth(answer));
            lines->addWidget(answer);
        }
        body->addWidget(block);
    }
    if (QWidget *tools = messageToolsLabel(message.tools, m_bubble)) {
        ideal = std::max(ideal, tools->sizeHint().width());
        body->addWidget(tools);
    }
    for (const QString &command : message.commands) {
        body->addWidget(new CommandBox(command, m_bubble));
        fills = true;
    }
    if (!fills)
        m_idealBodyWidth = ideal;
    // With no text, answers, tools or commands the row is only its header, and geometryFor then
    // adds neither the gap nor a bubble height.
    m_hasBody = !body->isEmpty();
    if (!m_hasBody)
        m_bubble->hide();

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const QString time = messageTimeText(message.date);
    // The accessible name repeats what the header shows, for example "You, 3:07 PM", or the author
    // alone when there is no time.
    setAccessibleName(time.isEmpty() ? author(message, agent) : author(message, agent) + QStringLiteral(", ") + time);
    setAccessibleDescription(message.text);
}

void MessageRow::setMatch(bool isMatch, bool isCurrentMatch)
{
    // Setting the same state again costs no repaint. The highlight takes no space, so a change
    // needs update() but no new layout.
    if (isMatch == m_isMatch && isCurrentMatch == m_isCurrentMatch)
        return;
    m_isMatch = isMatch;
    m_isCurrentMatch = isCurrentMatch;
    update();
}

QString MessageRow::author(const ClaudeMessage &message, CodingAgent agent)
{
    switch (message.role) {
    case ClaudeMessage::Role::user:
        return message.answers.isEmpty() ? QStringLiteral("You") : QStringLiteral("Your answers");
    case ClaudeMessage::Role::assistant:
        return agent.name();
    case ClaudeMessage::Role::otherSession:
        break;
    }
    // Line breaks become spaces because the header is a single line. Trimming serves only to
    // detect a blank name, which reads "another session"; any other name is shown untrimmed.
    const QString sender = message.sender ? lineBreaksAsSpaces(*message.sender) : QString();
    return QStringLiteral("Message from ")
        + (trimmedWithLineBreaks(sender).isEmpty() ? QStringLiteral("another session") : sender);
}

std::optional<qreal> MessageRow::highlightOpacity(bool isMatch, bool isCurrentMatch)
{
    // The match flag decides first: a row that is no match gets no highlight even if it is passed
    // as the current one.
    if (!isMatch)
        return std::nullopt;
    return isCurrentMatch ? 0.22 : 0.08;
}

int MessageRow::bubbleInset() const
{
    // An assistant's message has no painted bubble, so its text needs no padding and lines up with
    // the header.
    return m_message.role == ClaudeMessage::Role::assistant ? 0 : 10;
}

// Computes where the header and bubble go at a given width, without moving anything. At width 400
// the column is 400 - 12 = 388 and the available width 388 - 48 = 340. A user's text that is 100
// wide gets a bubble of 100 + 20 = 120, which starts at 394 - 120 = 274 and so ends at the
// column's trailing edge. Widths too small for the margins are clamped to zero rather than going
// negative.
MessageRow::Geometry MessageRow::geometryFor(int width) const
{
    const int column = std::max(0, width - 2 * chatTurnOutset);
    const int available = std::max(0, column - chatTurnMargin);
    const bool trailing = m_message.role == ClaudeMessage::Role::user;
    const int left = chatTurnOutset;
    const int right = chatTurnOutset + column;
    Geometry geometry;
    int y = chatTurnOutset;
    const QSize header = m_header->sizeHint();
    const int headerWidth = std::min(available, header.width());
    geometry.header = QRect(trailing ? right - headerWidth : left, y, headerWidth, header.height());
    y += header.height();
    if (m_hasBody) {
        y += messageRowHeaderGap;
        int bubbleWidth = available;
        if (m_idealBodyWidth)
            bubbleWidth = std::min(available, *m_idealBodyWidth + 2 * bubbleInset());
        int bubbleHeight = m_bubble->heightForWidth(bubbleWidth);
        // QWidget::heightForWidth returns -1 when nothing in the layout depends on the width; the
        // size hint's height stands in then.
        if (bubbleHeight < 0)
            bubbleHeight = m_bubble->sizeHint().height();
        geometry.bubble = QRect(trailing ? right - bubbleWidth : left, y, bubbleWidth, bubbleHeight);
        y += bubbleHeight;
    }
    geometry.height = y + chatTurnOutset;
    return geometry;
}

int MessageRow::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

QSize MessageRow::sizeHint() const
{
    // Works geometryFor backwards, from content to row width. A text 100 wide with a header no
    // wider than 120 gives 12 + 48 + 120 = 180, at which geometryFor has exactly 120 available
    // again. A bubble that fills has no width of its own and asks for 560, which is also the cap
    // for one that hugs.
    const int body = m_idealBodyWidth ? std::min(*m_idealBodyWidth + 2 * bubbleInset(), 560) : 560;
    const int width = 2 * chatTurnOutset + chatTurnMargin + std::max(body, m_header->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize MessageRow::minimumSizeHint() const
{
    // Leaves 40 pixels for content: 12 + 48 + 20 + 40 = 120 wide for a user's message. The height
    // covers the header alone.
    return {2 * chatTurnOutset + chatTurnMargin + 2 * bubbleInset() + 40,
        2 * chatTurnOutset + m_header->sizeHint().height()};
}

void MessageRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<qreal> opacity = highlightOpacity(m_isMatch, m_isCurrentMatch)) {
        QColor yellow = namedColor(NamedColor::yellow, palette());
        yellow.setAlphaF(float(*opacity));
        QPainterPath shape;
        // The highlight covers the whole widget, including the outset around the content, and goes
        // first so that the translucent bubble lies over it. Child widgets paint after their
        // parent, so the text stays on top of both.
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(shape, yellow);
    }
    if (!m_hasBody || m_message.role == ClaudeMessage::Role::assistant)
        return;
    QColor fill = m_message.role == ClaudeMessage::Role::user ? palette().color(QPalette::Highlight)
                                                              : secondaryTextColor(palette());
    // The alpha replaces whatever the palette colour had, keeping the fill a faint tint.
    fill.setAlphaF(m_message.role == ClaudeMessage::Role::user ? 0.12f : 0.1f);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(m_bubble->geometry()), 10, 10);
    painter.fillPath(bubble, fill);
}

void MessageRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Geometry geometry = geometryFor(width());
    m_header->setGeometry(geometry.header);
    // Without a body this rectangle is empty, and the bubble was already hidden by the
    // constructor.
    m_bubble->setGeometry(geometry.bubble);
}

} // namespace quorvel
