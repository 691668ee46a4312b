#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Small text rules the diagram parsers share. Pure; any thread.
namespace mermaid {

// The words of a statement: split at every run of Unicode White_Space (line breaks included),
// empty pieces dropped.
QStringList whiteSpaceWords(const QString &text);

// The pieces of a line given as grapheme clusters, split at spaces and tabs outside double
// quotes: the quotes stay in their pieces, and no piece is empty.
QList<QStringList> tokenizeRespectingQuotes(const QStringList &clusters);

// The most edges one chart holds; the statement that would pass it is refused, so that a short
// source of "&" groups cannot make millions of edges.
inline constexpr int maximumChartEdges = 5000;

// "Too many edges (more than 5000)".
QString tooManyEdgesMessage();

} // namespace mermaid
