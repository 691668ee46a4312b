/*
 * Every parse ends in a throw carrying the first part of what detectType returns, and render gives
 * an empty scene.
 */
#include "Mermaid/Journey/Journey.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/MermaidError.h"

namespace mermaid {

JourneyAST JourneyParser::parse(const QString &source)
{
    throw MermaidError::unsupportedDiagramType(DiagramPreprocessor::detectType(source).first);
}

MermaidScene JourneyRenderer::render(const JourneyAST &, MermaidTheme)
{
    return {};
}

} // namespace mermaid
