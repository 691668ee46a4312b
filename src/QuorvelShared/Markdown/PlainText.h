#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// Markdown made plain: the common inline marks stripped so that the text can be shown or sent
// as plain text. Pure functions; safe on any thread.
class PlainText {
public:
    PlainText() = delete;

    // The text without links, bold, code and single-emphasis marks, trimmed of spaces and tabs
    // (line breaks stay). Headings, list markers, quotes and HTML are not touched.
    static QString fromMarkdown(const QString &markdown);

    // Every non-empty line made plain, stripped of heading, quote and bullet marks at both ends,
    // joined with single spaces; absent when nothing is left.
    static std::optional<QString> oneLine(const QString &markdown);
};

} // namespace quorvel
