#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvel {

// The opening line of a fenced code block.
struct MarkdownFence {
    QChar character; // "`" or "~"
    int length = 0;  // at least 3
    std::optional<QString> info; // the first word of the info string

    friend bool operator==(const MarkdownFence &, const MarkdownFence &) = default;

    // The fence that a trimmed line opens, or none.
    static std::optional<MarkdownFence> opening(QStringView line);
    // Whether a trimmed line closes this fence: only fence characters, at least as many.
    bool closes(QStringView line) const;
};

} // namespace quorvel
