#pragma once

#include <QString>

namespace quorvel {

// Why a project could not be opened in an outside application; its message and
// recovery sentence become an alert's title and text.
struct LaunchError {
    enum class Kind { folderUnavailable, terminalNotInstalled, terminalFailed, finderFailed, editorNotInstalled,
                      editorFailed, browserFailed };
    Kind kind = Kind::folderUnavailable;
    // The path, the application's name or the address, by kind.
    QString subject;
    // The system's description of the failure (terminalFailed, editorFailed).
    QString detail;

    static LaunchError folderUnavailable(QString path) { return {Kind::folderUnavailable, std::move(path), {}}; }
    static LaunchError terminalNotInstalled(QString name) { return {Kind::terminalNotInstalled, std::move(name), {}}; }
    static LaunchError terminalFailed(QString name, QString detail) { return {Kind::terminalFailed, std::move(name), std::move(detail)}; }
    static LaunchError finderFailed(QString path) { return {Kind::finderFailed, std::move(path), {}}; }
    static LaunchError editorNotInstalled(QString name) { return {Kind::editorNotInstalled, std::move(name), {}}; }
    static LaunchError editorFailed(QString name, QString detail) { return {Kind::editorFailed, std::move(name), std::move(detail)}; }
    static LaunchError browserFailed(QString url) { return {Kind::browserFailed, std::move(url), {}}; }

    QString message() const;
    QString recoverySuggestion() const;
    friend bool operator==(const LaunchError &, const LaunchError &) = default;
};

} // namespace quorvel
