/*
 * Cuts Markdown text into parts, walking its lines once from top to bottom. Ordinary lines collect
 * in a pending list until a fence, a picture line or the end of the text closes the stretch; the
 * list then goes through MarkdownBlock::parse as one piece. That flush comes before the new part
 * is appended, which keeps the parts in the order of the text.
 */
#include "QuorvelCore/Markdown/MarkdownPart.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/MarkdownFence.h"

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

// The image part of a trimmed line that is exactly one Markdown image, or none.
std::optional<MarkdownPart> image(const QString &line)
{
    if (!line.startsWith("!["_L1) || !line.endsWith(u')'))
        return std::nullopt;
    // For ![cat](a.png "A cat") the middle is at 5, so the alt text is "cat", the inner text is
    // a.png "A cat", and the source ends up as a.png.
    const qsizetype middle = line.indexOf("]("_L1);
    if (middle < 0)
        return std::nullopt;
    const QString alt = line.mid(2, middle - 2);
    if (alt.contains(u']'))
        return std::nullopt;
    const qsizetype innerStart = middle + 2;
    const qsizetype innerEnd = line.size() - 1; // before the final ")"
    if (innerEnd < innerStart)
        return std::nullopt;
    const QString inner = trimmed(line.mid(innerStart, innerEnd - innerStart));
    // Two images on one line, as in ![a](b) ![c](d), leave a ")" in here, so the line stays
    // ordinary Markdown.
    if (inner.contains(u')'))
        return std::nullopt;
    QString source = inner;
    const qsizetype space = inner.indexOf(u' ');
    // The rest is dropped as a title when it begins with a quote; a source such as my cat.png
    // keeps its space.
    if (space >= 0 && trimmed(inner.mid(space)).startsWith(u'"'))
        source = inner.left(space);
    if (source.isEmpty())
        return std::nullopt;
    return MarkdownPart::Image{alt, source};
}

} // namespace

QList<MarkdownPart> MarkdownPart::parse(const QString &text)
{
    QList<MarkdownPart> parts;
    if (text.isEmpty())
        return parts;
    const QStringList lines = normalizedLineEndings(text).split(u'\n');

    QStringList pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        QList<MarkdownBlock> blocks = MarkdownBlock::parse(pending.join(u'\n'));
        pending.clear();
        if (blocks.isEmpty())
            return;
        if (!parts.isEmpty())
            if (auto *last = std::get_if<Blocks>(&parts.last().value)) {
                last->blocks.append(std::move(blocks));
                return;
            }
        parts.append(Blocks{std::move(blocks)});
    };

    const qsizetype count = lines.size();
    qsizetype index = 0;
    while (index < count) {
        const QString line = trimmed(lines[index]);
        if (const auto fence = MarkdownFence::opening(line)) {
            flush();
            QStringList code;
            qsizetype next = index + 1;
            // A fence left open takes the rest of the text as code.
            while (next < count && !fence->closes(trimmed(lines[next]))) {
                code.append(lines[next]);
                ++next;
            }
            const QString body = code.join(u'\n');
            if (fence->info && fence->info->toLower() == "mermaid"_L1)
                parts.append(Mermaid{body});
            else
                parts.append(Code{body, fence->info});
            index = next + 1;
            continue;
        }
        if (auto picture = image(line)) {
            flush();
            parts.append(std::move(*picture));
        } else {
            // Kept untrimmed, so that MarkdownBlock::parse still sees the indentation.
            pending.append(lines[index]);
        }
        ++index;
    }
    flush();
    return parts;
}

} // namespace quorvel
