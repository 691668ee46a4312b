/*
 * Checks how a project's brief is put together from three sources: the library's project, the scan
 * with its parsed project file, and the Git snapshot. The first test gives the sources conflicting
 * values to show which one wins. The second leaves sources out, by null pointers or empty values,
 * to show the fallbacks and what counts as open work.
 */
#include "QuorvelCore/Advice/ProjectBrief.h"

#include "QuorvelCore/Analysis/ProjectInsights.h"
#include "QuorvelShared/Git/GitSnapshot.h"
#include "QuorvelShared/Projects/Project.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

Project briefProject(const QString &name)
{
    Project project;
    project.id = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    project.name = name;
    // Differs from the "shipped" in the parsed file below, so the status check can tell which
    // source was used.
    project.status = ProjectStatus::paused;
    project.folderPath = QStringLiteral("/home/ada/Code/App");
    return project;
}

} // namespace

TEST(ProjectBrief, TakesTheLibraryTheFileTheScanAndGit)
{
    // The name and version here compete with others: "Scanned" loses to the project's "App", and
    // 9.9 loses to the 2.1 in the parsed file.
    ProjectInsights insights;
    insights.name = QStringLiteral("Scanned");
    insights.description = QStringLiteral("A tool.\nFor people.");
    insights.technologies = {QStringLiteral("Swift"), QStringLiteral("Rust")};
    insights.projectFileVersion = ProjectVersion{QStringLiteral("9.9"), ProjectVersion::ProjectFile{"Cargo.toml"}};
    // Now and Next take unticked tasks and plain bullets, so "Old now" is left out and "Plain
    // next" stays. Done works the other way round: it needs a tick, in either case of the letter,
    // so "Write docs" and "Not yet" are left out.
    insights.file = QuorvelFile::parse(QStringLiteral("---\n"
                                                      "status: shipped\n"
                                                      "version: 2.1\n"
                                                      "priority: high\n"
                                                      "---\n"
                                                      "## Now\n- [ ] Fix login\n- [x] Old now\n"
                                                      "## Next\n- [ ] Add export\n- Plain next\n"
                                                      "## Blocked\n- [ ] Waiting on Ana\n"
                                                      "## Done\n- [x] Ship 1.0\n- Write docs\n- [ ] Not yet\n- [X] Beta\n"));
    GitSnapshot git;
    git.ahead = 2;
    // Three empty entries are enough, since the brief keeps their count and not their contents.
    git.changedFiles = {GitChangedFile{}, GitChangedFile{}, GitChangedFile{}};
    git.lastCommit = GitCommitSummary{"abc1234", "Subject", QDateTime(QDate(2025, 3, 7), QTime(23, 30), Qt::UTC)};

    const ProjectBrief brief(briefProject("App"), &insights, &git);
    EXPECT_EQ(brief.projectID, briefProject("App").id);
    EXPECT_EQ(brief.name, "App");
    EXPECT_EQ(brief.status, ProjectStatus::paused); // the library's, not the file's
    EXPECT_EQ(brief.priority, QuorvelFile::Priority::high);
    EXPECT_EQ(brief.version, "2.1");
    EXPECT_EQ(brief.description, "A tool.\nFor people.");
    EXPECT_EQ(brief.technologies, (QStringList{"Swift", "Rust"}));
    EXPECT_EQ(brief.now, QStringList{"Fix login"});
    EXPECT_EQ(brief.next, (QStringList{"Add export", "Plain next"}));
    EXPECT_EQ(brief.blocked, QStringList{"Waiting on Ana"});
    EXPECT_EQ(brief.done, (QStringList{"Ship 1.0", "Beta"}));
    // The brief holds the commit's date alone, without its hash or subject.
    EXPECT_EQ(brief.lastCommit, git.lastCommit->date);
    EXPECT_EQ(brief.uncommittedFiles, 3);
    EXPECT_EQ(brief.unpushedCommits, 2);
    EXPECT_TRUE(brief.hasOpenWork());

    // Without a version in the file, the project files' version stands.
    insights.file->version.reset();
    EXPECT_EQ(ProjectBrief(briefProject("App"), &insights, nullptr).version, "9.9");
}

TEST(ProjectBrief, NamesAndEmptyFacts)
{
    const ProjectBrief bare(briefProject(""), nullptr, nullptr);
    // The last step of the name's fallback: the project's own name, then the scan's, then this
    // text. The checks further down cover the first two.
    EXPECT_EQ(bare.name, "Untitled Project");
    EXPECT_FALSE(bare.priority);
    EXPECT_FALSE(bare.version);
    EXPECT_FALSE(bare.description);
    EXPECT_FALSE(bare.lastCommit);
    // Without a snapshot the count is 0, not absent as the optional fields are, so it can't be
    // told apart from a clean folder.
    EXPECT_EQ(bare.uncommittedFiles, 0);
    EXPECT_TRUE(bare.now.isEmpty() && bare.next.isEmpty() && bare.blocked.isEmpty() && bare.done.isEmpty());
    EXPECT_FALSE(bare.hasOpenWork());

    ProjectInsights insights;
    insights.name = QStringLiteral("From the scan");
    EXPECT_EQ(ProjectBrief(briefProject(""), &insights, nullptr).name, "From the scan");
    EXPECT_EQ(ProjectBrief(briefProject("Own"), &insights, nullptr).name, "Own");

    // Only blocked tasks are no open work; a clean snapshot without commits adds nothing.
    insights.file = QuorvelFile::parse(QStringLiteral("## Blocked\n- [ ] Waiting for Apple\n"));
    // A snapshot that is present but has no last commit must leave the brief's date empty, just as
    // a null pointer does.
    const GitSnapshot fresh;
    const ProjectBrief blocked(briefProject("B"), &insights, &fresh);
    EXPECT_EQ(blocked.blocked, QStringList{"Waiting for Apple"});
    EXPECT_FALSE(blocked.hasOpenWork());
    EXPECT_FALSE(blocked.lastCommit);
}
