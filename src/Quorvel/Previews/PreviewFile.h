#pragma once

#include "QuorvelCore/Files/ProjectFiles.h"

#include <QString>

#include <optional>

namespace quorvel {

struct FileReadError;

// The file a preview shows: its path and the version the code browser last read. A
// preview loads again exactly when this changes.
struct PreviewFile {
    QString path;
    std::optional<FileVersion> version;
    bool isSet = false;

    // Takes the new path and version; whether they differ from the ones before.
    bool change(const QString &newPath, const std::optional<FileVersion> &newVersion);
};

// Why a preview cannot read a file, in the words it shows.
QString previewReadErrorText(const FileReadError &error);

} // namespace quorvel
