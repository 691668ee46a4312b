/*
 * Turns a launch failure into two texts for the user: what went wrong, and what to try next. Both
 * are chosen by the kind alone, and the subject and detail only fill places in the first.
 */
#include "QuorvelCore/Launcher/LaunchError.h"

namespace quorvel {

QString LaunchError::message() const
{
    // There is no default label, so a compiler can warn when a new kind is not handled; the empty
    // string at the end is only for a value outside the enum.
    switch (kind) {
    case Kind::folderUnavailable:
        return QStringLiteral("The project folder isn’t available at %1.").arg(subject);
    case Kind::terminalNotInstalled:
    case Kind::editorNotInstalled:
        return QStringLiteral("%1 isn’t installed on this computer.").arg(subject);
    case Kind::terminalFailed:
        // Both values go in with one call, so a "%2" that happens to be in the application's name
        // is not taken for a place to fill.
        return QStringLiteral("%1 couldn’t open the project folder. %2").arg(subject, detail);
    case Kind::finderFailed:
        return QStringLiteral("The file manager couldn’t open %1.").arg(subject);
    case Kind::editorFailed:
        return QStringLiteral("%1 couldn’t open the project. %2").arg(subject, detail);
    case Kind::browserFailed:
        return QStringLiteral("Your browser couldn’t open %1.").arg(subject);
    }
    return {};
}

QString LaunchError::recoverySuggestion() const
{
    switch (kind) {
    case Kind::folderUnavailable:
        return QStringLiteral("Use “Locate Folder…” on the project to point Quorvel at its new location.");
    case Kind::terminalNotInstalled:
        return QStringLiteral("Choose a different terminal in Quorvel Settings (Ctrl+,).");
    case Kind::terminalFailed:
        return QStringLiteral("Make sure the terminal can open, or choose a different one in Quorvel Settings (Ctrl+,).");
    case Kind::finderFailed:
        return QStringLiteral("Check that the folder still exists and that you have permission to open it.");
    // Both editor failures share one suggestion, unlike the terminal ones, which are told apart.
    case Kind::editorNotInstalled:
    case Kind::editorFailed:
        return QStringLiteral("Make sure the editor can open, or choose a different one from the Open in Editor menu.");
    case Kind::browserFailed:
        return QStringLiteral("Check that a default web browser is set in system settings.");
    }
    return {};
}

} // namespace quorvel
