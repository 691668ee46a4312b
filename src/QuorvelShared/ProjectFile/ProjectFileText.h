#pragma once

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

// The edits' front matter: when the first line (trimmed with line breaks) is "---" and
// a later one is too, the index after that later line; otherwise 0.
qsizetype editBodyStart(const QStringList &lines);

// Blank once trim spaces and line breaks are removed.
bool isBlank(const QString &line);

// The leading run of "#" of a line trimmed of white space.
QString headingMarker(const QString &line);

// Drops trailing blank lines, closes a fenced block that is still open (with `fence`,
// the run that opened it), then appends a blank line, a heading `marker` + " " + `title`,
// the `entry` line and an empty last line (so the text ends with a line feed). Every
// line but the last and the entry ends with `ending`.
void appendSection(QStringList &lines, const std::optional<QString> &fence,
                   const QString &marker, const QString &title, const QString &entry,
                   const QString &ending);

} // namespace quorvel::projectfile
