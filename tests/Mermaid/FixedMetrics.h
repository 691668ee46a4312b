#pragma once

#include "Mermaid/Core/TextMeasure.h"

#include "Mermaid/Printers.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QHash>

#include <gtest/gtest.h>

// Text measurement with fixed numbers, so that layouts and renderers can be checked against
// exact values: every character advances `advance` points (unless the text has its own width in
// `widths`), and every font has the same ascent, descent and leading.
namespace mermaid::test {

class FixedMetrics : public TextMeasure::MetricsBackend {
public:
    double advance = 10;
    // Ascent + descent + leading 20: a line is 23 high at the diagrams' spacing of 1.15.
    TextMeasure::FontMetrics metrics{15, 5, 0};
    QHash<QString, double> widths;

    TextMeasure::Line measureLine(const QString &text, const FontSpec &) const override
    {
        const double width = widths.value(text, advance * double(quorvel::graphemeCount(text)));
        return {text, width, metrics.ascent, metrics.descent, metrics.leading};
    }

    TextMeasure::FontMetrics fontMetrics(const FontSpec &) const override { return metrics; }
};

// A test fixture that measures with FixedMetrics.
class FixedMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { TextMeasure::setMetricsBackend(&fixed); }
    void TearDown() override { TextMeasure::setMetricsBackend(nullptr); }

    FixedMetrics fixed;
};

} // namespace mermaid::test
