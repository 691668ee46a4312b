// The Prisma schema reader on a generated schema of 300 models, formatted the way Prisma's
// formatter writes it, at about 0.2 and 2 MB: the fields get longer, the models stay 300. The
// same with field names in Greek letters (every line walked by characters, every name cleaned
// in full), and a schema whose one field line is nearly all of the text.
#include "QuorvelCore/Database/PrismaSchemaParser.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

using namespace quorvel;

namespace {

// Times PrismaSchemaParser on generated text of two shapes: a schema of many linked models, and a
// single model with one huge field line. The first is put together model by model and cached by
// size and field stem, so repeated calls of a benchmark reuse it. Text is made before the timed
// loops, and throughput is counted in UTF-8 bytes, although the parser receives a QString.
constexpr int prismaBenchModels = 300;

// One model's lines as Prisma's formatter aligns them: name, type and attributes in columns.
QString prismaBenchModel(int model, int fields, const QString &fieldStem)
{
    struct Field {
        QString name, type, attributes;
    };
    static const std::array<QString, 6> types = {QStringLiteral("String"), QStringLiteral("Int?"),
        QStringLiteral("DateTime"), QStringLiteral("Decimal"), QStringLiteral("Boolean"), QStringLiteral("String[]")};
    static const std::array<QString, 6> attributes
        = {QStringLiteral("@db.VarChar(255)"), QStringLiteral("@default(0) // counted by the importer"),
            QStringLiteral("@default(now()) @map(\"created_at\")"), QStringLiteral("@db.Decimal(12, 2)"),
            QStringLiteral("@default(false)"), QString()};
    QList<Field> list;
    list.append({QStringLiteral("id"), QStringLiteral("Int"), QStringLiteral("@id @default(autoincrement())")});
    // The models form a chain: each but the first points to its predecessor, and each but the last
    // lists its successor, so no relation names a model that doesn't exist.
    if (model > 0) {
        const QString parent = QStringLiteral("Model%1").arg(model - 1);
        list.append({QStringLiteral("parentId"), QStringLiteral("Int?"), QString()});
        list.append({QStringLiteral("parent"), parent + u'?',
            QStringLiteral("@relation(fields: [parentId], references: [id], onDelete: Cascade)")});
    }
    if (model + 1 < prismaBenchModels)
        list.append({QStringLiteral("children"), QStringLiteral("Model%1[]").arg(model + 1), QString()});
    // Starting at the list's size makes `fields` the total, relation fields included. A middle
    // model already has four, so its first filler is number 4, a Boolean with @default(false);
    // type and attribute share an index and must stay in step.
    for (int f = int(list.size()); f < fields; ++f) {
        list.append({fieldStem + QString::number(f), types[size_t(f % 6)], attributes[size_t(f % 6)]});
    }
    qsizetype nameWidth = 0;
    qsizetype typeWidth = 0;
    for (const Field &field : list) {
        nameWidth = std::max(nameWidth, field.name.size());
        typeWidth = std::max(typeWidth, field.type.size());
    }
    QString text = QStringLiteral("/// Records of kind %1.\nmodel Model%1 {\n").arg(model);
    for (const Field &field : list) {
        QString line = QStringLiteral("  ") + field.name.leftJustified(nameWidth + 1);
        // The extra column leaves a space after the longest entry. A type without attributes isn't
        // padded, which avoids trailing spaces.
        line += field.attributes.isEmpty() ? field.type : field.type.leftJustified(typeWidth + 1) + field.attributes;
        text += line + u'\n';
    }
    text += QStringLiteral("\n  @@index([id])\n  @@map(\"model_%1\")\n}\n\n").arg(model);
    return text;
}

// A whole schema of about `bytes` bytes, made once per size and stem.
const QString &prismaBenchSchema(qsizetype bytes, const QString &fieldStem)
{
    // References into a std::map stay valid when other entries are added, so the returned text can
    // be held while further sizes are made.
    static std::map<std::pair<qsizetype, QString>, QString> schemas;
    QString &text = schemas[{bytes, fieldStem}];
    if (text.isEmpty()) {
        const qsizetype fieldBytes = 48;
        // 200,000 bytes over 300 models is 666 each, or 13 fields of 48 bytes; 2,000,000 gives
        // 138. The minimum of 6 keeps room for the four linking fields.
        const int fields = int(std::max<qsizetype>(6, bytes / prismaBenchModels / fieldBytes));
        text = QStringLiteral("generator client {\n  provider = \"prisma-client-js\"\n}\n\n"
                              "datasource db {\n  provider = \"postgresql\"\n  url      = env(\"DATABASE_URL\")\n}\n\n"
                              "enum Role {\n  USER\n  ADMIN\n}\n\n");
        for (int model = 0; model < prismaBenchModels; ++model)
            text += prismaBenchModel(model, fields, fieldStem);
    }
    return text;
}

void PrismaSchemaParserTables(benchmark::State &state)
{
    const QString &text = prismaBenchSchema(
        state.range(0), state.range(1) == 0 ? QStringLiteral("fieldValue") : QStringLiteral("πεδίοΤιμή"));
    qsizetype columns = 0;
    for (auto _ : state) {
        const QList<DatabaseSchema::Table> tables = PrismaSchemaParser::tables(text, QStringLiteral("schema.prisma"));
        columns = tables.back().columns.size();
        benchmark::DoNotOptimize(tables);
    }
    // Greek letters take two bytes each in UTF-8, so the real size is measured here instead of
    // trusting the requested one.
    const qsizetype utf8Bytes = text.toUtf8().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * utf8Bytes);
    state.counters["bytes"] = double(utf8Bytes);
    state.counters["lastColumns"] = double(columns);
}
BENCHMARK(PrismaSchemaParserTables)
    ->ArgsProduct({{200'000, 2'000'000}, {0, 1}})
    ->ArgNames({"bytes", "greek"})
    ->Unit(benchmark::kMillisecond);

void PrismaSchemaParserOneLongLine(benchmark::State &state)
{
    QString text = QStringLiteral("model M {\n  wide ");
    // size() counts UTF-16 units of two bytes, so half the argument gives about that many bytes in
    // memory: 200,000 stops at just over 100,000 units.
    while (text.size() < state.range(0) / 2)
        text += QStringLiteral("Ωmega/é? ");
    text += QStringLiteral("\n}\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(PrismaSchemaParser::tables(text, QStringLiteral("schema.prisma")));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}
BENCHMARK(PrismaSchemaParserOneLongLine)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

} // namespace
