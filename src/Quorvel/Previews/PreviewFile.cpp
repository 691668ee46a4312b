/*
 * Remembers the path and version last taken, so that a repeated pair is told from a new one, and
 * words read errors.
 */
#include "Quorvel/Previews/PreviewFile.h"

#include "QuorvelShared/Foundation/FileRead.h"

namespace quorvel {

bool PreviewFile::change(const QString &newPath, const std::optional<FileVersion> &newVersion)
{
    // Without `isSet`, a first call with an empty path and no version would count as unchanged.
    if (isSet && newPath == path && newVersion == version)
        return false;
    isSet = true;
    path = newPath;
    version = newVersion;
    return true;
}

QString previewReadErrorText(const FileReadError &error)
{
    switch (error.kind) {
    case FileReadError::Kind::missing: return QStringLiteral("The file is gone.");
    case FileReadError::Kind::symbolicLink: return QStringLiteral("The file is a symbolic link.");
    case FileReadError::Kind::notRegularFile: return QStringLiteral("This isn’t a regular file.");
    case FileReadError::Kind::tooLarge: return QStringLiteral("The file is too large to show.");
    // Leaves the switch for the error's own text, or a general sentence when that is empty.
    case FileReadError::Kind::unreadable: break;
    }
    return error.text.isEmpty() ? QStringLiteral("The file can’t be read.") : error.text;
}

} // namespace quorvel
