#include "QuorvelShared/Git/GitText.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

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

QString prefix(const QString &text, qsizetype count)
{
    // A text with no more UTF-16 units than the count has no more characters either.
    if (count < 0)
        count = 0;
    if (text.size() <= count)
        return text;
    return graphemePrefix(text, count);
}

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int digitValue(QChar c)
{
    return c.unicode() - u'0';
}

int digitValue(char c)
{
    return c - '0';
}

} // namespace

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

namespace {

template<typename View>
std::optional<double> decimalNumberOf(View text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    double whole = 0;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        whole = whole * 10 + digitValue(text[i]);
        ++i;
        ++digits;
    }
    double fraction = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        double scale = 0.1;
        while (i < text.size() && isDigit(text[i])) {
            fraction += digitValue(text[i]) * scale;
            scale /= 10;
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || i != text.size())
        return std::nullopt;
    const double value = (whole + fraction) * (negative ? -1 : 1);
    if (!std::isfinite(value) || std::fabs(value) > 1e13)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> decimalNumber(QStringView text)
{
    return decimalNumberOf(text);
}

std::optional<double> decimalNumber(QByteArrayView text)
{
    return decimalNumberOf(text);
}

std::optional<qint64> decimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const quint64 digit = text[i].unicode() - u'0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? qint64(0 - value) : qint64(value);
}

} // namespace quorvel::gitText
