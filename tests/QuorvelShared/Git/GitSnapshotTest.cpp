/*
 * Checks how GitSnapshot::parse turns the NUL-separated output of git status, porcelain version 2,
 * into branch details, changed files and counts. The first tests build real repositories and feed
 * their status through the parser, so they also depend on what git prints. The later ones pass
 * hand-made records for broken or rare input and check labels and path decoding directly. Counts
 * and the file list are checked separately, because one file can count as both staged and
 * unstaged.
 */
#include "QuorvelShared/Git/GitSnapshot.h"

#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempGitRepository;

namespace {

// The array size includes the NUL the compiler adds, so one is taken off while a \0 written in the
// literal stays. Building from a plain char pointer would stop at the first record's end.
template<qsizetype size>
QByteArray bytes(const char (&text)[size])
{
    return QByteArray(text, size - 1);
}

QByteArray status(const TempGitRepository &repository)
{
    // With -z, paths arrive unquoted and records end in NUL, so tabs, quotes and non-ASCII names
    // need no unescaping.
    return repository.git({QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                           QStringLiteral("-z"), QStringLiteral("--untracked-files=normal")});
}

GitChangedFile tracked(const QString &path, char16_t index, char16_t workTree)
{
    return {path, GitChangedFile::Tracked{QChar(index), QChar(workTree)}};
}

} // namespace

TEST(GitSnapshotTest, ReadsEveryKindOfEntryFromRealStatus)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "one\n");
    repository.write(QStringLiteral("b.txt"), "two\n");
    repository.write(QStringLiteral("old name.txt"), "a file that moves\n");
    const QString head = repository.commitAll(QStringLiteral("first"));

    // The content is unchanged, so git pairs the two paths and reports a staged rename instead of
    // a deletion and an addition.
    repository.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new näme.txt")});
    repository.write(QStringLiteral("a.txt"), "one, staged\n");
    repository.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    // Writing again after the add makes the file differ from the index too, which gives M in both
    // columns.
    repository.write(QStringLiteral("a.txt"), "one, staged, then changed again\n");
    QFile::remove(repository.dir().filePath(QStringLiteral("b.txt")));
    repository.write(QStringLiteral("added.txt"), "new\n");
    repository.git({QStringLiteral("add"), QStringLiteral("added.txt")});
    repository.write(QStringLiteral("tab\there \"quoted\".txt"), "x\n");
    repository.write(QStringLiteral("ünïcode name.txt"), "x\n");

    const GitSnapshot snapshot = GitSnapshot::parse(status(repository));

    EXPECT_EQ(snapshot.branch, QStringLiteral("main"));
    EXPECT_EQ(snapshot.headCommit, head);
    EXPECT_EQ(snapshot.upstream, std::nullopt);
    EXPECT_EQ(snapshot.ahead, 0);
    EXPECT_EQ(snapshot.behind, 0);
    // Git prints tracked entries sorted by path and then the untracked ones, and the parser is
    // expected to keep that order.
    const QList<GitChangedFile> expected{
        tracked(QStringLiteral("a.txt"), u'M', u'M'),
        tracked(QStringLiteral("added.txt"), u'A', u'.'),
        tracked(QStringLiteral("b.txt"), u'.', u'D'),
        {QStringLiteral("new näme.txt"), GitChangedFile::Renamed{QChar(u'R'), QChar(u'.'), QStringLiteral("old name.txt")}},
        {QStringLiteral("tab\there \"quoted\".txt"), GitChangedFile::Untracked{}},
        {QStringLiteral("ünïcode name.txt"), GitChangedFile::Untracked{}},
    };
    EXPECT_EQ(snapshot.changedFiles, expected);
    EXPECT_EQ(snapshot.stagedCount, 3);   // MM, A., R.
    EXPECT_EQ(snapshot.unstagedCount, 2); // MM, .D
    EXPECT_EQ(snapshot.untrackedCount, 2);
    EXPECT_EQ(snapshot.conflictCount, 0);
    EXPECT_FALSE(snapshot.isClean());

    QStringList labels;
    for (const GitChangedFile &file : snapshot.changedFiles)
        labels << file.label();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Modified"), QStringLiteral("Added"), QStringLiteral("Deleted"),
                                   QStringLiteral("Renamed"), QStringLiteral("Untracked"),
                                   QStringLiteral("Untracked")}));
}

TEST(GitSnapshotTest, ReadsUpstreamConflictsDetachedAndUnbornHeads)
{
    TempGitRepository repository;
    EXPECT_EQ(GitSnapshot::parse(status(repository)).headCommit, std::nullopt) << "(initial) means no commit";
    EXPECT_EQ(GitSnapshot::parse(status(repository)).branch, QStringLiteral("main"));

    repository.write(QStringLiteral("f.txt"), "base\n");
    const QString base = repository.commitAll(QStringLiteral("base"));
    repository.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("/nowhere")});
    // Sets the remote-tracking branch by hand to the base commit, so an upstream exists without a
    // fetch; the remote's path is never contacted.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), base});
    repository.git({QStringLiteral("config"), QStringLiteral("branch.main.remote"), QStringLiteral("origin")});
    repository.git({QStringLiteral("config"), QStringLiteral("branch.main.merge"), QStringLiteral("refs/heads/main")});
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("other")});
    repository.write(QStringLiteral("f.txt"), "other\n");
    repository.commitAll(QStringLiteral("other"));
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repository.write(QStringLiteral("f.txt"), "main\n");
    repository.commitAll(QStringLiteral("main 1"));
    // The upstream stays at base, so these two commits on main give ahead 2 and behind 0.
    repository.commitAll(QStringLiteral("main 2"));
    // Both branches changed the same line of f.txt, so the merge stops with a conflict and a
    // non-zero exit status.
    EXPECT_NE(repository.gitStatus({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}), 0);

    GitSnapshot snapshot = GitSnapshot::parse(status(repository));
    EXPECT_EQ(snapshot.upstream, QStringLiteral("origin/main"));
    EXPECT_EQ(snapshot.ahead, 2);
    EXPECT_EQ(snapshot.behind, 0);
    EXPECT_EQ(snapshot.conflictCount, 1);
    // A conflicted file is counted as a conflict alone, not as staged or unstaged as well.
    EXPECT_EQ(snapshot.stagedCount, 0);
    EXPECT_EQ(snapshot.unstagedCount, 0);
    ASSERT_EQ(snapshot.changedFiles.size(), 1);
    EXPECT_EQ(snapshot.changedFiles[0], (GitChangedFile{QStringLiteral("f.txt"), GitChangedFile::Conflicted{}}));
    EXPECT_EQ(snapshot.changedFiles[0].label(), QStringLiteral("Conflict"));

    // The merge has to be ended first, because git refuses to switch while one is in progress.
    repository.git({QStringLiteral("merge"), QStringLiteral("--abort")});
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), base});
    snapshot = GitSnapshot::parse(status(repository));
    // A detached head has no branch name but still has its commit, the reverse of the unborn
    // branch above.
    EXPECT_EQ(snapshot.branch, std::nullopt);
    EXPECT_EQ(snapshot.headCommit, base);
    EXPECT_TRUE(snapshot.isClean());
}

TEST(GitSnapshotTest, SkipsWhatItCannotRead)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        int ahead, behind, staged, unstaged, untracked;
        QList<GitChangedFile> files;
    };
    // The length 44 is 43 characters plus the closing NUL. The record ends after the score R100,
    // where a path should follow.
    const QByteArray shortRename("2 R. N... 100644 100644 100644 abc def R100\0", 44);
    // The numbers are ahead, behind, staged, unstaged and untracked. In +1 -2 +4 the second plus
    // value replaces the first, so ahead is 4. The short rename adds nothing, yet the record after
    // it is consumed as its former path and u.txt is still read. A lone M counts as index M with a
    // work tree dot, and the path p q keeps its blank.
    const QList<Case> cases{
        {"empty", QByteArray(), 0, 0, 0, 0, 0, {}},
        {"unreadable ahead count", bytes("# branch.ab +x -2\0"), 0, 2, 0, 0, 0, {}},
        {"later part wins", bytes("# branch.ab +1 -2 +4\0"), 4, 2, 0, 0, 0, {}},
        {"rename as the last record",
         bytes("2 R. N... 100644 100644 100644 abc def R100 new.txt\0"), 0, 0, 1, 0, 0,
         {{QStringLiteral("new.txt"), GitChangedFile::Renamed{QChar(u'R'), QChar(u'.'), QString()}}}},
        {"short rename takes its former path along",
         shortRename + bytes("old.txt\0? u.txt\0"), 0, 0, 0, 0, 1,
         {{QStringLiteral("u.txt"), GitChangedFile::Untracked{}}}},
        {"short ordinary record", bytes("1 .M N... 100644\0"), 0, 0, 0, 0, 0, {}},
        {"ignored and unknown records", bytes("! build/\0x what\0"), 0, 0, 0, 0, 0, {}},
        {"one-letter status field", bytes("1 M N... 1 1 1 a b p q\0"), 0, 0, 1, 0, 0,
         {tracked(QStringLiteral("p q"), u'M', u'.')}},
    };
    for (const Case &c : cases) {
        const GitSnapshot snapshot = GitSnapshot::parse(c.bytes);
        EXPECT_EQ(snapshot.ahead, c.ahead) << c.name;
        EXPECT_EQ(snapshot.behind, c.behind) << c.name;
        EXPECT_EQ(snapshot.stagedCount, c.staged) << c.name;
        EXPECT_EQ(snapshot.unstagedCount, c.unstaged) << c.name;
        EXPECT_EQ(snapshot.untrackedCount, c.untracked) << c.name;
        EXPECT_EQ(snapshot.changedFiles, c.files) << c.name;
    }
}

TEST(GitSnapshotTest, LabelsFollowTheIndexLetterFirst)
{
    // The index letter decides unless it is a dot: M with D reads Modified, while a dot with D
    // falls through to the work tree and reads Deleted.
    const std::pair<GitChangedFile::Tracked, const char *> cases[] = {
        {{u'A', u'.'}, "Added"},        {{u'.', u'D'}, "Deleted"}, {{u'.', u'T'}, "Type changed"},
        {{u'M', u'D'}, "Modified"},     {{u'D', u'M'}, "Deleted"}, {{u'.', u'M'}, "Modified"},
    };
    for (const auto &[letters, label] : cases)
        EXPECT_EQ((GitChangedFile{QStringLiteral("x"), letters}.label()), QString::fromUtf8(label));
}

TEST(GitSnapshotTest, KeepsByteOrderMarksAndRepairsInvalidBytesInPaths)
{
    // The literal is split before the a, because a hex escape takes in every hex digit that
    // follows it. The first three bytes are a byte order mark, kept as U+FEFF; the lone FF is not
    // valid UTF-8 and becomes U+FFFD.
    const GitSnapshot snapshot = GitSnapshot::parse(bytes("? \xEF\xBB\xBF" "a\xFF.txt\0"));
    ASSERT_EQ(snapshot.changedFiles.size(), 1);
    EXPECT_EQ(snapshot.changedFiles[0].path, QStringLiteral("\uFEFFa\uFFFD.txt"));
}
