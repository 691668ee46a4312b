/*
 * Checks how the sync container and environment are read from a settings file in a temporary
 * directory. One ICloudEntitlements object serves the whole test while the settings change under
 * it, so its answers have to follow the current values.
 */
#include "QuorvelCore/Sync/ICloudEntitlements.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

TEST(ICloudEntitlements, AContainerIsAnAbsolutePathInTheSettings)
{
    struct Case {
        std::optional<QString> setting;
        std::optional<QString> container;
    };
    // A missing key and an empty text both mean no container. An accepted path is tidied: a
    // trailing slash goes, and "/./a/../sync" shrinks to "/sync".
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {"sync", std::nullopt},
        {"~/sync", std::nullopt},
        {"/", std::nullopt},
        {"/home/me/sync/", "/home/me/sync"},
        {"/home/me/./a/../sync", "/home/me/sync"},
    };
    const test::TempDir dir;
    Settings settings(dir.filePath("settings.ini"));
    const ICloudEntitlements entitlements(QStringLiteral("io.github.quorvel"), settings);
    EXPECT_EQ(entitlements.containerID(), QStringLiteral("io.github.quorvel"));
    for (const Case &c : cases) {
        if (c.setting)
            settings.setString("sync.container", *c.setting);
        else
            settings.remove("sync.container");
        EXPECT_EQ(entitlements.container(), c.container) << qPrintable(c.setting.value_or("(none)"));
        EXPECT_EQ(entitlements.hasContainer(), c.container.has_value());
    }
    // Replaces the valid path left by the last case with a value of another type.
    settings.setBool("sync.container", true);
    EXPECT_FALSE(entitlements.hasContainer());

    // With nothing stored the environment is Development.
    EXPECT_EQ(entitlements.environment(), QStringLiteral("Development"));
    settings.setString("sync.environment", "Production");
    EXPECT_EQ(entitlements.environment(), QStringLiteral("Production"));
}
