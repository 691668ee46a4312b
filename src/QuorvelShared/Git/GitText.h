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

// The first `count` user-perceived characters of the text.
QString prefix(const QString &text, qsizetype count);

// Splits as Swift's split(separator:maxSplits:omittingEmptySubsequences:) does: at most
// `maxSplits` splits (negative: no limit); with `omittingEmpty`, empty pieces neither appear
// nor count as splits, and the rest after the last split is kept as it stands.
QList<QStringView> split(QStringView text, QChar separator, qsizetype maxSplits, bool omittingEmpty);

// The text without the characters `isTrimmed` accepts at both ends.
template<typename Predicate>
QStringView trimmedBy(QStringView text, Predicate isTrimmed)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// U+000A to U+000D, U+0085, U+2028, U+2029.
inline bool isNewline(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace quorvel::gitText
