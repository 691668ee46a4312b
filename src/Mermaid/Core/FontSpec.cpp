/*
 * Converts font weights and text anchors to and from their text names, and builds the CSS family
 * list.
 */
#include "Mermaid/Core/FontSpec.h"

namespace mermaid {

QString FontSpec::cssFamily() const
{
    // The family goes in as written, with no quotes added around it.
    return family + QStringLiteral(", 'Helvetica Neue', Helvetica, Arial, sans-serif");
}

QString rawValue(FontSpec::Weight weight)
{
    return weight == FontSpec::Weight::bold ? QStringLiteral("bold") : QStringLiteral("regular");
}

// Case and surrounding spaces count: "Bold" gives no weight.
std::optional<FontSpec::Weight> fontWeightFromRawValue(const QString &text)
{
    if (text == QLatin1String("regular"))
        return FontSpec::Weight::regular;
    if (text == QLatin1String("bold"))
        return FontSpec::Weight::bold;
    return std::nullopt;
}

QString rawValue(TextAnchor anchor)
{
    switch (anchor) {
    case TextAnchor::start:
        return QStringLiteral("start");
    case TextAnchor::middle:
        return QStringLiteral("middle");
    case TextAnchor::end:
        return QStringLiteral("end");
    }
    // Reached only by a value outside the three enumerators.
    return QString();
}

std::optional<TextAnchor> textAnchorFromRawValue(const QString &text)
{
    // Compares against rawValue, so the names are spelled in one place and both directions agree.
    for (TextAnchor anchor : {TextAnchor::start, TextAnchor::middle, TextAnchor::end}) {
        if (rawValue(anchor) == text)
            return anchor;
    }
    return std::nullopt;
}

} // namespace mermaid
