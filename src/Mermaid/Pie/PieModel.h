#pragma once

#include <QString>

#include <optional>
#include <vector>

// A pie chart as its text gives it: an optional title and the slices in source order. Plain
// values.
namespace mermaid {

struct PieSlice {
    QString label;
    // Any number the source writes: zero, negative, infinite and not-a-number ones included.
    double value = 0;

    friend bool operator==(const PieSlice &, const PieSlice &) = default;
};

struct PieAST {
    std::optional<QString> title;
    std::vector<PieSlice> slices;

    friend bool operator==(const PieAST &, const PieAST &) = default;
};

} // namespace mermaid
