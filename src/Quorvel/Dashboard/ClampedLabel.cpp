#include "Quorvel/Dashboard/ClampedLabel.h"

#include "Quorvel/Style/WrappedLines.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QEvent>

#include <algorithm>

namespace quorvel {

namespace {

// The width a clamped label asks for: its text on one line, up to a readable measure.
constexpr int clampedLabelPreferredWidth = 520;

} // namespace

ClampedLabel::ClampedLabel(int maxLines, QWidget *parent)
    : QLabel(parent)
    , m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setOpenExternalLinks(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setFullText(const QString &text)
{
    if (text == m_full)
        return;
    m_full = text;
    // Every kind of line break reads as a space: the lines are counted here, and a label
    // would break again at any that stayed. Direction controls show as marks and the text
    // lays out as a run of its own before it is measured, so the marks take their room.
    m_flowing = isolatedText(lineBreaksAsSpaces(text));
    m_laidOutWidth = -1;
    relayOut();
    updateGeometry();
}

int ClampedLabel::heightForWidth(int width) const
{
    return int(std::max<qsizetype>(1, linesFor(width).size())) * fontMetrics().lineSpacing();
}

QSize ClampedLabel::sizeHint() const
{
    const int width = std::min(fontMetrics().horizontalAdvance(m_flowing) + 1, clampedLabelPreferredWidth);
    return QSize(width, heightForWidth(width));
}

QSize ClampedLabel::minimumSizeHint() const
{
    return QSize(0, fontMetrics().lineSpacing());
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayOut();
}

void ClampedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_laidOutWidth = -1;
        relayOut();
        updateGeometry();
    }
}

const QStringList &ClampedLabel::linesFor(int width) const
{
    if (width != m_laidOutWidth) {
        m_laidOutWidth = width;
        m_lines = wrappedLines(m_flowing, font(), std::max(1, width), m_maxLines);
    }
    return m_lines;
}

void ClampedLabel::relayOut()
{
    const QString shown = linesFor(width()).join(u'\n');
    if (text() != shown)
        setText(shown);
}

} // namespace quorvel
