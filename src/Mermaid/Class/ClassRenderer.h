#pragma once

#include "Mermaid/Class/ClassLayout.h"
#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

// Draws a laid-out class diagram: the relation lines with their end markers, labels and
// cardinalities, and over them the class boxes with their compartments. Any thread that may
// measure text.
namespace mermaid::ClassRenderer {

MermaidScene render(const PositionedClassDiagram &diagram, MermaidTheme theme);

} // namespace mermaid::ClassRenderer
