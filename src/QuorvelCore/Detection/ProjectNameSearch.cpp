/*
 * Tries the candidate files folder by folder and returns at the first that yields a name, so later
 * ones are not read.
 */
#include "QuorvelCore/Detection/ProjectNameSearch.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Detection/ProjectFileCandidates.h"
#include "QuorvelShared/Projects/ProjectName.h"

namespace quorvel {

std::optional<QString> ProjectNameSearch::inProjectFiles(const QString &folder)
{
    for (const QString &searched : ProjectFileCandidates::searchFolders(folder)) {
        QStringList candidates =
            ProjectFileCandidates::xcodeProjectFiles(ProjectFileCandidates::sortedEntryNames(searched));
        candidates << QStringLiteral("project.yml") << QStringLiteral("Info.plist")
                   << QStringLiteral("package.json");
        for (const QString &candidate : candidates) {
            const auto text = ProjectScanner::readText(searched + u'/' + candidate);
            // The fixed names were added without checking the listing, so a candidate with no text
            // is simply passed over.
            if (!text)
                continue;
            // Only the last path part is handed on: "App.xcodeproj/project.pbxproj" is judged as
            // "project.pbxproj".
            if (auto name = ProjectName::nameInFile(candidate.section(u'/', -1), *text))
                return name;
        }
    }
    return std::nullopt;
}

} // namespace quorvel
