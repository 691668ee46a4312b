// Adding, locating and scanning projects and folders: a folder the user chose becomes a
// project, a new place for a folder, or an extra folder, under the rule that a folder
// belongs to one project and a project's folders never nest; after every change the
// project is scanned again and its status, name and reminders are taken over.
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "Quorvel/Tasks/TaskRunner.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Git/RepositoryFinder.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelCore/Watch/FolderWatcher.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>

namespace quorvel {

namespace {

// Turns folders chosen by the user into library changes and keeps what the application shows in
// step with them. A choice travels from pickFolder through the folder chooser to folderPicked,
// which branches on the purpose; a folder that is itself a project waits in m_pendingMoveIn until
// confirmMoveIn. Scans run as chained futures: inside repositories are synced first, then insights
// are read, then status, name and reminders are taken over. Changes to the watched project files
// enter the same chain through takeOutsideEdit. Since the steps are asynchronous, they look
// projects up again by ID.
QWidget *chooserParent()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("main") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// Returns as soon as the dialog is open; the answer comes later through the callback. On cancel
// the callback isn't called at all, so callers can't count on hearing back.
void AppState::defaultFolderChooser(const FolderPurpose &purpose, std::function<void(const QString &)> chosen)
{
    auto *dialog = new QFileDialog(chooserParent(), purpose.message());
    // Nobody keeps a pointer to the dialog, so it has to delete itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // Window modality blocks the parent window, so without a parent the dialog has to block the
    // whole application instead.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &folder) {
        if (!folder.isEmpty())
            chosen(folder);
    });
    dialog->open();
}

void AppState::pickFolder(const FolderPurpose &purpose)
{
    // The chooser may answer long after this call returned, so the callback checks that the state
    // still exists.
    QPointer<AppState> self(this);
    m_folderChooser(purpose, [self, purpose](const QString &folder) {
        if (self)
            self->folderPicked(folder, purpose);
    });
}

void AppState::beginLocatingFolder(const QUuid &folderID, const QUuid &projectID)
{
    // A project's main folder goes by the project's own ID, so equal IDs mean the main folder is
    // being relocated and different ones an extra folder.
    pickFolder(folderID == projectID ? FolderPurpose::relocate(projectID)
                                     : FolderPurpose::relocateFolder(folderID, projectID));
}

namespace {

// A folder added while it cannot be opened is said at once, with the system's reason.
void alertIfClosed(AppState &state, const QUuid &folderID, const QString &folder)
{
    const FolderAvailability availability = state.library().availability(folderID);
    if (availability.kind() != FolderAvailability::Kind::unreadable)
        return;
    state.setAlert(AlertContent {
        QStringLiteral("Quorvel can’t open “%1”.").arg(ProjectFolder::directoryName(folder)),
        QStringLiteral("The folder was added, but it can’t be opened: %1. Check its permissions, then choose "
                       "Project › Refresh.")
            .arg(availability.reason())});
}

// Selects the project in either case, then says something only if there is a reason: the folder
// can't be opened, or it was in the library before. keptIdea adds that the idea wasn't used up,
// and matters only in the second case.
void showAdded(AppState &state, const ProjectLibrary::AddResult &result, const QString &folder, bool keptIdea)
{
    state.setSelection(SidebarItem::project(result.projectID));
    if (result.kind != ProjectLibrary::AddResult::Kind::alreadyAdded) {
        alertIfClosed(state, result.projectID, folder);
        return;
    }
    const std::optional<Project> project = state.library().project(result.projectID);
    const QString name = project ? project->name : ProjectFolder::directoryName(folder);
    QString message = QStringLiteral("It’s listed as “%1”. It’s now selected.").arg(name);
    if (keptIdea)
        message += QStringLiteral(" Your idea is still in Ideas — choose a different folder to start it.");
    state.setAlert(AlertContent {QStringLiteral("This folder is already in Quorvel."), message});
}

} // namespace

void AppState::folderPicked(const QString &folder, const FolderPurpose &purpose)
{
    switch (purpose.kind) {
    case FolderPurpose::Kind::addProject:
        showAdded(*this, m_library->addProject(folder), folder, false);
        break;
    case FolderPurpose::Kind::startFromInboxIdea:
        // An empty result means that no project was started, and then neither the selection nor an
        // alert changes.
        if (const auto result = m_library->startProject(purpose.ideaID, folder))
            showAdded(*this, *result, folder, true);
        break;
    case FolderPurpose::Kind::relocate:
        // The project ID stands in for the folder ID too, which is how the main folder is
        // addressed. On refusal the selection stays and no scan is started.
        if (m_library->relocateFolder(purpose.projectID, purpose.projectID, folder)) {
            setSelection(SidebarItem::project(purpose.projectID));
            rescan(purpose.projectID);
        } else {
            setAlert(AlertContent {QStringLiteral("This folder is already in Quorvel."),
                                   QStringLiteral("A folder can be in one project only. Choose a different folder.")});
        }
        break;
    case FolderPurpose::Kind::relocateFolder:
        if (!m_library->relocateFolder(purpose.folderID, purpose.projectID, folder))
            setAlert(AlertContent {QStringLiteral("This folder can’t be used."),
                                   QStringLiteral("It’s already in Quorvel, or it’s inside another folder of this "
                                                  "project (or holds one). Choose a different folder.")});
        raiseRefreshGeneration();
        rescan(purpose.projectID);
        break;
    case FolderPurpose::Kind::addFolder:
        addFolder(folder, purpose.projectID);
        break;
    }
}

// Returns how many projects are new. Folders that were listed before are passed over without an
// alert: of three folders with one known, the result is 2 and the first new one is selected. With
// nothing new, the selection stays as it was.
qsizetype AppState::addProjects(const QStringList &folders)
{
    QList<QUuid> added;
    for (const QString &folder : folders) {
        const ProjectLibrary::AddResult result = m_library->addProject(folder);
        if (result.kind == ProjectLibrary::AddResult::Kind::added)
            added.append(result.projectID);
    }
    if (!added.isEmpty())
        setSelection(SidebarItem::project(added.first()));
    return added.size();
}

void AppState::addFolder(const QString &folder, const QUuid &projectID)
{
    using Kind = ProjectLibrary::AddFolderResult::Kind;
    // What result.id names depends on the kind: the new folder for added, but the other project
    // for isAnotherProject and inAnotherProject.
    const ProjectLibrary::AddFolderResult result = m_library->addFolder(folder, projectID);
    switch (result.kind) {
    case Kind::added:
        rescan(projectID);
        raiseRefreshGeneration();
        alertIfClosed(*this, result.id, folder);
        break;
    // Nothing is moved yet. The facts for the question are collected here, and confirmMoveIn does
    // the work once the user agrees.
    case Kind::isAnotherProject: {
        const std::optional<Project> source = m_library->project(result.id);
        const std::optional<Project> target = m_library->project(projectID);
        if (!source || !target)
            return;
        // Stays 0 if the source has no readable project file, and confirmMoveIn then skips
        // copying.
        qsizetype openTasks = 0;
        if (const std::optional<QuorvelFile> file = QuorvelFileOnDisk::read(source->folderPath))
            openTasks = file->ongoing().size() + file->upcoming().size() + file->openBlockers().size();
        const bool targetHasFile = QuorvelFileOnDisk::file(target->folderPath).has_value();
        setPendingMoveIn(PendingMoveIn {*source, *target, openTasks, targetHasFile});
        break;
    }
    case Kind::inAnotherProject: {
        const std::optional<Project> other = m_library->project(result.id);
        setAlert(AlertContent {QStringLiteral("This folder is in another project."),
                               QStringLiteral("It’s a folder of “%1”. A folder can be in one project only. "
                                              "Remove it from that project first.")
                                   .arg(other ? other->name : QString())});
        break;
    }
    case Kind::alreadyInProject:
        setAlert(AlertContent {QStringLiteral("This folder is already in this project."),
                               QStringLiteral("Choose a different folder.")});
        break;
    case Kind::overlaps:
        setAlert(AlertContent {QStringLiteral("This folder overlaps the project’s folders."),
                               QStringLiteral("It’s inside one of this project’s folders, or holds one, so its "
                                              "files and commits would count twice. Choose a folder beside them "
                                              "instead.")});
        break;
    }
}

// Merges the source project into the target. Copying open tasks comes first because it is the step
// that can fail: up to there a return leaves both projects in the library, while afterwards the
// source's reminders, tasks and terminals are given up.
void AppState::confirmMoveIn()
{
    if (!m_pendingMoveIn)
        return;
    // A copy, since m_pendingMoveIn is reset below while its values are still needed.
    const PendingMoveIn pending = *m_pendingMoveIn;
    // The question may have been open for a while, so both projects are fetched anew instead of
    // using the copies stored with it.
    const std::optional<Project> source = m_library->project(pending.source.id);
    const std::optional<Project> target = m_library->project(pending.target.id);
    if (!source || !target)
        return;
    // Cleared before copying, so after a failed copy the folder has to be added again to get the
    // question back.
    setPendingMoveIn(std::nullopt);

    // Handed to the copy to go with the tasks. The first non-empty one is taken: the main folder's
    // own name, the project's name, the directory's name.
    QString prefix = source->mainFolderName.value_or(QString());
    if (prefix.isEmpty())
        prefix = !source->name.isEmpty() ? source->name : ProjectFolder::directoryName(source->folderPath);

    // Both values date from when the question was put. With 3 open tasks but no file in the
    // target, this block is skipped and the move goes ahead without a copy.
    if (pending.openTasks > 0 && pending.targetHasFile) {
        const QString title = QStringLiteral("The tasks couldn’t be copied, so nothing was moved.");
        // Checked before touching the files; the alert borrows the system's text for a missing
        // file, as no file operation has failed that could supply one.
        if (!isFolderUsable(source->id) || !isFolderUsable(target->id)) {
            setAlert(AlertContent {title, QStringLiteral("Quorvel couldn’t update %1. %2")
                                              .arg(QuorvelFile::fileName, QString::fromUtf8(strerrordesc_np(ENOENT)))});
            return;
        }
        const auto copied = QuorvelFileOnDisk::copyOpenTasks(source->folderPath, prefix, target->folderPath);
        if (!copied) {
            setAlert(AlertContent {title,
                                   QStringLiteral("Quorvel couldn’t update %1. %2").arg(QuorvelFile::fileName,
                                                                                        copied.error().message())});
            return;
        }
        // The result has two layers: an error was handled above, while a success without a value
        // means that one of the two files is missing.
        if (!copied->has_value()) {
            setAlert(AlertContent {title, QStringLiteral("One of the projects no longer has a %1. Try again.")
                                              .arg(QuorvelFile::fileName)});
            return;
        }
    }

    // The empty list replaces the source's reminders. This and the next two steps go by the
    // source's ID and run before moveProject folds that project into the target.
    m_reminderNotifications->update(source->id, source->name, {});
    m_taskRunner->forget(
        source->id, [id = source->id](const ClaudeAdvice::ScheduleItem &item) { return item.projectID == id; });
    m_terminals->close(source->id);
    m_library->moveProject(source->id, target->id);
    setSelection(SidebarItem::project(target->id));
    raiseRefreshGeneration();
    // Fetched after the move, so that the scan gets the target as it now stands.
    if (const std::optional<Project> moved = m_library->project(target->id))
        scanInsights(*moved, true);
}

void AppState::removeFolder(const QUuid &folderID, const QUuid &projectID)
{
    // Terminals are closed while the library still has the folder; after the next line it is gone.
    m_terminals->closeTerminals(folderID, projectID);
    m_library->removeFolder(folderID, projectID);
    raiseRefreshGeneration();
    rescan(projectID);
}

// Forces a scan of the project as the library has it now; an ID that is no longer listed is
// ignored.
void AppState::rescan(const QUuid &projectID)
{
    if (const std::optional<Project> project = m_library->project(projectID))
        scanInsights(*project, true);
}

// Chains the repository search, the insights scan and the takeover. The returned future finishes
// after takeScanOver, so whoever waits for it finds status, name and reminders already updated.
QFuture<void> AppState::scanInsights(const Project &project, bool force)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const QUuid id = project.id;
    // The scan uses the project handed on by the search, not the one passed in, because the search
    // may have changed its inside folders.
    async::onFinished(findInsideRepositories(project), this, [this, force, done, id](const Project &current) {
        async::onFinished(m_insights->scan(current, force), this, [this, done, id, current] {
            takeScanOver(id, current);
            done->finish();
        });
    });
    return done->future();
}

// Carries the result of a scan into the library and the reminders. It also runs when the scan
// found no file, and then the reminders are replaced by an empty list.
void AppState::takeScanOver(const QUuid &id, const Project &scanned)
{
    // The library may have changed during the scan, so its present entry is preferred; the scanned
    // copy serves if the project has been removed meanwhile.
    const Project current = m_library->project(id).value_or(scanned);
    const std::optional<ProjectInsights> insights = m_insights->insights(current);
    // Points into the local insights above and must not outlive this call.
    const QuorvelFile *file = insights && insights->file ? &*insights->file : nullptr;
    // The file's status wins over the library's.
    if (file && file->status && m_library->project(id) && current.status != *file->status) {
        const ProjectStatus status = *file->status;
        m_library->updateProject(id, [status](Project &p) { p.status = status; });
    }
    if (insights && insights->name)
        m_library->adoptDetectedName(*insights->name, id);
    // Read once more, because the detected name may just have been adopted and the reminders
    // should carry the new one.
    const Project named = m_library->project(id).value_or(current);
    m_reminderNotifications->update(id, named.name, file ? file->reminders : QList<Reminder>());
}

namespace {

QString projectFileToWatch(const Project &project)
{
    return project.folderPath + QLatin1Char('/') + QuorvelFile::fileName;
}

} // namespace

// Starts watching once. followProjectFiles sets m_projectFileWatch even for an empty library, so a
// second call returns early and the signal isn't connected twice.
void AppState::watchProjectFiles()
{
    if (m_projectFileWatch)
        return;
    connect(m_library, &ProjectLibrary::projectsChanged, this, &AppState::followProjectFiles);
    followProjectFiles();
}

bool AppState::projectFilesWatched() const
{
    return m_projectFileWatch && m_projectFileWatch->isReady();
}

// Rebuilds the watcher for the present set of project files. projectsChanged may also come for
// changes that leave the folders alone, and the comparison below then keeps the running watcher.
void AppState::followProjectFiles()
{
    QStringList files;
    for (const Project &project : m_library->projects())
        files.append(projectFileToWatch(project));
    // Done before the comparison, so that both lists are in the same form. Order counts there: the
    // same files in another order lead to a new watcher.
    files.removeDuplicates();
    if (m_projectFileWatch && files == m_watchedProjectFiles)
        return;
    m_watchedProjectFiles = files;
    if (m_projectFileWatch) {
        // Its thread may still be ending: the old watcher goes once this turn is over.
        m_projectFileWatch->disconnect(this);
        m_projectFileWatch->deleteLater();
    }
    // One watch per project, on its main folder alone: a large library stays well inside
    // the user's inotify budget, and an editor's save by rename stays seen.
    m_projectFileWatch = FolderWatcher::fileChanges(files, projectFileLatencySeconds).release();
    // The pointer was released from its owner above; the parent now takes care of deleting the
    // watcher.
    m_projectFileWatch->setParent(this);
    connect(m_projectFileWatch, &FolderWatcher::filesChanged, this, &AppState::projectFilesChanged);
}

void AppState::projectFilesChanged(const QStringList &files)
{
    // A set, since it is asked once per project.
    const QSet<QString> changed(files.cbegin(), files.cend());
    for (const Project &project : m_library->projects()) {
        if (!changed.contains(projectFileToWatch(project)))
            continue;
        // Read off the GUI thread, like a scan: the folder may be on a slow mount.
        auto read = QtConcurrent::run(m_workers.get(),
                                      [folder = project.folderPath] { return QuorvelFileOnDisk::read(folder); });
        // The ID is captured instead of the project: the loop variable is gone when the read
        // finishes, and the project may be too.
        async::onFinished(read, this, [this, id = project.id](const std::optional<QuorvelFile> &file) {
            takeOutsideEdit(id, file);
        });
    }
}

// Compares the file just read with the cached one. An edit made by Quorvel itself is equal to the
// cache, so it leads to a rescan but isn't sent. If the file has just appeared or vanished, it
// counts as edited, yet the cache isn't patched here and the change is left to the rescan.
void AppState::takeOutsideEdit(const QUuid &projectID, const std::optional<QuorvelFile> &file)
{
    const std::optional<Project> project = m_library->project(projectID);
    if (!project)
        return;
    const std::optional<ProjectInsights> cached = m_insights->insights(*project);
    const std::optional<QuorvelFile> before = cached ? cached->file : std::nullopt;
    // Quorvel's own edits are in the cache already: they change nothing here and send nothing
    // twice.
    const bool edited = before != file;
    // Shown and scheduled at once, as an edit made here is; a scan already running for the
    // project would otherwise end with the file as it was.
    if (edited && before && file) {
        m_insights->setFile(project->folderPath, *file);
        remindersChanged(*project);
    }
    // Sending waits until the scan has been taken over, so the library has the file's status by
    // then.
    async::onFinished(scanInsights(*project, true), this, [this, edited] {
        if (edited)
            sendToIPhone();
    });
}

// One search for the repositories inside a project's main folder, carried from step to
// step on the GUI thread.
struct AppState::InsideSearch {
    // The project as it was when the search began; later steps use its ID and fall back on this
    // copy if the library has lost it.
    Project project;
    // Folders the sync reported as added, which are the ones to be checked for a GitHub link.
    QList<QUuid> added;
    // Index into added of the folder to inspect next. It moves on before the inspection starts, so
    // a folder isn't visited twice.
    qsizetype next = 0;
    QPromise<Project> promise;
};

// Brings the library's inside folders in line with the repositories on disk and yields the updated
// project. A project whose folder can't be used is returned at once and unchanged, so an
// unreachable disk doesn't lead to a sync with an empty result.
QFuture<Project> AppState::findInsideRepositories(const Project &project)
{
    if (!isFolderUsable(project.id))
        return QtFuture::makeReadyFuture(project);

    // Shared by the callbacks of all steps, which keep it alive until the promise is finished.
    auto search = std::make_shared<InsideSearch>();
    search->project = project;
    search->promise.start();
    QFuture<Project> result = search->promise.future();

    const QString mainFolder = project.folderPath;
    // The search function and the path are copied into the task, so the worker thread doesn't
    // reach into this object.
    auto searching = QtConcurrent::run(m_workers.get(), [find = m_repositorySearch, mainFolder] {
        return find(mainFolder);
    });
    async::onFinished(searching, this, [this, search, mainFolder](const RepositoryFinder::Result &found) {
        auto sync = [this, search, found](bool mainIsRepository) {
            // A main folder inside a repository holds no inside repositories of its own.
            const QStringList repositories = mainIsRepository ? QStringList() : found.repositories;
            // Folders the search could not list keep the inside folders below them.
            search->added =
                m_library->syncInsideRepositories(repositories, search->project.id, found.unlistedFolders);
            linkInsideFolders(search);
        };
        // With nothing found, the list to sync is empty whatever Git says about the main folder,
        // so the inspection is spared. The sync itself still has to run, as folders known from
        // earlier may have disappeared.
        if (found.repositories.isEmpty()) {
            sync(false);
            return;
        }
        async::onFinished(m_asyncGit.inspect(mainFolder), this,
                          [sync](const GitInspection &inspection) { sync(inspection.isRepository()); });
    });
    return result;
}

// Goes through the added folders one at a time, calling itself again after each inspection. Taking
// turns matters for the links: if two folders suggest the same GitHub repository, the first gets
// it and the second then finds it linked.
void AppState::linkInsideFolders(const std::shared_ptr<InsideSearch> &search)
{
    while (search->next < search->added.size()) {
        const QUuid folderID = search->added.at(search->next++);
        const std::optional<Project> project = m_library->project(search->project.id);
        const std::optional<ProjectFolder> folder = project ? project->folder(folderID) : std::nullopt;
        // Removed since the sync; the loop goes on to the next folder without an inspection.
        if (!folder)
            continue;
        async::onFinished(m_asyncGit.inspect(folder->path), this,
                          [this, search, folderID](const GitInspection &inspection) {
            const GitSnapshot *snapshot = inspection.snapshot();
            const std::optional<GitHubRepository> suggestion =
                snapshot ? snapshot->suggestedGitHubRepository() : std::nullopt;
            // The inspection waited: look the project and the folder up again.
            const std::optional<Project> project = m_library->project(search->project.id);
            const std::optional<ProjectFolder> folder = project ? project->folder(folderID) : std::nullopt;
            // Links just when there is a suggestion, the folder has no link yet, and no project in
            // the library is linked to that repository. A link set while the inspection ran is
            // therefore kept.
            if (suggestion && folder && !folder->gitHubRepository
                && std::none_of(m_library->projects().cbegin(), m_library->projects().cend(),
                                [&](const Project &p) { return p.isLinked(*suggestion); }))
                m_library->linkGitHubRepository(*suggestion, folderID, project->id);
            // Called whether or not a link was made; otherwise the promise would stay unfinished
            // and the scan waiting on it would not start.
            linkInsideFolders(search);
        });
        // Leaves the loop with folders possibly remaining: the callback above resumes at next.
        return;
    }
    // Reached when no folder is left, also right away if none was added. The project is read anew
    // so that it includes the synced folders and links.
    search->promise.addResult(m_library->project(search->project.id).value_or(search->project));
    search->promise.finish();
}

} // namespace quorvel
