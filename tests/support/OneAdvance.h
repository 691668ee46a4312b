#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace quorvel::test {

// Whether the glyphs of `font`, as it resolves on this machine, share one advance: what a
// reader sees of a monospaced font. fontconfig's spacing flag is not that (Noto Sans Mono
// is drawn with one advance but not marked as monospaced), so this measures narrow, wide
// and punctuation glyphs instead of asking QFontInfo::fixedPitch().
inline bool glyphsShareOneAdvance(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('i'));
    if (advance <= 0)
        return false;
    for (const QChar glyph : QStringLiteral("Wm.|0_"))
        if (qAbs(metrics.horizontalAdvance(glyph) - advance) > 0.01)
            return false;
    return true;
}

} // namespace quorvel::test
