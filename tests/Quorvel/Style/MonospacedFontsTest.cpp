#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Terminal/ProjectTerminalView.h"

#include "support/OneAdvance.h"

#include <gtest/gtest.h>

using namespace quorvel;

// Code, diffs and terminals line their text up in columns: whatever font "monospace"
// resolves to on this machine (DejaVu Sans Mono, or Noto Sans Mono, which fontconfig does not
// mark as monospaced), its glyphs must share one advance as the reader sees them.
TEST(MonospacedFonts, CodeAndTerminalGlyphsShareOneAdvance)
{
    EXPECT_TRUE(test::glyphsShareOneAdvance(CodeTextView::codeFont())) << CodeTextView::codeFont().family().toStdString();
    for (const TerminalTheme theme : TerminalThemes::allCases) {
        const QFont font = ProjectTerminalView::fontFor(theme);
        EXPECT_TRUE(test::glyphsShareOneAdvance(font)) << font.family().toStdString();
        QFont bold = font;
        bold.setBold(true);
        EXPECT_TRUE(test::glyphsShareOneAdvance(bold)) << "bold " << font.family().toStdString();
    }
}
