// The search for schema files of a busy project: migrations/ with 500 files of about 2 KB
// (half create tables, half alter them), a 2 MB db/schema.sql that the read rule refuses, a
// Prisma schema and a model snapshot of 300 models each, 10,000 source files in 200 folders and
// a node_modules of 20,000 files that is never entered. range(0) is the number of migration
// files, to show the cost grows with them. A second tree reaches the walk's limit: 15,000
// source files before the migrations.
#include "QuorvelCore/Database/DatabaseSchemas.h"

#include "QuorvelCore/DatabaseSchemasBenchProject.h"

#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

void BM_DatabaseSchemasFind(benchmark::State &state)
{
    const QTemporaryDir &project = databaseSchemasBenchProject(int(state.range(0)), state.range(1) != 0);
    // Warm the page cache, as a second search in a session finds it.
    QList<DatabaseSchema> schemas = DatabaseSchemas::find(project.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(schemas = DatabaseSchemas::find(project.path()));
    state.counters["schemas"] = double(schemas.size());
    qsizetype tables = 0;
    for (const DatabaseSchema &schema : schemas)
        tables += schema.tables.size();
    state.counters["tables"] = double(tables);
}

} // namespace

BENCHMARK(BM_DatabaseSchemasFind)
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({500, 1})
    ->ArgNames({"migrations", "atTheLimit"})
    ->Unit(benchmark::kMillisecond);
