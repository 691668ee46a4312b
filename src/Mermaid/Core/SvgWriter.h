#pragma once

#include "Mermaid/Core/ScenePath.h"

#include <QString>

// The pieces of the SVG text that MermaidScene::svgString writes. Pure; any thread.
namespace mermaid {

// A number rounded to two decimals, halves away from zero, without trailing zeros: 12, 3, 7.5,
// 3.14, 0.13, -2.5; "-0" and a number that is not finite are written "0".
QString svgNumber(double value);

// "&", "<" and ">" escaped for XML text content, and every character XML cannot hold (control
// characters but tab, line feed and carriage return; unpaired surrogates; U+FFFE and U+FFFF)
// replaced by U+FFFD; everything else, quotation marks included, unchanged.
QString escapeText(const QString &text);

namespace SvgPath {

// Path data: one command per element without separators, "M x y", "L x y", "Q cx cy x y",
// "C c1x c1y c2x c2y x y" and "Z", a command letter directly followed by its first number.
QString string(const ScenePath &path);

} // namespace SvgPath

} // namespace mermaid
