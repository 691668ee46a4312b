#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The outside applications a project can be opened in, named by their desktop-entry IDs
// (the file names of their .desktop files without the ending). Values; any thread.
namespace quorvel {

struct TerminalApp {
    QString bundleIdentifier;
    QString name;

    // Debian's chosen terminal (an alternative, /usr/bin/x-terminal-emulator).
    static TerminalApp terminal();
    // The default first, then GNOME Terminal, Console, Konsole, Xfce Terminal, kitty,
    // Alacritty, WezTerm, Ghostty and Warp.
    static const QList<TerminalApp> &known();
    // The application "Open in Terminal" uses: the first installed one with the chosen
    // identifier, else the default terminal.
    static TerminalApp chosen(const QList<TerminalApp> &installed, const QString &identifier);
    // The terminal's own flags that make it open in the folder (empty when starting in
    // the folder is enough).
    QStringList folderArguments(const QString &folder) const;

    QString id() const { return bundleIdentifier; }
    friend bool operator==(const TerminalApp &, const TerminalApp &) = default;
};

struct EditorApp {
    QString bundleIdentifier;
    QString name;

    // Kept from the other desktop for the folder rules; never installed here.
    static EditorApp xcode();
    // Xcode, VS Code, Cursor, Windsurf, Zed, Sublime Text, Nova.
    static const QList<EditorApp> &known();
    // T3 Code, which is not in the editor list.
    static EditorApp t3Code();

    // What to hand this editor: for Xcode the folder's first workspace, else its first
    // project file, in file-manager order; for every other editor the folder itself.
    QString target(const QString &folder) const;
    // A name directly inside ends in ".xcodeproj" or ".xcworkspace", or is "Package.swift".
    static bool isXcodeProject(const QString &folder);

    QString id() const { return bundleIdentifier; }
    friend bool operator==(const EditorApp &, const EditorApp &) = default;
};

} // namespace quorvel
