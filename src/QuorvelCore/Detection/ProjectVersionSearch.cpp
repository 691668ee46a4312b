/*
 * Looks through a folder and its subfolders for the first file that gives a version. The outer
 * search sets the folder order and makes the path relative to the starting folder, while the inner
 * one sets the file order within a single folder.
 */
#include "QuorvelCore/Detection/ProjectVersionSearch.h"

#include "QuorvelCore/Analysis/ProjectScanner.h"
#include "QuorvelCore/Detection/ProjectFileCandidates.h"

#include <QFileInfo>

namespace quorvel {

std::optional<ProjectVersion> ProjectVersionSearch::inProjectFiles(const QString &folder)
{
    const QStringList folders = ProjectFileCandidates::searchFolders(folder);
    for (qsizetype index = 0; index < folders.size(); ++index) {
        const auto found = inSingleFolder(folders[index]);
        if (!found)
            continue;
        // Index 0 is the starting folder, whose paths are already relative to it; "Cargo.toml"
        // found in subfolder "api" becomes "api/Cargo.toml".
        const QString path =
            index == 0 ? found->path : QFileInfo(folders[index]).fileName() + u'/' + found->path;
        return ProjectVersion{found->version, ProjectVersion::ProjectFile{path}};
    }
    return std::nullopt;
}

std::optional<ProjectVersionSearch::Found> ProjectVersionSearch::inSingleFolder(const QString &folder)
{
    const QStringList entries = ProjectFileCandidates::sortedEntryNames(folder);
    QStringList candidates = ProjectFileCandidates::xcodeProjectFiles(entries);
    candidates << QStringLiteral("project.yml") << QStringLiteral("Info.plist")
               << QStringLiteral("package.json") << QStringLiteral("Cargo.toml")
               << QStringLiteral("pyproject.toml") << QStringLiteral("pubspec.yaml")
               << QStringLiteral("build.gradle") << QStringLiteral("build.gradle.kts");
    // These names vary by project, so they come from the sorted listing; being last, they count
    // only when no fixed name gave a version.
    for (const QString &name : entries) {
        if (name.endsWith(QLatin1String(".csproj")))
            candidates << name;
    }
    for (const QString &candidate : candidates) {
        const auto text = ProjectScanner::readText(folder + u'/' + candidate);
        if (!text)
            continue;
        // The full candidate is kept as the source, though only its last part is passed for
        // reading.
        if (auto version = ProjectVersion::versionInFile(candidate.section(u'/', -1), *text))
            return Found{*version, candidate};
    }
    return std::nullopt;
}

} // namespace quorvel
