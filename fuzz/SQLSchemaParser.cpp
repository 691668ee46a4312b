// The SQL schema reader on any text: it never fails, keeps at most the table and column
// limits, stores only clean names, types and references, and writes every statement back.
//   input: the text of an SQL file
#include "support/FuzzTarget.h"
#include "support/SchemaChecks.h"

#include "QuorvelCore/Database/SQLSchemaParser.h"

using namespace quorvel;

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
    fuzz::checkReadTables(parser.tables(), QStringLiteral("fuzz.sql"));
    return 0;
}
