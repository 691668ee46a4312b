#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/Journey/JourneyModel.h"

#include <QPointF>

#include <array>
#include <optional>

// Draws a JourneyAST: the title, the sections side by side under coloured bands, and under each
// section one card per task with the task's actors as coloured initials, a face whose expression
// follows the score, and the task's name wrapped to the card. Journeys have no layout stage of
// their own: every card of a diagram has one width and one height, from the widest name, the
// most actors on one task and the tallest wrapped name. Pure; any thread.
namespace mermaid::JourneyRenderer {

MermaidScene render(const JourneyAST &diagram, MermaidTheme theme);

// A face of radius 13 around `center`: the head, both eyes in one path, and the mouth, which
// smiles from a score of 4, frowns from 2 down and is straight for 3 or no score.
std::array<PathElement, 3> face(std::optional<qint64> score, QPointF center, const ThemePalette &palette);

} // namespace mermaid::JourneyRenderer
