#pragma once

#include "Mermaid/Flowchart/FlowchartModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// A cursor over one statement's user-perceived characters, shared by the diagram parsers. Every
// operation consumes exactly what it recognised or leaves the cursor where it was, so a parser
// can try one form after another at the same place. Characters are compared whole: "[" with a
// combining mark is not "[". A plain value owned by one parser call.
namespace mermaid {

class Scanner {
public:
    using ShapeAndLabel = std::pair<FlowNodeShape, QString>;

    explicit Scanner(const QString &text);

    // The text's grapheme clusters and the index of the next one to read.
    QStringList chars;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= chars.size(); }
    // The character at the cursor plus offset, or an empty string past the end.
    QString peek(qsizetype offset = 0) const;
    // Everything from the cursor to the end.
    QString rest() const;

    // Past spaces and tabs only.
    void skipSpaces();

    // A letter or "_", then letters, numbers, "_", "-" and ".": in "A-->B" it is "A--".
    std::optional<QString> readIdentifier();

    // The same, but ending before a "-" that is followed by another "-" or by ".", where an arrow
    // begins: in "A-->B" it is "A", in "my-node-->db" it is "my-node". Node references use it.
    std::optional<QString> readNodeIdentifier();

    // Whether the characters at the cursor are those of the text; never moves.
    bool peekString(const QString &text) const;

    // A double-quoted string with backslash escapes (a backslash takes the next character as
    // it is); an unclosed string is returned as far as it goes.
    std::optional<QString> readQuotedString();

    // One of the twelve bracket forms of flowchart nodes; the first opening that matches decides.
    std::optional<ShapeAndLabel> readBracketGroup();

    std::optional<ShapeAndLabel> readGroup(const QStringList &open, const QStringList &close, FlowNodeShape shape);
    // "[/" or "[\" at the cursor, closed by "/]" or "\]": parallelograms and trapezoids.
    std::optional<ShapeAndLabel> readSlashGroup(bool forward);

private:
    std::optional<QString> readIdentifier(bool stopAtArrow);
    // A quoted part inside a bracket group: everything to the next double quote, no escapes.
    void appendQuotedPart(QString &label);
    bool matchesAt(qsizetype at, const QStringList &sequence) const;
};

} // namespace mermaid
