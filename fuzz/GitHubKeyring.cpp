// The keyring item that holds every GitHub account (a JSON list, or the older single
// account), read when the application starts and written when an account changes. Any item
// either reads as unreadable, with a problem shown and nothing signed in, or gives accounts
// that, written back, read as the same accounts and write the same bytes again.
//   input: the item's bytes
#include "support/FuzzTarget.h"
#include "support/ScriptedHttpClient.h"

#include "QuorvelCore/GitHub/GitHubAccounts.h"

using namespace quorvel;

namespace {

// The item in memory: what was loaded, and what the store wrote.
struct MemoryItem : CredentialStore {
    std::optional<QByteArray> data;
    Expected<std::optional<QByteArray>, KeychainError> load() override { return data; }
    Expected<void, KeychainError> save(const QByteArray &bytes) override
    {
        data = bytes;
        return {};
    }
    Expected<void, KeychainError> remove() override
    {
        data.reset();
        return {};
    }
};

struct Restored {
    QStringList logins;
    std::optional<QString> problem;
    // The item after an account that is not there signs out: every account written again.
    std::optional<QByteArray> written;
};

Restored restore(const QByteArray &bytes)
{
    static const auto http = std::make_shared<fuzz::ScriptedHttpClient>(
        [](const URLRequest &) { return HTTPResult(unexpected(URLError{URLError::Code::other, {}})); });
    const auto item = std::make_shared<MemoryItem>();
    item->data = bytes;
    const GitHubSleep sleep = [](std::chrono::milliseconds, const CancellationToken &) {
        return readyResult<std::monostate>(std::monostate());
    };
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 30), Qt::UTC);
    GitHubAccounts accounts(GitHubAppConfiguration{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")},
                            http, item, sleep, [now] { return now; });
    Restored restored{accounts.logins(), accounts.problem(), std::nullopt};
    if (!restored.problem) {
        item->data.reset();
        accounts.signOut(QStringLiteral("-"));
        restored.written = item->data;
    }
    FUZZ_CHECK(http->requests() == 0);
    return restored;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Restored first = restore(bytes);
    if (first.problem) {
        FUZZ_CHECK(first.logins.isEmpty());
        return 0;
    }
    // The accounts that remain after "-" signs out (no GitHub login, but the item may say
    // anything); none left removes the item.
    QStringList remaining = first.logins;
    remaining.removeAll(QStringLiteral("-"));
    FUZZ_CHECK(first.written.has_value() == !remaining.isEmpty());
    if (!first.written)
        return 0;
    const Restored second = restore(*first.written);
    FUZZ_CHECK(!second.problem);
    FUZZ_CHECK(second.logins == remaining);
    FUZZ_CHECK(second.written == first.written);
    return 0;
}
