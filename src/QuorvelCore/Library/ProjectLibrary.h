#pragma once

#include "QuorvelCore/Library/FolderAvailability.h"
#include "QuorvelCore/Library/FolderLocator.h"
#include "QuorvelCore/Library/LibraryStorage.h"
#include "QuorvelShared/Foundation/DebounceTimer.h"
#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Projects/InboxIdea.h"
#include "QuorvelShared/Projects/LibraryData.h"
#include "QuorvelShared/Projects/Project.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

// The one owner of the user's projects and inbox ideas while the application runs. Lives
// on the GUI thread; every change goes through its operations, observers hear of real
// changes only, and the library saves itself `saveDelay` after the last change of a burst.
// Folder paths are standardized (absolute, "." and ".." removed, no trailing slash) and
// then compared exactly, as text.
class ProjectLibrary : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{400};
    // How many copies of the library restores keep within one second.
    static constexpr int maxRestoreCopiesPerSecond = 1000;

    // The answer of addProject.
    struct AddResult {
        enum class Kind { added, alreadyAdded };
        Kind kind = Kind::added;
        // The new project's identifier, or that of the project that already has the folder.
        QUuid projectID;

        static AddResult added(const QUuid &id) { return {Kind::added, id}; }
        static AddResult alreadyAdded(const QUuid &id) { return {Kind::alreadyAdded, id}; }
        friend bool operator==(const AddResult &, const AddResult &) = default;
    };

    // The answer of addFolder.
    struct AddFolderResult {
        enum class Kind {
            // Added as a user's extra folder; `id` is the new folder's.
            added,
            // The main folder of another project (`id`); moving that project in is possible.
            isAnotherProject,
            // An extra folder of another project (`id`).
            inAnotherProject,
            // Already one of this project's folders, or the project is unknown.
            alreadyInProject,
            // It would nest with one of this project's folders.
            overlaps,
        };
        Kind kind = Kind::alreadyInProject;
        QUuid id;

        static AddFolderResult added(const QUuid &folderID) { return {Kind::added, folderID}; }
        static AddFolderResult isAnotherProject(const QUuid &projectID) { return {Kind::isAnotherProject, projectID}; }
        static AddFolderResult inAnotherProject(const QUuid &projectID) { return {Kind::inAnotherProject, projectID}; }
        static AddFolderResult alreadyInProject() { return {Kind::alreadyInProject, {}}; }
        static AddFolderResult overlaps() { return {Kind::overlaps, {}}; }
        friend bool operator==(const AddFolderResult &, const AddFolderResult &) = default;
    };

    // A project and the one of its folders that has a given path.
    struct FolderOwner {
        Project project;
        ProjectFolder folder;
    };

    // Why a backup was not read or not restored.
    class RestoreError {
    public:
        enum class Kind {
            unreadable,
            newerVersion,
            savingBlocked,
            // The copy of the current library could not be kept; `systemDescription` says why.
            copyNotKept,
        };
        RestoreError(Kind kind, QString systemDescription = {})
            : m_kind(kind), m_systemDescription(std::move(systemDescription))
        {
        }
        Kind kind() const { return m_kind; }
        QString message() const;
        // Empty for copyNotKept.
        QString recoverySuggestion() const;
        friend bool operator==(const RestoreError &, const RestoreError &) = default;

    private:
        Kind m_kind;
        QString m_systemDescription;
    };

    // Loads the library (without storage it stays empty) and checks every folder.
    explicit ProjectLibrary(std::optional<LibraryStorage> storage, FolderLocator locator = {},
                            std::chrono::milliseconds saveDelay = defaultSaveDelay, QObject *parent = nullptr);
    ~ProjectLibrary() override;

    const QList<Project> &projects() const { return m_projects; }
    const QList<InboxIdea> &inbox() const { return m_inbox; }
    // Last known availability per folder; the main folder under the project's identifier.
    const QHash<QUuid, FolderAvailability> &folderAvailability() const { return m_folderAvailability; }
    // A one-off message for the user.
    const std::optional<QString> &notice() const { return m_notice; }
    void setNotice(const std::optional<QString> &notice);
    // Set while library.json cannot be read or written.
    const std::optional<QString> &storageProblem() const { return m_storageProblem; }
    void setStorageProblem(const std::optional<QString> &problem);
    // Set when library.json could not be read at launch: nothing is written from then on.
    bool isSavingBlocked() const { return m_savingBlocked; }
    // Whether a debounced save is waiting.
    bool hasPendingSave() const { return m_saveTimer->isActive(); }
    // Replaces the timer of the debounced save (tests fire theirs by hand); a pending save
    // carries over to the new timer.
    void setSaveTimer(std::unique_ptr<DebounceTimer> timer);

    // The path of library.json; nothing without storage.
    std::optional<QString> storageLocation() const;
    std::optional<Project> project(const QUuid &id) const;
    // The first project (library order) with a folder (main first) of exactly this path.
    std::optional<FolderOwner> ownerOfFolder(const QString &path) const;
    // The stored availability; `available` when none was stored.
    FolderAvailability availability(const QUuid &folderID) const;
    // The folders usable now: none when the main folder is missing, not a folder or
    // unreadable; otherwise the usable ones of the main and extra folders, in order.
    QList<ProjectFolder> usableFolders(const Project &project) const;

    AddResult addProject(const QString &folderPath);
    // The one way to edit a project: `updatedAt` moves and a save is scheduled only when
    // the change really changed something.
    void updateProject(const QUuid &id, const std::function<void(Project &)> &change);
    // Takes a detected name while the user has not named the project.
    void adoptDetectedName(const QString &name, const QUuid &projectID);
    void removeProject(const QUuid &id);
    void linkGitHubRepository(const std::optional<GitHubRepository> &repository, const QUuid &projectID);
    void linkGitHubRepository(const std::optional<GitHubRepository> &repository, const QUuid &folderID,
                              const QUuid &projectID);
    void refreshFolderAvailability();
    // Checks the project's folders and follows moved ones.
    void refreshFolderAvailability(const QUuid &projectID);
    // Points a folder at a place the user chose; false when another folder has that place
    // or it nests with another folder of the project.
    bool relocateFolder(const QUuid &folderID, const QUuid &projectID, const QString &newPath);
    // Points the main folder at a new place, without checks.
    void relocateProject(const QUuid &projectID, const QString &newPath);

    void addInboxIdea(const QString &title, const QString &details);
    void updateInboxIdea(const QUuid &id, const std::function<void(InboxIdea &)> &change);
    void removeInboxIdea(const QUuid &id);
    // Turns an idea into a project in the folder; nothing for an unknown idea.
    std::optional<AddResult> startProject(const QUuid &ideaID, const QString &folderPath);

    // Writes the library at once; a failure becomes `storageProblem`.
    void saveNow();

    // Backups: the bytes of library.json for the current library.
    QByteArray exportData() const;
    static Expected<LibraryData, RestoreError> readBackup(const QByteArray &bytes);
    // Keeps a copy of the current library beside library.json, then replaces the library.
    // Gives the copy's path; nothing without storage.
    Expected<std::optional<QString>, RestoreError> restore(const LibraryData &data);

    // Project folders.
    AddFolderResult addFolder(const QString &folderPath, const QUuid &projectID);
    // Makes a whole project extra folders of another; gives the folder its main folder became.
    std::optional<ProjectFolder> moveProject(const QUuid &movedID, const QUuid &intoID);
    void renameFolder(const QUuid &folderID, const QUuid &projectID, const QString &name);
    void removeFolder(const QUuid &folderID, const QUuid &projectID);
    // Keeps the project's inside folders in step with the repositories found below its main
    // folder. Inside folders at or below one of `unlistedFolders` (folders the search could
    // not list) are kept. Gives the identifiers of the folders added.
    QList<QUuid> syncInsideRepositories(const QStringList &repositoryPaths, const QUuid &projectID,
                                        const QStringList &unlistedFolders = {});

    // Absolute, "." and ".." removed, no trailing slash.
    static QString standardizedPath(const QString &path);

    // The clock for time stamps (tests pin it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

signals:
    void projectsChanged();
    void inboxChanged();
    void folderAvailabilityChanged();
    void noticeChanged();
    void storageProblemChanged();
    // After each successful write of library.json.
    void saved();

private:
    void load();
    void scheduleSave();
    LibraryData currentData() const;
    void setAvailability(const QUuid &folderID, const FolderAvailability &availability);
    void removeAvailability(const QUuid &folderID);
    qsizetype indexOfProject(const QUuid &id) const;
    QDateTime now() const { return m_clock(); }

    std::optional<LibraryStorage> m_storage;
    FolderLocator m_locator;
    std::chrono::milliseconds m_saveDelay;
    std::unique_ptr<DebounceTimer> m_saveTimer;
    bool m_savingBlocked = false;
    std::function<QDateTime()> m_clock;

    QList<Project> m_projects;
    QList<InboxIdea> m_inbox;
    QHash<QUuid, FolderAvailability> m_folderAvailability;
    std::optional<QString> m_notice;
    std::optional<QString> m_storageProblem;
};

} // namespace quorvel
