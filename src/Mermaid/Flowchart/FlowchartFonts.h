#pragma once

#include "Mermaid/Core/FontSpec.h"
#include "Mermaid/Core/TextMeasure.h"

// The three fonts of flowcharts and state diagrams, shared by both layouts and the renderer so
// that what is measured is what is drawn.
namespace mermaid::FlowchartFonts {

inline FontSpec nodeLabel()
{
    return FontSpec{FontSpec::defaultFamily(), 16, FontSpec::Weight::regular, false};
}

inline FontSpec edgeLabel()
{
    return FontSpec{FontSpec::defaultFamily(), 13, FontSpec::Weight::regular, false};
}

inline FontSpec subgraphTitle()
{
    return FontSpec{FontSpec::defaultFamily(), 16, FontSpec::Weight::bold, false};
}

// A label measured without wrapping at the diagrams' line spacing.
inline TextMeasure::Block measure(const QString &text, const FontSpec &font)
{
    return TextMeasure::layout(text, font, std::nullopt, TextMeasure::diagramLineSpacing);
}

} // namespace mermaid::FlowchartFonts
