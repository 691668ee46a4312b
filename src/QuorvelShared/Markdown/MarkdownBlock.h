#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace quorvel {

// One block of a Markdown text as the small line-based parser sees it. Nothing nests: list
// items and quotes hold plain text, and inline syntax stays in the texts.
struct MarkdownBlock {
    // Consecutive text lines, each trimmed, joined with "\n".
    struct Paragraph {
        QString text;
        friend bool operator==(const Paragraph &, const Paragraph &) = default;
    };
    // An ATX heading; `level` is the number of "#" characters (1 to 6).
    struct Heading {
        int level = 1;
        QString text;
        friend bool operator==(const Heading &, const Heading &) = default;
    };
    // One list item; `marker` is "•" for a bullet, the digits and "." for a numbered item;
    // `indent` is half the number of leading spaces.
    struct ListItem {
        QString marker;
        QString text;
        int indent = 0;
        friend bool operator==(const ListItem &, const ListItem &) = default;
    };
    // The lines of a fenced block, untrimmed, joined with "\n".
    struct Code {
        QString text;
        friend bool operator==(const Code &, const Code &) = default;
    };
    // A pipe table; rows need not have as many cells as the header.
    struct Table {
        QStringList header;
        QList<QStringList> rows;
        friend bool operator==(const Table &, const Table &) = default;
    };
    // The text of consecutive quote lines, joined with "\n".
    struct Quote {
        QString text;
        friend bool operator==(const Quote &, const Quote &) = default;
    };
    // A thematic break.
    struct Rule {
        friend bool operator==(const Rule &, const Rule &) = default;
    };

    using Value = std::variant<Paragraph, Heading, ListItem, Code, Table, Quote, Rule>;

    Value value;

    MarkdownBlock() = default;
    template<typename Case>
        requires std::is_constructible_v<Value, Case &&>
    MarkdownBlock(Case &&block) // NOLINT: implicit, so that a case reads as a block
        : value(std::forward<Case>(block))
    {
    }

    template<typename Case>
    const Case *as() const
    {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const MarkdownBlock &, const MarkdownBlock &) = default;

    // The blocks of a whole text in document order; never fails.
    static QList<MarkdownBlock> parse(const QString &text);
};

} // namespace quorvel
