#pragma once

#include "Mermaid/GitGraph/GitGraphModel.h"

#include <QString>

// Reads Mermaid gitGraph text into a GitGraphAST: a "gitGraph" header with an optional
// direction, then commit, branch, checkout (or switch), merge and cherry-pick statements with
// their `key: value` options. Forgiving: unknown statements, unknown options and stray words are
// dropped, and an "options" … "end" block is skipped. Throws MermaidError::parse for an empty
// source, a wrong header, a duplicate commit id or branch, an unknown branch and a cherry-pick of
// no known commit, with the statement's 1-based line. Pure; any thread.
namespace mermaid::GitGraphParser {

GitGraphAST parse(const QString &source);

} // namespace mermaid::GitGraphParser
