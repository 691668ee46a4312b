#include "Quorvel/Code/FileContentController.h"


#include "../App/AppStateFixture.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::ManualDebounceTimer;
using quorvel::test::TempDir;
using quorvel::test::waitUntil;

namespace {

// Gives the file a modification time of its own, so that each outside write is a new
// version however quickly the test writes.
void setFilePaneModified(const QString &path, qint64 seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << qPrintable(path);
}

// A project folder, the state whose drafts the pane keeps, and the pane with a check timer
// the test runs out by hand.
struct FilePane {
    AppStateFixture app;
    AppState &state = app.make();
    TempDir project;
    ManualDebounceTimer *timer = nullptr;
    std::unique_ptr<FileContentController> pane;
    qint64 clock = 1'700'000'000;

    FilePane()
    {
        auto checkTimer = std::make_unique<ManualDebounceTimer>();
        timer = checkTimer.get();
        pane = std::make_unique<FileContentController>(state, project.path(), std::move(checkTimer));
    }

    // Writes the file as another program would, with a newer modification time.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = project.write(name, bytes);
        setFilePaneModified(path, ++clock);
        return path;
    }

    // Shows the file and waits for its load.
    bool show(const QString &path)
    {
        pane->setFile(path);
        return settle();
    }

    // Waits until no load runs and the content is there.
    bool settle()
    {
        return waitUntil([this] { return !pane->isLoading() && pane->content().has_value(); });
    }

    // Runs the 2-second check out now and waits for it, and for the reload it starts.
    bool check()
    {
        const int starts = timer->starts();
        timer->fire();
        return waitUntil([&] { return timer->starts() > starts; }) && settle();
    }

    void type(const QString &text) { pane->edited(text, *pane->file()); }

    QString diskText() const { return pane->diskText().value_or(QStringLiteral("<none>")); }
};

TEST(FileContentController, LineCountsAndRelativePaths)
{
    const struct {
        const char *text;
        int lines;
    } lineCases[] = {
        {"", 1}, {"one", 1}, {"one\n", 2}, {"one\ntwo", 2}, {"a\r\nb\r\n", 3}, {"a\rb", 1}, {"\n\n\n", 4},
    };
    for (const auto &c : lineCases)
        EXPECT_EQ(FileContentController::lines(QString::fromUtf8(c.text)), c.lines) << c.text;
    EXPECT_EQ(FileContentController::lineCountText(1), "1 line");
    EXPECT_EQ(FileContentController::lineCountText(0), "0 lines");
    EXPECT_EQ(FileContentController::lineCountText(12000), "12000 lines");

    const struct {
        const char *root;
        const char *path;
        const char *shown;
    } pathCases[] = {
        {"/home/me/app", "/home/me/app/src/main.cpp", "src/main.cpp"},
        {"/home/me/app/", "/home/me/app/README.md", "README.md"},
        {"/home/me/app", "/home/me/app/./src/../lib/x.h", "lib/x.h"},
        {"/home/me/app", "/home/me/application/x.h", "x.h"},
        {"/home/me/app", "/elsewhere/notes.txt", "notes.txt"},
        {"/home/me/app/../app", "/home/me/app/a/b", "a/b"},
    };
    for (const auto &c : pathCases)
        EXPECT_EQ(FileContentController::relativePath(c.root, c.path), c.shown) << c.path;
}


TEST(FileContentController, ShowsEachKindOfFile)
{
    FilePane f;
    QByteArray large(2'000'001, 'a');
    QByteArray nulInLarge = large;
    nulInLarge[100] = '\0';
    const QString script = f.write("run.sh", "#!/bin/sh\necho hi\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(f.project.filePath("link.txt")).constData()), 0);
    ASSERT_EQ(::symlink("../elsewhere/x.png", QFile::encodeName(f.project.filePath("picture.png")).constData()), 0);

    using C = ProjectFileContent;
    const struct {
        const char *name;
        QByteArray bytes; // none: made above
        ProjectFileContent content;
        int lines;
        bool opensSafely;
    } cases[] = {
        {"notes.txt", "one\ntwo\n", {C::Text{"one\ntwo\n"}}, 3, true},
        {"empty.txt", "", {C::Text{""}}, 1, true},
        {"latin1.txt", "caf\xe9\n", {C::ReadOnlyText{QStringLiteral("caf\uFFFD\n")}}, 1, true},
        {"large.txt", large, {C::TooLarge{2'000'001}}, 1, true},
        {"nul.bin", nulInLarge, {C::Binary{}}, 1, false},
        {"small.png", "not a picture at all", {C::Binary{}}, 1, true},
        {"run.sh", {}, {C::Text{"#!/bin/sh\necho hi\n"}}, 3, false},
        {"link.txt", {}, {C::SymbolicLink{"notes.txt"}}, 1, false},
        {"picture.png", {}, {C::SymbolicLink{"../elsewhere/x.png"}}, 1, false},
    };
    for (const auto &c : cases) {
        const QString path = f.project.filePath(c.name);
        if (!c.bytes.isNull())
            f.write(c.name, c.bytes);
        ASSERT_TRUE(f.show(path)) << c.name;
        EXPECT_EQ(f.pane->content(), c.content) << c.name;
        EXPECT_EQ(f.pane->isEditableText(), std::holds_alternative<C::Text>(c.content.value)) << c.name;
        EXPECT_EQ(f.pane->lineCount(), c.lines) << c.name;
        EXPECT_EQ(f.pane->opensSafely(), c.opensSafely) << c.name;
        EXPECT_EQ(f.pane->currentVersion(), ProjectFiles::version(path)) << c.name;
        EXPECT_FALSE(f.pane->showsChangedOnDiskBar()) << c.name;
    }
    f.pane->setFile(std::nullopt);
    EXPECT_FALSE(f.pane->content()) << "nothing chosen shows nothing";
}

TEST(FileContentController, OutsideWritesReloadSilentlyWithoutADraft)
{
    FilePane f;
    const QString path = f.write("a.txt", "first\n");
    ASSERT_TRUE(f.show(path));
    EXPECT_EQ(f.timer->delay(), FileContentController::checkInterval);
    QSignalSpy replaced(f.pane.get(), &FileContentController::textReplaced);

    ASSERT_TRUE(f.check());
    EXPECT_EQ(replaced.count(), 0) << "an unchanged file is not read again";

    f.write("a.txt", "second\nline\n");
    ASSERT_TRUE(f.check());
    EXPECT_EQ(f.diskText(), "second\nline\n");
    EXPECT_EQ(f.pane->lineCount(), 3);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());

    // A deleted file keeps its last text without a bar, and loads again once it is back.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.pane->isGone());
    EXPECT_EQ(f.pane->shownText(), "second\nline\n");
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());
    f.write("a.txt", "third\n");
    ASSERT_TRUE(f.check());
    EXPECT_FALSE(f.pane->isGone());
    EXPECT_EQ(f.diskText(), "third\n");
}

TEST(FileContentController, AnOutsideWriteUnderADraftShowsTheBar)
{
    FilePane f;
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    const auto opened = f.pane->diskVersion();

    f.type("base\nmine\n");
    EXPECT_EQ(f.pane->draft(), (CodeDraft{"base\nmine\n", opened, f.project.path()}));
    f.type("base\nmine!\n");
    EXPECT_EQ(f.pane->draft()->openedVersion, opened) << "the draft keeps the version it started from";
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());

    f.write("a.txt", "theirs\n");
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
    EXPECT_FALSE(f.pane->isGone());
    EXPECT_EQ(f.diskText(), "base\n") << "a draft's file is not reloaded";
    EXPECT_EQ(f.pane->shownText(), "base\nmine!\n");

    // Gone, and back with a new version.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
    EXPECT_TRUE(f.pane->isGone());
    f.write("a.txt", "theirs again\n");
    ASSERT_TRUE(f.check());
    EXPECT_FALSE(f.pane->isGone());

    // Use Disk Version.
    QSignalSpy replaced(f.pane.get(), &FileContentController::textReplaced);
    f.pane->revert();
    EXPECT_FALSE(f.pane->draft());
    EXPECT_GE(replaced.count(), 1) << "the editor shows the disk text at once";
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.pane->shownText(), "theirs again\n");
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());
    EXPECT_TRUE(f.state.codeDrafts().isEmpty());
}

TEST(FileContentController, KeepMineKeepsWhatWasTypedDuringTheReload)
{
    FilePane f;
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    f.type("mine\n");
    f.write("a.txt", "theirs\n");
    ASSERT_TRUE(f.check());
    ASSERT_TRUE(f.pane->showsChangedOnDiskBar());

    f.pane->keepMine();
    ASSERT_TRUE(f.pane->isLoading());
    f.type("mine, and more\n"); // while the file loads
    ASSERT_TRUE(f.settle());

    ASSERT_TRUE(f.pane->draft());
    EXPECT_EQ(f.pane->draft()->text, "mine, and more\n");
    EXPECT_EQ(f.pane->draft()->openedVersion, ProjectFiles::version(path));
    EXPECT_EQ(f.diskText(), "theirs\n");
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());

    // Saving now replaces their version without asking.
    f.pane->save(false);
    EXPECT_FALSE(f.pane->asksToOverwrite());
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);
    EXPECT_EQ(f.project.read("a.txt"), "mine, and more\n");
}

TEST(FileContentController, KeepMineDropsADraftThatIsNowOnDisk)
{
    FilePane f;
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    f.type("same\n");
    f.write("a.txt", "same\n");
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar()) << "the bar shows even when they wrote the draft's text";
    f.pane->keepMine();
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(f.pane->shownText(), "same\n");
}

TEST(FileContentController, TypingBackToTheDiskTextDropsTheDraftAtThePause)
{
    FilePane f;
    const QString path = f.write("a.txt", "abc");
    ASSERT_TRUE(f.show(path));
    f.type("abcd");
    f.pane->paused("abcd", path);
    EXPECT_TRUE(f.pane->draft());
    f.type("abc\n");
    f.pane->paused("abc\n", path);
    EXPECT_EQ(f.pane->lineCount(), 2);
    EXPECT_EQ(f.pane->previewText(), "abc\n");
    f.type("abc");
    EXPECT_TRUE(f.pane->draft()) << "only the pause drops it";
    f.pane->paused("abc", path);
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(f.pane->lineCount(), 1);
}

TEST(FileContentController, DiscardChangesOfADeletedFile)
{
    FilePane f;
    const QString path = f.write("a.txt", "kept\n");
    ASSERT_TRUE(f.show(path));
    f.type("lost\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    ASSERT_TRUE(f.pane->showsChangedOnDiskBar() && f.pane->isGone());

    f.pane->save(false);
    EXPECT_EQ(f.pane->saveProblem(), "This file was deleted or moved.");
    EXPECT_TRUE(f.pane->draft()) << "a failed save keeps the draft";
    f.pane->dismissSaveProblem();
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);

    f.pane->discardChanges();
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(f.pane->shownText(), "kept\n");
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());
}

TEST(FileContentController, ASaveConflictAsksThenOverwrites)
{
    FilePane f;
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    f.type("mine\n");
    f.write("a.txt", "theirs\n"); // not seen by a check yet

    f.pane->save(false);
    EXPECT_TRUE(f.pane->asksToOverwrite());
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);
    EXPECT_EQ(f.project.read("a.txt"), "theirs\n");
    EXPECT_TRUE(f.pane->draft());
    f.pane->dismissOverwrite(); // Cancel
    EXPECT_FALSE(f.pane->asksToOverwrite());
    EXPECT_TRUE(f.pane->draft());

    QSignalSpy replaced(f.pane.get(), &FileContentController::textReplaced);
    f.pane->save(true);
    EXPECT_EQ(f.project.read("a.txt"), "mine\n");
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(replaced.count(), 0) << "the editor keeps its text and its undo history";
    EXPECT_EQ(f.diskText(), "mine\n");
    EXPECT_EQ(f.pane->diskVersion(), ProjectFiles::version(path));
    EXPECT_EQ(f.pane->currentVersion(), f.pane->diskVersion());

    ASSERT_TRUE(f.check());
    EXPECT_EQ(replaced.count(), 0) << "the check finds the saved version";
}

TEST(FileContentController, AnotherFileDropsTheReloadOfTheOneBefore)
{
    FilePane f;
    const QString first = f.write("first.txt", "first\n");
    const QString second = f.write("second.txt", "second\n");
    ASSERT_TRUE(f.show(first));
    f.type("edited first\n");

    QStringList seen;
    QObject::connect(f.pane.get(), &FileContentController::changed, [&] { seen << f.pane->shownText(); });
    f.pane->revert();
    ASSERT_TRUE(f.pane->isLoading());
    f.pane->setFile(second);
    seen.clear();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.pane->file(), second);
    EXPECT_EQ(f.diskText(), "second\n");
    EXPECT_FALSE(seen.contains("first\n")) << seen.join('|').toStdString();

    // Keep Mine of the file before is dropped too: its draft keeps the version it had.
    f.pane->setFile(first);
    ASSERT_TRUE(f.settle());
    f.type("mine\n");
    const auto opened = f.pane->draft()->openedVersion;
    f.write("first.txt", "theirs\n");
    f.pane->keepMine();
    f.pane->setFile(second);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.state.codeDrafts().value(first).openedVersion, opened);

    // Back to it: the draft is there and the bar shows at once.
    ASSERT_TRUE(f.show(first));
    EXPECT_EQ(f.pane->shownText(), "mine\n");
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
}

} // namespace
