#include "QuorvelShared/ProjectFile/ProjectFileText.h"

#include "QuorvelShared/Foundation/TextRules.h"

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

qsizetype editBodyStart(const QStringList &lines)
{
    if (lines.size() < 2 || trimmedWithLineBreaks(lines[0]) != u"---")
        return 0;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        if (trimmedWithLineBreaks(lines[index]) == u"---")
            return index + 1;
    }
    return 0;
}

bool isBlank(const QString &line)
{
    for (const QChar c : line) {
        if (!isTrimSpaceOrLineBreak(c.unicode()))
            return false;
    }
    return true;
}

QString headingMarker(const QString &line)
{
    const QString text = trimmed(line);
    qsizetype length = 0;
    while (length < text.size() && text[length] == u'#')
        ++length;
    return text.left(length);
}

void appendSection(QStringList &lines, const std::optional<QString> &fence,
                   const QString &marker, const QString &title, const QString &entry,
                   const QString &ending)
{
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

} // namespace quorvel::projectfile
