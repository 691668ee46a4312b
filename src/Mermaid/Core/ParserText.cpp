#include "Mermaid/Core/ParserText.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace mermaid {

QStringList whiteSpaceWords(const QString &text)
{
    QStringList words;
    QString word;
    // Every White_Space character lies in the Basic Multilingual Plane, so UTF-16 units serve.
    for (QChar c : text) {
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
    return QStringLiteral("Too many edges (more than %1)").arg(maximumChartEdges);
}

} // namespace mermaid
