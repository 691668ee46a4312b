/*
 * Goes through the trimmed, non-blank lines once: the first must be the header, whose remaining
 * text may set the title, and later ones are tried as title, showData and slice in that order. A
 * title is tested before a slice so that "title A: 3" does not become a slice. A line without a
 * usable colon is passed over, but a bad slice value throws and ends the whole parse.
 */
#include "Mermaid/Pie/PieParser.h"

#include "Mermaid/Core/MermaidError.h"

#include "QuorvelShared/Foundation/DecimalText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QTextBoundaryFinder>

namespace mermaid::PieParser {

namespace {

// Spaces of every kind (no-break, ideographic, …) and the tab.
QString pieParserTrimmed(const QString &text)
{
    return quorvel::trimmed(text);
}

// The length in UTF-16 units of the text's first characters when they spell `keyword` in
// lower case, character for character (so "title " followed by a combining accent does not
// count); none otherwise.
std::optional<qsizetype> pieParserKeywordLength(const QString &text, QLatin1StringView keyword)
{
    // Takes as many characters as the keyword has. The length returned is that of the text as
    // written, so callers can cut there with mid().
    const QString prefix = quorvel::graphemePrefix(text, keyword.size());
    if (prefix.toLower() != keyword)
        return std::nullopt;
    return prefix.size();
}

// Whether the `length` units at `position` make one whole character.
bool pieParserIsOwnCharacter(QTextBoundaryFinder &finder, qsizetype position, qsizetype length)
{
    // The finder must have been made for the text that `position` refers to, and it is left moved.
    // A colon with a combining accent ends at position + 2, so a length of 1 is refused.
    finder.setPosition(position);
    if (!finder.isAtBoundary())
        return false;
    return finder.toNextBoundary() == position + length;
}

} // namespace

PieAST parse(const QString &source)
{
    const QStringList lines = quorvel::splitAtLineFeeds(source);
    PieAST ast;
    bool headerSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = pieParserTrimmed(lines[i]);
        if (line.isEmpty())
            continue;
        const int lineNo = int(i + 1);
        if (!headerSeen) {
            const std::optional<qsizetype> keyword = pieParserKeywordLength(line, QLatin1StringView("pie"));
            // Text after the keyword must be set off by a space: "pie" and "pie showData" pass,
            // while "piechart" is refused.
            if (!keyword || (line.size() > *keyword && !pieParserKeywordLength(line, QLatin1StringView("pie "))))
                throw MermaidError::parse(QStringLiteral("Expected `pie` header"), lineNo);
            headerSeen = true;
            const QString remainder = pieParserTrimmed(line.mid(*keyword));
            if (!remainder.isEmpty())
                parseHeaderModifiers(remainder, ast, lineNo);
            continue;
        }
        // The line is trimmed, so a bare "title" fails this test and is passed over for want of a
        // colon. A later title replaces an earlier one, the header's included.
        if (const auto title = pieParserKeywordLength(line, QLatin1StringView("title "))) {
            ast.title = pieParserTrimmed(line.mid(*title));
        } else if (line.toLower() == QLatin1StringView("showdata")) {
            continue;
        } else if (std::optional<PieSlice> slice = parseSlice(line, lineNo)) {
            ast.slices.push_back(std::move(*slice));
        }
    }
    if (!headerSeen)
        throw MermaidError::parse(QStringLiteral("Empty pie chart source"), 0);
    return ast;
}

void parseHeaderModifiers(const QString &remainder, PieAST &into, int)
{
    QString rest = remainder;
    // "showData title Pets" leaves "title Pets" here, which then gives the title Pets.
    if (const auto showData = pieParserKeywordLength(rest, QLatin1StringView("showdata")))
        rest = pieParserTrimmed(rest.mid(*showData));
    if (const auto title = pieParserKeywordLength(rest, QLatin1StringView("title ")))
        into.title = pieParserTrimmed(rest.mid(*title));
    else if (!rest.isEmpty() && !pieParserKeywordLength(rest, QLatin1StringView("showdata")))
        into.title = rest;
}

std::optional<PieSlice> parseSlice(const QString &line, int lineNo)
{
    // The last colon that is a character of its own, not the base of a combining sequence.
    QTextBoundaryFinder lineCharacters(QTextBoundaryFinder::Grapheme, line);
    // Starts one past the end so that the first search includes the last unit; each retry looks
    // left of the colon just refused. A colon refused at 0 must end the loop, because lastIndexOf
    // takes -1 as "from the end" and would start over.
    qsizetype colon = line.size();
    do
        colon = colon > 0 ? line.lastIndexOf(QLatin1Char(':'), colon - 1) : -1;
    while (colon >= 0 && !pieParserIsOwnCharacter(lineCharacters, colon, 1));
    if (colon < 0)
        return std::nullopt;
    // "A: B : 3" gives the label "A: B" and the value 3.
    QString label = pieParserTrimmed(line.left(colon));
    const QString valueText = pieParserTrimmed(line.mid(colon + 1));
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // One pair is removed, and spaces inside it stay.
    if (label.size() >= 2 && label.startsWith(QLatin1Char('"')) && label.endsWith(QLatin1Char('"'))) {
        QTextBoundaryFinder labelCharacters(QTextBoundaryFinder::Grapheme, label);
        if (pieParserIsOwnCharacter(labelCharacters, 0, 1)
            && pieParserIsOwnCharacter(labelCharacters, label.size() - 1, 1))
            label = label.mid(1, label.size() - 2);
    }
    const std::optional<double> value = quorvel::floatingNumber(valueText);
    if (!value)
        throw MermaidError::parse(QStringLiteral("Slice value must be a number"), lineNo);
    return PieSlice {label, *value};
}

} // namespace mermaid::PieParser
