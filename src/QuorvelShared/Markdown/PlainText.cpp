/*
 * Strips inline Markdown with three regular expressions that run one after the other over the
 * whole text, each working on what the one before left. The one-line form cuts the text at line
 * breaks first, cleans each piece by that same path, and joins what is left. The patterns are
 * built once, on first use, and only read afterwards.
 */
#include "QuorvelShared/Markdown/PlainText.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace quorvel {

namespace {

const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// Marks are removed wherever they stand, paired or not, so `a__b` becomes `ab`.
const QRegularExpression &strongAndCodePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\*\*|__|`)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The lookarounds leave `snake_case_name` and `2 * 3 * 4` as they are: a mark must not touch a
// word character outside the pair, nor a space inside it.
const QRegularExpression &emphasisPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\w*])[*_](?=\S)([^*_]+)(?<=\S)[*_](?![\w*]))"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

} // namespace

QString PlainText::fromMarkdown(const QString &markdown)
{
    QString text = markdown;
    text.replace(linkPattern(), QStringLiteral("\\1"));
    // Double marks go before single ones: `***a***` is first cut to `*a*`, which the emphasis
    // pattern then reduces to `a`.
    text.replace(strongAndCodePattern(), QString());
    text.replace(emphasisPattern(), QStringLiteral("\\1"));
    return trimmed(text);
}

std::optional<QString> PlainText::oneLine(const QString &markdown)
{
    // A carriage return followed by a line feed is one separator; since empty pieces are
    // dropped, splitting at each line-break character separately gives the same pieces.
    QStringList pieces;
    qsizetype start = 0;
    const auto flushPiece = [&](qsizetype end) {
        if (end > start)
            pieces.append(markdown.mid(start, end - start));
    };
    for (qsizetype i = 0; i < markdown.size(); ++i) {
        if (isLineBreak(markdown.at(i).unicode())) {
            flushPiece(i);
            start = i + 1;
        }
    }
    flushPiece(markdown.size());

    const auto isMarkOrSpace = [](char32_t c) {
        return isTrimSpace(c) || c == U'#' || c == U'>' || c == U'-' || c == U'*';
    };
    QStringList kept;
    for (const QString &piece : pieces) {
        const QString plain = trimmedBy(fromMarkdown(piece), isMarkOrSpace);
        if (!plain.isEmpty())
            kept.append(plain);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(' '));
}

} // namespace quorvel
