/*
 * Recognizes the line that opens a fenced code block and, from the character and length kept
 * there, the line that closes it.
 */
#include "QuorvelShared/Markdown/MarkdownFence.h"

#include "QuorvelShared/Markdown/MarkdownText.h"

namespace quorvel {

using markdowntext::isCharacter;

std::optional<MarkdownFence> MarkdownFence::opening(QStringView line)
{
    if (line.isEmpty())
        return std::nullopt;
    const char16_t c = line[0].unicode();
    if (c != u'`' && c != u'~')
        return std::nullopt;
    qsizetype run = 0;
    while (isCharacter(line, run, c))
        ++run;
    if (run < 3)
        return std::nullopt;

    const QStringView rest = line.sliced(run);
    // A backtick later in the line rules out a backtick fence, so "```a```" stays ordinary text; a
    // tilde fence has no such limit.
    if (c == u'`') {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            if (isCharacter(rest, i, u'`'))
                return std::nullopt;
        }
    }
    MarkdownFence fence{QChar(c), int(std::min<qsizetype>(run, INT_MAX)), std::nullopt};
    const QStringView words = markdowntext::trimmedView(rest);
    qsizetype end = 0;
    while (end < words.size() && !isCharacter(words, end, u' '))
        ++end;
    if (end > 0)
        fence.info = words.first(end).toString();
    return fence;
}

bool MarkdownFence::closes(QStringView line) const
{
    // The empty test matters for a default fence, whose length 0 any line would meet. A fence of 4
    // is not closed by "```".
    if (line.isEmpty() || line.size() < length)
        return false;
    for (const QChar unit : line) {
        if (unit != character)
            return false;
    }
    return true;
}

} // namespace quorvel
