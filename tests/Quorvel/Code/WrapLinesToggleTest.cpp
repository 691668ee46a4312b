/*
 * Checks that two WrapLinesToggle buttons on one AppState stay in step with its setting and with
 * each other. Clicks and a direct call change the setting in turn, and after each step the state,
 * the signal count, both check marks and both tool tips are compared. The last value must also
 * reach the fixture's settings.
 */
#include "Quorvel/App/AppStateFixture.h"
#include "Quorvel/Code/WrapLinesToggle.h"

#include "support/QStringPrinter.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

TEST(WrapLinesToggle, FollowsAndSetsTheSharedSetting)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    WrapLinesToggle toggle(state);
    // Never shown, yet it must follow the state and take clicks like the first.
    WrapLinesToggle other(state);
    toggle.show();
    QSignalSpy changes(&state, &AppState::wrapsLongLinesChanged);
    EXPECT_EQ(toggle.accessibleName(), "Wrap Lines");
    EXPECT_FALSE(toggle.icon().isNull());

    // The steps run in order on the same state, and changeCount is a running total: true, false,
    // true, false makes three changes after the start.
    const struct {
        const char *what;
        std::function<void()> act;
        bool wraps;
        int changeCount;
    } steps[] = {
        {"as it starts", [] {}, true, 0},
        {"a click", [&] { QTest::mouseClick(&toggle, Qt::LeftButton); }, false, 1},
        {"a click on the other toggle", [&] { QTest::mouseClick(&other, Qt::LeftButton); }, true, 2},
        {"a change from elsewhere", [&] { state.setWrapsLongLines(false); }, false, 3},
    };
    for (const auto &step : steps) {
        step.act();
        EXPECT_EQ(state.wrapsLongLines(), step.wraps) << step.what;
        EXPECT_EQ(changes.count(), step.changeCount) << step.what << ": one change, one signal";
        for (const WrapLinesToggle *shown : {&toggle, &other}) {
            EXPECT_EQ(shown->isChecked(), step.wraps) << step.what;
            // The help names what a click will do.
            EXPECT_EQ(shown->toolTip(), step.wraps ? "Long lines wrap. Click to keep each line on one row."
                                                   : "Wrap long lines")
                << step.what;
        }
    }
    EXPECT_EQ(fixture.settings->boolValue("wrapsLongLines"), false);
}

} // namespace
