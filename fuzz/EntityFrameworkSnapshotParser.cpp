// The Entity Framework snapshot reader over any text: it returns at most 300 tables of at most
// 200 columns, none of them empty, table names distinct and column names distinct within
// their table, and every name, type and reference clean as stored.
//   input: the snapshot's text
#include "support/FuzzTarget.h"
#include "support/SchemaNames.h"

#include "QuorvelCore/Database/EntityFrameworkSnapshotParser.h"

#include <QSet>

using namespace quorvel;

namespace {

bool isClean(const QString &text)
{
    return fuzz::isStoredClean(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString file = QStringLiteral("Migrations/ShopContextModelSnapshot.cs");
    const QList<DatabaseSchema::Table> tables = EntityFrameworkSnapshotParser::tables(input.textRest(), file);
    FUZZ_CHECK(tables.size() <= DatabaseSchema::maxTables);
    QSet<QString> tableNames;
    for (const DatabaseSchema::Table &table : tables) {
        FUZZ_CHECK(isClean(table.name) && table.file == file);
        FUZZ_CHECK(!tableNames.contains(table.name));
        tableNames.insert(table.name);
        FUZZ_CHECK(!table.columns.isEmpty() && table.columns.size() <= DatabaseSchema::maxColumns);
        QSet<QString> columnNames;
        for (const DatabaseSchema::Column &column : table.columns) {
            FUZZ_CHECK(isClean(column.name) && isClean(column.type));
            FUZZ_CHECK(!column.references || isClean(*column.references));
            FUZZ_CHECK(!column.isPrimaryKey || column.isRequired);
            FUZZ_CHECK(!columnNames.contains(column.name));
            columnNames.insert(column.name);
        }
    }
    return 0;
}
