/*
 * Takes diagram text through preprocessing, parsing, layout and drawing, choosing the steps by the
 * detected kind. Each stage consumes the result of the one before, so an exception from a parser
 * ends the call before anything is placed or drawn. Flowcharts and state diagrams share one
 * placement step and one renderer, and they are the only kinds the layout argument affects.
 */
#include "Mermaid/Core/Mermaid.h"

#include "Mermaid/Architecture/ArchitectureLayout.h"
#include "Mermaid/Architecture/ArchitectureParser.h"
#include "Mermaid/Architecture/ArchitectureRenderer.h"
#include "Mermaid/Class/ClassLayout.h"
#include "Mermaid/Class/ClassParser.h"
#include "Mermaid/Class/ClassRenderer.h"
#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/ER/ERLayout.h"
#include "Mermaid/ER/ERParser.h"
#include "Mermaid/ER/ERRenderer.h"
#include "Mermaid/Flowchart/FlowchartLayout.h"
#include "Mermaid/Flowchart/FlowchartLayoutLayered.h"
#include "Mermaid/Flowchart/FlowchartParser.h"
#include "Mermaid/Flowchart/FlowchartRenderer.h"
#include "Mermaid/GitGraph/GitGraphLayout.h"
#include "Mermaid/GitGraph/GitGraphParser.h"
#include "Mermaid/GitGraph/GitGraphRenderer.h"
#include "Mermaid/Pie/PieParser.h"
#include "Mermaid/Pie/PieRenderer.h"
#include "Mermaid/Journey/JourneyParser.h"
#include "Mermaid/Journey/JourneyRenderer.h"
#include "Mermaid/Sequence/SequenceParser.h"
#include "Mermaid/Sequence/SequenceRenderer.h"
#include "Mermaid/State/StateParser.h"
#include "Mermaid/State/StatePostLayout.h"

#include <QtGlobal>

namespace mermaid::Mermaid {

namespace {

// Places a chart with the requested backend. The chart is not modified, so the built-in layout
// starts from the same input when the layered one has thrown.
PositionedFlowchart placed(const FlowchartAST &chart, LayoutBackend layout)
{
    if (layout == LayoutBackend::layered) {
        try {
            // An exception from here, a MermaidError included, does not reach the caller. One
            // thrown by the built-in layout below does.
            return FlowchartLayoutLayered::layout(chart);
        } catch (...) {
            // The built-in layout takes over whatever went wrong.
        }
    }
    return FlowchartLayout::layout(chart);
}

} // namespace

LayoutBackend defaultLayoutBackend()
{
    // An unset variable reads as an empty string and so selects the layered layout, as does any
    // other value than exactly "0".
    return qEnvironmentVariable("MERMAID_LAYERED") == QLatin1String("0") ? LayoutBackend::builtin
                                                                         : LayoutBackend::layered;
}

MermaidScene render(const QString &source, MermaidTheme theme, LayoutBackend layout)
{
    // Ids that differ only in Unicode normalisation are one id.
    const Preprocessed preprocessed
        = DiagramPreprocessor::process(source.normalized(QString::NormalizationForm_C), theme);
    // The preprocessor has already put a requested dark theme first, so the fallback applies when
    // the source names no theme and dark was not requested.
    const MermaidTheme drawn = preprocessed.theme.value_or(theme);
    const QString &body = preprocessed.body;
    // The kinds without a drawing are listed instead of covered by a default, so that a compiler
    // warning for unhandled enumerators can point out a newly added kind.
    switch (preprocessed.type) {
    case DiagramType::flowchart:
        return FlowchartRenderer::render(placed(FlowchartParser::parse(body), layout), drawn);
    case DiagramType::state: {
        // Kept in a variable because it is needed twice: its flowchart is placed, and the whole
        // diagram then guides the clipping of edges at composite states. Clipping needs the placed
        // positions, so it comes between layout and drawing.
        const StateDiagram diagram = StateParser::parse(body);
        const PositionedFlowchart clipped
            = StatePostLayout::clipCompositeEdges(placed(diagram.flowchart, layout), diagram);
        return FlowchartRenderer::render(clipped, drawn);
    }
    case DiagramType::gitGraph:
        return GitGraphRenderer::render(GitGraphLayout::layout(GitGraphParser::parse(body)), drawn);
    // Journey, pie and sequence diagrams go straight from parser to renderer, with no separate
    // layout call here.
    case DiagramType::journey:
        return JourneyRenderer::render(JourneyParser::parse(body), drawn);
    case DiagramType::pie:
        return PieRenderer::render(PieParser::parse(body), drawn);
    case DiagramType::architecture:
        return ArchitectureRenderer::render(ArchitectureLayout::layout(ArchitectureParser::parse(body)), drawn);
    case DiagramType::sequence:
        return SequenceRenderer::render(SequenceParser::parse(body), drawn);
    case DiagramType::classDiagram:
        return ClassRenderer::render(ClassLayout::layout(ClassParser::parse(body)), drawn);
    case DiagramType::er:
        return ERRenderer::render(ERLayout::layout(ERParser::parse(body)), drawn);
    case DiagramType::gantt:
    case DiagramType::mindmap:
    case DiagramType::timeline:
    case DiagramType::quadrantChart:
    case DiagramType::requirement:
    case DiagramType::c4:
    case DiagramType::sankey:
    case DiagramType::xyChart:
    case DiagramType::block:
    case DiagramType::unrecognised:
        break;
    }
    // The keyword is the header word as the source wrote it, or the whole first line when that
    // starts with no word, so the message shows what was not understood.
    throw MermaidError::unsupportedDiagramType(preprocessed.keyword);
}

} // namespace mermaid::Mermaid
