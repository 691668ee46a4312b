#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

class QTextCursor;
class QTextCharFormat;

namespace quorvel {

// A text with character formats over ranges of it (offsets in UTF-16 units of `text`),
// the form in which the Markdown and code views hand text around before it goes into a
// document. Where ranges overlap, the later one wins. Pure value; any thread.
struct StyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;

    // Inserts the text at the cursor in `base`, each range's format merged over it. A CRLF
    // becomes one block break in the document; the ranges still land on their characters.
    void insert(QTextCursor &cursor, const QTextCharFormat &base) const;

    friend bool operator==(const StyledText &, const StyledText &) = default;
};

} // namespace quorvel
