#pragma once

#include "Quorvel/BenchServices.h"
#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/Process/SystemProcessRunner.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace quorvel::bench {

// Projects for the scheduled-task benchmarks: each in a real temporary folder of a library
// without a file, named "Project <i>", with one open task under Next that its plan item
// names, parsed into the insights store as a scan would leave it (no scan runs), and an
// AppState over them whose clock is `now`. GUI thread.
struct TaskBenchProjects {
    QTemporaryDir data;
    Settings settings {data.filePath(QStringLiteral("settings.ini"))};
    ProjectLibrary library {std::nullopt, FolderLocator {}, std::chrono::milliseconds(0)};
    ClaudeHistory claudeHistory {data.filePath(QStringLiteral("claude/projects"))};
    CodexHistory codexHistory {data.filePath(QStringLiteral("codex"))};
    // One per project, in library order.
    QList<ClaudeAdvice::ScheduleItem> items;
    QDateTime now;
    std::unique_ptr<AppState> state;

    TaskBenchProjects(int count, const QDateTime &start)
        : now(start)
    {
        QHash<QString, ProjectInsights> scans;
        for (int i = 0; i < count; ++i) {
            const QString folder = data.filePath(QStringLiteral("project-%1").arg(i));
            QDir().mkpath(folder);
            const QUuid id = library.addProject(folder).projectID;
            const QString name = QStringLiteral("Project %1").arg(i);
            library.updateProject(id, [&](Project &project) { project.name = name; });
            const QString task = QStringLiteral("Finish part %1 of the importer and its tests").arg(i);
            items.append({id, name, task, false, {}, {}});
            ProjectInsights scanned;
            scanned.file = file(task, false);
            scans.insert(library.project(id)->folderPath, scanned);
        }
        state = std::make_unique<AppState>(benchServices(library, settings, claudeHistory, codexHistory));
        state->setClock([this] { return now; });
        state->insights().setByPath(scans);
    }

    // A project file holding the task, open under Next or checked off under Done.
    static QuorvelFile file(const QString &task, bool done)
    {
        return QuorvelFile::parse((done ? QStringLiteral("## Done\n- [x] ") : QStringLiteral("## Next\n- [ ] ")) + task
            + QStringLiteral("\n"));
    }
};

} // namespace quorvel::bench
