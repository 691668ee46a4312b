#include "Quorvel/MarkdownView/StyledText.h"

#include <QTextCursor>

#include <algorithm>

namespace quorvel {

void StyledText::insert(QTextCursor &cursor, const QTextCharFormat &base) const
{
    const int start = cursor.position();
    cursor.insertText(text, base);
    if (formats.isEmpty())
        return;
    // A document keeps one position for each CRLF pair: offsets after one move back by one.
    QList<qsizetype> pairEnds;
    for (qsizetype i = text.indexOf(QLatin1String("\r\n")); i >= 0; i = text.indexOf(QLatin1String("\r\n"), i + 2))
        pairEnds.append(i + 2);
    const auto documentPosition = [&](qsizetype offset) {
        const auto before = std::upper_bound(pairEnds.cbegin(), pairEnds.cend(), offset) - pairEnds.cbegin();
        return start + int(offset - before);
    };
    QTextCursor range(cursor.document());
    // One edit block, so the document lays its text out once, not again after each run.
    range.beginEditBlock();
    for (const QTextLayout::FormatRange &format : formats) {
        const qsizetype from = std::clamp<qsizetype>(format.start, 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(qsizetype(format.start) + format.length, from, text.size());
        if (from == to)
            continue;
        range.setPosition(documentPosition(from));
        range.setPosition(documentPosition(to), QTextCursor::KeepAnchor);
        range.mergeCharFormat(format.format);
    }
    range.endEditBlock();
}

} // namespace quorvel
