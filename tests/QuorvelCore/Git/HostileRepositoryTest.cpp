/*
 * Reads real temporary repositories through GitInspector and the group functions, using
 * /usr/bin/git, and checks the side effects and limits of that reading as well as its answers. The
 * first test plants programs that leave a marker file when they run, goes through the reading
 * calls, expects no marker, and then shows that plain Git does leave them. The second builds
 * commits with very long texts and checks both the shortened results and the output limits that
 * RecordingRunner noted for the runs.
 */
#include "QuorvelCore/Git/GitInspector.h"
#include "QuorvelCore/Git/ProjectGit.h"

#include "GitTestRunner.h"
#include "support/TempGitRepository.h"

#include <QDir>
#include <QFile>
#include <QProcess>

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
    // The script's first argument names the trap, and a file of that name in the markers folder
    // proves that it ran. clean and smudge pass their input through and textconv prints the file
    // it is given, so Git gets usable content from them; the other traps just exit with 0.
    const QString script = tools.write(QStringLiteral("trap.sh"),
                                       QStringLiteral("#!/bin/sh\ntouch '%1'/\"$1\"\ncase \"$1\" in\nclean|smudge) exec cat ;;\n"
                                                      "textconv) exec cat \"$2\" ;;\nesac\nexit 0\n").arg(markers.path()).toUtf8());
    // Git starts the script as a program, so without the execute bit no trap could leave a marker
    // and the check for an empty folder would prove nothing.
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
    // Staged before the filters are configured: a later git add would run the clean filter and
    // leave a marker from the setup itself.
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
    // The attributes tie the configured drivers to files: .txt files get filter and diff driver x,
    // .dat files get filter p. Placed in .git/info they apply without adding another file to the
    // work tree, which would alter the counts below.
    repository.write(QStringLiteral(".git/info/attributes"), "*.txt filter=x diff=x\n*.dat filter=p\n");
    // Changed in the work tree after the trap was set: the same size, so Git must read it.
    repository.write(QStringLiteral("a.txt"), "ONE, CHANGED\n");
    // Five bytes like the committed "data\n", so the size does not give the change away here
    // either, and this file belongs to the process filter.
    repository.write(QStringLiteral("c.dat"), "DATA\n");
    repository.write(QStringLiteral("new.txt"), "untracked\n");

    // The runner has no responder, so each call starts the real Git and the traps could really
    // fire.
    const GitInspector git(std::make_shared<RecordingRunner>(), QStringLiteral("/usr/bin/git"), 30);
    const QString folder = repository.path();

    const GitInspection inspection = git.inspect(folder);
    ASSERT_TRUE(inspection.isRepository());
    // Unstaged are a.txt and c.dat, staged is b.txt; new.txt is untracked and belongs to neither
    // count.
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
    // The moment lies 50 seconds after the first commit and 50 before the second, so the text must
    // be that of the first, not "one, changed".
    EXPECT_EQ(git.committedText(folder, QStringLiteral("a.txt"), QDateTime::fromSecsSinceEpoch(1700000050, Qt::UTC)),
              QStringLiteral("one\n"));
    EXPECT_TRUE(git.workingCopy(folder));
    EXPECT_TRUE(git.keepStatusFileOutOfGit(folder));
    // Two entries with one path take the group functions through their several-folder route as
    // well, still on the repository with the traps.
    const ProjectFolder main{QUuid::createUuid(), QStringLiteral("main"), folder, {}, {}, {}};
    const ProjectFolder again{QUuid::createUuid(), QStringLiteral("again"), folder, {}, {}, {}};
    EXPECT_TRUE(inspectCombined(git, {main, again}, main.id).isRepository());
    EXPECT_TRUE(recentCommits(git, {folder, folder}, 5));
    EXPECT_TRUE(commitDates(git, {folder, folder}, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)));
    Q_UNUSED(first);

    // This must come before the sprung() calls below, which fill the same folder with markers on
    // purpose.
    EXPECT_EQ(QDir(markers.path()).entryList(QDir::Files), QStringList());

    // The traps are real: plain Git springs each of them.
    auto sprung = [&](const QStringList &arguments) {
        // Old markers go first, so the returned names belong to this one command.
        for (const QString &name : QDir(markers.path()).entryList(QDir::Files))
            QFile::remove(markers.filePath(name));
        repository.gitStatus(arguments);
        return QDir(markers.path()).entryList(QDir::Files);
    };
    // These options override the repository's configuration for a single run: they turn off the
    // fsmonitor hook and empty filter p's process command, leaving the traps of the .txt files to
    // be seen.
    const QStringList quiet{QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false"), QStringLiteral("-c"),
                            QStringLiteral("filter.p.process=")};
    EXPECT_TRUE(sprung({QStringLiteral("status")}).contains(QStringLiteral("fsmonitor")));
    EXPECT_TRUE(sprung({QStringLiteral("status")}).contains(QStringLiteral("process")));
    const QStringList diff = sprung(quiet + QStringList{QStringLiteral("diff")});
    // Git runs the clean filter to compare a.txt with the index, then hands the changed file to
    // the external diff program.
    EXPECT_TRUE(diff.contains(QStringLiteral("clean")) && diff.contains(QStringLiteral("external")))
        << qPrintable(diff.join(u' '));
    // An external diff replaces Git's own, and the text conversion belongs to Git's own;
    // --no-ext-diff is therefore needed to reach that trap.
    EXPECT_TRUE(sprung(quiet + QStringList{QStringLiteral("diff"), QStringLiteral("--no-ext-diff")})
                    .contains(QStringLiteral("textconv")));
}

// Commits whose texts are far longer than anything kept: a 50 MB subject, an author name of
// 100,000 characters and 3,000 long tag names on one commit. Every run that prints them is
// capped, and what is kept is what a whole read would have kept, or a message marked as cut.
TEST(HostileRepositoryTest, HugeCommitTextsAreReadUnderCapsAndKeptCut)
{
    TempGitRepository repository;
    const QString first = repository.commitAll(QStringLiteral("first"));
    QByteArray tags;
    // Zero-padded numbers keep the names equally long: "t", four digits, "-" and 180 times "x"
    // make 186 characters. Feeding all lines to one update-ref process avoids starting Git 3,000
    // times.
    for (int i = 0; i < 3000; ++i)
        tags += "create refs/tags/t" + QByteArray::number(i).rightJustified(4, '0') + '-' + QByteArray(180, 'x') + ' '
                + first.toLatin1() + '\n';
    TempDir scratch;
    const QString tagFile = scratch.write(QStringLiteral("tags"), tags);
    QProcess update;
    update.setProcessEnvironment(repository.environment());
    update.setWorkingDirectory(repository.path());
    update.setStandardInputFile(tagFile);
    update.start(QStringLiteral("/usr/bin/git"), {QStringLiteral("update-ref"), QStringLiteral("--stdin")});
    ASSERT_TRUE(update.waitForFinished(60000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().constData();
    const QString author = QString(100000, u'a');
    repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                    QStringLiteral("--author"), author + QStringLiteral(" <a@example.com>"), QStringLiteral("-m"),
                    QStringLiteral("long author")});
    const QString longAuthor = QString::fromUtf8(repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
    // Two-byte characters, so that every cap falls inside one of them.
    const QString messageFile =
        scratch.write(QStringLiteral("message"), QString(25 * 1000 * 1000, u'é').toUtf8() + "\n\nbody\n");
    // The message comes from a file because 50 MB is too long for a command line. 25 million
    // characters of two bytes each form the subject, and the blank line after them ends it.
    repository.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                    QStringLiteral("-F"), messageFile});
    const QString huge = QString::fromUtf8(repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();

    const auto runner = std::make_shared<RecordingRunner>();
    const GitInspector git(runner, QStringLiteral("/usr/bin/git"), 60);
    const QString folder = repository.path();

    const GitInspection inspection = git.inspect(folder);
    ASSERT_TRUE(inspection.isRepository());
    ASSERT_TRUE(inspection.snapshot()->lastCommit);
    // The snapshot keeps 200 characters of the subject, while the history below keeps 300 of the
    // same text.
    EXPECT_EQ(inspection.snapshot()->lastCommit->subject, QString(200, u'é'));

    const auto commits = git.recentCommits(folder, 10, true);
    ASSERT_TRUE(commits);
    ASSERT_EQ(commits->size(), 3);
    EXPECT_EQ(commits->at(0).hash, huge);
    EXPECT_EQ(commits->at(0).subject, QString(300, u'é'));
    EXPECT_EQ(commits->at(1).hash, longAuthor);
    EXPECT_EQ(commits->at(1).author, QString(100, u'a'));
    EXPECT_EQ(commits->at(1).parents, QStringList{first});
    EXPECT_EQ(commits->at(2).hash, first);
    // Of the 3,000 tags 20 are kept, and each name is cut from 186 to 100 characters: six for "t",
    // the digits and "-", then 94 times "x".
    ASSERT_EQ(commits->at(2).refs.size(), 20);
    for (const GitRef &ref : commits->at(2).refs) {
        EXPECT_EQ(ref.kind, GitRef::Kind::tag);
        EXPECT_TRUE(ref.name.startsWith(u't') && ref.name.endsWith(QString(94, u'x'))) << qPrintable(ref.name);
        EXPECT_EQ(ref.name.size(), 100);
    }

    const auto detail = git.commitDetail(folder, huge);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->message.endsWith(u'…'));
    // The limit counts bytes of UTF-8, and the closing ellipsis adds three of them on top.
    EXPECT_LE(detail->message.toUtf8().size(), GitInspector::messageLimit + 3);
    // Without a lower bound a nearly empty message would pass the other checks too.
    EXPECT_GT(detail->message.size(), 1000);
    // A cut through the middle of a two-byte character would decode to the replacement character,
    // so the broken rest has to be dropped before the ellipsis is added.
    EXPECT_FALSE(detail->message.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(detail->message.chopped(1), QString(detail->message.size() - 1, u'é'));

    // Every run that prints commit texts keeps at most a few megabytes.
    for (const RecordingRunner::Call &call : runner->calls()) {
        // Skips the five fixed leading arguments, as commands() does, so the search covers the
        // subcommand and its own options.
        const QStringList arguments = call.arguments.mid(5);
        if (!arguments.contains(QStringLiteral("log")) && !arguments.contains(QStringLiteral("show")))
            continue;
        if (arguments.contains(QStringLiteral("--name-status")))
            continue; // the file list, as long as the commit's own tree
        // The ASSERT guards the dereference on the next line: a run without a limit ends the test
        // here.
        ASSERT_TRUE(call.outputLimit) << qPrintable(arguments.join(u' '));
        EXPECT_LE(*call.outputLimit, 4 * 1024 * 1024) << qPrintable(arguments.join(u' '));
    }
}
