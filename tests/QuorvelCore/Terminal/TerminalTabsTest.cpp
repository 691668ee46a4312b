#include "QuorvelCore/Terminal/TerminalTabs.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

QString u(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QStringList titles(const TerminalTabs &tabs)
{
    QStringList result;
    for (const auto &tab : tabs.tabs())
        result << tab.title();
    return result;
}

} // namespace

TEST(TerminalTabs, NumbersTitlesAndSelectionOfAddedTabs)
{
    TerminalTabs tabs;
    EXPECT_FALSE(tabs.selected());
    const auto first = tabs.add(std::nullopt, false);
    EXPECT_EQ(first.title(), "Terminal 1");
    EXPECT_EQ(tabs.selectedID(), first.id) << "the first tab is selected even unasked";
    const auto second = tabs.add(std::nullopt, false);
    EXPECT_EQ(tabs.selectedID(), first.id);
    const auto third = tabs.add(std::nullopt, true);
    EXPECT_EQ(tabs.selected()->id, third.id);

    tabs.remove(second.id);
    EXPECT_EQ(tabs.add(std::nullopt, false).number, 4) << "freed numbers are not filled";
    const QUuid folder = QUuid::createUuid();
    const auto inFolder = tabs.add(std::nullopt, false, TerminalTabs::Folder{folder, "api"});
    tabs.remove(inFolder.id);
    tabs.remove(tabs.tabs().last().id);
    EXPECT_EQ(tabs.add(std::nullopt, false).number, 4) << "removing the highest frees its number";

    TerminalTabs runs;
    runs.showRunTab("Dev", "npm run dev", std::nullopt);
    EXPECT_EQ(runs.tabs().first().number, 0);
    EXPECT_EQ(runs.add(std::nullopt, false).number, 1);
    runs.add(std::nullopt, false);
    EXPECT_EQ(runs.add(std::nullopt, false).number, 3);
}

TEST(TerminalTabs, TaskNamesAreTrimmedAndCutByCharacters)
{
    const QString twentyNine = QString(29, QLatin1Char('a'));
    struct Case {
        QString task, name;
    };
    const Case cases[] = {
        {" \t fix the login\u3000 ", "fix the login"},
        {"\nline\n", "\nline\n"},
        {twentyNine + "b", twentyNine + "b"},
        {twentyNine + "bc", twentyNine + u(u"\u2026")},
        // A letter with a combining accent and a family emoji count as one character each.
        {QString(28, QLatin1Char('a')) + u(u"e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467"),
         QString(28, QLatin1Char('a')) + u(u"e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {twentyNine + u(u"e\u0301\U0001F468\u200D\U0001F469"), twentyNine + u(u"\u2026")},
    };
    for (const Case &c : cases) {
        TerminalTabs tabs;
        const auto tab = tabs.add(c.task, true);
        EXPECT_EQ(tab.taskName, c.name);
        EXPECT_EQ(tab.title(), c.name);
    }
}

TEST(TerminalTabs, FolderTitlesFollowRenames)
{
    TerminalTabs tabs;
    const QUuid api = QUuid::createUuid();
    const QUuid web = QUuid::createUuid();
    tabs.add(std::nullopt, true, TerminalTabs::Folder{api, "api"});
    tabs.add(std::nullopt, true, TerminalTabs::Folder{web, "web"});
    tabs.add(std::nullopt, true);
    tabs.renameFolder(api, "server");
    EXPECT_EQ(titles(tabs), (QStringList{"server", "web", "Terminal 3"}));
}

TEST(TerminalTabs, RunTabsAreReusedPerFolder)
{
    TerminalTabs tabs;
    const QUuid api = QUuid::createUuid();
    tabs.add(std::nullopt, true);
    const auto dev = tabs.showRunTab("Dev", "npm run dev", std::nullopt);
    tabs.select(tabs.tabs().first().id);
    EXPECT_EQ(tabs.showRunTab("Dev", "npm run dev", std::nullopt).id, dev.id);
    EXPECT_EQ(tabs.selectedID(), dev.id);
    const auto apiDev = tabs.showRunTab("Dev", "npm run dev", api);
    EXPECT_NE(apiDev.id, dev.id) << "another folder gets its own run tab";

    const auto renamed = tabs.showRunTab("Serve", "npm run dev", std::nullopt);
    EXPECT_EQ(renamed.id, dev.id);
    EXPECT_EQ(renamed.title(), "Serve");
    const auto recommanded = tabs.showRunTab("Serve", "vite", std::nullopt);
    EXPECT_EQ(recommanded.id, dev.id);
    EXPECT_EQ(recommanded.runCommand, "vite");
    const auto keepsCommand = tabs.showRunTab("Serve", std::nullopt, std::nullopt);
    EXPECT_EQ(keepsCommand.runCommand, "vite");
    EXPECT_EQ(tabs.tabs().size(), 3);
}

TEST(TerminalTabs, RemovingMovesTheSelection)
{
    struct Case {
        int selected, removed;
        std::optional<int> selectedAfter; // index into the tabs before removal
    };
    const Case cases[] = {
        {1, 1, 2},            // the middle one: the tab that moved into its place
        {2, 2, 1},            // the last one: the new last
        {0, 2, 0},            // another tab: the selection stays
    };
    for (const Case &c : cases) {
        TerminalTabs tabs;
        QList<QUuid> ids;
        for (int i = 0; i < 3; ++i)
            ids << tabs.add(std::nullopt, false).id;
        tabs.select(ids[c.selected]);
        tabs.remove(ids[c.removed]);
        EXPECT_EQ(tabs.selectedID(), ids[*c.selectedAfter]);
    }
    TerminalTabs one;
    const auto only = one.add(std::nullopt, true);
    const TerminalTabs before = one;
    one.remove(QUuid::createUuid());
    one.select(QUuid::createUuid());
    EXPECT_EQ(one, before) << "unknown ids change nothing";
    one.remove(only.id);
    EXPECT_FALSE(one.selectedID());
    EXPECT_TRUE(one.tabs().isEmpty());
}
