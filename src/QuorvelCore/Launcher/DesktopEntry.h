#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quorvel {

// A freedesktop desktop entry (an installed application's .desktop file), read for what
// starting the application needs. Pure apart from reading files; any thread.
struct DesktopEntry {
    QString path;
    QString name;
    QString icon;
    QString exec;

    // The entry for the ID: $XDG_DATA_HOME/applications first, then each folder of
    // $XDG_DATA_DIRS; the first file with the ID wins. Absent when none is found, or the
    // one found is hidden, not an application, has no Exec line, or its TryExec program
    // can't be found.
    static std::optional<DesktopEntry> find(const QString &identifier);
    // Reads one file (the [Desktop Entry] group); nothing for a file that isn't one.
    static std::optional<DesktopEntry> read(const QString &path);

    // The Exec line as an argument vector: its own quoting undone, %f %F take the first
    // path, %u %U the first address, %i becomes --icon and the icon, %c the name, %k this
    // file, %% a percent sign; other codes are dropped. %f %u %c %k also expand inside a
    // word ("--dir=%f"); %F %U %i only alone; inside quotes a percent sign is text.
    // `usedTargets` tells whether a file or address code took the targets. Fails on
    // quoting that does not close.
    Expected<QStringList, QString> arguments(const QList<QUrl> &targets, bool *usedTargets = nullptr) const;
};

// The program a command names: itself when it holds a slash, else the first executable of
// that name in $PATH.
std::optional<QString> findExecutable(const QString &command);

} // namespace quorvel
