/*
 * Stands in for the gitGraph stages: parse always throws with the source's detected header
 * keyword, and layout and render ignore their input and return empty values.
 */
#include "Mermaid/GitGraph/GitGraph.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/MermaidError.h"

namespace mermaid {

GitGraphAST GitGraphParser::parse(const QString &source)
{
    throw MermaidError::unsupportedDiagramType(DiagramPreprocessor::detectType(source).first);
}

PositionedGitGraph GitGraphLayout::layout(const GitGraphAST &)
{
    return {};
}

MermaidScene GitGraphRenderer::render(const PositionedGitGraph &, MermaidTheme)
{
    return {};
}

} // namespace mermaid
