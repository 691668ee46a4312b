#pragma once

#include <QString>

#include <cstdint>

// A colour of the diagram package: sRGB components and alpha, each nominally 0...1. A plain
// value: the scene, the palettes and the back ends copy it freely between threads.
namespace mermaid {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // An opaque colour from 0xRRGGBB, each component n/255.
    static constexpr Color rgb(std::uint32_t hex)
    {
        return Color{((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, 1};
    }

    // Black or white, whichever reads better on this colour: black when the WCAG relative
    // luminance of the colour is above 0.42. Alpha plays no part. A colour with a component that
    // is not a number reads as black.
    Color contrastingTextColor() const;

    // The colour as SVG paint: "#rrggbb" when alpha is at least 0.999, else "rgba(r,g,b,a)" with
    // the alpha rounded to two decimals. A colour with a component that is not a finite number
    // gives "#000000".
    QString svgString() const;

    friend bool operator==(const Color &, const Color &) = default;
};

} // namespace mermaid
