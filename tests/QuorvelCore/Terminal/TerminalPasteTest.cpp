/*
 * Checks the text that is typed into a shell for pasted paths and dictated speech, and the folder
 * that keeps pasted pictures. Escaping is tested from two sides: exact strings for each dialect,
 * and real shells that must split the pasted line back into the same paths. The picture tests pass
 * in a fixed `now` and set file ages by hand, so age limits and time-stamped names do not depend
 * on the clock.
 */
#include "QuorvelCore/Terminal/TerminalPaste.h"

#include "support/EnvironmentGuard.h"
#include "support/QStringPrinter.h"
#include "support/ShellEcho.h"
#include "support/TempDir.h"
#include "support/TimeZoneGuard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using Dialect = LoginShell::Dialect;

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The words a shell makes of a command line, each as printf '%s\0' prints it.
QStringList wordsBy(const QString &shell, const QString &line)
{
    QProcess process;
    // The line goes in unquoted, so the shell itself does the splitting and unescaping under test.
    // printf repeats its format for every argument, which gives one zero-terminated piece per
    // word.
    process.start(shell, {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + line});
    // A shell that is missing, hangs or fails yields one made-up word with its error text, which
    // then shows in the caller's comparison.
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {QStringLiteral("<failed: ") + shell + QString::fromUtf8(process.readAllStandardError()) + ">"};
    QList<QByteArray> pieces = process.readAllStandardOutput().split('\0');
    // The zero byte ends each word, so the split leaves an empty piece after the last: "a\0b\0"
    // gives "a", "b" and "".
    pieces.removeLast();
    QStringList words;
    for (const QByteArray &piece : pieces)
        words << QString::fromUtf8(piece);
    return words;
}

void setModificationTime(const QString &path, qint64 secondsSinceEpoch)
{
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    // Without AT_SYMLINK_NOFOLLOW the time of the link's target would be set instead of the link's
    // own. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

TEST(TerminalPaste, EscapedPathForms)
{
    struct Case {
        QString path;
        QString escaped;
    };
    const Case cases[] = {
        {"/tmp/plain-file_1.txt", "/tmp/plain-file_1.txt"},
        {"/a b/(x).txt", "/a\\ b/\\(x\\).txt"},
        {"/it's", "/it\\'s"},
        {"%+:@", "%+:@"},
        {u(u"/caf\u00E9/\U0001F600"), u(u"/caf\u00E9/\U0001F600")},
        {"", ""},
        // A special character followed by a combining mark or a variation selector is
        // still escaped: per scalar, not per character.
        {u(u"/k/*\uFE0F\u20E3"), u(u"/k/\\*\uFE0F\u20E3")},
        {u(u"/r/>\u0301x"), u(u"/r/\\>\u0301x")},
        // Control characters switch to the ANSI-C form.
        {"/tmp/a\nb", "$'/tmp/a\\x0Ab'"},
        {"/a b\tc", "$'/a b\\x09c'"},
        {"/it's\x1b", "$'/it\\'s\\x1B'"},
        {u(u"/n\u0085\\"), "$'/n\\xC2\\x85\\\\'"},
        {"/d\x7f", "$'/d\\x7F'"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalPaste::escapedPath(c.path), c.escaped) << c.path.toStdString();

    EXPECT_EQ(TerminalPaste::escapedPath("/a\nb", Dialect::fish), "/a\\x0Ab");
    EXPECT_EQ(TerminalPaste::escapedPath(u(u"/a \u0085b"), Dialect::fish), "/a\\ \\u0085b");
    EXPECT_EQ(TerminalPaste::escapedPath("/a\nb", Dialect::plain), std::nullopt);
    EXPECT_EQ(TerminalPaste::escapedPath("/a b", Dialect::plain), "/a\\ b");

    // Each path is followed by a space, so whatever is typed next starts a new word. One path that
    // cannot be escaped refuses the whole list.
    EXPECT_EQ(TerminalPaste::textForFiles({}), "");
    EXPECT_EQ(TerminalPaste::textForFiles({"/a"}), "/a ");
    EXPECT_EQ(TerminalPaste::textForFiles({"/a b", "/c"}), "/a\\ b /c ");
    EXPECT_EQ(TerminalPaste::textForFiles({"/ok", "/a\nb"}, Dialect::plain), std::nullopt);
}

// Each shell reads the pasted text back as the original paths, one argument each.
TEST(TerminalPaste, RealShellsReadPastedPathsBack)
{
    // The newline, the U+0085 with U+009B and the ESC with a tab are the three paths that dash's
    // count leaves out, 11 - 3 = 8. The path with $(touch ...) would create the file looked for at
    // the end if a shell ran it.
    const QStringList hostile = {
        "/tmp/a b/c'd\"e",
        "/x/\\back\\slash\\",
        "/semi;colon&amp|pipe",
        "/sub/$(touch /tmp/quorvel-pwned)`id`",
        "/glob/*?[a]{b,c}~!#^=<>,",
        u(u"/keycap/*\uFE0F\u20E3"),
        u(u"/mark/>\u0301"),
        "/line\nfeed",
        u(u"/c1/\u0085\u009B"),
        "/esc\x1b[31m/tab\t",
        u(u"/caf\u00E9 \U0001F600"),
    };
    struct Shell {
        QString path;
        Dialect dialect;
    };
    const Shell shells[] = {{"/bin/bash", Dialect::ansiC}, {"/usr/bin/zsh", Dialect::ansiC},
                            {"/usr/bin/fish", Dialect::fish}, {"/bin/dash", Dialect::plain}};
    for (const Shell &shell : shells) {
        QStringList typable;
        for (const QString &path : hostile) {
            // Refused paths are left out beforehand, because a single one would make textForFiles
            // return nullopt for all.
            if (TerminalPaste::escapedPath(path, shell.dialect))
                typable << path;
        }
        const auto text = TerminalPaste::textForFiles(typable, shell.dialect);
        ASSERT_TRUE(text);
        EXPECT_EQ(wordsBy(shell.path, *text), typable) << shell.path.toStdString();
        if (shell.dialect != Dialect::plain)
            EXPECT_EQ(typable, hostile) << "every path can be typed in " << shell.path.toStdString();
        else
            EXPECT_EQ(typable.size(), hostile.size() - 3) << "paths with control characters are refused in dash";
    }
    EXPECT_FALSE(QFile::exists("/tmp/quorvel-pwned"));
}

TEST(TerminalPaste, DictatedTextIsOneCleanLine)
{
    struct Case {
        QString text, clean;
    };
    // Runs of blanks and line breaks shrink to one space and the ends are trimmed. U+200D and
    // U+FEFF also turn into spaces, while the no-break space U+00A0 stays as it is.
    const Case cases[] = {
        {"First sentence.\n\nSecond one.", "First sentence. Second one."},
        {" \n\r\n \t", ""},
        {u(u"a\u200Db\uFEFFc\u2028d\u2029e\u0085f"), "a b c d e f"},
        {u(u"keep\u00A0no-break"), u(u"keep\u00A0no-break")},
        {"  many   spaces  ", "many spaces"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalPaste::dictatedText(c.text), c.clean);
}

TEST(TerminalPaste, OldPicturesGoAfterSevenDays)
{
    TempDir dir;
    const qint64 now = 1'800'000'000;
    struct Case {
        const char *name;
        qint64 age;
        bool stays;
    };
    // Seven days are 7 * 86400 = 604800 seconds: that age still stays, one second more goes. The
    // last two are far older but stay, since their suffix is not a lower-case .png.
    const Case cases[] = {
        {"exactly.png", 604800, true},
        {"older.png", 604801, false},
        {"new.png", 10, true},
        {"upper.PNG", 9999999, true},
        {"photo.jpg", 9999999, true},
    };
    for (const Case &c : cases)
        setModificationTime(dir.write(c.name, "x"), now - c.age);
    // A folder and a link under a picture's name are never deleted.
    dir.mkdir("folder.png");
    setModificationTime(dir.filePath("folder.png"), now - 9999999);
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(dir.filePath("link.png")).constData()), 0);
    setModificationTime(dir.filePath("link.png"), now - 9999999);

    TerminalPaste::deleteOldPastedImages(dir.path(), QDateTime::fromSecsSinceEpoch(now));
    for (const Case &c : cases)
        EXPECT_EQ(QFile::exists(dir.filePath(c.name)), c.stays) << c.name;
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.png")).isDir());
    // QFile::exists would follow the link and answer for its target, so the link itself is asked
    // about.
    EXPECT_TRUE(QFileInfo(dir.filePath("link.png")).isSymLink());
    // A folder that does not exist must be tolerated; the call only has to return.
    TerminalPaste::deleteOldPastedImages(dir.filePath("missing"), QDateTime::fromSecsSinceEpoch(now));
}

TEST(TerminalPaste, SavedPicturesGetFreeNamesAndPrivateModes)
{
    // Berlin is at UTC+1 in March's first weeks, so 08:05:07Z becomes the local 090507 in the
    // names below.
    TimeZoneGuard zone("Europe/Berlin");
    TempDir dir;
    const QString folder = dir.filePath("deep/Quorvel-Pasted-Images");
    const QDateTime now = QDateTime::fromString("2026-03-04T08:05:07Z", Qt::ISODate);
    // One second past the limit. The test does not call deleteOldPastedImages, so the file can
    // only go as part of saving.
    setModificationTime(dir.write("deep/Quorvel-Pasted-Images/stale.png", "old"), now.toSecsSinceEpoch() - 604801);

    QStringList names;
    for (int i = 0; i < 3; ++i) {
        // `now` is the same in each round, so the names collide and the second and third pictures
        // get -2 and -3.
        const auto saved = TerminalPaste::savePastedImage("png" + QByteArray::number(i), folder, now);
        ASSERT_TRUE(saved) << saved.error().toStdString();
        names << QFileInfo(*saved).fileName();
        struct stat status {};
        ::stat(QFile::encodeName(*saved).constData(), &status);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(names, (QStringList{"Pasted-Image-2026-03-04-090507.png", "Pasted-Image-2026-03-04-090507-2.png",
                                  "Pasted-Image-2026-03-04-090507-3.png"}));
    EXPECT_EQ(dir.read("deep/Quorvel-Pasted-Images/" + names[1]), "png1");
    EXPECT_FALSE(QFile::exists(folder + "/stale.png"));

    // A link planted under the next name is neither followed nor replaced.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath("target")).constData(),
                        QFile::encodeName(folder + "/Pasted-Image-2026-03-04-090507-4.png").constData()), 0);
    // The link's target does not exist, so a check that follows links would take -4 for a free
    // name. It has to count as taken, which leads to -5.
    const auto next = TerminalPaste::savePastedImage("png", folder, now);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->endsWith("-5.png"));
    EXPECT_FALSE(QFile::exists(dir.filePath("target")));

    dir.write("file", "x");
    // A folder cannot be made below a regular file, and the failure must come back as a result
    // without a value.
    EXPECT_FALSE(TerminalPaste::savePastedImage("png", dir.filePath("file/sub"), now));
}

TEST(TerminalPaste, ImagesFolderIsPrivateCache)
{
    TempDir dir;
    EnvironmentGuard environment("XDG_CACHE_HOME", dir.path());
    const auto folder = TerminalPaste::imagesFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, dir.filePath("Quorvel-Pasted-Images"));
}
