#pragma once

#include <QDateTime>
#include <QString>

struct stat;

// Text and file rules the agent readers share.
namespace quorvel {

// The text when it has at most `keep` characters (grapheme clusters); otherwise its first
// `keep` characters, a line feed and "…": how the transcript readers cut prose.
QString cutProse(const QString &text, qsizetype keep);

// The text with every line feed replaced by a space.
QString oneLineTitle(const QString &text);

// An item's content modification time, to the millisecond, in UTC.
QDateTime modificationTime(const struct stat &item);

} // namespace quorvel
