// Actions on a project's QUORVEL.md and its Git setup: asking Claude Code to write it, the
// status, moving a task, keeping the file out of Git on this computer. Each edit goes through the text-preserving file
// operations; the cached scan is patched at once so pages show the change before the
// rescan that follows.
#include "Quorvel/App/AppState.h"
#include "QuorvelCore/Async/Async.h"

#include "Quorvel/Analysis/InsightsStore.h"
#include "Quorvel/Terminal/TerminalSessions.h"
#include "QuorvelCore/Git/GitInspecting.h"
#include "QuorvelCore/Library/ProjectLibrary.h"
#include "QuorvelCore/ProjectFile/QuorvelFileOnDisk.h"
#include "QuorvelShared/Foundation/ShellQuoting.h"

#include <QPromise>

namespace quorvel {

void AppState::setStatus(ProjectStatus status, const Project &project)
{
    const std::optional<Project> current = m_library->project(project.id);
    if (!current || current->status == status)
        return;
    // The file is written whenever the folder can be used, also when no scan has cached
    // it yet: a rescan would otherwise read the old status back.
    if (isFolderUsable(project.id)) {
        const auto written = QuorvelFileOnDisk::writeStatus(status, current->folderPath);
        if (!written) {
            setAlert(AlertContent {QStringLiteral("The status couldn’t be changed."),
                                   QStringLiteral("Quorvel couldn’t update %1. %2")
                                       .arg(QuorvelFile::fileName, written.error().message())});
            return;
        }
        if (*written)
            m_insights->setStatus(current->folderPath, status);
    }
    m_library->updateProject(project.id, [status](Project &p) { p.status = status; });
    scanInsights(project, true);
}

void AppState::moveTask(const QString &task, QuorvelFile::Section from, QuorvelFile::Section to,
                        const std::optional<QString> &before, const Project &project)
{
    if (!isFolderUsable(project.id))
        return;
    const auto moved = QuorvelFileOnDisk::moveTask(task, from, to, before, project.folderPath);
    if (!moved) {
        QString message =
            QStringLiteral("Quorvel couldn’t update %1. %2").arg(QuorvelFile::fileName, moved.error().message());
        if (const QString suggestion = moved.error().recoverySuggestion(); !suggestion.isEmpty())
            message += QLatin1Char(' ') + suggestion;
        setAlert(AlertContent {QStringLiteral("The task couldn’t be moved."), message});
    } else if (m_insights->byPath().contains(project.folderPath)) {
        const QuorvelFile file = *moved;
        m_insights->modifyByPath(
            [&](QHash<QString, ProjectInsights> &byPath) { byPath[project.folderPath].file = file; });
    }
    scanInsights(project, true);
}

QFuture<bool> AppState::keepOutOfGit(const Project &project)
{
    auto kept = std::make_shared<QPromise<bool>>();
    kept->start();
    auto excluding = m_asyncGit.keepStatusFileOutOfGit(project.folderPath);
    using Outcome = Expected<GitLocalExclude::Outcome, GitLocalExclude::Error>;
    async::onFinished(excluding, this, [this, kept](const Outcome &outcome) {
        // Outside a repository there is nothing Git could ignore the file in.
        const bool excluded = outcome && *outcome == GitLocalExclude::Outcome::excluded;
        if (!excluded)
            setAlert(AlertContent {QStringLiteral("Git couldn’t be told to ignore %1.").arg(QuorvelFile::fileName),
                                   outcome ? QStringLiteral("The folder isn’t inside a Git repository.")
                                           : GitLocalExclude::message(outcome.error())});
        kept->addResult(excluded);
        kept->finish();
    });
    return kept->future();
}

void AppState::setUpQuorvelFile(const Project &project, bool onlyOnThisComputer)
{
    // Claude Code writes the file whatever agent is chosen.
    const QString line = claudeCommand(
        shellQuoted(QuorvelFile::setupPrompt(onlyOnThisComputer), m_terminals->shellFamily()), project);
    if (!onlyOnThisComputer) {
        typeInTerminal(line, project, project.id);
        return;
    }
    if (!canUseTerminal(project))
        return;
    async::onFinished(keepOutOfGit(project), this, [this, line, project](bool kept) {
        if (kept)
            typeInTerminal(line, project, project.id);
    });
}

void AppState::keepStatusFileOutOfGit(const Project &project)
{
    if (!isFolderUsable(project.id))
        return;
    async::onFinished(keepOutOfGit(project), this, [this](bool kept) {
        if (kept)
            raiseRefreshGeneration();
    });
}

} // namespace quorvel
