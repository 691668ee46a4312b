/*
 * Keeps the projects and inbox ideas in memory, tells listeners of changes through signals, and
 * writes the whole library back through LibraryStorage after a delay. Edits go through a few
 * methods that change the lists, emit a signal and call scheduleSave(); the timer then runs
 * saveNow(). A folder's availability is kept apart from the projects, by folder ID, and is not
 * saved; a project's main folder uses the project's own ID. When loading fails, saving stays
 * blocked, so that a file that could not be read is not overwritten. Restoring a backup first
 * writes a copy of the current library, and only then replaces the lists.
 */
#include "QuorvelCore/Library/ProjectLibrary.h"

#include "QuorvelShared/Foundation/FileWrite.h"
#include "QuorvelShared/Foundation/IsoDate.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

// The timer is set before the folders are checked, because finding a moved folder updates its
// project and schedules a save. The IDs are collected first, so the loop doesn't walk m_projects
// while refreshFolderAvailability() edits it.
ProjectLibrary::ProjectLibrary(std::optional<LibraryStorage> storage, FolderLocator locator,
                               std::chrono::milliseconds saveDelay, QObject *parent)
    : QObject(parent),
      m_storage(std::move(storage)),
      m_locator(locator),
      m_saveDelay(saveDelay),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setSaveTimer(std::make_unique<QtDebounceTimer>());
    load();
    QList<QUuid> ids;
    for (const Project &project : std::as_const(m_projects))
        ids.append(project.id);
    for (const QUuid &id : ids)
        refreshFolderAvailability(id);
}

// Does not call saveNow(), so an owner that wants to keep changes still waiting for the timer
// calls it before destroying the library.
ProjectLibrary::~ProjectLibrary() = default;

// Replacing the timer must not lose a save that is waiting: when the old one was active, the new
// one is started with the full delay. The action captures `this`, which works because the library
// owns the timer.
void ProjectLibrary::setSaveTimer(std::unique_ptr<DebounceTimer> timer)
{
    const bool pending = m_saveTimer && m_saveTimer->isActive();
    m_saveTimer = std::move(timer);
    m_saveTimer->setAction([this] { saveNow(); });
    if (pending)
        m_saveTimer->start(m_saveDelay);
}

void ProjectLibrary::load()
{
    // Without storage the library lives in memory only; scheduleSave() and saveNow() then write
    // nothing.
    if (!m_storage)
        return;
    auto result = m_storage->load();
    if (!result) {
        // The lists are empty now although the file may hold projects, so a save would replace
        // them with nothing. The flag also makes restore() refuse.
        m_savingBlocked = true;
        setStorageProblem(QStringLiteral("Your saved projects couldn't be read from ") + m_storage->fileURL()
                          + QStringLiteral(": ") + result.error().message()
                          + QStringLiteral(" To protect that file, changes won't be saved until Quorvel is "
                                           "reopened and can read it."));
        return;
    }
    switch (result->kind) {
    case LibraryStorage::LoadResult::Kind::loaded:
        if (!result->data.projects.isEmpty()) {
            m_projects = result->data.projects;
            emit projectsChanged();
        }
        if (!result->data.inbox.isEmpty()) {
            m_inbox = result->data.inbox;
            emit inboxChanged();
        }
        break;
    // Saving stays allowed here: the unusable file already has another name, so the next save
    // writes a fresh library without touching it.
    case LibraryStorage::LoadResult::Kind::movedAside:
        setStorageProblem(QStringLiteral("Your saved projects couldn't be opened. ") + result->reason
                          + QStringLiteral(" The original file was kept at ") + result->backupPath
                          + QStringLiteral(". Quorvel started with an empty library."));
        break;
    case LibraryStorage::LoadResult::Kind::empty:
        break;
    }
}

void ProjectLibrary::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void ProjectLibrary::setStorageProblem(const std::optional<QString> &problem)
{
    if (m_storageProblem == problem)
        return;
    m_storageProblem = problem;
    emit storageProblemChanged();
}

std::optional<QString> ProjectLibrary::storageLocation() const
{
    if (!m_storage)
        return std::nullopt;
    return m_storage->fileURL();
}

// Gives -1 for an unknown ID, which project() and updateProject() test before using the index.
qsizetype ProjectLibrary::indexOfProject(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        if (m_projects.at(i).id == id)
            return i;
    }
    return -1;
}

std::optional<Project> ProjectLibrary::project(const QUuid &id) const
{
    const qsizetype index = indexOfProject(id);
    if (index < 0)
        return std::nullopt;
    return m_projects.at(index);
}

// Compares paths as plain text, so `path` must have been through standardizedPath():
// "/home/a/site/" would not match a stored "/home/a/site". Extra folders count as well, which
// keeps a folder already used inside one project from being added as another.
std::optional<ProjectLibrary::FolderOwner> ProjectLibrary::ownerOfFolder(const QString &path) const
{
    for (const Project &project : m_projects) {
        if (project.folderPath == path)
            return FolderOwner{project, project.mainFolder()};
        if (project.extraFolders) {
            for (const ProjectFolder &folder : *project.extraFolders) {
                if (folder.path == path)
                    return FolderOwner{project, folder};
            }
        }
    }
    return std::nullopt;
}

// A folder with no stored answer counts as available, so a project isn't shown as unusable before
// its first check.
FolderAvailability ProjectLibrary::availability(const QUuid &folderID) const
{
    return m_folderAvailability.value(folderID, FolderAvailability::available());
}

// The main folder decides first: when it isn't usable, the result is empty even if extra folders
// are.
QList<ProjectFolder> ProjectLibrary::usableFolders(const Project &project) const
{
    if (!availability(project.id).isUsable())
        return {};
    QList<ProjectFolder> usable;
    for (const ProjectFolder &folder : project.folders()) {
        if (availability(folder.id).isUsable())
            usable.append(folder);
    }
    return usable;
}

void ProjectLibrary::setAvailability(const QUuid &folderID, const FolderAvailability &availability)
{
    const auto found = m_folderAvailability.constFind(folderID);
    // Compares with the stored entry, not with availability(), whose default would hide the
    // difference between "not checked" and "available". The first answer for a folder is therefore
    // stored and signalled even when it is `available`.
    if (found != m_folderAvailability.constEnd() && *found == availability)
        return;
    m_folderAvailability.insert(folderID, availability);
    emit folderAvailabilityChanged();
}

void ProjectLibrary::removeAvailability(const QUuid &folderID)
{
    if (m_folderAvailability.remove(folderID))
        emit folderAvailabilityChanged();
}

// Gives paths one spelling so that they can be compared as text. From /home/a, "work/../site/"
// becomes "/home/a/site". Symbolic links are not resolved. An empty path stays empty, since
// resolving it would turn it into the current folder.
QString ProjectLibrary::standardizedPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    return QDir::cleanPath(absolute);
}

// The folder doesn't have to exist: without one the bookmark is empty and the availability says
// what is wrong. For a path already in use the library stays unchanged and the owner's ID is
// returned. Listeners to projectsChanged() run before the availability is stored, so they still
// see the default answer for the new project.
ProjectLibrary::AddResult ProjectLibrary::addProject(const QString &folderPath)
{
    const QString path = standardizedPath(folderPath);
    if (const auto owner = ownerOfFolder(path))
        return AddResult::alreadyAdded(owner->project.id);
    Project project;
    project.id = QUuid::createUuid();
    project.name = ProjectFolder::directoryName(path);
    project.status = ProjectStatus::active;
    project.folderPath = path;
    project.folderBookmark = FolderLocator::makeBookmark(path);
    project.createdAt = now();
    project.updatedAt = project.createdAt;
    m_projects.append(project);
    emit projectsChanged();
    setAvailability(project.id, m_locator.check(path, project.folderBookmark));
    scheduleSave();
    return AddResult::added(project.id);
}

// Runs `change` on a copy and compares, so an edit that alters nothing causes no signal, no new
// updatedAt and no save. The index found beforehand is used again afterwards, so `change` must not
// add or remove projects. A value it gives updatedAt is overwritten.
void ProjectLibrary::updateProject(const QUuid &id, const std::function<void(Project &)> &change)
{
    const qsizetype index = indexOfProject(id);
    if (index < 0)
        return;
    Project copy = m_projects.at(index);
    change(copy);
    if (copy == m_projects.at(index))
        return;
    copy.updatedAt = now();
    m_projects[index] = std::move(copy);
    emit projectsChanged();
    scheduleSave();
}

void ProjectLibrary::adoptDetectedName(const QString &name, const QUuid &projectID)
{
    const auto current = project(projectID);
    if (!current || current->name == name)
        return;
    // Only a name that is empty or still equal to the folder's directory name gives way; other
    // names count as chosen by the user. Once the folder has moved to a different directory name,
    // the old default no longer matches and is kept too.
    if (current->name.isEmpty() || current->name == ProjectFolder::directoryName(current->folderPath))
        updateProject(projectID, [&](Project &project) { project.name = name; });
}

void ProjectLibrary::removeProject(const QUuid &id)
{
    // The folder IDs have to be read while the project is still in the list; afterwards the
    // answers of its extra folders could not be found. The folders on disk are left alone.
    if (const auto known = project(id)) {
        for (const ProjectFolder &folder : known->folders())
            removeAvailability(folder.id);
    }
    const qsizetype removed = m_projects.removeIf([&](const Project &project) { return project.id == id; });
    if (removed > 0)
        emit projectsChanged();
    removeAvailability(id);
    scheduleSave();
}

// Passing no repository removes the link.
void ProjectLibrary::linkGitHubRepository(const std::optional<GitHubRepository> &repository, const QUuid &projectID)
{
    updateProject(projectID, [&](Project &project) { project.gitHubRepository = repository; });
}

void ProjectLibrary::linkGitHubRepository(const std::optional<GitHubRepository> &repository, const QUuid &folderID,
                                          const QUuid &projectID)
{
    // The main folder's repository is stored on the project itself, not among extraFolders, so its
    // ID is handled separately.
    if (folderID == projectID) {
        linkGitHubRepository(repository, projectID);
        return;
    }
    updateProject(projectID, [&](Project &project) {
        if (!project.extraFolders)
            return;
        for (ProjectFolder &folder : *project.extraFolders) {
            if (folder.id == folderID) {
                folder.gitHubRepository = repository;
                return;
            }
        }
    });
}

void ProjectLibrary::refreshFolderAvailability()
{
    // Works on a copy of the IDs, because a check can edit m_projects and its signals can reach
    // code that does so too.
    QList<QUuid> ids;
    for (const Project &project : std::as_const(m_projects))
        ids.append(project.id);
    for (const QUuid &id : ids)
        refreshFolderAvailability(id);
}

// Checks the project's folders and, for one that moved, stores the new path with a fresh bookmark.
// It loops over the copy in `before`, as updateProject() replaces the project in the list
// meanwhile; `before` also supplies the names for the notice.
void ProjectLibrary::refreshFolderAvailability(const QUuid &projectID)
{
    const auto before = project(projectID);
    if (!before)
        return;
    for (const ProjectFolder &folder : before->folders()) {
        const FolderAvailability answer = m_locator.check(folder.path, folder.bookmark);
        if (answer.kind() != FolderAvailability::Kind::moved) {
            setAvailability(folder.id, answer);
            continue;
        }
        const QString newPath = answer.movedTo();
        const std::optional<QByteArray> bookmark = FolderLocator::makeBookmark(newPath);
        const bool isMain = folder.id == projectID;
        updateProject(projectID, [&](Project &project) {
            if (isMain) {
                project.folderPath = newPath;
                project.folderBookmark = bookmark;
                return;
            }
            if (!project.extraFolders)
                return;
            // The folder is looked up by ID in the current project, since the loop variable
            // belongs to the earlier copy and changing it would have no effect.
            for (ProjectFolder &extra : *project.extraFolders) {
                if (extra.id == folder.id) {
                    extra.path = newPath;
                    extra.bookmark = bookmark;
                    return;
                }
            }
        });
        if (isMain) {
            setNotice(u'“' + before->name + QStringLiteral("” was moved. Quorvel now uses ") + newPath + u'.');
        } else {
            setNotice(QStringLiteral("The “") + folder.name + QStringLiteral("” folder of “") + before->name
                      + QStringLiteral("” was moved. Quorvel now uses ") + newPath + u'.');
        }
        // The project now points at the new place, so `available` is stored rather than `moved`.
        setAvailability(folder.id, FolderAvailability::available());
    }
}

// Returns false and changes nothing when the path belongs to a different folder, in this project
// or another, or overlaps within this project. Choosing the folder's own current path again is not
// refused by the ownership test, which lets the user renew its bookmark.
bool ProjectLibrary::relocateFolder(const QUuid &folderID, const QUuid &projectID, const QString &newPath)
{
    const QString path = standardizedPath(newPath);
    if (const auto owner = ownerOfFolder(path); owner && owner->folder.id != folderID)
        return false;
    if (const auto known = project(projectID); known && known->overlaps(path, folderID))
        return false;
    const std::optional<QByteArray> bookmark = FolderLocator::makeBookmark(path);
    updateProject(projectID, [&](Project &project) {
        if (folderID == projectID) {
            project.folderPath = path;
            project.folderBookmark = bookmark;
            return;
        }
        if (!project.extraFolders)
            return;
        for (ProjectFolder &folder : *project.extraFolders) {
            if (folder.id == folderID) {
                folder.path = path;
                folder.bookmark = bookmark;
                return;
            }
        }
    });
    // Run even when the update changed nothing, because the folder at the same path may have
    // become usable again since the last check.
    refreshFolderAvailability(projectID);
    return true;
}

// Moves the main folder only; extra folders keep their paths.
void ProjectLibrary::relocateProject(const QUuid &projectID, const QString &newPath)
{
    const QString path = standardizedPath(newPath);
    const std::optional<QByteArray> bookmark = FolderLocator::makeBookmark(path);
    updateProject(projectID, [&](Project &project) {
        project.folderPath = path;
        project.folderBookmark = bookmark;
    });
    refreshFolderAvailability(projectID);
}

void ProjectLibrary::addInboxIdea(const QString &title, const QString &details)
{
    const QString cleanTitle = trimmedWithLineBreaks(title);
    // A title of nothing but white space is dropped without a signal; empty details are accepted.
    if (cleanTitle.isEmpty())
        return;
    InboxIdea idea;
    idea.id = QUuid::createUuid();
    idea.title = cleanTitle;
    idea.details = trimmedWithLineBreaks(details);
    idea.createdAt = now();
    // New ideas go to the front, so the inbox lists the latest first.
    m_inbox.prepend(idea);
    emit inboxChanged();
    scheduleSave();
}

void ProjectLibrary::updateInboxIdea(const QUuid &id, const std::function<void(InboxIdea &)> &change)
{
    for (qsizetype i = 0; i < m_inbox.size(); ++i) {
        if (m_inbox.at(i).id != id)
            continue;
        // Same copy and comparison as in updateProject(), but with no change time to set. Here too
        // `change` must leave the list itself alone, as `i` is used again.
        InboxIdea copy = m_inbox.at(i);
        change(copy);
        if (copy == m_inbox.at(i))
            return;
        m_inbox[i] = std::move(copy);
        emit inboxChanged();
        scheduleSave();
        return;
    }
}

void ProjectLibrary::removeInboxIdea(const QUuid &id)
{
    if (m_inbox.removeIf([&](const InboxIdea &idea) { return idea.id == id; }) > 0)
        emit inboxChanged();
    scheduleSave();
}

// Turns an idea into a project, with the idea's title in place of the folder's name and `planning`
// in place of `active`. When the folder already belongs to a project, that project is left as it
// is and the idea stays in the inbox. An unknown idea gives nothing.
std::optional<ProjectLibrary::AddResult> ProjectLibrary::startProject(const QUuid &ideaID, const QString &folderPath)
{
    const auto idea = std::find_if(m_inbox.cbegin(), m_inbox.cend(), [&](const InboxIdea &i) { return i.id == ideaID; });
    if (idea == m_inbox.cend())
        return std::nullopt;
    // Copied because addProject() emits signals and removeInboxIdea() edits m_inbox, either of
    // which could leave the iterator dangling.
    const InboxIdea started = *idea;
    const AddResult result = addProject(folderPath);
    if (result.kind == AddResult::Kind::added) {
        updateProject(result.projectID, [&](Project &project) {
            project.name = started.title;
            project.summary = started.details;
            project.status = ProjectStatus::planning;
        });
        removeInboxIdea(ideaID);
    }
    return result;
}

LibraryData ProjectLibrary::currentData() const
{
    LibraryData data;
    // Data loaded from an older format is thus written back under the current version number.
    data.schemaVersion = LibraryData::currentSchemaVersion;
    data.projects = m_projects;
    data.inbox = m_inbox;
    return data;
}

void ProjectLibrary::scheduleSave()
{
    if (!m_storage || m_savingBlocked)
        return;
    // Asks for the full delay on each change, so edits that follow closely can share one write.
    m_saveTimer->start(m_saveDelay);
}

void ProjectLibrary::saveNow()
{
    // A direct call may come while a save is waiting; stopping the timer keeps the same data from
    // being written twice.
    m_saveTimer->stop();
    if (!m_storage || m_savingBlocked)
        return;
    auto written = m_storage->save(currentData());
    // After a failure the changes stay in memory and the timer isn't started again; the next
    // change or direct call tries once more.
    if (!written) {
        setStorageProblem(QStringLiteral("Your changes couldn't be saved to ") + m_storage->fileURL()
                          + QStringLiteral(": ") + written.error().message());
        return;
    }
    // Success also clears the message load() leaves about a file moved aside.
    setStorageProblem(std::nullopt);
    emit saved();
}

// Backups

QString ProjectLibrary::RestoreError::message() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("This file isn’t a Quorvel backup.");
    case Kind::newerVersion:
        return QStringLiteral("This backup was made by a newer version of Quorvel.");
    case Kind::savingBlocked:
        return QStringLiteral("Quorvel can’t save right now, so it won’t replace your library.");
    case Kind::copyNotKept:
        return m_systemDescription;
    }
    return {};
}

QString ProjectLibrary::RestoreError::recoverySuggestion() const
{
    switch (m_kind) {
    case Kind::unreadable:
        return QStringLiteral("Choose a file made with File › Export Backup…");
    case Kind::newerVersion:
        return QStringLiteral("Update Quorvel, then try again.");
    case Kind::savingBlocked:
        return QStringLiteral("Quit and reopen Quorvel, then try again.");
    // The message already carries the system's own description, so there is no general advice to
    // add.
    case Kind::copyNotKept:
        break;
    }
    return {};
}

// Taken from memory, so the backup includes changes that are still waiting to be saved.
QByteArray ProjectLibrary::exportData() const
{
    return LibraryStorage::encode(currentData());
}

// Only decodes and checks the version; the library changes when the result is passed to restore().
// A backup in the current format or an older one passes, one a single version ahead is refused.
Expected<LibraryData, ProjectLibrary::RestoreError> ProjectLibrary::readBackup(const QByteArray &bytes)
{
    auto data = LibraryStorage::decode(bytes);
    if (!data)
        return unexpected(RestoreError(RestoreError::Kind::unreadable));
    if (data->schemaVersion > LibraryData::currentSchemaVersion)
        return unexpected(RestoreError(RestoreError::Kind::newerVersion));
    return std::move(data).value();
}

// The order protects the user's data: until the copy is written, each failure returns with the
// library unchanged. The result is the path of that copy, or nothing when there is no storage. A
// failure of the final save isn't returned but appears as the storage problem.
Expected<std::optional<QString>, ProjectLibrary::RestoreError> ProjectLibrary::restore(const LibraryData &data)
{
    if (m_savingBlocked)
        return unexpected(RestoreError(RestoreError::Kind::savingBlocked));
    std::optional<QString> copyPath;
    if (m_storage) {
        const QString folder = QFileInfo(m_storage->fileURL()).absolutePath();
        if (!QDir().mkpath(folder)) {
            return unexpected(RestoreError(RestoreError::Kind::copyNotKept,
                                           QStringLiteral("The folder “%1” could not be created.").arg(folder)));
        }
        // The copy may be the only one of the library as it was: it never replaces an
        // earlier copy, even one made within the same second ("…-2.json" and so on).
        const QString stem = folder + QStringLiteral("/library.before-restore-") + fileNameTimestamp(now());
        const QByteArray bytes = exportData();
        for (int number = 1; !copyPath; ++number) {
            const QString path = stem + (number > 1 ? u'-' + QString::number(number) : QString())
                + QStringLiteral(".json");
            // Only a name that is taken leads to the next number; other errors, such as a full
            // disk, would return for each name and end the attempt at once. The limit keeps the
            // loop finite.
            auto written = writeNewFile(path, bytes);
            if (written)
                copyPath = path;
            else if (written.error().kind != FileWriteError::Kind::exists || number >= maxRestoreCopiesPerSecond)
                return unexpected(RestoreError(RestoreError::Kind::copyNotKept, written.error().description));
        }
    }
    if (m_projects != data.projects) {
        m_projects = data.projects;
        emit projectsChanged();
    }
    if (m_inbox != data.inbox) {
        m_inbox = data.inbox;
        emit inboxChanged();
    }
    // The answers belong to the folders of the replaced library; kept, they could linger for IDs
    // that the restored one doesn't have.
    if (!m_folderAvailability.isEmpty()) {
        m_folderAvailability.clear();
        emit folderAvailabilityChanged();
    }
    // Comes before the save so that new paths of folders that moved since the backup are written
    // with it. saveNow() then also cancels the save such an update scheduled.
    refreshFolderAvailability();
    saveNow();
    return copyPath;
}

} // namespace quorvel
