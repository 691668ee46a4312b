#include "QuorvelCore/Library/LibraryStorage.h"

#include "QuorvelShared/Foundation/FileRead.h"
#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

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

// The path of the file that a symbolic link at `path` leads to, through a chain of links,
// or `path` itself when it is no link. The library is the application's own file, so a
// user who keeps it elsewhere and links it here is followed (a dangling link gives the
// path where the file will be). A chain too long to follow gives its last link, which
// reading and writing then refuse.
QString followedLink(const QString &path)
{
    constexpr int maxLinks = 40;
    QString current = path;
    for (int hop = 0; hop < maxLinks; ++hop) {
        const QByteArray name = QFile::encodeName(current);
        struct stat item {};
        if (::lstat(name.constData(), &item) != 0 || !S_ISLNK(item.st_mode))
            return current;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return current;
        target.truncate(length);
        const QString next = QFile::decodeName(target);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(current).absolutePath() + u'/' + next);
    }
    return current;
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
    auto bytes = readRegularFile(followedLink(m_filePath), maxFileSize);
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
    auto bytes = readRegularFile(followedLink(m_filePath), maxFileSize);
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
    // Through a link, the file itself moves aside in its own folder and the link stays,
    // so the next save writes a fresh file where the link leads.
    const QString file = followedLink(m_filePath);
    const QString folder = QFileInfo(file).absolutePath();
    const QString target =
        folder + QStringLiteral("/library.unreadable-") + fileNameTimestamp(m_clock()) + QStringLiteral(".json");
    auto moved = moveAsideWithoutReplacing(file, target);
    if (!moved)
        return unexpected(LibraryStorageError{moved.error()});
    return target;
}

Expected<void, LibraryStorageError> LibraryStorage::save(const LibraryData &data) const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return unexpected(LibraryStorageError{QStringLiteral("The folder “%1” could not be created.").arg(folder)});
    // Written beside the file a link leads to, so the link stays.
    auto written = writeFileAtomically(followedLink(m_filePath), encode(data));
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
