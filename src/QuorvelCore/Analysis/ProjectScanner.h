#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

struct FileStamp;

// The project scan's operations and constants. This part holds the shared text-file
// read rule, the listing of a folder's subfolders that project-file look-ups descend
// into, and the folder names the scan never enters. Every function here is static,
// keeps no state and may be called from any thread.
class ProjectScanner {
public:
    // The largest file, in bytes, read as text.
    static constexpr qint64 maxFileSize = 1'000'000;
    // How many source files one scan counts.
    static constexpr int maxFiles = 15000;
    // How many subfolders project-file look-ups descend into.
    static constexpr qsizetype maxSubfolders = 50;
    // How many of the first bytes must hold no NUL for a file to count as text.
    static constexpr qsizetype binaryCheckLength = 8000;

    // The text of a file in a user's project, or nothing when the file may not be read
    // as text: not a regular file, a symbolic link, larger than maxFileSize (by its size
    // or by what arrives while reading), unreadable, or with a NUL byte in its first
    // 8000 bytes. Invalid UTF-8 is repaired (U+FFFD) and one leading byte-order mark is
    // dropped. No reason is ever given. `stamp`, when given, receives the stamp of the
    // file that was read.
    static std::optional<QString> readText(const QString &path, FileStamp *stamp = nullptr);

    // The first 50 of the folder's direct subfolders (full paths), sorted by name in
    // code-point order after canonical composition: no symbolic links, no hidden folders
    // and none of the skipped names. Empty when the folder cannot be listed.
    static QStringList subfolders(const QString &folderPath);

    // The folder names the scan never enters, compared exactly (case included): the
    // code browser's hidden names and the scanner's own build and tool folders.
    static const QSet<QString> &skippedFolderNames();
    static bool isSkippedFolderName(const QString &name);
};

} // namespace quorvel
