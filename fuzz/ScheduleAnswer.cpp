// Claude's Smart Schedule answer read against the numbers of one prompt: any bytes either
// give a plan within its limits, each item one numbered task, or fail with a reason; the
// plan survives its JSON form.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Advice/SmartSchedule.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;
using namespace quorvel::ClaudeAdvice;

namespace {

// Two projects, one known by name only (with a bar in it), and two canonically equal tasks.
const SchedulePrompt &fuzzSchedulePrompt()
{
    static const SchedulePrompt prompt = [] {
        ProjectBrief app;
        app.projectID = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
        app.name = QStringLiteral("App");
        app.now = {QStringLiteral("Fix login"), QStringLiteral("Caf\u00E9 menu")};
        app.next = {QStringLiteral("Cafe\u0301 menu"), QStringLiteral("Write docs")};
        ProjectBrief web;
        web.name = QStringLiteral("Web|Site");
        web.now = {QStringLiteral("Ship")};
        web.next = {QStringLiteral("T1"), QStringLiteral("Ship")};
        return schedulePrompt(FocusSelection{{app, web}, {}}, QDateTime(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC));
    }();
    return prompt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QHash<QString, NumberedTask> &tasks = fuzzSchedulePrompt().tasks;
    const auto read = plan(bytes, tasks);
    if (!read) {
        FUZZ_CHECK(!read.error().isEmpty());
        return 0;
    }
    FUZZ_CHECK(read->today.size() <= 3 && read->week.size() <= 10);
    FUZZ_CHECK(!read->today.isEmpty() || read->week.isEmpty());
    QSet<QString> seen;
    for (const QList<ScheduleItem> *list : {&read->today, &read->week}) {
        for (const ScheduleItem &item : *list) {
            FUZZ_CHECK(!seen.contains(canonicalKey(item.id())));
            seen.insert(canonicalKey(item.id()));
            FUZZ_CHECK(!item.addedByYou);
            FUZZ_CHECK(item.reasons.size() <= 3);
            for (const QString &reason : item.reasons)
                FUZZ_CHECK(!reason.isEmpty() && graphemeCount(reason) <= 200);
            const bool numbered = std::any_of(tasks.cbegin(), tasks.cend(), [&](const NumberedTask &task) {
                return task.text == item.task && task.inNow == item.inNow && task.brief.name == item.project
                       && task.brief.projectID == item.projectID;
            });
            FUZZ_CHECK(numbered);
        }
    }
    JsonReader reader(*parseJsonObject(compactJsonText(toJson(*read))));
    FUZZ_CHECK(readPlan(reader) == *read && reader.ok());
    return 0;
}
