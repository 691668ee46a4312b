/*
 * Words each reason Git gave no report: what happened, and what the user can do about it. The kind
 * alone picks both sentences, and only message() uses the detail.
 */
#include "QuorvelCore/Git/GitInspectionError.h"

namespace quorvel {

QString GitInspectionError::message() const
{
    switch (kind) {
    case Kind::failed:
        // A detail of "Exit code 128." gives "Git couldn’t read this repository. Exit code 128."
        return QStringLiteral("Git couldn’t read this repository. ") + detail;
    case Kind::gitUnavailable:
        return QStringLiteral("Git isn’t available on this computer.");
    case Kind::unsafeRepository:
        return QStringLiteral("Git refused to read this repository because it’s owned by another user.");
    case Kind::timedOut:
        // Shown for timed-out history and diff reads too, through gitRunFailureText().
        return QStringLiteral("Git took too long to report this repository’s status.");
    }
    return {};
}

QString GitInspectionError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::failed:
        return QStringLiteral("Open a terminal in the project folder and run “git status” to see the full error.");
    case Kind::gitUnavailable:
        return QStringLiteral("Install Git with your package manager (for example: sudo apt install git), then try again.");
    case Kind::unsafeRepository:
        // The "<path>" is shown as written, since the error holds no folder to put there.
        return QStringLiteral("If you trust this folder, mark it safe with “git config --global --add safe.directory "
                              "<path>” in a terminal, then refresh.");
    case Kind::timedOut:
        return QStringLiteral("Very large repositories can be slow. Try refreshing, or run “git status” in a terminal "
                              "to see what’s happening.");
    }
    return {};
}

} // namespace quorvel
