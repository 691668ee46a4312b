// The main window comes back where and as the user left it: its size and place, and
// maximised when it was.
#include "Quorvel/Shell/MainWindow.h"

#include "QuorvelShared/Foundation/Settings.h"

#include "support/EventLoopWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(MainWindow, ComesBackMaximisedOrAtItsSizeAfterARestart)
{
    test::TempDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    const QSize size(MainWindow::minimumContentSize.width() + 20, MainWindow::minimumContentSize.height() + 10);
    {
        Settings settings(file);
        MainWindow window;
        window.keepGeometryIn(settings);
        window.resize(size);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return window.size() == size; }));
    }
    {
        // A first run with nothing kept opens at the default size; this one at the user's.
        Settings settings(file);
        MainWindow window;
        window.keepGeometryIn(settings);
        window.show();
        EXPECT_TRUE(test::waitUntil([&] { return window.size() == size; })) << window.width() << "×" << window.height();
        window.showMaximized();
        ASSERT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
        // Quitting leaves the window as it is.
    }
    Settings settings(file);
    MainWindow window;
    window.keepGeometryIn(settings);
    window.show();
    EXPECT_TRUE(test::waitUntil([&] { return window.isMaximized(); }));
    // Un-maximised, it goes back to the size it had before.
    window.showNormal();
    EXPECT_TRUE(test::waitUntil([&] { return window.size() == size; })) << window.width() << "×" << window.height();
}
