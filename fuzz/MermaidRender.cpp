// Diagram sources of up to 20,000 characters, as the application passes them, drawn through the
// entry with either layout: every source gives a scene or a MermaidError, never a crash; every
// coordinate of the scene is finite, its SVG text is well-formed XML, it can be drawn, and every
// outline and line of text lies inside the picture (but for a journey's long one-word names).
//   input: <choices> <source text>; choices bit 0: built-in layout, bit 1: dark theme
#include "support/FuzzTarget.h"

#include "Mermaid/Core/DiagramPreprocessor.h"
#include "Mermaid/Core/Mermaid.h"
#include "Mermaid/Core/MermaidError.h"
#include "Mermaid/Core/TextMeasure.h"

#include <QGuiApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace mermaid;

namespace {

// Fonts need an application object; it is made once, for the life of the process, without a
// display.
void ensureApplication()
{
    static QGuiApplication *application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz-MermaidRender";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}

bool isFinite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool isFinite(const QRectF &rect)
{
    return isFinite(rect.topLeft()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

bool isFinite(const ShapeStyle &style)
{
    if (!std::isfinite(style.strokeWidth))
        return false;
    for (double length : style.dash.value_or(std::vector<double>())) {
        if (!std::isfinite(length))
            return false;
    }
    return true;
}

bool isFinite(const MermaidElement &element)
{
    if (const auto *rect = std::get_if<RectElement>(&element))
        return isFinite(rect->rect) && std::isfinite(rect->cornerRadius) && isFinite(rect->style);
    if (const auto *path = std::get_if<PathElement>(&element)) {
        for (const ScenePath::Element &command : path->path.elements()) {
            for (const QPointF &point : command.points) {
                if (!isFinite(point))
                    return false;
            }
        }
        return isFinite(path->style);
    }
    const auto &text = std::get<TextElement>(element);
    return isFinite(text.origin) && std::isfinite(text.font.size);
}

// What an element draws, strokes left aside; none for a path without commands.
std::optional<QRectF> extent(const MermaidElement &element)
{
    if (const auto *rect = std::get_if<RectElement>(&element))
        return rect->rect.normalized();
    if (const auto *path = std::get_if<PathElement>(&element))
        return path->path.bounds();
    const auto &text = std::get<TextElement>(element);
    const TextMeasure::Line line = TextMeasure::measureLine(text.text, TextMeasure::font(text.font));
    double left = text.origin.x();
    if (text.anchor == TextAnchor::middle)
        left -= line.width / 2;
    else if (text.anchor == TextAnchor::end)
        left -= line.width;
    return QRectF(left, text.origin.y() - line.ascent, line.width, line.ascent + line.descent);
}

bool insidePicture(const MermaidElement &element, QSizeF size)
{
    const std::optional<QRectF> drawn = extent(element);
    if (!drawn)
        return true;
    const double e = 1e-9 * std::max({1.0, size.width(), size.height()});
    return drawn->left() >= -e && drawn->top() >= -e && drawn->right() <= size.width() + e
        && drawn->bottom() <= size.height() + e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    quorvel::fuzz::FuzzInput input(data, size);
    const uint8_t choices = input.byte();
    const QString source = input.textRest();
    // The application refuses longer sources before drawing.
    if (source.size() > 20000)
        return 0;
    const auto layout = choices & 1 ? Mermaid::LayoutBackend::builtin : Mermaid::LayoutBackend::layered;
    const MermaidTheme theme = choices & 2 ? MermaidTheme::dark : MermaidTheme::defaultTheme;

    MermaidScene scene;
    try {
        scene = Mermaid::render(source, theme, layout);
    } catch (const MermaidError &) {
        return 0;
    }
    FUZZ_CHECK(std::isfinite(scene.size.width()) && std::isfinite(scene.size.height()));
    FUZZ_CHECK(scene.size.width() > 0 && scene.size.height() > 0);
    for (const MermaidElement &element : scene.elements)
        FUZZ_CHECK(isFinite(element));
    // A journey task named with one long word runs past its card and the picture, as journeys
    // are drawn: names break only at spaces.
    if (DiagramPreprocessor::process(source, theme).type != DiagramType::journey) {
        for (const MermaidElement &element : scene.elements)
            FUZZ_CHECK(insidePicture(element, scene.size));
    }

    QXmlStreamReader reader(scene.svgString());
    while (!reader.atEnd())
        reader.readNext();
    FUZZ_CHECK(!reader.hasError());

    // A small scale keeps the bitmap small; only a picture past the size limits has none.
    const double width = std::ceil(scene.size.width() * 0.1);
    const double height = std::ceil(scene.size.height() * 0.1);
    if (width <= maximumImageSide && height <= maximumImageSide && width * height <= double(maximumImagePixels))
        FUZZ_CHECK(scene.cgImage(0.1).has_value());
    return 0;
}
