// The schema viewer writes entity-relationship text that the diagram package reads: every table
// the writer names comes back as an entity under its identifier, every column as an attribute,
// every link as a relationship from the referenced table to the referencing one, and nothing
// else, however hostile the names.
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

// What the text says, read from its fixed line forms, to hold the parser's reading against.
struct WrittenDiagram {
    bool leftToRight = false;
    QStringList entities;
    // Entity id → its attribute rows as "type name keys".
    QHash<QString, QStringList> attributes;
    // "to mark from label" per relationship line.
    QStringList relationships;
};

WrittenDiagram writtenDiagram(const QString &text)
{
    WrittenDiagram written;
    const QStringList lines = text.split(u'\n');
    QString block;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QStringList words = line.split(u' ');
        if (line == QStringLiteral("direction LR")) {
            written.leftToRight = true;
        } else if (line == QStringLiteral("}")) {
            block.clear();
        } else if (!block.isEmpty()) {
            written.attributes[block].append(words.join(u' '));
        } else if (words.size() == 2 && words[1] == QStringLiteral("{")) {
            block = words[0];
            written.entities.append(block);
        } else if (words.size() == 5 && words[3] == QStringLiteral(":")) {
            written.relationships.append(words[0] + u' ' + words[1] + u' ' + words[2] + u' ' + words[4]);
        } else {
            EXPECT_EQ(words.size(), 1) << line.toStdString();
            written.entities.append(words[0]);
        }
    }
    written.entities.removeDuplicates();
    return written;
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

void expectReadAsWritten(const DatabaseSchema &schema, const std::optional<QString> &focus)
{
    const QString text = schema.mermaid(focus);
    SCOPED_TRACE(text.toStdString());
    const WrittenDiagram written = writtenDiagram(text);
    const mermaid::ERDiagramAST read = mermaid::ERParser::parse(text);

    EXPECT_EQ(read.direction == mermaid::FlowDirection::LR, written.leftToRight);
    EXPECT_EQ(read.entityOrder, written.entities);
    for (const QString &id : read.entityOrder) {
        const mermaid::EREntity &entity = read.entities.value(id);
        EXPECT_EQ(entity.name, id);
        QStringList rows;
        for (const mermaid::ERAttribute &attribute : entity.attributes) {
            EXPECT_FALSE(attribute.comment);
            rows.append(QStringList {attribute.type, attribute.name, attribute.keys.join(u',')}.join(u' ').trimmed());
        }
        EXPECT_EQ(rows, written.attributes.value(id)) << id.toStdString();
    }
    QStringList relationships;
    for (const mermaid::ERRelationship &relationship : read.relationships) {
        EXPECT_EQ(relationship.lineStyle, mermaid::ERLineStyle::identifying);
        EXPECT_EQ(relationship.rhsCardinality, mermaid::ERCardinality::zeroOrMore);
        relationships.append(relationship.lhsID + u' ' + markOf(relationship.lhsCardinality) + QStringLiteral("--")
            + markOf(relationship.rhsCardinality) + u' ' + relationship.rhsID + u' '
            + relationship.label.value_or(QString()));
    }
    EXPECT_EQ(relationships, written.relationships);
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
             QStringLiteral("style x"), QStringLiteral("<b>&amp;</b>"), QStringLiteral("accTitle: Orders")}) {
        tables.append(Table {name,
            {column(QStringLiteral("id"), QStringLiteral("integer"), true),
                column(QStringLiteral("title_id"), QStringLiteral("character varying(20)"), false,
                    QStringLiteral("title")),
                column(QStringLiteral("parent id"), QStringLiteral("numeric(10, 2)[]"), true, name, false),
                column(
                    QStringLiteral("missing"), QStringLiteral("\"quoted\" {type}"), false, QStringLiteral("Not There")),
                column(QStringLiteral("accDescr"), QString(), false, QStringLiteral("acctitle"))},
            QStringLiteral("schema.sql")});
    }
    return DatabaseSchema {QStringLiteral("schema.sql"), DatabaseSchema::Kind::sql, tables};
}

} // namespace

TEST(DatabaseDiagramTextTest, EveryHostileNameComesBackAsWritten)
{
    const DatabaseSchema schema = hostileSchema();
    expectReadAsWritten(schema, std::nullopt);
    for (const Table &table : schema.tables)
        expectReadAsWritten(schema, table.name);
    // A focus that names no table.
    expectReadAsWritten(schema, QStringLiteral("nothing"));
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
        expectReadAsWritten(schema, std::nullopt);
        expectReadAsWritten(schema, QStringLiteral("t0"));
        expectReadAsWritten(schema, QStringLiteral("t%1").arg(count - 1));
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
