/*
 * Runs scripted sequences of adds and takes on a PhoneMessageQueue and checks each answer as well
 * as what is left at the end. Small helpers build the steps, with times as seconds from a fixed
 * start. The steps of a case share one queue and run in order, because each depends on what the
 * earlier ones left behind.
 */
#include "QuorvelCore/Phone/PhoneMessageQueue.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvel::phone_queue_test {

namespace {

const QDateTime queueTestStart = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
const QString queueTestA = QStringLiteral("c0000000-0000-4000-8000-00000000000a");
const QString queueTestB = QStringLiteral("c0000000-0000-4000-8000-00000000000b");
const QUuid queueTestTab1 = QUuid::fromString(QStringLiteral("d0000000-0000-4000-8000-000000000001"));
const QUuid queueTestTab2 = QUuid::fromString(QStringLiteral("d0000000-0000-4000-8000-000000000002"));
const QUuid queueTestProject = QUuid::fromString(QStringLiteral("e0000000-0000-4000-8000-000000000001"));

RunningClaude queueTestAgent(const QUuid &tab, const QString &session, ClaudeActivity activity = ClaudeActivity::ready())
{
    return {tab, queueTestProject, session, std::move(activity), CodingAgent::claude};
}

QDateTime queueTestAt(qint64 seconds)
{
    return queueTestStart.addSecs(seconds);
}

// One step on a queue: an add with its answer, or a takeReady with what it gives.
struct QueueTestStep {
    // The kind decides which fields count: an add uses text, session and added, a take uses
    // running and delivered. Both use the time.
    enum Kind { add, take } kind;
    qint64 at = 0;
    QString text;
    QString session;
    bool added = true;
    QList<RunningClaude> running;
    QList<PhoneMessageQueue::Delivery> delivered;
};

QueueTestStep queueTestAdd(const QString &text, const QString &session, qint64 at = 0, bool added = true)
{
    return {QueueTestStep::add, at, text, session, added, {}, {}};
}

// The order of both lists matters, since deliveries are expected in the order of the running
// agents.
QueueTestStep queueTestTake(QList<RunningClaude> running, QList<PhoneMessageQueue::Delivery> delivered, qint64 at = 0)
{
    return {QueueTestStep::take, at, {}, {}, true, std::move(running), std::move(delivered)};
}

// Fills one session to its limit with the texts “1” to “5”, so the next add for that session is
// refused.
QList<QueueTestStep> queueTestFive(const QString &session, qint64 at = 0)
{
    QList<QueueTestStep> steps;
    for (int i = 1; i <= 5; ++i)
        steps.append(queueTestAdd(QString::number(i), session, at));
    return steps;
}

} // namespace

} // namespace quorvel::phone_queue_test

namespace quorvel {
// Stands in quorvel, not in the test namespace, because GoogleTest finds printers through the
// namespace of the printed type.
void PrintTo(const PhoneMessageQueue::Delivery &delivery, std::ostream *out)
{
    *out << delivery.tabID.toString(QUuid::WithoutBraces).toStdString() << ' ';
    ::PrintTo(delivery.text, out);
}
} // namespace quorvel

namespace quorvel::phone_queue_test {

TEST(PhoneMessageQueueTest, AddsAndDeliversByTheRules)
{
    const RunningClaude readyA = queueTestAgent(queueTestTab1, queueTestA);
    // The same session as readyA in a second tab, to show that one take serves a session once,
    // through the tab listed first.
    const RunningClaude secondReadyA = queueTestAgent(queueTestTab2, queueTestA);
    const RunningClaude workingA = queueTestAgent(queueTestTab1, queueTestA, ClaudeActivity::working());
    const RunningClaude askingB = queueTestAgent(queueTestTab2, queueTestB, ClaudeActivity::needsYou(QStringLiteral("?")));
    const RunningClaude readyB = queueTestAgent(queueTestTab2, queueTestB);

    struct Case {
        const char *name;
        QList<QueueTestStep> steps;
        // The texts still waiting at the end, in order.
        QStringList left;
    };
    // Messages live for 3,600 seconds: at 3600 one is delivered, at 3601 it is dropped. Expiry
    // happens in takeReady and not in add, so at 4000 five stale messages still block a sixth
    // until a take clears them, even one that delivers nothing. A take also drops messages for
    // sessions missing from its running list, while a working or asking agent keeps its own.
    const QList<Case> cases = {
        {"a sixth for one session is refused, another session still gets in",
            queueTestFive(queueTestA) + QList{queueTestAdd("6", queueTestA, 0, false), queueTestAdd("b", queueTestB)},
            {"1", "2", "3", "4", "5", "b"}},
        {"stale messages block until the next take",
            queueTestFive(queueTestA)
                + QList{queueTestAdd("6", queueTestA, 4000, false), queueTestTake({workingA}, {}, 4000),
                    queueTestAdd("7", queueTestA, 4000)},
            {"7"}},
        {"an hour old is still delivered",
            {queueTestAdd("x", queueTestA), queueTestTake({readyA}, {{queueTestTab1, "x"}}, 3600)}, {}},
        {"a second more is dropped", {queueTestAdd("x", queueTestA), queueTestTake({readyA}, {}, 3601)}, {}},
        {"one per call, oldest first",
            {queueTestAdd("1", queueTestA), queueTestAdd("2", queueTestA), queueTestAdd("3", queueTestA),
                queueTestTake({readyA}, {{queueTestTab1, "1"}}), queueTestTake({readyA}, {{queueTestTab1, "2"}}),
                queueTestTake({readyA}, {{queueTestTab1, "3"}}), queueTestTake({readyA}, {})},
            {}},
        {"two tabs of one session: only the first is served",
            {queueTestAdd("1", queueTestA), queueTestAdd("2", queueTestA),
                queueTestTake({secondReadyA, readyA}, {{queueTestTab2, "1"}})},
            {"2"}},
        {"deliveries follow the agents' order",
            {queueTestAdd("a", queueTestA), queueTestAdd("b", queueTestB),
                queueTestTake({readyB, readyA}, {{queueTestTab2, "b"}, {queueTestTab1, "a"}})},
            {}},
        {"busy or asking agents keep their messages",
            {queueTestAdd("a", queueTestA), queueTestAdd("b", queueTestB), queueTestTake({workingA, askingB}, {})},
            {"a", "b"}},
        {"a session no longer running loses its messages",
            {queueTestAdd("a", queueTestA), queueTestAdd("b", queueTestB), queueTestTake({workingA}, {})}, {"a"}},
        {"no running agents empty the queue",
            {queueTestAdd("a", queueTestA), queueTestAdd("b", queueTestB), queueTestTake({}, {})}, {}},
    };

    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PhoneMessageQueue queue;
        for (const QueueTestStep &step : testCase.steps) {
            if (step.kind == QueueTestStep::add) {
                // Taken before the add, so that a refused one can be shown to leave the whole
                // queue unchanged.
                const PhoneMessageQueue before = queue;
                EXPECT_EQ(queue.add(step.text, step.session, queueTestAt(step.at)), step.added) << step.text.toStdString();
                if (!step.added) {
                    EXPECT_EQ(queue, before);
                }
            } else {
                // Takes change the queue even when they deliver nothing, so the expected list
                // alone isn't enough; the texts left are checked after the last step.
                EXPECT_EQ(queue.takeReady(step.running, queueTestAt(step.at)), step.delivered);
            }
        }
        // Collected across sessions in queue order, so a message that survives in the wrong place
        // also fails.
        QStringList left;
        for (const PhoneMessageQueue::Message &message : queue.messages())
            left.append(message.text);
        EXPECT_EQ(left, testCase.left);
        // Checks isEmpty against the same expectation, so it can't disagree with the message list.
        EXPECT_EQ(queue.isEmpty(), testCase.left.isEmpty());
    }
}

} // namespace quorvel::phone_queue_test
