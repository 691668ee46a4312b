/*
 * Lets a string through as a web address only if it passes a series of checks, and hands back the
 * trimmed text rather than QUrl's normalised form.
 */
#include "QuorvelCore/Terminal/TerminalLinks.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel::TerminalLinks {

std::optional<QString> webURL(const QString &text)
{
    const QString link = trimmedWithLineBreaks(text);
    for (const QChar c : link) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return std::nullopt;
    }
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A URL can parse as valid with no host, as `http:path` does.
    if (url.host().isEmpty())
        return std::nullopt;
    return link;
}

} // namespace quorvel::TerminalLinks
