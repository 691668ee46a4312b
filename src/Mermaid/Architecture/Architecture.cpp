/*
 * Refuses every architecture source by throwing with the first value that detectType returns, so
 * the later stages ignore their arguments and return empty results.
 */
#include "Mermaid/Architecture/Architecture.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/MermaidError.h"

namespace mermaid {

ArchitectureAST ArchitectureParser::parse(const QString &source)
{
    throw MermaidError::unsupportedDiagramType(DiagramPreprocessor::detectType(source).first);
}

PositionedArchitecture ArchitectureLayout::layout(const ArchitectureAST &)
{
    return {};
}

MermaidScene ArchitectureRenderer::render(const PositionedArchitecture &, MermaidTheme)
{
    return {};
}

} // namespace mermaid
