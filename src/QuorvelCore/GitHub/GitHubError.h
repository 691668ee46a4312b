#pragma once

#include "QuorvelCore/GitHub/CredentialStore.h"
#include "QuorvelCore/GitHub/HTTPClient.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// The failures of the GitHub service, each with the user texts it is shown with. Values
// for any thread.
namespace quorvel {

// Sign-in and renewal failures.
struct GitHubAuthError {
    enum class Kind { server, codeExpired, denied, deviceFlowDisabled, misconfigured, refreshRejected };
    Kind kind = Kind::server;
    // What `server` carries: GitHub's description or one of our messages on a bad answer.
    QString message;

    static GitHubAuthError server(QString message) { return {Kind::server, std::move(message)}; }
    static GitHubAuthError of(Kind kind) { return {kind, {}}; }

    QString errorDescription() const;
    QString recoverySuggestion() const;

    friend bool operator==(const GitHubAuthError &, const GitHubAuthError &) = default;
};

// REST failures.
struct GitHubAPIError {
    enum class Kind { rateLimited, http, unauthorized, unreadableResponse, repositoryNotShared };
    Kind kind = Kind::http;
    // rateLimited: when the limit resets, when GitHub said.
    std::optional<QDateTime> resetsAt;
    // http: the status.
    int status = 0;

    static GitHubAPIError rateLimited(std::optional<QDateTime> resetsAt) { return {Kind::rateLimited, std::move(resetsAt), 0}; }
    static GitHubAPIError http(int status) { return {Kind::http, std::nullopt, status}; }
    static GitHubAPIError of(Kind kind) { return {kind, std::nullopt, 0}; }

    QString errorDescription() const;
    // A reset time shows as the time of day in the user's locale and time zone.
    QString recoverySuggestion() const;

    friend bool operator==(const GitHubAPIError &, const GitHubAPIError &) = default;
};

// Any failure of a GitHub operation: a failed transfer, the keyring, sign-in or REST.
class GitHubError {
public:
    GitHubError() = default;
    GitHubError(URLError error) : m_error(std::move(error)) {}
    GitHubError(KeychainError error) : m_error(std::move(error)) {}
    GitHubError(GitHubAuthError error) : m_error(std::move(error)) {}
    GitHubError(GitHubAPIError error) : m_error(std::move(error)) {}

    template<typename T>
    const T *as() const { return std::get_if<T>(&m_error); }

    bool isCancellation() const;
    bool is(GitHubAuthError::Kind kind) const;
    bool is(GitHubAPIError::Kind kind) const;

    // The text shown to the user: a typed error's description followed by one space and its
    // recovery suggestion; a failed transfer as "GitHub couldn’t be reached (…). Check your
    // internet connection and try again."
    QString describe() const;

    friend bool operator==(const GitHubError &, const GitHubError &) = default;

private:
    std::variant<URLError, KeychainError, GitHubAuthError, GitHubAPIError> m_error;
};

template<typename T>
using GitHubResult = Expected<T, GitHubError>;

} // namespace quorvel
