/*
 * Checks how a project's reminders become desktop notifications and how the answers come back. An
 * update brings what the notification centre holds in line with the wanted list, under identifiers
 * made of a project prefix and the reminder's key, and the centre passes due requests to a
 * notification server on D-Bus. The last test puts a real dunst in place of the fixture's server.
 * Time comes from a clock the tests set by hand, so a reminder comes due when they move it.
 */
#include "Quorvel/Reminders/ReminderNotifications.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include "support/EnvironmentGuard.h"
#include "support/EventLoopWait.h"
#include "support/NotificationFixture.h"
#include "support/QStringPrinter.h"
#include "support/TimeZoneGuard.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonObject>
#include <QProcess>

#include <csignal>

#include <unistd.h>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::NotificationFixture;

const QUuid reminderTestProject = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));
const QUuid reminderTestOther = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4061-8273-8495a6b7c8d9}"));
const QDateTime reminderTestNow = QDateTime::fromString(QStringLiteral("2030-05-01T10:00:00Z"), Qt::ISODate);

Reminder reminderAt(int minutes, const QString &text, bool toClaude = false)
{
    return Reminder(reminderTestNow.addSecs(minutes * 60), text, toClaude);
}

// The centre's requests and notifications in short: "pending P:<key> <title>|<body>" or
// "delivered O:<key>", P for the updated project and O for the other.
QStringList reminderCenterState(const FreedesktopNotificationCenter &center)
{
    const auto shortened = [](QString identifier) {
        identifier.replace(ReminderNotifications::prefix(reminderTestProject), QStringLiteral("P:"));
        identifier.replace(ReminderNotifications::prefix(reminderTestOther), QStringLiteral("O:"));
        return identifier;
    };
    QStringList state;
    for (const NotificationRequest &request : center.pendingRequests())
        state.append(QStringLiteral("pending %1 %2|%3").arg(shortened(request.identifier), request.title, request.body));
    for (const QString &identifier : center.deliveredIdentifiers())
        state.append(QStringLiteral("delivered ") + shortened(identifier));
    // Sorted, so that the order in which the centre lists things does not matter. Delivered lines
    // come before pending ones, and expected lists have to be written that way.
    state.sort();
    return state;
}

// A centre at 10:00 holding, for both projects, what the case starts from.
struct ReminderNotificationsSetup {
    // The clock starts at 09:00, an hour before the test's time. Reminders of `delivered`, such as
    // one at 09:30, are added while still ahead and come due when the clock moves to 10:00; those
    // of `pending` are added after that and stay waiting.
    explicit ReminderNotificationsSetup(const QList<std::pair<QUuid, Reminder>> &delivered = {},
                                        const QList<std::pair<QUuid, Reminder>> &pending = {})
        : fixture(reminderTestNow.addSecs(-3600)), notifications(fixture.center.get(), [this] { return fixture.clock->now(); })
    {
        fixture.center->start();
        // What is delivered was added before its time and came due.
        for (const auto &[project, reminder] : delivered)
            fixture.center->add(request(project, reminder, QStringLiteral("Reminder: ") + reminder.text));
        fixture.clock->set(reminderTestNow);
        for (const auto &[project, reminder] : pending)
            fixture.center->add(request(project, reminder, QStringLiteral("Reminder: ") + reminder.text));
    }

    // A request shaped like those an update makes, but with the title "Before", so a test can tell
    // a request that was left alone from one that was written anew with the project's name.
    static NotificationRequest request(const QUuid &project, const Reminder &reminder, const QString &body)
    {
        NotificationRequest request;
        request.identifier = ReminderNotifications::prefix(project) + reminder.key;
        request.title = QStringLiteral("Before");
        request.body = body;
        request.userInfo = {{QStringLiteral("projectID"), uuidText(project)}, {QStringLiteral("key"), reminder.key}};
        // The request takes the date and time as read on a local clock, so the tests pin the zone
        // to UTC: 10:30 UTC then stays 10:30.
        const QDateTime local = reminder.date.toLocalTime();
        request.date = local.date();
        request.time = local.time();
        return request;
    }

    // Declared first, because `notifications` takes the centre's pointer and reads the clock; it
    // is then also destroyed last.
    NotificationFixture fixture;
    ReminderNotifications notifications;
};

// Each case builds a fresh centre, runs one update for the first project and compares the complete
// state, so a change to the other project's requests would show as well.
TEST(ReminderNotifications, AnUpdateBringsTheProjectsRequestsInLineWithItsList)
{
    test::TimeZoneGuard zone("UTC");
    const Reminder past = reminderAt(-30, QStringLiteral("past"));
    const Reminder atNow = reminderAt(0, QStringLiteral("now"));
    const Reminder later = reminderAt(30, QStringLiteral("later"));
    const Reminder forClaude = reminderAt(60, QStringLiteral("fix it"), true);
    // The same minute as `later` with other words, which gives another key.
    const Reminder renamed = reminderAt(30, QStringLiteral("later, reworded"));
    const QString laterKey = later.key;
    struct Case {
        const char *name;
        QList<std::pair<QUuid, Reminder>> delivered;
        QList<std::pair<QUuid, Reminder>> pending;
        QList<Reminder> list;
        QStringList expected;
        // True in the cases whose list has a reminder still ahead, even if its request is already
        // there and nothing is added.
        bool asked;
    };
    const QList<Case> cases {
        {"an empty list clears the project and nothing else",
         {{reminderTestProject, past}, {reminderTestOther, past}},
         {{reminderTestProject, later}, {reminderTestOther, later}},
         {},
         {"delivered O:" + past.key, "pending O:" + laterKey + " Before|Reminder: later"},
         false},
        {"a reminder due this minute is not scheduled and its notification stays",
         {{reminderTestProject, atNow}},
         {},
         {atNow},
         {"delivered P:" + atNow.key},
         false},
        {"new ones are added with the project's name, the same key once",
         {},
         {},
         {later, forClaude, later},
         {"pending P:" + laterKey + " Atlas|Reminder: later",
          "pending P:" + forClaude.key + " Atlas|For Claude: fix it"},
         true},
        {"a request with the wanted body stays as it is (its old title too)",
         {},
         {{reminderTestProject, later}},
         {later},
         {"pending P:" + laterKey + " Before|Reminder: later"},
         true},
        {"a new key replaces the old request; a past one in the list keeps its notification",
         {{reminderTestProject, past}},
         {{reminderTestProject, later}},
         {past, renamed},
         {"delivered P:" + past.key, "pending P:" + renamed.key + " Atlas|Reminder: later, reworded"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReminderNotificationsSetup setup(c.delivered, c.pending);
        setup.notifications.update(reminderTestProject, QStringLiteral("Atlas"), c.list);
        EXPECT_EQ(reminderCenterState(*setup.fixture.center), c.expected);
        EXPECT_EQ(setup.notifications.askedForPermission(), c.asked);
    }

    // Another body under the wanted identifier is replaced with the current one.
    ReminderNotificationsSetup setup;
    setup.fixture.center->add(
        ReminderNotificationsSetup::request(reminderTestProject, later, QStringLiteral("Reminder: old words")));
    // The counterpart of the fourth case: there the body matched and the title "Before" stayed,
    // here it differs and the whole request is written anew, title included.
    setup.notifications.update(reminderTestProject, QStringLiteral("Atlas"), {later});
    EXPECT_EQ(reminderCenterState(*setup.fixture.center),
              QStringList {"pending P:" + laterKey + " Atlas|Reminder: later"});
    // Asked once per run, whichever project comes next.
    setup.notifications.update(reminderTestOther, QStringLiteral("Other"), {forClaude});
    EXPECT_TRUE(setup.notifications.askedForPermission());
}

// The centre is not started when the updates come, so nothing is requested and the server sees no
// call. Starting it applies what was kept, and the state then holds the 10:09 reminder but not the
// 10:05 one.
TEST(ReminderNotifications, UpdatesBeforeTheCentreIsReadyWaitForItAndTheLastWins)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(reminderTestNow);
    ReminderNotifications notifications(fixture.center.get(), [&] { return fixture.clock->now(); });
    notifications.update(reminderTestProject, QStringLiteral("Atlas"), {reminderAt(5, QStringLiteral("one"))});
    notifications.update(reminderTestProject, QStringLiteral("Atlas"), {reminderAt(9, QStringLiteral("two"))});
    EXPECT_TRUE(fixture.center->pendingRequests().isEmpty());
    EXPECT_TRUE(fixture.server.calls().isEmpty());
    fixture.center->start();
    EXPECT_EQ(reminderCenterState(*fixture.center),
              QStringList {"pending P:" + reminderAt(9, QStringLiteral("two")).key + " Atlas|Reminder: two"});
}

// First handleAnswer is called directly with a table of actions, then one answer travels the whole
// way over the bus from the server.
TEST(ReminderNotifications, AnswersReachTheirHandlers)
{
    test::TimeZoneGuard zone("UTC");
    test::EnvironmentGuard environment;
    // Cleared first, so the token found at the end must have been set during the test.
    environment.unset("XDG_ACTIVATION_TOKEN");
    ReminderNotificationsSetup setup;
    QStringList calls;
    setup.notifications.setUp(
        [&](const QUuid &id, const QString &key) { calls << "done " + uuidText(id) + " " + key; },
        [&](const QUuid &id, const QString &key) { calls << "snooze " + uuidText(id) + " " + key; },
        [&](const QUuid &id, const QString &key) { calls << "send " + uuidText(id) + " " + key; },
        [&](const QUuid &id) { calls << "open " + uuidText(id); });
    const QString project = uuidText(reminderTestProject);

    struct Case {
        QString action;
        QJsonObject userInfo;
        QString expected;
    };
    // The id is given in lower case; handlers get a QUuid, so the case of its letters makes no
    // difference.
    const QJsonObject good {{QStringLiteral("projectID"), project.toLower()}, {QStringLiteral("key"), QStringLiteral("k")}};
    // An action outside done, snooze and send opens the project. A missing or non-text key, or a
    // missing or unreadable project, calls no handler at all, even for `default`, whose handler
    // takes no key.
    const QList<Case> cases {
        {QStringLiteral("done"), good, "done " + project + " k"},
        {QStringLiteral("snooze"), good, "snooze " + project + " k"},
        {QStringLiteral("send"), good, "send " + project + " k"},
        {QStringLiteral("default"), good, "open " + project},
        {QStringLiteral("anything"), good, "open " + project},
        {QStringLiteral("default"), {{QStringLiteral("projectID"), project}}, QString()},
        {QStringLiteral("done"), {{QStringLiteral("projectID"), project}, {QStringLiteral("key"), 3}}, QString()},
        {QStringLiteral("done"), {{QStringLiteral("projectID"), QStringLiteral("nope")}, {QStringLiteral("key"), QStringLiteral("k")}}, QString()},
        {QStringLiteral("done"), {{QStringLiteral("key"), QStringLiteral("k")}}, QString()},
    };
    for (const Case &c : cases) {
        calls.clear();
        setup.notifications.handleAnswer(c.action, c.userInfo);
        EXPECT_EQ(calls, c.expected.isEmpty() ? QStringList() : QStringList {c.expected}) << qPrintable(c.action);
    }

    // The whole way: shown by the server at its minute, Send to Claude chosen there.
    const Reminder reminder = reminderAt(5, QStringLiteral("build"), true);
    setup.notifications.update(reminderTestProject, QStringLiteral("Atlas"), {reminder});
    calls.clear();
    setup.fixture.clock->set(reminder.date);
    ASSERT_TRUE(test::waitUntil([&] { return setup.fixture.server.calls(QStringLiteral("Notify")).size() == 1; }));
    // In the Notify call, argument 5 is the list of actions, each key followed by its label. The
    // call itself has eight arguments, 0 to 7; the fixture's record holds the notification's id as
    // number 8.
    const QJsonArray arguments = setup.fixture.server.calls(QStringLiteral("Notify"))[0][QStringLiteral("arguments")].toArray();
    EXPECT_EQ(arguments[5].toArray(), (QJsonArray {"send", "Send to Claude", "snooze", "In 1 hour", "done", "Done",
                                                   "default", "Open"}));
    // The server has noted the call, but its reply with the id may still be on its way to the
    // centre, and the signals below refer to the notification by that id.
    test::runEventLoop(200);
    const uint id = uint(arguments[8].toInt());
    setup.fixture.server.emitSignal(QStringLiteral("ActivationToken"), id, QStringLiteral("raise-me"));
    setup.fixture.server.emitSignal(QStringLiteral("ActionInvoked"), id, QStringLiteral("send"));
    ASSERT_TRUE(test::waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList {"send " + project + " " + reminder.key});
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("raise-me"));
}

// Built without a centre, so an update has nowhere to go and does not ask for permission. An
// answer still reaches its handler. The three empty handlers are not reached, as `default` goes to
// the fourth.
TEST(ReminderNotifications, WithoutAUsableCentreOnlyTheHandlersAreKept)
{
    ReminderNotifications notifications;
    int opened = 0;
    notifications.setUp({}, {}, {}, [&](const QUuid &) { ++opened; });
    notifications.update(reminderTestProject, QStringLiteral("Atlas"), {reminderAt(5, QStringLiteral("x"))});
    EXPECT_FALSE(notifications.askedForPermission());
    notifications.handleAnswer(QStringLiteral("default"), {{QStringLiteral("projectID"), uuidText(reminderTestProject)},
                                                           {QStringLiteral("key"), QStringLiteral("k")}});
    EXPECT_EQ(opened, 1);
}

// Debian's dunst on an X server of its own (xvfb-run), on the fixture's bus, its context
// menu answered by a dmenu script that picks "In 1 hour". Stopped with its X server.
class ReminderDunst {
public:
    explicit ReminderDunst(const test::NotificationServer &server, const test::TempDir &folder)
    {
        // dunst writes the menu's lines to the script's input and takes what it prints as the
        // choice; grep prints just the line that holds "In 1 hour".
        const QString picker = folder.write(QStringLiteral("pick.sh"), "#!/bin/sh\ngrep 'In 1 hour'\n");
        QFile::setPermissions(picker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString config = folder.write(QStringLiteral("dunstrc"),
                                            "[global]\n    dmenu = " + picker.toUtf8() + "\n");
        m_process.setProcessEnvironment(server.environment());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A group of its own, so that dunst and the X server end with it.
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        // -a lets xvfb-run look for a free display number, so a running X server is not in the
        // way.
        m_process.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("dunst"),
                                                      QStringLiteral("-config"), config});
        m_process.waitForStarted(10000);
    }
    ~ReminderDunst()
    {
        // The minus sign addresses the process group, whose number is the child's own pid since
        // setpgid(0, 0) ran in it.
        if (m_process.processId() > 0)
            ::kill(-pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

TEST(ReminderNotifications, DunstsAnswersReachOpenAndSnooze)
{
    test::TimeZoneGuard zone("UTC");
    NotificationFixture fixture(reminderTestNow);
    // Gives up the name org.freedesktop.Notifications, which has one owner at a time, so that
    // dunst can take it on the same bus.
    fixture.server.stop();
    test::TempDir folder;
    // Declared after the fixture and the folder, so dunst is stopped before either of them is
    // destroyed.
    ReminderDunst dunst(fixture.server, folder);
    const auto owner = [&] {
        return fixture.server.bus().interface()->serviceOwner(QStringLiteral("org.freedesktop.Notifications")).value();
    };
    ASSERT_TRUE(test::waitUntil([&] { return !owner().isEmpty(); }, 20000));

    ReminderNotifications notifications(fixture.center.get(), [&] { return fixture.clock->now(); });
    QStringList calls;
    notifications.setUp({}, [&](const QUuid &, const QString &key) { calls << "snooze " + key; }, {},
                        [&](const QUuid &id) { calls << "open " + uuidText(id); });
    fixture.center->start();
    const Reminder first = reminderAt(5, QStringLiteral("look"));
    const Reminder second = reminderAt(10, QStringLiteral("look again"));
    notifications.update(reminderTestProject, QStringLiteral("Atlas"), {first, second});
    // Asks dunst itself how many notifications are on screen. Output that is empty or not a number
    // counts as 0.
    const auto displayed = [&] {
        QByteArray output;
        fixture.server.runOnBus(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")}, &output);
        return output.trimmed().toInt();
    };

    fixture.clock->set(first.date);
    ASSERT_TRUE(test::waitUntil([&] { return displayed() == 1; }, 20000));
    test::runEventLoop(300);
    // Invokes the action of the notification on screen from outside, in place of a click; it has
    // to come back as an answer that opens the project.
    EXPECT_EQ(fixture.server.runOnBus(QStringLiteral("dunstctl"), {QStringLiteral("action"), QStringLiteral("0")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !calls.isEmpty(); }, 20000));
    EXPECT_EQ(calls, QStringList {"open " + uuidText(reminderTestProject)});
    // Answered, it is closed.
    EXPECT_TRUE(test::waitUntil([&] { return displayed() == 0; }, 20000));

    calls.clear();
    fixture.clock->set(second.date);
    // A count of 1 means the second notification, as the wait above saw the first one gone.
    ASSERT_TRUE(test::waitUntil([&] { return displayed() == 1; }, 20000));
    test::runEventLoop(300);
    // Opens the context menu, which the script answers with the snooze entry.
    EXPECT_EQ(fixture.server.runOnBus(QStringLiteral("dunstctl"), {QStringLiteral("context")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !calls.isEmpty(); }, 20000));
    EXPECT_EQ(calls, QStringList {"snooze " + second.key});
}

} // namespace
} // namespace quorvel
