/*
 * Turns the source text into a ClassDiagramAST in one pass. `parse` cuts each line into trimmed
 * user-perceived characters, checks the header and hands each later non-empty line to one
 * ClassParserState. That state holds the growing diagram and the class whose body is open, and the
 * open body decides whether a line is a body line or a statement. Statements go through an ordered
 * chain of tests in `readLine`, so moving a test changes what a line means. Declarations,
 * annotations, members and relations all enter their classes through `ensureClass`, which keeps
 * `classes` and `classOrder` in step.
 */
#include "Mermaid/Class/ClassParser.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/ParserText.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace mermaid::ClassParser {

namespace {

// Text as user-perceived characters: every index and count below is one of these.
using Chars = QStringList;

// True for exactly the one code unit `c`. A letter with a combining mark, or a character made of a
// surrogate pair, has a size above 1 and never matches, so syntax characters are recognised only
// when they stand bare.
bool classParserIs(const QString &character, char c)
{
    return character.size() == 1 && character.at(0) == QLatin1Char(c);
}

bool classParserIsSpaceOrTab(const QString &character)
{
    return classParserIs(character, ' ') || classParserIs(character, '\t');
}

// A character that is one space separator or tab.
bool classParserIsTrimSpace(const QString &character)
{
    return character.size() == 1 && quorvel::isTrimSpace(character.at(0).unicode());
}

// The characters from `from` up to but not including `to`. `to` must not be below `from`:
// QList::mid takes a length of -1 as "all the rest".
Chars classParserSlice(const Chars &chars, qsizetype from, qsizetype to)
{
    return chars.mid(from, to - from);
}

// Both loops stop where `begin` meets `end`, so blank or empty input gives an empty list.
Chars classParserTrim(const Chars &chars)
{
    qsizetype begin = 0;
    qsizetype end = chars.size();
    while (begin < end && classParserIsTrimSpace(chars.at(begin)))
        ++begin;
    while (end > begin && classParserIsTrimSpace(chars.at(end - 1)))
        --end;
    return classParserSlice(chars, begin, end);
}

QString classParserJoin(const Chars &chars)
{
    return chars.join(QString());
}

// Out-of-range positions, negative ones included, give false. Callers rely on this:
// `classParserEndsWith` passes a negative index when the text is shorter than the sequence, and
// `findConnector` passes `j - 2` without checking it.
bool classParserMatchesAt(const Chars &chars, qsizetype at, QLatin1StringView sequence)
{
    if (at < 0 || at + sequence.size() > chars.size())
        return false;
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        if (!classParserIs(chars.at(at + i), sequence.at(i).toLatin1()))
            return false;
    }
    return true;
}

// The first index at or after `from` where the sequence begins, or -1.
qsizetype classParserFind(const Chars &chars, QLatin1StringView sequence, qsizetype from = 0)
{
    for (qsizetype i = from; i + sequence.size() <= chars.size(); ++i) {
        if (classParserMatchesAt(chars, i, sequence))
            return i;
    }
    return -1;
}

bool classParserStartsWith(const Chars &chars, QLatin1StringView sequence)
{
    return classParserMatchesAt(chars, 0, sequence);
}

bool classParserEndsWith(const Chars &chars, QLatin1StringView sequence)
{
    return classParserMatchesAt(chars, chars.size() - sequence.size(), sequence);
}

// The text before its first ":::" (the style shorthand), trimmed.
Chars classParserWithoutStyle(const Chars &chars)
{
    const qsizetype at = classParserFind(chars, QLatin1StringView(":::"));
    return classParserTrim(at < 0 ? chars : classParserSlice(chars, 0, at));
}

// A quoted piece has at least two characters and begins and ends with a double quote.
bool classParserIsQuoted(const Chars &chars)
{
    return chars.size() >= 2 && classParserIs(chars.first(), '"') && classParserIs(chars.last(), '"');
}

// Takes off one pair of quotes at most; text that is not quoted at both ends comes back unchanged.
Chars classParserUnquoted(const Chars &chars)
{
    return classParserIsQuoted(chars) ? classParserSlice(chars, 1, chars.size() - 1) : chars;
}

// A name cut at its first two tildes. `parameter` is absent when there are fewer than two, and
// present but empty for "A~~".
struct ClassParserGeneric {
    Chars base;
    std::optional<Chars> parameter;
};

// "List~int~" gives base "List" and parameter "int"; what follows the second tilde is dropped.
// With a single tilde nothing is split and the tilde stays in the base.
ClassParserGeneric splitGeneric(const Chars &chars)
{
    const qsizetype first = classParserFind(chars, QLatin1StringView("~"));
    const qsizetype second = first < 0 ? -1 : classParserFind(chars, QLatin1StringView("~"), first + 1);
    if (second < 0)
        return {chars, std::nullopt};
    return {classParserSlice(chars, 0, first), classParserSlice(chars, first + 1, second)};
}

// "A" with parameter "T" shows as "A<T>".
QString classParserGenericName(const Chars &base, const Chars &parameter)
{
    return renderGenerics(classParserJoin(base) + QLatin1Char('~') + classParserJoin(parameter) + QLatin1Char('~'));
}

// The outcome of one declaration. `display` is absent when the text gives no name besides the id,
// which lets `ensureClass` leave an existing name alone.
struct ClassParserDecl {
    QString id;
    std::optional<QString> display;
};

// Reads `Id`, `Id~T~` or `Id["Label"]`, each with an optional style. A bracketed label wins over a
// generic parameter: `A~T~["Box"]` gives id "A" and display "Box", while `A~T~` alone gives "A"
// and "A<T>". The id never includes the parameter in these two forms, so a relation written with
// plain "A" meets the same class. An empty id is possible, and callers must check for it.
ClassParserDecl parseClassDecl(const Chars &text)
{
    const Chars chars = classParserWithoutStyle(text);
    const qsizetype bracket = classParserFind(chars, QLatin1StringView("["));
    if (bracket >= 0 && classParserEndsWith(chars, QLatin1StringView("]"))) {
        const Chars display = classParserTrim(classParserSlice(chars, bracket + 1, chars.size() - 1));
        const Chars id = splitGeneric(classParserTrim(classParserSlice(chars, 0, bracket))).base;
        return {classParserJoin(id), classParserJoin(classParserUnquoted(display))};
    }
    const ClassParserGeneric generic = splitGeneric(chars);
    if (!generic.parameter)
        return {classParserJoin(chars), std::nullopt};
    return {classParserJoin(generic.base), classParserGenericName(generic.base, *generic.parameter)};
}

// The first colon outside double quotes that is not part of "::" or ":::".
std::optional<qsizetype> firstTopLevelColon(const Chars &chars)
{
    // Each double quote flips this, so a colon after a quote that is never closed is not found.
    bool inQuotes = false;
    qsizetype i = 0;
    while (i < chars.size()) {
        const QString &c = chars.at(i);
        if (classParserIs(c, '"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && classParserIs(c, ':')) {
            if (i + 1 < chars.size() && classParserIs(chars.at(i + 1), ':')) {
                // Three steps pass the whole of ":::". After a plain "::" they also pass the next
                // character: in "A::B: x" the search jumps from index 1 to 4 and finds the colon
                // there.
                i += 3;
                continue;
            }
            return i;
        }
        ++i;
    }
    return std::nullopt;
}

// Where a connector stands in its line and what it means. `start` and `end` form a half-open range
// that covers the line characters and the markers on both sides, so the text before `start` and
// the text from `end` on belong to the two classes.
struct ClassParserConnector {
    qsizetype start = 0;
    qsizetype end = 0;
    ClassRelationKind startKind = ClassRelationKind::none;
    ClassRelationKind endKind = ClassRelationKind::none;
    ClassLineStyle lineStyle = ClassLineStyle::solid;
};

// Finds the first run of two or more equal "-" or "." outside quotes, then looks at its two
// neighbours for markers. In "A <|-- B" the run is at 4 and 5; "<|" before it gives `extends` and
// moves `start` to 2, while `end` stays at 6.
std::optional<ClassParserConnector> findConnector(const Chars &chars)
{
    const qsizetype n = chars.size();
    // The line is searched outside double quotes, so that a quoted cardinality such as "0..1" is
    // never taken for a dotted line. A quote that is never closed opens nothing: it would
    // otherwise hide the connector after it.
    qsizetype unclosedQuote = -1;
    // Quotes are paired from the left: an opening quote stores its index and the closing one
    // resets it to -1. What remains is the index of the last quote when their number is odd.
    for (qsizetype i = 0; i < n; ++i) {
        if (classParserIs(chars.at(i), '"'))
            unclosedQuote = unclosedQuote < 0 ? i : -1;
    }
    qsizetype j = -1;
    bool inQuotes = false;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QString &c = chars.at(i);
        if (classParserIs(c, '"') && i != unclosedQuote)
            inQuotes = !inQuotes;
        else if (!inQuotes && (classParserIs(c, '-') || classParserIs(c, '.')) && chars.at(i + 1) == c) {
            j = i;
            break;
        }
    }
    if (j < 0)
        return std::nullopt;
    // The run may have any length, so "-->" and "---->" read alike. It ends at the first different
    // character; a run that starts with "-" does not continue into dots.
    qsizetype e = j;
    while (e < n && chars.at(e) == chars.at(j))
        ++e;

    ClassParserConnector connector;
    connector.lineStyle = classParserIs(chars.at(j), '.') ? ClassLineStyle::dashed : ClassLineStyle::solid;

    connector.start = j;
    if (classParserMatchesAt(chars, j - 2, QLatin1StringView("<|"))) {
        connector.startKind = ClassRelationKind::extends;
        connector.start = j - 2;
    } else if (j > 0) {
        // The letter "o" is a marker only when a space, a tab or the start of the line stands
        // before it. Without that condition "Foo--Bar" would lose the last letter of its class id
        // and turn into an aggregation.
        const QString &before = chars.at(j - 1);
        std::optional<ClassRelationKind> kind;
        if (classParserIs(before, '<'))
            kind = ClassRelationKind::association;
        else if (classParserIs(before, '*'))
            kind = ClassRelationKind::composition;
        else if (classParserIs(before, 'o') && (j - 1 == 0 || classParserIsSpaceOrTab(chars.at(j - 2))))
            kind = ClassRelationKind::aggregation;
        if (kind) {
            connector.startKind = *kind;
            connector.start = j - 1;
        }
    }

    connector.end = e;
    if (classParserMatchesAt(chars, e, QLatin1StringView("|>"))) {
        connector.endKind = ClassRelationKind::extends;
        connector.end = e + 2;
    } else if (e < n) {
        // The mirror image of the start side: here "o" needs a space, a tab or the end of the line
        // after it, so "A--order" keeps its id whole.
        const QString &after = chars.at(e);
        std::optional<ClassRelationKind> kind;
        if (classParserIs(after, '>'))
            kind = ClassRelationKind::association;
        else if (classParserIs(after, '*'))
            kind = ClassRelationKind::composition;
        else if (classParserIs(after, 'o') && (e + 1 == n || classParserIsSpaceOrTab(chars.at(e + 1))))
            kind = ClassRelationKind::aggregation;
        if (kind) {
            connector.endKind = *kind;
            connector.end = e + 1;
        }
    }
    return connector;
}

// Tells "A : text" from a relation by what stands before the colon: one word without a connector.
// "A : a--b" is therefore a member although its text holds a line, whereas "A-->B : uses" has a
// connector before the colon and "A --> B : uses" has spaces there too.
bool looksLikeMemberStatement(const Chars &line)
{
    const std::optional<qsizetype> colon = firstTopLevelColon(line);
    if (!colon)
        return false;
    const Chars before = classParserTrim(classParserSlice(line, 0, *colon));
    return !before.isEmpty() && !before.contains(QStringLiteral(" ")) && !findConnector(before);
}

// The class id of a relation's end: before any ":::", trimmed, without a generic parameter.
QString classParserRelationEnd(const Chars &piece)
{
    return classParserJoin(splitGeneric(classParserWithoutStyle(piece)).base);
}

// Collects the diagram while lines arrive in source order through `readLine`, which expects them
// trimmed and not empty.
class ClassParserState {
public:
    ClassDiagramAST diagram;
    // Set while a class body is open, and then a key of `diagram.classes`, because
    // `readDeclaration` ensures the class first. A body that is never closed takes in the
    // remaining lines of the source.
    std::optional<QString> currentClass;

    // Adds the class at its first mention, keeping `classOrder` free of duplicates. A later
    // display name is taken only while the name still equals the id: after "A --> B", a
    // declaration `class A["Box"]` names the class "Box", and a further label does not replace it.
    void ensureClass(const QString &id, const std::optional<QString> &display)
    {
        const auto found = diagram.classes.find(id);
        if (found == diagram.classes.end()) {
            diagram.classes.insert(id, ClassDef {id, display.value_or(id), std::nullopt, {}, {}});
            diagram.classOrder.append(id);
        } else if (display && found->name == found->id) {
            found->name = *display;
        }
    }

    // Generics are rendered before the text is stored, so "+items List~int~" is kept as "+items
    // List<int>". The reference to the owner is taken after `ensureClass`, when no further
    // insertion into the hash can move it.
    void addMember(const Chars &text, const QString &id)
    {
        ensureClass(id, std::nullopt);
        const QString member = renderGenerics(classParserJoin(classParserTrim(text)));
        if (member.isEmpty())
            return;
        ClassDef &owner = diagram.classes[id];
        if (member.contains(QLatin1Char('(')))
            owner.methods.push_back(ClassMember {member, true});
        else
            owner.members.push_back(ClassMember {member, false});
    }

    // The text between a leading "<<" and the first ">>", trimmed; none without a ">>".
    static std::optional<std::pair<QString, qsizetype>> annotationOf(const Chars &chars)
    {
        if (!classParserStartsWith(chars, QLatin1StringView("<<")))
            return std::nullopt;
        const qsizetype close = classParserFind(chars, QLatin1StringView(">>"), 2);
        if (close < 0)
            return std::nullopt;
        return std::pair {classParserJoin(classParserTrim(classParserSlice(chars, 2, close))), close + 2};
    }

    // Dispatches one line; the first test that fits consumes it. An open body comes first, so
    // inside it words such as "note" or "direction" are ordinary members.
    void readLine(const Chars &line)
    {
        if (currentClass) {
            readBodyLine(line);
            return;
        }
        // Lower case serves the keyword tests only. Ids, labels and members are cut from `line`
        // itself and keep their case.
        const Chars lower = quorvel::graphemes(classParserJoin(line).toLower());
        const QString lowerText = classParserJoin(lower);
        const auto startsWith
            = [&](const char *keyword) { return classParserStartsWith(lower, QLatin1StringView(keyword)); };
        if (startsWith("direction ")) {
            // Index 9 is the space after "direction", which the trim removes. An unknown direction
            // leaves the earlier value in place, and the line is consumed either way.
            const QString word = classParserJoin(classParserTrim(line.mid(9))).toUpper();
            if (const std::optional<FlowDirection> direction = flowDirectionFromRawValue(word))
                diagram.direction = *direction;
            return;
        }
        // Notes are dropped before the relation and member tests, since their free text may hold
        // "--" or a colon and would otherwise create classes.
        if (startsWith("note ") || startsWith("note\"") || lowerText == QLatin1String("note"))
            return;
        // Only the opening line of a namespace is dropped. The classes inside are read like any
        // others, and the test for a lone "}" below swallows its closing line.
        if (startsWith("namespace "))
            return;
        if (line.size() == 1 && classParserIs(line.first(), '}'))
            return;
        for (const char *ignored : {"style ", "classdef ", "cssclass ", "click ", "link ", "callback "}) {
            if (startsWith(ignored))
                return;
        }
        // The space matters: "classA --> B" is no declaration and goes on to the relation test. A
        // bare "class" is caught here as well and declares nothing, because its id is empty.
        if (lowerText == QLatin1String("class") || startsWith("class ")) {
            readDeclaration(classParserTrim(line.mid(5)));
            return;
        }
        if (classParserStartsWith(line, QLatin1StringView("<<"))) {
            readAnnotationLine(line);
            return;
        }
        // A relation that cannot be completed returns false and gets a second chance as a member
        // statement, which ignores the line when it has no colon.
        if (!looksLikeMemberStatement(line) && readRelation(line))
            return;
        readMemberStatement(line);
    }

private:
    // Closes the body at a line starting with "}", whatever follows it. An annotation replaces an
    // earlier one; a line with "<<" but no ">>" is kept as a member.
    void readBodyLine(const Chars &line)
    {
        if (classParserStartsWith(line, QLatin1StringView("}"))) {
            currentClass.reset();
        } else if (const auto annotation = annotationOf(line)) {
            diagram.classes[*currentClass].annotation = annotation->first;
        } else {
            addMember(line, *currentClass);
        }
    }

    // `rest` is the trimmed text after the keyword. A trailing "{" opens a body, and a comma list
    // such as "class A, B" declares several classes. A list is not split when it holds a "[",
    // since a label may contain commas of its own.
    void readDeclaration(Chars rest)
    {
        const bool opensBody = classParserEndsWith(rest, QLatin1StringView("{"));
        if (opensBody) {
            rest = classParserTrim(rest.mid(0, rest.size() - 1));
        } else if (!rest.contains(QStringLiteral("[")) && rest.contains(QStringLiteral(","))) {
            Chars piece;
            const auto declare = [&] {
                const ClassParserDecl decl = parseClassDecl(classParserTrim(piece));
                if (!decl.id.isEmpty())
                    ensureClass(decl.id, decl.display);
                piece.clear();
            };
            for (const QString &c : rest) {
                if (classParserIs(c, ','))
                    declare();
                else
                    piece.append(c);
            }
            // No comma follows the last name, so it has to be declared here.
            declare();
            return;
        }
        const ClassParserDecl decl = parseClassDecl(rest);
        if (decl.id.isEmpty())
            return;
        // The class must exist before `currentClass` names it, as body lines reach into the hash
        // with that id.
        ensureClass(decl.id, decl.display);
        if (opensBody)
            currentClass = decl.id;
    }

    // Handles "<<interface>> Shape": `annotationOf` returns the text and the index after ">>",
    // here 13, from where the class name is read. Without a name nothing is stored.
    void readAnnotationLine(const Chars &line)
    {
        const auto annotation = annotationOf(line);
        if (!annotation)
            return;
        const Chars rest = classParserTrim(line.mid(annotation->second));
        if (rest.isEmpty())
            return;
        const QString id = classParserRelationEnd(rest);
        // A rest of only a style or a generic parameter names no class.
        if (id.isEmpty())
            return;
        ensureClass(id, std::nullopt);
        diagram.classes[id].annotation = annotation->first;
    }

    // Splits at the same colon as `looksLikeMemberStatement`. "A~T~ : +size()" adds the method to
    // class "A" and offers "A<T>" as its display name; "A : <<interface>>" sets the annotation
    // instead. With nothing after the colon the class is not even declared.
    void readMemberStatement(const Chars &line)
    {
        const std::optional<qsizetype> colon = firstTopLevelColon(line);
        if (!colon)
            return;
        const ClassParserGeneric generic = splitGeneric(classParserWithoutStyle(line.mid(0, *colon)));
        const QString id = classParserJoin(generic.base);
        const Chars member = classParserTrim(line.mid(*colon + 1));
        if (id.isEmpty() || member.isEmpty())
            return;
        ensureClass(id,
            generic.parameter ? std::optional(classParserGenericName(generic.base, *generic.parameter)) : std::nullopt);
        if (const auto annotation = annotationOf(member))
            diagram.classes[id].annotation = annotation->first;
        else
            addMember(member, id);
    }

    // Builds the relation in a local value and touches the diagram only once both ids are known,
    // so a false result leaves no trace for the fallback in `readLine`.
    bool readRelation(const Chars &line)
    {
        const std::optional<ClassParserConnector> connector = findConnector(line);
        if (!connector)
            return false;
        const Chars left = classParserTrim(line.mid(0, connector->start));
        Chars right = classParserTrim(line.mid(connector->end));
        if (left.isEmpty() || right.isEmpty())
            return false;

        ClassRelation relation;
        relation.startKind = connector->startKind;
        relation.endKind = connector->endKind;
        relation.lineStyle = connector->lineStyle;

        // On the left the class id comes first and a quoted cardinality may follow, as in `A "1"
        // --> "0..*" B : has`.
        const QList<Chars> leftPieces = tokenizeRespectingQuotes(left);
        if (leftPieces.isEmpty())
            return false;
        relation.id1 = classParserRelationEnd(leftPieces.first());
        if (relation.id1.isEmpty())
            return false;
        if (leftPieces.size() >= 2 && classParserIsQuoted(leftPieces.at(1)))
            relation.startCardinality = classParserJoin(classParserUnquoted(leftPieces.at(1)));

        // The label is cut off before the right side is split into pieces, so its words cannot be
        // mistaken for a class or a cardinality. A ":::" style and a colon inside quotes do not
        // start a label.
        if (const std::optional<qsizetype> colon = firstTopLevelColon(right)) {
            const QString label = classParserJoin(classParserTrim(right.mid(*colon + 1)));
            if (!label.isEmpty())
                relation.label = label;
            right = classParserTrim(right.mid(0, *colon));
        }
        const QList<Chars> rightPieces = tokenizeRespectingQuotes(right);
        if (rightPieces.isEmpty())
            return false;
        // On the right the order is reversed: a quoted first piece is the cardinality and the
        // class is the piece after it. A quoted piece with nothing behind it makes no relation.
        qsizetype classPiece = 0;
        if (classParserIsQuoted(rightPieces.first())) {
            relation.endCardinality = classParserJoin(classParserUnquoted(rightPieces.first()));
            classPiece = 1;
        }
        if (classPiece >= rightPieces.size())
            return false;
        relation.id2 = classParserRelationEnd(rightPieces.at(classPiece));
        if (relation.id2.isEmpty())
            return false;

        // Left before right, which fixes their order in `classOrder` when both are new. For a
        // relation of a class to itself the second call changes nothing.
        ensureClass(relation.id1, std::nullopt);
        ensureClass(relation.id2, std::nullopt);
        diagram.relations.push_back(std::move(relation));
        return true;
    }
};

} // namespace

QString renderGenerics(const QString &text)
{
    if (!text.contains(QLatin1Char('~')))
        return text;
    QString result;
    result.reserve(text.size());
    // The tildes alternate without any matching of pairs, so an odd number leaves the last "<"
    // open.
    bool opening = true;
    for (const QString &c : quorvel::graphemes(text)) {
        if (classParserIs(c, '~')) {
            result += opening ? QLatin1Char('<') : QLatin1Char('>');
            opening = !opening;
        } else {
            result += c;
        }
    }
    return result;
}

ClassDiagramAST parse(const QString &source)
{
    const QStringList rawLines = source.split(QLatin1Char('\n'));
    QList<Chars> lines;
    lines.reserve(rawLines.size());
    for (const QString &raw : rawLines)
        lines.append(classParserTrim(quorvel::graphemes(raw)));

    // Blank lines before the header are skipped but still counted, so the line number in the error
    // below is the one in the source, starting at 1.
    qsizetype header = 0;
    while (header < lines.size() && lines.at(header).isEmpty())
        ++header;
    if (header == lines.size())
        throw MermaidError::parse(QStringLiteral("Empty class diagram source"), 0);
    // Case does not matter, and further text is accepted after a space. The space keeps a longer
    // word such as "classDiagrams" from passing as the header.
    const QString lowerHeader = classParserJoin(lines.at(header)).toLower();
    const bool isHeader = lowerHeader == QLatin1String("classdiagram")
        || lowerHeader == QLatin1String("classdiagram-v2") || lowerHeader.startsWith(QLatin1String("classdiagram "))
        || lowerHeader.startsWith(QLatin1String("classdiagram-v2 "));
    if (!isHeader)
        throw MermaidError::parse(QStringLiteral("Expected `classDiagram` header"), int(header + 1));

    ClassParserState state;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            state.readLine(lines.at(i));
    }
    // The move is needed because a member of a local object is not moved implicitly on return.
    return std::move(state.diagram);
}

} // namespace mermaid::ClassParser
