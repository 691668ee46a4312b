/*
 * Exercises the file pane over a real temporary project folder, first as a bare controller and
 * then inside its widget. Both fixtures share one base, which owns the app state, the folder and a
 * hand-fired check timer; a test chooses a file, waits for the load to settle, types or rewrites
 * the file as another program would, and fires the check. Drafts live in the app state and not in
 * the pane, so they outlast a switch to another file. Loads and checks finish through the event
 * loop, so expectations on loaded content follow a wait, while saves are read back from disk right
 * after the call.
 */
#include "Quorvel/Code/FileContentController.h"
#include "Quorvel/Code/FileContentView.h"

#include "Quorvel/Code/CodeTextView.h"
#include "Quorvel/Main/FindBar.h"
#include "Quorvel/Main/SegmentedPicker.h"
#include "Quorvel/Previews/ImagePreview.h"
#include "Quorvel/Previews/MarkdownPreview.h"
#include "Quorvel/Previews/QuickLookPreview.h"
#include "QuorvelCore/Launcher/ProjectLauncher.h"

#include "../App/AppStateFixture.h"

#include "support/EventLoopWait.h"
#include "support/FileManagerStandIn.h"
#include "support/ManualDebounceTimer.h"
#include "support/RecordingWorkspace.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;
using quorvel::test::FileManagerStandIn;
using quorvel::test::ManualDebounceTimer;
using quorvel::test::OpenedUrls;
using quorvel::test::RecordingWorkspace;
using quorvel::test::TempDir;
using quorvel::test::waitUntil;

namespace {

// Gives the file a modification time of its own, so that each outside write is a new
// version however quickly the test writes.
void setFilePaneModified(const QString &path, qint64 seconds)
{
    // Access and modification time both get the same whole second, with no nanoseconds. The
    // assertion sits in a helper, so a failure leaves only this function and the calling test goes
    // on.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << qPrintable(path);
}

// A project folder, the state whose drafts the pane keeps, and the pane (on its own, or
// inside its widget) with a check timer the test runs out by hand.
struct FilePaneFixture {
    // The desktop the state opens web pages on, recorded rather than reached.
    std::shared_ptr<RecordingWorkspace> desktop = std::make_shared<RecordingWorkspace>();
    // Members are built in the order they are declared, and this one needs the recording desktop
    // above it. The state further down needs both this launcher and the app fixture, so the order
    // of these lines matters.
    ProjectLauncher launcher {desktop};
    AppStateFixture app;
    // The comma expression hands the launcher to the app fixture before make() builds the state.
    // Called the other way round, make() would run before the launcher was set.
    AppState &state = (app.launcher = &launcher, app.make());
    TempDir project;
    // A plain pointer to the timer that makeTimer() gives away. It is usable while the pane that
    // received the timer is alive.
    ManualDebounceTimer *timer = nullptr;
    FileContentController *pane = nullptr;
    // Seconds used as the modification time of the next write. It is raised before use, so two
    // writes in a row get 1,700,000,001 and 1,700,000,002 even when they happen within the same
    // moment.
    qint64 clock = 1'700'000'000;

    virtual ~FilePaneFixture() = default;
    // Lets the shared helpers choose a file without knowing whether the pane stands alone or sits
    // in its widget. The widget version must go through the view, so that the view follows the
    // choice too.
    virtual void choose(const QString &path) = 0;

    // Keeps a raw pointer before ownership moves to the caller. The derived fixtures call this
    // from their initializer lists, when the base is already complete, so the null initializer of
    // the timer member cannot overwrite the pointer afterwards.
    std::unique_ptr<DebounceTimer> makeTimer()
    {
        auto checkTimer = std::make_unique<ManualDebounceTimer>();
        timer = checkTimer.get();
        return checkTimer;
    }

    // Writes the file as another program would, with a newer modification time.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = project.write(name, bytes);
        // The time is set after the bytes are written, because writing would itself stamp the file
        // with the current time.
        setFilePaneModified(path, ++clock);
        return path;
    }

    // Shows the file and waits for its load.
    bool show(const QString &path)
    {
        choose(path);
        return settle();
    }

    // Waits until no load runs and the content is there, then lets coalesced updates run.
    bool settle()
    {
        // Both conditions are needed: a pane that is not loading may still have no content. With
        // no file chosen the content stays empty, so this wait cannot succeed; choose a file
        // before calling it.
        const bool loaded = waitUntil([this] { return !pane->isLoading() && pane->content().has_value(); });
        // Several rounds, so that an update queued while an earlier one runs gets its turn as
        // well.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return loaded;
    }

    // Runs the 2-second check out now and waits for it, and for the reload it starts.
    bool check()
    {
        // The count is read before the timer fires. The controller starts the timer again when its
        // check is done, so a higher count marks the end of the check, and settle() then covers a
        // reload that the check began.
        const int starts = timer->starts();
        timer->fire();
        return waitUntil([&] { return timer->starts() > starts; }) && settle();
    }

    // Reports an edit the way the editor would, with the full text and the file it belongs to. A
    // file must be chosen, since the optional path is dereferenced.
    void type(const QString &text) { pane->edited(text, *pane->file()); }

    // A file with a draft over it that another program then rewrote, as the check saw it.
    QString draftUnderOutsideWrite(const QByteArray &mine, const QByteArray &theirs)
    {
        // The order makes the conflict: the draft starts from the version of "base", and only then
        // does the newer write land. The checks here are EXPECT and not ASSERT because an ASSERT
        // cannot be used in a function that returns a value.
        const QString path = write("a.txt", "base\n");
        EXPECT_TRUE(show(path));
        type(QString::fromUtf8(mine));
        write("a.txt", theirs);
        EXPECT_TRUE(check());
        EXPECT_TRUE(pane->showsChangedOnDiskBar());
        return path;
    }

    // The placeholder keeps "nothing loaded" apart from an empty file, and shows up readably when
    // a comparison fails.
    QString diskText() const { return pane->diskText().value_or(QStringLiteral("<none>")); }
};

// The controller without a widget. It is a member of the derived struct, so it is destroyed before
// the state and the folder in the base that it refers to.
struct FilePane : FilePaneFixture {
    std::unique_ptr<FileContentController> controller;

    FilePane()
        : controller(std::make_unique<FileContentController>(state, project.path(), makeTimer()))
    {
        pane = controller.get();
    }

    void choose(const QString &path) override { pane->setFile(path); }
};

// The line count is the number of LF characters plus one, so "one\n" gives 2 and the empty text
// gives 1. A CRLF counts once through its LF, and a lone CR does not count: "a\rb" is one line.
TEST(FileContentController, LineCountsAndRelativePaths)
{
    const struct {
        const char *text;
        int lines;
    } lineCases[] = {
        {"", 1},
        {"one", 1},
        {"one\n", 2},
        {"one\ntwo", 2},
        {"a\r\nb\r\n", 3},
        {"a\rb", 1},
        {"\n\n\n", 4},
    };
    for (const auto &c : lineCases)
        EXPECT_EQ(FileContentController::lines(QString::fromUtf8(c.text)), c.lines) << c.text;
    EXPECT_EQ(FileContentController::lineCountText(1), "1 line");
    EXPECT_EQ(FileContentController::lineCountText(0), "0 lines");
    EXPECT_EQ(FileContentController::lineCountText(12000), "12000 lines");

    // Paths are compared after "." and ".." are resolved, and by whole folder names:
    // "/home/me/application" does not lie in "/home/me/app" although the letters match. A path
    // outside the root is shown as its file name alone.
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

// Runs one pane through a file of each kind, so a case also checks that nothing of the previous
// file is left in the line count, the version or the bar.
TEST(FileContentController, ShowsEachKindOfFile)
{
    FilePane f;
    QByteArray large(2'000'001, 'a');
    // The copy shares its bytes with the original until the write below, which detaches it, so the
    // large file keeps its 2,000,001 letters. The NUL makes the expected kind Binary: that finding
    // wins over the size.
    QByteArray nulInLarge = large;
    nulInLarge[100] = '\0';
    const QString script = f.write("run.sh", "#!/bin/sh\necho hi\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(f.project.filePath("link.txt")).constData()), 0);
    // Nothing here creates the target of this link. The pane is expected to report the link itself
    // and its target as written, not to follow it or to go by the .png ending.
    ASSERT_EQ(::symlink("../elsewhere/x.png", QFile::encodeName(f.project.filePath("picture.png")).constData()), 0);

    using C = ProjectFileContent;
    // Only editable text has its lines counted: the Latin-1 case holds a line break and still
    // expects 1. Its lone byte 0xE9 is not valid UTF-8 and comes back as U+FFFD. The small .png is
    // plain ASCII, so its Binary result has to come from the name.
    const struct {
        const char *name;
        QByteArray bytes; // none: made above
        ProjectFileContent content;
        int lines;
        bool opensSafely;
    } cases[] = {
        {"notes.txt", "one\ntwo\n", {C::Text {"one\ntwo\n"}}, 3, true},
        {"empty.txt", "", {C::Text {""}}, 1, true},
        {"latin1.txt", "caf\xe9\n", {C::ReadOnlyText {QStringLiteral("caf\uFFFD\n")}}, 1, true},
        {"large.txt", large, {C::TooLarge {2'000'001}}, 1, true},
        {"nul.bin", nulInLarge, {C::Binary {}}, 1, false},
        {"small.png", "not a picture at all", {C::Binary {}}, 1, true},
        {"run.sh", {}, {C::Text {"#!/bin/sh\necho hi\n"}}, 3, false},
        {"link.txt", {}, {C::SymbolicLink {"notes.txt"}}, 1, false},
        {"picture.png", {}, {C::SymbolicLink {"../elsewhere/x.png"}}, 1, false},
    };
    for (const auto &c : cases) {
        const QString path = f.project.filePath(c.name);
        // A null array marks a file that was made above, while "" is empty but not null. Testing
        // isEmpty() here would skip the write of empty.txt.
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
    // Clearing the choice takes effect at once, so the content is read without a wait; settle()
    // would wait for content that does not come.
    f.pane->setFile(std::nullopt);
    EXPECT_FALSE(f.pane->content()) << "nothing chosen shows nothing";
}

TEST(FileContentController, OutsideWritesReloadSilentlyWithoutADraft)
{
    FilePane f;
    const QString path = f.write("a.txt", "first\n");
    ASSERT_TRUE(f.show(path));
    EXPECT_EQ(f.timer->delay(), FileContentController::checkInterval);
    // The spy is attached after the first load, so the counts below cover only what the checks
    // cause.
    QSignalSpy replaced(f.pane, &FileContentController::textReplaced);

    ASSERT_TRUE(f.check());
    EXPECT_EQ(replaced.count(), 0) << "an unchanged file is not read again";

    // The new text holds two LFs, hence three lines. There is no draft to protect, so the reload
    // replaces the text once and raises no bar.
    f.write("a.txt", "second\nline\n");
    ASSERT_TRUE(f.check());
    EXPECT_EQ(f.diskText(), "second\nline\n");
    EXPECT_EQ(f.pane->lineCount(), 3);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());

    // A deleted file keeps its last text without a bar, and loads again once it is back.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    // A missing file is a state of its own: the last loaded text stays on show and isGone() turns
    // true. The timer keeps running, which is how the file is noticed when it returns.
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
    // The version the draft will be based on. It is saved now, because the later comparisons must
    // hold against the version at opening and not against the one on disk at that time.
    const auto opened = f.pane->diskVersion();

    f.type("base\nmine\n");
    EXPECT_EQ(f.pane->draft(), (CodeDraft {"base\nmine\n", opened, f.project.path()}));
    // A second edit replaces the draft's text but not its opened version. If typing moved that
    // version forward, an outside write could pass for one the user had already seen.
    f.type("base\nmine!\n");
    EXPECT_EQ(f.pane->draft()->openedVersion, opened) << "the draft keeps the version it started from";
    EXPECT_FALSE(f.pane->showsChangedOnDiskBar());

    f.write("a.txt", "theirs\n");
    ASSERT_TRUE(f.check());
    // The disk text stays at "base" although the file now holds "theirs": a check under a draft
    // notes the newer version without reading it in. The shown text remains the draft.
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
    EXPECT_FALSE(f.pane->isGone());
    EXPECT_EQ(f.diskText(), "base\n") << "a draft's file is not reloaded";
    EXPECT_EQ(f.pane->shownText(), "base\nmine!\n");

    // Gone, and back with a new version.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
    EXPECT_TRUE(f.pane->isGone());
    // The file is back, so isGone() clears, but the draft still rests on the first version.
    // Reading "theirs again" waits for revert() below.
    f.write("a.txt", "theirs again\n");
    ASSERT_TRUE(f.check());
    EXPECT_FALSE(f.pane->isGone());

    // Use Disk Version.
    QSignalSpy replaced(f.pane, &FileContentController::textReplaced);
    // revert() works in two steps. It drops the draft at once, which puts the last loaded text
    // back, and then loads the file anew; the shown text is "theirs again" only after the wait.
    // The reload may announce a replacement of its own, so the count is a lower bound.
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
    const QString path = f.draftUnderOutsideWrite("mine\n", "theirs\n");
    // keepMine() starts a load and moves the draft to the version that load finds. The edit below
    // falls between the two, so the end of the load must take the draft's text as it is then and
    // not as it was at the call.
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

// After the reload the disk text equals the draft, so there is nothing left to save and the draft
// goes away instead of moving to the new version.
TEST(FileContentController, KeepMineDropsADraftThatIsNowOnDisk)
{
    FilePane f;
    f.draftUnderOutsideWrite("same\n", "same\n"); // the bar shows even when they wrote the draft's text
    f.pane->keepMine();
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(f.pane->shownText(), "same\n");
}

// Line count, preview text and the comparison with the disk wait for the pause and do not run at
// each edit. With "abc" on disk, the pause at "abc\n" gives two lines and keeps the draft; the
// pause at "abc" drops it and gives one line again.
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

    // Saving does not create the missing file again. It ends with a problem to show, which stays
    // set until dismissSaveProblem(), and the typed text stays in the draft.
    f.pane->save(false);
    EXPECT_EQ(f.pane->saveProblem(), "This file was deleted or moved.");
    EXPECT_TRUE(f.pane->draft()) << "a failed save keeps the draft";
    f.pane->dismissSaveProblem();
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);

    // There is no file to load from, so the pane falls back to the text it read last. With the
    // draft gone there is nothing to lose, and the bar goes too, although the file is still
    // missing.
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
    // The pane still believes the old version is current, so the conflict has to be found by
    // save() itself when it looks at the disk.
    f.write("a.txt", "theirs\n"); // not seen by a check yet

    // Without force a conflict writes nothing: it raises the question and leaves both the file and
    // the draft alone. It is not reported as a save problem, which would bring up a different
    // message.
    f.pane->save(false);
    EXPECT_TRUE(f.pane->asksToOverwrite());
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);
    EXPECT_EQ(f.project.read("a.txt"), "theirs\n");
    EXPECT_TRUE(f.pane->draft());
    f.pane->dismissOverwrite(); // Cancel
    EXPECT_FALSE(f.pane->asksToOverwrite());
    EXPECT_TRUE(f.pane->draft());

    QSignalSpy replaced(f.pane, &FileContentController::textReplaced);
    // With force the draft is written over the newer file. The pane then takes the saved text and
    // version as its disk state without reading them back, so no replacement reaches the editor.
    f.pane->save(true);
    EXPECT_EQ(f.project.read("a.txt"), "mine\n");
    EXPECT_FALSE(f.pane->draft());
    EXPECT_EQ(replaced.count(), 0) << "the editor keeps its text and its undo history";
    EXPECT_EQ(f.diskText(), "mine\n");
    EXPECT_EQ(f.pane->diskVersion(), ProjectFiles::version(path));
    EXPECT_EQ(f.pane->currentVersion(), f.pane->diskVersion());

    // Had the pane kept the version from before the save, this check would take its own write for
    // an outside one and load the file again.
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
    QObject::connect(f.pane, &FileContentController::changed, [&] { seen << f.pane->shownText(); });
    // Starts a load of the first file that is still running when the second is chosen. Its result
    // must be dropped on arrival, or the first file's text would appear under the second file's
    // name.
    f.pane->revert();
    ASSERT_TRUE(f.pane->isLoading());
    f.pane->setFile(second);
    // Cleared after the switch, because the revert itself may rightly show the first file's text.
    // From here on, that text would come from the late load.
    seen.clear();
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.pane->file(), second);
    EXPECT_EQ(f.diskText(), "second\n");
    EXPECT_FALSE(seen.contains("first\n")) << seen.join('|').toStdString();

    // Keep Mine of the file before is dropped too: its draft keeps the version it had.
    f.pane->setFile(first);
    ASSERT_TRUE(f.settle());
    // The same race with a draft at stake: the load begun by keepMine() would have moved the draft
    // to the version of "theirs". Since it is dropped, the draft stored under the first path keeps
    // its old version.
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
    // No check has run since the return. The bar comes from comparing the draft's opened version
    // with the version this load found.
    EXPECT_TRUE(f.pane->showsChangedOnDiskBar());
}

// The pane's widget over a project folder, shown in its own window.
struct FileView : FilePaneFixture {
    std::unique_ptr<FileContentView> view;

    // The widget makes its own controller, so the timer goes in through the view and the base's
    // pane pointer is taken from it afterwards. That pointer is valid as long as the view.
    FileView()
        : view(std::make_unique<FileContentView>(state, project.path(), FileContentView::OpenFile(), makeTimer()))
    {
        pane = &view->controller();
        view->resize(900, 600);
        view->show();
    }

    void choose(const QString &path) override { view->setFile(path); }

    // Whether an item with this text (a label's or button's text, or a control's name) shows.
    bool shows(const QString &text) const
    {
        // Visibility is asked relative to the view, so an item counts when neither it nor a parent
        // below the view is hidden, whatever the state of the window. The text must match in full.
        for (auto *label : view->findChildren<QLabel *>())
            if (label->text() == text && label->isVisibleTo(view.get()))
                return true;
        for (auto *button : view->findChildren<QAbstractButton *>())
            if (button->text() == text && button->isVisibleTo(view.get()))
                return true;
        // Accessible names are searched as well, because a header label that is cut short still
        // carries its full text there.
        for (auto *widget : view->findChildren<QWidget *>())
            if (widget->accessibleName() == text && widget->isVisibleTo(view.get()))
                return true;
        return false;
    }

    QWidget *page() const { return view->contentArea()->currentWidget(); }

    // Finds the message box among the top-level windows, or returns null. A closed box may still
    // be waiting for deletion, so the visible ones alone count.
    static QMessageBox *openBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }
};

TEST(FileContentView, HeaderAndContentFollowTheKindOfFile)
{
    FileView f;
    EXPECT_TRUE(f.shows("Choose a file"));
    EXPECT_FALSE(f.view->header()->isVisibleTo(f.view.get()));

    const QString script = f.write("tool.py", "print('hi')\n");
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    // Each row lists what must show and what must not, as the same widgets serve one file after
    // another. Sizes use decimal megabytes: 2,500,000 bytes read as 2.5 MB. The wide text gives
    // its length of 6 because it holds NUL bytes, at which a plain C string would end.
    const struct {
        const char *name;
        QByteArray bytes;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {"notes.txt", "one\ntwo\n",
            {"notes.txt", "Plain Text · 3 lines", "Wrap Lines", "Save", "Revert", "Open in Default App"},
            {"Edited", "Read-only: not UTF-8 text", "Show in File Manager", "Show"}},
        {"docs/one.md", "# One\n", {"docs/one.md", "Markdown · 2 lines", "Show", "Save"},
            {"Read-only: not UTF-8 text"}},
        {"latin1.txt", "caf\xe9", {"Wrap Lines", "Read-only: not UTF-8 text"}, {"Save", "Revert", "Show"}},
        {"tool.py", {}, {"Show in File Manager", "Save"}, {"Open in Default App"}},
        {"big.txt", QByteArray(2'500'000, 'x'),
            {"File too large", "This file is 2.5 MB. Files over 2 MB aren’t shown."}, {"Save", "Wrap Lines"}},
        {"one-line.txt", "x", {"Plain Text · 1 line"}, {}},
        // A file goes by the language name the Dashboard counts it under.
        {"orders.cpp", "int x;\n", {"C++ · 2 lines"}, {"C / Objective-C · 2 lines"}},
        {"ShopContextModelSnapshot.cs", "class A {}\n", {"C# · 2 lines"}, {"Java · 2 lines"}},
        {"Package.resolved", "{}", {"JSON · 1 line"}, {}},
        // Wide text shows in the editor, read-only with the reason.
        {"wide.txt", QByteArray("\xFF\xFEh\0i\0", 6), {"Wrap Lines", "Read-only: not UTF-8 text"},
            {"Save", "Revert"}},
    };
    for (const auto &c : cases) {
        // As in the controller's cases, null bytes stand for a file that already exists. Writing
        // tool.py again is avoided, so the file made executable above is the one shown.
        const QString path = c.bytes.isNull() ? f.project.filePath(c.name) : f.write(c.name, c.bytes);
        ASSERT_TRUE(f.show(path)) << c.name;
        for (const QString &text : c.shown)
            EXPECT_TRUE(f.shows(text)) << c.name << ": " << qPrintable(text);
        for (const QString &text : c.hidden)
            EXPECT_FALSE(f.shows(text)) << c.name << ": " << qPrintable(text);
    }

    // The link has a picture's name but points to text. The pane is expected to describe the link
    // instead of opening a picture preview.
    ASSERT_EQ(::symlink("notes.txt", QFile::encodeName(f.project.filePath("shortcut.png")).constData()), 0);
    ASSERT_TRUE(f.show(f.project.filePath("shortcut.png")));
    EXPECT_TRUE(f.shows("Points to notes.txt"));
    ASSERT_TRUE(f.show(f.write("photo.png", "not really a picture")));
    EXPECT_TRUE(qobject_cast<ImagePreview *>(f.page()));
    ASSERT_TRUE(f.show(f.write("paper.pdf", "%PDF-1.4")));
    EXPECT_TRUE(qobject_cast<QuickLookPreview *>(f.page()));
}

TEST(FileContentView, OpenInDefaultAppLooksAtTheFileAgainAtTheClick)
{
    FileView f;
    FileManagerStandIn fileManager;
    ASSERT_TRUE(fileManager.isRegistered()) << fileManager.problem().toStdString();
    // Takes the place of the system's handling of opened addresses for the rest of the test, so it
    // must exist before the first click.
    OpenedUrls opened;
    const QString path = f.write("notes.txt", "one\n");
    ASSERT_TRUE(f.show(path));
    QAbstractButton *open = nullptr;
    for (auto *button : f.view->findChildren<QAbstractButton *>())
        if (button->text() == "Open in Default App")
            open = button;
    ASSERT_TRUE(open && f.shows("Open in Default App"));
    open->click();
    EXPECT_EQ(opened.urls(), QList<QUrl> {QUrl::fromLocalFile(path)});

    // Another program makes it executable: its version stays, so nothing reloads it, yet
    // the click now only shows it in the file manager.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    open->click();
    EXPECT_EQ(opened.urls().size(), 1);
    // The request to the file manager arrives outside the click itself, hence the wait. The count
    // above is still 1, which shows that the second click did not open the file again.
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls().isEmpty(); }, 10000));
    EXPECT_EQ(fileManager.calls().first().uris, QStringList {QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    f.settle();
    // The click also brought the button up to date with the new mode, although no reload took
    // place.
    EXPECT_TRUE(f.shows("Show in File Manager"));
    EXPECT_FALSE(f.shows("Open in Default App"));
}

TEST(FileContentView, ShowsFilesWithoutFontWarnings)
{
    // Static, because a message handler is a plain function pointer and a lambda with captures
    // does not convert to one. It is cleared for the case that the test runs more than once in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                warnings.append(text);
        });
    {
        // The inner scope destroys the view while the handler is still installed, so warnings from
        // its teardown are collected too. Failures inside are EXPECT, since an early return would
        // leave the handler in place for later tests.
        FileView f;
        for (const char *name : {"notes.txt", "README.md", "orders.cpp"}) {
            const QString path = f.write(name, "# One\n\ntext\n");
            EXPECT_TRUE(f.show(path)) << name;
        }
    }
    qInstallMessageHandler(previous);
    for (const QString &warning : warnings)
        EXPECT_FALSE(warning.contains("QFont")) << warning.toStdString();
}

TEST(FileContentView, PreviewModesOfMarkdown)
{
    FileView f;
    ASSERT_TRUE(f.show(f.write("README.md", "# Title\n\nText\n")));
    auto *markdown = f.view->findChild<MarkdownPreview *>();
    ASSERT_TRUE(markdown);
    const struct {
        PreviewMode mode;
        bool editor;
        bool preview;
    } cases[]
        = {{PreviewMode::preview, false, true}, {PreviewMode::source, true, false}, {PreviewMode::split, true, true}};
    for (const auto &c : cases) {
        // The mode belongs to the app state, not to the view. The view hears of the change and
        // follows in a later turn of the event loop, so the wait comes before the checks.
        f.state.setCodePreviewMode(c.mode);
        f.settle();
        EXPECT_EQ(f.view->editor()->isVisibleTo(f.view.get()), c.editor) << rawValue(c.mode).toStdString();
        EXPECT_EQ(markdown->isVisibleTo(f.view.get()), c.preview) << rawValue(c.mode).toStdString();
    }
    // Split, the editor and the preview share the width evenly, whatever either would ask for.
    ASSERT_TRUE(f.show(f.write("long.md", QByteArray(400, 'x') + "\n")));
    f.settle();
    const int editorWidth = f.view->editor()->width();
    EXPECT_GT(editorWidth, 350);
    EXPECT_NEAR(editorWidth, markdown->width(), 20);
    // Unsaved edits reach the preview at the pause.
    f.pane->edited("# Changed\n", *f.pane->file());
    f.pane->paused("# Changed\n", *f.pane->file());
    EXPECT_EQ(f.pane->previewText(), "# Changed\n");
    EXPECT_TRUE(f.shows("Markdown · 2 lines"));

    auto *picker = f.view->findChild<SegmentedPicker *>();
    ASSERT_TRUE(picker);
    // Goes the other way round: a click in the picker must write the mode back to the state. Index
    // 1 is the source segment.
    picker->segmentButton(1)->click();
    EXPECT_EQ(f.state.codePreviewMode(), PreviewMode::source);
}

TEST(FileContentView, FindSearchesWhatShows)
{
    FileView f;
    f.state.setCodePreviewMode(PreviewMode::preview);
    QByteArray text = "# Needle at the top\n\n";
    for (int i = 0; i < 200; ++i)
        text += "Paragraph " + QByteArray::number(i) + " of filler text.\n\n";
    text += "```\nneedle in code\n```\n\nThe last needle.\n";
    ASSERT_TRUE(f.show(f.write("README.md", text)));
    auto *markdown = f.view->findChild<MarkdownPreview *>();
    ASSERT_TRUE(markdown);
    // The preview builds its parts after the load has settled, and the search works on those
    // parts. Searching earlier would find nothing or too little.
    ASSERT_TRUE(waitUntil([&] { return markdown->parts().has_value(); }));

    // In the preview the drawn text is searched, far parts included, and each match shows.
    FindBar *find = f.view->findBar();
    find->open();
    find->field()->setText("needle");
    // Three matches: the heading, the code block and the last line. The heading has a capital N,
    // so the search does not mind the case.
    EXPECT_EQ(find->countText(), "1 of 3");
    ASSERT_TRUE(markdown->currentMatchDocument());
    EXPECT_TRUE(markdown->currentMatchDocument()->toPlainText().contains("Needle at the top"));
    auto *heading = qobject_cast<QTextEdit *>(markdown->currentMatchView());
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->extraSelections().size(), 1);
    find->findNext();
    EXPECT_EQ(find->countText(), "2 of 3");
    // The parts are separate text widgets with their own selections. Moving on has to clear the
    // mark in the part just left, or two matches would look current.
    EXPECT_TRUE(heading->extraSelections().isEmpty());
    auto *code = qobject_cast<QPlainTextEdit *>(markdown->currentMatchView());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->toPlainText(), "needle in code");
    EXPECT_EQ(code->extraSelections().size(), 1);
    // The position of the code block in the viewport's coordinates. Some 200 paragraphs lie above
    // it, so a top edge between 0 and the viewport's height shows that the preview scrolled to the
    // match.
    const QPoint place = code->mapTo(markdown->scrollArea()->viewport(), QPoint());
    EXPECT_GE(place.y(), 0);
    EXPECT_LT(place.y(), markdown->scrollArea()->viewport()->height());
    find->findNext();
    ASSERT_TRUE(markdown->currentMatchDocument());
    EXPECT_TRUE(markdown->currentMatchDocument()->toPlainText().contains("The last needle."));
    find->dismiss();
    EXPECT_FALSE(markdown->currentMatchView());
    EXPECT_TRUE(code->extraSelections().isEmpty());

    // In the source the text is searched again.
    f.state.setCodePreviewMode(PreviewMode::source);
    f.settle();
    find->open();
    find->field()->setText("filler text");
    // Each of the 200 filler paragraphs holds the phrase once. The count is waited for here, as
    // the source search need not be finished when the field is set.
    EXPECT_TRUE(waitUntil([&] { return find->countText() == "1 of 200"; })) << find->countText().toStdString();
}

TEST(FileContentView, TheHeaderShortensThePathFirstAndNeverItsButtons)
{
    FileView f;
    const QString name = "docs/a-rather-long-folder-name/QUORVEL-NOTES.md";
    // 44 lines that end in a break give a count of 45, the number in the label looked up below.
    ASSERT_TRUE(f.show(f.write(name, QByteArray("x\n").repeated(44))));
    QWidget *header = f.view->header();
    auto *controls = header->findChild<QWidget *>("fileHeaderControls");
    ASSERT_TRUE(controls);
    QLabel *path = nullptr;
    QLabel *lines = nullptr;
    for (auto *label : header->findChildren<QLabel *>()) {
        // Looked up by accessible name, since the visible text of the path may already be
        // shortened at the present width.
        if (label->accessibleName() == name)
            path = label;
        if (label->accessibleName() == "Markdown · 45 lines")
            lines = label;
    }
    ASSERT_TRUE(path && lines);
    // Resizes, lets the layout run and returns the header's real width for the failure messages.
    // Reading positions without settle() would give those of the width before.
    const auto place = [&](int width) {
        f.view->resize(width, 600);
        f.settle();
        return "at " + std::to_string(header->width());
    };
    // Each button keeps its width and its place, at any width the pane takes (beside the
    // tree, a splitter gives it no less than its minimum size hint).
    const int narrowest = f.view->minimumSizeHint().width();
    f.view->setMinimumWidth(narrowest);
    for (const int width : {1400, 800, 700, 600, narrowest}) {
        const std::string at = place(std::max(width, narrowest));
        QList<QWidget *> buttons;
        for (auto *child : controls->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(f.view.get()) && child != lines)
                buttons.append(child);
        // Sorted from left to right, so that comparing neighbours is enough to find an overlap.
        // The last column of a rectangle is its right(), so the next button must start beyond it.
        std::sort(buttons.begin(), buttons.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_GE(buttons[i]->width(), buttons[i]->sizeHint().width()) << at;
            if (i > 0) {
                EXPECT_GT(buttons[i]->x(), buttons[i - 1]->geometry().right()) << at;
            }
        }
        EXPECT_GE(controls->x(), 0) << at;
        EXPECT_LE(controls->geometry().right(), header->width()) << at;
        EXPECT_LE(controls->childrenRect().right(), controls->width()) << at;
    }
    // Wide, one row with everything in full.
    place(1400);
    EXPECT_EQ(path->text(), name);
    EXPECT_EQ(lines->text(), "Markdown · 45 lines");
    EXPECT_LT(controls->y(), path->geometry().bottom());
    // Narrower, the path gives way while the line count stays whole.
    const int oneRow = 20 + path->minimumSizeHint().width() + 8 + controls->sizeHint().width();
    place(oneRow + 30);
    EXPECT_NE(path->text(), name);
    EXPECT_EQ(lines->text(), "Markdown · 45 lines");
    EXPECT_LT(controls->y(), path->geometry().bottom());
    // Narrower still, the buttons take a row of their own below the whole path.
    place(oneRow - 60);
    EXPECT_GT(controls->y(), path->geometry().bottom());
    EXPECT_EQ(path->text(), name);
}

TEST(FileContentView, AWebLinkThatNoBrowserOpensSaysSo)
{
    FileView f;
    // Catches web addresses that go to Qt's own opener instead of the state's workspace. It must
    // stay empty: a failed attempt is reported and not tried a second way.
    OpenedUrls elsewhere({QStringLiteral("http"), QStringLiteral("https")});
    ASSERT_TRUE(f.show(f.write("README.md", "[site](https://example.com/docs)\n")));
    auto *markdown = f.view->findChild<MarkdownPreview *>();
    ASSERT_TRUE(markdown);

    f.desktop->fails = true;
    // The outcome tells where the link was sent, not whether it opened, so it is the same when the
    // desktop fails. The failure reaches the user through the state's alert.
    EXPECT_EQ(markdown->open("https://example.com/docs"), MarkdownPreview::LinkOutcome::toSystem);
    EXPECT_EQ(f.desktop->calls, QStringList {"open https://example.com/docs"});
    ASSERT_TRUE(f.state.alert());
    EXPECT_EQ(f.state.alert()->title, "Your browser couldn’t open https://example.com/docs.");
    EXPECT_TRUE(elsewhere.urls().isEmpty());

    // The old alert is removed first, or the last check could not tell it from a new one.
    f.state.setAlert(std::nullopt);
    f.desktop->fails = false;
    markdown->open("https://example.com/other");
    EXPECT_FALSE(f.state.alert());
}

TEST(FileContentView, TypingSavingAndTheOverwriteQuestion)
{
    FileView f;
    f.view->activateWindow();
    // Key presses and the Ctrl+S shortcut depend on the focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    EXPECT_FALSE(f.view->saveButton()->isEnabled());
    EXPECT_FALSE(f.view->revertButton()->isEnabled());

    // Types through the real editor, so the path from key press to draft is covered. The caret
    // starts after the final break, which is why the draft is "base\nmine" with no break at its
    // end.
    QPlainTextEdit *edit = f.view->editor()->textEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, "mine");
    f.settle();
    ASSERT_TRUE(f.pane->draft());
    EXPECT_EQ(f.pane->draft()->text, "base\nmine");
    EXPECT_TRUE(f.shows("Edited"));
    EXPECT_TRUE(f.view->saveButton()->isEnabled());

    // Someone else writes the file: the bar shows and Save asks first.
    f.write("a.txt", "theirs\n");
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.view->changedOnDiskBar()->isVisibleTo(f.view.get()));
    EXPECT_TRUE(f.shows("This file changed on disk, maybe by Claude. Your changes aren’t saved."));
    EXPECT_TRUE(f.shows("Keep Mine"));
    EXPECT_FALSE(f.shows("Discard Changes"));

    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    // The question does not block: the key press returns and the test goes on to find the box. A
    // box that ran its own event loop would hold the test here.
    f.settle();
    QMessageBox *box = f.openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "This file changed on disk");
    QAbstractButton *saveAnyway = nullptr;
    for (QAbstractButton *button : box->buttons())
        if (button->text() == "Save Anyway")
            saveAnyway = button;
    ASSERT_TRUE(saveAnyway);
    EXPECT_EQ(box->buttonRole(saveAnyway), QMessageBox::DestructiveRole);
    saveAnyway->click();
    f.settle();
    EXPECT_EQ(f.project.read("a.txt"), "base\nmine");
    EXPECT_FALSE(f.pane->draft());
    EXPECT_FALSE(f.shows("Edited"));
    EXPECT_FALSE(f.view->changedOnDiskBar()->isVisibleTo(f.view.get()));
    // The editor still holds the typed text, since saving adopts it and does not load the file
    // again.
    EXPECT_EQ(f.view->editor()->text(), "base\nmine");

    // Ctrl+S without a draft does nothing.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    f.settle();
    EXPECT_FALSE(f.openBox());
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);
}

TEST(FileContentView, AFailedSaveSaysWhy)
{
    FileView f;
    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    f.pane->edited("lost\n", path);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(f.check());
    EXPECT_TRUE(f.shows("This file was deleted or moved. Your changes aren’t saved."));
    EXPECT_TRUE(f.shows("Discard Changes"));

    f.view->saveButton()->click();
    f.settle();
    QMessageBox *box = f.openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Couldn’t save this file");
    EXPECT_EQ(box->informativeText(), "This file was deleted or moved.");
    // Closing the box must also clear the problem in the controller, or it would still be pending.
    // The draft is kept, so the user can try again.
    box->button(QMessageBox::Ok)->click();
    f.settle();
    EXPECT_EQ(f.pane->saveProblem(), std::nullopt);
    EXPECT_TRUE(f.pane->draft());

    for (auto *button : f.view->changedOnDiskBar()->findChildren<QPushButton *>())
        if (button->text() == "Discard Changes")
            button->click();
    f.settle();
    EXPECT_FALSE(f.pane->draft());
    EXPECT_FALSE(f.view->changedOnDiskBar()->isVisibleTo(f.view.get()));
    // Unlike the controller's test of the same case, this follows the discard into the editor,
    // which has to take back the last loaded text.
    EXPECT_EQ(f.view->editor()->text(), "base\n") << "the last loaded text shows again";
    EXPECT_FALSE(f.view->saveButton()->isEnabled());
}

TEST(FileContentView, SaveKeyWorksAnywhereInTheScopeItIsGiven)
{
    FileView f;
    // Declared after the fixture, so it is destroyed before it, and it becomes the view's parent
    // through the layout. Both facts matter for the last line of this test.
    QWidget tab;
    auto *layout = new QVBoxLayout(&tab);
    auto *tree = new QLineEdit(&tab);
    layout->addWidget(tree);
    layout->addWidget(f.view.get());
    f.view->setSaveScope(&tab);
    tab.show();
    tab.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));

    const QString path = f.write("a.txt", "base\n");
    ASSERT_TRUE(f.show(path));
    f.type("mine\n");
    f.settle();
    // The focus is in a sibling of the view. A shortcut bound to the view alone would not see this
    // key; the scope set above widens it to the whole tab.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.project.read("a.txt"), "mine\n");
    // A parent deletes its children, and the fixture's unique_ptr owns the view as well. Without
    // this the tab would delete the view first and the fixture would delete it a second time.
    f.view->setParent(nullptr); // the fixture deletes it
}

} // namespace
