// Claude Code's plan-limit output: any bytes give a usage with a window, or one of the
// errors, and every figure stays in its range.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Advice/ClaudeCLI.h"
#include "QuorvelCore/Advice/ClaudeUsage.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime checkedAt(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    const auto usage = ClaudeUsage::parse(bytes, checkedAt);
    if (!usage) {
        const ClaudeCLIError &error = usage.error();
        FUZZ_CHECK(error.kind != ClaudeCLIError::Kind::notInstalled && error.kind != ClaudeCLIError::Kind::timedOut);
        if (error.kind == ClaudeCLIError::Kind::failed)
            FUZZ_CHECK(graphemeCount(error.text) <= 200
                || error.text == QStringLiteral("Claude Code couldn’t read your usage."));
        FUZZ_CHECK(!error.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(bytes.contains("quorvel-usage"));
    FUZZ_CHECK(usage->session || usage->week);
    FUZZ_CHECK(usage->checkedAt == checkedAt);
    for (const auto &limit : {usage->session, usage->week}) {
        if (!limit)
            continue;
        FUZZ_CHECK(limit->percentUsed >= 0 && limit->percentUsed <= 100);
        if (limit->resetsAt)
            FUZZ_CHECK(limit->resetsAt->isValid() && limit->resetsAt->timeSpec() == Qt::UTC);
    }
    if (usage->plan)
        FUZZ_CHECK(graphemeCount(*usage->plan) <= 40);
    // A reset time read on its own behaves the same.
    ClaudeUsage::date(QString::fromUtf8(bytes.left(64)));
    return 0;
}
