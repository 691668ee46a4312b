/*
 * Converts UUIDs to and from one fixed text form, checking the layout strictly before Qt parses
 * it.
 */
#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                     || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    // QUuid::fromString reports failure as the null UUID, so only the checks above tell malformed
    // text from a written all-zero UUID.
    const QUuid uuid = QUuid::fromString(text);
    // The all-zero UUID is a real value when its text says so.
    return uuid;
}

} // namespace quorvel
