// Schemas of any names, types and references, written as entity-relationship text with and
// without a focus and read back by the diagram package's reader: the reader never refuses the
// text, and finds exactly the entities and relationships the text writes.
//   input: per table <column count byte> name\0, then per column <flags byte> name\0 type\0
//   [reference\0]; flags bit 0 primary key, bit 1 required, bit 2 has a reference. The last
//   byte picks the focus: a table's name, or none.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Database/DatabaseSchema.h"

#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ER/ERParser.h"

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

void checkReadBack(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    QSet<QString> entities;
    qsizetype relationships = 0;
    bool inBlock = false;
    for (const QString &line : lines.mid(1)) {
        const QStringList words = line.trimmed().split(u' ');
        if (line.startsWith(QStringLiteral("        ")) || words.front() == QStringLiteral("direction"))
            continue;
        if (words.front() == QStringLiteral("}")) {
            inBlock = false;
            continue;
        }
        FUZZ_CHECK(!inBlock);
        if (words.size() == 5) {
            ++relationships;
            entities.insert(words[0]);
            entities.insert(words[2]);
        } else {
            inBlock = words.size() == 2;
            entities.insert(words[0]);
        }
    }
    mermaid::ERDiagramAST diagram;
    try {
        diagram = mermaid::ERParser::parse(text);
    } catch (const mermaid::MermaidError &) {
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(qsizetype(diagram.relationships.size()) == relationships);
    FUZZ_CHECK(diagram.entityOrder.size() == entities.size());
    for (const QString &id : diagram.entityOrder)
        FUZZ_CHECK(entities.contains(id));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t focusChoice = data[size - 1];
    quorvel::fuzz::FuzzInput input(data, size - 1);
    const DatabaseSchema schema = schemaFrom(input);
    checkReadBack(schema.mermaid());
    std::optional<QString> focus;
    if (!schema.tables.isEmpty())
        focus = schema.tables[focusChoice % schema.tables.size()].name;
    checkReadBack(schema.mermaid(focus));
    return 0;
}
