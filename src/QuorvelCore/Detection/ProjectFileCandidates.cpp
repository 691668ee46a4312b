/*
 * Builds the folder and file lists that the name and version searches walk, without opening a file
 * itself.
 */
#include "QuorvelCore/Detection/ProjectFileCandidates.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>

#include <algorithm>

namespace quorvel {

QStringList ProjectFileCandidates::searchFolders(const QString &folder)
{
    return QStringList{folder} + ProjectScanner::subfolders(folder);
}

QStringList ProjectFileCandidates::sortedEntryNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // The listing arrives unsorted, so this sort decides which of several Xcode projects is tried
    // first.
    std::sort(names.begin(), names.end(), codePointLess);
    return names;
}

QStringList ProjectFileCandidates::xcodeProjectFiles(const QStringList &entryNames)
{
    QStringList files;
    for (const QString &name : entryNames) {
        // Only the name is tested: "App.xcodeproj" gives "App.xcodeproj/project.pbxproj" whether
        // or not that file exists.
        if (name.endsWith(QLatin1String(".xcodeproj")))
            files.append(name + QLatin1String("/project.pbxproj"));
    }
    return files;
}

} // namespace quorvel
