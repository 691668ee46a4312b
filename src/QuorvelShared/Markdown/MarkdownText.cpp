/*
 * Works on UTF-16 views without copying them: one function tells whether a unit continues the
 * character before it, the other narrows a view to what lies between its outer trim spaces.
 */
#include "QuorvelShared/Markdown/MarkdownText.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QChar>

namespace quorvel::markdowntext {

bool extendsCharacter(QStringView text, qsizetype index)
{
    if (index < 0 || index >= text.size())
        return false;
    const char16_t unit = text[index].unicode();
    // No combining mark lies below U+0300, so plain Latin text leaves here without a category
    // lookup.
    if (unit < 0x0300)
        return false;
    char32_t c = unit;
    if (QChar::isHighSurrogate(unit) && index + 1 < text.size()
        && QChar::isLowSurrogate(text[index + 1].unicode()))
        c = QChar::surrogateToUcs4(unit, text[index + 1].unicode());
    // Joiners, emoji skin tones and tag characters are not marks by category, so the switch below
    // would miss them.
    if (c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every trim space lies in the Basic Multilingual Plane, so single units can be tested.
    while (begin < end && isTrimSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isTrimSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace quorvel::markdowntext
