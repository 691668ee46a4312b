#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reading text that git printed.
namespace quorvel::gitText {

// The bytes decoded as UTF-8, every invalid sequence replaced by U+FFFD. Unlike
// QString::fromUtf8, a leading U+FEFF is kept: it may belong to a file name. A character
// cut off at the end (bytes cut at a size limit) becomes one U+FFFD.
QString decode(QByteArrayView bytes);

// The text of output that a size cap cut short: decoded, without its last character,
// which the cut may have split (a sequence cut inside, or a base whose combining marks
// were cut off). Every character kept is whole.
QString decodeCut(QByteArrayView bytes);

// The first `count` user-perceived characters of the text.
QString prefix(const QString &text, qsizetype count);

// Splits at `separator` into at most `maxSplits` + 1 pieces (negative: no limit); with
// `omittingEmpty`, empty pieces neither appear nor count as splits, and the rest after the
// last split is kept as it stands.
QList<QStringView> split(QStringView text, QChar separator, qsizetype maxSplits, bool omittingEmpty);

} // namespace quorvel::gitText
