#pragma once

#include "QuorvelShared/Foundation/TextRules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Line rules shared by the reader and the edits of QUORVEL.md.
namespace quorvel::projectfile {

// "-", "*" or "+" followed by a space (one user-perceived character each).
bool startsWithBullet(const QString &line);

// The run of fence characters when a trimmed line opens or closes a fenced block (it
// starts with "```" or "~~~"); nothing otherwise.
std::optional<QString> fenceRun(const QString &line);

// The index of the line "---" that closes the front matter of lines split at every line
// break: when the first line, trimmed, is "---" and a later one is too. Nothing when the
// text has no front matter.
std::optional<qsizetype> frontMatterEnd(const QStringList &lines);

// The leading run of "#" of a trimmed heading line.
QString headingMarker(const QString &line);

// A text as the edits split it (at line feeds, a carriage return staying on its line) and
// as the reader splits it (at every line break). The reader's lines are the pieces of the
// edits' lines; each piece knows the line it lies in, so that the edits agree with the
// reader about every line, even one that holds another line break than a line feed.
class SplitText {
public:
    explicit SplitText(const QStringList &lines);

    const QStringList &pieces() const { return m_pieces; }
    // The index of the edits' line that holds the piece.
    qsizetype lineOf(qsizetype piece) const { return m_lineOf[piece]; }
    // True when the piece is the only non-blank piece of its line, so that the edits can
    // take, insert and rewrite that line as one line of the reader.
    bool isAlone(qsizetype piece) const { return m_nonBlank[m_lineOf[piece]] == 1; }

private:
    QStringList m_pieces;
    QList<qsizetype> m_lineOf;
    QList<qsizetype> m_nonBlank; // non-blank pieces per line
};

// Walks the body of a text split at every line break (the reader's lines): the front
// matter is skipped, fence lines and the lines of fenced blocks are passed over. Calls
// `heading(index, line)` for each heading and `other(index, line)` for every other
// non-blank line, each line trimmed. Gives the fence run of a block left open at the end.
template<typename Heading, typename Other>
std::optional<QString> walkBody(const QStringList &lines, Heading &&heading, Other &&other)
{
    const std::optional<qsizetype> end = frontMatterEnd(lines);
    std::optional<QString> openFence;
    for (qsizetype index = end ? *end + 1 : 0; index < lines.size(); ++index) {
        const QString &raw = lines[index];
        if (raw.isEmpty())
            continue;
        const QString line = trimmed(raw);
        if (line.isEmpty())
            continue;
        const QChar first = line[0];
        if (first == u'`' || first == u'~') {
            if (std::optional<QString> run = fenceRun(line)) {
                openFence = openFence ? std::nullopt : std::move(run);
                continue;
            }
        }
        if (openFence)
            continue;
        if (first == u'#')
            heading(index, line);
        else
            other(index, line);
    }
    return openFence;
}

// True when any character is a line break, so that the text cannot stand on one line.
bool hasLineBreak(const QString &text);

// Blank once trim spaces and line breaks are removed.
bool isBlank(const QString &line);

// Drops trailing blank lines, closes a fenced block that is still open (with `fence`,
// the run that opened it), then appends a blank line, a heading `marker` + " " + `title`,
// the `entry` line and an empty last line (so the text ends with a line feed). Every
// line but the last and the entry ends with `ending`.
void appendSection(QStringList &lines, const std::optional<QString> &fence,
                   const QString &marker, const QString &title, const QString &entry,
                   const QString &ending);

// "\r" when the first line ends with a carriage return, the line ending the edits give to
// the lines they insert.
QString lineEnding(const QStringList &lines);

} // namespace quorvel::projectfile
