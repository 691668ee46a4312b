// The derived values of a schema as the Database page asks for them: the links, a table's
// neighbours, the overview's text and a focused table's text. A typical large schema of 300
// tables with 600 references, and the limit: 300 tables of 200 columns, every column a
// reference, a third of them written in other letter case. range(0) scales the references to
// show the cost grows with them.
#include "QuorvelCore/Database/DatabaseSchema.h"

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

DatabaseSchema databaseSchemaBenchSchema(int tables, int columnsPerTable, int references)
{
    DatabaseSchema schema{QStringLiteral("db/schema.sql"), DatabaseSchema::Kind::sql, {}};
    int made = 0;
    for (int t = 0; t < tables; ++t) {
        DatabaseSchema::Table table{QStringLiteral("table_%1").arg(t), {}, QStringLiteral("db/schema.sql")};
        for (int c = 0; c < columnsPerTable; ++c) {
            DatabaseSchema::Column column{QStringLiteral("column_%1").arg(c), QStringLiteral("integer"), c == 0, c < 2,
                                          std::nullopt};
            if (c > 0 && made < references) {
                const int target = (t * 7 + c * 13) % tables;
                QString name = QStringLiteral("table_%1").arg(target);
                if (made % 3 == 0)
                    name = name.toUpper();
                column.references = name;
                ++made;
            }
            table.columns.append(column);
        }
        schema.tables.append(table);
    }
    return schema;
}

// range(0): 0 the typical schema, 1 half the limit's references, 2 the limit.
DatabaseSchema databaseSchemaBenchCase(int64_t which)
{
    if (which == 0)
        return databaseSchemaBenchSchema(300, 5, 600);
    return databaseSchemaBenchSchema(300, 200, which == 1 ? 300 * 199 / 2 : 300 * 199);
}

void BM_DatabaseSchemaLinks(benchmark::State &state)
{
    const DatabaseSchema schema = databaseSchemaBenchCase(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(schema.links());
    state.counters["links"] = double(schema.links().size());
}

void BM_DatabaseSchemaNeighbors(benchmark::State &state)
{
    const DatabaseSchema schema = databaseSchemaBenchCase(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(schema.neighbors(QStringLiteral("table_150")));
}

void BM_DatabaseSchemaOverviewText(benchmark::State &state)
{
    const DatabaseSchema schema = databaseSchemaBenchCase(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(schema.mermaid());
    state.counters["characters"] = double(schema.mermaid().size());
}

void BM_DatabaseSchemaFocusText(benchmark::State &state)
{
    const DatabaseSchema schema = databaseSchemaBenchCase(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(schema.mermaid(QStringLiteral("table_150")));
    state.counters["characters"] = double(schema.mermaid(QStringLiteral("table_150")).size());
}

} // namespace

BENCHMARK(BM_DatabaseSchemaLinks)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseSchemaNeighbors)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseSchemaOverviewText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseSchemaFocusText)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
