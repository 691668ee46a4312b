/*
 * Holds the line tests that decide what counts as a bullet, fence, heading or front matter, so
 * that reading and editing judge a line alike. SplitText maps the pieces found at line breaks back
 * to the lines they came from, and appendSection builds a new section at the end of such a line
 * list, with the ending its caller passes in.
 */
#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include <QTextBoundaryFinder>

namespace quorvel::projectfile {

bool startsWithBullet(const QString &line)
{
    if (line.size() < 2 || line[1] != u' ')
        return false;
    const QChar bullet = line[0];
    if (bullet != u'-' && bullet != u'*' && bullet != u'+')
        return false;
    // A combining mark right after the space makes the space part of a longer
    // character; only non-ASCII text can do that.
    if (line.size() > 2 && line[2].unicode() >= 0x300) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
        finder.setPosition(2);
        return finder.isAtBoundary();
    }
    return true;
}

std::optional<QString> fenceRun(const QString &line)
{
    if (!line.startsWith(u"```") && !line.startsWith(u"~~~"))
        return std::nullopt;
    const QChar marker = line[0];
    qsizetype length = 0;
    while (length < line.size() && line[length] == marker)
        ++length;
    return line.left(length);
}

std::optional<qsizetype> frontMatterEnd(const QStringList &lines)
{
    if (lines.size() < 2 || trimmed(lines[0]) != u"---")
        return std::nullopt;
    // Starts at 1, so that the opening line is not taken for its own end.
    for (qsizetype index = 1; index < lines.size(); ++index) {
        if (trimmed(lines[index]) == u"---")
            return index;
    }
    return std::nullopt;
}

QString headingMarker(const QString &line)
{
    qsizetype length = 0;
    while (length < line.size() && line[length] == u'#')
        ++length;
    return line.left(length);
}

SplitText::SplitText(const QStringList &lines)
{
    m_nonBlank.resize(lines.size());
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const QString &text = lines[line];
        qsizetype start = 0;
        const auto add = [&](qsizetype end) {
            QString piece = text.mid(start, end - start);
            if (!trimmed(piece).isEmpty())
                ++m_nonBlank[line];
            m_pieces.append(std::move(piece));
            m_lineOf.append(line);
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (isLineBreak(text[i].unicode())) {
                add(i);
                start = i + 1;
            }
        }
        // The rest after the last break is added even when empty, so each line has at least one
        // piece.
        add(text.size());
    }
}

bool hasLineBreak(const QString &text)
{
    for (const QChar c : text) {
        if (isLineBreak(c.unicode()))
            return true;
    }
    return false;
}

bool isBlank(const QString &line)
{
    for (const QChar c : line) {
        if (!isTrimSpaceOrLineBreak(c.unicode()))
            return false;
    }
    return true;
}

void appendSection(QStringList &lines, const std::optional<QString> &fence,
                   const QString &marker, const QString &title, const QString &entry,
                   const QString &ending)
{
    // isBlank also holds for a line with only a carriage return, so exactly one blank line ends up
    // before the new heading.
    while (!lines.isEmpty() && isBlank(lines.last()))
        lines.removeLast();
    // A section appended inside an open fenced block would be read as code.
    if (fence)
        lines.append(*fence + ending);
    lines.append(ending);
    lines.append(marker + u' ' + title + ending);
    lines.append(entry);
    lines.append(QString());
}

QString lineEnding(const QStringList &lines)
{
    return !lines.isEmpty() && lines[0].endsWith(u'\r') ? QStringLiteral("\r") : QString();
}

} // namespace quorvel::projectfile
