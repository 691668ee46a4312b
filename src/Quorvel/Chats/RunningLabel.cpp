/*
 * Shows a running chat's state as a coloured dot and a word, either as a widget or painted into
 * another view. The static functions derive word, help, colour and size from the RunningChat they
 * are given; the widget stores one such value and passes it to them, so both uses look the same.
 * paint measures with naturalSize too, so a caller that reserves space has to measure with the
 * font it paints with.
 */
#include "Quorvel/Chats/RunningLabel.h"

#include "Quorvel/Style/Style.h"
#include "Quorvel/Terminal/ClaudeActivityViews.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>
#include <QPainter>

namespace quorvel {

namespace {

constexpr int runningLabelDot = 7;
constexpr int runningLabelGap = 5;

} // namespace

RunningLabel::RunningLabel(const RunningChat &running, QWidget *parent)
    : QWidget(parent)
    , m_running(running)
{
    setFont(roleFont(FontRole::caption, font()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describe();
}

// The tool tip and accessible texts are stored copies, so describe has to run again. A new word
// can have another width, and under the fixed size policy the label follows its size hint.
void RunningLabel::setRunning(const RunningChat &running)
{
    if (running == m_running)
        return;
    m_running = running;
    describe();
    updateGeometry();
    update();
}

void RunningLabel::describe()
{
    // The reason of a chat that needs the user is the agent's own text: shown literally.
    setToolTip(Qt::convertFromPlainText(isolatedText(help(m_running)), Qt::WhiteSpaceNormal));
    setAccessibleName(word(m_running));
    // Passed without the escaping used for the tool tip, which Qt may read as rich text; here the
    // escapes would become part of the description.
    setAccessibleDescription(help(m_running));
}

QString RunningLabel::word(const RunningChat &running)
{
    // Tested first because elsewhere() fills activity with a working placeholder; without this
    // test such a chat would read "Working".
    if (!running.isInTab())
        return QStringLiteral("Running");
    switch (running.activity.kind()) {
    case ClaudeActivity::Kind::working:
        return QStringLiteral("Working");
    case ClaudeActivity::Kind::ready:
        return QStringLiteral("Ready");
    case ClaudeActivity::Kind::needsYou:
        return QStringLiteral("Needs you");
    }
    return {};
}

QString RunningLabel::help(const RunningChat &running)
{
    if (!running.isInTab())
        return QStringLiteral("Open in a Claude Code outside Quorvel, such as a terminal window.");
    switch (running.activity.kind()) {
    case ClaudeActivity::Kind::working:
        return running.agent.name() + QStringLiteral(" is working on your message.");
    case ClaudeActivity::Kind::ready:
        return running.agent.name() + QStringLiteral(" is waiting for your next message.");
    case ClaudeActivity::Kind::needsYou:
        return running.activity.text();
    }
    return {};
}

QColor RunningLabel::dotColor(const RunningChat &running, const QPalette &palette)
{
    return dotColor(running, secondaryTextColor(palette));
}

QColor RunningLabel::dotColor(const RunningChat &running, const QColor &secondary)
{
    return running.isInTab() ? ClaudeActivityDot::color(running.activity) : secondary;
}

QSize RunningLabel::naturalSize(const RunningChat &running, const QFont &font)
{
    const QFontMetrics metrics(font);
    // A word 40 wide and 14 high gives 7 + 5 + 40 = 52 by 14.
    return {runningLabelDot + runningLabelGap + metrics.horizontalAdvance(word(running)),
        std::max(runningLabelDot, metrics.height())};
}

void RunningLabel::paint(
    QPainter &painter, const QRect &rect, const RunningChat &running, const QFont &font, const QPalette &palette)
{
    paint(painter, rect, running, font, secondaryTextColor(palette));
}

void RunningLabel::paint(
    QPainter &painter, const QRect &rect, const RunningChat &running, const QFont &font, const QColor &secondary)
{
    const QSize size = naturalSize(running, font);
    // In a rectangle 30 high, a mark of 14 starts 8 below the top. The rectangle's width is not
    // read, so the caller has to leave enough room.
    const QRect box(rect.left(), rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor(running, secondary));
    const qreal dotTop = box.top() + (box.height() - runningLabelDot) / 2.0;
    painter.drawEllipse(QRectF(box.left(), dotTop, runningLabelDot, runningLabelDot));
    painter.setFont(font);
    // Text is drawn with the pen, which was switched off to fill the dot without an outline, so it
    // has to be set again.
    painter.setPen(secondary);
    const QRect text(box.left() + runningLabelDot + runningLabelGap, box.top(),
        box.width() - runningLabelDot - runningLabelGap, box.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, word(running));
    painter.restore();
}

QSize RunningLabel::sizeHint() const
{
    return naturalSize(m_running, font());
}

void RunningLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_running, font(), palette());
}

void RunningLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace quorvel
