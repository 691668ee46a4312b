/*
 * Checks how a PageLayout is read from Settings, saved back and compared, and what its stored
 * lists and flags turn into. LayoutSettings gives a test its own settings file, and reopen() puts
 * a new Settings object on that file, so a layout saved through one object can be read through
 * another. The last two tests need no settings: one works out which data the shown dashboard cards
 * call for, the other turns enum values into raw text and back.
 */
#include "QuorvelCore/Pages/PageLayout.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quorvel;

namespace {

// Settings in a file that a new object reads again, as a new process would.
class LayoutSettings {
public:
    LayoutSettings() : m_settings(std::make_unique<Settings>(m_dir.filePath("settings.ini"))) {}
    Settings &settings() { return *m_settings; }
    // A reference taken from settings() before this call is dangling after it, so call settings()
    // again each time.
    void reopen()
    {
        // The new object is built before the old one is destroyed, so the values must be in the
        // file by now; a write left to the old object's end would come too late.
        m_settings->sync();
        m_settings = std::make_unique<Settings>(m_dir.filePath("settings.ini"));
    }

private:
    // Declared before m_settings: the constructor needs the directory for the path, and the
    // Settings object is destroyed before the directory.
    test::TempDir m_dir;
    std::unique_ptr<Settings> m_settings;
};

} // namespace

TEST(PageLayout, EmptySettingsGiveTheDefault)
{
    LayoutSettings store;
    const PageLayout layout(store.settings());
    EXPECT_TRUE(layout.isDefault());
    EXPECT_EQ(layout, PageLayout());
    for (DashboardPart part : allDashboardParts())
        EXPECT_TRUE(layout.shows(part));
    EXPECT_EQ(layout.todayStatusOrder(), (QList<ProjectStatus>{ProjectStatus::active, ProjectStatus::planning,
                                                               ProjectStatus::paused, ProjectStatus::idea}));
    EXPECT_FALSE(layout.todayOnlyNeedingAttention);
    EXPECT_TRUE(layout.todayShowsRecap);
    EXPECT_FALSE(layout.smartScheduleAutomatic);

    layout.save(store.settings());
    // The stored list is sorted by name, unlike the order shown above: idea comes last there but
    // second here.
    EXPECT_EQ(store.settings().stringListValue("pages.todayStatuses"),
              (QStringList{"active", "idea", "paused", "planning"}));
    EXPECT_EQ(store.settings().stringListValue("pages.hiddenDashboardParts"), QStringList());
    // The recap flag is stored inverted: todayShowsRecap is true, so todayHidesRecap is false.
    EXPECT_EQ(store.settings().boolValue("pages.todayHidesRecap"), false);
}

TEST(PageLayout, SavedLayoutsReadBackInANewProcess)
{
    LayoutSettings store;
    // Each value differs from its default, so one lost on the way can't pass for a default. The
    // three flags default to false, true, false and are true, false, true here.
    PageLayout layout({DashboardPart::code, DashboardPart::numbers, DashboardPart::gitHub},
                      {TodayDetail::claude}, {}, true, false, true);
    layout.save(store.settings());
    store.reopen();
    EXPECT_EQ(store.settings().stringListValue("pages.hiddenDashboardParts"),
              (QStringList{"code", "gitHub", "numbers"}));
    EXPECT_EQ(store.settings().boolValue("pages.todayHidesRecap"), true);
    const PageLayout read(store.settings());
    EXPECT_EQ(read, layout);
    // An empty status list stays empty, and is not the default.
    EXPECT_TRUE(read.todayStatuses.empty());
    EXPECT_TRUE(read.todayStatusOrder().isEmpty());
    EXPECT_FALSE(read.isDefault());

    // Only a missing key brings the default statuses back; the stored empty list above did not.
    store.settings().remove("pages.todayStatuses");
    EXPECT_EQ(PageLayout(store.settings()).todayStatuses, PageLayout::defaultTodayStatusSet());
}

TEST(PageLayout, StoredListsSkipUnknownNamesAndCollapseRepeats)
{
    LayoutSettings store;
    // "sidebar" is dropped without spoiling the rest of the list, and the two "numbers" become one
    // entry of the set.
    store.settings().setStringList("pages.hiddenDashboardParts", {"numbers", "sidebar", "numbers"});
    store.settings().setStringList("pages.hiddenTodayDetails", {"Git", "git"});
    store.settings().setStringList("pages.todayStatuses", {"archived", "idea", "Active", "active"});
    store.settings().setString("pages.todayOnlyNeedingAttention", "yes"); // not a Boolean: missing
    const PageLayout layout(store.settings());
    EXPECT_EQ(layout.hiddenDashboardParts, std::set<DashboardPart>{DashboardPart::numbers});
    EXPECT_EQ(layout.hiddenTodayDetails, std::set<TodayDetail>{TodayDetail::git});
    // The stored order has no effect: archived, idea, active comes out as active, idea, archived.
    EXPECT_EQ(layout.todayStatusOrder(),
              (QList<ProjectStatus>{ProjectStatus::active, ProjectStatus::idea, ProjectStatus::archived}));
    EXPECT_FALSE(layout.todayOnlyNeedingAttention);
}

TEST(PageLayout, DashboardDataOfTheShownCards)
{
    PageLayout layout;
    EXPECT_EQ(layout.dashboardData().size(), allDashboardData().size());
    layout.hiddenDashboardParts = {DashboardPart::numbers};
    // These four stay because a card other than numbers still needs them.
    EXPECT_EQ(layout.dashboardData(),
              (std::set<DashboardData>{DashboardData::recentCommits, DashboardData::yearOfCommits,
                                       DashboardData::claudeSessions, DashboardData::gitHubActivity}));
    // Leaves only folders, plan, reminders and code shown, none of which asks for dashboard data.
    for (DashboardPart part : allDashboardParts()) {
        if (part != DashboardPart::folders && part != DashboardPart::plan && part != DashboardPart::reminders
            && part != DashboardPart::code)
            layout.hiddenDashboardParts.insert(part);
    }
    EXPECT_TRUE(layout.dashboardData().empty());
}

TEST(PageLayout, RawValuesAndTexts)
{
    for (DashboardPart part : allDashboardParts())
        EXPECT_EQ(dashboardPartFromRawValue(rawValue(part)), part);
    for (TodayDetail detail : allTodayDetails())
        EXPECT_EQ(todayDetailFromRawValue(rawValue(detail)), detail);
    for (DashboardData data : allDashboardData())
        EXPECT_EQ(dashboardDataFromRawValue(rawValue(data)), data);
    EXPECT_EQ(dashboardPartFromRawValue("CommitGrid"), std::nullopt);
    EXPECT_EQ(rawValue(DashboardPart::claudeCommands), "claudeCommands");
    // The apostrophe is U+2019, so a plain ASCII one in the title would not compare equal.
    EXPECT_EQ(title(DashboardPart::whatsNext), QString::fromUtf16(u"What\u2019s next"));
    EXPECT_EQ(detail(DashboardPart::folders),
              QString::fromUtf16(u"The project\u2019s folders, such as its app and backend, with each one\u2019s "
                                 u"branch and changes"));
    EXPECT_EQ(title(TodayDetail::attention), "Why it needs you");
}
