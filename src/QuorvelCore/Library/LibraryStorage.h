#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Projects/LibraryData.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// What went wrong reading, moving aside or writing the library file.
struct LibraryStorageError {
    // A sentence saying what failed.
    QString description;

    QString message() const { return description; }
    friend bool operator==(const LibraryStorageError &, const LibraryStorageError &) = default;
};

// Finds, loads, moves aside and saves library.json. Holds nothing but the file's path.
// The library is the application's own file: when library.json is a symbolic link, the
// file it leads to is read, moved aside and written (atomically, beside it), and the
// link stays.
class LibraryStorage {
public:
    // What `load()` found.
    struct LoadResult {
        enum class Kind {
            // The file was read and its version is known.
            loaded,
            // The file was unusable and was renamed to `backupPath`; `reason` says why.
            movedAside,
            // There is no file yet.
            empty,
        };
        Kind kind = Kind::empty;
        LibraryData data;
        QString backupPath;
        QString reason;

        static LoadResult loaded(LibraryData data) { return {Kind::loaded, std::move(data), {}, {}}; }
        static LoadResult movedAside(QString backupPath, QString reason)
        {
            return {Kind::movedAside, {}, std::move(backupPath), std::move(reason)};
        }
        static LoadResult empty() { return {}; }

        friend bool operator==(const LoadResult &, const LoadResult &) = default;
    };

    // The largest library file that is read.
    static constexpr qint64 maxFileSize = 256 * 1024 * 1024;

    explicit LibraryStorage(QString filePath);

    // The data folder's library.json: $QUORVEL_DATA_DIR/library.json when that is set, else
    // <generic data location>/Quorvel/library.json. The data location is created when
    // missing; the Quorvel folder is made by the first save.
    static Expected<QString, LibraryStorageError> defaultFileURL();
    // The folder of defaultFileURL(), where the application's other files live too.
    static Expected<QString, LibraryStorageError> dataFolder();
    // <data folder>/claude-run: the empty private folder (0700, made when missing) in which
    // outside programs start that read configuration from their working folder and have
    // no folder of the user's to work in. Refused when it is a link or not this user's.
    static Expected<QString, LibraryStorageError> claudeRunFolder();

    const QString &fileURL() const { return m_filePath; }

    // The data in the file, with no version check; nothing on any failure. Changes nothing.
    std::optional<LibraryData> read() const;
    // The file's data; a file that cannot be decoded or comes from a newer format is moved
    // aside (never replacing another file). Fails when the file cannot be read or moved.
    Expected<LoadResult, LibraryStorageError> load() const;
    // Creates the folder when missing and writes the whole library at once.
    Expected<void, LibraryStorageError> save(const LibraryData &data) const;

    // The bytes a save writes.
    static QByteArray encode(const LibraryData &data);
    static Expected<LibraryData, QString> decode(const QByteArray &bytes);

    // The clock that stamps the names of moved-aside files (tests pin it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    Expected<QString, LibraryStorageError> moveAside() const;

    QString m_filePath;
    std::function<QDateTime()> m_clock;
};

} // namespace quorvel
