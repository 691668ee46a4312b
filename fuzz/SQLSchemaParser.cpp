// The SQL schema reader on any text: it never fails, keeps at most the table and column
// limits, stores only clean names, types and references, and writes every statement back;
// every token, and every mistake it tells, stands on a line of the text, in order.
//   input: the text of an SQL file
#include "support/FuzzTarget.h"
#include "support/SchemaChecks.h"

#include "QuorvelCore/Database/SQLSchemaParser.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString text = input.textRest();
    // Lines end at a line feed, or at a carriage return without one after it.
    const int lines = int(text.count(u'\n') + text.count(u'\r') - text.count(QLatin1String("\r\n"))) + 1;
    SQLSchemaParser parser;
    std::optional<SQLSchemaParser::Mistake> mistake;
    int line = 1;
    for (const SQLSchemaParser::Statement &statement : SQLSchemaParser::statements(text, &mistake)) {
        FUZZ_CHECK(!statement.isEmpty());
        for (const SQLSchemaParser::Token &token : statement) {
            FUZZ_CHECK(token.line >= line && token.line <= lines);
            line = token.line;
        }
        SQLSchemaParser::text(statement);
        for (const QList<SQLSchemaParser::Token> &part : SQLSchemaParser::split(statement))
            FUZZ_CHECK(!part.isEmpty());
        if (const std::optional<SQLSchemaParser::Mistake> told = parser.apply(statement, QStringLiteral("fuzz.sql")))
            FUZZ_CHECK(told->line >= 1 && told->line <= lines && !told->message.isEmpty());
    }
    if (mistake)
        FUZZ_CHECK(mistake->line >= 1 && mistake->line <= lines && !mistake->message.isEmpty());
    fuzz::checkReadTables(parser.tables(), QStringLiteral("fuzz.sql"));
    return 0;
}
