#pragma once

#include "support/FuzzTarget.h"

#include "QuorvelCore/Database/DatabaseSchema.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <optional>

// What every schema reader promises of the tables it returns, for the readers' fuzz targets.
namespace quorvel::fuzz {

// Whether a reader stored a name, type or reference as cleaning leaves it: cleaning it again
// changes nothing, but for the spaces a cut at 100 characters may leave at its end.
inline bool isStoredClean(const QString &text)
{
    const QString again = DatabaseSchema::clean(text);
    return again == text || (text.startsWith(again) && trimmed(text.mid(again.size())).isEmpty());
}

// At most maxTables tables of at most maxColumns columns, each from the file the reader was
// given (when one was), every name, type and reference stored clean.
inline void checkReadTables(const QList<DatabaseSchema::Table> &tables, const std::optional<QString> &file)
{
    FUZZ_CHECK(tables.size() <= DatabaseSchema::maxTables);
    for (const DatabaseSchema::Table &table : tables) {
        FUZZ_CHECK(!file || table.file == *file);
        FUZZ_CHECK(isStoredClean(table.name));
        FUZZ_CHECK(table.columns.size() <= DatabaseSchema::maxColumns);
        for (const DatabaseSchema::Column &column : table.columns) {
            FUZZ_CHECK(isStoredClean(column.name) && isStoredClean(column.type));
            FUZZ_CHECK(!column.references || isStoredClean(*column.references));
        }
    }
}

} // namespace quorvel::fuzz
