#include "Quorvel/Code/FileContentController.h"

#include "../App/AppStateFixture.h"

#include "support/EventLoopWait.h"
#include "support/ManualDebounceTimer.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QFile>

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

} // namespace
