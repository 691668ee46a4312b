#pragma once

#include "Mermaid/Sequence/SequenceModel.h"

#include <QString>

// Reads Mermaid sequence-diagram text ("sequenceDiagram") into a SequenceAST, one statement per
// non-blank line: participant and actor declarations, messages with their arrows and activation
// marks, activate and deactivate, notes, autonumber, and loop, opt, alt and par groups. Box,
// critical, break and rect blocks are read through as if absent. Forgiving: lines it does not
// understand are dropped. Throws MermaidError::parse for an empty source, a wrong header, a
// participant without an id and a malformed note. Pure; any thread.
namespace mermaid::SequenceParser {

SequenceAST parse(const QString &source);

} // namespace mermaid::SequenceParser
