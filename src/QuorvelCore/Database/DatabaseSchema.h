#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// One schema source of a project folder (a group of SQL files, one Prisma schema or one
// Entity Framework model snapshot) with its tables, their columns and the foreign keys
// between them, as the schema readers build it. Links are derived from the columns'
// references, not stored. Also writes the schema as the text of an entity-relationship
// diagram. Plain values; everything here is pure and may be called from any thread.
struct DatabaseSchema {
    enum class Kind { sql, prisma, entityFramework };

    struct Column {
        QString name;
        // As the source writes it; may be empty.
        QString type;
        bool isPrimaryKey = false;
        bool isRequired = false;
        // The name of the table this column points to; the referenced column is not kept.
        std::optional<QString> references;
        // Columns of one table that share a number other than 0 make one foreign key of several
        // columns, drawn and counted as one link; 0 for a key of this column alone.
        int foreignKey = 0;

        const QString &id() const { return name; }
        friend bool operator==(const Column &, const Column &) = default;
    };

    struct Table {
        QString name;
        QList<Column> columns;
        // The file it was read from, relative to the scanned folder.
        QString file;

        const QString &id() const { return name; }
        friend bool operator==(const Table &, const Table &) = default;
    };

    // A foreign key: the column `column` of table `from` points to table `to`, which is the
    // name of the schema's table the reference resolves to, else the reference as written. A
    // key of several columns is one link whose `column` names them all, joined with ", ".
    struct Link {
        QString from;
        QString column;
        QString to;
        bool isRequired = false;

        friend bool operator==(const Link &, const Link &) = default;
        friend size_t qHash(const Link &link, size_t seed = 0)
        {
            return qHashMulti(seed, link.from, link.column, link.to, link.isRequired);
        }
    };

    // A reader stops adding tables at maxTables and keeps at most maxColumns a table.
    static constexpr int maxTables = 300;
    static constexpr int maxColumns = 200;

    // A file's path relative to the scanned folder, a folder's relative path, or "SQL files".
    QString name;
    Kind kind = Kind::sql;
    QList<Table> tables;

    const QString &id() const { return name; }
    friend bool operator==(const DatabaseSchema &, const DatabaseSchema &) = default;

    // "SQL", "Prisma", "Entity Framework": the label shown to the user.
    static QString rawValue(Kind kind);
    // Exactly one of the three labels, letter case included; anything else gives none.
    static std::optional<Kind> kindFromRawValue(const QString &text);

    // The first table of exactly this name (canonically equivalent), else the first equal to
    // it ignoring case; none when neither.
    std::optional<Table> table(const QString &named) const;
    // Every foreign key as a link, in table and column order (a key of several columns where
    // its first column stands, required when all of them are), later repeats dropped. One pass
    // over an index of the table names.
    QList<Link> links() const;
    // The names the table is linked with, either way, in link order, each once; exact
    // comparisons, and a link to itself adds nothing.
    QStringList neighbors(const QString &of) const;
    // neighbors over links already computed.
    static QStringList neighbors(const QString &of, const QList<Link> &links);

    // The one-line clean-up every reader applies to the names, types and references it
    // stores: line breaks and characters holding control or format scalars dropped, spaces
    // and tabs trimmed, the first 100 characters kept, composed (NFC).
    static QString clean(const QString &text);

    // The number a reader gives the columns of a new foreign key of several columns in this
    // table: one more than any the table's columns hold.
    static int nextForeignKey(const Table &table);

    // The schema as entity-relationship diagram text: without a focus every table and the
    // missing link targets as entities with the links between them (at most 80 entities);
    // with a focus the table with its columns, its neighbours and the links that touch it.
    // Where an identifier does not spell a name, the name follows it as the entity's alias
    // in brackets, and a column's name, type or link label is written so that the diagram
    // reader reads back the text itself (spaces inside a word as no-break spaces); only what
    // that reader cannot hold (a line break, a relationship mark) falls back to the
    // identifier.
    QString mermaid(const std::optional<QString> &focus = std::nullopt) const;
    // A name as the diagram language's identifier: ASCII letters and digits kept, any other
    // character one "_", at most 60 characters, "_" when empty.
    static QString identifier(const QString &name);
    // A column type as an attribute type: spaces as "_", only ASCII letters, digits and
    // "_(),." kept, at most 40 characters, "any" when empty.
    static QString typeText(const QString &type);
};

} // namespace quorvel
