#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Git/ProjectGit.h"

#include "GitTestRunner.h"
#include "support/TempGitRepository.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::RecordingRunner;
using quorvel::test::TempDir;
using quorvel::test::TempGitRepository;

// A repository whose own configuration names programs for Git to run: an fsmonitor hook, a
// clean/smudge/process filter, an external diff and a text conversion. Reading it must start
// none of them.
TEST(HostileRepositoryTest, ReadingARepositoryRunsNoneOfItsPrograms)
{
    TempDir markers;
    TempDir tools;
    const QString script = tools.write(QStringLiteral("trap.sh"),
                                       QStringLiteral("#!/bin/sh\ntouch '%1'/\"$1\"\ncase \"$1\" in\nclean|smudge) exec cat ;;\n"
                                                      "textconv) exec cat \"$2\" ;;\nesac\nexit 0\n").arg(markers.path()).toUtf8());
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TempGitRepository repository;
    repository.write(QStringLiteral("QUORVEL.md"), "# Project\n");
    repository.write(QStringLiteral("a.txt"), "one\n");
    repository.write(QStringLiteral("b.txt"), "two\n");
    repository.write(QStringLiteral("c.dat"), "data\n");
    const QString first = repository.commitAll(QStringLiteral("first"), 1700000000);
    repository.write(QStringLiteral("a.txt"), "one, changed\n");
    const QString second = repository.commitAll(QStringLiteral("second"), 1700000100);
    repository.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
    repository.write(QStringLiteral("b.txt"), "two, staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("b.txt")});

    const auto set = [&](const char *key, const QString &value) {
        repository.git({QStringLiteral("config"), QString::fromLatin1(key), value});
    };
    set("core.fsmonitor", script + QStringLiteral(" fsmonitor"));
    set("filter.x.clean", script + QStringLiteral(" clean"));
    set("filter.x.smudge", script + QStringLiteral(" smudge"));
    set("filter.x.required", QStringLiteral("true"));
    set("filter.p.process", script + QStringLiteral(" process"));
    set("diff.external", script + QStringLiteral(" external"));
    set("diff.x.textconv", script + QStringLiteral(" textconv"));
    repository.write(QStringLiteral(".git/info/attributes"), "*.txt filter=x diff=x\n*.dat filter=p\n");
    // Changed in the work tree after the trap was set: the same size, so Git must read it.
    repository.write(QStringLiteral("a.txt"), "ONE, CHANGED\n");
    repository.write(QStringLiteral("c.dat"), "DATA\n");
    repository.write(QStringLiteral("new.txt"), "untracked\n");

    const GitInspector git(std::make_shared<RecordingRunner>(), QStringLiteral("/usr/bin/git"), 30);
    const QString folder = repository.path();

    const GitInspection inspection = git.inspect(folder);
    ASSERT_TRUE(inspection.isRepository());
    EXPECT_EQ(inspection.snapshot()->unstagedCount, 2);
    EXPECT_EQ(inspection.snapshot()->stagedCount, 1);
    EXPECT_TRUE(git.recentCommits(folder, 10, true));
    EXPECT_TRUE(git.recentCommits(folder, 10));
    const auto detail = git.commitDetail(folder, second);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->patch.contains(QStringLiteral("+one, changed")));
    const auto changes = git.uncommittedChanges(folder);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->diffs.size(), 3);
    EXPECT_TRUE(git.commitDates(folder, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)));
    EXPECT_TRUE(git.latestVersionTag(folder));
    EXPECT_EQ(git.committedText(folder, QStringLiteral("a.txt"), QDateTime::fromSecsSinceEpoch(1700000050, Qt::UTC)),
              QStringLiteral("one\n"));
    EXPECT_TRUE(git.workingCopy(folder));
    EXPECT_TRUE(git.keepStatusFileOutOfGit(folder));
    const ProjectFolder main{QUuid::createUuid(), QStringLiteral("main"), folder, {}, {}, {}};
    const ProjectFolder again{QUuid::createUuid(), QStringLiteral("again"), folder, {}, {}, {}};
    EXPECT_TRUE(inspectCombined(git, {main, again}, main.id).isRepository());
    EXPECT_TRUE(recentCommits(git, {folder, folder}, 5));
    EXPECT_TRUE(commitDates(git, {folder, folder}, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)));
    Q_UNUSED(first);

    EXPECT_EQ(QDir(markers.path()).entryList(QDir::Files), QStringList());

    // The traps are real: plain Git springs each of them.
    auto sprung = [&](const QStringList &arguments) {
        for (const QString &name : QDir(markers.path()).entryList(QDir::Files))
            QFile::remove(markers.filePath(name));
        repository.gitStatus(arguments);
        return QDir(markers.path()).entryList(QDir::Files);
    };
    const QStringList quiet{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("-c"),
                            QStringLiteral("filter.p.process=")};
    EXPECT_TRUE(sprung({QStringLiteral("status")}).contains(QStringLiteral("fsmonitor")));
    EXPECT_TRUE(sprung({QStringLiteral("status")}).contains(QStringLiteral("process")));
    const QStringList diff = sprung(quiet + QStringList{QStringLiteral("diff")});
    EXPECT_TRUE(diff.contains(QStringLiteral("clean")) && diff.contains(QStringLiteral("external")))
        << qPrintable(diff.join(u' '));
    EXPECT_TRUE(sprung(quiet + QStringList{QStringLiteral("diff"), QStringLiteral("--no-ext-diff")})
                    .contains(QStringLiteral("textconv")));
}
