/*
 * Words the line about a message's tools and decides whether a message matches a find-in-chat
 * search. The three contains overloads form a chain: the string form trims and builds the search,
 * the next works out the shown text, and the last does the comparing, so a caller can enter at
 * whichever step it has already prepared.
 */
#include "QuorvelCore/Agents/ClaudeMessage.h"

#include "QuorvelCore/Text/LocalizedSearch.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/MarkdownInline.h"

namespace quorvel {

std::optional<QString> ClaudeMessage::toolCounts(const QStringList &tools)
{
    if (tools.isEmpty())
        return std::nullopt;
    QStringList order;
    QHash<QString, int> counts;
    for (const QString &tool : tools) {
        // The old count is 0 only at a name's first sighting, so order takes each name once: Read,
        // Bash, Read gives the order Read, Bash with counts 2 and 1, joined as "Read ×2, Bash".
        if (counts[tool]++ == 0)
            order.append(tool);
    }
    QStringList parts;
    for (const QString &tool : order) {
        const int count = counts.value(tool);
        parts.append(count == 1 ? tool : tool + QStringLiteral(" \u00D7") + QString::number(count));
    }
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> ClaudeMessage::toolSummary() const
{
    const std::optional<QString> counts = toolCounts(tools);
    if (!counts)
        return std::nullopt;
    return QStringLiteral("Used ") + *counts;
}

QString ClaudeMessage::shownText(const QString &markdown)
{
    QString shown;
    for (const MarkdownSpan &span : MarkdownInline::attributed(markdown, false))
        shown += span.text;
    return shown;
}

bool ClaudeMessage::contains(const QString &search) const
{
    const QString needle = trimmedWithLineBreaks(search);
    if (needle.isEmpty())
        return false;
    return contains(LocalizedSearch(needle));
}

bool ClaudeMessage::contains(const LocalizedSearch &search) const
{
    // The overload below does not look at the shown text of a user's message, so the Markdown pass
    // is saved there.
    return contains(search, role == Role::user ? QString() : shownText(text));
}

bool ClaudeMessage::contains(const LocalizedSearch &search, const QString &shown) const
{
    if (search.foundIn(text))
        return true;
    // Text without inline marks shows as it is written: that was searched just now.
    if (role != Role::user && shown != text && search.foundIn(shown))
        return true;
    for (const ClaudeAnswer &answer : answers) {
        if (search.foundIn(answer.question) || search.foundIn(answer.answer))
            return true;
    }
    for (const QString &command : commands) {
        if (search.foundIn(command))
            return true;
    }
    for (const QString &tool : tools) {
        if (search.foundIn(tool))
            return true;
    }
    return sender && search.foundIn(*sender);
}

} // namespace quorvel
