#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quorvel {

// Reads the tables of one Entity Framework model snapshot (a "…ModelSnapshot.cs" file)
// without parsing C#: it finds each `modelBuilder.Entity("Name", b => { … })` block, cuts the
// block into its top-level statements and reads five of them — properties, keys, table names,
// base types and relations — ignoring everything else. Entities that share a table (by name
// or through their base types) share one table, and foreign-key columns point to the table
// of the entity they relate to. Never fails: what it does not recognise is skipped, every
// name and type is cleaned, and it stops at maxTables tables of maxColumns columns.
//
// Characters are grapheme clusters: a quote, brace or dot followed by a combining mark is
// not that punctuation. Positions are UTF-16 offsets into the text given.
// Everything here is pure and may be called from any thread.
class EntityFrameworkSnapshotParser {
public:
    EntityFrameworkSnapshotParser() = delete;

    // The tables of the snapshot's text, each with `file` as its file, in the order in which
    // they were first needed; tables without columns are left out.
    static QList<DatabaseSchema::Table> tables(const QString &text, const QString &file);

    // The top-level statements of an entity block's body: the texts between ";" outside
    // braces, parentheses and string literals, untrimmed, blank ones included. Text after the
    // last such ";" is not a statement.
    static QStringList statements(QStringView body);

    // Every string literal of a statement, in order, each cleaned.
    static QStringList stringLiterals(QStringView statement);

    // The string-literal arguments of the first call ".name(" in the statement, up to its
    // first ")" outside a literal; empty when there is no such call.
    static QStringList call(QStringView name, QStringView statement);

    struct StringRead {
        // The literal's content, escapes resolved and cleaned; none when no literal starts
        // at the position.
        std::optional<QString> literal;
        // After the closing quote (the text's end when it has none); the position itself
        // when there is no literal.
        qsizetype end = 0;
    };
    // The string literal whose opening quote is at `at`. A backslash makes the character
    // after it part of the content, whatever it is.
    static StringRead readString(QStringView text, qsizetype at);

    // The position of the "}" that closes the "{" at `from`, literals skipped; the text's
    // length when it is never closed.
    static qsizetype matchingBrace(QStringView text, qsizetype from);
};

} // namespace quorvel
