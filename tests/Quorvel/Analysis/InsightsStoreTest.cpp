/*
 * Checks how InsightsStore throttles, merges and stores project scans, and what becomes of a scan
 * when its store is destroyed. Most tests use a fixture with a fake scan function and a clock that
 * stands still until moved. Scans run off the test's thread, so a test holds them, makes its
 * requests, waits until the fake has counted the start, then releases them and waits for the
 * future. Results are stored through the event loop, so byPath is read only after that wait. The
 * last test scans real files.
 */
#include "Quorvel/Analysis/InsightsStore.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QWaitCondition>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A scan function that counts its calls, records the folders it scanned and can hold scans
// open until released (or until the store tells them to stop).
class FakeScans {
public:
    // The returned function keeps a pointer to this object, so the object must outlive every scan
    // that uses it.
    InsightsStore::ScanFunction function()
    {
        return [this](const QString &folder, const std::atomic<bool> &stop) {
            QMutexLocker lock(&m_mutex);
            m_folders.append(folder);
            // The number runs across all folders and goes into the result's name, so a test can
            // tell which scan was stored.
            const int number = ++m_started;
            // Setting the stop flag wakes nobody, so the wait ends every 10 ms to look at it
            // again. Waiting also gives up the mutex, which lets a second scan start while the
            // first is held.
            while (m_held && !stop.load())
                m_released.wait(&m_mutex, 10);
            ProjectInsights result;
            result.name = QStringLiteral("%1 #%2").arg(folder).arg(number);
            // One file of 10 lines per scan, so a total of 10 means one folder and 20 means two
            // merged.
            result.languages = {{"Go", 1, 10}};
            return result;
        };
    }
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_held = true;
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        m_held = false;
        // Several scans may be held at once, so all of them are woken.
        m_released.wakeAll();
    }
    int started()
    {
        QMutexLocker lock(&m_mutex);
        return m_started;
    }
    QStringList folders()
    {
        QMutexLocker lock(&m_mutex);
        return m_folders;
    }

private:
    QMutex m_mutex;
    QWaitCondition m_released;
    bool m_held = false;
    int m_started = 0;
    QStringList m_folders;
};

// The store with fake scans and a clock the test moves.
struct Fixture {
    // Declared before the store and so destroyed after it: a scan that the store is stopping still
    // uses the fake's mutex.
    FakeScans scans;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    InsightsStore store{scans.function(), [this] { return now; }};
};

Project project(const QString &path, const QList<ProjectFolder> &extras = {})
{
    Project result;
    result.id = QUuid::createUuid();
    result.folderPath = path;
    if (!extras.isEmpty())
        result.extraFolders = extras;
    return result;
}

ProjectFolder extraFolder(const QString &name, const QString &path)
{
    ProjectFolder folder;
    folder.id = QUuid::createUuid();
    folder.name = name;
    folder.path = path;
    return folder;
}

// Runs the event loop until the future is finished (results land on the GUI thread).
bool finishes(const QFuture<void> &future)
{
    // The limit of 10 s turns a scan that never ends into a failed test instead of a hang.
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
}

QString nameIn(const InsightsStore &store, const QString &path)
{
    // A path without an entry gives an empty name, not an error.
    return store.byPath().value(path).name.value_or(QString());
}

} // namespace

TEST(InsightsStore, FirstScanStoresAndUnforcedRepeatsAreThrottled)
{
    Fixture f;
    QSignalSpy changed(&f.store, &InsightsStore::byPathChanged);
    const Project p = project("/p/app");

    // Held before the request, so the scan is sure to be still running when the second request
    // comes.
    f.scans.hold();
    const QFuture<void> first = f.store.scan(p, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scans.started() == 1; }));
    // Dropped while the first scan runs; nothing is there yet.
    EXPECT_TRUE(f.store.scan(p, false).isFinished());
    EXPECT_EQ(f.store.insights(p), std::nullopt);
    f.scans.release();
    ASSERT_TRUE(finishes(first));
    EXPECT_EQ(nameIn(f.store, "/p/app"), "/p/app #1");
    EXPECT_EQ(changed.count(), 1);

    // At 59 s the repeat is dropped; one second more makes 60 and it runs.
    f.now = f.now.addSecs(59);
    EXPECT_TRUE(f.store.scan(p, false).isFinished());
    f.now = f.now.addSecs(1);
    ASSERT_TRUE(finishes(f.store.scan(p, false)));
    EXPECT_EQ(nameIn(f.store, "/p/app"), "/p/app #2");
    // Forced requests are never throttled; a stored time in the future throttles.
    ASSERT_TRUE(finishes(f.store.scan(p, true)));
    // The first scan, the one at 60 s and the forced one; dropped requests never reached the scan
    // function.
    EXPECT_EQ(f.scans.started(), 3);
    f.now = f.now.addSecs(-3600);
    EXPECT_TRUE(f.store.scan(p, false).isFinished());
    EXPECT_EQ(f.scans.started(), 3);
}

TEST(InsightsStore, ForcedRequestsDuringAScanCollapseIntoOneRepeat)
{
    const test::TempDir dir;
    // The extra folder has to exist on disk, since missing ones are left out; the fake never looks
    // at the main path.
    const QString api = dir.mkdir("api");
    Fixture f;
    f.scans.hold();
    const QFuture<void> first = f.store.scan(project("/p/app"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scans.started() == 1; }));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(f.store.scan(project("/p/app"), true).isFinished());
    // The third request brings an extra folder: the repeat uses it.
    EXPECT_TRUE(f.store.scan(project("/p/app", {extraFolder("api", api)}), true).isFinished());
    f.scans.release();
    // The first future covers the repeat too, so the repeat's result can be read as soon as it
    // finishes.
    ASSERT_TRUE(finishes(first));
    // Four requests give two rounds: the first scans the main folder alone, the repeat scans it
    // again and then the extra folder.
    EXPECT_EQ(f.scans.folders(), (QStringList{"/p/app", "/p/app", api}));
    // Merged: the main folder's result with the extra folder's lines added.
    EXPECT_EQ(nameIn(f.store, "/p/app"), "/p/app #2");
    // 10 lines from the main folder and 10 from the extra one.
    EXPECT_EQ(f.store.byPath().value("/p/app").totalLines(), 20);
}

TEST(InsightsStore, MissingExtraFoldersAreLeftOutWithoutAMerge)
{
    const test::TempDir dir;
    Fixture f;
    // The extra folder's path is named but never created.
    const Project p = project(dir.path(), {extraFolder("gone", dir.filePath("gone"))});
    ASSERT_TRUE(finishes(f.store.scan(p, false)));
    EXPECT_EQ(f.scans.folders(), QStringList{dir.path()});
    EXPECT_EQ(f.store.insights(p)->totalLines(), 10);
}

TEST(InsightsStore, ProjectsScanSideBySide)
{
    Fixture f;
    f.scans.hold();
    const QFuture<void> a = f.store.scan(project("/p/a"), false);
    const QFuture<void> b = f.store.scan(project("/p/b"), false);
    // Both scans are held, so a store that ran projects one after another would never get to two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.scans.started() == 2; }));
    EXPECT_TRUE(f.store.byPath().isEmpty());
    f.scans.release();
    ASSERT_TRUE(finishes(a) && finishes(b));
    EXPECT_EQ(f.store.byPath().size(), 2);
}

TEST(InsightsStore, ReplacingNotifiesOnChangesAndEditsAlways)
{
    Fixture f;
    QSignalSpy changed(&f.store, &InsightsStore::byPathChanged);
    f.store.setStatus("/p/app", ProjectStatus::paused); // no entry: nothing
    EXPECT_TRUE(f.store.byPath().isEmpty());
    EXPECT_EQ(changed.count(), 0);

    ProjectInsights insights;
    insights.file = QuorvelFile::parse("---\nstatus: active\n---\n");
    f.store.setByPath({{"/p/app", insights}});
    // The same content again sends no signal, so the count stays at one.
    f.store.setByPath({{"/p/app", insights}});
    EXPECT_EQ(changed.count(), 1);

    f.store.setStatus("/p/app", ProjectStatus::paused);
    EXPECT_EQ(f.store.byPath().value("/p/app").file->status, ProjectStatus::paused);
    // The edit changes nothing and still signals: one from setByPath, one from setStatus and one
    // from here make three.
    f.store.modifyByPath([](QHash<QString, ProjectInsights> &) {});
    EXPECT_EQ(changed.count(), 3);

    const QuorvelFile edited = QuorvelFile::parse("## Now\n- [ ] New task\n");
    f.store.setFile("/p/app", edited);
    EXPECT_EQ(f.store.byPath().value("/p/app").file, edited);
    // An edit for a path without an entry must not create one.
    f.store.setFile("/p/other", edited);
    EXPECT_FALSE(f.store.byPath().contains("/p/other"));
}

TEST(InsightsStore, AStoreThatGoesStopsItsScansAndStoresNothing)
{
    // Held by pointer so that the test can destroy the store in the middle of a scan.
    auto f = std::make_unique<Fixture>();
    f->scans.hold();
    const QFuture<void> running = f->store.scan(project("/p/app"), false);
    // Without this wait the store could go before the scan had begun, and the stop flag would not
    // be put to the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->scans.started() == 1; }));
    f.reset(); // returns although the scan was held open
    EXPECT_TRUE(running.isFinished());
    EXPECT_TRUE(running.isCanceled());
}

TEST(InsightsStore, AScanThatOutlivesItsStoreEndsQuietly)
{
    // A scan that does not heed the stop flag, as on a file system that hangs.
    struct Latch {
        QMutex mutex;
        QWaitCondition opened;
        bool open = false;
    };
    // Shared with the scan function by value, because the scan still uses the latch after the
    // store has gone.
    const auto latch = std::make_shared<Latch>();
    auto store = std::make_unique<InsightsStore>(
        [latch](const QString &, const std::atomic<bool> &) {
            QMutexLocker lock(&latch->mutex);
            // Waits with no time limit and ignores the flag, so only the test can end this scan.
            while (!latch->open)
                latch->opened.wait(&latch->mutex);
            return ProjectInsights();
        },
        [] { return QDateTime::currentDateTimeUtc(); });
    const QFuture<void> running = store->scan(project("/p/app"), false);
    store.reset(); // gives up waiting for the scan and leaves it behind
    {
        QMutexLocker lock(&latch->mutex);
        // Set under the mutex before the wake-up, so the scan cannot check the flag, miss the
        // change and sleep on.
        latch->open = true;
        latch->opened.wakeAll();
    }
    // The scan ends after the store: its result goes nowhere and its request is cancelled.
    ASSERT_TRUE(finishes(running));
    EXPECT_TRUE(running.isCanceled());
}

TEST(InsightsStore, RealScanCountsAnInsideRepositoryOnce)
{
    const test::TempDir dir;
    dir.write("web/app.ts", "let a = 1;\n");
    dir.write("server/main.go", "package main\n\nfunc main() {}\n");
    // Lies under `.git`, so it must not appear among the languages.
    dir.write("server/.git/hooks/pre-commit.sh", "exit 0\n");
    ProjectFolder server = extraFolder("server", dir.filePath("server"));
    // Marks the folder as part of the main one, whose scan already covers it. Scanned again as an
    // extra folder, it would turn Go's 1 file and 3 lines into 2 and 6.
    server.isInside = true;
    const Project p = project(dir.path(), {server});

    // Built without arguments, the store uses its own scan function and clock.
    InsightsStore store;
    ASSERT_TRUE(finishes(store.scan(p, false)));
    const std::optional<ProjectInsights> insights = store.insights(p);
    ASSERT_TRUE(insights);
    // The blank line in main.go counts, which makes its three lines.
    EXPECT_EQ(insights->languages,
              (QList<ProjectInsights::Language>{{"Go", 1, 3}, {"TypeScript", 1, 1}}));
}
