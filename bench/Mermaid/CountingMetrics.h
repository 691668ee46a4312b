#pragma once

#include "Mermaid/Core/TextMeasure.h"

#include <QFontMetricsF>

#include <atomic>
#include <cstdint>

namespace mermaid::bench {

// Measures with the real fonts, as the package does without a backend, and counts the calls,
// so that a benchmark can report how many texts a draw measures. Installed for its lifetime;
// count in a run of its own, outside the timed loop, as the counting costs a little.
class CountingMetrics final : public TextMeasure::MetricsBackend {
public:
    CountingMetrics() { TextMeasure::setMetricsBackend(this); }
    ~CountingMetrics() override { TextMeasure::setMetricsBackend(nullptr); }
    CountingMetrics(const CountingMetrics &) = delete;
    CountingMetrics &operator=(const CountingMetrics &) = delete;

    TextMeasure::Line measureLine(const QString &text, const FontSpec &spec) const override
    {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        return TextMeasure::measureLine(text, TextMeasure::font(spec));
    }

    TextMeasure::FontMetrics fontMetrics(const FontSpec &spec) const override
    {
        m_calls.fetch_add(1, std::memory_order_relaxed);
        const QFontMetricsF metrics(TextMeasure::font(spec));
        return {metrics.ascent(), metrics.descent(), metrics.leading()};
    }

    // Lines measured and font metrics asked for since the start or the last reset.
    std::int64_t calls() const { return m_calls.load(std::memory_order_relaxed); }
    void reset() { m_calls.store(0, std::memory_order_relaxed); }

private:
    mutable std::atomic<std::int64_t> m_calls{0};
};

} // namespace mermaid::bench
