/*
 * Draws a shell command on a rounded box and cuts it to the lines that fit the limit. cut() lays
 * the text out in a document of its own and returns both the text to show and its height, and
 * cutFor() keeps the latest result for one width. heightForWidth() and resizeEvent() both go
 * through that cache, so the height promised to a layout and the text shown at that width come
 * from the same measurement.
 */
#include "Quorvel/Chats/CommandBox.h"

#include "Quorvel/Chats/MessageParts.h"
#include "Quorvel/MarkdownView/FormattedTextView.h"
#include "Quorvel/Style/Style.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace quorvel {

namespace {

constexpr int commandBoxSideInset = 6;
constexpr int commandBoxTopInset = 3;

QString commandBoxFullText(const QString &command)
{
    return QStringLiteral("$ ") + command;
}

} // namespace

CommandBox::CommandBox(const QString &command, QWidget *parent)
    : QWidget(parent)
    , m_command(command)
    , m_text(new FormattedTextView(this))
{
    const QFont font = messageCommandFont();
    m_text->setFont(font);
    m_text->document()->setDefaultFont(font);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextColor(m_text, secondaryTextColor(palette()));
    m_text->setSelectable(true);
    // The whole command stands here until the first resize gives a width to cut it for.
    m_shown = commandBoxFullText(command);
    m_text->setPlainText(m_shown);
    m_text->move(commandBoxSideInset, commandBoxTopInset);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

CommandBox::Cut CommandBox::cut(const QString &command, const QFont &font, int width)
{
    Cut result;
    result.width = width;
    const QString full = commandBoxFullText(command);
    // The same document the view lays out, so the lines counted are the lines shown.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(full);
    document.setTextWidth(std::max(1, width));
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const qreal top = document.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Lines are counted across all blocks, so the command's own line breaks and wrapped
            // lines use up the same limit.
            if (++lines < maximumLines)
                continue;
            // A line's y counts from the top of its block, so the block's top is added to get the
            // bottom edge within the document.
            result.height = qCeil(top + line.y() + line.height());
            // The fourth line is also the last one: nothing is cut, and the height just measured
            // stands.
            if (i + 1 == layout->lineCount() && !block.next().isValid())
                break;
            // Plain text keeps one document position per character, so positions index `full`.
            const int start = block.position() + line.textStart();
            QString last = full.mid(start, line.textLength());
            while (!last.isEmpty() && last.back().isSpace())
                last.chop(1);
            // The ellipsis is added before eliding, so it appears even when the line has room to
            // spare; if the two don't fit, elidedText() shortens the text and ends it with an
            // ellipsis of its own. Given enough width, the commands a to e on five lines become "$
            // a", "b", "c" and "d…": the fourth line starts at position 8, and the text before it
            // is kept as it is.
            last = QFontMetricsF(font).elidedText(last + QChar(0x2026), Qt::ElideRight, std::max(1, width));
            result.text = full.left(start) + last;
            return result;
        }
    }
    result.text = full;
    // With exactly four lines the height was set in the loop; a shorter text takes the document's
    // height.
    if (lines < maximumLines)
        result.height = qCeil(document.size().height());
    return result;
}

QString CommandBox::shownCommand(const QString &command, const QFont &font, int width)
{
    return cut(command, font, width).text;
}

const CommandBox::Cut &CommandBox::cutFor(int width) const
{
    width = std::max(1, width);
    // A new m_cut has width -1, which no clamped width equals, so the first call computes. The
    // width is the only key: code that changes the command or the font later must reset m_cut too.
    // The returned reference is overwritten by a call with another width.
    if (m_cut.width != width)
        m_cut = cut(m_command, m_text->font(), width);
    return m_cut;
}

int CommandBox::heightForWidth(int width) const
{
    // A box 112 wide leaves 100 for the text, and 6 is added to that text's height.
    return cutFor(width - 2 * commandBoxSideInset).height + 2 * commandBoxTopInset;
}

QSize CommandBox::sizeHint() const
{
    // As wide as the longest line, within reason: the box fills what its column gives.
    const QFontMetrics metrics(m_text->font());
    int longest = 0;
    const QString full = commandBoxFullText(m_command);
    for (const QStringView line : QStringView(full).split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line.toString()));
    // A longest line of 100 gives 101 + 12 = 113, and one of 700 is held to 480 + 12 = 492. The
    // extra pixel leaves room for rounding in the whole-number advance.
    const int width = std::min(longest + 1, 480) + 2 * commandBoxSideInset;
    return {width, heightForWidth(width)};
}

QSize CommandBox::minimumSizeHint() const
{
    return {2 * commandBoxSideInset + QFontMetrics(m_text->font()).averageCharWidth() * 4,
        QFontMetrics(m_text->font()).height() + 2 * commandBoxTopInset};
}

void CommandBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = quaternaryColor(palette());
    // Halves the colour's own opacity instead of setting a fixed one, so a colour that is already
    // translucent gets fainter still.
    fill.setAlphaF(fill.alphaF() * 0.5f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, fill);
}

void CommandBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int textWidth = std::max(1, width() - 2 * commandBoxSideInset);
    const Cut &shown = cutFor(textWidth);
    // Setting the text again would clear the user's selection, so it happens only when the new
    // width changes the cut.
    if (m_shown != shown.text) {
        m_shown = shown.text;
        m_text->setPlainText(m_shown);
    }
    // Clipped to the lines counted, so no fifth line can peek out.
    m_text->setGeometry(commandBoxSideInset, commandBoxTopInset, textWidth,
        std::clamp(height() - 2 * commandBoxTopInset, 0, shown.height));
}

} // namespace quorvel
