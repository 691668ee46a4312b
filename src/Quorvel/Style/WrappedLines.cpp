/*
 * Lets QTextLayout find the breaks one line at a time, and gives the elision everything from the
 * start of the last permitted line, not that line alone.
 */
#include "Quorvel/Style/WrappedLines.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace quorvel {

QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < std::max(1, maxLines)) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 3, the third line takes all the remaining text, so "…" appears only when
        // that rest is too wide; 0 or less acts as 1.
        if (lines.size() + 1 >= maxLines) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace quorvel
