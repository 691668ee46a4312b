/*
 * Checks how raw Git output is turned into commits, refs and dates. Most cases build log text by
 * hand with `record`, so that a single field can be malformed at will; two others create a
 * temporary repository and parse what a real `git log` prints through `realLog`. Both helpers must
 * keep to one layout: hash, parents, decorations, author, commit time and subject, split by 0x1F
 * and ended by a NUL. If the format the parser expects changes, both have to change with it.
 */
#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitInspector.h"

#include "support/TempGitRepository.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::TempGitRepository;

namespace {

const QString hashA(40, u'a');
const QString hashB(40, u'b');
const QString hashC(40, u'c');

// Callers pass six fields in the order of the format string in `realLog`; passing fewer makes a
// broken record on purpose. The terminator is added as a char, so exactly one NUL byte follows the
// text, as `-z` would write it.
QByteArray record(const QStringList &fields)
{
    return fields.join(QChar(0x1F)).toUtf8() + '\0';
}

// `extra` goes in front of the closing `--`, so Git reads it as options or revisions and not as
// paths. `--date-order` lists no parent before its children and otherwise goes by commit time,
// which is what lets tests rely on the first and last commit. `--decorate=full` keeps prefixes
// such as refs/heads/, by which the kinds of ref differ.
QByteArray realLog(const TempGitRepository &repository, const QStringList &extra = {})
{
    return repository.git(QStringList{QStringLiteral("log"), QStringLiteral("-z"), QStringLiteral("--date-order"),
                                      QStringLiteral("--decorate=full"),
                                      QStringLiteral("--format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s")}
                          + extra + QStringList{QStringLiteral("--")});
}

} // namespace

TEST(GitCommitTest, ParsesRecordsAndDropsThoseThatDoNotRead)
{
    // Both texts are longer than what a commit keeps: the subject is cut to 300 characters and the
    // author to 100.
    const QString longSubject(500, u's');
    const QString longAuthor(150, u'n');
    QByteArray log;
    log += record({hashA, hashB + QStringLiteral(" ") + hashC, QString(), QStringLiteral("Ann"), QStringLiteral("100"),
                   QStringLiteral("merge")});
    // From here on, five records each break one rule: a hash of 39 digits, upper-case digits, a
    // time that is no number, a parent that is no hash, and a missing subject. Each must vanish
    // without taking its neighbours along, so two of the seven survive.
    log += record({hashA.left(39), QString(), QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("short hash")});
    log += record({hashA.toUpper(), QString(), QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("upper")});
    log += record({hashB, QString(), QString(), QStringLiteral("x"), QStringLiteral("soon"), QStringLiteral("bad time")});
    log += record({hashB, QStringLiteral("123"), QString(), QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("bad parent")});
    // Five fields only; the time is the last one and no separator follows it.
    log += record({hashB, QString(), QString(), QStringLiteral("x"), QStringLiteral("1")});
    // The newline ahead of the hash must be skipped, or this record would be dropped for a bad
    // hash. Its extra separator belongs to the subject, but lies beyond the cut at 300 characters.
    log += "\n" + record({hashC, QString(), QString(), longAuthor, QStringLiteral("200"),
                          longSubject + QChar(0x1F) + QStringLiteral("rest")});
    // A second NUL in a row forms an empty record, which adds no commit.
    log += '\0';

    const QList<GitCommit> commits = GitCommit::parse(log);
    // Stops the test here when the count is wrong, since the indexing below would otherwise run
    // past the end of the list.
    ASSERT_EQ(commits.size(), 2);
    EXPECT_EQ(commits[0].hash, hashA);
    EXPECT_EQ(commits[0].parents, (QStringList{hashB, hashC}));
    EXPECT_TRUE(commits[0].isMerge());
    EXPECT_EQ(commits[0].date, QDateTime::fromSecsSinceEpoch(100, Qt::UTC));
    EXPECT_EQ(commits[0].shortHash(), QStringLiteral("aaaaaaa"));
    EXPECT_EQ(commits[1].hash, hashC);
    EXPECT_TRUE(commits[1].parents.isEmpty());
    EXPECT_FALSE(commits[1].isMerge());
    EXPECT_EQ(commits[1].author, longAuthor.left(100));
    EXPECT_EQ(commits[1].subject, longSubject.left(300));

    // A separator inside the subject stays in the subject.
    const QList<GitCommit> separated =
        GitCommit::parse(record({hashA, QString(), QString(), QStringLiteral("a"), QStringLiteral("1"),
                                 QStringLiteral("x") + QChar(0x1F) + QStringLiteral("y")}));
    ASSERT_EQ(separated.size(), 1);
    EXPECT_EQ(separated[0].subject, QStringLiteral("x") + QChar(0x1F) + QStringLiteral("y"));
}

// The case of two NUL bytes gives its length explicitly, because a QByteArray built from a plain
// char pointer ends at the first NUL.
TEST(GitCommitTest, EmptyOutputGivesNoCommits)
{
    // A null array has no data pointer at all; an empty one and stray separators give no record either.
    for (const QByteArray &log : {QByteArray(), QByteArray(""), QByteArray("\0\0", 2), QByteArray("\n")})
        EXPECT_TRUE(GitCommit::parse(log).isEmpty()) << log.size();
}

TEST(GitCommitTest, TextsAlikeInTheirStartStayApart)
{
    // Texts that recur are made once and shared; alike ones must not be mistaken for each other.
    const QString one = QStringLiteral("abcdef01") + QString(32, u'1');
    // Both hashes have 40 digits and share the first eight, so neither length nor beginning tells
    // them apart. The authors Ann and Anna do the same for a text that is the whole start of
    // another.
    const QString two = QStringLiteral("abcdef01") + QString(32, u'2');
    // `one` occurs as a commit, as a parent and as a commit again, so a wrongly shared text would
    // show up in several fields. The second record even names its own hash as a parent: parsing
    // checks the form of hashes, not the shape of the history.
    const QByteArray log = record({one, two, QString(), QStringLiteral("Ann"), QStringLiteral("3"), QStringLiteral("a")})
        + record({two, one + u' ' + two, QString(), QStringLiteral("Anna"), QStringLiteral("2"), QStringLiteral("b")})
        + record({one, QString(), QString(), QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("c")});
    const QList<GitCommit> commits = GitCommit::parse(log);
    ASSERT_EQ(commits.size(), 3);
    EXPECT_EQ(commits[0].hash, one);
    EXPECT_EQ(commits[0].parents, QStringList{two});
    EXPECT_EQ(commits[1].hash, two);
    EXPECT_EQ(commits[1].parents, (QStringList{one, two}));
    EXPECT_EQ(commits[1].author, QStringLiteral("Anna"));
    EXPECT_EQ(commits[2].hash, one);
    EXPECT_EQ(commits[2].author, QStringLiteral("Ann"));
}

// SHA-1 names have 40 hex digits and SHA-256 names 64. The refused ones are a digit short or long,
// or have the right length with a letter that is upper case or beyond f.
TEST(GitCommitTest, IsValidHashTakesFortyOrSixtyFourLowerCaseDigits)
{
    EXPECT_TRUE(GitCommit::isValidHash(QString(40, u'0')));
    EXPECT_TRUE(GitCommit::isValidHash(QString(64, u'f')));
    EXPECT_FALSE(GitCommit::isValidHash(QString(39, u'0')));
    EXPECT_FALSE(GitCommit::isValidHash(QString(41, u'0')));
    EXPECT_FALSE(GitCommit::isValidHash(QString(40, u'F')));
    EXPECT_FALSE(GitCommit::isValidHash(QString(40, u'g')));
    EXPECT_FALSE(GitCommit::isValidHash(QString()));
}

TEST(GitCommitTest, RefsFromDecorations)
{
    // The branch after the arrow is the checked-out one and gets the kind `head` instead of
    // `branch`. The remote's own HEAD gives no entry.
    EXPECT_EQ(GitRef::parse(QStringLiteral("HEAD -> refs/heads/main, tag: refs/tags/1.0, refs/remotes/origin/main, "
                                           "refs/remotes/origin/HEAD")),
              (QList<GitRef>{{QStringLiteral("main"), GitRef::Kind::head},
                             {QStringLiteral("1.0"), GitRef::Kind::tag},
                             {QStringLiteral("origin/main"), GitRef::Kind::remoteBranch}}));
    // HEAD without an arrow means that no branch is checked out, so it becomes an entry itself;
    // the stash ref is left out.
    EXPECT_EQ(GitRef::parse(QStringLiteral("HEAD, refs/stash, refs/heads/dev")),
              (QList<GitRef>{{QStringLiteral("HEAD"), GitRef::Kind::detachedHead},
                             {QStringLiteral("dev"), GitRef::Kind::branch}}));
    EXPECT_TRUE(GitRef::parse(QString()).isEmpty());

    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("refs/heads/b%1").arg(i);
    // Of 25 refs the first 20 are kept, b0 to b19, in their given order.
    const QList<GitRef> refs = GitRef::parse(many.join(QStringLiteral(", ")));
    ASSERT_EQ(refs.size(), 20);
    EXPECT_EQ(refs.last().name, QStringLiteral("b19"));
    // `value(0)` yields a default ref for an empty list, so a failed parse shows as a mismatch and
    // not as an access out of range.
    EXPECT_EQ(GitRef::parse(QStringLiteral("refs/heads/") + QString(150, u'x')).value(0).name, QString(100, u'x'));
}

TEST(GitCommitTest, ParsesRealLogWithBranchesTagsRemotesAndDetachedHead)
{
    TempGitRepository repository;
    repository.write(QStringLiteral("a.txt"), "a\n");
    // Fixed times, 100 seconds apart, settle the order of the commits whatever the speed of the
    // test.
    const QString first = repository.commitAll(QStringLiteral("first"), 1700000000);
    repository.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    repository.write(QStringLiteral("b.txt"), "b\n");
    const QString feature = repository.commitAll(QStringLiteral("feature: ünïcode subject"), 1700000100);
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repository.write(QStringLiteral("c.txt"), "c\n");
    repository.commitAll(QStringLiteral("on main"), 1700000200);
    repository.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
                    QStringLiteral("merge feature"), QStringLiteral("feature")});
    // The merge was made by a plain Git command, so its hash has to be asked for; the output ends
    // in a newline.
    const QString merge = QString::fromUtf8(repository.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")})).trimmed();
    // Writing the ref directly gives a remote branch without needing a remote or a fetch.
    repository.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), first});
    // With HEAD detached here, main must read as an ordinary branch, and this commit carries both
    // HEAD and feature.
    repository.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), feature});

    // Without `--all` the log would start at the detached HEAD and miss the merge and the commit
    // on main.
    const QList<GitCommit> commits = GitCommit::parse(realLog(repository, {QStringLiteral("--all")}));
    ASSERT_EQ(commits.size(), 4);
    EXPECT_EQ(commits[0].hash, merge);
    EXPECT_TRUE(commits[0].isMerge());
    EXPECT_EQ(commits[0].refs, (QList<GitRef>{{QStringLiteral("main"), GitRef::Kind::branch}}));
    const GitCommit &detached = *std::find_if(commits.begin(), commits.end(),
                                              [&](const GitCommit &c) { return c.hash == feature; });
    EXPECT_EQ(detached.refs, (QList<GitRef>{{QStringLiteral("HEAD"), GitRef::Kind::detachedHead},
                                            {QStringLiteral("feature"), GitRef::Kind::branch}}));
    EXPECT_EQ(detached.subject, QStringLiteral("feature: ünïcode subject"));
    EXPECT_EQ(detached.author, QStringLiteral("Ada Tester"));
    EXPECT_EQ(detached.date, QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC));
    EXPECT_EQ(commits.last().hash, first);
    EXPECT_EQ(commits.last().refs, (QList<GitRef>{{QStringLiteral("v1.0"), GitRef::Kind::tag},
                                                  {QStringLiteral("origin/main"), GitRef::Kind::remoteBranch}}));
}

TEST(GitCommitTest, ParsesSha256Repository)
{
    TempGitRepository repository({QStringLiteral("--object-format=sha256")});
    repository.write(QStringLiteral("a.txt"), "a\n");
    const QString first = repository.commitAll(QStringLiteral("first"));
    const QString second = repository.commitAll(QStringLiteral("second"));

    const QList<GitCommit> commits = GitCommit::parse(realLog(repository));
    ASSERT_EQ(commits.size(), 2);
    EXPECT_EQ(commits[0].hash, second);
    EXPECT_EQ(commits[0].hash.size(), 64);
    EXPECT_EQ(commits[0].parents, QStringList{first});
    // The short form has seven digits for the longer hashes too.
    EXPECT_EQ(commits[0].shortHash().size(), 7);
    EXPECT_EQ(commits[0].refs, (QList<GitRef>{{QStringLiteral("main"), GitRef::Kind::head}}));
}

TEST(GitCommitTest, ParsesTimestampLines)
{
    // Blank lines are passed over and spaces or tabs around a number are trimmed. Words, hex
    // notation and `inf` are dropped, and the last line counts although no newline ends it.
    const QList<QDateTime> dates = GitInspector::parse(QByteArray("100\n\n \t200 \nnope\n0x10\ninf\n300"));
    EXPECT_EQ(dates, (QList<QDateTime>{QDateTime::fromSecsSinceEpoch(100, Qt::UTC),
                                       QDateTime::fromSecsSinceEpoch(200, Qt::UTC),
                                       QDateTime::fromSecsSinceEpoch(300, Qt::UTC)}));
}
