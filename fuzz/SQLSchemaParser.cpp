// The SQL schema reader on any text: it never fails, keeps at most the table and column
// limits, stores only clean names, types and references, and writes every statement back.
//   input: the text of an SQL file
#include "support/FuzzTarget.h"
#include "support/SchemaNames.h"

#include "QuorvelCore/Database/SQLSchemaParser.h"
#include "QuorvelShared/Foundation/TextRules.h"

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
    const QString text = input.textRest();
    SQLSchemaParser parser;
    for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(text)) {
        FUZZ_CHECK(!statement.isEmpty());
        SQLSchemaParser::text(statement);
        for (const QList<SQLSchemaParser::Token> &part : SQLSchemaParser::split(statement))
            FUZZ_CHECK(!part.isEmpty());
        parser.apply(statement, QStringLiteral("fuzz.sql"));
    }
    FUZZ_CHECK(parser.tables().size() <= DatabaseSchema::maxTables);
    for (const DatabaseSchema::Table &table : parser.tables()) {
        FUZZ_CHECK(isClean(table.name));
        FUZZ_CHECK(table.columns.size() <= DatabaseSchema::maxColumns);
        for (const DatabaseSchema::Column &column : table.columns) {
            FUZZ_CHECK(isClean(column.name));
            FUZZ_CHECK(isClean(column.type));
            if (column.references)
                FUZZ_CHECK(isClean(*column.references));
        }
    }
    return 0;
}
