/*
 * Looks a cluster up in ICU's character property tables by its leading code point, so combining
 * marks that follow it do not affect the answer.
 */
#include "Mermaid/Core/CharacterClasses.h"

#include <unicode/uchar.h>

namespace mermaid {

namespace {

UChar32 firstScalar(const QString &character)
{
    // Both callers turn -1 away before asking ICU, so an empty cluster is neither a letter nor a
    // number.
    if (character.isEmpty())
        return -1;
    const char16_t first = character.at(0).unicode();
    if (QChar::isHighSurrogate(first) && character.size() > 1 && QChar::isLowSurrogate(character.at(1).unicode()))
        return UChar32(QChar::surrogateToUcs4(first, character.at(1).unicode()));
    return UChar32(first);
}

} // namespace

bool isLetter(const QString &character)
{
    const UChar32 scalar = firstScalar(character);
    return scalar >= 0 && u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC);
}

bool isNumber(const QString &character)
{
    const UChar32 scalar = firstScalar(character);
    return scalar >= 0 && u_getIntPropertyValue(scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

} // namespace mermaid
