#pragma once

#include "QuorvelShared/Foundation/Expected.h"

#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// Listing, reading and saving the files of a project folder for the code browser. Paths
// are absolute; nothing here follows a final symbolic link, reads more than it may, or
// writes outside the project.
namespace quorvel {

// One entry of a listed folder; its path is its identity.
struct ProjectFileNode {
    enum class Kind { folder, file, symbolicLink };

    QString path;
    QString name;
    Kind kind = Kind::file;

    friend bool operator==(const ProjectFileNode &, const ProjectFileNode &) = default;
};

size_t qHash(const ProjectFileNode &node, size_t seed = 0);

// What a file's name says it holds, for choosing how the file is shown.
enum class ProjectFileKind { text, markdown, svg, image, quickLook };

// The kind of a file from its name (letter case ignored).
ProjectFileKind projectFileKind(const QString &fileName);
// Lower-case extensions shown as pictures, and those shown by the general preview.
const QSet<QString> &imageExtensions();
const QSet<QString> &quickLookExtensions();

// The result of reading one file: exactly one of these.
struct ProjectFileContent {
    struct Text { QString text; friend bool operator==(const Text &, const Text &) = default; };
    // Not valid UTF-8: each bad sequence shown as U+FFFD, not editable.
    struct ReadOnlyText { QString text; friend bool operator==(const ReadOnlyText &, const ReadOnlyText &) = default; };
    struct TooLarge { qint64 bytes = 0; friend bool operator==(const TooLarge &, const TooLarge &) = default; };
    // The destination stored in the link, not resolved ("unknown" when it cannot be read).
    struct SymbolicLink { QString destination; friend bool operator==(const SymbolicLink &, const SymbolicLink &) = default; };
    // The system's description of why the file cannot be read.
    struct Unreadable { QString message; friend bool operator==(const Unreadable &, const Unreadable &) = default; };
    struct Binary { friend bool operator==(const Binary &, const Binary &) = default; };

    std::variant<Text, ReadOnlyText, TooLarge, SymbolicLink, Unreadable, Binary> value;

    friend bool operator==(const ProjectFileContent &, const ProjectFileContent &) = default;
};

// A file's fingerprint on disk: its modification time (nanoseconds since the epoch) and size.
struct FileVersion {
    std::optional<qint64> modifiedNanoseconds;
    std::optional<qint64> size;

    friend bool operator==(const FileVersion &, const FileVersion &) = default;
};

// Why a save was refused, or the system's error when the write itself failed.
struct SaveFailure {
    enum class Kind { outsideProject, symbolicLink, gone, changedOnDisk, writeFailed };
    Kind kind = Kind::writeFailed;
    // The system's sentence for `writeFailed`; empty otherwise.
    QString systemText;

    // What the user reads.
    QString message() const;

    friend bool operator==(const SaveFailure &, const SaveFailure &) = default;
};

class ProjectFiles {
public:
    ProjectFiles() = delete;

    static constexpr qint64 maxFileSize = 2'000'000;
    static constexpr int maxChildren = 2'000;

    // Names never listed (tools' folders and caches), matched exactly.
    static const QStringList &hiddenNames();
    // Lower-case extensions of files that launch or install something when opened.
    static const QSet<QString> &launchingExtensions();

    // The folder's direct entries without hidden names: the first `maxChildren` the system
    // gives, folders first, then files and links by name in the file manager's order.
    // The error is the system's sentence.
    static Expected<QList<ProjectFileNode>, QString> children(const QString &folderPath);

    static ProjectFileContent content(const QString &path);
    // Whether the file may be handed to the application the desktop opens it with.
    static bool opensSafely(const QString &path);
    // Nothing when the item cannot be examined.
    static std::optional<FileVersion> version(const QString &path);

    struct Read {
        ProjectFileContent content;
        std::optional<FileVersion> version;
    };
    // The version first, then the content.
    static Read read(const QString &path);

    // The project file a Markdown link in `fromFile` leads to, as a path under `root` as
    // given; nothing for a web link, a folder, a missing file or anything outside the root.
    static std::optional<QString> resolveLink(const QString &target, const QString &fromFile,
                                              const QString &root);

    // Writes the text's UTF-8 bytes over an existing file inside the project, only while
    // it is still the version `expecting` names (unless `overwrite`); gives the new version.
    static Expected<FileVersion, SaveFailure> save(const QString &text, const QString &path,
                                                   const QString &root,
                                                   const std::optional<FileVersion> &expecting,
                                                   bool overwrite);
};

} // namespace quorvel
