#pragma once

#include "Mermaid/Core/Theme.h"

#include <QString>

#include <optional>
#include <utility>

// What every diagram source goes through before its parser: line endings normalised, front
// matter, init directives and whole-line comments blanked (the line count kept, so parsers report
// the source's own line numbers), the theme read and the diagram kind detected. Pure; any thread.
namespace mermaid {

enum class DiagramType {
    flowchart,
    sequence,
    state,
    classDiagram,
    pie,
    er,
    gantt,
    gitGraph,
    journey,
    mindmap,
    timeline,
    quadrantChart,
    requirement,
    c4,
    sankey,
    xyChart,
    block,
    architecture,
    unrecognised,
};

struct Preprocessed {
    // The lines joined with single line feeds.
    QString body;
    // The requested theme when it is dark, else the theme the source names, if any.
    std::optional<MermaidTheme> theme;
    // The header word as written (or the whole first line when it starts with no word).
    QString keyword;
    DiagramType type = DiagramType::unrecognised;
};

namespace DiagramPreprocessor {

Preprocessed process(const QString &source, MermaidTheme requestedTheme);

// The keyword of the first non-blank line and the diagram kind it names.
std::pair<QString, DiagramType> detectType(const QString &text);

} // namespace DiagramPreprocessor

} // namespace mermaid
