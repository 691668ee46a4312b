/*
 * Keeps where each line of the editor's text starts and paints the numbers of those on screen.
 * updateFor renews the line starts, the CRLF offsets and the width together, because paintEvent
 * combines them: it asks the editor for the visible blocks, turns their positions into exact-text
 * offsets, searches the line starts from there, and turns each start back into a document position
 * to find where its number goes.
 */
#include "Quorvel/Code/LineNumberRuler.h"

#include "Quorvel/Code/CodeEditor.h"
#include "Quorvel/Code/ExactText.h"
#include "Quorvel/Style/Style.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

namespace quorvel {

LineNumberRuler::LineNumberRuler(CodeEditor *editor)
    : QWidget(editor)
    , m_editor(editor)
{
    setAccessibleName(tr("Line Numbers"));
}

QList<qsizetype> LineNumberRuler::lineStartsOf(QStringView text)
{
    QList<qsizetype> starts;
    lineStartsOf(text, starts);
    return starts;
}

void LineNumberRuler::lineStartsOf(QStringView text, QList<qsizetype> &starts)
{
    // Cleared in place, so that a keystroke reuses the list's storage.
    starts.clear();
    // The first line starts at 0 even in empty text, and a final line feed opens one more line:
    // "a\nb\n" gives 0, 2, 4.
    starts.append(0);
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts.append(i + 1);
}

int LineNumberRuler::thicknessFor(qsizetype lineCount)
{
    int digits = 1;
    // 1000 lines divide down through 100 to 10, which makes 4 digits and a width of 4 * 7 + 16 =
    // 44.
    for (qsizetype rest = lineCount; rest >= 10; rest /= 10)
        ++digits;
    return std::max(2, digits) * 7 + 16;
}

QFont LineNumberRuler::rulerFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    return font;
}

void LineNumberRuler::updateFor(const QString &text, QList<qsizetype> crlfs)
{
    // The pause after an edit asks again for the text the edit already gave.
    if (text.isSharedWith(m_text) && !m_text.isEmpty())
        return;
    // Holding the text keeps its buffer alive, so the sharing test above cannot match a new string
    // at a reused address.
    m_text = text;
    lineStartsOf(text, m_lineStarts);
    m_crlfs = std::move(crlfs);
    m_textLength = text.size();
    const int thickness = thicknessFor(m_lineStarts.size());
    if (thickness != m_thickness) {
        // Set before the signal, so that a slot reading thickness() or sizeHint() gets the new
        // width.
        m_thickness = thickness;
        emit thicknessChanged(thickness);
    }
    update();
}

qsizetype LineNumberRuler::lineIndex(qsizetype offset) const
{
    if (m_lineStarts.size() < 2)
        return 0;
    qsizetype low = 0;
    qsizetype high = m_lineStarts.size() - 1;
    while (low < high) {
        // Rounded up, so that low = mid makes progress; rounded down, low 1 and high 2 could
        // repeat for ever. With starts 0, 2, 4 and offset 3, low rises to 1, then high drops to 1.
        const qsizetype mid = (low + high + 1) / 2;
        if (offset < m_lineStarts[mid])
            high = mid - 1;
        else
            low = mid;
    }
    return low;
}

void LineNumberRuler::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.fillRect(QRect(width() - 1, event->rect().top(), 1, event->rect().height()), separatorColor(palette()));

    // The visible document range, as exact offsets.
    qsizetype firstPosition = -1;
    qsizetype endPosition = 0;
    m_editor->forEachVisibleBlock([&](const QTextBlock &block, qreal) {
        if (firstPosition < 0)
            firstPosition = block.position();
        // A block's length counts its separator, which is left out here.
        endPosition = block.position() + block.length() - 1;
        return true;
    });
    if (firstPosition < 0)
        return;
    const qsizetype visibleStart = ExactText::toOffset(m_crlfs, firstPosition);
    const qsizetype visibleEnd = ExactText::toOffset(m_crlfs, endPosition);

    const QFont font = rulerFont();
    painter.setFont(font);
    painter.setPen(tertiaryColor(palette()));
    const QFontMetricsF metrics(font);
    const QTextDocument &document = *m_editor->document();
    // The character count includes the closing paragraph separator, so this is the last position
    // in the document.
    const qsizetype documentEnd = document.characterCount() - 1;
    for (qsizetype line = lineIndex(visibleStart); line < m_lineStarts.size(); ++line) {
        const qsizetype start = m_lineStarts[line];
        if (start > visibleEnd || start > m_textLength)
            break;
        const qsizetype position = ExactText::toPosition(m_crlfs, start);
        if (position > documentEnd)
            break;
        const QTextBlock block = document.findBlock(int(position));
        const QTextLayout *layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        // Only the visual row that holds the line's start gets the number; rows it wraps onto stay
        // blank.
        const QTextLine textLine = layout->lineForTextPosition(int(position - block.position()));
        if (!textLine.isValid())
            continue;
        const qreal top = m_editor->blockRect(block).top() + textLine.y();
        if (top > height())
            break;
        const QString label = QString::number(line + 1);
        const qreal x = m_thickness - metrics.horizontalAdvance(label) - 8;
        const qreal y = top + (textLine.height() - metrics.height()) / 2;
        painter.drawText(QPointF(x, y + metrics.ascent()), label);
    }
}

} // namespace quorvel
