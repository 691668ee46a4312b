#include "QuorvelCore/Library/LibraryStorage.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvel {

namespace {

QString readErrorText(const FileReadError &error)
{
    switch (error.kind) {
    case FileReadError::Kind::missing:
        return QStringLiteral("The file doesn't exist.");
    case FileReadError::Kind::symbolicLink:
        return QStringLiteral("The file is a symbolic link.");
    case FileReadError::Kind::notRegularFile:
        return QStringLiteral("The item is not a regular file.");
    case FileReadError::Kind::tooLarge:
        return QStringLiteral("The file is too large.");
    case FileReadError::Kind::unreadable:
        break;
    }
    return error.text.isEmpty() ? QStringLiteral("The file couldn't be read.") : error.text;
}

} // namespace

LibraryStorage::LibraryStorage(QString filePath)
    : m_filePath(std::move(filePath)), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

Expected<QString, LibraryStorageError> LibraryStorage::dataFolder()
{
    const QString override = qEnvironmentVariable("QUORVEL_DATA_DIR");
    if (!override.isEmpty())
        return QDir::cleanPath(QFileInfo(override).absoluteFilePath());
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        return unexpected(LibraryStorageError{QStringLiteral("The folder for application data could not be found.")});
    if (!QDir().mkpath(location))
        return unexpected(LibraryStorageError{QStringLiteral("The folder “%1” could not be created.").arg(location)});
    return QDir::cleanPath(location) + QStringLiteral("/Quorvel");
}

Expected<QString, LibraryStorageError> LibraryStorage::claudeRunFolder()
{
    auto folder = dataFolder();
    if (!folder)
        return unexpected(folder.error());
    if (!QDir().mkpath(*folder))
        return unexpected(LibraryStorageError{QStringLiteral("The folder “%1” could not be created.").arg(*folder)});
    const QString runFolder = *folder + QStringLiteral("/claude-run");
    if (auto prepared = ensurePrivateFolder(runFolder); !prepared)
        return unexpected(LibraryStorageError{prepared.error()});
    return runFolder;
}

Expected<QString, LibraryStorageError> LibraryStorage::defaultFileURL()
{
    auto folder = dataFolder();
    if (!folder)
        return unexpected(folder.error());
    return *folder + QStringLiteral("/library.json");
}

std::optional<LibraryData> LibraryStorage::read() const
{
    auto bytes = readRegularFile(m_filePath, maxFileSize);
    if (!bytes)
        return std::nullopt;
    auto data = decode(*bytes);
    if (!data)
        return std::nullopt;
    return std::move(data).value();
}

Expected<LibraryStorage::LoadResult, LibraryStorageError> LibraryStorage::load() const
{
    // Only a file that is known to be absent makes an empty library: one that could not
    // even be looked at (no permission on its folder, an I/O error) may well exist, and an
    // empty library saved later would replace it.
    auto bytes = readRegularFile(m_filePath, maxFileSize);
    if (!bytes) {
        if (bytes.error().kind == FileReadError::Kind::missing)
            return LoadResult::empty();
        return unexpected(LibraryStorageError{readErrorText(bytes.error())});
    }
    QString reason;
    auto data = decode(*bytes);
    if (!data) {
        reason = QStringLiteral("It could not be read: ") + data.error();
    } else if (data->schemaVersion > LibraryData::currentSchemaVersion) {
        reason = QStringLiteral("It was saved by a newer version of Quorvel (format %1).").arg(data->schemaVersion);
    } else {
        return LoadResult::loaded(std::move(data).value());
    }
    auto moved = moveAside();
    if (!moved)
        return unexpected(moved.error());
    return LoadResult::movedAside(*moved, reason);
}

Expected<QString, LibraryStorageError> LibraryStorage::moveAside() const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    const QString target =
        folder + QStringLiteral("/library.unreadable-") + fileNameTimestamp(m_clock()) + QStringLiteral(".json");
    auto moved = moveAsideWithoutReplacing(m_filePath, target);
    if (!moved)
        return unexpected(LibraryStorageError{moved.error()});
    return target;
}

Expected<void, LibraryStorageError> LibraryStorage::save(const LibraryData &data) const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return unexpected(LibraryStorageError{QStringLiteral("The folder “%1” could not be created.").arg(folder)});
    auto written = writeFileAtomically(m_filePath, encode(data));
    if (!written)
        return unexpected(LibraryStorageError{written.error()});
    return {};
}

QByteArray LibraryStorage::encode(const LibraryData &data)
{
    return LibraryData::encode(data);
}

Expected<LibraryData, QString> LibraryStorage::decode(const QByteArray &bytes)
{
    return LibraryData::decode(bytes);
}

} // namespace quorvel
