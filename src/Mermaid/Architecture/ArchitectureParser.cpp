/*
 * Turns architecture diagram text into an ArchitectureAST, one line at a time. The loop in parse
 * takes the first non-blank line as the header, then tries the three statement keywords and passes
 * the rest of the line to parseGroup or parseService; a line with no keyword is tried as an edge.
 * The small readers share the Scanner of their line and leave its cursor where the next one
 * starts, so the order of the calls is the grammar: id, icon, title, enclosing group. An empty
 * result from parseEdge drops the line, while a thrown MermaidError ends the whole parse.
 */
#include "Mermaid/Architecture/ArchitectureParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/Scanner.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace mermaid::ArchitectureParser {

namespace {

const QString groupModifier = QStringLiteral("{group}");

bool isSpaceOrTabCharacter(const QString &character)
{
    return character == QLatin1String(" ") || character == QLatin1String("\t");
}

// Icon and title texts lose spaces and both kinds of quotes at either end.
QString trimmedOfQuotes(const QString &text)
{
    return quorvel::trimmedBy(text, [](char32_t c) { return c == U' ' || c == U'"' || c == U'\''; });
}

// The characters after the opening character at the cursor up to the closing one (or the end of
// the line); the cursor moves past the closing character.
QString readEnclosed(Scanner &scanner, const QString &close)
{
    QString text;
    // The opening character is stepped over unread, so the caller has to peek it first.
    ++scanner.pos;
    while (!scanner.atEnd() && scanner.chars.at(scanner.pos) != close)
        text += scanner.chars.at(scanner.pos++);
    // An unclosed "(db" ends with the line and still yields "db"; there is then no closing
    // character to step over.
    if (!scanner.atEnd())
        ++scanner.pos;
    return text;
}

struct IconAndTitle {
    ArchIcon icon = ArchIcon::generic;
    QString title;
};

IconAndTitle readIconAndTitle(Scanner &scanner, const QString &defaultTitle)
{
    // The default title, which parseGroup and parseService set to the id, survives only when no
    // bracket follows: an empty "[]" replaces it with an empty title.
    IconAndTitle result {ArchIcon::generic, defaultTitle};
    scanner.skipSpaces();
    if (scanner.peek() == QLatin1String("(")) {
        const QString name = trimmedOfQuotes(readEnclosed(scanner, QStringLiteral(")")));
        // A name with a colon refers into an icon set this drawing does not have.
        if (!name.isEmpty() && !name.contains(QLatin1Char(':')))
            result.icon = archIconFromRawValue(name.toLower()).value_or(ArchIcon::generic);
    }
    scanner.skipSpaces();
    if (scanner.peek() == QLatin1String("["))
        result.title = trimmedOfQuotes(readEnclosed(scanner, QStringLiteral("]")));
    return result;
}

// "in" and a space or tab, then an identifier; none when either is missing.
std::optional<QString> readEnclosingGroup(Scanner &scanner)
{
    scanner.skipSpaces();
    // The blank after "in" is required so that a word such as "inner" is not taken for the
    // keyword.
    if (!scanner.peekString(QStringLiteral("in")) || !isSpaceOrTabCharacter(scanner.peek(2)))
        return std::nullopt;
    scanner.pos += 2;
    scanner.skipSpaces();
    return scanner.readIdentifier();
}

void parseGroup(const QString &text, int lineNo, ArchitectureAST &ast)
{
    Scanner scanner(text);
    scanner.skipSpaces();
    const std::optional<QString> id = scanner.readIdentifier();
    if (!id)
        throw MermaidError::parse(QStringLiteral("`group` requires an id"), lineNo);
    const IconAndTitle iconAndTitle = readIconAndTitle(scanner, *id);
    // The parent is kept as written and not looked up, so it may name a group declared on a later
    // line.
    const std::optional<QString> parent = readEnclosingGroup(scanner);
    // The first declaration of an id wins. A repeat is dropped whole, which keeps the id from
    // standing twice in groupOrder.
    if (ast.groups.contains(*id))
        return;
    ast.groups.insert(*id, ArchGroup {*id, iconAndTitle.title, iconAndTitle.icon, parent});
    ast.groupOrder.append(*id);
}

void parseService(const QString &text, int lineNo, ArchitectureAST &ast, bool junction)
{
    Scanner scanner(text);
    scanner.skipSpaces();
    const std::optional<QString> id = scanner.readIdentifier();
    if (!id) {
        throw MermaidError::parse(
            junction ? QStringLiteral("`junction` requires an id") : QStringLiteral("`service` requires an id"),
            lineNo);
    }
    // A junction reads no icon or title: whatever is written there stands where "in" is looked for.
    const IconAndTitle iconAndTitle = junction ? IconAndTitle {} : readIconAndTitle(scanner, *id);
    const std::optional<QString> group = readEnclosingGroup(scanner);
    // Junctions and services share one table and one order list, told apart by the last field, so
    // an id taken by either is closed to the other.
    if (ast.services.contains(*id))
        return;
    ast.services.insert(*id, ArchService {*id, iconAndTitle.title, iconAndTitle.icon, group, junction});
    ast.serviceOrder.append(*id);
}

std::optional<ArchSide> readSide(Scanner &scanner)
{
    // Upper-casing first lets "r" read like "R". The cursor moves only when a side was recognised.
    const std::optional<ArchSide> side = archSideFromRawValue(scanner.peek().toUpper());
    if (side)
        ++scanner.pos;
    return side;
}

bool readGroupModifier(Scanner &scanner)
{
    if (!scanner.peekString(groupModifier))
        return false;
    scanner.pos += groupModifier.size();
    return true;
}

// The first end reads "id{group}:S", the second "S:id{group}"; no spaces inside either.
std::optional<ArchEdgeEnd> readEdgeEnd(Scanner &scanner, bool sideAfterColon)
{
    ArchEdgeEnd end;
    if (sideAfterColon) {
        const std::optional<QString> id = scanner.readIdentifier();
        if (!id)
            return std::nullopt;
        end.id = *id;
        // Without the modifier the cursor stays put, so the colon test sees the character right
        // after the id.
        end.viaGroup = readGroupModifier(scanner);
        if (scanner.peek() != QLatin1String(":"))
            return std::nullopt;
        ++scanner.pos;
        const std::optional<ArchSide> side = readSide(scanner);
        if (!side)
            return std::nullopt;
        end.side = *side;
        return end;
    }
    const std::optional<ArchSide> side = readSide(scanner);
    if (!side || scanner.peek() != QLatin1String(":"))
        return std::nullopt;
    ++scanner.pos;
    const std::optional<QString> id = scanner.readIdentifier();
    if (!id)
        return std::nullopt;
    end.id = *id;
    end.side = *side;
    end.viaGroup = readGroupModifier(scanner);
    return end;
}

std::optional<ArchEdge> parseEdge(const QString &line, int lineNo)
{
    const auto missingRightHandSide = [lineNo] {
        return MermaidError::parse(QStringLiteral("Architecture edge is missing its right-hand side"), lineNo);
    };
    Scanner scanner(line);
    scanner.skipSpaces();
    ArchEdge edge;
    // Up to the dashes a mismatch means the line is no edge and is ignored; once a line or head is
    // recognised, a bad right end is an error instead.
    const std::optional<ArchEdgeEnd> lhs = readEdgeEnd(scanner, true);
    if (!lhs)
        return std::nullopt;
    edge.lhs = *lhs;
    scanner.skipSpaces();
    if (scanner.atEnd())
        return std::nullopt;
    if (scanner.peek() == QLatin1String("<")) {
        edge.arrowLhs = true;
        ++scanner.pos;
    }
    // The count only decides whether this is a line and is not kept in the edge. In "a:R --> L:b"
    // it reaches 2, then ">" sets arrowRhs and the right end is read from "L:b".
    int dashes = 0;
    while (scanner.peek() == QLatin1String("-")) {
        ++dashes;
        ++scanner.pos;
    }
    if (dashes == 0)
        return std::nullopt;
    if (scanner.atEnd()) {
        // Two dashes or a left head show that an edge was begun: "a:R --" throws, while "a:R -" is
        // ignored.
        if (dashes > 1 || edge.arrowLhs)
            throw missingRightHandSide();
        return std::nullopt;
    }
    if (scanner.peek() == QLatin1String(">")) {
        edge.arrowRhs = true;
        ++scanner.pos;
    }
    // One bare dash is no line: it takes at least two, or a head at either end.
    if (dashes == 1 && !edge.arrowLhs && !edge.arrowRhs)
        return std::nullopt;
    scanner.skipSpaces();
    const std::optional<ArchEdgeEnd> rhs = readEdgeEnd(scanner, false);
    if (!rhs)
        throw missingRightHandSide();
    edge.rhs = *rhs;
    return edge;
}

// Whether the line begins with the keyword in any letter case; the keyword ends in a space.
bool startsWithKeyword(const QString &line, QLatin1String keyword)
{
    // Only the line is lower-cased, so the keyword must be passed in lower case.
    return line.size() >= keyword.size() && line.left(keyword.size()).toLower() == keyword;
}

} // namespace

ArchitectureAST parse(const QString &source)
{
    const QStringList rawLines = quorvel::splitAtLineFeeds(source);
    ArchitectureAST ast;
    bool sawHeader = false;
    for (qsizetype index = 0; index < rawLines.size(); ++index) {
        const QString line = quorvel::trimmed(rawLines.at(index));
        if (line.isEmpty())
            continue;
        const int lineNo = int(index + 1);
        if (!sawHeader) {
            const QString header = line.toLower();
            if (header != QLatin1String("architecture-beta") && header != QLatin1String("architecture"))
                throw MermaidError::parse(QStringLiteral("Expected `architecture-beta` header"), lineNo);
            sawHeader = true;
        } else if (startsWithKeyword(line, QLatin1String("group "))) {
            // The offsets 6, 8 and 9 are the lengths of the keywords with their space and must
            // change along with them. The space also lets an edge such as "groups:R -- L:b" get
            // past this test to parseEdge.
            parseGroup(line.mid(6), lineNo, ast);
        } else if (startsWithKeyword(line, QLatin1String("service "))) {
            parseService(line.mid(8), lineNo, ast, false);
        } else if (startsWithKeyword(line, QLatin1String("junction "))) {
            parseService(line.mid(9), lineNo, ast, true);
        } else if (std::optional<ArchEdge> edge = parseEdge(line, lineNo)) {
            ast.edges.push_back(*edge);
        }
    }
    // Only text without a non-blank line gets here, because a wrong first line throws above. Real
    // lines count from 1, so 0 points at none.
    if (!sawHeader)
        throw MermaidError::parse(QStringLiteral("Expected `architecture-beta` header"), 0);
    // Edges do not declare their ends: "a:R -- L:b" alone still throws. A single junction is
    // enough, as it is stored among the services.
    if (ast.services.isEmpty() && ast.groups.isEmpty())
        throw MermaidError::parse(QStringLiteral("Architecture diagram has no services or groups"), 0);
    return ast;
}

} // namespace mermaid::ArchitectureParser
