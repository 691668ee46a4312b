// The week recap's facts: per project the commits, finished tasks, release and Claude
// sessions of the last seven days, gathered three projects at a time.
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "QuorvelCore/Files/ProjectFiles.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelShared/Analysis/WeekRecap.h"

#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace quorvel {

namespace {

// What one project's load carries off the GUI thread: copies only.
struct WeekWork {
    QUuid id;
    QString mainFolder;
    QStringList folders;
};

// The project file on disk as the recap reads it: its name in the folder (in whatever
// letter case it has there) and its parsed text, when it is readable text.
struct CurrentProjectFile {
    QString name;
    std::optional<QuorvelFile> file;
};

CurrentProjectFile readCurrentProjectFile(const QString &folder)
{
    const std::optional<QString> path = QuorvelFileOnDisk::file(folder);
    if (!path)
        return {};
    const ProjectFileContent content = ProjectFiles::content(*path);
    const auto *text = std::get_if<ProjectFileContent::Text>(&content.value);
    if (!text)
        return {};
    return {QFileInfo(*path).fileName(), QuorvelFile::parse(text->text)};
}

// One project's week, filled in as its parts come back to the GUI thread.
struct WeekParts {
    qint64 commits = 0;
    std::optional<QuorvelFile> earlier;
    std::optional<QuorvelFile> current;
    std::optional<ProjectVersion> tag;
    qint64 claudeSessions = 0;
    int missing = 4;
};

// One loadWeeks call, shared by its callbacks on the GUI thread.
struct WeekLoad {
    static constexpr int projectsAtOnce = 3;

    QList<WeekWork> work;
    QDateTime since;
    qsizetype next = 0;
    int running = 0;
    QHash<QUuid, ProjectWeek> weeks;
    QPromise<QHash<QUuid, ProjectWeek>> done;

    void finish()
    {
        done.addResult(weeks);
        done.finish();
    }
};

// Starts the next project of the load; when it is in, the one after it, until the last.
void startProjectWeek(AppState &state, const std::shared_ptr<WeekLoad> &load)
{
    const WeekWork work = load->work.at(load->next++);
    ++load->running;
    const QDateTime since = load->since;
    const AsyncGit git(state.git());
    auto parts = std::make_shared<WeekParts>();
    const auto arrived = [&state, load, parts, id = work.id] {
        if (--parts->missing > 0)
            return;
        const QuorvelFile *earlier = parts->earlier ? &*parts->earlier : nullptr;
        const QuorvelFile *current = parts->current ? &*parts->current : nullptr;
        load->weeks.insert(id, ProjectWeek {parts->commits, WeekRecap::finishedTasks(earlier, current),
                                            WeekRecap::release(earlier, current, parts->tag, load->since),
                                            parts->claudeSessions});
        --load->running;
        if (load->next < load->work.size())
            startProjectWeek(state, load);
        else if (load->running == 0)
            load->finish();
    };

    // Every repository once, however many of the project's folders lie in it.
    async::onFinished(git.commitDates(work.folders, since), &state,
                      [parts, arrived](const GitHistoryResult<QList<QDateTime>> &dates) {
                          parts->commits = dates ? dates->size() : 0;
                          arrived();
                      });
    async::onFinished(git.latestVersionTag(work.mainFolder), &state,
                      [parts, arrived](const std::optional<ProjectVersion> &tag) {
                          parts->tag = tag;
                          arrived();
                      });
    ClaudeHistory *history = &state.claudeHistory();
    auto sessions = QtConcurrent::run(&state.workers(), [history, folders = work.folders, since] {
        qint64 count = 0;
        for (const ClaudeSession &session : history->sessions(folders))
            count += session.lastActivityAt >= since ? 1 : 0;
        return count;
    });
    async::onFinished(sessions, &state, [parts, arrived](qint64 count) {
        parts->claudeSessions = count;
        arrived();
    });
    // The file as last committed before the window matters only beside a current one; it
    // is asked for by the name the file has on disk, from the main folder, and parsed on
    // the Git pool, which outlives this state.
    auto current = QtConcurrent::run(&state.workers(), &readCurrentProjectFile, work.mainFolder);
    async::onFinished(current, &state, [&state, git, parts, arrived, folder = work.mainFolder, since](
                                           const CurrentProjectFile &read) {
        parts->current = read.file;
        if (!read.file) {
            arrived();
            return;
        }
        auto earlier = git.committedText(folder, read.name, since)
                           .then(&async::gitPool(), [](const std::optional<QString> &text) {
                               return text ? std::optional(QuorvelFile::parse(*text)) : std::nullopt;
                           });
        async::onFinished(earlier, &state, [parts, arrived](const std::optional<QuorvelFile> &file) {
            parts->earlier = file;
            arrived();
        });
    });
}

} // namespace

QFuture<QHash<QUuid, ProjectWeek>> AppState::loadWeeks(const QList<Project> &projects)
{
    auto load = std::make_shared<WeekLoad>();
    load->done.start();
    QFuture<QHash<QUuid, ProjectWeek>> finished = load->done.future();
    for (const Project &project : projects) {
        if (!isFolderUsable(project.id))
            continue;
        QStringList folders;
        for (const ProjectFolder &folder : m_library->usableFolders(project))
            folders.append(folder.path);
        load->work.append({project.id, project.folderPath, folders});
    }
    // One window for every project of the call.
    load->since = WeekRecap::start(now());
    if (load->work.isEmpty())
        load->finish();
    while (load->running < WeekLoad::projectsAtOnce && load->next < load->work.size())
        startProjectWeek(*this, load);
    return finished;
}

} // namespace quorvel
