// Away or not, asked of a stand-in screen saver on the test session's bus, with no system bus
// (so no logind) and no GNOME idle monitor: the screen saver answers both questions.
#include "Quorvel/Phone/UserPresence.h"

#include "support/ScreenSaverStandIn.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::ScreenSaverNameLock;
using quorvel::test::ScreenSaverStandIn;

namespace {

// A connection by a name nobody opened: never connected, as on a computer without a
// system bus.
QDBusConnection noSystemBus()
{
    return QDBusConnection(QStringLiteral("quorvel-test-no-system-bus"));
}

} // namespace

TEST(UserPresence, LockedOrIdleForTwoMinutesIsAway)
{
    ScreenSaverStandIn screenSaver;
    ASSERT_TRUE(screenSaver.isRegistered()) << screenSaver.problem().toStdString();
    const QDBusConnection session = QDBusConnection::sessionBus();

    struct Case {
        bool locked;
        quint32 idle;
        bool away;
    };
    const Case cases[] = {
        {false, 0, false},
        {false, 119, false},
        {false, 120, true},
        {false, 4000, true},
        // A locked screen is away even right after input.
        {true, 0, true},
    };
    for (const Case &row : cases) {
        screenSaver.setActive(row.locked);
        screenSaver.setIdleSeconds(row.idle);
        EXPECT_EQ(UserPresence::isAway(session, noSystemBus()), row.away)
            << "locked " << row.locked << ", idle " << row.idle;
    }
    EXPECT_EQ(UserPresence::idleSeconds(session), 0.0) << "the last row's idle time";
    EXPECT_EQ(UserPresence::screenLocked(session, noSystemBus()), true);
    EXPECT_GT(screenSaver.calls(), 0);
}

TEST(UserPresence, NobodyAnsweringIsNotAwayAndAnswersAtOnce)
{
    // Holding the name's lock without owning it: nothing answers there.
    ScreenSaverNameLock nobody;
    const QDBusConnection session = QDBusConnection::sessionBus();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(UserPresence::isAway(session, noSystemBus()));
    EXPECT_FALSE(UserPresence::idleSeconds(session));
    EXPECT_FALSE(UserPresence::screenLocked(session, noSystemBus()));
    // A missing service is an error answer, not a wait for the time-outs.
    EXPECT_LT(clock.elapsed(), 4 * UserPresence::timeout);
    // No session bus at all: not away either.
    EXPECT_FALSE(UserPresence::isAway(noSystemBus(), noSystemBus()));
}
