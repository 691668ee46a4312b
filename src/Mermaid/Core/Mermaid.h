#pragma once

#include "Mermaid/Core/Scene.h"
#include "Mermaid/Core/Theme.h"

#include <QString>

// The one entry of the diagram package: Mermaid text in, a drawing out. Each call preprocesses
// the text, detects its kind and runs that kind's parser, layout and renderer on the calling
// thread; several calls may run at once on different threads. Nothing is kept between calls but
// the font cache.
namespace mermaid::Mermaid {

// How flowcharts and state diagrams are placed. Both are layered layouts: `layered` goes through
// the layered graph layout module (falling back to the built-in one when that fails), `builtin`
// uses only the package's own layout.
enum class LayoutBackend { builtin, layered };

// `builtin` exactly when the environment variable MERMAID_LAYERED is "0"; read on every call.
LayoutBackend defaultLayoutBackend();

// The scene of a diagram. A requested dark theme always wins; otherwise a theme the source names
// in its front matter or first init directive wins over the requested default. Throws
// MermaidError: unsupportedDiagramType for kinds this version does not draw, parse for mistakes in
// the source (with the source's own line), layout for a diagram too large to place.
MermaidScene render(const QString &source, MermaidTheme theme, LayoutBackend layout);

} // namespace mermaid::Mermaid
