#include "QuorvelShared/Git/GitText.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvel::gitText {

namespace {

// The length of an unfinished UTF-8 sequence at the end of the bytes (a lead byte followed by
// fewer continuation bytes than it announces), or 0.
qsizetype unfinishedTail(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const qsizetype needed = byte >= 0xF0 && byte <= 0xF4 ? 4 : byte >= 0xE0 && byte <= 0xEF ? 3
                               : byte >= 0xC2 && byte <= 0xDF ? 2 : 1;
        return needed > back ? back : 0;
    }
    return 0;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    // Most of what git prints is ASCII, which reads as Latin-1 byte for byte, much faster.
    if (QtPrivate::isAscii(QLatin1StringView(bytes.data(), bytes.size())))
        return QString::fromLatin1(bytes.data(), bytes.size());
    // A stateful decoder would hold back an unfinished last character; it becomes one U+FFFD.
    const qsizetype tail = unfinishedTail(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes.first(bytes.size() - tail));
    if (tail > 0)
        text.append(QChar::ReplacementCharacter);
    return text;
}

QString decodeCut(QByteArrayView bytes)
{
    // A sequence cut inside goes first; the character before it may still lack its marks.
    const QString text = decode(bytes.first(bytes.size() - unfinishedTail(bytes)));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    return text.left(std::max<qsizetype>(finder.toPreviousBoundary(), 0));
}

QString prefix(const QString &text, qsizetype count)
{
    // A text with no more UTF-16 units than the count has no more characters either.
    if (count < 0)
        count = 0;
    if (text.size() <= count)
        return text;
    return graphemePrefix(text, count);
}

QList<QStringView> split(QStringView text, QChar separator, qsizetype maxSplits, bool omittingEmpty)
{
    QList<QStringView> pieces;
    qsizetype start = 0;
    if (maxSplits != 0) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != separator)
                continue;
            const bool appended = !(omittingEmpty && i == start);
            if (appended)
                pieces.append(text.mid(start, i - start));
            start = i + 1;
            if (appended && maxSplits > 0 && pieces.size() == maxSplits)
                break;
        }
    }
    if (start != text.size() || !omittingEmpty)
        pieces.append(text.mid(start));
    return pieces;
}

} // namespace quorvel::gitText
