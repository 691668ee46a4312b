/*
 * Runs the desktop notification centre against a test server on a message bus, with a clock and a
 * save timer that the tests move by hand. A request is added with a local date and time, the
 * centre arms one alarm for the earliest, and when the clock reaches it the request turns from
 * pending to delivered and is sent to the server with Notify. Answers and closings come back as
 * bus signals, so tests poll with waitUntil() for what should happen and let the event loop run
 * for a while to show that something does not. Requests are also kept in a file, written and read
 * on a worker.
 */
#include "QuorvelCore/Notifications/FreedesktopNotificationCenter.h"
#include "QuorvelCore/Notifications/NotificationStore.h"

#include "support/EventLoopWait.h"
#include "support/NotificationFixture.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::NotificationFixture;
using test::waitUntil;

// Expects ISO text. With a trailing "Z" the result is in UTC, so expected instants do not depend
// on the time zone a test has set.
QDateTime centerTestTime(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Date and time are a wall-clock minute without a zone. The body has markup characters so that
// escaping can be seen, and the identifier is repeated in userInfo so that an answer can be traced
// to its request.
NotificationRequest centerTestRequest(const QString &identifier, const QDate &date, const QTime &time,
                                      const QString &category = QStringLiteral("reminder"))
{
    NotificationRequest request;
    request.identifier = identifier;
    request.title = QStringLiteral("Atlas");
    request.body = QStringLiteral("Reminder: <b>ship</b> & tell");
    request.threadIdentifier = QStringLiteral("thread");
    request.categoryIdentifier = category;
    request.userInfo = {{QStringLiteral("key"), identifier}};
    request.date = date;
    request.time = time;
    return request;
}

QStringList centerTestIdentifiers(const QList<NotificationRequest> &requests)
{
    // The order is kept, so comparing the result also checks the order in which the centre lists
    // its requests.
    QStringList identifiers;
    for (const NotificationRequest &request : requests)
        identifiers.append(request.identifier);
    return identifiers;
}

// The category matches the default one in centerTestRequest(), so its two actions become buttons
// once a test has called setCategories().
const QList<NotificationCategory> centerTestCategories {
    {QStringLiteral("reminder"),
     {{QStringLiteral("done"), QStringLiteral("Done")}, {QStringLiteral("snooze"), QStringLiteral("In 1 hour")}}},
};

// The server's Notify calls, as the server saw them, once `count` have come.
QJsonArray notifyCalls(const NotificationFixture &fixture, qsizetype count)
{
    // The wait may run out without a failure here, and more calls than asked for may have come, so
    // callers check the size themselves where it matters.
    waitUntil([&] { return fixture.server.calls(QStringLiteral("Notify")).size() >= count; }, 10000);
    return fixture.server.calls(QStringLiteral("Notify"));
}

TEST(FreedesktopNotificationCenter, ShowsADueRequestWithTheServersCapabilities)
{
    // In UTC the local time 10:05 of the request is the same as the instant 10:05Z, which keeps
    // the expected times simple.
    test::TimeZoneGuard zone("UTC");
    struct Case {
        QStringList capabilities;
        QString body;
        QJsonArray actions;
    };
    // Actions form a flat list of pairs, identifier then label. The category's own come first, and
    // "default" is added for a click on the notification itself.
    const QList<Case> cases {
        {{QStringLiteral("actions"), QStringLiteral("body-markup")},
         QStringLiteral("Reminder: &lt;b&gt;ship&lt;/b&gt; &amp; tell"),
         QJsonArray {"done", "Done", "snooze", "In 1 hour", "default", "Open"}},
        // Without markup the body goes as it is; without actions there are no buttons.
        {{}, QStringLiteral("Reminder: <b>ship</b> & tell"), QJsonArray {}},
    };
    for (const Case &c : cases) {
        NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"), c.capabilities);
        FreedesktopNotificationCenter &center = *fixture.center;
        center.setCategories(centerTestCategories);
        ASSERT_TRUE(center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(10, 5))));
        // Nothing reaches the server before the start.
        EXPECT_TRUE(fixture.server.calls().isEmpty());
        center.start();
        // Starting arms the alarm for the due minute of the request that was added before.
        EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2030-05-01T10:05:00Z"));
        // Reaching the minute moves the request from pending to delivered at once, before the
        // server has been heard from.
        fixture.clock->set(centerTestTime("2030-05-01T10:05:00Z"));
        EXPECT_TRUE(center.pendingRequests().isEmpty());
        EXPECT_EQ(center.deliveredIdentifiers(), QStringList {QStringLiteral("a")});

        const QJsonArray notify = notifyCalls(fixture, 1);
        ASSERT_EQ(notify.size(), 1);
        // The recorded arguments follow the order of the Notify method: 1 is the id to replace, 2
        // the icon, 3 the title, 4 the body, 5 the actions, 6 the hints and 7 the timeout.
        const QJsonArray arguments = notify[0][QStringLiteral("arguments")].toArray();
        EXPECT_EQ(arguments[1].toInt(), 0);
        EXPECT_EQ(arguments[2].toString(), QString::fromLatin1(NotificationFixture::appID));
        EXPECT_EQ(arguments[3].toString(), u"Atlas"_qs);
        EXPECT_EQ(arguments[4].toString(), c.body);
        EXPECT_EQ(arguments[5].toArray(), c.actions);
        const QJsonObject hints = arguments[6].toObject();
        EXPECT_EQ(hints[QStringLiteral("desktop-entry")].toString(), QString::fromLatin1(NotificationFixture::appID));
        EXPECT_EQ(hints[QStringLiteral("sound-name")].toString(), u"message-new-instant"_qs);
        EXPECT_EQ(arguments[7].toInt(), 0);
    }
}

TEST(FreedesktopNotificationCenter, AnswersCountOnlyFromTheServerThatShowedOurNotification)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    FreedesktopNotificationCenter &center = *fixture.center;
    center.setCategories(centerTestCategories);
    center.start();
    QSignalSpy answers(&center, &NotificationCenter::answered);
    center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(10, 1)));
    fixture.clock->set(centerTestTime("2030-05-01T10:01:00Z"));
    // After the eight arguments of Notify, index 8 of the record holds the id the server gave the
    // notification.
    const uint id = uint(notifyCalls(fixture, 1)[0][QStringLiteral("arguments")][8].toInt());
    // The server has recorded the call, but its reply may still be on the way; the centre has to
    // know the id before answers are tried.
    test::runEventLoop(200);

    // Forged by another connection, broadcast and sent to the centre's connection; and
    // an id the centre never showed, from the server itself.
    const QString centreName = fixture.server.bus().baseService();
    // The same signal the server would send, with the right id and a valid action, so that the
    // sender is what differs.
    const QStringList forged {QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/Notifications"),
                              QStringLiteral("--signal"), QStringLiteral("org.freedesktop.Notifications.ActionInvoked"),
                              QStringLiteral("uint32 %1").arg(id), QStringLiteral("'done'")};
    // The exit code 0 shows that the signal really went out; otherwise the missing answer would
    // prove nothing.
    EXPECT_EQ(fixture.server.runOnBus(QStringLiteral("gdbus"),
                                      QStringList {QStringLiteral("emit"), QStringLiteral("--session")} + forged),
              0);
    EXPECT_EQ(fixture.server.runOnBus(QStringLiteral("gdbus"),
                                      QStringList {QStringLiteral("emit"), QStringLiteral("--session"),
                                                   QStringLiteral("--dest"), centreName}
                                          + forged),
              0);
    // Sent by the real server, but with an id that belongs to no notification of the centre.
    fixture.server.emitSignal(QStringLiteral("ActionInvoked"), id + 7, QStringLiteral("done"));
    // When nothing comes this takes the full half second. Its result is not used, since the check
    // below says the same.
    waitUntil([&] { return !answers.isEmpty(); }, 500);
    EXPECT_TRUE(answers.isEmpty());

    // The server's own answer comes with its token, and the notification is closed.
    fixture.server.emitSignal(QStringLiteral("ActivationToken"), id, QStringLiteral("token-1"));
    // The token has to be sent first: it comes as a signal of its own, and the centre joins it to
    // the action that follows for the same id.
    fixture.server.emitSignal(QStringLiteral("ActionInvoked"), id, QStringLiteral("snooze"));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 10000));
    // Taking the answer out empties the spy, so the later check for a second answer starts from
    // nothing.
    const auto answer = answers.takeFirst().at(0).value<NotificationAnswer>();
    EXPECT_EQ(answer.actionIdentifier, u"snooze"_qs);
    EXPECT_EQ(answer.activationToken, QByteArray("token-1"));
    EXPECT_EQ(answer.request.userInfo, (QJsonObject {{QStringLiteral("key"), QStringLiteral("a")}}));
    // After an answer the centre closes the notification itself, and with the id the server gave.
    EXPECT_TRUE(waitUntil([&] { return fixture.server.calls(QStringLiteral("CloseNotification")).size() == 1; }, 10000));
    EXPECT_EQ(fixture.server.calls(QStringLiteral("CloseNotification"))[0][QStringLiteral("arguments")][0].toInt(),
              int(id));
    EXPECT_TRUE(center.deliveredIdentifiers().isEmpty());
    // Answered once: a second click is nothing.
    fixture.server.emitSignal(QStringLiteral("ActionInvoked"), id, QStringLiteral("done"));
    waitUntil([&] { return !answers.isEmpty(); }, 300);
    EXPECT_TRUE(answers.isEmpty());
}

TEST(FreedesktopNotificationCenter, ANewServerNeverGetsTheOldServersIds)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    FreedesktopNotificationCenter &center = *fixture.center;
    center.start();
    QSignalSpy answers(&center, &NotificationCenter::answered);
    center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(10, 1)));
    // Two notifications are shown, so the old server has given out more than one id and the new
    // one, counting afresh, can repeat them.
    center.add(centerTestRequest(QStringLiteral("b"), QDate(2030, 5, 1), QTime(10, 1)));
    fixture.clock->set(centerTestTime("2030-05-01T10:01:00Z"));
    notifyCalls(fixture, 2);
    // Lets the replies arrive, so that the centre holds ids which the restart then makes stale.
    test::runEventLoop(200);

    fixture.server.restart({QStringLiteral("actions")});
    ASSERT_TRUE(waitUntil([&] { return fixture.server.isRunning(); }, 10000));
    // Gives the centre time to learn that the server on the bus is another one.
    test::runEventLoop(300);
    // The new server counts from 1 again: its ids are not ours.
    fixture.server.emitSignal(QStringLiteral("ActionInvoked"), 1, QStringLiteral("done"));
    waitUntil([&] { return !answers.isEmpty(); }, 300);
    EXPECT_TRUE(answers.isEmpty());
    // The two are still listed as delivered, but their ids belonged to the old server. Sending
    // CloseNotification now could close something of another program, so the centre just forgets
    // them.
    center.removeDeliveredNotifications({QStringLiteral("a"), QStringLiteral("b")});
    test::runEventLoop(300);
    EXPECT_TRUE(fixture.server.calls(QStringLiteral("CloseNotification")).isEmpty());
    EXPECT_TRUE(center.deliveredIdentifiers().isEmpty());
}

TEST(FreedesktopNotificationCenter, ClosingByTheServerForgetsAndRemovalClosesOnce)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    FreedesktopNotificationCenter &center = *fixture.center;
    center.start();
    // Withdrawn before the server even heard of it (its capabilities not yet known):
    // never shown.
    center.add(centerTestRequest(QStringLiteral("first"), QDate(2030, 5, 1), QTime(10, 1)));
    center.add(centerTestRequest(QStringLiteral("second"), QDate(2030, 5, 1), QTime(10, 1)));
    fixture.clock->set(centerTestTime("2030-05-01T10:01:00Z"));
    // The event loop has not run since the start, so nothing has been sent and the withdrawal can
    // still stop "first".
    center.removeDeliveredNotifications({QStringLiteral("first")});
    // One call in total, which is the one for "second".
    ASSERT_EQ(notifyCalls(fixture, 1).size(), 1);

    // Withdrawn while the server was showing it: closed once its id is known.
    center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(10, 2)));
    center.add(centerTestRequest(QStringLiteral("b"), QDate(2030, 5, 1), QTime(10, 2)));
    fixture.clock->set(centerTestTime("2030-05-01T10:02:00Z"));
    // By now the capabilities are known, so Notify for "a" has already been sent, but its reply
    // with the id has not come in. The centre has to remember the withdrawal until then.
    center.removeDeliveredNotifications({QStringLiteral("a")});
    // The three calls counted from the beginning are "second", "a" and "b", so "a" is at index 1.
    const QJsonArray notify = notifyCalls(fixture, 3);
    ASSERT_EQ(notify.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return fixture.server.calls(QStringLiteral("CloseNotification")).size() == 1; }, 10000));
    // Reads the id from the first CloseNotification call, so it may be used only after the wait
    // above has found one.
    const auto closed = [&] {
        return fixture.server.calls(QStringLiteral("CloseNotification"))[0][QStringLiteral("arguments")][0].toInt();
    };
    // Due at the same minute, they are shown in the order of their identifiers: "a" first.
    EXPECT_EQ(closed(), notify[1][QStringLiteral("arguments")][8].toInt());
    // "second" and "b" are left; "a" is forgotten although it was shown for a moment.
    EXPECT_EQ(center.deliveredIdentifiers().size(), 2);

    // Dismissed on the desktop: forgotten, and nothing is closed again.
    test::runEventLoop(200);
    // Reports the other two as closed, with 2 as the reason, which stands for a dismissal by the
    // user. The one the centre closed itself is left out.
    for (const QJsonValue &call : notify)
        if (call[QStringLiteral("arguments")][8].toInt() != closed())
            fixture.server.emitSignal(QStringLiteral("NotificationClosed"),
                                      uint(call[QStringLiteral("arguments")][8].toInt()), QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return center.deliveredIdentifiers().isEmpty(); }, 10000));
    // Both were forgotten with the server's signal, so removing them sends nothing, and the count
    // stays at the single close for "a".
    center.removeDeliveredNotifications({QStringLiteral("b"), QStringLiteral("second")});
    test::runEventLoop(300);
    EXPECT_EQ(fixture.server.calls(QStringLiteral("CloseNotification")).size(), 1);
}

TEST(FreedesktopNotificationCenter, WhatCameDueWhileClosedFiresOnceInOrderAfterTheStart)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    {
        // The reference lives in its own block because the centre behind it is destroyed below.
        FreedesktopNotificationCenter &center = *fixture.center;
        center.start();
        center.add(centerTestRequest(QStringLiteral("late"), QDate(2030, 5, 1), QTime(11, 30)));
        // Added after the later one, so the order of adding is not the order in which they are
        // due.
        center.add(centerTestRequest(QStringLiteral("early"), QDate(2030, 5, 1), QTime(11, 0)));
        center.add(centerTestRequest(QStringLiteral("tomorrow"), QDate(2030, 5, 2), QTime(9, 0)));
        // Three additions, one write, when the timer runs out; the write runs on a worker.
        EXPECT_FALSE(QFileInfo::exists(center.storeFile()));
        EXPECT_TRUE(fixture.saveTimer->isActive());
        // The manual timer starts the write, and the file appears some time later, hence the wait.
        fixture.saveTimer->fire();
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(center.storeFile()); }, 10000));
    }
    // Quorvel is closed over the two earlier minutes.
    fixture.startTime = centerTestTime("2030-05-01T12:00:00Z");
    // The old centre goes before the new one is made, so two centres do not work on the same file.
    // The new one begins at startTime, 12:00, with 11:00 and 11:30 already past.
    fixture.center.reset();
    FreedesktopNotificationCenter &restarted = fixture.makeCenter();
    EXPECT_TRUE(restarted.pendingRequests().isEmpty());
    // The stored requests are read on a worker: nothing is ready before they are in.
    restarted.start();
    EXPECT_FALSE(restarted.isReady());
    ASSERT_TRUE(test::waitUntil([&] { return restarted.isReady(); }, 10000));
    // The two missed requests fired as soon as they were loaded, and the one for the next day is
    // still waiting.
    EXPECT_EQ(centerTestIdentifiers(restarted.pendingRequests()), QStringList {QStringLiteral("tomorrow")});
    const QJsonArray notify = notifyCalls(fixture, 2);
    ASSERT_EQ(notify.size(), 2);
    EXPECT_EQ(notify[0][QStringLiteral("arguments")][3].toString(), u"Atlas"_qs);
    EXPECT_EQ(restarted.deliveredIdentifiers().size(), 2);
    // The alarm goes straight to the next pending request, not to a minute already past.
    EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2030-05-02T09:00:00Z"));

    // What fired is gone from the file: a third run shows nothing again.
    ASSERT_TRUE(test::startAndWait(fixture.makeCenter()));
    // Time for a wrong third notification to show up before the calls are counted.
    test::runEventLoop(300);
    EXPECT_EQ(fixture.server.calls(QStringLiteral("Notify")).size(), 2);
    EXPECT_EQ(centerTestIdentifiers(fixture.center->pendingRequests()), QStringList {QStringLiteral("tomorrow")});
}

TEST(FreedesktopNotificationCenter, WritesRunApartAndTheLastChangeReachesTheFile)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    FreedesktopNotificationCenter &center = *fixture.center;
    center.start();
    // Reads the file afresh at each call, so it can be polled. Text that cannot be parsed gives a
    // marker instead of an empty list, so a missing or half-written file is not mistaken for one
    // without requests.
    const auto storedIdentifiers = [&] {
        const auto stored = readNotificationRequests(fixture.data.read(QStringLiteral("notifications.json")));
        return stored ? centerTestIdentifiers(*stored) : QStringList {QStringLiteral("(unreadable)")};
    };
    // A change while the first write may still run is written after it.
    center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 2), QTime(9, 0)));
    fixture.saveTimer->fire();
    // Comes without a turn of the event loop in between, so the first write has not been reported
    // as finished. If the two writes could overtake each other, the file might end up without "b".
    center.add(centerTestRequest(QStringLiteral("b"), QDate(2030, 5, 3), QTime(9, 0)));
    fixture.saveTimer->fire();
    EXPECT_TRUE(waitUntil([&] { return storedIdentifiers() == QStringList {u"a"_qs, u"b"_qs}; }, 10000))
        << qPrintable(storedIdentifiers().join(u','));
    // A change the timer has not written yet is written when the centre goes (at quit).
    center.removePendingRequests({QStringLiteral("a")});
    EXPECT_TRUE(fixture.saveTimer->isActive());
    // Destroying the centre has to finish the write before it returns, which is why the file is
    // checked right away without waiting.
    fixture.center.reset();
    EXPECT_EQ(storedIdentifiers(), QStringList {u"b"_qs});
    // A centre that goes before its stored requests are in keeps them with its change.
    FreedesktopNotificationCenter &restarted = fixture.makeCenter();
    restarted.start();
    // The loop has not run since start(), so the stored "b" is not loaded yet. Writing just what
    // is in memory would leave "c" alone in the file.
    restarted.add(centerTestRequest(QStringLiteral("c"), QDate(2030, 5, 4), QTime(9, 0)));
    fixture.center.reset();
    EXPECT_EQ(storedIdentifiers(), (QStringList {u"b"_qs, u"c"_qs}));
}

TEST(FreedesktopNotificationCenter, AnIdleHourWithManyRequestsADayAheadWakesNothing)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T10:00:00Z"));
    QList<NotificationRequest> stored;
    // Spreads the requests over the next day: i = 0 is due at 10:00 and i = 1999 at 13:19 (10 +
    // 1999 / 600 = 13, 1999 % 60 = 19). Many share a minute, and the earliest is 10:00.
    for (int i = 0; i < 2000; ++i)
        stored.append(centerTestRequest(QStringLiteral("r%1").arg(i), QDate(2030, 5, 2), QTime(10 + i / 600, i % 60)));
    // Written before the start, so the requests come in by loading and no addition can arm the
    // alarm or start a save.
    fixture.data.write(QStringLiteral("notifications.json"), notificationRequestsJson(stored));
    FreedesktopNotificationCenter &center = *fixture.center;
    ASSERT_TRUE(test::startAndWait(center));
    EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2030-05-02T10:00:00Z"));
    // Taken after loading, so just what happens during the idle hour is counted.
    const int starts = fixture.clock->starts();
    for (const char *later : {"2030-05-01T10:01:00Z", "2030-05-01T11:00:00Z"}) {
        // Both times are well before the first due minute; the event loop then gives a stray timer
        // the chance to run.
        fixture.clock->set(centerTestTime(later));
        test::runEventLoop(50);
    }
    // One alarm a day ahead, armed once; no timer of its own runs.
    EXPECT_EQ(fixture.clock->starts(), starts);
    EXPECT_EQ(center.pendingRequests().size(), 2000);
    // Loading is no change, so no save is waiting either.
    EXPECT_FALSE(fixture.saveTimer->isActive());
    for (const QTimer *timer : center.findChildren<QTimer *>())
        EXPECT_FALSE(timer->isActive()) << qPrintable(timer->objectName());
    EXPECT_TRUE(fixture.server.calls(QStringLiteral("Notify")).isEmpty());
}

TEST(FreedesktopNotificationCenter, TriggersFollowTheLocalClockThroughJumpsAndZoneChanges)
{
    test::TimeZoneGuard berlin("Europe/Berlin");
    NotificationFixture fixture(centerTestTime("2024-03-30T12:00:00Z"));
    FreedesktopNotificationCenter &center = *fixture.center;
    center.start();
    // 02:30 does not exist on 2024-03-31 in Berlin: the end of the gap, 03:00 CEST.
    center.add(centerTestRequest(QStringLiteral("gap"), QDate(2024, 3, 31), QTime(2, 30)));
    // Berlin goes from 02:00 CET straight to 03:00 CEST at 01:00Z, so the missing 02:30 is moved
    // to that instant.
    EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2024-03-31T01:00:00Z"));
    // 02:30 on 2024-10-27 comes twice: the first, still CEST.
    center.add(centerTestRequest(QStringLiteral("twice"), QDate(2024, 10, 27), QTime(2, 30)));
    // Removing the earlier request makes the alarm move on to the next one.
    center.removePendingRequests({QStringLiteral("gap")});
    // The first 02:30 is at UTC+2, so 00:30Z; the second, after the change back to UTC+1, would be
    // 01:30Z.
    EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2024-10-27T00:30:00Z"));

    // The zone changes: the same wall-clock minute, another instant.
    {
        // Applies inside this block; the Berlin zone is back when it ends.
        test::TimeZoneGuard tokyo("Asia/Tokyo");
        // A jump to the present time moves nothing but tells the centre to work out its alarm
        // again, now with the new zone.
        fixture.clock->jump(fixture.clock->now());
        // 02:30 in Tokyo, at UTC+9, is 17:30Z on the day before.
        EXPECT_EQ(fixture.clock->armedFor(), centerTestTime("2024-10-26T17:30:00Z"));
        // The clock is set past it: it fires at once.
        fixture.clock->jump(centerTestTime("2024-10-27T00:00:00Z"));
        // 00:00Z on the 27th is past 17:30Z on the 26th, so the request is due within the jump
        // itself.
        EXPECT_TRUE(center.pendingRequests().isEmpty());
        EXPECT_EQ(center.deliveredIdentifiers(), QStringList {QStringLiteral("twice")});
        // With nothing pending there is no alarm at all.
        EXPECT_EQ(fixture.clock->armedFor(), std::nullopt);
    }
}

TEST(FreedesktopNotificationCenter, TheStoredFileIsStrictAndADamagedOneIsSetAside)
{
    const NotificationRequest request = centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(9, 5));
    const QByteArray good = notificationRequestsJson({request});
    // What the centre writes must read back as an equal request, or a restart would change it.
    EXPECT_EQ(readNotificationRequests(good), QList<NotificationRequest> {request});
    // The bad inputs are a request with fields missing, a complete one dated 30 February, JSON
    // that breaks off, and an array where an object is expected. One bad request makes the whole
    // text unreadable rather than being skipped.
    for (const char *bad : {R"({"requests":[{"identifier":"a"}]})",
                            R"({"requests":[{"identifier":"a","title":"","body":"","thread":"","category":"",)"
                            R"("userInfo":{},"date":"2030-02-30","time":"09:05"}]})",
                            "{", "[]"})
        EXPECT_EQ(readNotificationRequests(bad), std::nullopt) << bad;

    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(centerTestTime("2030-05-01T08:00:00Z"));
    // Valid JSON of the right outer shape, but the entry is a number and not a request.
    fixture.data.write(QStringLiteral("notifications.json"), "{\"requests\": [1]}");
    ASSERT_TRUE(test::startAndWait(*fixture.center));
    EXPECT_TRUE(fixture.center->pendingRequests().isEmpty());
    // The damaged file keeps its exact bytes under the new name, so its content is not lost when
    // the centre next saves.
    EXPECT_EQ(fixture.data.read(QStringLiteral("notifications.json.damaged")), QByteArray("{\"requests\": [1]}"));
    // Nothing changed: nothing is written.
    EXPECT_FALSE(fixture.saveTimer->isActive());
}

TEST(FreedesktopNotificationCenter, WithoutABusOrAnIdNothingIsKept)
{
    FreedesktopNotificationCenter::Options options;
    // A connection object for a name that was never registered is not connected, which stands in
    // for a desktop without a message bus.
    options.bus = QDBusConnection(QStringLiteral("no-such-connection"));
    options.appID = QStringLiteral("io.github.quorvel.Test");
    // The centre takes ownership of the clock, which this test has no need to move.
    options.alarm = std::make_unique<test::ManualWallClock>(centerTestTime("2030-05-01T08:00:00Z"));
    FreedesktopNotificationCenter center(std::move(options));
    center.start();
    EXPECT_FALSE(center.isUsable());
    // start() may still be called without a bus, but the centre does not become ready.
    EXPECT_FALSE(center.isReady());
    // A request is refused with false, so the caller learns that no reminder will come.
    EXPECT_FALSE(center.add(centerTestRequest(QStringLiteral("a"), QDate(2030, 5, 1), QTime(9, 5))));
}

} // namespace
} // namespace quorvel
