#pragma once

#include "QuorvelCore/Analysis/ProjectInsights.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace quorvel {

struct FileStamp;

// The project scan: turns one project folder into ProjectInsights by reading its documents,
// detecting technologies, discovering run commands, finding version and name, and walking
// its source files for languages, line counts and code notes. Also the home of the shared
// text-file read rule, the listing of a folder's subfolders that project-file look-ups
// descend into, and the folder names the scan never enters.
//
// Nothing here writes a file or reports a read problem: whatever cannot be read is left
// out. The static functions keep no state and may be called from any thread; a scanner
// value serves one scan on one thread.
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
    // How many code notes and open items a result keeps.
    static constexpr qsizetype maxCodeNotes = 30;
    static constexpr qsizetype maxOpenItems = 30;

    // A TODO, FIXME or HACK comment found in one line.
    struct Note {
        QString kind;
        QString text;
        friend bool operator==(const Note &, const Note &) = default;
    };

    // A scanner whose walk of source files ends early, between two entries, once `stop`
    // holds true; the result is then incomplete and meant to be thrown away.
    explicit ProjectScanner(const std::atomic<bool> *stop = nullptr) : m_stop(stop) {}

    // What the folder holds: documents, technologies, run commands, version and name, then
    // the walk of source files ("SwiftUI" is appended to the technologies when a counted
    // Swift file imports it). Never fails.
    ProjectInsights scan(const QString &folder) const;

    // ---- Text-file read rule ----

    // The text of a file in a user's project, or nothing when the file may not be read
    // as text: not a regular file, a symbolic link, larger than maxFileSize (by its size
    // or by what arrives while reading), unreadable, or with a NUL byte in its first
    // 8000 bytes. Invalid UTF-8 is repaired (U+FFFD) and one leading byte-order mark is
    // dropped. No reason is ever given. `stamp`, when given, receives the stamp of the
    // file that was read.
    static std::optional<QString> readText(const QString &path, FileStamp *stamp = nullptr);
    // The same rule for a path in the file system's own bytes, giving the file's bytes
    // undecoded (for readers that decode only what they need).
    static std::optional<QByteArray> readTextBytes(const QByteArray &nativePath, FileStamp *stamp = nullptr);

    // The first 50 of the folder's direct subfolders (full paths), sorted by name in
    // code-point order after canonical composition: no symbolic links, no hidden folders
    // and none of the skipped names. Empty when the folder cannot be listed.
    static QStringList subfolders(const QString &folderPath);

    // The folder names the scan never enters, compared exactly (case included): the
    // code browser's hidden names and the scanner's own build and tool folders.
    static const QSet<QString> &skippedFolderNames();
    static bool isSkippedFolderName(const QString &name);

    // ---- Source files ----

    // Lower-case file extension to language name ("tsx" → "TypeScript").
    static const QHash<QString, QString> &languages();
    // The language of a file name by its extension (the text after the last "."), or
    // nothing when the extension is not counted.
    static std::optional<QString> languageOfFileName(const QString &name);
    // Whether the walk of source files enters a folder of this name: not a skipped name,
    // and not hidden unless it is ".github".
    static bool entersFolderNamed(const QString &name);
    // Whether the walk of `folder` covers `path`: the folder itself, or a folder inside it
    // that neither is nor lies below one the walk does not enter (a skipped or hidden name,
    // or a symbolic link).
    static bool walkEnters(const QString &folder, const QString &path);
    // The TODO, FIXME or HACK comment in one line of source text, or nothing.
    static std::optional<Note> codeNote(const QString &line);

    // ---- Technologies ----

    // Technology names of the folder and of its subfolders (in that order, without
    // repeats), then "GitHub Actions" when the folder holds ".github/workflows".
    static QStringList technologies(const QString &folder);

    // ---- Documents ----

    // The first prose paragraph of a README as plain text, at most 300 characters (a
    // longer one is cut to 297 and "…"), or nothing.
    static std::optional<QString> description(const QString &readme);
    // The unchecked task-list lines of a document, in line order, each with the nearest
    // heading above it.
    static QList<ProjectInsights::OpenItem> openItems(const QString &text, const QString &file,
                                                      const QString &label);

private:
    bool isStopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // Fills languages, code notes and the partial flag; true when a counted Swift file
    // imports SwiftUI.
    bool scanCode(const QString &folder, ProjectInsights &into) const;
    // Fills readme, description, the parsed project file and open items.
    static void readDocuments(const QString &folder, ProjectInsights &into);
    static QStringList technologiesInSingleFolder(const QString &folder);

    const std::atomic<bool> *m_stop = nullptr;
};

} // namespace quorvel
