/*
 * Turns flowchart text into a FlowchartAST in one pass over its lines. Comments are cut off, each
 * line is split at its top-level semicolons, the first statement is read as the header and the
 * others are dispatched by their first word. All statements work on one shared ParserState, whose
 * scope stack decides which subgraph a node joins, so their order matters. Within a statement,
 * small readers move the cursor of one Scanner forward, and optional parts put it back when they
 * do not match. Syntax errors leave as a MermaidError with the line they were found on.
 */
#include "Mermaid/Flowchart/FlowchartParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/ParserText.h"
#include "Mermaid/Core/Scanner.h"
#include "Mermaid/Flowchart/ChartBuilder.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <algorithm>

namespace mermaid::FlowchartParser {

namespace {

// An arrow asks for at most this many ranks, however long it is written.
constexpr int maximumArrowLength = 10;

// Characters travel as strings because one visible character may take several code units. One that
// does, such as a quote with a combining mark, never matches.
bool is(const QString &character, char c)
{
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

// One arrow, or one half of an arrow written with a middle text.
struct EdgeHalf {
    FlowEdgeKind kind = FlowEdgeKind::solid;
    FlowArrow startArrow = FlowArrow::none;
    FlowArrow endArrow = FlowArrow::none;
    // The ranks this half asks for, already clamped to 1 up to maximumArrowLength.
    int length = 1;
    // Set when the half ends in ">", "o" or "x". It tells parseEdgeChain that the arrow is
    // complete and that no middle text follows.
    bool hasHead = false;
};

// Adds the node rules to the chart and scope stack of ChartBuilder. One instance lives for a whole
// parse.
class ParserState : public ChartBuilder {
public:
    // Numbers the subgraphs written without an id. It is raised before use, so the first becomes
    // "__subgraph1".
    int subgraphCounter = 0;

    // Registers a node on first mention and settles which subgraph owns it. The first subgraph to
    // mention a node keeps it; later mentions in other subgraphs do not move it.
    void ensureNode(const QString &id)
    {
        const std::optional<QString> current = scope();
        auto found = chart.nodes.find(id);
        if (found == chart.nodes.end()) {
            // A new node is a rect labelled with its own id. setShape takes exactly this state to
            // mean that no form has been given yet.
            chart.nodes.insert(id, FlowNode{id, id, FlowNodeShape::rect, current});
            chart.nodeOrder.append(id);
            if (current)
                chart.subgraphs[*current].nodeIDs.append(id);
        } else if (current && !found->subgraphID) {
            // A node first met at top level is adopted by the first subgraph that mentions it. The
            // node's own link and the subgraph's list must change together.
            found->subgraphID = current;
            chart.subgraphs[*current].nodeIDs.append(id);
        }
    }

    // The first form that changes something wins.
    void setShape(const QString &id, FlowNodeShape shape, const QString &label)
    {
        ensureNode(id);
        FlowNode &node = chart.nodes[id];
        // After A[Start], a later A{Choice} changes nothing, because the label no longer equals
        // the id.
        if (node.shape == FlowNodeShape::rect && node.label == node.id) {
            node.shape = shape;
            node.label = label;
        } else if (!label.isEmpty() && node.label == node.id) {
            // The shape is already settled but the label is still the id, so a later non-empty
            // label is taken and the shape stays.
            node.label = label;
        }
    }
};

// Declared ahead because parseHeader passes on whatever follows the header on its line.
void parseStatement(const QString &statement, ParserState &state, int line);

void parseHeader(const QString &statement, ParserState &state, int line)
{
    Scanner scanner(statement);
    const std::optional<QString> word = scanner.readIdentifier();
    if (!word)
        throw MermaidError::parse(QStringLiteral("Expected `flowchart` or `graph`"), line);
    const QString keyword = word->toLower();
    if (keyword != QLatin1String("flowchart") && keyword != QLatin1String("graph")
        && keyword != QLatin1String("flowchart-elk"))
        throw MermaidError::parse(QStringLiteral("Expected `flowchart` or `graph`, got `") + keyword + QLatin1Char('`'),
                                  line);
    scanner.skipSpaces();
    // The word is consumed whether or not it names a direction, so "TD" leaves the default TB in
    // place. Lower case works too.
    if (const std::optional<QString> direction = scanner.readIdentifier()) {
        if (const auto parsed = flowDirectionFromRawValue(direction->toUpper()))
            state.chart.direction = *parsed;
    }
    scanner.skipSpaces();
    const QString rest = quorvel::trimmed(scanner.rest());
    // Lets a chart go on behind its header without a separator, as in "flowchart LR A --> B".
    if (!rest.isEmpty())
        parseStatement(rest, state, line);
}

// Accepts a quoted title alone, an id alone, or an id followed by a bracketed or quoted title. It
// opens the scope that the matching "end" closes.
void parseSubgraphHeader(const QString &statement, ParserState &state)
{
    Scanner scanner(statement);
    // Steps over the "subgraph" keyword, which parseStatement has already recognised.
    scanner.readIdentifier();
    scanner.skipSpaces();
    std::optional<QString> id;
    std::optional<QString> title;
    if (is(scanner.peek(), '"')) {
        title = scanner.readQuotedString();
    } else {
        id = scanner.readIdentifier();
        scanner.skipSpaces();
        if (is(scanner.peek(), '[')) {
            const auto group = scanner.readBracketGroup();
            title = group ? group->second : QString();
        } else if (is(scanner.peek(), '"')) {
            title = scanner.readQuotedString();
        }
    }
    if (!id) {
        ++state.subgraphCounter;
        id = QStringLiteral("__subgraph%1").arg(state.subgraphCounter);
    } else if (!title) {
        // An id without a title doubles as the title. A generated id does not, so it never shows
        // up as one.
        title = id;
    }
    // Re-opening a known subgraph keeps its first title and its place in the order.
    if (!state.chart.subgraphs.contains(*id)) {
        state.chart.subgraphs.insert(*id, FlowSubgraph{*id, title, {}, {}, state.scope(), std::nullopt});
        state.chart.subgraphOrder.append(*id);
    }
    // Pushed even for a known subgraph, since its "end" will pop one entry.
    state.scopeStack.append(*id);
}

// Reads an arrow at the cursor. A closing half may also begin with "." ("A -. text .-> B").
std::optional<EdgeHalf> readEdgeHalf(Scanner &scanner, bool isStart)
{
    // Failing paths put the cursor back here, "<" included, so the caller can try another reading.
    const qsizetype start = scanner.pos;
    EdgeHalf half;
    if (isStart && is(scanner.peek(), '<')) {
        half.startArrow = FlowArrow::arrow;
        ++scanner.pos;
    }
    const QString first = scanner.peek();
    // Counts "=" as well as "-", as the two never mix within one arrow.
    int dashes = 0;
    int dots = 0;
    if (is(first, '-')) {
        half.kind = FlowEdgeKind::solid;
        dashes = 1;
    } else if (is(first, '=')) {
        half.kind = FlowEdgeKind::thick;
        dashes = 1;
    } else if (!isStart && is(first, '.')) {
        half.kind = FlowEdgeKind::dotted;
        dots = 1;
    } else {
        scanner.pos = start;
        return std::nullopt;
    }
    ++scanner.pos;
    const QString dash = is(first, '=') ? QStringLiteral("=") : QStringLiteral("-");
    while (!scanner.atEnd()) {
        const QString c = scanner.peek();
        if (c == dash) {
            ++dashes;
        } else if (half.kind != FlowEdgeKind::thick && is(c, '.')) {
            // One dot makes a solid arrow dotted for good. In a thick arrow a dot ends the run
            // instead.
            ++dots;
            half.kind = FlowEdgeKind::dotted;
        } else {
            break;
        }
        ++scanner.pos;
    }
    // A single "-" or "=" is no arrow. The closing half ".->" passes with one dot and one dash.
    if (dashes + dots < 2) {
        scanner.pos = start;
        return std::nullopt;
    }
    const QString marker = scanner.peek();
    // Only a marker directly behind the run counts as a head: "---oB" is a circle end and node B,
    // while "--- oB" names the node oB.
    if (is(marker, '>') || is(marker, 'o') || is(marker, 'x')) {
        half.endArrow = is(marker, '>') ? FlowArrow::arrow : is(marker, 'o') ? FlowArrow::circle : FlowArrow::cross;
        half.hasHead = true;
        ++scanner.pos;
    }
    // Dotted arrows count their dots, so "-..->" asks for 2. Others count the characters beyond
    // the shortest form: "-->" has two dashes and a head and gives 1, "---->" gives 3, and the
    // headless "---" gives 1 and "----" 2. The clamp lifts the bare opening "--" from 0 to 1.
    int length = 1;
    if (half.kind == FlowEdgeKind::dotted)
        length = dots;
    else
        length = half.hasHead ? dashes - 1 : dashes - 2;
    half.length = std::clamp(length, 1, maximumArrowLength);
    return half;
}

// Reads an id with an optional bracket form and class suffix. The node is registered as soon as
// its id is read, so a statement that is just "A" adds a node, and the node stays even if the rest
// of the statement leads nowhere.
std::optional<QString> parseNodeRef(Scanner &scanner, ParserState &state)
{
    scanner.skipSpaces();
    const std::optional<QString> id = scanner.readNodeIdentifier();
    if (!id)
        return std::nullopt;
    state.ensureNode(*id);
    if (const auto group = scanner.readBracketGroup())
        state.setShape(*id, group->first, group->second);
    // withoutClassSuffix removes just the first suffix of a statement; those on later nodes are
    // stepped over here and their names dropped.
    if (scanner.peekString(QStringLiteral(":::"))) {
        scanner.pos = std::min(scanner.pos + 3, scanner.chars.size());
        scanner.readNodeIdentifier();
    }
    return id;
}

// Reads one or more nodes joined by "&", as in "A & B".
std::optional<QStringList> parseNodeGroup(Scanner &scanner, ParserState &state)
{
    scanner.skipSpaces();
    const std::optional<QString> first = parseNodeRef(scanner, state);
    if (!first)
        return std::nullopt;
    QStringList ids{*first};
    while (true) {
        // Taken before the spaces and the "&", so that a "&" without a node behind it is left
        // unread.
        const qsizetype remembered = scanner.pos;
        scanner.skipSpaces();
        if (!is(scanner.peek(), '&')) {
            scanner.pos = remembered;
            break;
        }
        ++scanner.pos;
        scanner.skipSpaces();
        const std::optional<QString> next = parseNodeRef(scanner, state);
        if (!next) {
            scanner.pos = remembered;
            break;
        }
        ids.append(*next);
    }
    return ids;
}

// A pipe label at the cursor (after spaces), trimmed and kept even when empty.
std::optional<QString> readPipeLabel(Scanner &scanner)
{
    scanner.skipSpaces();
    if (!is(scanner.peek(), '|'))
        return std::nullopt;
    ++scanner.pos;
    QString label;
    while (!scanner.atEnd() && !is(scanner.peek(), '|'))
        label += scanner.chars.at(scanner.pos++);
    // Without a closing pipe the label has taken the rest of the statement, and there is nothing
    // to step over.
    if (!scanner.atEnd())
        ++scanner.pos;
    return quorvel::trimmed(label);
}

// The text written in the middle of an arrow: it ends before a run of two or more "-", "=" or
// "." characters, before a single ".", and before a run that reaches the end of the statement.
QString readMiddleText(Scanner &scanner)
{
    QString text;
    while (!scanner.atEnd()) {
        const QString c = scanner.peek();
        if (is(c, '-') || is(c, '=') || is(c, '.')) {
            qsizetype run = 1;
            while (scanner.pos + run < scanner.chars.size()) {
                const QString next = scanner.chars.at(scanner.pos + run);
                // A run that starts with "-" may go on with dots, while "=" and "." only repeat
                // themselves. The hyphen in "well-known" is thus a run of one and stays in the
                // text, whereas the "--" of "-->" ends it.
                const bool continues = is(c, '-') ? (is(next, '-') || is(next, '.')) : next == c;
                if (!continues)
                    break;
                ++run;
            }
            if (run >= 2 || is(c, '.') || scanner.pos + run >= scanner.chars.size())
                break;
        }
        text += c;
        ++scanner.pos;
    }
    return quorvel::trimmed(text);
}

// Reads groups of nodes joined by arrows and adds an edge for each pair of neighbouring groups'
// members. "A --> B & C --> D" gives A to B, A to C, B to D and C to D. A statement that does not
// begin with a node is ignored, and text that is no arrow ends the chain while the edges before it
// stay.
void parseEdgeChain(const QString &statement, ParserState &state, int line)
{
    Scanner scanner(statement);
    std::optional<QStringList> left = parseNodeGroup(scanner, state);
    if (!left)
        return;
    while (true) {
        scanner.skipSpaces();
        if (scanner.atEnd())
            return;
        const std::optional<EdgeHalf> opening = readEdgeHalf(scanner, true);
        if (!opening)
            return;
        FlowArrow endArrow = opening->endArrow;
        std::optional<QString> label;
        int length = opening->length;
        if (opening->hasHead) {
            label = readPipeLabel(scanner);
        } else {
            // What readMiddleText takes may turn out to be the target of an open link, which must
            // then be read again from here.
            const qsizetype remembered = scanner.pos;
            scanner.skipSpaces();
            const QString text = readMiddleText(scanner);
            scanner.skipSpaces();
            if (const std::optional<EdgeHalf> closing = readEdgeHalf(scanner, false)) {
                endArrow = closing->endArrow;
                // The longer half decides: "A -- yes ----> B" has halves of 1 and 3 and asks for 3
                // ranks. The line kind and the start marker come from the opening half alone.
                length = std::max(opening->length, closing->length);
                // Blank middle text leaves the label absent, whereas an empty pipe label is kept
                // as an empty string.
                if (!text.isEmpty())
                    label = text;
            } else if (opening->kind == FlowEdgeKind::solid && opening->startArrow == FlowArrow::none) {
                // An open link: "A --- B".
                scanner.pos = remembered;
                label = readPipeLabel(scanner);
                endArrow = FlowArrow::none;
            } else {
                return;
            }
        }
        scanner.skipSpaces();
        const std::optional<QStringList> right = parseNodeGroup(scanner, state);
        if (!right)
            throw MermaidError::parse(QStringLiteral("Edge has no destination"), line);
        // The number of pairs is checked against the room left before any are added, because two
        // groups multiply: 20 sources and 30 targets make 600 edges.
        const qsizetype added = left->size() * right->size();
        if (added > maximumChartEdges - qsizetype(state.chart.edges.size()))
            throw MermaidError::parse(tooManyEdgesMessage(), line);
        for (const QString &from : *left) {
            for (const QString &to : *right)
                state.chart.edges.push_back(FlowEdge{from, to, opening->kind, opening->startArrow, endArrow, label, length});
        }
        // The targets become the sources of the next arrow.
        left = right;
    }
}

// Expects the word in lower case, as parseStatement passes it, and therefore lists its keywords
// that way.
bool isIgnoredKeyword(const QString &word)
{
    static const char *const ignored[] = {"classdef", "class", "style", "linkstyle", "click",
                                          "acctitle", "accdescr", "default", "interpolate"};
    for (const char *keyword : ignored) {
        if (word == QLatin1String(keyword))
            return true;
    }
    // Accessibility statements are written with the colon on the keyword ("accTitle: text").
    const QString beforeColon = word.section(QLatin1Char(':'), 0, 0);
    return word.contains(QLatin1Char(':'))
        && (beforeColon == QLatin1String("acctitle") || beforeColon == QLatin1String("accdescr"));
}

// Removes the first ":::" class suffix up to the next white space, or up to an arrow that
// follows it directly ("A:::hot-->B").
QString withoutClassSuffix(const QString &statement)
{
    const qsizetype at = statement.indexOf(QLatin1String(":::"));
    if (at < 0)
        return statement;
    qsizetype end = at + 3;
    while (end < statement.size()) {
        const QChar c = statement.at(end);
        if (quorvel::isTrimSpaceOrLineBreak(c.unicode()))
            break;
        // A single hyphen belongs to the class name, so "A:::my-class" loses the whole suffix.
        // Only "--" or "-." ends the name early, which turns "A:::hot-->B" into "A-->B".
        if (c == QLatin1Char('-') && end + 1 < statement.size()
            && (statement.at(end + 1) == QLatin1Char('-') || statement.at(end + 1) == QLatin1Char('.')))
            break;
        ++end;
    }
    return statement.left(at) + statement.mid(end);
}

// Dispatches on the first word without regard to case. Whatever is no keyword is read as an edge
// chain, which also covers plain node statements.
void parseStatement(const QString &statement, ParserState &state, int line)
{
    const QStringList words = whiteSpaceWords(statement);
    const QString first = words.isEmpty() ? QString() : words.first().toLower();
    if (isIgnoredKeyword(first))
        return;
    if (first == QLatin1String("subgraph")) {
        parseSubgraphHeader(statement, state);
        return;
    }
    if (first == QLatin1String("end")) {
        // An "end" with nothing open is ignored.
        if (state.scopeStack.isEmpty())
            return;
        // Must be popped before the scope is asked for, so that scope() names the enclosing
        // subgraph. Child lists therefore follow the order of closing, and a re-opened subgraph
        // takes the parent it is closed in.
        const QString closed = state.scopeStack.takeLast();
        if (const std::optional<QString> parent = state.scope()) {
            state.chart.subgraphs[*parent].childSubgraphIDs.append(closed);
            state.chart.subgraphs[closed].parentID = parent;
        }
        return;
    }
    if (first == QLatin1String("direction")) {
        if (words.size() < 2)
            return;
        // An unknown or absent value leaves the direction as it was. Inside a subgraph the
        // statement sets that subgraph's direction, outside it sets the chart's.
        const std::optional<FlowDirection> direction = flowDirectionFromRawValue(words.at(1).toUpper());
        if (!direction)
            return;
        if (const std::optional<QString> current = state.scope())
            state.chart.subgraphs[*current].direction = direction;
        else
            state.chart.direction = *direction;
        return;
    }
    parseEdgeChain(withoutClassSuffix(statement), state, line);
}

} // namespace

// Splits at separators that stand outside quotes and brackets, so A["x;y"];B gives A["x;y"] and B.
// The result has at least one piece; pieces may be empty and are not trimmed. An unclosed quote or
// bracket keeps the rest of the line in one piece.
QStringList splitTopLevel(const QString &line, QChar separator)
{
    QStringList pieces;
    QString piece;
    bool inQuotes = false;
    // The counts stop at zero. At -1, a stray closing bracket would keep every later separator
    // from splitting until an opening one made up for it.
    int round = 0;
    int square = 0;
    int curly = 0;
    const QString separatorText(separator);
    for (const QString &c : quorvel::graphemes(line)) {
        if (is(c, '"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (is(c, '('))
                ++round;
            else if (is(c, ')'))
                round = std::max(round - 1, 0);
            else if (is(c, '['))
                ++square;
            else if (is(c, ']'))
                square = std::max(square - 1, 0);
            else if (is(c, '{'))
                ++curly;
            else if (is(c, '}'))
                curly = std::max(curly - 1, 0);
            else if (c == separatorText && round == 0 && square == 0 && curly == 0) {
                pieces.append(piece);
                piece.clear();
                continue;
            }
        }
        piece += c;
    }
    pieces.append(piece);
    return pieces;
}

// The first non-empty statement has to be the header, and a source without any statement is an
// error. Each line is split on its own, so quotes and brackets do not carry over to the next.
FlowchartAST parse(const QString &source)
{
    ParserState state;
    bool headerSeen = false;
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Messages count lines from 1, blank and comment lines included.
        const int line = int(index + 1);
        QString text = lines.at(index);
        // Cut before trimming, so an indented comment line is left with spaces only and is skipped
        // below.
        const qsizetype comment = text.indexOf(QLatin1String(" %%"));
        if (comment >= 0)
            text.truncate(comment);
        text = quorvel::trimmed(text);
        if (text.isEmpty())
            continue;
        for (const QString &piece : splitTopLevel(text, QLatin1Char(';'))) {
            const QString statement = quorvel::trimmed(piece);
            if (statement.isEmpty())
                continue;
            if (!headerSeen) {
                headerSeen = true;
                parseHeader(statement, state, line);
            } else {
                parseStatement(statement, state, line);
            }
        }
    }
    if (!headerSeen)
        throw MermaidError::parse(QStringLiteral("Empty flowchart source"), 0);
    // The chart is a member and not a local variable, so without the move it would be copied.
    return std::move(state.chart);
}

} // namespace mermaid::FlowchartParser
