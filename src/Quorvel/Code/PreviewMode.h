#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// How the Code tab shows a file that can be previewed (Markdown, SVG): drawn, as source
// text, or both side by side. Stored under "codePreviewMode" as its raw value.
enum class PreviewMode { preview, source, split };

inline QString rawValue(PreviewMode mode)
{
    switch (mode) {
    case PreviewMode::source: return QStringLiteral("source");
    case PreviewMode::split: return QStringLiteral("split");
    case PreviewMode::preview: break;
    }
    return QStringLiteral("preview");
}

inline QString title(PreviewMode mode)
{
    switch (mode) {
    case PreviewMode::source: return QStringLiteral("Source");
    case PreviewMode::split: return QStringLiteral("Split");
    case PreviewMode::preview: break;
    }
    return QStringLiteral("Preview");
}

// The mode a stored string names; the default (`preview`) for anything else.
inline PreviewMode previewModeFromRawValue(const std::optional<QString> &raw)
{
    if (raw == QLatin1String("source"))
        return PreviewMode::source;
    if (raw == QLatin1String("split"))
        return PreviewMode::split;
    return PreviewMode::preview;
}

} // namespace quorvel
