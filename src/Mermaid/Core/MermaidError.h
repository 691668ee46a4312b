#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The one error the diagram package throws to its caller: a diagram kind it does not draw, a
// mistake in the source with its 1-based line, or a diagram too large to lay out. A value that
// is thrown as an exception and compared by kind and payload.
namespace mermaid {

class MermaidError : public std::exception {
public:
    enum class Kind { unsupportedDiagramType, parse, layout };

    static MermaidError unsupportedDiagramType(const QString &keyword);
    // A line below 1 belongs to no particular line.
    static MermaidError parse(const QString &message, int line);
    static MermaidError layout(const QString &message);

    Kind kind() const { return m_kind; }
    // The keyword of unsupportedDiagramType, or the message of parse and layout.
    const QString &text() const { return m_text; }
    int line() const { return m_line; }

    // "Unsupported Mermaid diagram type: keyword", "Parse error: message",
    // "Parse error (line N): message" or "Layout error: message".
    QString description() const;
    const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const MermaidError &a, const MermaidError &b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_line == b.m_line;
    }

private:
    MermaidError(Kind kind, const QString &text, int line);

    Kind m_kind;
    QString m_text;
    int m_line = 0;
    QByteArray m_what;
};

} // namespace mermaid
