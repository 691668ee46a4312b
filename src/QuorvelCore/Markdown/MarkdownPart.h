#pragma once

#include "QuorvelShared/Markdown/MarkdownBlock.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// One part of a Markdown document as the preview draws it: ordinary Markdown, fenced code, a
// fenced Mermaid diagram, or a line that is one picture.
struct MarkdownPart {
    // A stretch of ordinary Markdown.
    struct Blocks {
        QList<MarkdownBlock> blocks;
        friend bool operator==(const Blocks &, const Blocks &) = default;
    };
    // A fenced code block; `language` is the fence's info word as written.
    struct Code {
        QString text;
        std::optional<QString> language;
        friend bool operator==(const Code &, const Code &) = default;
    };
    // A fenced block whose info word is "mermaid" in any letter case.
    struct Mermaid {
        QString text;
        friend bool operator==(const Mermaid &, const Mermaid &) = default;
    };
    // A line that consists of one Markdown image.
    struct Image {
        QString alt;
        QString source;
        friend bool operator==(const Image &, const Image &) = default;
    };

    using Value = std::variant<Blocks, Code, Mermaid, Image>;

    Value value;

    MarkdownPart() = default;
    template<typename Case>
        requires std::is_constructible_v<Value, Case &&>
    MarkdownPart(Case &&part) // NOLINT: implicit, so that a case reads as a part
        : value(std::forward<Case>(part))
    {
    }

    template<typename Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const MarkdownPart &, const MarkdownPart &) = default;

    // The parts of a document in order; never fails.
    static QList<MarkdownPart> parse(const QString &text);
};

} // namespace quorvel
