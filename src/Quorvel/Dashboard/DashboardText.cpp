/*
 * Copies a text into a single line, one UTF-16 unit at a time.
 */
#include "Quorvel/Dashboard/DashboardText.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

QString lineBreaksAsSpaces(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c.unicode())) {
            line += c;
            continue;
        }
        line += QLatin1Char(' ');
        // Skips the LF of a pair: "a\r\nb" gives "a b", while "a\n\rb" gets two spaces.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    return line;
}

} // namespace quorvel
