// The schema viewer writes entity-relationship text that the diagram package reads: every table
// the writer names comes back as an entity under the table's own name, every column as an
// attribute with its own name and type, every link as a relationship from the referenced
// table to the referencing one labelled with its columns, and nothing else, however hostile
// the names.
#include "QuorvelCore/Database/DatabaseSchema.h"

#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ER/ERParser.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Column = DatabaseSchema::Column;
using Table = DatabaseSchema::Table;

// The names the diagram should hold, in order: the focused table and its neighbours, or
// every table and then the link targets no table defines, the first 80.
QStringList expectedEntities(const DatabaseSchema &schema, const std::optional<QString> &focus)
{
    QStringList names;
    const std::optional<Table> focused = focus ? schema.table(*focus) : std::nullopt;
    if (focused) {
        names.append(focused->name);
        names += schema.neighbors(focused->name);
        return names;
    }
    for (const Table &table : schema.tables)
        names.append(table.name);
    for (const DatabaseSchema::Link &link : schema.links()) {
        if (!schema.table(link.to))
            names.append(link.to);
    }
    names = names.mid(0, 80);
    names.removeDuplicates();
    return names;
}

// A word of an attribute row as the reader gives it, its no-break spaces read as spaces.
QString spaced(QString word)
{
    return word.replace(QChar(0x00A0), u' ');
}

QString markOf(mermaid::ERCardinality cardinality)
{
    switch (cardinality) {
    case mermaid::ERCardinality::exactlyOne:
        return QStringLiteral("||");
    case mermaid::ERCardinality::zeroOrOne:
        return QStringLiteral("|o");
    case mermaid::ERCardinality::zeroOrMore:
        return QStringLiteral("o{");
    case mermaid::ERCardinality::oneOrMore:
        return QStringLiteral("|{");
    }
    return {};
}

// The text read back by the diagram package gives the schema itself: every entity under the
// name of its table, every attribute with its column's own name and type, every link from the
// referenced table to the referencing one under the names of its columns.
void expectReadBack(const DatabaseSchema &schema, const std::optional<QString> &focus)
{
    const QString text = schema.mermaid(focus);
    SCOPED_TRACE(text.toStdString());
    const mermaid::ERDiagramAST read = mermaid::ERParser::parse(text);
    const std::optional<Table> focused = focus ? schema.table(*focus) : std::nullopt;

    EXPECT_EQ(read.direction == mermaid::FlowDirection::LR, text.contains(QStringLiteral("\n    direction LR\n")));
    QStringList names;
    for (const QString &id : read.entityOrder)
        names.append(read.entities.value(id).name);
    const QStringList entities = expectedEntities(schema, focus);
    EXPECT_EQ(names, entities);
    for (const QString &id : read.entityOrder) {
        const mermaid::EREntity &entity = read.entities.value(id);
        QStringList rows;
        for (const mermaid::ERAttribute &attribute : entity.attributes) {
            EXPECT_FALSE(attribute.comment);
            rows.append(spaced(attribute.type) + u'|' + spaced(attribute.name) + u'|' + attribute.keys.join(u','));
        }
        QStringList columns;
        if (focused && entity.name == focused->name) {
            for (const Column &column : focused->columns.mid(0, 40)) {
                QStringList keys;
                if (column.isPrimaryKey)
                    keys.append(QStringLiteral("PK"));
                if (column.references)
                    keys.append(QStringLiteral("FK"));
                columns.append((column.type.isEmpty() ? QStringLiteral("any") : column.type) + u'|' + column.name
                    + u'|' + keys.join(u','));
            }
        }
        EXPECT_EQ(rows, columns) << id.toStdString();
    }
    QStringList relationships;
    for (const mermaid::ERRelationship &relationship : read.relationships) {
        EXPECT_EQ(relationship.lineStyle, mermaid::ERLineStyle::identifying);
        EXPECT_EQ(relationship.rhsCardinality, mermaid::ERCardinality::zeroOrMore);
        relationships.append(read.entities.value(relationship.lhsID).name + u' '
            + markOf(relationship.lhsCardinality) + u' ' + read.entities.value(relationship.rhsID).name + u' '
            + relationship.label.value_or(QString()));
    }
    QStringList links;
    for (const DatabaseSchema::Link &link : schema.links()) {
        if (!entities.contains(link.to) || !entities.contains(link.from))
            continue;
        if (focus && link.from != entities.front() && link.to != entities.front())
            continue;
        const QString line = link.to + (link.isRequired ? QStringLiteral(" || ") : QStringLiteral(" |o ")) + link.from
            + u' ' + link.column;
        if (!links.contains(line))
            links.append(line);
    }
    EXPECT_EQ(relationships, links);
}

Column column(const QString &name, const QString &type, bool key = false, std::optional<QString> references = {},
    bool required = true)
{
    return Column {name, type, key, required, std::move(references)};
}

// Tables whose names clash with the diagram language, with each other without letter case, or
// have no ASCII at all; types with spaces, brackets and commas; links to themselves and to
// tables that are not there.
DatabaseSchema hostileSchema()
{
    const QString longName(70, u'q');
    QList<Table> tables;
    for (const QString &name : {QStringLiteral("title"), QStringLiteral("Title"), QStringLiteral("acctitle"),
             QStringLiteral("accDescrLog"), QStringLiteral("Order Items"), QStringLiteral("order-items"),
             QStringLiteral("order_items"), QStringLiteral("\u65E5\u672C"), QString(), longName,
             QStringLiteral("direction"), QStringLiteral("class"), QStringLiteral("erDiagram"),
             QStringLiteral("style x"), QStringLiteral("<b>&amp;</b>"), QStringLiteral("accTitle: Orders"),
             QStringLiteral("\u0437\u0430\u043A\u0430\u0437\u044B"), QStringLiteral("\u0442\u043E\u0432\u0430\u0440\u044B"),
             QStringLiteral("2fa codes"), QStringLiteral("a.b-c [x] \"y\" {z}: w"), QStringLiteral("caf\u00E9")}) {
        tables.append(Table {name,
            {column(QStringLiteral("id"), QStringLiteral("integer"), true),
                column(QStringLiteral("title_id"), QStringLiteral("character varying(20)"), false,
                    QStringLiteral("title")),
                column(QStringLiteral("parent id"), QStringLiteral("numeric(10, 2)[]"), true, name, false),
                column(
                    QStringLiteral("missing"), QStringLiteral("\"quoted\" {type}"), false, QStringLiteral("Not There")),
                column(QStringLiteral("accDescr"), QString(), false, QStringLiteral("acctitle")),
                column(QStringLiteral("\u0441\u0443\u043C\u043C\u0430"), QStringLiteral("DECIMAL(10, 2)")),
                column(QStringLiteral("2nd-name"), QStringLiteral("timestamp with time zone"))},
            QStringLiteral("schema.sql")});
    }
    return DatabaseSchema {QStringLiteral("schema.sql"), DatabaseSchema::Kind::sql, tables};
}

} // namespace

TEST(DatabaseDiagramTextTest, EveryHostileNameComesBackAsWritten)
{
    const DatabaseSchema schema = hostileSchema();
    expectReadBack(schema, std::nullopt);
    for (const Table &table : schema.tables)
        expectReadBack(schema, table.name);
    // A focus that names no table.
    expectReadBack(schema, QStringLiteral("nothing"));
}

TEST(DatabaseDiagramTextTest, SizesAroundTheCuts)
{
    // 7 and 81 tables around the direction line and the 80-entity cut; one of 45 columns.
    for (const int count : {7, 81}) {
        QList<Table> tables;
        for (int i = 0; i < count; ++i) {
            QList<Column> columns;
            for (int c = 0; c < (i == 0 ? 45 : 2); ++c)
                columns.append(column(QStringLiteral("c%1").arg(c), QStringLiteral("int"), c == 0,
                    c == 1 ? std::optional(QStringLiteral("t%1").arg((i + 1) % count)) : std::nullopt));
            tables.append(Table {QStringLiteral("t%1").arg(i), columns, QStringLiteral("a.sql")});
        }
        const DatabaseSchema schema {QStringLiteral("SQL files"), DatabaseSchema::Kind::sql, tables};
        expectReadBack(schema, std::nullopt);
        expectReadBack(schema, QStringLiteral("t0"));
        expectReadBack(schema, QStringLiteral("t%1").arg(count - 1));
    }
}

TEST(DatabaseDiagramTextTest, TheOverviewAndAFocusDraw)
{
    const DatabaseSchema schema = hostileSchema();
    for (const std::optional<QString> &focus : {std::optional<QString>(), std::optional(QStringLiteral("title"))}) {
        const mermaid::MermaidScene scene = mermaid::Mermaid::render(
            schema.mermaid(focus), mermaid::MermaidTheme::dark, mermaid::Mermaid::LayoutBackend::layered);
        EXPECT_GT(scene.size.width(), 0);
        EXPECT_FALSE(scene.elements.empty());
    }
}
