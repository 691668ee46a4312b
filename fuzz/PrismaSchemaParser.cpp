// The Prisma schema reader on any text: it ends, keeps at most 300 tables of at most 200
// columns, gives every table the file it was asked for, and stores only names, types and
// references in the one-line clean form: no line breaks, no control or format characters,
// no spaces at the start, at most 100 characters, and no spaces at the end unless the cut at
// 100 fell inside a run of them. The list reader gives only non-empty identifiers.
//   input: schema text
#include "support/FuzzTarget.h"
#include "support/SchemaChecks.h"

#include "QuorvelCore/Database/PrismaSchemaParser.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString text = input.textRest();
    const QString file = QStringLiteral("prisma/schema.prisma");
    const QList<DatabaseSchema::Table> tables = PrismaSchemaParser::tables(text, file);
    fuzz::checkReadTables(tables, file);
    for (const QString &marker : {QStringLiteral("@@id"), QStringLiteral("fields:")}) {
        for (const QString &value : PrismaSchemaParser::listValues(text, marker)) {
            FUZZ_CHECK(!value.isEmpty());
            for (const QChar c : value)
                FUZZ_CHECK(c != u',' && c != u'[' && c != u']' && c != u' ' && c != u'\t');
        }
    }
    return 0;
}
