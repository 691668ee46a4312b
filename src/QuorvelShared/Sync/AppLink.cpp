/*
 * Converts between the phone's links and their URL text. Building starts from one of the three
 * factories and url() joins scheme, host and, for a project, the id. Reading cuts the text down
 * step by step: scheme, fragment, query, user part, port, then host and path, so each step relies
 * on the earlier ones having removed their piece. Both directions share the host constants, which
 * keeps written links readable.
 */
#include "QuorvelShared/Sync/AppLink.h"

#include "QuorvelShared/Foundation/UuidText.h"

#include <QByteArray>

#include <algorithm>

namespace quorvel {

namespace {

const QString appLinkBoardHost = QStringLiteral("board");
const QString appLinkNeedsYouHost = QStringLiteral("needs-you");
const QString appLinkProjectHost = QStringLiteral("project");

// The last component of a URL's path, as links are read everywhere: trailing slashes do not count,
// and percent-encoding is decoded.
QString appLinkLastPathComponent(QStringView path)
{
    // A path of just "/" is left alone by the size test here and below; it then yields "/", which
    // is no UUID.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0 && path.size() > 1)
        path = path.mid(slash + 1);
    // Decoding comes after the split, so an encoded slash (%2F) stays inside its component instead
    // of starting a new one.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
}

} // namespace

AppLink AppLink::project(const QUuid &projectID)
{
    return AppLink(Kind::project, projectID);
}

// Only a project link carries an id; the null id here keeps equality between two board links true.
AppLink AppLink::board()
{
    return AppLink(Kind::board, QUuid());
}

AppLink AppLink::needsYou()
{
    return AppLink(Kind::needsYou, QUuid());
}

QString AppLink::scheme()
{
    return QStringLiteral("quorvel");
}

QUrl AppLink::url() const
{
    QString text = scheme() + QStringLiteral("://");
    switch (m_kind) {
    case Kind::project:
        text += appLinkProjectHost + u'/' + uuidText(m_projectID);
        break;
    case Kind::board:
        text += appLinkBoardHost;
        break;
    case Kind::needsYou:
        text += appLinkNeedsYouHost;
        break;
    }
    return QUrl(text, QUrl::StrictMode);
}

std::optional<AppLink> AppLink::fromUrl(const QString &url)
{
    // Read by hand: QUrl lower-cases the scheme and the host and decodes them, while a link's
    // scheme and host count only as written.
    const bool hasBadCharacter
        = std::any_of(url.cbegin(), url.cend(), [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; });
    // Spaces, control characters and DEL refuse the whole link wherever they stand, even in a
    // query or fragment that would be dropped later.
    if (hasBadCharacter)
        return std::nullopt;
    QStringView rest(url);
    const qsizetype colon = rest.indexOf(u':');
    if (colon <= 0 || rest.left(colon) != scheme())
        return std::nullopt;
    rest = rest.mid(colon + 1);
    // The fragment goes first because it may itself contain "?", and a "#" ends the query. Cutting
    // both before the host is split off keeps a "/" or "@" inside them from being taken for part
    // of the address.
    if (const qsizetype fragment = rest.indexOf(u'#'); fragment >= 0)
        rest = rest.left(fragment);
    if (const qsizetype query = rest.indexOf(u'?'); query >= 0)
        rest = rest.left(query);
    // Without "//" there is no authority, and so no host.
    if (!rest.startsWith(u"//"))
        return std::nullopt;
    rest = rest.mid(2);
    const qsizetype pathStart = rest.indexOf(u'/');
    QStringView host = pathStart >= 0 ? rest.left(pathStart) : rest;
    const QStringView path = pathStart >= 0 ? rest.mid(pathStart) : QStringView();
    // Drops a user part: "me@board" is read as "board".
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    // "board:80" becomes "board", and so does "board:" because all_of holds for an empty port;
    // "board:x" is refused. A host ending in "]" is a bracketed IPv6 address whose colons belong
    // to the address.
    if (const qsizetype portColon = host.lastIndexOf(u':'); portColon >= 0 && !host.endsWith(u']')) {
        const QStringView port = host.mid(portColon + 1);
        if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
            return std::nullopt;
        host = host.left(portColon);
    }
    if (host.isEmpty())
        return std::nullopt;
    if (host == appLinkBoardHost)
        return board();
    if (host == appLinkNeedsYouHost)
        return needsYou();
    if (host == appLinkProjectHost) {
        if (const std::optional<QUuid> projectID = parseUuid(appLinkLastPathComponent(path)))
            return project(*projectID);
    }
    return std::nullopt;
}

} // namespace quorvel
