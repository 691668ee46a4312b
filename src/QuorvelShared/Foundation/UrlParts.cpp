/*
 * Cuts an absolute URL into its parts by searching for delimiters, without decoding anything or
 * changing letter case. splitUrl checks the scheme, then takes the fragment and the query off the
 * end, so that only the authority and the path remain. The user info is removed before the host
 * and port are read, and a bad scheme, a bad port or an unclosed bracket gives no result at all.
 */
#include "QuorvelShared/Foundation/UrlParts.h"

namespace quorvel {

namespace {

bool isSchemeCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

// Reads ":digits" after a host; an empty port counts as none.
bool readPort(QStringView text, UrlParts &parts)
{
    if (text.isEmpty())
        return true;
    if (!text.startsWith(u':'))
        return false;
    const QStringView digits = text.mid(1);
    if (digits.isEmpty())
        return true;
    int port = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        // The limit is checked after each digit, so the value is at most 65535 before the
        // multiplication and cannot overflow, however many digits follow. Leading zeros pass:
        // "00080" reads as 80.
        port = port * 10 + (c.unicode() - u'0');
        if (port > 65535)
            return false;
    }
    parts.port = port;
    return true;
}

} // namespace

std::optional<UrlParts> splitUrl(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text.at(i), i == 0))
            return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = text.left(colon);
    QString rest = text.mid(colon + 1);
    // The fragment goes first because it may hold a "?" itself: "x:p#a?b" has the fragment "a?b"
    // and no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        parts.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (!rest.startsWith(u"//")) {
        parts.path = rest;
        return parts;
    }
    parts.hasAuthority = true;
    qsizetype authorityEnd = rest.indexOf(u'/', 2);
    if (authorityEnd < 0)
        authorityEnd = rest.size();
    QStringView authority = QStringView(rest).mid(2, authorityEnd - 2);
    parts.path = rest.mid(authorityEnd);
    // The last "@" divides, so "a@b@c" gives the user info "a@b" and the host "c".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        parts.userInfo = authority.left(at).toString();
        authority = authority.mid(at + 1);
    }
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        parts.host = authority.left(close + 1).toString();
        if (!readPort(authority.mid(close + 1), parts))
            return std::nullopt;
    } else {
        // The first colon ends the host, so "h:1:2" passes ":1:2" to readPort, which refuses the
        // second colon.
        const qsizetype portColon = authority.indexOf(u':');
        parts.host = (portColon < 0 ? authority : authority.left(portColon)).toString();
        if (portColon >= 0 && !readPort(authority.mid(portColon), parts))
            return std::nullopt;
    }
    return parts;
}

std::optional<int> defaultPort(const QString &scheme)
{
    if (scheme.compare(u"https", Qt::CaseInsensitive) == 0)
        return 443;
    if (scheme.compare(u"http", Qt::CaseInsensitive) == 0)
        return 80;
    return std::nullopt;
}

} // namespace quorvel
