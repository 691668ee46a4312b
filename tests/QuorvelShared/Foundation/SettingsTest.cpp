/*
 * Checks that a settings store kept in an INI file gives back what was written, and gives nothing
 * for a key that is absent or holds a value the read cannot take. The round-trip tests share one
 * shape: a Settings object in an inner block writes and syncs, then a second one opened on the
 * same path reads. The values therefore have to pass through the file. Maps are stored as JSON
 * text under one key, which is why the map tests can plant bad maps with plain setString calls.
 */
#include "QuorvelShared/Foundation/Settings.h"

#include "support/TempDir.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel;

TEST(Settings, EveryTypeReadsBackExactlyAfterReopening)
{
    // Locals die in reverse order, so the directory object outlives both Settings objects that use
    // a path inside it.
    const test::TempDir dir;
    const QString file = dir.filePath("settings.ini");
    // The empty list and the list holding one empty string must stay apart, and a comma inside an
    // item must not split it: "a, b" and "c" are two items, not three. "@Invalid()" is spelled
    // like a marker QSettings itself writes.
    const QStringList lists[] = {
        {}, {QString()}, {"a, b", "c"}, {"one"}, {"@Invalid()", "[\"x\"]", QString::fromUtf16(u"\u00E9\n\t")},
    };
    // A null QString compares equal to an empty one, so the first entry proves that a value is
    // present, not that null is kept apart from empty.
    const QString strings[] = {
        QString(), " padded ", "a,b", "@at", "line\nbreak\r\n", "quote\" and ; semicolon = sign",
        QString::fromUtf16(u"\u00E9\U0001F600"), "true", "[]",
    };
    // 5e-324 is the smallest positive double and 0.1 has no exact binary form, so writing too few
    // digits would show up here.
    const double doubles[] = {0.1, -0.0, 1e300, 5e-324, -12.5, 3.0};
    // The largest qint64 has no exact double, so a detour through double would change it.
    const qint64 integers[] = {0, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    // The length 3 is needed because the text starts with a zero byte, where a plain C string
    // would end.
    const QByteArray bytes[] = {QByteArray(), QByteArray("\0\x01\xff", 3), "@ByteArray(x)"};
    const QDateTime date(QDate(2026, 5, 4), QTime(9, 30, 1, 250), Qt::UTC);
    {
        // The block ends the writer's life before the reader opens the file.
        Settings settings(file);
        settings.setBool("flags/on", true);
        settings.setBool("flags/off", false);
        for (int i = 0; i < int(std::size(lists)); ++i)
            settings.setStringList(QStringLiteral("lists/%1").arg(i), lists[i]);
        for (int i = 0; i < int(std::size(strings)); ++i)
            settings.setString(QStringLiteral("strings/%1").arg(i), strings[i]);
        for (int i = 0; i < int(std::size(doubles)); ++i)
            settings.setDouble(QStringLiteral("doubles/%1").arg(i), doubles[i]);
        for (int i = 0; i < int(std::size(integers)); ++i)
            settings.setInt64(QStringLiteral("integers/%1").arg(i), integers[i]);
        for (int i = 0; i < int(std::size(bytes)); ++i)
            settings.setBytes(QStringLiteral("bytes/%1").arg(i), bytes[i]);
        // Written as local time but compared below with the UTC value. QDateTime equality compares
        // the instant, so the machine's time zone does not matter.
        settings.setDate("date", date.toLocalTime());
        ASSERT_TRUE(settings.sync());
    }
    const Settings settings(file);
    EXPECT_EQ(settings.boolValue("flags/on"), true);
    EXPECT_EQ(settings.boolValue("flags/off"), false);
    for (int i = 0; i < int(std::size(lists)); ++i)
        EXPECT_EQ(settings.stringListValue(QStringLiteral("lists/%1").arg(i)), lists[i]) << i;
    for (int i = 0; i < int(std::size(strings)); ++i)
        EXPECT_EQ(settings.stringValue(QStringLiteral("strings/%1").arg(i)), strings[i]) << i;
    for (int i = 0; i < int(std::size(doubles)); ++i) {
        const std::optional<double> value = settings.doubleValue(QStringLiteral("doubles/%1").arg(i));
        // Must stop the test when nothing was read, because the next lines dereference the
        // optional.
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(*value, doubles[i]) << i;
        // -0.0 == 0.0 holds, so a lost sign would pass the comparison above.
        EXPECT_EQ(std::signbit(*value), std::signbit(doubles[i])) << i;
    }
    for (int i = 0; i < int(std::size(integers)); ++i)
        EXPECT_EQ(settings.int64Value(QStringLiteral("integers/%1").arg(i)), integers[i]) << i;
    for (int i = 0; i < int(std::size(bytes)); ++i)
        EXPECT_EQ(settings.bytesValue(QStringLiteral("bytes/%1").arg(i)), bytes[i]) << i;
    EXPECT_EQ(settings.dateValue("date"), date);
}

TEST(Settings, AbsentOrOtherTypesGiveNothing)
{
    const test::TempDir dir;
    Settings settings(dir.filePath("settings.ini"));
    settings.setString("text", "yes");
    settings.setInt64("number", 12);
    EXPECT_EQ(settings.boolValue("text"), std::nullopt);
    // The fallback also applies when the key exists but holds another type, not just when it is
    // absent.
    EXPECT_EQ(settings.boolValue("text", true), true);
    EXPECT_EQ(settings.int64Value("text"), std::nullopt);
    EXPECT_EQ(settings.stringListValue("text"), std::nullopt);
    EXPECT_EQ(settings.bytesValue("text"), std::nullopt);
    EXPECT_EQ(settings.dateValue("number"), std::nullopt);
    EXPECT_EQ(settings.int64Value("absent", 7), 7);
    // An integer may be read as a double, so 12 comes back as 12.0, while the text under "text" is
    // refused by each typed read above.
    EXPECT_EQ(settings.doubleValue("number"), 12.0);

    EXPECT_TRUE(settings.contains("text"));
    settings.remove("text");
    EXPECT_FALSE(settings.contains("text"));
    EXPECT_EQ(settings.stringValue("text"), std::nullopt);
}

TEST(Settings, StringMapsReadBackAcrossReopeningAndRefuseOtherValues)
{
    const test::TempDir dir;
    const QString file = dir.filePath("settings.ini");
    const QMap<QString, QString> maps[] = {
        {}, {{"B", "x"}, {"A", ""}}, {{QString::fromUtf16(u"\u00E9"), "line\nbreak"}, {"", "empty key"}},
    };
    {
        Settings settings(file);
        for (int i = 0; i < int(std::size(maps)); ++i)
            settings.setStringMap(QStringLiteral("maps/%1").arg(i), maps[i]);
        // One value that is not a string refuses the whole map: "a" is not returned without "c".
        settings.setString("notText", R"({"a":"b","c":1})");
        settings.setString("array", R"(["a"])");
        settings.setString("broken", "{");
        ASSERT_TRUE(settings.sync());
    }
    const Settings settings(file);
    for (int i = 0; i < int(std::size(maps)); ++i)
        EXPECT_EQ(settings.stringMapValue(QStringLiteral("maps/%1").arg(i)), maps[i]) << i;
    // Reading the map as a plain string pins its stored form: compact JSON, with "A" before "B"
    // although "B" was listed first.
    EXPECT_EQ(settings.stringValue("maps/1"), QStringLiteral(R"({"A":"","B":"x"})")) << "keys are sorted";
    for (const char *key : {"notText", "array", "broken", "absent"})
        EXPECT_EQ(settings.stringMapValue(key), std::nullopt) << key;
}

TEST(Settings, DateMapsReadBackAcrossReopeningAndRefuseOtherValues)
{
    const test::TempDir dir;
    const QString file = dir.filePath("settings.ini");
    // Berlin is two hours ahead of UTC in July, so this is 10:30:00.125 UTC. The milliseconds must
    // survive as well.
    const QDateTime berlin(QDate(2026, 7, 1), QTime(12, 30, 0, 125), QTimeZone("Europe/Berlin"));
    // The negative value lies one day and one millisecond before the epoch, at
    // 1969-12-30T23:59:59.999Z.
    const QMap<QString, QDateTime> maps[] = {
        {},
        {{"b", QDateTime::fromMSecsSinceEpoch(1, Qt::UTC)}, {"", QDateTime::fromMSecsSinceEpoch(-86'400'001, Qt::UTC)}},
        {{QString::fromUtf16(u"\u00E9"), berlin}},
    };
    {
        Settings settings(file);
        for (int i = 0; i < int(std::size(maps)); ++i)
            settings.setDateMap(QStringLiteral("maps/%1").arg(i), maps[i]);
        settings.setString("notDate", R"({"a":"2026-01-01T00:00:00.000Z","b":"soon"})");
        // Without a zone the text names no single instant, so it is refused rather than taken as
        // local time.
        settings.setString("localTime", R"({"a":"2026-01-01T00:00:00.000"})");
        settings.setString("number", R"({"a":1})");
        settings.setString("array", R"(["2026-01-01T00:00:00.000Z"])");
        ASSERT_TRUE(settings.sync());
    }
    const Settings settings(file);
    for (int i = 0; i < int(std::size(maps)); ++i) {
        const auto read = settings.dateMapValue(QStringLiteral("maps/%1").arg(i));
        ASSERT_TRUE(read) << i;
        // Keys are compared first because value() gives a default date for a missing key.
        ASSERT_EQ(read->keys(), maps[i].keys()) << i;
        for (auto it = maps[i].cbegin(); it != maps[i].cend(); ++it) {
            EXPECT_EQ(read->value(it.key()).toMSecsSinceEpoch(), it.value().toMSecsSinceEpoch()) << i;
            EXPECT_EQ(read->value(it.key()).timeSpec(), Qt::UTC) << i;
        }
    }
    EXPECT_EQ(settings.stringValue("maps/0"), QStringLiteral("{}"));
    // "maps" is just the prefix of maps/0 to maps/2 and holds no value of its own.
    for (const char *key : {"notDate", "localTime", "number", "array", "absent", "maps"})
        EXPECT_EQ(settings.dateMapValue(key), std::nullopt) << key;
}
