#pragma once

#include "Mermaid/Journey/JourneyModel.h"

#include <QString>

#include <optional>

// Reads Mermaid user-journey text ("journey") into a JourneyAST: a title line, section lines and
// task lines "name: score: actor, actor". Forgiving: after a valid header every line that is not
// a title, section or task is skipped, and a score that is not a whole number leaves the task
// without one. Pure; any thread.
namespace mermaid::JourneyParser {

// Throws MermaidError::parse "Empty journey source" (line 0) for a source without a non-blank
// line and "Expected `journey` header" (the header's line) when the first such line is no
// journey header.
JourneyAST parse(const QString &source);

// One line as a task: the name before the first ":", the score up to the second ":" and the
// comma-separated actors after it (later colons belong to the actors). None when the line has no
// ":" or its name is empty.
std::optional<JourneyTask> parseTask(const QString &line);

} // namespace mermaid::JourneyParser
