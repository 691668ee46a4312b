#include "QuorvelCore/Code/SyntaxHighlighter.h"

namespace quorvel {

QList<SyntaxToken> SyntaxHighlighter::tokens(const QString &) const
{
    return {};
}

} // namespace quorvel
