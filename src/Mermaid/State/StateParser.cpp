/*
 * Turns state-diagram text into a flowchart one line at a time, then rewrites the result so that
 * composites remain as subgraphs only. parse hands each line to an open note block, to the header
 * check or to parseStatement, which keeps reading one Scanner while braces open and close
 * composites. The statement readers write into one shared ParserState, whose scope decides where a
 * new state is placed, so the order of lines matters. finalize has to run last: a name may be used
 * in a transition before it is opened as a composite, so the composites are known only at the end.
 */
#include "Mermaid/State/StateParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/ParserText.h"
#include "Mermaid/Core/Scanner.h"
#include "Mermaid/Flowchart/ChartBuilder.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QSet>

namespace mermaid::StateParser {

namespace {

// An empty string, or a character made of several UTF-16 units, matches nothing.
bool is(const QString &character, char c)
{
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

enum class NoteSide { left, right };

// A note block whose text is still being read, line by line, until "end note" or the end of the
// source.
struct PendingNote {
    // Absent for a block that names no state: its lines are still consumed, but closeNoteBlock
    // adds nothing.
    std::optional<QString> targetID;
    NoteSide side = NoteSide::right;
    QStringList lines;
};

// One end of a transition: the pseudo-state "[*]" (no name) or a state name.
struct Ref {
    std::optional<QString> name;
};

// The chart under construction plus the state of note reading. Nodes come into being through
// ensureNode, which keeps chart.nodes, chart.nodeOrder and the enclosing subgraph's nodeIDs in
// step.
class ParserState : public ChartBuilder {
public:
    int noteCounter = 0;
    // While this is set, parse appends lines here instead of reading them as statements.
    std::optional<PendingNote> pendingNote;

    // True when the node was made now.
    bool ensureNode(const QString &id, FlowNodeShape shape, const std::optional<QString> &label)
    {
        // The first mention wins: a later one changes neither shape, label nor the composite the
        // state belongs to.
        if (chart.nodes.contains(id))
            return false;
        const std::optional<QString> current = scope();
        chart.nodes.insert(id, FlowNode{id, label.value_or(id), shape, current});
        chart.nodeOrder.append(id);
        // The subgraph exists already, since parseStateDecl inserts it before it pushes its id on
        // scopeStack.
        if (current)
            chart.subgraphs[*current].nodeIDs.append(id);
        return true;
    }

    // Each scope has at most one start and one end node, shared by every "[*]" in it. Inside
    // composite A, "[*] --> x" starts at "__start_A"; outside all composites the id is just
    // "__start_". The empty label keeps the id from being shown as text.
    QString starNode(bool asSource)
    {
        const QString id = (asSource ? QStringLiteral("__start_") : QStringLiteral("__end_")) + scope().value_or(QString());
        ensureNode(id, asSource ? FlowNodeShape::stateStart : FlowNodeShape::stateEnd, QString());
        return id;
    }

    void appendDescription(const QString &id, const QString &text)
    {
        ensureNode(id, FlowNodeShape::roundRect, std::nullopt);
        FlowNode &node = chart.nodes[id];
        // A label equal to the id means that no description was given yet, so the first one
        // replaces it and later ones add lines: "s : a" and then "s : b" give "a", a line break
        // and "b".
        if (node.label == node.id)
            node.label = text;
        else
            node.label += QLatin1Char('\n') + text;
    }

    void addEdge(FlowEdge edge, int line)
    {
        // Checked before the append, so the chart can hold exactly maximumChartEdges. The
        // invisible edges of notes count too, because addNote also comes through here.
        if (chart.edges.size() >= size_t(maximumChartEdges))
            throw MermaidError::parse(tooManyEdgesMessage(), line);
        chart.edges.push_back(std::move(edge));
    }

    void addNote(const QString &target, NoteSide side, const QString &text, int line)
    {
        // Leaves before anything is made, so an empty note neither creates its target nor uses up
        // a number.
        if (text.isEmpty())
            return;
        ensureNode(target, FlowNodeShape::roundRect, std::nullopt);
        const QString note = QStringLiteral("__note%1").arg(++noteCounter);
        ensureNode(note, FlowNodeShape::note, text);
        const bool left = side == NoteSide::left;
        // The direction of the edge carries the side: a left note points to its target, and a
        // right note is pointed to by it.
        addEdge(FlowEdge{left ? note : target, left ? target : note, FlowEdgeKind::invisible, FlowArrow::none,
                         FlowArrow::none, std::nullopt, 1},
                line);
    }

    void closeNoteBlock(int line)
    {
        // Takes the note out and clears the member in one step, so reading returns to statements
        // even for a block without a target. With no block open this does nothing, which lets
        // parse call it unconditionally at the end.
        const std::optional<PendingNote> note = std::exchange(pendingNote, std::nullopt);
        if (note && note->targetID)
            addNote(*note->targetID, note->side, note->lines.join(QLatin1Char('\n')), line);
    }
};

// An empty result means that neither "[*]" nor a name stands here, while a Ref without a name
// means "[*]"; callers must keep the two apart.
std::optional<Ref> readRef(Scanner &scanner)
{
    scanner.skipSpaces();
    if (scanner.peekString(QStringLiteral("[*]"))) {
        scanner.pos += 3;
        return Ref{};
    }
    const std::optional<QString> name = scanner.readNodeIdentifier();
    if (!name)
        return std::nullopt;
    // A class suffix is read over and dropped, so "A:::hot --> B" still finds its arrow after A.
    if (scanner.peekString(QStringLiteral(":::"))) {
        scanner.pos += 3;
        scanner.readNodeIdentifier();
    }
    return Ref{name};
}

// Handles what is left once the keywords are ruled out: a transition, a description ("A : text")
// or a bare state name. Text that starts with neither a name nor "[*]" is ignored; only an arrow
// without a destination is an error.
void parseTransitionOrState(const QString &text, ParserState &state, int line)
{
    Scanner scanner(text);
    const std::optional<Ref> left = readRef(scanner);
    if (!left)
        return;
    scanner.skipSpaces();
    if (scanner.peekString(QStringLiteral("-->"))) {
        scanner.pos += 3;
        scanner.skipSpaces();
        const std::optional<Ref> right = readRef(scanner);
        if (!right)
            throw MermaidError::parse(QStringLiteral("Transition has no destination"), line);
        scanner.skipSpaces();
        std::optional<QString> label;
        if (is(scanner.peek(), ':')) {
            ++scanner.pos;
            // The label is the whole remainder, further colons included; "A --> B :" leaves it
            // absent rather than empty.
            const QString rest = quorvel::trimmed(scanner.rest());
            if (!rest.isEmpty())
                label = rest;
        }
        // Makes the end's node if needed and gives its id. The same "[*]" is a start node on the
        // left of the arrow and an end node on the right.
        const auto resolve = [&state](const Ref &ref, bool asSource) {
            if (!ref.name)
                return state.starNode(asSource);
            state.ensureNode(*ref.name, FlowNodeShape::roundRect, std::nullopt);
            return *ref.name;
        };
        // Resolved source first, so that new states enter nodeOrder in the order they are written.
        const QString from = resolve(*left, true);
        const QString to = resolve(*right, false);
        state.addEdge(FlowEdge{from, to, FlowEdgeKind::solid, FlowArrow::none, FlowArrow::arrow, label, 1}, line);
        return;
    }
    // A "[*]" outside a transition makes no node.
    if (!left->name)
        return;
    if (is(scanner.peek(), ':')) {
        ++scanner.pos;
        const QString description = quorvel::trimmed(scanner.rest());
        if (!description.isEmpty())
            state.appendDescription(*left->name, description);
        return;
    }
    state.ensureNode(*left->name, FlowNodeShape::roundRect, std::nullopt);
}

// Reads a "state" statement from the scanner. True when it opened a composite, with the scanner
// after the "{" and a further statement possibly following there.
bool parseStateDecl(Scanner &scanner, ParserState &state)
{
    // Steps over the word "state" itself, which the caller has already recognised.
    scanner.readIdentifier();
    scanner.skipSpaces();
    std::optional<QString> id;
    std::optional<QString> description;
    FlowNodeShape shape = FlowNodeShape::roundRect;
    if (is(scanner.peek(), '"')) {
        description = scanner.readQuotedString();
        scanner.skipSpaces();
        const std::optional<QString> as = scanner.readIdentifier();
        // In the quoted form the id comes after "as", as in: state "Long name" as s. Without it
        // there is no id to declare.
        if (!as || as->toLower() != QLatin1String("as"))
            return false;
        scanner.skipSpaces();
        id = scanner.readIdentifier();
        if (!id)
            return false;
    } else {
        id = scanner.readIdentifier();
        if (!id)
            return false;
        scanner.skipSpaces();
        if (scanner.peekString(QStringLiteral("<<"))) {
            scanner.pos += 2;
            QString collected;
            // Stops at the end of the line too, so an unclosed "<<choice" is still recognised.
            // Other stereotypes are read over and leave an ordinary state.
            while (!scanner.atEnd() && !scanner.peekString(QStringLiteral(">>")))
                collected += scanner.chars.at(scanner.pos++);
            if (!scanner.atEnd())
                scanner.pos += 2;
            const QString stereotype = quorvel::trimmed(collected).toLower();
            if (stereotype == QLatin1String("choice")) {
                shape = FlowNodeShape::stateChoice;
                // Empty rather than absent: an absent description would make ensureNode show the
                // id as the label.
                description = QString();
            } else if (stereotype == QLatin1String("fork") || stereotype == QLatin1String("join")) {
                shape = FlowNodeShape::stateForkJoin;
                description = QString();
            }
        }
    }
    scanner.skipSpaces();
    if (is(scanner.peek(), '{')) {
        // Opening the same id again adds to the existing subgraph; its title and parent stay those
        // of the first opening.
        if (!state.chart.subgraphs.contains(*id)) {
            const std::optional<QString> parent = state.scope();
            state.chart.subgraphs.insert(*id, FlowSubgraph{*id, description.value_or(*id), {}, {}, parent, std::nullopt});
            state.chart.subgraphOrder.append(*id);
            if (parent)
                state.chart.subgraphs[*parent].childSubgraphIDs.append(*id);
        }
        // Pushed on reopening as well, because each "}" removes one entry.
        state.scopeStack.append(*id);
        ++scanner.pos;
        return true;
    }
    // A node made now already has its shape and label. Below, the state was known before, often
    // from a transition, and the declaration is merged into it: after "A --> c", the line "state c
    // <<choice>>" turns the plain c into a choice without text.
    if (state.ensureNode(*id, shape, description))
        return false;
    FlowNode &node = state.chart.nodes[*id];
    // A node that already has a special shape is left as it is.
    if (node.shape != FlowNodeShape::roundRect)
        return false;
    if (shape == FlowNodeShape::roundRect) {
        // A label set by an earlier description is kept.
        if (description && node.label == node.id)
            node.label = *description;
    } else {
        node.shape = shape;
        node.label = description.value_or(QString());
    }
    return false;
}

// Reads "note left of A : text" at once, or opens a block when no ":" follows the target.
void parseNote(const QString &text, ParserState &state, int line)
{
    Scanner scanner(text);
    scanner.readIdentifier();
    scanner.skipSpaces();
    const std::optional<QString> side = scanner.readIdentifier();
    scanner.skipSpaces();
    const std::optional<QString> word = scanner.readIdentifier();
    const QString sideWord = side ? side->toLower() : QString();
    if (side && word && word->toLower() == QLatin1String("of")
        && (sideWord == QLatin1String("left") || sideWord == QLatin1String("right"))) {
        const NoteSide noteSide = sideWord == QLatin1String("left") ? NoteSide::left : NoteSide::right;
        scanner.skipSpaces();
        const std::optional<QString> target = scanner.readIdentifier();
        if (!target)
            return;
        scanner.skipSpaces();
        if (is(scanner.peek(), ':')) {
            ++scanner.pos;
            state.addNote(*target, noteSide, quorvel::trimmed(scanner.rest()), line);
        } else {
            // From the next line on, parse collects text for this note.
            state.pendingNote = PendingNote{target, noteSide, {}};
        }
        return;
    }
    // A note block that names no state swallows its lines and is dropped.
    if (!text.contains(QLatin1Char(':')))
        state.pendingNote = PendingNote{std::nullopt, NoteSide::right, {}};
}

// Expects the word in lower case. The accessibility words match by prefix because firstWord keeps
// punctuation attached, as in "acctitle:"; the others must match whole, so a state called
// "classroom" is still read.
bool isIgnoredKeyword(const QString &word)
{
    for (const char *keyword : {"classdef", "class", "style", "hide", "scale"}) {
        if (word == QLatin1String(keyword))
            return true;
    }
    return word.startsWith(QLatin1String("acctitle")) || word.startsWith(QLatin1String("accdescr"));
}

// A character of more than one UTF-16 unit is never a space here.
bool isTrimSpace(const QString &character)
{
    return character.size() == 1 && quorvel::isTrimSpace(character.at(0).unicode());
}

// Narrows the scanner to the next statement of its line: spaces and tabs trimmed at both ends,
// then one ";" at the end dropped and the end trimmed again. The end of the line only moves
// back, so the statements of one line are taken in time proportional to its length.
void trimStatement(Scanner &scanner)
{
    while (!scanner.atEnd() && isTrimSpace(scanner.peek()))
        ++scanner.pos;
    const auto trimEnd = [&scanner] {
        // The bound on pos keeps text that was already read from being removed.
        while (scanner.chars.size() > scanner.pos && isTrimSpace(scanner.chars.last()))
            scanner.chars.removeLast();
    };
    trimEnd();
    if (scanner.chars.size() > scanner.pos && is(scanner.chars.last(), ';')) {
        scanner.chars.removeLast();
        trimEnd();
    }
}

// The statement's first word, split at Unicode White_Space like whiteSpaceWords, read only as
// far as that word goes.
QString firstWord(const Scanner &scanner)
{
    QString word;
    for (qsizetype i = scanner.pos; i < scanner.chars.size(); ++i) {
        for (QChar c : scanner.chars.at(i)) {
            if (!quorvel::isTrimSpaceOrLineBreak(c.unicode()))
                word += c;
            else if (!word.isEmpty())
                return word;
        }
    }
    return word;
}

// The statements of one trimmed line. A "}" and the "{" of a composite may be followed by a
// further statement on the same line ("} }", "state A { B"): they are read one after another
// from one scanner over the line.
void parseStatement(const QString &text, ParserState &state, int line)
{
    Scanner scanner(text);
    while (true) {
        trimStatement(scanner);
        if (scanner.atEnd())
            return;
        if (is(scanner.peek(), '}')) {
            // A "}" with no composite open is passed over.
            if (!state.scopeStack.isEmpty())
                state.scopeStack.removeLast();
            ++scanner.pos;
            continue;
        }
        // A line "--" between concurrent regions is dropped, so the states on both sides share one
        // scope. The length test keeps longer text that starts with two dashes out of this case.
        if (scanner.chars.size() - scanner.pos == 2 && is(scanner.peek(), '-') && is(scanner.peek(1), '-'))
            return;
        const QString first = firstWord(scanner).toLower();
        if (isIgnoredKeyword(first))
            return;
        if (first == QLatin1String("state")) {
            // Only an opened composite leaves something to read: in "state A { B" the next round
            // reads B with A as its scope.
            if (parseStateDecl(scanner, state))
                continue;
            return;
        }
        const QString statement = scanner.rest();
        if (first == QLatin1String("direction")) {
            const QStringList words = whiteSpaceWords(statement);
            if (words.size() < 2)
                return;
            // An unknown direction changes nothing; a known one applies to the innermost open
            // composite, or to the whole diagram outside of them.
            if (const auto direction = flowDirectionFromRawValue(words.at(1).toUpper())) {
                if (const std::optional<QString> current = state.scope())
                    state.chart.subgraphs[*current].direction = direction;
                else
                    state.chart.direction = *direction;
            }
            return;
        }
        if (first == QLatin1String("note"))
            parseNote(statement, state, line);
        else
            parseTransitionOrState(statement, state, line);
        return;
    }
}

// The first state inside a composite, searched depth-first through nested composites.
std::optional<QString> representative(const QHash<QString, FlowSubgraph> &subgraphs, const QString &composite)
{
    // Puts each composite on the stack at most once, so the search ends whatever the nesting.
    QSet<QString> met{composite};
    QStringList stack{composite};
    while (!stack.isEmpty()) {
        const auto found = subgraphs.constFind(stack.takeLast());
        if (found == subgraphs.constEnd())
            continue;
        // A state directly inside wins over nested ones, even if it was written after them.
        if (!found->nodeIDs.isEmpty())
            return found->nodeIDs.first();
        // Pushed in reverse so that the first child is taken first. If A holds only composites B
        // (empty) and C (with c1), the stack is C, B; B yields nothing, then C gives c1.
        for (qsizetype i = found->childSubgraphIDs.size() - 1; i >= 0; --i) {
            const QString &child = found->childSubgraphIDs.at(i);
            if (!met.contains(child)) {
                met.insert(child);
                stack.append(child);
            }
        }
    }
    return std::nullopt;
}

// Removes the nodes that share an id with a composite, then moves the transitions written on
// composites to states inside them.
StateDiagram finalize(ParserState state)
{
    QSet<QString> removed;
    for (const QString &composite : state.chart.subgraphOrder) {
        const auto node = state.chart.nodes.constFind(composite);
        if (node == state.chart.nodes.constEnd())
            continue;
        FlowSubgraph &subgraph = state.chart.subgraphs[composite];
        // A description given to the state becomes the composite's title unless the composite has
        // its own: "A : Idle" with "state A {" is titled "Idle". This has to be read before the
        // node is removed below.
        if (node->label != composite && subgraph.title == composite)
            subgraph.title = node->label;
        state.chart.nodes.remove(composite);
        removed.insert(composite);
    }
    if (!removed.isEmpty()) {
        // Must precede the search for representatives, which could otherwise return the id of a
        // removed node.
        state.chart.nodeOrder.removeIf([&](const QString &id) { return removed.contains(id); });
        for (FlowSubgraph &subgraph : state.chart.subgraphs)
            subgraph.nodeIDs.removeIf([&](const QString &id) { return removed.contains(id); });
    }

    StateDiagram diagram;
    // Taken out first so that the list can be refilled below without the dropped transitions.
    std::vector<FlowEdge> edges = std::move(state.chart.edges);
    diagram.flowchart = std::move(state.chart);
    diagram.flowchart.edges.clear();
    const QHash<QString, FlowSubgraph> &subgraphs = diagram.flowchart.subgraphs;

    // For a composite id, its representative state (none when it holds no state at any depth);
    // nothing for any other id.
    QHash<QString, std::optional<QString>> representatives;
    const auto moved = [&](const QString &id) -> std::optional<std::optional<QString>> {
        if (!subgraphs.contains(id))
            return std::nullopt;
        // Remembered per composite, so many transitions on one composite cost a single search.
        auto found = representatives.find(id);
        if (found == representatives.end())
            found = representatives.insert(id, representative(subgraphs, id));
        return *found;
    };

    for (FlowEdge &edge : edges) {
        StateCompositeEnds ends;
        if (const auto from = moved(edge.from)) {
            // A composite without any state offers nothing to attach to, so the transition is
            // dropped.
            if (!*from)
                continue;
            ends.fromComposite = edge.from;
            edge.from = **from;
        }
        if (const auto to = moved(edge.to)) {
            if (!*to)
                continue;
            ends.toComposite = edge.to;
            edge.to = **to;
        }
        // The key is the index the edge is about to get in the new list, not its old one: if edge
        // 0 was dropped, old edge 1 is recorded under 0.
        if (ends.fromComposite || ends.toComposite)
            diagram.compositeEnds.insert(int(diagram.flowchart.edges.size()), ends);
        diagram.flowchart.edges.push_back(std::move(edge));
    }
    return diagram;
}

} // namespace

StateDiagram parse(const QString &source)
{
    ParserState state;
    bool headerSeen = false;
    const QStringList lines = source.split(QLatin1Char('\n'));
    int lastLine = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int line = int(index + 1);
        const QString text = quorvel::trimmed(lines.at(index));
        if (text.isEmpty())
            continue;
        lastLine = line;
        // Tested before everything else, so note text such as "}" or "A --> B" is not taken for a
        // statement. Blank lines were skipped above and do not reach the note.
        if (state.pendingNote) {
            if (text.toLower() == QLatin1String("end note"))
                state.closeNoteBlock(line);
            else
                state.pendingNote->lines.append(text);
            continue;
        }
        if (!headerSeen) {
            Scanner scanner(text);
            const std::optional<QString> keyword = scanner.readIdentifier();
            const QString lower = keyword ? keyword->toLower() : QString();
            if (lower != QLatin1String("statediagram") && lower != QLatin1String("statediagram-v2"))
                throw MermaidError::parse(QStringLiteral("Expected `stateDiagram-v2`"), line);
            headerSeen = true;
            continue;
        }
        parseStatement(text, state, line);
    }
    if (!headerSeen)
        throw MermaidError::parse(QStringLiteral("Empty state diagram source"), 0);
    // A block still open at the end is kept as if it had been closed. This comes before the scopes
    // are cleared, so a target first named by the note still lands in the open composite.
    state.closeNoteBlock(lastLine);
    state.scopeStack.clear();
    return finalize(std::move(state));
}

} // namespace mermaid::StateParser
