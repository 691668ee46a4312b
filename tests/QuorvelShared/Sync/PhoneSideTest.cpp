/*
 * Checks what the phone does with synced data: which records it accepts, when an overview is
 * stale, how far a sent command has come, what makes a widget reload, which links open the app and
 * how projects are ranked. Small builders make snapshots and overviews around one fixed moment,
 * and the tests shift that moment to get ages and boundaries. Most tests are tables of cases run
 * through a single call, with the current time passed in as an argument, so no result depends on
 * the machine's clock.
 */
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/Sync/AppLink.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/PhoneCommandProgress.h"
#include "QuorvelShared/Sync/SyncSchema.h"
#include "QuorvelShared/Sync/SyncedProjects.h"
#include "QuorvelShared/Sync/WidgetReload.h"

#include "support/QStringPrinter.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Ages and boundaries below are offsets from this moment, so moving it also changes the seconds
// since 2001 written out in the widget test.
const QDateTime phoneSideWhen(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
const QUuid phoneSideProjectID = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}"));
// A second valid id, for cases where a record's name or project must differ from its payload
// without being malformed.
const QUuid phoneSideOtherID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-9c7d-8e9fa0b1c2d3}"));

// The defaults give equal status, score and time, so two snapshots built with them differ just in
// what the test passes.
ProjectSnapshot phoneSideProject(const QUuid &id, const QString &name, ProjectStatus status = ProjectStatus::active,
    qint64 attentionScore = 0, const QDateTime &updatedAt = phoneSideWhen)
{
    ProjectSnapshot snapshot;
    snapshot.id = id;
    snapshot.name = name;
    snapshot.status = status;
    snapshot.attentionScore = attentionScore;
    snapshot.updatedAt = updatedAt;
    snapshot.now = {{QStringLiteral("Ship it"), false}};
    return snapshot;
}

// The id is taken as plain text, so tests can pass "a" or "z" where just identity and order matter
// and a full UUID where the record name is checked.
ClaudeSnapshot phoneSideClaude(const QString &id, ClaudeSnapshot::State state,
    std::optional<QString> question = std::nullopt, const QDateTime &updatedAt = phoneSideWhen)
{
    return ClaudeSnapshot(id, phoneSideProjectID, QStringLiteral("Fix the build"), state, std::move(question),
        QStringLiteral("Done."), updatedAt, CodingAgent::claude);
}

SyncOverview phoneSideOverview(const QDateTime &sentAt, QList<ProjectStatus> statuses = {ProjectStatus::active})
{
    return SyncOverview(sentAt, std::move(statuses), 1, true, true, true, CodingAgent::claude);
}

template<typename Record> QByteArray phoneSideBytes(const Record &record)
{
    // A failed encoding becomes empty bytes; where a record is expected back, it then shows as a
    // failed comparison.
    return SyncSchema::encode(record).valueOr(QByteArray());
}

QByteArray phoneSideJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// A record is accepted when its type, its name and the id inside its payload agree. The refused
// cases start from a good record and spoil one of these, so a refusal can be traced to a single
// cause.
TEST(PhoneSide, ReadsARecordOnlyUnderItsOwnTypeAndName)
{
    const ProjectSnapshot project = phoneSideProject(phoneSideProjectID, QStringLiteral("<b>x</b>"));
    const SyncOverview overview = phoneSideOverview(phoneSideWhen);
    const ClaudeSnapshot claude = phoneSideClaude(QStringLiteral("5e0c7a9b-1d2e-4f3a-8b4c-5d6e7f8a9b0c"),
        ClaudeSnapshot::State::needsYou, QStringLiteral("Run the tests?"));
    const PhoneCommand command(QUuid::createUuid(), PhoneCommand::Action::addTask, phoneSideProjectID, std::nullopt,
        QStringLiteral("Write docs"), QStringLiteral("next"), std::nullopt, phoneSideWhen);
    const ClaudeAlert alert(QUuid::createUuid(), ClaudeAlert::Kind::done, phoneSideProjectID, QStringLiteral("p"),
        std::nullopt, QStringLiteral("Done"), phoneSideWhen, std::nullopt);

    // Written out by hand in lower case instead of being built by SyncSchema, so the table also
    // pins the text form of the names.
    const QString projectName = QStringLiteral("project-6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    const QString claudeName = QStringLiteral("claude-5e0c7a9b-1d2e-4f3a-8b4c-5d6e7f8a9b0c");
    // Both objects are copies of a valid payload with one defect each, an unknown state and a
    // missing date, so nothing else can explain why they are refused.
    QJsonObject claudeObject = claude.payload();
    claudeObject.insert("state", "sleeping");
    QJsonObject claudeWithoutDate = claude.payload();
    claudeWithoutDate.remove("updatedAt");

    struct Case {
        const char *what;
        QString type;
        QString name;
        QByteArray payload;
        // Empty means the record is refused. Commands and alerts are refused here too, although
        // they carry their own proper names: decodeRecord gives back projects, overviews and agent
        // sessions.
        std::optional<SyncedRecord> read;
    };
    const Case cases[] = {
        {"project", "Project", projectName, phoneSideBytes(project), SyncedRecord {project}},
        {"overview", "Overview", "overview", phoneSideBytes(overview), SyncedRecord {overview}},
        {"claude", "Claude", claudeName, phoneSideBytes(claude), SyncedRecord {claude}},
        // The name is built again from the payload's id, never compared as UUID text.
        {"upper-case name", "Project", "project-" + uuidText(phoneSideProjectID), phoneSideBytes(project), {}},
        {"another project's name", "Project", SyncSchema::projectRecordName(phoneSideOtherID), phoneSideBytes(project),
            {}},
        {"another session's name", "Claude", "claude-5E0C7A9B-1D2E-4F3A-8B4C-5D6E7F8A9B0C", phoneSideBytes(claude), {}},
        {"type in lower case", "project", projectName, phoneSideBytes(project), {}},
        {"overview named Overview", "Overview", "Overview", phoneSideBytes(overview), {}},
        {"overview under another type", "Project", "overview", phoneSideBytes(overview), {}},
        {"project under the overview's type", "Overview", "overview", phoneSideBytes(project), {}},
        {"command", "Command", command.recordName(), phoneSideBytes(command), {}},
        {"alert", "Alert", alert.recordName(), phoneSideBytes(alert), {}},
        {"unknown state", "Claude", claudeName, phoneSideJson(claudeObject), {}},
        {"no updatedAt", "Claude", claudeName, phoneSideJson(claudeWithoutDate), {}},
        {"empty project", "Project", projectName, QByteArray(), {}},
        {"empty overview", "Overview", "overview", QByteArray(), {}},
        {"not JSON", "Claude", claudeName, QByteArray("\xff{\"id\":"), {}},
        {"a JSON array", "Overview", "overview", QByteArray("[]"), {}},
    };
    // Comparing optionals checks both directions at once: a good record must come back with its
    // value, and a bad one must come back as nothing, not as a half-filled record.
    for (const Case &c : cases)
        EXPECT_EQ(SyncSchema::decodeRecord(c.type, c.name, c.payload), c.read) << c.what;

    // A record of one kind never equals one of another, nor the same kind with another value.
    EXPECT_NE(SyncedRecord {project}, SyncedRecord {overview});
    // The kinds match here, so it is the one second between the two sentAt values that makes them
    // unequal.
    EXPECT_NE(SyncedRecord {overview}, SyncedRecord {phoneSideOverview(phoneSideWhen.addSecs(1))});
}

TEST(PhoneSide, SyncedProjectsReadBackWhatTheyWrite)
{
    // The first value has no projects and no overview, the smallest that can be written. The
    // second carries 250 ms in sentAt, so a format that kept whole seconds would fail the
    // comparison.
    const SyncedProjects values[] = {
        SyncedProjects({}, std::nullopt),
        SyncedProjects({phoneSideProject(phoneSideProjectID, "a"), phoneSideProject(phoneSideOtherID, "b")},
            phoneSideOverview(phoneSideWhen.addMSecs(250))),
    };
    for (const SyncedProjects &value : values) {
        const QByteArray bytes = phoneSideBytes(value);
        const auto decoded = SyncSchema::decode<SyncedProjects>(bytes);
        ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString();
        EXPECT_EQ(*decoded, value) << bytes.toStdString();
    }
    // A missing overview is left out, while an empty project list is still written. The two lines
    // below show the reason: without "projects" the text is refused.
    EXPECT_EQ(phoneSideBytes(values[0]), QByteArray(R"({"projects":[]})"));
    EXPECT_FALSE(SyncSchema::decode<SyncedProjects>(R"({"overview":null})").hasValue());
    // One incomplete project makes the whole list fail; it is not skipped, so the phone can't show
    // a shortened list as if it were complete.
    EXPECT_FALSE(SyncSchema::decode<SyncedProjects>(R"({"projects":[{"name":"a"}]})").hasValue());
}

// The limit is six hours, 6 * 3600 = 21600 s, and exactly that age is still fresh. One millisecond
// more, 21600001 ms, is stale, so the age must not be rounded to whole seconds before it is
// compared.
TEST(PhoneSide, OverviewGoesStaleAfterSixHours)
{
    struct Case {
        QDateTime sentAt;
        QDateTime now;
        bool stale;
    };
    // The last two rows are the edges: a date in the future counts as fresh, which covers a phone
    // clock that runs behind, and an invalid date counts as stale.
    const Case cases[] = {
        {phoneSideWhen, phoneSideWhen.addSecs(21600), false},
        {phoneSideWhen, phoneSideWhen.addSecs(21601), true},
        {phoneSideWhen, phoneSideWhen.addMSecs(21600001), true},
        {phoneSideWhen, phoneSideWhen, false},
        // Sent later than the phone's clock says it is now.
        {phoneSideWhen.addDays(2), phoneSideWhen, false},
        {QDateTime(), phoneSideWhen, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(phoneSideOverview(c.sentAt).isStale(c.now), c.stale) << c.sentAt.msecsTo(c.now);
}

// While the record is still there, its age decides: up to 330 s the command is waiting, and after
// that the action matters. Actions that may wait for the computer become queued, the others
// notReceived. Once the record is gone the command counts as received, whatever its age.
TEST(PhoneSide, CommandProgressFollowsTheRecordAndItsAge)
{
    using Action = PhoneCommand::Action;
    struct Case {
        Action action;
        bool stillThere;
        // Seconds from the command's createdAt to the moment of the check. A negative value, such
        // as -600, means the phone's clock now reads earlier than when the command was made, and
        // that still counts as waiting.
        qint64 ageSeconds;
        PhoneCommandProgress progress;
    };
    // The border lies 30 s beyond the 300 s maxAge of the short-lived actions. Snoozing stays
    // queued even at four days, 345600 s, which is past its own maxAge of 259200 s, so running out
    // of age does not turn it into notReceived.
    const Case cases[] = {
        {Action::addTask, true, 330, PhoneCommandProgress::waiting},
        {Action::send, true, 330, PhoneCommandProgress::waiting},
        {Action::start, true, -600, PhoneCommandProgress::waiting},
        {Action::addTask, true, 331, PhoneCommandProgress::queued},
        {Action::addReminder, true, 331, PhoneCommandProgress::queued},
        {Action::reminderDone, true, 331, PhoneCommandProgress::queued},
        {Action::snoozeReminder, true, 4 * 86400, PhoneCommandProgress::queued},
        {Action::send, true, 331, PhoneCommandProgress::notReceived},
        {Action::start, true, 331, PhoneCommandProgress::notReceived},
        {Action::resume, true, 331, PhoneCommandProgress::notReceived},
        {Action::taskChat, true, 331, PhoneCommandProgress::notReceived},
        {Action::sendReminder, true, 331, PhoneCommandProgress::notReceived},
        {Action::send, false, 0, PhoneCommandProgress::received},
        {Action::send, false, 86400, PhoneCommandProgress::received},
        {Action::addTask, false, 10 * 86400, PhoneCommandProgress::received},
    };
    for (const Case &c : cases) {
        const PhoneCommand command(QUuid::createUuid(), c.action, phoneSideProjectID, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, phoneSideWhen);
        EXPECT_EQ(PhoneCommandProgress::check(command, c.stillThere, phoneSideWhen.addSecs(c.ageSeconds)), c.progress)
            << PhoneCommand::rawValue(c.action).toStdString() << ' ' << c.stillThere << ' ' << c.ageSeconds;
    }
    // Age is compared in milliseconds: 330001 ms is already past the border, where cutting to
    // whole seconds would give 330 and the answer waiting.
    const PhoneCommand justOver(QUuid::createUuid(), Action::send, phoneSideProjectID, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, phoneSideWhen);
    EXPECT_EQ(
        PhoneCommandProgress::check(justOver, true, phoneSideWhen.addMSecs(330001)), PhoneCommandProgress::notReceived);
    // Two equal values collapse into one entry, which needs the hash and the comparison of
    // PhoneCommandProgress to agree.
    EXPECT_EQ(QSet<PhoneCommandProgress>({PhoneCommandProgress::waiting, PhoneCommandProgress::waiting}).size(), 1);
}

// claudesShown turns the sessions into a list of strings that stands for what the widget displays.
// First comes the number of working sessions, then one line for each waiting one with its id,
// state, time in seconds since 2001 and question. Equal lists mean the widget looks the same.
TEST(PhoneSide, WidgetShowsWorkingCountAndWaitingAgents)
{
    using State = ClaudeSnapshot::State;
    // With no sessions the count is still written, so the result is never an empty list.
    EXPECT_EQ(WidgetReload::claudesShown({}), QStringList {"working 0"});
    const QList<ClaudeSnapshot> working {phoneSideClaude("a", State::working), phoneSideClaude("b", State::working),
        phoneSideClaude("c", State::working)};
    EXPECT_EQ(WidgetReload::claudesShown(working), QStringList {"working 3"});

    // 2026-05-04 09:30 UTC is 799,579,800 s after 2001-01-01.
    const QList<ClaudeSnapshot> mixed {
        phoneSideClaude("z", State::ready, std::nullopt, phoneSideWhen.addMSecs(500)),
        phoneSideClaude("w", State::working),
        phoneSideClaude("m", State::needsYou, QStringLiteral("Delete <b>x</b>?")),
    };
    // The session without a question keeps the separating space at its end. The lines don't follow
    // the input either, where "z" came before "m".
    EXPECT_EQ(WidgetReload::claudesShown(mixed),
        QStringList({"working 1", "m needsYou 799579800 Delete <b>x</b>?", "z ready 799579800.5 "}));

    // What the widget does not show leaves the result as it was.
    QList<ClaudeSnapshot> retitled = mixed;
    for (ClaudeSnapshot &claude : retitled) {
        claude.title = QStringLiteral("Another title");
        claude.lastReply = QStringLiteral("Another reply");
        claude.projectID = phoneSideOtherID;
        claude.agent = CodingAgent::codex;
    }
    EXPECT_EQ(WidgetReload::claudesShown(retitled), WidgetReload::claudesShown(mixed));
    // Sessions that arrive in another order must give the same strings, or the widget would reload
    // without a visible change.
    QList<ClaudeSnapshot> reordered {mixed[2], mixed[1], mixed[0]};
    EXPECT_EQ(WidgetReload::claudesShown(reordered), WidgetReload::claudesShown(mixed));

    QList<ClaudeSnapshot> asked = mixed;
    asked[2].question = QStringLiteral("Push it?");
    EXPECT_NE(WidgetReload::claudesShown(asked), WidgetReload::claudesShown(mixed));
    QList<ClaudeSnapshot> later = mixed;
    // A single millisecond shows, because the time is written with its fraction.
    later[0].updatedAt = later[0].updatedAt.addMSecs(1);
    EXPECT_NE(WidgetReload::claudesShown(later), WidgetReload::claudesShown(mixed));
    QList<ClaudeSnapshot> started = mixed;
    // Moving "m" from needsYou to working changes two things: the count goes from 1 to 2 and its
    // own line disappears.
    started[2].state = State::working;
    EXPECT_NE(WidgetReload::claudesShown(started), WidgetReload::claudesShown(mixed));
}

// A reload is needed on the first read, when the projects change, when an overview comes or goes,
// when its statuses change, or when its date has moved far enough to matter. Everything is decided
// from the old value, the new value and the time now.
TEST(PhoneSide, WidgetReloadsOnlyForWhatItShows)
{
    const QList<ProjectSnapshot> projects {phoneSideProject(phoneSideProjectID, "a")};
    QList<ProjectSnapshot> renamed = projects;
    renamed[0].name = QStringLiteral("b");
    const QDateTime sent = phoneSideWhen;
    const SyncedProjects bare(projects, std::nullopt);
    const SyncedProjects withOverview(projects, phoneSideOverview(sent));

    // Differs from the plain overview in fields that must not cause a reload, and is 60 s newer,
    // which is too little to count.
    SyncOverview otherFields = phoneSideOverview(sent.addSecs(60));
    otherFields.projectCount = 7;
    otherFields.allowsCommands = false;
    otherFields.startsAgent = CodingAgent::codex;

    struct Case {
        const char *what;
        // What was read before; empty stands for the first read, which needs a reload even if
        // nothing is known to have changed.
        std::optional<SyncedProjects> from;
        SyncedProjects to;
        QDateTime now;
        bool needed;
    };
    // Two limits apply to a newer date. It counts when it is more than three hours newer, so 10800
    // s is not enough and 10801 s is. It also counts when the old overview has gone stale at the
    // given time: 7200 s newer is ignored at 21600 s but needs a reload at 21601 s.
    const Case cases[] = {
        {"first read", std::nullopt, bare, sent, true},
        {"nothing new", bare, bare, sent.addDays(30), false},
        {"a project changed", bare, SyncedProjects(renamed, std::nullopt), sent, true},
        {"a project came", bare, SyncedProjects({}, std::nullopt), sent, true},
        {"an overview came", bare, withOverview, sent, true},
        {"the overview went", withOverview, bare, sent, true},
        {"other fields only", withOverview, SyncedProjects(projects, otherFields), sent, false},
        {"statuses reordered",
            SyncedProjects(projects, phoneSideOverview(sent, {ProjectStatus::active, ProjectStatus::idea})),
            SyncedProjects(projects, phoneSideOverview(sent, {ProjectStatus::idea, ProjectStatus::active})), sent,
            true},
        {"two hours newer", withOverview, SyncedProjects(projects, phoneSideOverview(sent.addSecs(7200))),
            sent.addSecs(7200), false},
        {"three hours newer", withOverview, SyncedProjects(projects, phoneSideOverview(sent.addSecs(10800))),
            sent.addSecs(10800), false},
        {"just over three hours newer", withOverview, SyncedProjects(projects, phoneSideOverview(sent.addSecs(10801))),
            sent.addSecs(10801), true},
        {"two hours newer, the old one six hours old", withOverview,
            SyncedProjects(projects, phoneSideOverview(sent.addSecs(7200))), sent.addSecs(21600), false},
        {"two hours newer, the old one stale", withOverview,
            SyncedProjects(projects, phoneSideOverview(sent.addSecs(7200))), sent.addSecs(21601), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WidgetReload::isNeeded(c.from, c.to, c.now), c.needed) << c.what;
}

TEST(PhoneSide, AppLinksReadBackAndRefuseOtherURLs)
{
    const AppLink project = AppLink::project(phoneSideProjectID);
    // Links are written with the UUID in upper case, while record names use lower case; reading a
    // link accepts both.
    EXPECT_EQ(project.url().toString(), "quorvel://project/6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F");
    EXPECT_EQ(AppLink::board().url().toString(), "quorvel://board");
    EXPECT_EQ(AppLink::needsYou().url().toString(), "quorvel://needs-you");
    for (const AppLink &link : {project, AppLink::board(), AppLink::needsYou()})
        EXPECT_EQ(AppLink::fromUrl(link.url().toString()), link) << link.url().toString().toStdString();

    struct Case {
        QString url;
        std::optional<AppLink> link;
    };
    // Scheme and host must match exactly, without percent escapes. After that reading is lenient:
    // query, fragment, a numeric port and a trailing slash are ignored, and the project id is the
    // last part of the path with its escapes decoded, so %36 reads as 6. An id in braces or in the
    // query is refused.
    const Case cases[] = {
        {"quorvel://project/6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", project},
        {"quorvel://project/6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F/", project},
        {"quorvel://project/any/6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F?from=widget#top", project},
        {"quorvel://project/%36F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F", project},
        {"quorvel://board?x=1", AppLink::board()},
        {"quorvel://needs-you#now", AppLink::needsYou()},
        {"quorvel://board:443/", AppLink::board()},
        {"quorvel://project", std::nullopt},
        {"quorvel://project/", std::nullopt},
        {"quorvel://project/not-a-uuid", std::nullopt},
        {"quorvel://project/{6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F}", std::nullopt},
        {"quorvel://project?6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F", std::nullopt},
        {"quorvel://settings", std::nullopt},
        {"quorvel://Board", std::nullopt},
        {"quorvel://bo%61rd", std::nullopt},
        {"quorvel:board", std::nullopt},
        {"quorvel:///board", std::nullopt},
        {"quorvel://board:x", std::nullopt},
        {"quorvel:// board", std::nullopt},
        {"QUORVEL://board", std::nullopt},
        {"https://board", std::nullopt},
        {"//board", std::nullopt},
        {"board", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppLink::fromUrl(c.url), c.link) << c.url.toStdString();
}

TEST(PhoneSide, RanksTodayByScoreThenStatusThenRecency)
{
    // Shipped, paused and archived are left out on purpose of the comparison: statuses not listed
    // share the place after the listed ones.
    const QList<ProjectStatus> order {ProjectStatus::active, ProjectStatus::planning, ProjectStatus::idea};
    const auto names = [](const QList<ProjectSnapshot> &snapshots) {
        QStringList list;
        for (const ProjectSnapshot &snapshot : snapshots)
            list.append(snapshot.name);
        return list;
    };
    // Minutes shift updatedAt from the shared moment. The ids are random, so a ranking that broke
    // ties by id would give changing results from run to run.
    const auto make = [](const char *name, ProjectStatus status, qint64 score, qint64 minutes) {
        return phoneSideProject(
            QUuid::createUuid(), QString::fromUtf8(name), status, score, phoneSideWhen.addSecs(minutes * 60));
    };
    const QList<ProjectSnapshot> snapshots {
        make("idea-10", ProjectStatus::idea, 10, 0),
        make("shipped-40", ProjectStatus::shipped, 40, 0),
        make("idea-0", ProjectStatus::idea, 0, 5),
        make("active-0-old", ProjectStatus::active, 0, 0),
        make("paused-0", ProjectStatus::paused, 0, 99),
        make("archived-0", ProjectStatus::archived, 0, 0),
        make("active-0-new", ProjectStatus::active, 0, 1),
        make("paused-0-tie", ProjectStatus::paused, 0, 99),
        make("archived-0-older", ProjectStatus::archived, 0, -1),
    };
    // Score comes first, so "shipped-40" leads although its status is not in the order. Among the
    // zero scores the listed statuses follow, then paused and archived together by time, 99
    // minutes before 0 and -1. The two paused projects tie completely and keep their input order.
    EXPECT_EQ(names(ProjectSnapshot::rankedForToday(snapshots, order)),
        QStringList({"shipped-40", "idea-10", "active-0-new", "active-0-old", "idea-0", "paused-0", "paused-0-tie",
            "archived-0", "archived-0-older"}));
    // Without an order, projects with equal scores are ranked by time alone: 99, 99, 5, 1, 0, 0,
    // -1 minutes. "active-0-old" and "archived-0" share minute 0 and again keep their input order.
    EXPECT_EQ(names(ProjectSnapshot::rankedForToday(snapshots, {})),
        QStringList({"shipped-40", "idea-10", "paused-0", "paused-0-tie", "idea-0", "active-0-new", "active-0-old",
            "archived-0", "archived-0-older"}));
}
