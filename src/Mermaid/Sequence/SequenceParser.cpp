#include "Mermaid/Sequence/SequenceParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/Scanner.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QRegularExpression>

#include <optional>

namespace mermaid::SequenceParser {

namespace {

struct GroupKind {
    enum class Type { loop, opt, alt, par };

    Type type = Type::loop;
    // The branches already closed, for alt and par.
    std::vector<SequenceBranch> branches;
};

// An open block. A block that draws nothing (box, critical, break, rect) is kept only so that
// its "end" closes it and nothing else.
struct GroupFrame {
    std::optional<GroupKind> kind;
    QString currentLabel;
    std::vector<SequenceStatement> currentBody;

    bool isGroup() const { return kind.has_value(); }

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

// The line as written without the first `count` characters, trimmed.
QString sequenceParserAfter(const QString &line, qsizetype count)
{
    const QStringList characters = quorvel::graphemes(line);
    return quorvel::trimmed(characters.mid(count).join(QString()));
}

bool sequenceParserIsWord(const QString &lower, QLatin1String word)
{
    return lower == word || (lower.startsWith(word) && lower.size() > word.size() && lower.at(word.size()) == u' ');
}

void registerActor(SequenceAST &ast, const QString &id, const QString &label, SequenceActorKind kind)
{
    if (ast.actorIndex.contains(id))
        return;
    ast.actorIndex.insert(id, int(ast.actors.size()));
    ast.actors.push_back(SequenceActor {id, label, kind});
}

void registerID(SequenceAST &ast, const QString &id)
{
    registerActor(ast, id, id, SequenceActorKind::participant);
}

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
    const QString lower = sequenceParserLower(line);
    for (const QString &keyword : keywords) {
        if (sequenceParserIsWord(lower, QLatin1String(keyword.toLatin1())))
            return std::pair {keyword, sequenceParserAfter(line, keyword.size())};
    }
    return std::nullopt;
}

void parseParticipant(const QString &rest, const QString &kindString, SequenceAST &ast, int lineNo)
{
    Scanner scanner(rest);
    std::optional<QString> id
        = scanner.peek() == QLatin1String("\"") ? scanner.readQuotedString() : scanner.readIdentifier();
    const QString actorID = id.value_or(QString());
    scanner.skipSpaces();
    const QString remaining = scanner.rest();
    QString label = actorID;
    if (sequenceParserLower(remaining).startsWith(QLatin1String("as "))) {
        label = sequenceParserAfter(remaining, 3);
        while (label.startsWith(u'"'))
            label.remove(0, 1);
        while (label.endsWith(u'"'))
            label.chop(1);
    }
    if (actorID.isEmpty())
        throw MermaidError::parse(QStringLiteral("Participant requires an id"), lineNo);
    registerActor(ast, actorID, label,
        kindString == QLatin1String("actor") ? SequenceActorKind::actor : SequenceActorKind::participant);
}

QString sequenceParserStripEnds(const QString &text)
{
    return quorvel::trimmedBy(text, [](char32_t c) { return c == U'"' || quorvel::isTrimSpace(c); });
}

std::optional<SequenceMessage> parseMessage(const QString &line, SequenceAST &ast)
{
    static const QRegularExpression arrowPattern(QStringLiteral("-?->>?|-->>?|--?x|--?\\)"));
    const QRegularExpressionMatch match = arrowPattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const QString arrow = match.captured();
    const QString sender = line.left(match.capturedStart());
    const QString rest = line.mid(match.capturedEnd());
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QString receiver = quorvel::trimmed(rest.left(colon));
    SequenceMessage message;
    message.text = quorvel::trimmed(rest.mid(colon + 1));
    if (receiver.startsWith(u'+')) {
        message.activates = true;
        receiver = quorvel::trimmed(receiver.mid(1));
    } else if (receiver.startsWith(u'-')) {
        message.deactivates = true;
        receiver = quorvel::trimmed(receiver.mid(1));
    }
    message.fromID = sequenceParserStripEnds(sender);
    message.toID = sequenceParserStripEnds(receiver);
    if (message.fromID.isEmpty() || message.toID.isEmpty())
        return std::nullopt;
    message.arrow = arrow.count(u'-') >= 2 ? SequenceArrow::dashed : SequenceArrow::solid;
    if (arrow.endsWith(QLatin1String(">>")))
        message.head = SequenceArrowHead::solid;
    else if (arrow.endsWith(u'>'))
        message.head = SequenceArrowHead::open;
    else if (arrow.endsWith(u'x'))
        message.head = SequenceArrowHead::cross;
    else
        message.head = SequenceArrowHead::async;
    registerID(ast, message.fromID);
    registerID(ast, message.toID);
    return message;
}

SequenceNote parseNote(const QString &line, int lineNo, SequenceAST &ast)
{
    const QString rest = sequenceParserAfter(line, 4);
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        throw MermaidError::parse(QStringLiteral("Malformed `Note` line"), lineNo);
    const QString placement = quorvel::trimmed(rest.left(colon));
    SequenceNote note;
    note.text = quorvel::trimmed(rest.mid(colon + 1));
    const QString lower = sequenceParserLower(placement);
    if (lower.startsWith(QLatin1String("left of"))) {
        note.placement = SequenceNotePlacement::leftOf(sequenceParserAfter(placement, 7));
    } else if (lower.startsWith(QLatin1String("right of"))) {
        note.placement = SequenceNotePlacement::rightOf(sequenceParserAfter(placement, 8));
    } else if (lower.startsWith(QLatin1String("over"))) {
        QStringList ids;
        for (const QString &piece : sequenceParserAfter(placement, 4).split(u',', Qt::SkipEmptyParts)) {
            const QString id = quorvel::trimmed(piece);
            if (!id.isEmpty())
                ids.append(id);
        }
        note.placement = SequenceNotePlacement::over(ids);
    } else {
        throw MermaidError::parse(QStringLiteral("Unknown note placement: ") + placement, lineNo);
    }
    for (const QString &id : note.placement.ids)
        registerID(ast, id);
    return note;
}

void openGroup(GroupKind::Type type, const QString &line, qsizetype keywordLength, GroupStack &stack)
{
    stack.push_back(GroupFrame {GroupKind {type, {}}, sequenceParserAfter(line, keywordLength), {}});
}

// The next branch of the innermost open group when it is of the given type; otherwise nothing.
void nextBranch(GroupKind::Type type, const QString &label, GroupStack &stack)
{
    GroupFrame *frame = innermostGroup(stack);
    if (!frame || frame->kind->type != type)
        return;
    frame->kind->branches.push_back(SequenceBranch {frame->currentLabel, std::move(frame->currentBody)});
    frame->currentLabel = label;
    frame->currentBody.clear();
}

void closeBlock(SequenceAST &ast, GroupStack &stack)
{
    if (stack.empty())
        return;
    GroupFrame frame = std::move(stack.back());
    stack.pop_back();
    if (frame.isGroup())
        appendStatement(frame.toStatement(), ast, stack);
}

void handleLine(const QString &line, int lineNo, SequenceAST &ast, GroupStack &stack)
{
    const QString lower = sequenceParserLower(line);
    const auto is = [&lower](const char *word) { return sequenceParserIsWord(lower, QLatin1String(word)); };
    const auto begins = [&lower](const char *prefix) { return lower.startsWith(QLatin1String(prefix)); };

    if (is("autonumber")) {
        ast.autonumber = true;
    } else if (const auto declaration = matchKeyword(line, {QStringLiteral("participant"), QStringLiteral("actor")})) {
        parseParticipant(declaration->second, declaration->first, ast, lineNo);
    } else if (begins("activate ")) {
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
        nextBranch(GroupKind::Type::alt, sequenceParserAfter(line, 4), stack);
    } else if (is("par")) {
        openGroup(GroupKind::Type::par, line, 3, stack);
    } else if (begins("and ")) {
        nextBranch(GroupKind::Type::par, sequenceParserAfter(line, 3), stack);
    } else if (lower == QLatin1String("end")) {
        closeBlock(ast, stack);
    } else if (is("box") || is("critical") || is("break") || is("rect")) {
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
    std::vector<std::pair<int, QString>> lines;
    const QStringList pieces = source.split(u'\n');
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const QString line = quorvel::trimmed(pieces.at(index));
        if (!line.isEmpty())
            lines.emplace_back(int(index + 1), line);
    }
    if (lines.empty())
        throw MermaidError::parse(QStringLiteral("Empty sequence diagram"), 0);
    if (sequenceParserLower(lines.front().second) != QLatin1String("sequencediagram"))
        throw MermaidError::parse(QStringLiteral("Expected `sequenceDiagram` header"), lines.front().first);

    SequenceAST ast;
    GroupStack stack;
    for (size_t index = 1; index < lines.size(); ++index)
        handleLine(lines[index].second, lines[index].first, ast, stack);
    while (!stack.empty())
        closeBlock(ast, stack);
    return ast;
}

} // namespace mermaid::SequenceParser
