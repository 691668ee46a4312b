#include "Mermaid/Core/TextMeasure.h"

#include "QuorvelShared/Foundation/NumberText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace mermaid::TextMeasure {

namespace {

std::atomic<const MetricsBackend *> installedBackend{nullptr};

// Wide enough for any line, small enough for the text engine's fixed-point numbers.
constexpr double noWrapWidth = 16'000'000;

// The cache key "family|size|weight|italic", the size as its shortest round-trip decimal with a
// fractional part ("12.0", "13.5").
QString cacheKey(const FontSpec &spec)
{
    QString size = quorvel::numberText(spec.size);
    if (!size.contains(QLatin1Char('.')) && !size.contains(QLatin1Char('e')) && std::isfinite(spec.size))
        size += QStringLiteral(".0");
    return spec.family + QLatin1Char('|') + size + QLatin1Char('|') + rawValue(spec.weight) + QLatin1Char('|')
        + (spec.italic ? QStringLiteral("true") : QStringLiteral("false"));
}

QFont makeFont(const FontSpec &spec)
{
    QFont font(spec.family);
    // Every size the package uses is whole; others are rounded to the nearest pixel.
    const double size = std::isfinite(spec.size) ? std::clamp(std::round(spec.size), 1.0, 4096.0) : 16.0;
    font.setPixelSize(static_cast<int>(size));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setWeight(spec.weight == FontSpec::Weight::bold ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic);
    return font;
}

// The real fonts' numbers.
FontMetrics realFontMetrics(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return {metrics.ascent(), metrics.descent(), metrics.leading()};
}

// Measuring through the installed backend, or the real font.
class Measurer {
public:
    explicit Measurer(const FontSpec &spec)
        : m_spec(spec)
        , m_backend(installedBackend.load())
    {
        if (!m_backend)
            m_font = font(spec);
    }

    Line measure(const QString &text) const
    {
        return m_backend ? m_backend->measureLine(text, m_spec) : measureLine(text, m_font);
    }

    FontMetrics metrics() const { return m_backend ? m_backend->fontMetrics(m_spec) : realFontMetrics(m_font); }

private:
    FontSpec m_spec;
    const MetricsBackend *m_backend;
    QFont m_font;
};

// One hard line broken greedily at single spaces into lines no wider than maxWidth where a
// word allows; empty words (from doubled spaces) are kept.
std::vector<Line> wrap(const QString &text, const Measurer &measurer, double maxWidth)
{
    std::vector<Line> lines;
    QString current;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (current.isEmpty()) {
            current = word;
            continue;
        }
        const QString candidate = current + QLatin1Char(' ') + word;
        if (measurer.measure(candidate).width <= maxWidth) {
            current = candidate;
        } else {
            lines.push_back(measurer.measure(current));
            current = word;
        }
    }
    if (!current.isEmpty())
        lines.push_back(measurer.measure(current));
    if (lines.empty())
        lines.push_back(measurer.measure(QString()));
    return lines;
}

} // namespace

QFont font(const FontSpec &spec)
{
    static std::mutex mutex;
    // Kept for the life of the process and never destroyed: fonts must not outlive the
    // application object, which goes before static objects do.
    static auto *cache = new std::map<QString, QFont>;
    const QString key = cacheKey(spec);
    std::lock_guard lock(mutex);
    auto found = cache->find(key);
    if (found == cache->end())
        found = cache->emplace(key, makeFont(spec)).first;
    return found->second;
}

Line measureLine(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    double width = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line separator inside the text starts another layout line; the widths add up, since
        // the text is still measured as one line.
        line.setLineWidth(noWrapWidth);
        width += line.horizontalAdvance();
        ascent = std::max(ascent, line.ascent());
        descent = std::max(descent, line.descent());
        leading = std::max(leading, line.leading());
    }
    layout.endLayout();
    const FontMetrics fontMetrics = realFontMetrics(font);
    return {text, std::max(width, 0.0), std::max(ascent, fontMetrics.ascent), std::max(descent, fontMetrics.descent),
            std::max(leading, fontMetrics.leading)};
}

QStringList splitHardLines(const QString &text)
{
    QString result = text;
    for (const char *form : {"<br/>", "<br />", "<br>", "<BR/>", "<BR />", "<BR>"})
        result.replace(QLatin1String(form), QStringLiteral("\n"));
    result.replace(QLatin1String("\\n"), QStringLiteral("\n"));
    return result.split(QLatin1Char('\n'));
}

Block layout(const QString &text, const FontSpec &spec, std::optional<double> maxWidth, double lineSpacing)
{
    const Measurer measurer(spec);
    const bool wrapping = maxWidth && *maxWidth > 0;
    Block block;
    for (const QString &hardLine : splitHardLines(text)) {
        if (wrapping) {
            for (Line &line : wrap(hardLine, measurer, *maxWidth))
                block.lines.push_back(std::move(line));
        } else {
            block.lines.push_back(measurer.measure(hardLine));
        }
    }
    if (block.lines.empty())
        block.lines.push_back(measurer.measure(QString()));
    const FontMetrics metrics = measurer.metrics();
    block.lineHeight = lineSpacing * (metrics.ascent + metrics.descent + metrics.leading);
    double widest = 0;
    for (const Line &line : block.lines)
        widest = std::max(widest, line.width);
    block.size = QSizeF(std::ceil(widest), std::ceil(double(block.lines.size()) * block.lineHeight));
    block.firstBaseline = (block.lineHeight - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent;
    return block;
}

Line measureLine(const QString &text, const FontSpec &spec)
{
    return Measurer(spec).measure(text);
}

void setMetricsBackend(const MetricsBackend *backend)
{
    installedBackend.store(backend);
}

} // namespace mermaid::TextMeasure
