// Schemas of any names, types and references, written as entity-relationship text with and
// without a focus and read back by the diagram package's reader: the reader never refuses the
// text, finds exactly the entities and relationships the text writes, names no entity with
// text the schema does not hold, and gives back every plain name (letters, digits, marks,
// inner spaces and punctuation other than quotes and bars) exactly: the tables as entities,
// the focused table's columns with their types as attributes (no-break spaces read as spaces).
//   input: per table <column count byte> name\0, then per column <flags byte> name\0 type\0
//   [reference\0]; flags bit 0 primary key, bit 1 required, bit 2 has a reference. The last
//   byte picks the focus: a table's name, or none.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Database/DatabaseSchema.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ER/ERParser.h"

#include <QRegularExpression>
#include <QSet>

using namespace quorvel;

namespace {

DatabaseSchema schemaFrom(quorvel::fuzz::FuzzInput &input)
{
    DatabaseSchema schema{QStringLiteral("fuzz.sql"), DatabaseSchema::Kind::sql, {}};
    while (!input.atEnd() && schema.tables.size() < 120) {
        const unsigned columns = input.number(6);
        DatabaseSchema::Table table{QString::fromUtf8(input.part()), {}, QStringLiteral("fuzz.sql")};
        for (unsigned c = 0; c < columns && !input.atEnd(); ++c) {
            const uint8_t flags = input.byte();
            DatabaseSchema::Column column{QString::fromUtf8(input.part()), QString::fromUtf8(input.part()),
                                          (flags & 1) != 0, (flags & 2) != 0, std::nullopt};
            if (flags & 4)
                column.references = QString::fromUtf8(input.part());
            table.columns.append(column);
        }
        schema.tables.append(table);
    }
    return schema;
}

// Text the reader is sure to give back as it stands.
bool isPlain(const QString &text)
{
    if (text.isEmpty() || text.front() == u' ' || text.back() == u' ' || text.startsWith(u'}')
        || text.startsWith(QLatin1String("%%")))
        return false;
    if (!QChar::isLetterOrNumber(text.front().unicode()) && text.front() != u'_')
        return false;
    // Nothing that could read as a relationship's line, nor a character that joins the quote
    // or space written after it.
    if (text.contains(QLatin1String("--")) || text.contains(QLatin1String("..")))
        return false;
    for (const QChar edge : {QChar(u'"'), QChar(u' ')}) {
        const QStringList characters = quorvel::graphemes(edge + text + edge);
        if (characters.size() < 2 || characters.first() != QString(edge) || characters.last() != QString(edge))
            return false;
    }
    for (const QChar c : text) {
        const bool punctuation = c.unicode() < 0x80 && c.isPrint() && c != u'"' && c != u'|';
        if (!(c.isLetterOrNumber() || c.isMark() || punctuation))
            return false;
    }
    return true;
}

void checkReadBack(const DatabaseSchema &schema, const std::optional<QString> &focus)
{
    const QString text = schema.mermaid(focus);
    static const QRegularExpression entityLine(QStringLiteral("^    ([A-Za-z0-9_]+)(\\[.*\\])?( \\{)?$"));
    static const QRegularExpression relationshipLine(
        QStringLiteral("^    [A-Za-z0-9_]+ (\\|\\||\\|o)--o\\{ [A-Za-z0-9_]+ : .*$"));
    QSet<QString> written;
    qsizetype relationships = 0;
    bool inBlock = false;
    for (const QString &line : text.split(u'\n').mid(1)) {
        if (inBlock) {
            inBlock = line != QStringLiteral("    }");
            continue;
        }
        if (line == QStringLiteral("    direction LR"))
            continue;
        if (relationshipLine.match(line).hasMatch()) {
            ++relationships;
            continue;
        }
        const QRegularExpressionMatch entity = entityLine.match(line);
        FUZZ_CHECK(entity.hasMatch());
        written.insert(entity.captured(1));
        inBlock = entity.capturedLength(3) > 0;
    }
    mermaid::ERDiagramAST diagram;
    try {
        diagram = mermaid::ERParser::parse(text);
    } catch (const mermaid::MermaidError &) {
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(qsizetype(diagram.relationships.size()) == relationships);
    FUZZ_CHECK(diagram.entityOrder.size() == written.size());

    QSet<QString> names;
    for (const DatabaseSchema::Table &table : schema.tables) {
        names.insert(table.name);
        for (const DatabaseSchema::Column &column : table.columns) {
            if (column.references)
                names.insert(*column.references);
        }
    }
    QSet<QString> read;
    for (const QString &id : diagram.entityOrder) {
        FUZZ_CHECK(written.contains(id));
        const mermaid::EREntity &entity = diagram.entities[id];
        FUZZ_CHECK(entity.name == id || names.contains(entity.name));
        read.insert(entity.name);
    }
    const std::optional<DatabaseSchema::Table> focused = focus ? schema.table(*focus) : std::nullopt;
    if (!focus) {
        for (const DatabaseSchema::Table &table : schema.tables.mid(0, 80))
            FUZZ_CHECK(!isPlain(table.name) || read.contains(table.name));
    } else if (focused && isPlain(focused->name)) {
        FUZZ_CHECK(read.contains(focused->name));
        for (const mermaid::EREntity &entity : std::as_const(diagram.entities)) {
            if (entity.name != focused->name || entity.attributes.empty())
                continue;
            FUZZ_CHECK(qsizetype(entity.attributes.size()) == std::min<qsizetype>(focused->columns.size(), 40));
            for (size_t i = 0; i < entity.attributes.size(); ++i) {
                const DatabaseSchema::Column &column = focused->columns[qsizetype(i)];
                const QString name = QString(entity.attributes[i].name).replace(QChar(0x00A0), u' ');
                const QString type = QString(entity.attributes[i].type).replace(QChar(0x00A0), u' ');
                FUZZ_CHECK(!isPlain(column.name) || name == column.name);
                FUZZ_CHECK(!isPlain(column.type) || type == column.type);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t focusChoice = data[size - 1];
    quorvel::fuzz::FuzzInput input(data, size - 1);
    const DatabaseSchema schema = schemaFrom(input);
    checkReadBack(schema, std::nullopt);
    std::optional<QString> focus;
    if (!schema.tables.isEmpty())
        focus = schema.tables[focusChoice % schema.tables.size()].name;
    checkReadBack(schema, focus);
    return 0;
}
