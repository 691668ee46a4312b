/*
 * Turns a failed GitHub operation into the sentences the user reads and answers what callers ask
 * about its cause. GitHubError holds one of four error types in a variant. describe() tests for
 * them in turn, then either words the text itself, passes on the keyring's, or joins the
 * description and the suggestion that the sign-in or REST error picks by its `kind`. Nothing here
 * changes the error.
 */
#include "QuorvelCore/GitHub/GitHubError.h"

#include "QuorvelCore/Text/Formatting.h"

namespace quorvel {

QString GitHubAuthError::errorDescription() const
{
    switch (kind) {
    case Kind::server:
        // Only `server` reads `message`; the other kinds have fixed texts.
        return QStringLiteral("GitHub returned an error: ") + message;
    case Kind::codeExpired:
        return QStringLiteral("The sign-in code expired before it was approved.");
    case Kind::denied:
        return QStringLiteral("Sign-in was cancelled on GitHub.");
    case Kind::deviceFlowDisabled:
        return QStringLiteral("GitHub sign-in is turned off for the Quorvel GitHub App.");
    case Kind::misconfigured:
        return QStringLiteral("GitHub didn’t recognise this build of Quorvel.");
    case Kind::refreshRejected:
        return QStringLiteral("Your GitHub sign-in has expired.");
    }
    // The switch has no default label, so a Kind added without a case of its own would end here
    // and show the user an empty text. The same holds for the other three switches.
    return {};
}

QString GitHubAuthError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::server:
        return QStringLiteral("Try again in a moment.");
    case Kind::codeExpired:
    case Kind::denied:
    case Kind::refreshRejected:
        return QStringLiteral("Sign in again from Quorvel Settings.");
    case Kind::deviceFlowDisabled:
        return QStringLiteral("The app’s owner needs to enable Device Flow in the GitHub App’s settings.");
    case Kind::misconfigured:
        return QStringLiteral("The GitHub App’s Client ID in this build is wrong. Check GitHubAppSettings.");
    }
    return {};
}

QString GitHubAPIError::errorDescription() const
{
    switch (kind) {
    case Kind::rateLimited:
        return QStringLiteral("GitHub is limiting requests right now.");
    case Kind::http:
        // Status 502 reads "GitHub returned an error (HTTP 502)."
        return QStringLiteral("GitHub returned an error (HTTP ") + QString::number(status) + QStringLiteral(").");
    case Kind::unauthorized:
        return QStringLiteral("GitHub no longer accepts this sign-in.");
    case Kind::unreadableResponse:
        return QStringLiteral("GitHub’s response couldn’t be read.");
    case Kind::repositoryNotShared:
        return QStringLiteral("Quorvel can’t see this repository on GitHub.");
    }
    return {};
}

QString GitHubAPIError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::rateLimited:
        // Both outcomes return, so this case never runs on into the advice for `http`.
        if (resetsAt)
            return QStringLiteral("Try again after ") + shortTime(*resetsAt) + u'.';
        return QStringLiteral("Try again in a few minutes.");
    case Kind::http:
    case Kind::unreadableResponse:
        return QStringLiteral("Try again in a moment.");
    case Kind::unauthorized:
        return QStringLiteral("Sign in again from Quorvel Settings.");
    case Kind::repositoryNotShared:
        return QStringLiteral("Choose it in Settings › GitHub › Choose Repositories…, or check that the linked name is right.");
    }
    return {};
}

bool GitHubError::isCancellation() const
{
    // as() gives null when another type is held, hence the test before the code is read. A
    // `denied` sign-in is a GitHubAuthError, so it doesn't count as a cancellation even though its
    // text says "cancelled".
    const URLError *transfer = as<URLError>();
    return transfer && transfer->code == URLError::Code::cancelled;
}

bool GitHubError::is(GitHubAuthError::Kind kind) const
{
    const GitHubAuthError *error = as<GitHubAuthError>();
    return error && error->kind == kind;
}

bool GitHubError::is(GitHubAPIError::Kind kind) const
{
    // Compares the kind alone: asking for `http` matches whatever the status is.
    const GitHubAPIError *error = as<GitHubAPIError>();
    return error && error->kind == kind;
}

QString GitHubError::describe() const
{
    // A default-constructed GitHubError takes this branch too, because URLError is the variant's
    // first alternative.
    if (const URLError *transfer = as<URLError>()) {
        return QStringLiteral("GitHub couldn’t be reached (") + transfer->localizedDescription
            + QStringLiteral("). Check your internet connection and try again.");
    }
    // The keyring's text stands alone, with no suggestion after it.
    if (const KeychainError *keyring = as<KeychainError>())
        return keyring->errorDescription();
    if (const GitHubAuthError *auth = as<GitHubAuthError>())
        return auth->errorDescription() + u' ' + auth->recoverySuggestion();
    // std::get throws when another type is held. The three tests above leave only GitHubAPIError,
    // so a fifth alternative would need its own test before this line.
    const GitHubAPIError &api = std::get<GitHubAPIError>(m_error);
    return api.errorDescription() + u' ' + api.recoverySuggestion();
}

} // namespace quorvel
