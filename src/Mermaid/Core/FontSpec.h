#pragma once

#include <QString>

#include <optional>

// A font description shared by the scene and text measurement: family, size in points (drawn
// as pixels at scale 1), weight and slant. A plain value.
namespace mermaid {

struct FontSpec {
    enum class Weight { regular, bold };

    // The family every layout and renderer of the package sets its text in.
    static QString defaultFamily() { return QStringLiteral("Helvetica"); }

    QString family = defaultFamily();
    double size = 16;
    Weight weight = Weight::regular;
    bool italic = false;

    // The family list for web formats: the family, then the usual Helvetica fallbacks.
    QString cssFamily() const;

    // Sizes +0 and -0 are equal (== on doubles already says so).
    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

// "regular" and "bold", and back (exact match only).
QString rawValue(FontSpec::Weight weight);
std::optional<FontSpec::Weight> fontWeightFromRawValue(const QString &text);

// Where a text element's origin lies on its line: at the start, the middle or the end of the
// line's advance width.
enum class TextAnchor { start, middle, end };

// "start", "middle" and "end", and back (exact match only).
QString rawValue(TextAnchor anchor);
std::optional<TextAnchor> textAnchorFromRawValue(const QString &text);

} // namespace mermaid
