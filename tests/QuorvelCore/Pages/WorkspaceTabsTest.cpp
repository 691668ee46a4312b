/*
 * Checks which workspace tabs a layout hides, how that choice is stored, and how names turn back
 * into tabs. A layout reads its hidden set from the stored list, and from an older flag for the
 * code tab only when there is no list; save() writes the list and leaves the flag alone. The
 * overview tab is dropped from a hidden set, so there is a tab to fall back on. The last test
 * covers saved names and which tabs show a single folder.
 */
#include "QuorvelCore/Pages/WorkspaceTabs.h"

#include "QuorvelShared/Foundation/Settings.h"

#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

using Tabs = std::set<WorkspaceTab>;

TEST(WorkspaceTabLayout, ReadsTheStoredListOrTheOldCodeTabFlag)
{
    // In both optional fields nullopt leaves the key unwritten. For the list that differs from an
    // empty one, which is stored and means that nothing is hidden.
    const struct {
        const char *name;
        std::optional<QStringList> hidden;
        std::optional<QString> showsCodeTab; // stored text
        Tabs expected;
    } cases[] = {
        {"names of nothing and the Dashboard dropped", QStringList {"overview", "code", "Code", "nothing"},
         std::nullopt, {WorkspaceTab::code}},
        {"an empty list wins over the old flag", QStringList {}, QStringLiteral("false"), {}},
        {"old flag false hides code", std::nullopt, QStringLiteral("false"), {WorkspaceTab::code}},
        {"old flag true", std::nullopt, QStringLiteral("true"), {}},
        {"old flag not a Boolean", std::nullopt, QStringLiteral("no"), {}},
        {"nothing stored", std::nullopt, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        // A new directory for each case, so that a key stored by one can't decide the next.
        const test::TempDir dir;
        Settings settings(dir.filePath("s.ini"));
        if (c.hidden)
            settings.setStringList(WorkspaceTabLayout::hiddenKey, *c.hidden);
        if (c.showsCodeTab)
            settings.setString(WorkspaceTabLayout::oldShowsCodeTabKey, *c.showsCodeTab);
        const WorkspaceTabLayout layout(settings);
        EXPECT_EQ(layout.hidden(), c.expected) << c.name;
        // Reading the old flag doesn't convert it: the list key stays absent until save() is
        // called.
        EXPECT_EQ(settings.contains(WorkspaceTabLayout::hiddenKey), c.hidden.has_value()) << c.name << ": read writes";
    }
}

TEST(WorkspaceTabLayout, SavesSortedRawValuesAndKeepsTheDashboard)
{
    const test::TempDir dir;
    Settings settings(dir.filePath("s.ini"));
    // Without a stored list this flag would hide the code tab, which is what the empty list
    // further down has to prevent.
    settings.setBool(WorkspaceTabLayout::oldShowsCodeTabKey, false);
    WorkspaceTabLayout layout({WorkspaceTab::overview, WorkspaceTab::gitHub, WorkspaceTab::code});
    EXPECT_EQ(layout.hidden(), (Tabs {WorkspaceTab::code, WorkspaceTab::gitHub}));
    layout.save(settings);
    EXPECT_EQ(settings.stringListValue(WorkspaceTabLayout::hiddenKey), (QStringList {"code", "gitHub"}));
    EXPECT_EQ(settings.boolValue(WorkspaceTabLayout::oldShowsCodeTabKey), false) << "the old key stays";

    // setHidden() drops the overview tab just as the constructor does, so this request hides
    // nothing.
    layout.setHidden({WorkspaceTab::overview});
    EXPECT_TRUE(layout.hidden().empty());
    // An empty list has to be written, not left out: with the key missing, the old flag would hide
    // the code tab again.
    layout.save(settings);
    EXPECT_EQ(settings.stringListValue(WorkspaceTabLayout::hiddenKey), QStringList());
    EXPECT_TRUE(WorkspaceTabLayout(settings).hidden().empty()) << "the empty list stops the old flag";

    layout.setHidden({WorkspaceTab::code, WorkspaceTab::claude, WorkspaceTab::gitHub, WorkspaceTab::diagrams,
                      WorkspaceTab::database});
    EXPECT_EQ(layout.shown(), QList<WorkspaceTab> {WorkspaceTab::overview});
    // A hidden tab gives way to overview, while a shown one is returned as it is.
    EXPECT_EQ(layout.visible(WorkspaceTab::code), WorkspaceTab::overview);
    EXPECT_EQ(WorkspaceTabLayout().shown().size(), 6);
    EXPECT_EQ(WorkspaceTabLayout().visible(WorkspaceTab::code), WorkspaceTab::code);
}

TEST(WorkspaceTab, SavedNamesAndFolderTabs)
{
    // "commits" is accepted only as a saved name and leads to gitHub; the raw value lookup rejects
    // it.
    EXPECT_EQ(workspaceTabFromSaved("commits"), WorkspaceTab::gitHub);
    EXPECT_EQ(workspaceTabFromRawValue("commits"), std::nullopt);
    EXPECT_EQ(workspaceTabFromSaved("claude"), WorkspaceTab::claude);
    EXPECT_EQ(workspaceTabFromSaved("Chats"), std::nullopt);
    EXPECT_EQ(workspaceTabFromSaved(""), std::nullopt);
    for (WorkspaceTab tab : allWorkspaceTabs())
        EXPECT_EQ(workspaceTabFromRawValue(rawValue(tab)), tab);
    EXPECT_EQ(gitSectionFromRawValue("activity"), GitSection::activity);
    EXPECT_EQ(gitSectionFromRawValue("Activity"), std::nullopt);

    // For gitHub the section decides. The database tab shows one folder even with activity, and
    // claude doesn't even with commits.
    EXPECT_TRUE(showsOneFolder(WorkspaceTab::gitHub, GitSection::commits));
    EXPECT_FALSE(showsOneFolder(WorkspaceTab::gitHub, GitSection::activity));
    EXPECT_FALSE(showsOneFolder(WorkspaceTab::claude, GitSection::commits));
    EXPECT_TRUE(showsOneFolder(WorkspaceTab::database, GitSection::activity));
}

} // namespace
