#pragma once

#include <QFont>
#include <QStringList>

namespace quorvel {

// A text broken into the lines it shows in at most `maxLines` lines of `width`: at word
// boundaries, inside a word longer than a line; the last line is elided with "…" when more
// of the text would follow. At least one line, empty for an empty text. Views that paint
// their own text keep the result per width. GUI thread.
QStringList wrappedLines(const QString &text, const QFont &font, qreal width, int maxLines);

} // namespace quorvel
