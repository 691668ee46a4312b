// Showing a file in the file manager over the private session bus: the stand-in file
// manager gets the item's URI and the activation token; with no file manager, or one that
// refuses, the folder that holds the item opens instead.
#include "Quorvel/Shell/FileManager.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/FileManagerStandIn.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;

namespace {

TEST(ShowInFileManager, TheFileManagerSelectsTheItem)
{
    TempDir dir;
    // The name holds a space, a hash, a percent sign and a non-ASCII letter, each of which has to
    // be escaped in a file URI.
    const QString path = dir.write("a b#%ü.txt", "x");
    EnvironmentGuard environment("XDG_ACTIVATION_TOKEN", QStringLiteral("token-42"));
    FileManagerStandIn fileManager;
    ASSERT_TRUE(fileManager.isRegistered()) << fileManager.problem().toStdString();
    OpenedUrls opened;

    showInFileManager(path);
    ASSERT_TRUE(waitUntil([&] { return !fileManager.calls().isEmpty(); }, 10000));
    ASSERT_EQ(fileManager.calls().size(), 1);
    const FileManagerStandIn::Call call = fileManager.calls().first();
    // The slash is excluded from the encoding, so the folder's separators stay as they are while
    // other special characters are escaped.
    const QString encodedFolder = QString::fromLatin1(QUrl::toPercentEncoding(dir.path(), "/"));
    // Space becomes %20, # becomes %23, % becomes %25, and ü becomes its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(call.uris, QStringList {"file://" + encodedFolder + "/a%20b%23%25%C3%BC.txt"});
    EXPECT_EQ(call.startupId, "token-42");
    // The folder would open only after the call, so the events run for another 300 ms to give a
    // wrong fallback time to show up.
    runEventLoop(300);
    EXPECT_TRUE(opened.urls().isEmpty()) << "the folder opens only when the file manager fails";
}

TEST(ShowInFileManager, WithoutAFileManagerTheHoldingFolderOpens)
{
    TempDir dir;
    const QString folder = dir.mkdir("project");
    const QString path = dir.write("project/notes.md", "x");
    // The item's parent is expected in every case, even when the item is itself a folder:
    // "project" opens the folder that holds it, not "project".
    const struct {
        const char *what;
        QString item;
        QString opened;
        bool refuses;
    } cases[] = {
        {"no file manager on the bus", path, folder, false},
        {"a file manager that refuses", path, folder, true},
        {"a folder shows in the folder that holds it", folder, dir.path(), false},
    };
    for (const auto &c : cases) {
        // One of the two is made per case and lives until the end of the loop body, so the next
        // case starts with the bus name free again.
        std::unique_ptr<FileManagerStandIn> fileManager;
        std::unique_ptr<NoFileManager> none;
        if (c.refuses) {
            fileManager = std::make_unique<FileManagerStandIn>();
            ASSERT_TRUE(fileManager->isRegistered()) << fileManager->problem().toStdString();
            fileManager->setFailure(QStringLiteral("org.freedesktop.DBus.Error.Failed"));
        } else {
            none = std::make_unique<NoFileManager>();
            ASSERT_EQ(none->problem(), QString()) << c.what;
        }
        OpenedUrls opened;
        showInFileManager(c.item);
        EXPECT_TRUE(waitUntil([&] { return !opened.urls().isEmpty(); }, 10000)) << c.what;
        EXPECT_EQ(opened.urls(), QList<QUrl> {QUrl::fromLocalFile(c.opened)}) << c.what;
        // Without this, a version that skipped the file manager and opened the folder straight
        // away would pass the refusing case.
        if (fileManager) {
            EXPECT_EQ(fileManager->calls().size(), 1) << c.what << ": it was asked first";
        }
    }
}

} // namespace
