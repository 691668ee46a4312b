#pragma once

#include "QuorvelShared/Projects/LibraryData.h"
#include "QuorvelShared/Projects/Project.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace quorvel {

// What the main window's sidebar has selected.
struct SidebarItem {
    enum class Kind { today, board, project, ideas };
    Kind kind = Kind::today;
    // The project's identifier for `project`, else null.
    QUuid projectID;

    static SidebarItem today() { return {Kind::today, {}}; }
    static SidebarItem board() { return {Kind::board, {}}; }
    static SidebarItem project(const QUuid &id) { return {Kind::project, id}; }
    static SidebarItem ideas() { return {Kind::ideas, {}}; }

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;
};

// The page the Board shows: the tasks of every project in columns, or the scheduled tasks.
enum class BoardPage { tasks, scheduled };

// The page the Settings window shows, in the order of its sidebar.
enum class SettingsTab { general, pages, iPhone, gitHub };
const std::array<SettingsTab, 4> &allSettingsTabs();
QString rawValue(SettingsTab tab);
// "General", "Pages", "iPhone", "GitHub".
QString title(SettingsTab tab);
// The tab's symbol name (see the application's symbol table).
QString systemImage(SettingsTab tab);
// The line under the page's title.
QString summary(SettingsTab tab);

// A message for the user that the main window shows as an alert.
struct AlertContent {
    QString title;
    QString message;

    // From an error with a description and a recovery suggestion: the description (or
    // "Something went wrong." when it has none) and the suggestion.
    template<typename Error> static AlertContent from(const Error &error)
    {
        return fromTexts(error.message(), error.recoverySuggestion());
    }
    static AlertContent fromTexts(const QString &description, const QString &recoverySuggestion);

    friend bool operator==(const AlertContent &, const AlertContent &) = default;
};

// A project whose main folder the user tried to add to another project, waiting for the
// move-in sheet.
struct PendingMoveIn {
    Project source;
    Project target;
    // The source's open tasks under Now, Next and Blocked.
    qsizetype openTasks = 0;
    // Whether the target's main folder holds a QUORVEL.md.
    bool targetHasFile = false;

    const QUuid &id() const { return source.id; }
    friend bool operator==(const PendingMoveIn &, const PendingMoveIn &) = default;
};

// A run command that asks first, waiting for the user's word.
struct PendingRun {
    RunCommand command;
    Project project;
    friend bool operator==(const PendingRun &, const PendingRun &) = default;
};

// A backup that was read and waits for the user to confirm the replacement.
struct PendingRestore {
    LibraryData backup;
    // The backup file's path.
    QString file;
    friend bool operator==(const PendingRestore &, const PendingRestore &) = default;
};

// Why the folder chooser is open.
struct FolderPurpose {
    enum class Kind {
        // The new place of the project's main folder.
        relocate,
        // A folder for the inbox idea `ideaID`, which becomes a project there.
        startFromInboxIdea,
        // Another folder of the project.
        addFolder,
        // The new place of the project's folder `folderID`.
        relocateFolder,
        // A new project.
        addProject,
    };
    Kind kind = Kind::addProject;
    QUuid projectID;
    QUuid folderID;
    QUuid ideaID;

    static FolderPurpose relocate(const QUuid &projectID) { return {Kind::relocate, projectID, {}, {}}; }
    static FolderPurpose startFromInboxIdea(const QUuid &ideaID) { return {Kind::startFromInboxIdea, {}, {}, ideaID}; }
    static FolderPurpose addFolder(const QUuid &projectID) { return {Kind::addFolder, projectID, {}, {}}; }
    static FolderPurpose relocateFolder(const QUuid &folderID, const QUuid &projectID)
    {
        return {Kind::relocateFolder, projectID, folderID, {}};
    }
    static FolderPurpose addProject() { return {Kind::addProject, {}, {}, {}}; }

    // The chooser's message.
    QString message() const;

    friend bool operator==(const FolderPurpose &, const FolderPurpose &) = default;
};

} // namespace quorvel
