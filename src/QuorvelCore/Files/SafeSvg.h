#pragma once

#include <QByteArray>

// SVG text made safe to hand to an SVG renderer: the renderer opens any file or address
// that an <image> names, so those elements go, together with every other reference that
// leads outside the document. Pure; any thread.
namespace quorvel {

// The document without <image> elements (with everything inside them), without links that
// do not point into the document itself ("#id"), and without its XML declaration, DTD and
// processing instructions. Empty when the text is not well-formed XML, so that nothing
// half-read is drawn.
QByteArray svgWithoutOutsideReferences(const QByteArray &svg);

} // namespace quorvel
