/*
 * Turns the text of a sequence diagram into a SequenceAST, one trimmed line at a time. After the
 * header, handleLine picks the statement kind from the line's first word and tries a message last.
 * The AST and a stack of open blocks are passed through all the steps: a finished statement goes
 * to the innermost open group, or to the top level when there is none, and a closed group is
 * itself such a statement. Actors are registered as lines mention them, so their order follows the
 * source.
 */
#include "Mermaid/Sequence/SequenceParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/Scanner.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <optional>

namespace mermaid::SequenceParser {

namespace {

// What kind of group an open block is, with the state only branching groups need.
struct GroupKind {
    enum class Type { loop, opt, alt, par };

    Type type = Type::loop;
    // The branches already closed, for alt and par.
    std::vector<SequenceBranch> branches;
};

// An open block. A block that draws nothing (box, critical, break, rect) is kept only so that
// its "end" closes it and nothing else.
struct GroupFrame {
    // Empty for a block that draws nothing; statements inside such a block go to the nearest group
    // around it.
    std::optional<GroupKind> kind;
    // Label and statements of the branch now being filled; for loop and opt, those of the whole
    // group.
    QString currentLabel;
    std::vector<SequenceStatement> currentBody;

    bool isGroup() const { return kind.has_value(); }

    // Call only when isGroup() holds, and only once, since the body and branches are moved out.
    SequenceStatement toStatement()
    {
        switch (kind->type) {
        case GroupKind::Type::loop:
            return SequenceLoop {currentLabel, std::move(currentBody)};
        case GroupKind::Type::opt:
            return SequenceOpt {currentLabel, std::move(currentBody)};
        case GroupKind::Type::alt:
        case GroupKind::Type::par:
            break;
        }
        // The branch still open has not been stored yet, so it is added as the last one. "alt a",
        // "else b", "end" arrives with branch a stored and b current, and gives branches a and b.
        std::vector<SequenceBranch> branches = std::move(kind->branches);
        branches.push_back(SequenceBranch {currentLabel, std::move(currentBody)});
        if (kind->type == GroupKind::Type::alt)
            return SequenceAlt {std::move(branches)};
        return SequencePar {std::move(branches)};
    }
};

using GroupStack = std::vector<GroupFrame>;

QString sequenceParserLower(const QString &text)
{
    return text.toLower();
}

// Text as user-perceived characters: the parser cuts and compares whole ones, so a syntax
// character that carries a combining mark is no longer that character.
using SequenceParserChars = QStringList;

bool sequenceParserIs(const QString &character, char c)
{
    // The size test rejects a character made of several UTF-16 units, such as a colon with a
    // combining mark.
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

QString sequenceParserJoin(const SequenceParserChars &chars)
{
    return chars.join(QString());
}

// The characters without spaces and tabs at either end, and without double quotes there when
// `quotes` is set.
SequenceParserChars sequenceParserTrim(const SequenceParserChars &chars, bool quotes = false)
{
    // Spaces and quotes are dropped in any mixture, so with `quotes` set both the quotes and the
    // inner spaces of `" Bob "` go.
    const auto drop = [quotes](const QString &character) {
        return character.size() == 1
            && (quorvel::isTrimSpace(character.at(0).unicode()) || (quotes && character.at(0) == u'"'));
    };
    qsizetype begin = 0;
    qsizetype end = chars.size();
    while (begin < end && drop(chars.at(begin)))
        ++begin;
    while (end > begin && drop(chars.at(end - 1)))
        --end;
    return chars.mid(begin, end - begin);
}

// The line as written without the first `count` characters, trimmed.
QString sequenceParserAfter(const QString &line, qsizetype count)
{
    // `count` is in whole characters, not UTF-16 units, to agree with prefixes that were matched
    // on split text.
    const QStringList characters = quorvel::graphemes(line);
    return quorvel::trimmed(characters.mid(count).join(QString()));
}

bool sequenceParserBegins(const SequenceParserChars &chars, QLatin1String prefix)
{
    // Keeps at(i) below within range when the text is shorter than the prefix.
    if (chars.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (!sequenceParserIs(chars.at(i), prefix.at(i).toLatin1()))
            return false;
    }
    return true;
}

// The word alone, or followed by a space.
bool sequenceParserIsWord(const SequenceParserChars &lower, QLatin1String word)
{
    // "opt" and "opt x" match the word "opt", while "optional" does not.
    return sequenceParserBegins(lower, word)
        && (lower.size() == word.size() || sequenceParserIs(lower.at(word.size()), ' '));
}

void registerActor(SequenceAST &ast, const QString &id, const QString &label, SequenceActorKind kind)
{
    // The first mention fixes label and kind. After "A->>B: hi", a later "participant A as Alice"
    // leaves the label "A".
    if (ast.actorIndex.contains(id))
        return;
    // The size before the push_back is the position the new actor is about to take.
    ast.actorIndex.insert(id, int(ast.actors.size()));
    ast.actors.push_back(SequenceActor {id, label, kind});
}

void registerID(SequenceAST &ast, const QString &id)
{
    registerActor(ast, id, id, SequenceActorKind::participant);
}

// Looks outward past blocks that draw nothing, so an "else" inside a rect still reaches the alt
// around it. The pointer holds only until the stack next changes.
GroupFrame *innermostGroup(GroupStack &stack)
{
    for (auto frame = stack.rbegin(); frame != stack.rend(); ++frame) {
        if (frame->isGroup())
            return &*frame;
    }
    return nullptr;
}

void appendStatement(SequenceStatement statement, SequenceAST &ast, GroupStack &stack)
{
    if (GroupFrame *frame = innermostGroup(stack))
        frame->currentBody.push_back(std::move(statement));
    else
        ast.statements.push_back(std::move(statement));
}

// The keyword of the list the lowercased line begins with, as a whole word, and the rest of the
// line as written.
std::optional<std::pair<QString, QString>> matchKeyword(const QString &line, const QStringList &keywords)
{
    // Matching uses the lowercased text, but the rest is cut from the original line so that ids
    // and labels keep their case.
    const SequenceParserChars lower = quorvel::graphemes(sequenceParserLower(line));
    for (const QString &keyword : keywords) {
        if (sequenceParserIsWord(lower, QLatin1String(keyword.toLatin1())))
            return std::pair {keyword, sequenceParserAfter(line, keyword.size())};
    }
    return std::nullopt;
}

// Reads an id, quoted or plain, and an optional "as" label; without one the id serves as label.
void parseParticipant(const QString &rest, const QString &kindString, SequenceAST &ast, int lineNo)
{
    Scanner scanner(rest);
    std::optional<QString> id
        = scanner.peek() == QLatin1String("\"") ? scanner.readQuotedString() : scanner.readIdentifier();
    const QString actorID = id.value_or(QString());
    scanner.skipSpaces();
    const QString remaining = scanner.rest();
    QString label = actorID;
    if (sequenceParserBegins(quorvel::graphemes(sequenceParserLower(remaining)), QLatin1String("as "))) {
        SequenceParserChars chars = quorvel::graphemes(sequenceParserAfter(remaining, 3));
        // Quotes are removed from each end separately, so they need not be paired.
        while (!chars.isEmpty() && sequenceParserIs(chars.first(), '"'))
            chars.removeFirst();
        while (!chars.isEmpty() && sequenceParserIs(chars.last(), '"'))
            chars.removeLast();
        label = sequenceParserJoin(chars);
    }
    // Covers both an id that could not be read and an empty quoted one, before anything is
    // registered.
    if (actorID.isEmpty())
        throw MermaidError::parse(QStringLiteral("Participant requires an id"), lineNo);
    registerActor(ast, actorID, label,
        kindString == QLatin1String("actor") ? SequenceActorKind::actor : SequenceActorKind::participant);
}

// A half-open range of indexes into the split characters.
struct SequenceParserArrowMatch {
    qsizetype start = 0;
    qsizetype end = 0; // exclusive
};

// The leftmost arrow of "-?->>?|-->>?|--?x|--?\)", at one position the first alternative that
// matches with greedy optional parts, over whole characters.
std::optional<SequenceParserArrowMatch> sequenceParserFindArrow(const SequenceParserChars &chars)
{
    // False past the end, so the lookahead below needs no bounds checks of its own.
    const auto at = [&chars](qsizetype i, char c) { return i < chars.size() && sequenceParserIs(chars.at(i), c); };
    // In "A-->>B" the dash at 1 matches with the optional second dash and both heads, giving start
    // 1 and end 5. A dash that begins no arrow, as in "my-app", is passed over.
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // Every alternative begins with "-".
        if (!at(i, '-'))
            continue;
        // "-?->>?" (which also covers "-->>?"): first with the optional dash, then without.
        if (at(i + 1, '-') && at(i + 2, '>'))
            return SequenceParserArrowMatch {i, at(i + 3, '>') ? i + 4 : i + 3};
        // "A->B" gives start 1 and end 3; "A->>B" gives end 4.
        if (at(i + 1, '>'))
            return SequenceParserArrowMatch {i, at(i + 2, '>') ? i + 3 : i + 2};
        for (const char head : {'x', ')'}) {
            if (at(i + 1, '-') && at(i + 2, head))
                return SequenceParserArrowMatch {i, i + 3};
            if (at(i + 1, head))
                return SequenceParserArrowMatch {i, i + 2};
        }
    }
    return std::nullopt;
}

// Splits a line into sender, arrow, receiver and text. Returns nothing when there is no arrow, no
// colon after it, or an empty id at either end; in those cases no actor has been registered.
std::optional<SequenceMessage> parseMessage(const QString &line, SequenceAST &ast)
{
    const SequenceParserChars chars = quorvel::graphemes(line);
    const std::optional<SequenceParserArrowMatch> match = sequenceParserFindArrow(chars);
    if (!match)
        return std::nullopt;
    const SequenceParserChars arrow = chars.mid(match->start, match->end - match->start);
    const SequenceParserChars sender = chars.first(match->start);
    const SequenceParserChars rest = chars.mid(match->end);
    // The first colon after the arrow ends the receiver, so "A->>B: at 10:30" keeps "at 10:30" as
    // its text.
    qsizetype colon = 0;
    while (colon < rest.size() && !sequenceParserIs(rest.at(colon), ':'))
        ++colon;
    if (colon == rest.size())
        return std::nullopt;
    SequenceParserChars receiver = sequenceParserTrim(rest.first(colon));
    SequenceMessage message;
    message.text = sequenceParserJoin(sequenceParserTrim(rest.mid(colon + 1)));
    // The sign stands before the receiver in both forms: "A->>+B: hi" sets `activates`, "B-->>-A:
    // ok" sets `deactivates`. It must go before the id is read, or it would become part of it.
    if (!receiver.isEmpty() && sequenceParserIs(receiver.first(), '+')) {
        message.activates = true;
        receiver = sequenceParserTrim(receiver.mid(1));
    } else if (!receiver.isEmpty() && sequenceParserIs(receiver.first(), '-')) {
        message.deactivates = true;
        receiver = sequenceParserTrim(receiver.mid(1));
    }
    // Quotes around an id are dropped, so `"A"` and `A` name the same actor.
    message.fromID = sequenceParserJoin(sequenceParserTrim(sender, true));
    message.toID = sequenceParserJoin(sequenceParserTrim(receiver, true));
    if (message.fromID.isEmpty() || message.toID.isEmpty())
        return std::nullopt;
    // "-->>" holds two dashes and is dashed; "->>" holds one and is solid.
    message.arrow = arrow.count(QStringLiteral("-")) >= 2 ? SequenceArrow::dashed : SequenceArrow::solid;
    const QString &last = arrow.last();
    // The double head is tested first because it also ends in ">" and would otherwise count as
    // open. The `last` above always exists, since a match spans at least two characters.
    if (arrow.size() >= 2 && sequenceParserIs(last, '>') && sequenceParserIs(arrow.at(arrow.size() - 2), '>'))
        message.head = SequenceArrowHead::solid;
    else if (sequenceParserIs(last, '>'))
        message.head = SequenceArrowHead::open;
    else if (sequenceParserIs(last, 'x'))
        message.head = SequenceArrowHead::cross;
    else
        message.head = SequenceArrowHead::async;
    // The sender goes first, which places it before the receiver when both are new.
    registerID(ast, message.fromID);
    registerID(ast, message.toID);
    return message;
}

// Reads "note <placement>: <text>" and throws when the colon is absent or the placement is
// unknown.
SequenceNote parseNote(const QString &line, int lineNo, SequenceAST &ast)
{
    const SequenceParserChars rest = quorvel::graphemes(sequenceParserAfter(line, 4));
    qsizetype colon = 0;
    while (colon < rest.size() && !sequenceParserIs(rest.at(colon), ':'))
        ++colon;
    if (colon == rest.size())
        throw MermaidError::parse(QStringLiteral("Malformed `Note` line"), lineNo);
    const QString placement = sequenceParserJoin(sequenceParserTrim(rest.first(colon)));
    SequenceNote note;
    note.text = sequenceParserJoin(sequenceParserTrim(rest.mid(colon + 1)));
    const SequenceParserChars lower = quorvel::graphemes(sequenceParserLower(placement));
    // The lowercased copy only decides the placement; ids are cut from `placement` itself. The
    // counts 7, 8 and 4 are the lengths of "left of", "right of" and "over".
    if (sequenceParserBegins(lower, QLatin1String("left of"))) {
        note.placement = SequenceNotePlacement::leftOf(sequenceParserAfter(placement, 7));
    } else if (sequenceParserBegins(lower, QLatin1String("right of"))) {
        note.placement = SequenceNotePlacement::rightOf(sequenceParserAfter(placement, 8));
    } else if (sequenceParserBegins(lower, QLatin1String("over"))) {
        QStringList ids;
        SequenceParserChars piece;
        const auto takePiece = [&] {
            const QString id = sequenceParserJoin(sequenceParserTrim(piece));
            // Empty pieces are skipped, so "over A,,B" gives the ids A and B.
            if (!id.isEmpty())
                ids.append(id);
            piece.clear();
        };
        for (const QString &character : quorvel::graphemes(placement).mid(4)) {
            if (sequenceParserIs(character, ','))
                takePiece();
            else
                piece.append(character);
        }
        // The last id has no comma after it and is still in `piece`.
        takePiece();
        note.placement = SequenceNotePlacement::over(ids);
    } else {
        throw MermaidError::parse(QStringLiteral("Unknown note placement: ") + placement, lineNo);
    }
    for (const QString &id : note.placement.ids)
        registerID(ast, id);
    return note;
}

// `keywordLength` must be the length of the keyword that was matched, as the label is whatever
// follows it.
void openGroup(GroupKind::Type type, const QString &line, qsizetype keywordLength, GroupStack &stack)
{
    stack.push_back(GroupFrame {GroupKind {type, {}}, sequenceParserAfter(line, keywordLength), {}});
}

// The next branch of the innermost open group when it is of the given type; otherwise nothing.
void nextBranch(GroupKind::Type type, const QString &label, GroupStack &stack)
{
    GroupFrame *frame = innermostGroup(stack);
    // An "else" or "and" that does not fit the innermost group is ignored, and the statements
    // after it stay in the current branch. An "else" in a loop within an alt is such a case.
    if (!frame || frame->kind->type != type)
        return;
    // Stores the finished branch under its old label before the new label replaces it.
    frame->kind->branches.push_back(SequenceBranch {frame->currentLabel, std::move(frame->currentBody)});
    frame->currentLabel = label;
    frame->currentBody.clear();
}

void closeBlock(SequenceAST &ast, GroupStack &stack)
{
    // An "end" with no open block has no effect.
    if (stack.empty())
        return;
    // The frame leaves the stack before its statement is appended; otherwise a group would be
    // added to its own body.
    GroupFrame frame = std::move(stack.back());
    stack.pop_back();
    if (frame.isGroup())
        appendStatement(frame.toStatement(), ast, stack);
}

// The order of the tests decides the meaning: a line that begins with a keyword is not tried as a
// message even if it holds an arrow. A line that fits nothing is skipped without an error.
void handleLine(const QString &line, int lineNo, SequenceAST &ast, GroupStack &stack)
{
    const QString lower = sequenceParserLower(line);
    const SequenceParserChars lowerChars = quorvel::graphemes(lower);
    const auto is = [&lowerChars](const char *word) { return sequenceParserIsWord(lowerChars, QLatin1String(word)); };
    const auto begins
        = [&lowerChars](const char *prefix) { return sequenceParserBegins(lowerChars, QLatin1String(prefix)); };

    if (is("autonumber")) {
        ast.autonumber = true;
    } else if (const auto declaration = matchKeyword(line, {QStringLiteral("participant"), QStringLiteral("actor")})) {
        parseParticipant(declaration->second, declaration->first, ast, lineNo);
    } else if (begins("activate ")) {
        // The 9 is the length of "activate " with its space; 11 below is that of "deactivate ".
        const QString id = sequenceParserAfter(line, 9);
        registerID(ast, id);
        appendStatement(SequenceActivate {id}, ast, stack);
    } else if (begins("deactivate ")) {
        const QString id = sequenceParserAfter(line, 11);
        registerID(ast, id);
        appendStatement(SequenceDeactivate {id}, ast, stack);
    } else if (begins("note ")) {
        appendStatement(parseNote(line, lineNo, ast), ast, stack);
    } else if (is("loop")) {
        openGroup(GroupKind::Type::loop, line, 4, stack);
    } else if (is("opt")) {
        openGroup(GroupKind::Type::opt, line, 3, stack);
    } else if (is("alt")) {
        openGroup(GroupKind::Type::alt, line, 3, stack);
    } else if (is("else")) {
        // A bare "else" is accepted as well and gives a branch with an empty label.
        nextBranch(GroupKind::Type::alt, sequenceParserAfter(line, 4), stack);
    } else if (is("par")) {
        openGroup(GroupKind::Type::par, line, 3, stack);
    } else if (begins("and ")) {
        nextBranch(GroupKind::Type::par, sequenceParserAfter(line, 3), stack);
    } else if (lower == QLatin1String("end")) {
        // The whole line has to be "end", in any case, so a longer line beginning with that word
        // closes nothing.
        closeBlock(ast, stack);
    } else if (is("box") || is("critical") || is("break") || is("rect")) {
        // The pushed frame has no kind, so its "end" pops it without adding a statement.
        stack.push_back(GroupFrame {});
    } else if (is("links") || is("link") || is("properties") || is("details") || is("create") || is("destroy")) {
        // One-line statements that change nothing drawn.
    } else if (std::optional<SequenceMessage> message = parseMessage(line, ast)) {
        appendStatement(std::move(*message), ast, stack);
    }
}

} // namespace

SequenceAST parse(const QString &source)
{
    // Blank lines are left out but the numbers count them from 1, so errors point at the line in
    // the source.
    std::vector<std::pair<int, QString>> lines;
    const QStringList pieces = source.split(u'\n');
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const QString line = quorvel::trimmed(pieces.at(index));
        if (!line.isEmpty())
            lines.emplace_back(int(index + 1), line);
    }
    if (lines.empty())
        throw MermaidError::parse(QStringLiteral("Empty sequence diagram"), 0);
    // The header has to fill its line, and its case does not matter.
    if (sequenceParserLower(lines.front().second) != QLatin1String("sequencediagram"))
        throw MermaidError::parse(QStringLiteral("Expected `sequenceDiagram` header"), lines.front().first);

    SequenceAST ast;
    GroupStack stack;
    // Starts at 1, since entry 0 is the header.
    for (size_t index = 1; index < lines.size(); ++index)
        handleLine(lines[index].second, lines[index].first, ast, stack);
    // Blocks left open at the end of the source are closed from the innermost outward, so each
    // group lands in the one around it and no statement is lost.
    while (!stack.empty())
        closeBlock(ast, stack);
    return ast;
}

} // namespace mermaid::SequenceParser
