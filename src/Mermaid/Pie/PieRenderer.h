#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"
#include "Mermaid/Pie/PieModel.h"

#include <QString>

// Drawing a pie chart; pies have no layout stage of their own. The pie of radius 160 sits at
// x 180 with its slices running clockwise from the top, a percentage on every slice of at least
// 4 %, a legend of coloured squares to its right and an optional title above. When the values do
// not make a pie (their total not above 0, or a total, share or angle that is not finite),
// "(no data)" stands in for the slices. The scene is at least as wide as the title drawn as one
// line, "<br>" and all, plus 32. Pure; any thread.
namespace mermaid::PieRenderer {

MermaidScene render(const PieAST &diagram, MermaidTheme theme);

// "label — value" (em dash between spaces), or the label alone when `total` is 0 or less. A
// whole value is written in full ("12", "-3", negative zero "0", "inf", "-inf"), any other with
// one decimal ("12.5").
QString formatLegendLine(const PieSlice &slice, double total);

} // namespace mermaid::PieRenderer
