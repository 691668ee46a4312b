/*
 * Builds the package's errors through one constructor per kind of failure and words their
 * messages.
 */
#include "Mermaid/Core/MermaidError.h"

namespace mermaid {

// The message bytes are made last because description() reads the other three members, which must
// be set by then; the class declares them in this order. Keeping them in the object lets what()
// return a pointer without allocating.
MermaidError::MermaidError(Kind kind, const QString &text, int line)
    : m_kind(kind)
    , m_text(text)
    , m_line(kind == Kind::parse ? line : 0)
    , m_what(description().toUtf8())
{
}

MermaidError MermaidError::unsupportedDiagramType(const QString &keyword)
{
    return MermaidError(Kind::unsupportedDiagramType, keyword, 0);
}

MermaidError MermaidError::parse(const QString &message, int line)
{
    return MermaidError(Kind::parse, message, line);
}

MermaidError MermaidError::layout(const QString &message)
{
    return MermaidError(Kind::layout, message, 0);
}

QString MermaidError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedDiagramType:
        return QStringLiteral("Unsupported Mermaid diagram type: ") + m_text;
    case Kind::parse:
        if (m_line < 1)
            return QStringLiteral("Parse error: ") + m_text;
        // The line number is filled in before the text is appended, so a "%1" inside the message
        // is not replaced.
        return QStringLiteral("Parse error (line %1): ").arg(m_line) + m_text;
    case Kind::layout:
        return QStringLiteral("Layout error: ") + m_text;
    }
    return QString();
}

} // namespace mermaid
