/*
 * Turns the source text into an `ERDiagramAST`, one trimmed line at a time. `parse` finds the
 * header first, then walks the later lines with a single piece of state, the id of the entity
 * block that is open. Inside a block a line is an attribute row or the closing brace; outside, it
 * is tried as a direction, an ignored statement, a relationship and last as an entity, and that
 * order matters because the last reading accepts nearly anything. Relationships and declarations
 * both register entities through `erParserEnsureEntity`, which keeps `entities` and `entityOrder`
 * in step. Positions count user-perceived characters, not UTF-16 units.
 */
#include "Mermaid/ER/ERParser.h"

#include "Mermaid/Core/CharacterClasses.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/ParserText.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringList>

#include <optional>
#include <utility>

namespace mermaid {

namespace {

using ERParserChars = QStringList;

// Every prefix test compares whole user-perceived characters, so "title" followed by a space
// that carries a combining mark is no "title " keyword.
bool erParserStartsWith(const ERParserChars &chars, QLatin1String keyword)
{
    if (chars.size() < keyword.size())
        return false;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        if (chars[i].size() != 1 || chars[i][0] != QLatin1Char(keyword[i]))
            return false;
    }
    return true;
}

// The text without one pair of surrounding double quotes, when it has at least two characters
// and both ends are quotes.
QString erParserUnquoted(const QString &text)
{
    const ERParserChars chars = quorvel::graphemes(text);
    if (chars.size() >= 2 && chars.first() == QLatin1String("\"") && chars.last() == QLatin1String("\""))
        return chars.mid(1, chars.size() - 2).join(QString());
    return text;
}

// Splits into characters and joins back, because the shared tokenizer works on character lists
// while the attribute code wants strings.
QStringList erParserTokens(const QString &line)
{
    QStringList tokens;
    for (const QStringList &piece : tokenizeRespectingQuotes(quorvel::graphemes(line)))
        tokens.append(piece.join(QString()));
    return tokens;
}

// The first two tokens become type and name as they stand; with fewer than two the row is refused
// and `parse` drops it. Later tokens may come in any order: one that begins with a quote is the
// comment, and the last such token wins; the others are read as key lists.
std::optional<ERAttribute> erParserAttribute(const QString &line)
{
    const QStringList tokens = erParserTokens(line);
    if (tokens.size() < 2)
        return std::nullopt;
    ERAttribute attribute {tokens[0], tokens[1], {}, std::nullopt};
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        const ERParserChars chars = quorvel::graphemes(tokens[i]);
        // `first()` needs a non-empty token, so this relies on the tokenizer yielding none that is
        // empty.
        if (chars.first() == QLatin1String("\"")) {
            // A lone quote is both first and last character, hence the length test. A comment that
            // is not closed is kept whole, with its opening quote.
            const bool closed = chars.size() >= 2 && chars.last() == QLatin1String("\"");
            attribute.comment = closed ? chars.mid(1, chars.size() - 2).join(QString()) : tokens[i];
            continue;
        }
        QString piece;
        // Ends one comma-separated piece. `pk,,fk` gives the pieces `PK`, an empty one and `FK`;
        // whatever is not one of the three marks is dropped silently, and clearing `piece` readies
        // it for the next.
        const auto takePiece = [&] {
            const QString key = quorvel::trimmed(piece).toUpper();
            if (key == QLatin1String("PK") || key == QLatin1String("FK") || key == QLatin1String("UK"))
                attribute.keys.append(key);
            piece.clear();
        };
        for (const QString &character : chars) {
            if (character == QLatin1String(","))
                takePiece();
            else
                piece += character;
        }
        // The last piece has no comma after it, so it is taken here.
        takePiece();
    }
    return attribute;
}

// An absent alias means no brackets were written; an empty one means the brackets held nothing.
// `erParserEnsureEntity` treats the two differently.
struct ERParserEntityRef {
    QString id;
    std::optional<QString> alias;
};

// The alias runs from the first `[` to a `]` that must end the text: in `p[Person]`, 9 characters
// with `[` at 1, it is the 6 characters from 2 on, `Person`. Trimming comes before unquoting, so
// spaces inside quotes survive. The id may come out empty, as for `[x]`, and callers must check
// for that.
ERParserEntityRef erParserEntityRef(const QString &text)
{
    const QString trimmedText = quorvel::trimmed(text);
    const ERParserChars chars = quorvel::graphemes(trimmedText);
    const qsizetype open = chars.indexOf(QLatin1String("["));
    if (!chars.isEmpty() && chars.last() == QLatin1String("]") && open >= 0) {
        const QString alias = quorvel::trimmed(chars.mid(open + 1, chars.size() - open - 2).join(QString()));
        const QString id = quorvel::trimmed(chars.first(open).join(QString()));
        return {erParserUnquoted(id), erParserUnquoted(alias)};
    }
    return {erParserUnquoted(trimmedText), std::nullopt};
}

// The first mention fixes the place in `entityOrder`. A later alias is taken only while the name
// still equals the id: after `A`, `A[Person]` names it Person, and a further `A[Other]` changes
// nothing.
void erParserEnsureEntity(const QString &id, const std::optional<QString> &alias, ERDiagramAST &diagram)
{
    const auto found = diagram.entities.find(id);
    if (found == diagram.entities.end()) {
        diagram.entities.insert(id, EREntity {id, alias.value_or(id), {}});
        diagram.entityOrder.append(id);
    } else if (alias && found->name == id) {
        found->name = *alias;
    }
}

// The character nearest the entity comes first here.
std::optional<ERCardinality> erParserLeftMark(const QString &pair)
{
    if (pair == QLatin1String("|o"))
        return ERCardinality::zeroOrOne;
    if (pair == QLatin1String("||"))
        return ERCardinality::exactlyOne;
    if (pair == QLatin1String("}o"))
        return ERCardinality::zeroOrMore;
    if (pair == QLatin1String("}|"))
        return ERCardinality::oneOrMore;
    return std::nullopt;
}

// The left marks mirrored, with the character nearest the entity last: `}o` on the left is `o{` on
// the right.
std::optional<ERCardinality> erParserRightMark(const QString &pair)
{
    if (pair == QLatin1String("o|"))
        return ERCardinality::zeroOrOne;
    if (pair == QLatin1String("||"))
        return ERCardinality::exactlyOne;
    if (pair == QLatin1String("o{"))
        return ERCardinality::zeroOrMore;
    if (pair == QLatin1String("|{"))
        return ERCardinality::oneOrMore;
    return std::nullopt;
}

// `start` is the first character of the left mark and `end` the one after the right mark, so the
// text before `start` and from `end` on are the two sides.
struct ERParserConnector {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
    ERCardinality lhs = ERCardinality::exactlyOne;
    ERCardinality rhs = ERCardinality::exactlyOne;
    ERLineStyle style = ERLineStyle::identifying;
};

// A left mark, a run of two or more "-" or of two or more ".", and a right mark, adjacent.
// Linear: a run that does not make a connector is skipped whole.
std::optional<ERParserConnector> erParserFindConnector(const ERParserChars &chars)
{
    // In `A ||--o{ B` the run starts at 4 and `e` stops at 6; the marks are `||` at 2 and `o{` at
    // 6, so the result spans 2 to 8.
    const qsizetype count = chars.size();
    qsizetype j = 0;
    while (j + 1 < count) {
        const QString &character = chars[j];
        // A single `-` or `.` is no run, so names such as `line-item` pass through.
        if ((character == QLatin1String("-") || character == QLatin1String(".")) && chars[j + 1] == character) {
            qsizetype e = j + 1;
            while (e < count && chars[e] == character)
                ++e;
            // Both marks need two characters, which must exist before they are read.
            if (j >= 2 && e + 1 < count) {
                const auto lhs = erParserLeftMark(chars[j - 2] + chars[j - 1]);
                const auto rhs = erParserRightMark(chars[e] + chars[e + 1]);
                if (lhs && rhs) {
                    const ERLineStyle style
                        = character == QLatin1String(".") ? ERLineStyle::nonIdentifying : ERLineStyle::identifying;
                    return ERParserConnector {j - 2, e + 2, *lhs, *rhs, style};
                }
            }
            // Starting again inside the run could not succeed: the character before would be `-`
            // or `.`, which no left mark contains.
            j = e;
        } else {
            ++j;
        }
    }
    return std::nullopt;
}

// The first ":" outside double quotes.
std::optional<qsizetype> erParserFirstTopLevelColon(const ERParserChars &chars)
{
    bool inQuotes = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] == QLatin1String("\""))
            inQuotes = !inQuotes;
        else if (!inQuotes && chars[i] == QLatin1String(":"))
            return i;
    }
    return std::nullopt;
}

// Entities are registered only after the last check, so a refused line leaves the diagram
// untouched and `parse` can still read it as a declaration.
std::optional<ERRelationship> erParserRelationship(const ERParserChars &line, ERDiagramAST &diagram)
{
    const auto connector = erParserFindConnector(line);
    if (!connector)
        return std::nullopt;
    const QString left = quorvel::trimmed(line.first(connector->start).join(QString()));
    const QString rest = quorvel::trimmed(line.mid(connector->end).join(QString()));
    if (left.isEmpty() || rest.isEmpty())
        return std::nullopt;

    QString right = rest;
    std::optional<QString> label;
    // Split anew from the trimmed text, so that the colon's index fits the list it is applied to.
    const ERParserChars restChars = quorvel::graphemes(rest);
    if (const auto colon = erParserFirstTopLevelColon(restChars)) {
        // Splitting at the colon turns `B : "has"` into the entity `B` and the label `has`; `B :
        // ""` leaves the label absent, as the model demands.
        const QString text = erParserUnquoted(quorvel::trimmed(restChars.mid(*colon + 1).join(QString())));
        if (!text.isEmpty())
            label = text;
        right = quorvel::trimmed(restChars.first(*colon).join(QString()));
    }

    const ERParserEntityRef lhs = erParserEntityRef(left);
    const ERParserEntityRef rhs = erParserEntityRef(right);
    if (lhs.id.isEmpty() || rhs.id.isEmpty())
        return std::nullopt;
    // Left before right, since this order decides `entityOrder`. A relationship of an entity with
    // itself registers it once.
    erParserEnsureEntity(lhs.id, lhs.alias, diagram);
    erParserEnsureEntity(rhs.id, rhs.alias, diagram);
    return ERRelationship {lhs.id, rhs.id, connector->lhs, connector->rhs, connector->style, label};
}

// "accTitle" and "accDescr" are statements only as whole words: a table named accTitle or
// accdescr_log is an entity like any other.
bool erParserIsAccessibilityLine(const ERParserChars &lower)
{
    for (const QLatin1String keyword : {QLatin1String("acctitle"), QLatin1String("accdescr")}) {
        if (!erParserStartsWith(lower, keyword))
            continue;
        // Tested first, because the next step reads the character after the keyword.
        if (lower.size() == keyword.size())
            return true;
        const QString &next = lower[keyword.size()];
        if (!isLetter(next) && !isNumber(next) && next != QLatin1String("_"))
            return true;
    }
    return false;
}

// Expects lower-cased characters. The space that ends each keyword keeps an entity called
// `styles`, or a bare `class`, from being ignored.
bool erParserIsIgnoredLine(const ERParserChars &lower)
{
    if (erParserIsAccessibilityLine(lower))
        return true;
    for (const QLatin1String keyword :
        {QLatin1String("title "), QLatin1String("style "), QLatin1String("classdef "), QLatin1String("class ")}) {
        if (erParserStartsWith(lower, keyword))
            return true;
    }
    return false;
}

} // namespace

ERDiagramAST ERParser::parse(const QString &source)
{
    const QStringList rawLines = source.split(QLatin1Char('\n'));
    // Blank lines stay in `lines`, so an index plus one is the source line number reported in the
    // error.
    qsizetype header = -1;
    QStringList lines;
    lines.reserve(rawLines.size());
    for (const QString &raw : rawLines) {
        lines.append(quorvel::trimmed(raw));
        if (header < 0 && !lines.last().isEmpty())
            header = lines.size() - 1;
    }
    if (header < 0)
        throw MermaidError::parse(QStringLiteral("Empty ER diagram source"), 0);
    // Either the bare word or the word followed by a space; what follows on that line is not read.
    // `erDiagrams` is refused.
    const ERParserChars headerChars = quorvel::graphemes(lines[header].toLower());
    const bool isHeader = (headerChars.size() == 9 && erParserStartsWith(headerChars, QLatin1String("erdiagram")))
        || erParserStartsWith(headerChars, QLatin1String("erdiagram "));
    if (!isHeader)
        throw MermaidError::parse(QStringLiteral("Expected `erDiagram` header"), int(header + 1));

    ERDiagramAST diagram;
    std::optional<QString> currentEntity;
    for (qsizetype index = header + 1; index < lines.size(); ++index) {
        const QString &line = lines[index];
        if (line.isEmpty())
            continue;
        const ERParserChars chars = quorvel::graphemes(line);

        if (currentEntity) {
            // A line that merely begins with `}` closes the block too, and its remainder is
            // dropped.
            if (chars.first() == QLatin1String("}")) {
                currentEntity.reset();
            } else if (auto attribute = erParserAttribute(line)) {
                // The id was registered before the block opened, so `[]` finds the entry and does
                // not insert one that `entityOrder` lacks.
                diagram.entities[*currentEntity].attributes.push_back(std::move(*attribute));
            }
            continue;
        }

        const ERParserChars lower = quorvel::graphemes(line.toLower());
        if (erParserStartsWith(lower, QLatin1String("direction "))) {
            // Skips the 9 letters of `direction`; trimming removes the space. An unknown word
            // leaves the earlier direction in force.
            const QString word = quorvel::trimmed(chars.mid(9).join(QString())).toUpper();
            if (const auto direction = flowDirectionFromRawValue(word))
                diagram.direction = *direction;
            continue;
        }
        if (erParserIsIgnoredLine(lower) || line == QLatin1String("}"))
            continue;
        if (auto relationship = erParserRelationship(chars, diagram)) {
            diagram.relationships.push_back(std::move(*relationship));
            continue;
        }

        const bool opensBlock = chars.last() == QLatin1String("{");
        const QString declaration = opensBlock ? quorvel::trimmed(chars.first(chars.size() - 1).join(QString())) : line;
        const ERParserEntityRef ref = erParserEntityRef(declaration);
        if (ref.id.isEmpty())
            continue;
        // Opening a block again for a known entity keeps its rows, and the new ones are appended.
        erParserEnsureEntity(ref.id, ref.alias, diagram);
        if (opensBlock)
            currentEntity = ref.id;
    }
    return diagram;
}

} // namespace mermaid
