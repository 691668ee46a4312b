#include "QuorvelShared/Foundation/TextRules.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quorvel {

namespace {

// Maps a UTF-16 unit so that comparing mapped units orders by code point: surrogates
// (which encode U+10000 and above) move above U+E000..U+FFFF.
inline char16_t codePointOrderUnit(char16_t unit)
{
    if (unit >= 0xD800) {
        if (unit >= 0xE000)
            return char16_t(unit - 0x800);
        return char16_t(unit + 0x2000);
    }
    return unit;
}

bool isRegionalIndicator(QStringView text, qsizetype i)
{
    // U+1F1E6..U+1F1FF: high surrogate D83C, low surrogate DDE6..DDFF.
    return i >= 0 && i + 1 < text.size() && text[i].unicode() == 0xD83C
           && text[i + 1].unicode() >= 0xDDE6 && text[i + 1].unicode() <= 0xDDFF;
}

// Calls `visit(end)` with the end of every grapheme cluster, in order, until it returns
// false. QTextBoundaryFinder in Qt 6.4 loses the pairing of regional indicators (flags)
// after an emoji, so inside a run of regional indicators the ends are set here: one
// after every second indicator. Linear in the text's length.
template<typename Visit>
void forEachGraphemeEnd(QStringView text, Visit visit)
{
    if (text.isEmpty())
        return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype last = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        if (isRegionalIndicator(text, end - 2) && isRegionalIndicator(text, end))
            continue; // inside a run: set below
        // Runs of regional indicators between the last end and this one get their ends.
        for (qsizetype i = last; i < end; ++i) {
            if (!isRegionalIndicator(text, i))
                continue;
            const qsizetype runStart = i;
            while (isRegionalIndicator(text, i))
                i += 2;
            for (qsizetype pair = runStart + 4; pair < i; pair += 4) {
                if (!visit(pair))
                    return;
            }
            --i;
        }
        if (!visit(end))
            return;
        last = end;
    }
}

// The end of the first `count` clusters (count >= 1), or -1 when the text has fewer.
// Only a window of the text is examined: a cluster end before the window's end does
// not depend on what follows the window.
qsizetype endOfGraphemes(const QString &text, qsizetype count)
{
    qsizetype window = std::min(text.size(), count * 4 + 64);
    for (;;) {
        const bool whole = window == text.size();
        qsizetype seen = 0;
        qsizetype found = -1;
        forEachGraphemeEnd(QStringView(text).first(window), [&](qsizetype end) {
            if (++seen < count)
                return true;
            found = end;
            return false;
        });
        if (found != -1 && (whole || found < window))
            return found;
        if (whole)
            return -1;
        window = std::min(text.size(), window * 2);
    }
}

} // namespace

bool isTrimSpace(char32_t c)
{
    if (c == U' ' || c == U'\t')
        return true;
    if (c < 0x80)
        return false;
    return QChar::category(c) == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    return trimmedBy(text, isTrimSpace);
}

bool isSpaceOrTab(char32_t c)
{
    return c == U' ' || c == U'\t';
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString lineBreaksAsSpaces(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c.unicode())) {
            line += c;
            continue;
        }
        line += QLatin1Char(' ');
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
    }
    return line;
}

QString printableText(const QString &text)
{
    const auto isBidiControl = [](char32_t c) {
        return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
               || (c >= 0x2066 && c <= 0x2069);
    };
    QString printable;
    printable.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isSurrogate(unit)) {
            if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                printable += text[i];
                printable += text[++i];
            } else {
                printable += QChar(QChar::ReplacementCharacter);
            }
            continue;
        }
        if (isLineBreak(unit) || unit == u'\t') {
            printable += QLatin1Char(' ');
            if (unit == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
        } else if (unit >= 0x20 && (unit < 0x7F || unit > 0x9F) && !isBidiControl(unit)) {
            printable += text[i];
        }
    }
    return printable;
}

QString isolatedText(const QString &text)
{
    const auto isDirectionControl = [](char32_t c) {
        return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    const auto needsIsolation = [&](char32_t c) {
        if (c < 0x0590)
            return false;
        const QChar::Direction direction = QChar::direction(c);
        return isDirectionControl(c) || direction == QChar::DirR || direction == QChar::DirAL
               || direction == QChar::DirAN;
    };
    const qsizetype size = text.size();
    bool needed = false;
    for (qsizetype i = 0; i < size && !needed; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            needed = needsIsolation(QChar::surrogateToUcs4(unit, text[++i].unicode()));
            continue;
        }
        needed = needsIsolation(unit);
    }
    if (!needed)
        return text;
    QString shown;
    shown.reserve(size + 2);
    shown += QChar(0x2068);
    for (const QChar c : text) {
        if (isDirectionControl(c.unicode()))
            shown += QStringLiteral("\u27E8U+") + QString::number(c.unicode(), 16).toUpper() + QChar(0x27E9);
        else
            shown += c;
    }
    shown += QChar(0x2069);
    return shown;
}

QString endedSentence(const QString &text)
{
    const QString sentence = trimmedWithLineBreaks(text);
    const auto isClosing = [](char16_t c) {
        return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == 0x2019 || c == 0x201D || c == 0x00BB;
    };
    const auto isEnd = [](char16_t c) {
        return c == u'.' || c == u'!' || c == u'?' || c == 0x2026 || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
    };
    qsizetype last = sentence.size() - 1;
    while (last >= 0 && isClosing(sentence[last].unicode()))
        --last;
    if (sentence.isEmpty() || (last >= 0 && isEnd(sentence[last].unicode())))
        return sentence;
    return sentence + QLatin1Char('.');
}

bool isTrimSpaceOrLineBreak(char32_t c)
{
    return isTrimSpace(c) || isLineBreak(c);
}

QString trimmedWithLineBreaks(const QString &text)
{
    return trimmedBy(text, isTrimSpaceOrLineBreak);
}

QStringList splitAtLineBreaks(const QString &text)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i).unicode())) {
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

QStringList splitAtLineFeeds(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

QString normalizedLineEndings(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return result;
}

qsizetype graphemeCount(const QString &text)
{
    qsizetype count = 0;
    forEachGraphemeEnd(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return QString();
    // A character is at least one UTF-16 unit.
    if (text.size() <= count)
        return text;
    const qsizetype end = endOfGraphemes(text, count);
    return end == -1 ? text : text.left(end);
}

QStringList graphemes(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    forEachGraphemeEnd(text, [&](qsizetype end) {
        result.append(text.mid(start, end - start));
        start = end;
        return true;
    });
    return result;
}

qsizetype GraphemeWalk::nextOutsideAscii()
{
    // The stretch ends where two ASCII characters meet (not CR LF): always a character
    // boundary, with nothing before it that can join what follows. The stretch itself starts
    // at the text's start or after an ASCII character, so segmenting it alone gives the ends
    // the whole text has.
    const qsizetype start = m_position;
    const qsizetype size = m_text.size();
    qsizetype stop = start + 1;
    while (stop < size) {
        const char16_t before = m_text[stop - 1].unicode();
        if (before < 0x80 && before != u'\r' && m_text[stop].unicode() < 0x80)
            break;
        ++stop;
    }
    m_ends.clear();
    m_nextEnd = 0;
    forEachGraphemeEnd(m_text.mid(start, stop - start), [&](qsizetype end) {
        m_ends.append(start + end);
        return true;
    });
    m_position = stop;
    return m_ends[m_nextEnd++];
}

std::optional<QString> graphemePrefixWhenLonger(const QString &text, qsizetype keep, qsizetype atMost)
{
    keep = std::clamp<qsizetype>(keep, 0, std::max<qsizetype>(atMost, 0));
    // A character is at least one UTF-16 unit.
    if (text.size() <= atMost)
        return std::nullopt;
    if (atMost <= 0)
        return text.isEmpty() ? std::nullopt : std::optional<QString>(QString());
    // As in endOfGraphemes: an end before the window's end stays an end whatever follows.
    qsizetype window = std::min(text.size(), atMost * 4 + 64);
    for (;;) {
        const bool whole = window == text.size();
        qsizetype seen = 0;
        qsizetype keepEnd = keep == 0 ? 0 : -1;
        qsizetype lastEnd = -1;
        forEachGraphemeEnd(QStringView(text).first(window), [&](qsizetype end) {
            ++seen;
            if (seen == keep)
                keepEnd = end;
            if (seen < atMost)
                return true;
            lastEnd = end;
            return false;
        });
        if (lastEnd != -1 && (whole || lastEnd < window))
            return lastEnd == text.size() ? std::nullopt : std::optional<QString>(text.left(keepEnd));
        if (whole)
            return std::nullopt;
        window = std::min(text.size(), window * 2);
    }
}

namespace {

// The text when it has at most `atMost` characters (atMost >= 0), else its first `keep`
// characters and "…".
QString cutAfter(const QString &text, qsizetype atMost, qsizetype keep)
{
    const std::optional<QString> kept = graphemePrefixWhenLonger(text, keep, atMost);
    return kept ? *kept + QChar(0x2026) : text;
}

} // namespace

QString shortenedWithEllipsis(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    return cutAfter(text, limit, limit - 1);
}

QString cutWithEllipsis(const QString &text, qsizetype keep)
{
    keep = std::max<qsizetype>(keep, 0);
    return cutAfter(text, keep, keep);
}

QString collapsedWhiteSpace(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    // Every White_Space character lies in the Basic Multilingual Plane, so single UTF-16
    // units can be tested.
    for (const QChar c : text) {
        if (isTrimSpaceOrLineBreak(c.unicode())) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(QLatin1Char(' '));
            pendingSpace = false;
        }
        result.append(c);
    }
    return result;
}

int compareCodePoints(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return codePointOrderUnit(x) < codePointOrderUnit(y) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool codePointLess(const QString &a, const QString &b)
{
    return compareCodePoints(a, b) < 0;
}

std::u32string composedSortKey(const QString &text)
{
    return codePoints(canonicalKey(text));
}

bool composedCodePointLess(const QString &a, const QString &b)
{
    return codePointLess(canonicalKey(a), canonicalKey(b));
}

QString canonicalKey(const QString &text)
{
    // Below U+0300 every character is its own composed form and composes with nothing
    // before it: such text, nearly every name, is composed already.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; }))
        return text;
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    // Equal units are equivalent; only texts that differ need composing.
    return a == b || canonicalKey(a) == canonicalKey(b);
}

QString caseFolded(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const char32_t c : codePoints(text)) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            folded.append(QChar(QChar::highSurrogate(f)));
            folded.append(QChar(QChar::lowSurrogate(f)));
        } else {
            folded.append(QChar(char16_t(f)));
        }
    }
    return folded;
}

bool hasControlCharacters(const QString &text)
{
    for (const char32_t c : codePoints(text)) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

int compareNatural(const QString &a, const QString &b)
{
    const std::u32string x = codePoints(a);
    const std::u32string y = codePoints(b);
    const auto isDigit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
    size_t i = 0;
    size_t j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            // Digit runs compare by value: without leading zeros, the longer run is the
            // larger number, and runs of one length compare digit by digit.
            size_t iEnd = i;
            size_t jEnd = j;
            while (iEnd < x.size() && isDigit(x[iEnd]))
                ++iEnd;
            while (jEnd < y.size() && isDigit(y[jEnd]))
                ++jEnd;
            size_t iStart = i;
            size_t jStart = j;
            while (iStart + 1 < iEnd && x[iStart] == U'0')
                ++iStart;
            while (jStart + 1 < jEnd && y[jStart] == U'0')
                ++jStart;
            const size_t xLength = iEnd - iStart;
            const size_t yLength = jEnd - jStart;
            if (xLength != yLength)
                return xLength < yLength ? -1 : 1;
            for (size_t k = 0; k < xLength; ++k) {
                if (x[iStart + k] != y[jStart + k])
                    return x[iStart + k] < y[jStart + k] ? -1 : 1;
            }
            i = iEnd;
            j = jEnd;
            continue;
        }
        const char32_t p = QChar::toCaseFolded(x[i]);
        const char32_t q = QChar::toCaseFolded(y[j]);
        if (p != q)
            return p < q ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < x.size() || j < y.size())
        return i < x.size() ? 1 : -1;
    return compareCodePoints(a, b);
}

bool naturalLess(const QString &a, const QString &b)
{
    return compareNatural(a, b) < 0;
}

QString pathExtension(const QString &name)
{
    const qsizetype start = name.lastIndexOf(u'/') + 1;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= start)
        return {};
    return name.mid(dot + 1);
}

std::u32string codePoints(const QString &text)
{
    std::u32string result;
    result.reserve(size_t(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size
            && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            result.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else {
            result.push_back(unit);
        }
    }
    return result;
}

} // namespace quorvel
