/*
 * Every parse ends in a throw carrying the first part of what detectType returns, and render gives
 * an empty scene.
 */
#include "Mermaid/Pie/Pie.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/MermaidError.h"

namespace mermaid {

PieAST PieParser::parse(const QString &source)
{
    throw MermaidError::unsupportedDiagramType(DiagramPreprocessor::detectType(source).first);
}

MermaidScene PieRenderer::render(const PieAST &, MermaidTheme)
{
    return {};
}

} // namespace mermaid
