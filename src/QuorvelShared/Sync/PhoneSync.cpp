/*
 * Settles how the phone reads what it shares with the desktop: how far a command has come, whether
 * a widget needs drawing again, and which place a link opens. The command and widget rules share
 * one age test, in which an invalid time counts as too old, so a bad date ends the waiting state
 * or asks for a redraw. Links go both ways through the same host names, written by url() and read
 * back by fromUrl(). Nothing is kept between calls, and the current time comes from the caller.
 */
#include "QuorvelShared/Sync/PhoneSync.h"

#include "QuorvelShared/Foundation/NumberText.h"
#include "QuorvelShared/Foundation/ReferenceDate.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QByteArray>

#include <algorithm>

namespace quorvel {

namespace {

constexpr qint64 phoneSyncMilliseconds(std::chrono::seconds seconds)
{
    return std::chrono::milliseconds(seconds).count();
}

// Whether more than `limit` passed from `from` to `to`; a moment that is not valid counts as
// long ago.
bool phoneSyncIsLater(const QDateTime &from, const QDateTime &to, std::chrono::seconds limit)
{
    // Must come before msecsTo(), which returns 0 for an invalid time and would make it look as if
    // no time had passed.
    if (!from.isValid() || !to.isValid())
        return true;
    return from.msecsTo(to) > phoneSyncMilliseconds(limit);
}

// How long a newer overview may be ahead of the one the widget shows before it draws again.
constexpr std::chrono::seconds phoneSyncOverviewStep {10800};

} // namespace

PhoneCommandProgress PhoneCommandProgress::check(const PhoneCommand &command, bool stillInICloud, const QDateTime &now)
{
    if (!stillInICloud)
        return received;
    // The limit is 300 + 30 = 330 seconds: at exactly 330 the command still waits, just past it
    // the action decides. A creation time ahead of `now` gives a negative span and so also waits.
    if (!phoneSyncIsLater(command.createdAt, now, PhoneCommand::kMaxAge + clockAllowance))
        return waiting;
    return PhoneCommand::waitsForTheMac(command.action) ? queued : notReceived;
}

namespace WidgetReload {

QStringList claudesShown(const QList<ClaudeSnapshot> &claudes)
{
    qsizetype working = 0;
    QStringList waiting;
    for (const ClaudeSnapshot &claude : claudes) {
        // Working agents enter only as a number, so a new time or question on one of them does not
        // change the result.
        if (claude.state == ClaudeSnapshot::State::working) {
            ++working;
            continue;
        }
        waiting.append(claude.id + u' ' + ClaudeSnapshot::rawValue(claude.state) + u' '
            + numberText(referenceSeconds(claude.updatedAt)) + u' ' + claude.question.value_or(QString()));
    }
    // Makes the result independent of the order of `claudes`. The count is put in front only
    // afterwards, so it stays the first line.
    std::sort(waiting.begin(), waiting.end());
    QStringList shown {QStringLiteral("working ") + numberText(qint64(working))};
    shown.append(waiting);
    return shown;
}

bool isNeeded(const std::optional<SyncedProjects> &from, const SyncedProjects &to, const QDateTime &now)
{
    if (!from)
        return true;
    if (from->projects != to.projects)
        return true;
    if (!from->overview && !to.overview)
        return false;
    // Past this test both overviews are present, which the dereferences below rely on.
    if (!from->overview || !to.overview)
        return true;
    const SyncOverview &before = *from->overview;
    const SyncOverview &after = *to.overview;
    if (before.todayStatuses != after.todayStatuses)
        return true;
    if (phoneSyncIsLater(before.sentAt, after.sentAt, phoneSyncOverviewStep))
        return true;
    // Looks at the old overview alone, so the answer can be true even when `to` brings the same
    // one again.
    return phoneSyncIsLater(before.sentAt, now, SyncOverview::staleAfter);
}

} // namespace WidgetReload

namespace {

const QString phoneSyncBoardHost = QStringLiteral("board");
const QString phoneSyncNeedsYouHost = QStringLiteral("needs-you");
const QString phoneSyncProjectHost = QStringLiteral("project");

// The last component of a URL's path as Foundation gives it: trailing slashes do not count,
// and percent-encoding is decoded.
QString phoneSyncLastPathComponent(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0 && path.size() > 1)
        path = path.mid(slash + 1);
    // Decoded only after the split, so a "%2F" inside a component does not divide it.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
}

} // namespace

AppLink AppLink::project(const QUuid &projectID)
{
    return AppLink(Kind::project, projectID);
}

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
        text += phoneSyncProjectHost + u'/' + uuidText(m_projectID);
        break;
    case Kind::board:
        text += phoneSyncBoardHost;
        break;
    case Kind::needsYou:
        text += phoneSyncNeedsYouHost;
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
    if (hasBadCharacter)
        return std::nullopt;
    QStringView rest(url);
    const qsizetype colon = rest.indexOf(u':');
    if (colon <= 0 || rest.left(colon) != scheme())
        return std::nullopt;
    rest = rest.mid(colon + 1);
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
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    // From "me@board:80" the step above leaves "board:80" and this one "board". An empty port, as
    // in "board:", passes too. A host ending in "]" is a bracketed IPv6 address, whose colons do
    // not start a port.
    if (const qsizetype portColon = host.lastIndexOf(u':'); portColon >= 0 && !host.endsWith(u']')) {
        const QStringView port = host.mid(portColon + 1);
        if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
            return std::nullopt;
        host = host.left(portColon);
    }
    if (host.isEmpty())
        return std::nullopt;
    if (host == phoneSyncBoardHost)
        return board();
    if (host == phoneSyncNeedsYouHost)
        return needsYou();
    if (host == phoneSyncProjectHost) {
        if (const std::optional<QUuid> projectID = parseUuid(phoneSyncLastPathComponent(path)))
            return project(*projectID);
    }
    return std::nullopt;
}

} // namespace quorvel
