#pragma once

#include "QuorvelShared/Foundation/TextRules.h"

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

// The first `count` user-perceived characters of the text.
QString prefix(const QString &text, qsizetype count);

// Splits at `separator` into at most `maxSplits` + 1 pieces (negative: no limit); with
// `omittingEmpty`, empty pieces neither appear nor count as splits, and the rest after the
// last split is kept as it stands.
QList<QStringView> split(QStringView text, QChar separator, qsizetype maxSplits, bool omittingEmpty);

// The shared trimming rule (quorvel::trimmedBy) for a predicate over UTF-16 units: a
// character above U+FFFF, which no such predicate names, is never trimmed.
template<typename Predicate>
QStringView trimmedBy(QStringView text, Predicate isTrimmed)
{
    return quorvel::trimmedBy(text, [&](char32_t c) { return c <= 0xFFFF && isTrimmed(char16_t(c)); });
}

// A line break (quorvel::isLineBreak).
inline bool isNewline(char16_t c)
{
    return isLineBreak(c);
}

} // namespace quorvel::gitText
