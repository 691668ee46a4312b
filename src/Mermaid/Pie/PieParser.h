#pragma once

#include "Mermaid/Pie/PieModel.h"

#include <QString>

#include <optional>

// Reading the text of a pie chart: the "pie" header with its optional showData and title, then
// title lines, showData lines and "label : value" slices; other lines are passed over. Values are
// read as C's strtod reads them in the C locale, whatever the process's locale. Pure; any thread.
namespace mermaid::PieParser {

// Throws MermaidError::parse: "Empty pie chart source" (line 0), "Expected `pie` header" and
// "Slice value must be a number" (their lines).
PieAST parse(const QString &source);

// The header's text after "pie", trimmed: an optional leading showData, then "title …" or any
// other text as the title.
void parseHeaderModifiers(const QString &remainder, PieAST &into, int lineNo);

// A trimmed line split at its last ":" into label and value; none when it holds no ":". Throws
// "Slice value must be a number" with `lineNo` when the value is not a number as a whole.
std::optional<PieSlice> parseSlice(const QString &line, int lineNo);

} // namespace mermaid::PieParser
