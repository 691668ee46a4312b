/*
 * Checks SyncPlan::hash against the digest the sha256sum tool prints, then feeds such hashes to
 * SyncPlan::make as the record of what was sent before. Each table row pairs the current records
 * with a map from name to sent hash and states which names must come out for saving and which for
 * deletion.
 */
#include "QuorvelCore/Sync/SyncPlan.h"

#include "support/QStringPrinter.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// The reference digest of the coreutils tool.
QString syncPlanSha256sum(const QByteArray &bytes)
{
    // The argument "-" makes the tool read standard input, and closing the write channel gives it
    // the end of input; without that it would keep waiting until the 30 seconds run out. It prints
    // the digest followed by a file name, so only the first 64 characters are kept.
    QProcess tool;
    tool.start(QStringLiteral("sha256sum"), {QStringLiteral("-")});
    tool.write(bytes);
    tool.closeWriteChannel();
    EXPECT_TRUE(tool.waitForFinished(30000)) << tool.errorString().toStdString();
    return QString::fromLatin1(tool.readAllStandardOutput().left(64));
}

SyncRecord syncPlanRecord(const QString &name, const QByteArray &payload)
{
    return SyncRecord {name, QStringLiteral("Project"), payload};
}

QStringList syncPlanNames(const QList<SyncRecord> &records)
{
    QStringList names;
    for (const SyncRecord &record : records)
        names.append(record.name);
    return names;
}

} // namespace

TEST(SyncPlan, HashesAsSha256sumDoes)
{
    QByteArray binary;
    // Only the low eight bits of the product stay, so i = 37 gives 259 and thus 3. As 7 is odd,
    // any 256 steps in a row produce every byte value once.
    for (int i = 0; i < 100'000; ++i)
        binary.append(char(i * 7));
    // The explicit length 3 keeps the leading zero byte, which would otherwise end the string at
    // once.
    for (const QByteArray &payload :
        {QByteArray(), QByteArray("abc"), QByteArray("{\"a\":1}\n", 8), QByteArray("\0\xff\x80", 3), binary}) {
        const QString hash = SyncPlan::hash(payload);
        EXPECT_EQ(hash, syncPlanSha256sum(payload));
        EXPECT_EQ(hash.size(), 64);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch()) << hash.toStdString();
    }
}

TEST(SyncPlan, SavesWhatChangedAndDeletesWhatWentAway)
{
    const QByteArray a("{\"a\":1}");
    const QByteArray b("{\"b\":2}");
    const QString ha = SyncPlan::hash(a);
    const QString hb = SyncPlan::hash(b);
    const struct Case {
        const char *what;
        QList<SyncRecord> records;
        QMap<QString, QString> sent;
        QStringList save;
        QStringList deleteNames;
    } cases[] = {
        {"nothing at all", {}, {}, {}, {}},
        {"only old names, the overview kept", {},
            {{"project-c", ha}, {"overview", ha}, {"project-a", hb}, {"claude-b", ha}}, {},
            {"claude-b", "project-a", "project-c"}},
        {"new names saved whatever their payload", {syncPlanRecord("p1", a), syncPlanRecord("p2", b)}, {}, {"p1", "p2"},
            {}},
        {"unchanged left out, changed saved", {syncPlanRecord("p1", a), syncPlanRecord("p2", b)},
            {{"p1", ha}, {"p2", ha}}, {"p2"}, {}},
        {"an entry that is no hash", {syncPlanRecord("p1", a)}, {{"p1", "not a hash"}}, {"p1"}, {}},
        {"an entry in upper case is another hash", {syncPlanRecord("p1", a)}, {{"p1", ha.toUpper()}}, {"p1"}, {}},
        {"same payload under a new name", {syncPlanRecord("p2", a)}, {{"p1", ha}}, {"p2"}, {"p1"}},
        {"save keeps the given order", {syncPlanRecord("z", a), syncPlanRecord("m", a), syncPlanRecord("a", a)}, {},
            {"z", "m", "a"}, {}},
        // Code-point order, not UTF-16 order: U+FF61 sorts before U+1F600.
        {"delete sorted by code point", {},
            {{"claude-\U0001F600", ha}, {"claude-\uFF61", ha}, {"claude-B", ha}, {"claude-a", ha}}, {},
            {"claude-B", "claude-a", "claude-\uFF61", "claude-\U0001F600"}},
    };
    for (const Case &c : cases) {
        const SyncPlan plan = SyncPlan::make(c.records, c.sent);
        EXPECT_EQ(syncPlanNames(plan.save), c.save) << c.what;
        // The order counts here too. In UTF-16, U+1F600 begins with the surrogate 0xD83D, which is
        // below 0xFF61, so plain QString or QMap order would put the two the wrong way round.
        EXPECT_EQ(plan.deleteNames, c.deleteNames) << c.what;
        EXPECT_EQ(plan.isEmpty(), c.save.isEmpty() && c.deleteNames.isEmpty()) << c.what;
    }

    // One byte changed makes a record saved again.
    QByteArray changed = a;
    // Index 5 is the digit, so the payload becomes {"a":2}. Writing detaches the copy, and ha
    // still belongs to the old bytes.
    changed[5] = '2';
    EXPECT_EQ(SyncPlan::make({syncPlanRecord("p1", changed)}, {{"p1", ha}}).save,
        QList<SyncRecord> {syncPlanRecord("p1", changed)});
}
