/*
 * Recognises a GitHub repository in a remote address, in typed text or in stored JSON, and turns
 * it back into JSON, a full name or a web address. All ways in end at make(), which strips one
 * ".git" and checks owner and name, so the parsers only need to find two pieces of text. The host
 * serves to decide whether an address is accepted and is then dropped; addresses going out are
 * built on webHost(). Text that does not fit gives no value, and the JSON readers also report an
 * error.
 */
#include "QuorvelShared/GitHub/GitHubRepository.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UrlParts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace quorvel {

namespace {

bool isOwnerCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-';
}

bool isNameCharacter(QChar c)
{
    return isOwnerCharacter(c) || c == u'.' || c == u'_';
}

// Every character here is ASCII, so one UTF-16 unit is one character; a surrogate or any
// other unit outside ASCII fails the character test.
bool isValidOwner(const QString &owner)
{
    if (owner.isEmpty() || owner.size() > 39 || owner.startsWith(u'-'))
        return false;
    return std::all_of(owner.begin(), owner.end(), isOwnerCharacter);
}

bool isValidName(const QString &name)
{
    // "." and ".." would pass the character test below, but in a URL path they mean the current
    // and the parent directory.
    if (name.isEmpty() || name.size() > 100 || name == u"." || name == u"..")
        return false;
    return std::all_of(name.begin(), name.end(), isNameCharacter);
}

bool isGitHubHost(const QString &host)
{
    const QString lower = host.toLower();
    const QString web = GitHubRepository::webHost();
    return lower == web || lower == QStringLiteral("www.") + web || lower.startsWith(web + u'-') || lower.startsWith(web + u'_');
}

QStringList nonEmptyPieces(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

std::optional<GitHubRepository> fromHostAndPath(const QString &host, const QString &path)
{
    if (!isGitHubHost(host))
        return std::nullopt;
    // Empty pieces are dropped, so "/octo/tools.git" and "octo/tools/" both give two. A longer
    // path is refused here.
    const QStringList pieces = nonEmptyPieces(path);
    if (pieces.size() != 2)
        return std::nullopt;
    return GitHubRepository::make(pieces.at(0), pieces.at(1));
}

} // namespace

QString GitHubRepository::webHost()
{
    return QStringLiteral("github.com");
}

std::optional<GitHubRepository> GitHubRepository::make(const QString &owner, const QString &name)
{
    // "tools.git" becomes "tools", "tools.git.git" is refused for the ending that remains, and
    // ".git" alone leaves an empty name, which isValidName refuses.
    QString trimmedName = name;
    if (trimmedName.endsWith(u".git"))
        trimmedName.chop(4);
    // A name that still ends in ".git" would lose it when made again (from its stored form
    // or its address), so it would name another repository; GitHub's names never end so.
    if (!isValidOwner(owner) || !isValidName(trimmedName) || trimmedName.endsWith(u".git"))
        return std::nullopt;
    return GitHubRepository(owner, trimmedName);
}

std::optional<GitHubRepository> GitHubRepository::fromRemoteURL(const QString &text)
{
    const QString trimmed = trimmedWithLineBreaks(text);
    if (const auto url = splitUrl(trimmed)) {
        const QString scheme = url->scheme.toLower();
        // One of these schemes settles the matter here, with a result or without. Any other text
        // goes on to the "host:path" form, whatever splitUrl made of it.
        if (scheme == u"https" || scheme == u"http" || scheme == u"ssh" || scheme == u"git") {
            if (!url->hasAuthority || url->host.isEmpty())
                return std::nullopt;
            return fromHostAndPath(url->host, url->path);
        }
    }
    // The "://" test keeps an address with another scheme from being read as a host called, say,
    // "ftp" followed by a path.
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon < 0 || trimmed.contains(u"://"))
        return std::nullopt;
    const QString beforeColon = trimmed.left(colon);
    const QStringList atPieces = beforeColon.split(u'@', Qt::SkipEmptyParts);
    const QString host = atPieces.isEmpty() ? beforeColon : atPieces.last();
    return fromHostAndPath(host, trimmed.mid(colon + 1));
}

std::optional<GitHubRepository> GitHubRepository::fromUserInput(const QString &text)
{
    const QString trimmed = trimmedWithLineBreaks(text);
    // The remote forms come first and demand exactly two path pieces, so the address of a page
    // deeper in a repository falls through to the next step.
    if (auto repository = fromRemoteURL(trimmed))
        return repository;
    if (const auto url = splitUrl(trimmed)) {
        if (url->scheme.toLower() == u"https" && url->hasAuthority && url->host.toLower() == webHost()) {
            const QStringList pieces = nonEmptyPieces(url->path);
            // Two pieces are enough here and further ones are ignored: the path
            // "/octo/tools/pull/7" gives "octo/tools".
            if (pieces.size() < 2)
                return std::nullopt;
            return make(pieces.at(0), pieces.at(1));
        }
    }
    // Unlike in the addresses, empty pieces are kept, so "octo//tools" has three and is refused,
    // and "octo/" fails on its empty name.
    const QStringList pieces = trimmed.split(u'/');
    if (pieces.size() != 2)
        return std::nullopt;
    return make(pieces.at(0), pieces.at(1));
}

std::optional<GitHubRepository> GitHubRepository::fromJson(JsonReader &reader)
{
    const QString owner = reader.requiredString(QStringLiteral("owner"));
    const QString name = reader.requiredString(QStringLiteral("name"));
    if (!reader.ok())
        return std::nullopt;
    if (auto repository = make(owner, name))
        return repository;
    // Records an error of its own, because the strings were read without trouble and the reader
    // would otherwise have nothing to report.
    reader.fail(QStringLiteral("name"), QStringLiteral("Not a valid GitHub repository: ") + owner + u'/' + name);
    return std::nullopt;
}

Expected<GitHubRepository, QString> GitHubRepository::fromJson(const QJsonObject &object)
{
    JsonReader reader(object);
    if (auto repository = fromJson(reader))
        return *repository;
    // Relies on the other overload never returning empty without an error in the reader.
    return unexpected(reader.error());
}

QJsonObject GitHubRepository::toJson() const
{
    // Writes the keys that fromJson reads. The stored name does not end in ".git", so make() gives
    // back the same repository.
    QJsonObject object;
    object.insert(QStringLiteral("owner"), m_owner);
    object.insert(QStringLiteral("name"), m_name);
    return object;
}

QString GitHubRepository::fullName() const
{
    return m_owner + u'/' + m_name;
}

QUrl GitHubRepository::webURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(webHost());
    // Neither part can contain a slash, since make() admits none, so the path has exactly two
    // segments.
    url.setPath(u'/' + m_owner + u'/' + m_name);
    return url;
}

size_t qHash(const GitHubRepository &repository, size_t seed) noexcept
{
    // Owner and name go in as spelled, without folding letter case.
    return qHashMulti(seed, repository.owner(), repository.name());
}

} // namespace quorvel
