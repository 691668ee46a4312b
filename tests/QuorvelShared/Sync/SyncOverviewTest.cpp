/*
 * Checks how an overview travels as JSON: what is written must read back equal, optional fields
 * may be missing, and a wrong value must make the decode fail. Overviews built in code go through
 * SyncSchema::encode and back through decode. Payloads edited by hand start as JSON objects and
 * enter through syncOverviewDecoded instead. The tests share one constant date and can run in any
 * order.
 */
#include "QuorvelShared/Sync/SyncOverview.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include "support/QStringPrinter.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// Given in UTC, so the result does not depend on the time zone of the machine.
const QDateTime syncOverviewWhen(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);

Expected<SyncOverview, QString> syncOverviewDecoded(const QJsonObject &object)
{
    return SyncSchema::decode<SyncOverview>(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(SyncOverview, ReadsBackWhatItWrites)
{
    // Both sides are lists, so the order of the default statuses counts as well as their presence.
    EXPECT_EQ(
        QList<ProjectStatus>(SyncOverview::defaultTodayStatuses.begin(), SyncOverview::defaultTodayStatuses.end()),
        QList<ProjectStatus>(
            {ProjectStatus::active, ProjectStatus::planning, ProjectStatus::paused, ProjectStatus::idea}));

    const SyncOverview overviews[] = {
        SyncOverview(syncOverviewWhen, {ProjectStatus::archived, ProjectStatus::idea, ProjectStatus::shipped}, 12, true,
            true, true, CodingAgent::claude),
        // Commands turned off: present and false, not absent.
        SyncOverview(syncOverviewWhen, {}, 0, false, false, false, CodingAgent::codex),
        SyncOverview(syncOverviewWhen.addMSecs(1), {ProjectStatus::active}, 1, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt),
    };
    for (const SyncOverview &overview : overviews) {
        EXPECT_EQ(overview.formatVersion, 1);
        EXPECT_EQ(overview.recordName(), "overview");
        // A failed encode turns into empty bytes here; the decode result is then checked before it
        // is dereferenced.
        const QByteArray bytes = SyncSchema::encode(overview).valueOr(QByteArray());
        const auto decoded = SyncSchema::decode<SyncOverview>(bytes);
        ASSERT_TRUE(decoded.hasValue()) << decoded.error().toStdString();
        EXPECT_EQ(*decoded, overview) << bytes.toStdString();
    }
    // An empty optional does not equal false, so this tells a stated no from no answer.
    EXPECT_EQ(overviews[1].allowsCommands, false);
    EXPECT_TRUE(QJsonDocument::fromJson(SyncSchema::encode(overviews[1]).valueOr(QByteArray()))
                    .object()
                    .contains("acceptsReminders"));
}

TEST(SyncOverview, StartsClaudeUnlessItSaysCodex)
{
    const QJsonObject bare {{"formatVersion", 1}, {"sentAt", 0}, {"todayStatuses", QJsonArray()}, {"projectCount", 0}};
    const auto withoutOptionals = syncOverviewDecoded(bare);
    ASSERT_TRUE(withoutOptionals.hasValue()) << withoutOptionals.error().toStdString();
    // The field stays empty when the key is missing; the fallback to claude comes from
    // startedAgent().
    EXPECT_EQ(withoutOptionals->startsAgent, std::nullopt);
    EXPECT_EQ(withoutOptionals->startedAgent(), CodingAgent::claude);
    EXPECT_EQ(withoutOptionals->allowsCommands, std::nullopt);

    struct Case {
        QJsonValue startsAgent;
        CodingAgent started;
    };
    // Names match by exact case, so "Codex" falls back to claude just as the unknown "gemini"
    // does. None of these values may fail the whole decode.
    const Case cases[] = {{"codex", CodingAgent::codex}, {"claude", CodingAgent::claude},
        {"Codex", CodingAgent::claude}, {"gemini", CodingAgent::claude}, {QJsonValue::Null, CodingAgent::claude}};
    for (const Case &c : cases) {
        QJsonObject object = bare;
        object.insert("startsAgent", c.startsAgent);
        const auto decoded = syncOverviewDecoded(object);
        ASSERT_TRUE(decoded.hasValue()) << c.startsAgent.toString().toStdString();
        EXPECT_EQ(decoded->startedAgent(), c.started) << c.startsAgent.toString().toStdString();
    }
}

TEST(SyncOverview, RefusesAWrongRequiredFieldOrStatus)
{
    const QJsonObject valid {{"formatVersion", 1}, {"sentAt", 10.5}, {"todayStatuses", QJsonArray {"active", "idea"}},
        {"projectCount", 2}, {"allowsCommands", true}};
    // The unchanged object has to decode first, or the refusals below could come from something
    // other than the one changed key.
    ASSERT_TRUE(syncOverviewDecoded(valid).hasValue());
    struct Case {
        const char *name;
        const char *key;
        QJsonValue value;
    };
    // Undefined stands for a missing key, while Null is inserted as a value. The last two rows
    // change optional fields: they may be absent, but a value of the wrong type is still refused.
    const Case cases[] = {
        {"no sentAt", "sentAt", QJsonValue::Undefined},
        {"null projectCount", "projectCount", QJsonValue::Null},
        {"fractional projectCount", "projectCount", 2.5},
        {"statuses as text", "todayStatuses", "active"},
        {"an unknown status", "todayStatuses", QJsonArray {"active", "Active"}},
        {"a status as a number", "todayStatuses", QJsonArray {"active", 1}},
        {"allowsCommands as text", "allowsCommands", "true"},
        {"startsAgent as a number", "startsAgent", 1},
    };
    for (const Case &c : cases) {
        QJsonObject object = valid;
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        EXPECT_FALSE(syncOverviewDecoded(object).hasValue()) << c.name;
    }
}
