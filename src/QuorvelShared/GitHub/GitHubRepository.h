#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>

class QJsonObject;
class QUrl;

namespace quorvel {

class JsonReader;

// One repository on GitHub, named by its owner and its name. Every value holds a plausible
// owner and name: all ways of making one go through the same validation, so `fullName()`
// always has exactly one "/" and `webURL()` can always be formed. Letter case counts.
class GitHubRepository {
public:
    // The host name of GitHub's public website.
    static QString webHost();

    // The pair when it passes validation; a trailing ".git" is removed from the name once, and a
    // name that still ends in ".git" is refused.
    static std::optional<GitHubRepository> make(const QString &owner, const QString &name);
    // The repository a Git remote address names (URL or scp-like form), or none.
    static std::optional<GitHubRepository> fromRemoteURL(const QString &text);
    // What a user typed or pasted: a remote address, a web address of the repository or a
    // page inside it, or owner/name.
    static std::optional<GitHubRepository> fromUserInput(const QString &text);

    // The stored form: {"owner": …, "name": …}, both required strings, read through the
    // reader of the object; a pair that fails validation records the failure
    // "Not a valid GitHub repository: owner/name" on "name" and gives nothing.
    static std::optional<GitHubRepository> fromJson(JsonReader &reader);
    // The same for a lone object; the error is the reader's message.
    static Expected<GitHubRepository, QString> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    const QString &owner() const { return m_owner; }
    const QString &name() const { return m_name; }
    // owner/name
    QString fullName() const;
    // https://<web host>/owner/name
    QUrl webURL() const;

    friend bool operator==(const GitHubRepository &, const GitHubRepository &) = default;

private:
    GitHubRepository(QString owner, QString name) : m_owner(std::move(owner)), m_name(std::move(name)) {}

    QString m_owner;
    QString m_name;
};

size_t qHash(const GitHubRepository &repository, size_t seed = 0) noexcept;

} // namespace quorvel

template<>
struct std::hash<quorvel::GitHubRepository> {
    size_t operator()(const quorvel::GitHubRepository &repository) const noexcept
    {
        return quorvel::qHash(repository);
    }
};
