#pragma once

#include <QByteArray>

#include <optional>

// SVG text that an SVG renderer may draw without opening anything: QtSvg reads the target of
// an <image> from anywhere (another file, a FIFO, a device), so only pictures embedded in the
// text itself as a `data:` URL stay. Pure; any thread.
namespace quorvel {

// The document with every <image> element (and all it holds) dropped unless each of its
// references is a `data:` URL holding a raster picture; an embedded SVG picture goes too,
// since it would be drawn by the same renderer with the same reach. The XML declaration,
// DTD and processing instructions go as well. Nothing when the text is not well-formed XML,
// so that nothing half-read is drawn.
std::optional<QByteArray> svgWithoutOutsideImages(const QByteArray &svg);

} // namespace quorvel
