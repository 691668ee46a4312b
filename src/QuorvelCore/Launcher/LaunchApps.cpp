/*
 * Holds the fixed lists of terminals and editors that can be offered, and the rules by which each
 * one is given a project folder. An application's identifier is the key throughout: it is what
 * gets looked up, what a saved choice is compared with and what selects a terminal's flags. The
 * folder rules for Xcode read only the names directly inside the folder, not the files' contents.
 */
#include "QuorvelCore/Launcher/LaunchApps.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>

#include <algorithm>

namespace quorvel {

TerminalApp TerminalApp::terminal()
{
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("Terminal")};
}

const QList<TerminalApp> &TerminalApp::known()
{
    // Built once, on first use, and then shared. The order matters to callers that filter the
    // list, as they keep it.
    static const QList<TerminalApp> apps = {
        terminal(),
        {QStringLiteral("org.gnome.Terminal"), QStringLiteral("GNOME Terminal")},
        {QStringLiteral("org.gnome.Console"), QStringLiteral("Console")},
        {QStringLiteral("org.kde.konsole"), QStringLiteral("Konsole")},
        {QStringLiteral("xfce4-terminal"), QStringLiteral("Xfce Terminal")},
        {QStringLiteral("kitty"), QStringLiteral("kitty")},
        {QStringLiteral("Alacritty"), QStringLiteral("Alacritty")},
        {QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("WezTerm")},
        {QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("Ghostty")},
        {QStringLiteral("dev.warp.Warp"), QStringLiteral("Warp")},
    };
    return apps;
}

TerminalApp TerminalApp::chosen(const QList<TerminalApp> &installed, const QString &identifier)
{
    for (const TerminalApp &app : installed) {
        if (app.bundleIdentifier == identifier)
            return app;
    }
    // Returned even when the default terminal is not in the installed list, so the caller still
    // has to check that it can be opened.
    return terminal();
}

QStringList TerminalApp::folderArguments(const QString &folder) const
{
    // The flag and the folder are separate arguments here, while Ghostty below takes them joined
    // by '=' as one.
    if (bundleIdentifier == QLatin1String("org.gnome.Console") || bundleIdentifier == QLatin1String("xfce4-terminal")
        || bundleIdentifier == QLatin1String("Alacritty"))
        return {QStringLiteral("--working-directory"), folder};
    if (bundleIdentifier == QLatin1String("org.kde.konsole"))
        return {QStringLiteral("--workdir"), folder};
    // The subcommand must precede its option, and DesktopWorkspace looks for this first element to
    // see whether the entry already gives it.
    if (bundleIdentifier == QLatin1String("org.wezfurlong.wezterm"))
        return {QStringLiteral("start"), QStringLiteral("--cwd"), folder};
    if (bundleIdentifier == QLatin1String("com.mitchellh.ghostty"))
        return {QStringLiteral("--working-directory=") + folder};
    return {};
}

EditorApp EditorApp::xcode()
{
    return {QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode")};
}

const QList<EditorApp> &EditorApp::known()
{
    // The order also ranks the suggestions: with no earlier choice, the first installed editor
    // other than Xcode is proposed for an ordinary folder.
    static const QList<EditorApp> apps = {
        xcode(),
        {QStringLiteral("code"), QStringLiteral("VS Code")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("windsurf"), QStringLiteral("Windsurf")},
        {QStringLiteral("dev.zed.Zed"), QStringLiteral("Zed")},
        {QStringLiteral("sublime_text"), QStringLiteral("Sublime Text")},
        {QStringLiteral("com.panic.Nova"), QStringLiteral("Nova")},
    };
    return apps;
}

EditorApp EditorApp::t3Code()
{
    return {QStringLiteral("t3code"), QStringLiteral("T3 Code")};
}

namespace {

QStringList namesIn(const QString &folder)
{
    // Unsorted, because only target() needs an order and it sorts for itself. A folder that can't
    // be read gives an empty list, so it is no Xcode project and target() returns the folder
    // itself.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
}

} // namespace

bool EditorApp::isXcodeProject(const QString &folder)
{
    const QStringList names = namesIn(folder);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.endsWith(QLatin1String(".xcodeproj")) || name.endsWith(QLatin1String(".xcworkspace"))
               || name == QLatin1String("Package.swift");
    });
}

QString EditorApp::target(const QString &folder) const
{
    // Equality covers the name as well as the identifier, so a value with Xcode's identifier and
    // another name is treated as an ordinary editor.
    if (!(*this == xcode()))
        return folder;
    QStringList names = namesIn(folder);
    std::sort(names.begin(), names.end(), naturalLess);
    // The endings form the outer loop so that any workspace beats every project: with
    // "App.xcodeproj" and "Zoo.xcworkspace", the workspace is chosen although it sorts later.
    for (const char *ending : {".xcworkspace", ".xcodeproj"}) {
        for (const QString &name : std::as_const(names)) {
            if (name.endsWith(QLatin1String(ending)))
                return QDir(folder).filePath(name);
        }
    }
    return folder;
}

} // namespace quorvel
