#pragma once

#include "QuorvelCore/Database/DatabaseSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads the tables of one Prisma schema file, line by line and without a grammar: each model
// a table, each scalar field a column, "@id" and "@@id" its primary key, and the "fields:"
// list of a relation field the columns that point to the related model. Data sources,
// generators, enums, composite types, views and comments give nothing. Never fails: what it
// does not recognise is skipped. Characters are grapheme clusters throughout, so a mark
// written over "}", "?" or a space is never read as that sign. Pure; any thread.
namespace quorvel::PrismaSchemaParser {

// The tables of the schema text in the order their models close, each with `file` as its
// file: at most DatabaseSchema::maxTables tables of at most DatabaseSchema::maxColumns
// columns, every name, type and reference cleaned. A model whose opening line does not end
// in "{", or whose "}" never comes, gives no table.
QList<DatabaseSchema::Table> tables(const QString &text, const QString &file);

// The identifiers of the first bracketed list after the first `marker` of the line, in order:
// each piece between commas trimmed of spaces and tabs and cut to its leading run of letters,
// digits and "_", empty ones dropped ("@@id([a, b(sort: Desc)])" after "@@id" gives a, b).
// Empty when the marker or either bracket is missing.
QStringList listValues(const QString &line, const QString &marker);

} // namespace quorvel::PrismaSchemaParser
