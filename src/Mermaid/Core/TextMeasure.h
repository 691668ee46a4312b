#pragma once

#include "Mermaid/Core/FontSpec.h"

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Text measurement for every layout and renderer of the package, with the same fonts the bitmap
// and PDF back ends draw with. Fonts are sized in pixels with hinting off, so neither the
// screen's resolution nor the drawing scale changes a width. Any thread; the only shared state is
// the font cache, which guards itself. Needs a QGuiApplication.
namespace mermaid::TextMeasure {

struct Line {
    QString string;
    // The advance width, trailing spaces included, never below 0.
    double width = 0;
    // Each the larger of the line's own value and the font's.
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

struct Block {
    std::vector<Line> lines;
    // The widest line and the lines' total height, each rounded up to a whole point.
    QSizeF size;
    // From the block's top to the first baseline.
    double firstBaseline = 0;
    // From one baseline to the next.
    double lineHeight = 0;
};

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// The font for a description, made once per process and then shared.
QFont font(const FontSpec &spec);

// One line measured as it stands; line breaks inside it are not interpreted.
Line measureLine(const QString &text, const QFont &font);
// The same through the installed metrics backend, or the description's font when none is: for
// a text drawn whole as one element, whatever <br> or backslash-n it holds.
Line measureLine(const QString &text, const FontSpec &spec);

// The hard lines of a label: the six exact <br> forms and backslash-n start new lines.
QStringList splitHardLines(const QString &text);

// A whole label: its hard lines, each wrapped greedily at single spaces to maxWidth when that is
// present and above 0 (a word is never broken), measured in the font with lineSpacing times the
// font's natural line height from baseline to baseline.
Block layout(const QString &text, const FontSpec &spec, std::optional<double> maxWidth, double lineSpacing);

// The line spacing every diagram of the package uses.
inline constexpr double diagramLineSpacing = 1.15;

// Where layout takes its numbers from. The package measures with real fonts; tests install a
// backend of fixed numbers so that layouts can be checked against exact values. Not thread-safe
// to switch: install before any measuring starts and remove (nullptr) after it ends.
class MetricsBackend {
public:
    virtual ~MetricsBackend() = default;
    virtual Line measureLine(const QString &text, const FontSpec &spec) const = 0;
    virtual FontMetrics fontMetrics(const FontSpec &spec) const = 0;
};

void setMetricsBackend(const MetricsBackend *backend);

} // namespace mermaid::TextMeasure
