#pragma once

#include "QuorvelCore/Library/FolderAvailability.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvel {

// Answers whether a project folder is at its stored path and, when it is not, where its
// bookmark says it went. Nothing is remembered between calls.
//
// A bookmark is our own small record of a folder: the path it had, its device and inode
// and, where the file system keeps one, its birth time. No Linux facility follows a moved
// folder, so a folder that is gone from its path is looked for by that identity in a
// bounded neighbourhood of the old place: below the nearest folder on the old path that
// still exists and below that folder's two parents, three levels deep each, at most
// 5,000 folders, never leaving the folder's file system and never entering hidden folders
// or the dependency and build folders the project scan skips.
class FolderLocator {
public:
    // Folders looked at in one search, at most.
    static constexpr int maxSearchedFolders = 5000;
    // Levels searched below each starting folder.
    static constexpr int searchDepth = 3;

    FolderAvailability check(const QString &path, const std::optional<QByteArray> &bookmark) const;

    // The bookmark of the folder at `path`, or nothing when it cannot be examined.
    static std::optional<QByteArray> makeBookmark(const QString &path);
};

} // namespace quorvel
