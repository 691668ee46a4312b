/*
 * Answers questions about a project's folders and linked repositories, and converts a project to
 * and from JSON. The main folder lives in the project's own fields and the others in extraFolders;
 * folders() joins copies of them into one list, main folder first, which most of the queries walk.
 * The path queries all rest on isPath, which compares text and does not touch the disk.
 */
#include "QuorvelShared/Projects/Project.h"

#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

namespace quorvel {

QUrl Project::folderURL() const
{
    // The trailing slash marks a directory when relative URLs are resolved: "a.txt" against
    // "/x/app/" gives "/x/app/a.txt", against "/x/app" it gives "/x/a.txt".
    return QUrl::fromLocalFile(folderPath.endsWith(u'/') ? folderPath : folderPath + u'/');
}

ProjectFolder Project::mainFolder() const
{
    ProjectFolder folder;
    // Sharing the project's identifier lets folder() and the `ignoring` argument of overlaps()
    // address the main folder like any other.
    folder.id = id;
    // The test is for presence, so a stored name is used even when it is empty.
    folder.name = mainFolderName ? *mainFolderName : ProjectFolder::directoryName(folderPath);
    folder.path = folderPath;
    folder.bookmark = folderBookmark;
    folder.gitHubRepository = gitHubRepository;
    return folder;
}

QList<ProjectFolder> Project::folders() const
{
    QList<ProjectFolder> all;
    all.reserve(1 + (extraFolders ? extraFolders->size() : 0));
    all.append(mainFolder());
    if (extraFolders)
        all.append(*extraFolders);
    return all;
}

bool Project::isMultiFolder() const
{
    return extraFolders && !extraFolders->isEmpty();
}

QList<Project::LinkedRepository> Project::linkedRepositories() const
{
    QList<LinkedRepository> pairs;
    QSet<QString> seen;
    for (const ProjectFolder &folder : folders()) {
        if (!folder.gitHubRepository)
            continue;
        // Only the comparison key is lower-cased. If two folders link "Team/App" and "team/app",
        // the second is dropped and the pair keeps the first one's spelling.
        const QString identity = folder.gitHubRepository->fullName().toLower();
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        pairs.append({folder, *folder.gitHubRepository});
    }
    return pairs;
}

bool Project::isLinked(const GitHubRepository &repository) const
{
    // An empty optional compares unequal to a plain value, so a folder without a repository needs
    // no check of its own.
    if (gitHubRepository == repository)
        return true;
    if (extraFolders) {
        for (const ProjectFolder &folder : *extraFolders) {
            if (folder.gitHubRepository == repository)
                return true;
        }
    }
    return false;
}

std::optional<ProjectFolder> Project::folder(const QUuid &folderID) const
{
    // Tested before the extra folders, so the main folder wins if one of them has the same
    // identifier.
    if (folderID == id)
        return mainFolder();
    if (extraFolders) {
        for (const ProjectFolder &folder : *extraFolders) {
            if (folder.id == folderID)
                return folder;
        }
    }
    return std::nullopt;
}

bool Project::isPath(const QString &path, const QString &insideFolderPath)
{
    // A folder path that ends in "/", such as the root, already brings its separator. Asking for
    // another one would look for "//" and find nothing inside the root.
    if (insideFolderPath.endsWith(u'/'))
        return path.size() > insideFolderPath.size() && path.startsWith(insideFolderPath);
    // The separator test keeps siblings apart: "/a/app2" starts with "/a/app" but has "2" at index
    // 6. The size test must come first to keep at() in range; its "+ 1" also demands text after
    // the slash, so "/a/app/" is not inside "/a/app" (7 is not more than 7).
    return path.size() > insideFolderPath.size() + 1 && path.startsWith(insideFolderPath)
        && path.at(insideFolderPath.size()) == u'/';
}

bool Project::overlaps(const QString &path, const std::optional<QUuid> &ignoring) const
{
    for (const ProjectFolder &folder : folders()) {
        // Without this, a new path for an existing folder would be measured against that folder's
        // own current path.
        if (ignoring && *ignoring == folder.id)
            continue;
        if (folder.path == path)
            continue;
        // Tested in both directions: with a folder "/a/app", the paths "/a/app/lib" and "/a" both
        // overlap, while "/a/app2" does not.
        if (isPath(path, folder.path) || isPath(folder.path, path))
            return true;
    }
    return false;
}

bool Project::isInMainFolder(const QString &path) const
{
    return path == folderPath || isPath(path, folderPath);
}

std::optional<ProjectFolder> Project::folderContaining(const QString &path) const
{
    std::optional<ProjectFolder> best;
    for (const ProjectFolder &folder : folders()) {
        if (folder.path != path && !isPath(path, folder.path))
            continue;
        // Each candidate is the path itself or a parent of it, so the longest text is the deepest
        // folder: for "/a/app/lib/x", "/a/app/lib" (10) beats "/a/app" (6).
        if (!best || folder.path.size() > best->path.size())
            best = folder;
    }
    return best;
}

QJsonObject Project::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("summary"), summary);
    object.insert(QStringLiteral("status"), rawValue(status));
    object.insert(QStringLiteral("folderPath"), folderPath);
    if (folderBookmark)
        object.insert(QStringLiteral("folderBookmark"), QString::fromLatin1(folderBookmark->toBase64()));
    if (gitHubRepository)
        object.insert(QStringLiteral("gitHubRepository"), gitHubRepository->toJson());
    if (mainFolderName)
        object.insert(QStringLiteral("mainFolderName"), *mainFolderName);
    // An empty list is written as an empty array and an absent one not at all, so the two stay
    // distinct in the file, as they are for ==.
    if (extraFolders) {
        QJsonArray array;
        for (const ProjectFolder &folder : *extraFolders)
            array.append(folder.toJson());
        object.insert(QStringLiteral("extraFolders"), array);
    }
    object.insert(QStringLiteral("createdAt"), isoDateString(createdAt));
    object.insert(QStringLiteral("updatedAt"), isoDateString(updatedAt));
    return object;
}

Project Project::fromJson(JsonReader &reader)
{
    Project project;
    project.id = reader.requiredUuid(QStringLiteral("id"));
    project.name = reader.requiredString(QStringLiteral("name"));
    project.summary = reader.requiredString(QStringLiteral("summary"));
    const QString status = reader.requiredString(QStringLiteral("status"));
    // Looked up only while no read has failed, so a missing status is not reported again as an
    // unknown one.
    if (reader.ok()) {
        if (auto known = projectStatusFromRawValue(status))
            project.status = *known;
        else
            reader.fail(QStringLiteral("status"), QStringLiteral("not a known status: ") + status);
    }
    project.folderPath = reader.requiredString(QStringLiteral("folderPath"));
    project.folderBookmark = projectrecords::readBase64(reader, QStringLiteral("folderBookmark"));
    if (auto repository = reader.optionalObject(QStringLiteral("gitHubRepository")))
        project.gitHubRepository = GitHubRepository::fromJson(*repository);
    project.mainFolderName = reader.optionalString(QStringLiteral("mainFolderName"));
    if (auto folders = reader.optionalObjectArray(QStringLiteral("extraFolders"))) {
        QList<ProjectFolder> extra;
        extra.reserve(folders->size());
        for (JsonReader &folder : *folders)
            extra.append(ProjectFolder::fromJson(folder));
        project.extraFolders = extra;
    }
    project.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    project.updatedAt = reader.requiredDate(QStringLiteral("updatedAt"));
    return project;
}

size_t qHash(const Project &project, size_t seed) noexcept
{
    seed = qHashMulti(seed, project.id, project.name, project.summary, project.status, project.folderPath);
    seed = projectrecords::hashOptional(project.folderBookmark, seed);
    // The leading 1 or 0 mixes presence into the hash, so an absent value and a present one feed
    // it different input.
    seed = project.gitHubRepository ? qHashMulti(seed, 1, *project.gitHubRepository) : qHashMulti(seed, 0);
    seed = project.mainFolderName ? qHashMulti(seed, 1, *project.mainFolderName) : qHashMulti(seed, 0);
    if (project.extraFolders) {
        // Size plus one keeps an empty list (1) apart from an absent one (0). Each folder's hash
        // then becomes the seed of the next, so the order of the folders counts.
        seed = qHashMulti(seed, project.extraFolders->size() + 1);
        for (const ProjectFolder &folder : *project.extraFolders)
            seed = qHash(folder, seed);
    } else {
        seed = qHashMulti(seed, 0);
    }
    return qHashMulti(seed, project.createdAt.toMSecsSinceEpoch(), project.updatedAt.toMSecsSinceEpoch());
}

} // namespace quorvel
