/*
 * Condenses a project, its scan results and its Git state into one flat value for prompts. Later
 * sources fill gaps left by earlier ones: a name or version already found is kept.
 */
#include "QuorvelCore/Advice/ProjectBrief.h"

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/Projects/Project.h"

namespace quorvel {

namespace {

QStringList briefTaskTexts(const QList<QuorvelFile::Item> &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const QuorvelFile::Item &item : items)
        texts.append(item.text);
    return texts;
}

} // namespace

ProjectBrief::ProjectBrief(const Project &project, const ProjectInsights *insights, const GitSnapshot *git)
    : projectID(project.id), name(project.name), status(project.status)
{
    // An empty scanned name counts as none, so the brief always has a name.
    if (name.isEmpty()) {
        const bool scanNamed = insights && insights->name && !insights->name->isEmpty();
        name = scanNamed ? *insights->name : QStringLiteral("Untitled Project");
    }
    const QuorvelFile *file = insights && insights->file ? &*insights->file : nullptr;
    if (file) {
        priority = file->priority;
        version = file->version;
        now = briefTaskTexts(file->ongoing());
        next = briefTaskTexts(file->upcoming());
        blocked = briefTaskTexts(file->openBlockers());
        // Plain bullets and unticked boxes under Done are left out.
        for (const QuorvelFile::Item &item : file->done) {
            if (item.isCheckbox && item.isDone)
                done.append(item.text);
        }
    }
    if (insights) {
        // The project file's own version wins over the scanned one.
        if (!version && insights->projectFileVersion)
            version = insights->projectFileVersion->number;
        description = insights->description;
        technologies = insights->technologies;
    }
    // Without Git state both counts stay 0, which then does not mean a clean folder.
    if (git) {
        if (git->lastCommit)
            lastCommit = git->lastCommit->date;
        uncommittedFiles = git->changedFiles.size();
        unpushedCommits = git->ahead;
    }
}

} // namespace quorvel
