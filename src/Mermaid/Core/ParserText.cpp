/*
 * Splits statements into words or quote-aware pieces in a single pass, collecting into a buffer
 * that is flushed at each separator and once more at the end.
 */
#include "Mermaid/Core/ParserText.h"

#include <utility>

#include "QuorvelShared/Foundation/TextRules.h"

namespace mermaid {

QStringList whiteSpaceWords(const QString &text)
{
    QStringList words;
    QString word;
    // Every White_Space character lies in the Basic Multilingual Plane, so UTF-16 units serve.
    for (QChar c : text) {
        // A run of spaces finds the buffer empty after its first one, so no empty words arise.
        if (quorvel::isTrimSpaceOrLineBreak(c.unicode())) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

QString tooManyEdgesMessage()
{
    // Takes the number from the constant, so the message follows the limit.
    return QStringLiteral("Too many edges (more than %1)").arg(maximumChartEdges);
}

// The line a "b c" d gives three pieces, the middle one with its quotes and space. After a quote
// that is never closed, the rest of the line stays in one piece.
QList<QStringList> tokenizeRespectingQuotes(const QStringList &clusters)
{
    QList<QStringList> pieces;
    QStringList current;
    bool inQuotes = false;
    for (const QString &cluster : clusters) {
        if (cluster == QLatin1String("\"")) {
            inQuotes = !inQuotes;
            current.append(cluster);
        } else if (!inQuotes && (cluster == QLatin1String(" ") || cluster == QLatin1String("\t"))) {
            if (!current.isEmpty())
                pieces.append(std::exchange(current, QStringList()));
        } else {
            current.append(cluster);
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

} // namespace mermaid
