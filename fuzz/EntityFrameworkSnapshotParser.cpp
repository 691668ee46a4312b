// The Entity Framework snapshot reader over any text: it returns at most 300 tables of at most
// 200 columns, none of them empty, table names distinct and column names distinct within
// their table, and every name, type and reference clean as stored.
//   input: the snapshot's text
#include "support/FuzzTarget.h"
#include "support/SchemaChecks.h"

#include "QuorvelCore/Database/EntityFrameworkSnapshotParser.h"

#include <QSet>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString file = QStringLiteral("Migrations/ShopContextModelSnapshot.cs");
    const QList<DatabaseSchema::Table> tables = EntityFrameworkSnapshotParser::tables(input.textRest(), file);
    fuzz::checkReadTables(tables, file);
    QSet<QString> tableNames;
    for (const DatabaseSchema::Table &table : tables) {
        FUZZ_CHECK(!tableNames.contains(table.name));
        tableNames.insert(table.name);
        FUZZ_CHECK(!table.columns.isEmpty());
        QSet<QString> columnNames;
        for (const DatabaseSchema::Column &column : table.columns) {
            FUZZ_CHECK(!column.isPrimaryKey || column.isRequired);
            FUZZ_CHECK(!columnNames.contains(column.name));
            columnNames.insert(column.name);
        }
    }
    return 0;
}
