/*
 * Runs the update path against a loopback HTTP server: choosing an offer from a feed, downloading
 * the file under size and hash checks, and putting it in place. Updater reads the feed and reports
 * through one of two signals, UpdateFetcher downloads to a given path, and UpdateInstaller uses a
 * fetcher to reach the final location. AppUpdater wraps the updater and has a controller when its
 * configuration is usable. The loopback server speaks plain http, so tests that expect a transfer
 * must first turn off the fetcher's https rule.
 */
#include "Quorvel/Update/AppUpdater.h"
#include "Quorvel/Update/Updater.h"
#include "QuorvelCore/Update/UpdateFetcher.h"
#include "QuorvelShared/Foundation/Settings.h"

#include "QuorvelCore/Update/UpdateKeys.h"

#include "support/LoopbackHttpServer.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using Response = quorvel::test::LoopbackHttpServer::Response;

namespace {

// A plain 200 answer with `body`.
Response answer(QByteArray body)
{
    Response response;
    response.body = std::move(body);
    return response;
}

QByteArray feed(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject {{"items", items}}).toJson();
}

// An updater of version 1.0.0 reading the loopback feed at "/feed.json".
struct UpdaterFixture {
    // The order of the members matters, since they are built from top to bottom: the updater needs
    // the settings, the server's address and the key, and the spies need the updater. They are
    // destroyed in reverse.
    test::TempDir dir;
    Settings settings {dir.filePath("settings.ini")};
    test::LoopbackHttpServer server;
    test::UpdateKeys keys;
    Updater updater {settings, server.url("/feed.json"), keys.publicKey, QStringLiteral("1.0.0")};
    QSignalSpy found {&updater, &Updater::updateFound};
    QSignalSpy nothing {&updater, &Updater::checkFinishedWithoutOffer};

    UpdaterFixture() { updater.fetcher().setRequiresHttps(false); }

    void serve(const QByteArray &body) { server.on("/feed.json", [body](const auto &) { return Response::json(body); }); }
    // Runs one check the user started and waits for its outcome.
    void check()
    {
        // Both spies are emptied first, or the outcome of an earlier check would end the wait at
        // once.
        found.clear();
        nothing.clear();
        updater.checkForUpdates();
        // Either signal ends the check. After 20 seconds without one the expectation fails instead
        // of the test hanging.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !found.isEmpty() || !nothing.isEmpty(); }, 20000));
    }
    // Takes the version from the first signal's argument; an empty text means that nothing was
    // offered.
    QString offered() const { return found.isEmpty() ? QString() : found.first().first().value<UpdateItem>().version; }
    // Empty both when something was offered and when the check ended without an error, so tests
    // read it together with offered().
    QString failure() const { return nothing.isEmpty() ? QString() : nothing.first().first().toString(); }
};

TEST(Updater, OffersOnlyASignedNewerVersionTheUserHasNotSkipped)
{
    UpdaterFixture f;
    const QByteArray file = "package bytes";
    QJsonObject tampered = f.keys.item("3.0.0", "https://example.org/t.deb", file);
    // Altered after the keys made the item, so its contents no longer agree with the signature.
    tampered["sha256"] = QString(64, u'0');
    const test::UpdateKeys stranger;
    // Four of the five items must fall out: 0.9.0 is older than the running 1.0.0, 3.0.0 was
    // altered, 4.0.0 comes from another key, and 2.0.0 has a plain http address. The last three
    // are newer than 1.5.0, so any of them would win if its check were missing.
    f.serve(feed({f.keys.item("0.9.0", "https://example.org/old.deb", file), tampered,
                  stranger.item("4.0.0", "https://example.org/forged.deb", file),
                  f.keys.item("2.0.0", "http://example.org/plain.deb", file),
                  f.keys.item("1.5.0", "https://example.org/new.deb", file)}));
    f.check();
    EXPECT_EQ(f.offered(), u"1.5.0"_qs);
    EXPECT_TRUE(f.settings.dateValue(Updater::lastCheckKey));

    f.updater.skipVersion("1.5.0");
    EXPECT_EQ(f.settings.stringValue(Updater::skippedVersionKey), u"1.5.0"_qs);
    // The feed is unchanged, so the stored skip is what takes 1.5.0 away.
    f.check();
    EXPECT_EQ(f.offered(), QString());
    // check() has waited for one of the signals, so two empty texts mean that the check ended with
    // no offer and no error.
    EXPECT_EQ(f.failure(), QString()) << "a check the user started says this version is the newest";
}

TEST(Updater, ReportsEveryFailureOfACheckTheUserStarted)
{
    const struct {
        const char *name;
        Response response;
        const char *failure;
    } cases[] = {
        {"not a feed", Response::json("[1, 2]"), "The update feed isn’t valid"},
        {"a feed larger than 1 MB", Response::json(QByteArray(UpdateFeed::maxFeedSize + 10, ' ')),
         "The update feed is larger than 1 MB."},
        {"a server error", Response::json("{}", 500), ""},
    };
    for (const auto &c : cases) {
        UpdaterFixture f;
        f.server.on("/feed.json", [&](const auto &) { return c.response; });
        f.check();
        EXPECT_EQ(f.offered(), QString()) << c.name;
        EXPECT_FALSE(f.failure().isEmpty()) << c.name;
        // The expected text is a prefix. The server error's is empty and matches anything, so for
        // that case the line above is the real check.
        EXPECT_TRUE(f.failure().startsWith(QString::fromUtf8(c.failure))) << c.name << ": " << qPrintable(f.failure());
    }

    // The build's own rule: only https addresses are asked.
    UpdaterFixture f;
    // Undoes what the fixture's constructor set; the loopback address is http and must now be
    // refused.
    f.updater.fetcher().setRequiresHttps(true);
    f.serve(feed({}));
    f.check();
    EXPECT_TRUE(f.failure().contains(u"isn’t a secure (https) address")) << qPrintable(f.failure());
    EXPECT_TRUE(f.server.requests().isEmpty()) << "nothing was sent";
}

TEST(Updater, AutomaticChecksRunADayApartAndSayNothingOnFailure)
{
    UpdaterFixture f;
    f.server.on("/feed.json", [](const auto &) { return Response::json("{}", 500); });
    QDateTime now(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC);
    // The clock returns the local `now` by reference, so due times are worked out from a fixed
    // moment and not from the real time.
    f.updater.setClock([&] { return now; });
    // One second short of the interval, so no check is due yet.
    f.settings.setDate(Updater::lastCheckKey, now.addSecs(-Updater::checkIntervalSeconds + 1));
    // With no start delay, a check that was wrongly seen as due would reach the server within the
    // 300 ms waited below.
    f.updater.start(std::chrono::milliseconds(0));
    QTest::qWait(300);
    EXPECT_TRUE(f.server.requests().isEmpty()) << "a day has not passed yet";

    // Exactly one interval ago counts as due. Setting the switch must then lead to a request
    // without a second start().
    f.settings.setDate(Updater::lastCheckKey, now.addSecs(-Updater::checkIntervalSeconds));
    f.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.server.requests().isEmpty(); }, 20000));
    // A request at the server doesn't mean that the answer was handled. The updater must be free
    // again before its silence can be judged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.updater.canCheckForUpdates(); }, 20000));
    EXPECT_TRUE(f.nothing.isEmpty()) << "an automatic check is silent";
    // The time is stored although the server answered 500, so a failed check also counts for the
    // interval.
    EXPECT_EQ(f.settings.dateValue(Updater::lastCheckKey), now);

    f.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(f.settings.boolValue(Updater::checksAutomaticallyKey), false);
}

TEST(Updater, TheDownloadIsCappedAndChecked)
{
    test::TempDir dir;
    test::LoopbackHttpServer server;
    const test::UpdateKeys keys;
    const QByteArray file = "the real package";
    server.on("/good.deb", [&](const auto &) { return answer(file); });
    server.on("/long.deb", [&](const auto &) { return answer(file + QByteArray(100000, 'x')); });
    // One letter differs and the length is the same 16 bytes, so the size check passes and only
    // the hash can catch it.
    server.on("/changed.deb", [&](const auto &) { return answer(QByteArray("the real pockage")); });
    server.on("/short.deb", [&](const auto &) { return answer(file.left(4)); });
    UpdateFetcher fetcher;
    fetcher.setRequiresHttps(false);
    const auto item = [&](const char *path) {
        UpdateItem update;
        update.url = server.url(QString::fromLatin1(path));
        update.size = file.size();
        // Size and hash describe the real file whatever the path, so each answer is held against
        // the same announcement.
        update.sha256 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        return update;
    };
    const struct {
        const char *path;
        const char *failure;
    } cases[] = {
        {"/good.deb", nullptr},
        {"/long.deb", "The update is larger than announced."},
        {"/changed.deb", "The update doesn’t match its signature."},
        {"/short.deb", "The update was cut short."},
    };
    for (const auto &c : cases) {
        // Skips the leading slash: "/good.deb" is saved as "good.deb".
        const QString target = dir.filePath(QString::fromLatin1(c.path + 1));
        // The outer optional stays empty until the callback has run; the inner value tells success
        // from failure.
        std::optional<Expected<void, QString>> result;
        fetcher.downloadFile(item(c.path), target, [&](Expected<void, QString> done) { result = done; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000)) << c.path;
        // A null text marks the case that must succeed.
        if (c.failure) {
            ASSERT_FALSE(*result) << c.path;
            EXPECT_EQ(result->error(), QString::fromUtf8(c.failure)) << c.path;
            EXPECT_FALSE(QFile::exists(target)) << c.path << ": a file that fails a check is removed";
        } else {
            ASSERT_TRUE(*result) << qPrintable(result->error());
            EXPECT_EQ(dir.read("good.deb"), file);
        }
    }
}

TEST(AppUpdater, OffersUpdatesOnlyWithAFeedAndA32ByteKey)
{
    test::TempDir dir;
    const QString key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    const struct {
        const char *name;
        std::optional<QString> feed;
        QString key;
        bool controller;
    } cases[] = {
        {"no feed", std::nullopt, key, false},
        {"empty texts", QString(), key, true},
        {"a 31-byte key", QStringLiteral("https://example.org/feed.json"),
         QString::fromLatin1(QByteArray(31, 'k').toBase64()), false},
        {"no key", QStringLiteral("https://example.org/feed.json"), QString(), false},
        {"both", QStringLiteral("https://example.org/feed.json"), key, true},
    };
    for (const auto &c : cases) {
        // A settings file for each case, so a switch written in one can't be read in the next.
        Settings settings(dir.filePath(QString::fromLatin1(c.name) + ".ini"));
        AppUpdater updater(settings, {c.feed, c.key, "1.0.0"});
        EXPECT_EQ(updater.controller() != nullptr, c.controller) << c.name;
        EXPECT_EQ(updater.canCheckForUpdates(), c.controller) << c.name;
        QSignalSpy changed(&updater, &AppUpdater::checksAutomaticallyChanged);
        updater.setChecksAutomatically(false);
        // The signal comes also without a controller, so a bound checkbox can fall back to the
        // real value.
        EXPECT_EQ(changed.count(), 1) << c.name << ": every write notifies";
        EXPECT_FALSE(updater.checksAutomatically()) << c.name;
        updater.setChecksAutomatically(true);
        // Switching on holds only where there is a controller; without one the value reads false
        // again.
        EXPECT_EQ(updater.checksAutomatically(), c.controller) << c.name;
    }
}

} // namespace

#include "Quorvel/Update/UpdateInstaller.h"

#include "support/EnvironmentGuard.h"

#include <sys/stat.h>

namespace {

TEST(UpdateInstaller, AFreeNameKeepsTheFeedsNameWhole)
{
    test::TempDir dir;
    // Percent signs in a name must not be taken for placeholders when the number is put in. The
    // number goes before the extension, or at the end when there is none.
    const struct {
        QString taken, free;
    } cases[] = {
        {"q%1%2.deb", "q%1%2 (2).deb"},
        {"%3", "%3 (2)"},
        {"quorvel.AppImage", "quorvel (2).AppImage"},
    };
    for (const auto &c : cases) {
        dir.write(c.taken, "x");
        EXPECT_EQ(UpdateInstaller::freePath(dir.path(), c.taken), dir.filePath(c.free));
    }
}

TEST(UpdateInstaller, PutsTheCheckedFileInDownloadsOrInTheAppImagesPlace)
{
    test::TempDir dir;
    // The variables point home, config and cache into the temporary folder, so the installer's
    // paths land there and not in the user's own folders.
    test::EnvironmentGuard environment;
    environment.set("HOME", dir.path());
    environment.set("XDG_CONFIG_HOME", dir.mkdir("config"));
    environment.set("XDG_CACHE_HOME", dir.filePath("cache"));
    environment.unset("APPIMAGE");
    test::LoopbackHttpServer server;
    const QByteArray file = "package";
    // Each path gets the same bytes, so the address decides nothing but the file's name and kind.
    server.otherwise([&](const auto &) { return answer(file); });
    UpdateFetcher fetcher;
    fetcher.setRequiresHttps(false);
    UpdateInstaller installer(fetcher);
    const auto item = [&](const QString &path) {
        UpdateItem update;
        update.version = "2.0.0";
        update.url = server.url(path);
        update.size = file.size();
        update.sha256 = QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
        return update;
    };
    const auto install = [&](const UpdateItem &update) {
        std::optional<Expected<UpdateInstaller::Installed, QString>> result;
        installer.install(update, [&](auto installed) { result = installed; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return *result;
    };

    const auto first = install(item("/quorvel_2.0.0_amd64.deb"));
    ASSERT_TRUE(first) << qPrintable(first.error());
    EXPECT_EQ(first->path, dir.filePath("Downloads/quorvel_2.0.0_amd64.deb"));
    EXPECT_FALSE(first->replacedAppImage);
    EXPECT_EQ(dir.read("Downloads/quorvel_2.0.0_amd64.deb"), file);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("cache/Quorvel/Updates")).constData(), &info), 0);
    // The mask keeps the permission bits: 0700 means that nobody but the owner can list or enter
    // the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "downloads wait in a private folder";
    // The file has left the cache once it is installed.
    EXPECT_TRUE(QDir(dir.filePath("cache/Quorvel/Updates")).isEmpty());

    const auto second = install(item("/quorvel_2.0.0_amd64.deb"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, dir.filePath("Downloads/quorvel_2.0.0_amd64 (2).deb")) << "never over a file there";
    // The address "/" has no file name, so one is made from the version.
    EXPECT_EQ(install(item("/"))->path, dir.filePath("Downloads/Quorvel-2.0.0"));

    // Running as a writable AppImage, an AppImage update takes its place.
    const QString appImage = dir.write("apps/Quorvel.AppImage", "old");
    // The installer needs write access to replace the file; the execute bit is checked again after
    // the swap.
    QFile::setPermissions(appImage, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.set("APPIMAGE", appImage);
    const auto replaced = install(item("/Quorvel-2.0.0-x86_64.AppImage"));
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->replacedAppImage);
    EXPECT_EQ(dir.read("apps/Quorvel.AppImage"), file);
    EXPECT_TRUE(QFileInfo(appImage).isExecutable());
    // A package is never put there, whatever runs.
    EXPECT_FALSE(install(item("/quorvel.deb"))->replacedAppImage);
}

} // namespace
