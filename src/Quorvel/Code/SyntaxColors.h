#pragma once

#include "QuorvelCore/Code/SyntaxHighlighter.h"

#include <QColor>

class QPalette;

namespace quorvel {

// The colours of the code views, one per token kind, for a light or a dark palette.
// Callers ask again when the palette changes.
class SyntaxColors {
public:
    SyntaxColors() = delete;

    static QColor color(SyntaxToken::Kind kind, const QPalette &palette);
    static QColor color(SyntaxToken::Kind kind, bool dark);
};

} // namespace quorvel
