#pragma once

#include "QuorvelCore/Terminal/LoginShell.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What goes into a shell when something other than typed keys is pasted: file paths
// escaped so that the shell reads each as one word and runs nothing, pasted pictures
// saved as PNG files in a private folder, and dictated text made one clean line.
// The text functions are pure and may be called from any thread; the file operations
// touch only the pictures folder.
namespace quorvel::TerminalPaste {

// How long a pasted picture is kept: 7 days.
inline constexpr qint64 keepImagesFor = 604800;

// The path as one shell word. Each of the 26 special characters (blank, tab, ! " # $ & '
// ( ) * , ; < = > ? [ \ ] ^ ` { | } ~) gets a backslash, judged per Unicode scalar so that
// a combining mark after one never hides it. A path with a control scalar (below U+0020,
// U+007F to U+009F) takes the shell's own escapes instead: $'…' with \xHH per UTF-8 byte
// for bash, zsh and ksh; \xHH and \uHHHH outside quotes for fish; a plain POSIX shell has
// neither, so nothing is given and nothing may be typed.
std::optional<QString> escapedPath(const QString &path, LoginShell::Dialect dialect = LoginShell::Dialect::ansiC);

// The escaped paths joined by one blank, with one blank after the last; empty for no
// paths; nothing when a path can't be typed for the shell.
std::optional<QString> textForFiles(const QStringList &paths, LoginShell::Dialect dialect = LoginShell::Dialect::ansiC);

// Control and format characters (Cc, Cf) and U+2028, U+2029 become blanks, runs of
// blanks become one, and the ends lose theirs: one line for a terminal.
QString dictatedText(const QString &text);

// "Quorvel-Pasted-Images" in the user's private cache folder, created when missing.
Expected<QString, QString> imagesFolder();

// Deletes the pictures older than keepImagesFor before `now`; reports nothing.
void deleteOldPastedImages(const QString &folder, const QDateTime &now);

// Deletes every regular file of the folder whose name ends in ".png" (exactly) and whose
// modification time is strictly before `cutOff`. Other entries, links included, stay.
void removeOldImages(const QString &folder, const QDateTime &cutOff);

// Creates the folder (0700, with missing parents), removes old pictures, and writes the
// bytes to "Pasted-Image-yyyy-MM-dd-HHmmss.png" (local time), or with "-2", "-3" … before
// ".png" while the name is taken; never overwrites or follows a link, mode 0600.
// The path of the new file, or a sentence saying what failed.
Expected<QString, QString> savePastedImage(const QByteArray &png, const QString &folder, const QDateTime &now);

} // namespace quorvel::TerminalPaste
