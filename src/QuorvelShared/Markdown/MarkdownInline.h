#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quorvel {

// One run of styled text: the styles that apply to all of it and the link it opens, if any.
struct MarkdownSpan {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QUrl> link;

    friend bool operator==(const MarkdownSpan &, const MarkdownSpan &) = default;
};

// The inline level of Markdown: emphasis, strong emphasis, code spans, strikethrough, links,
// images (shown as their text) and autolinks. Block syntax stays literal, and spaces and line
// breaks stay as written. Pure; safe on any thread.
class MarkdownInline {
public:
    MarkdownInline() = delete;

    // The text of one block as styled spans, in order; adjacent runs with the same styles are
    // one span. A link that `keepsLink` refuses loses only its link: its words and styles stay.
    static QList<MarkdownSpan> attributed(const QString &markdown, bool allowsRelativeLinks);

    // Whether a link may stay active: http or https with a host, or (when allowed) a relative
    // link without a host that does not begin with "//".
    static bool keepsLink(const QUrl &url, bool allowsRelativeLinks);
};

} // namespace quorvel
