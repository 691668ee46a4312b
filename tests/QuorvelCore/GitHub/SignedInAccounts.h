#pragma once

#include "QuorvelCore/GitHub/FakeGitHub.h"
#include "QuorvelCore/GitHub/GitHubAccounts.h"
#include "QuorvelCore/GitHub/GitHubTestSupport.h"

#include <memory>

namespace quorvel::test {

// GitHub accounts signed in as "octocat" (a token in a memory store) over the stand-in
// server, with a clock that stands still and sleeps that return at once.
struct SignedInAccounts {
    StandIn standIn;
    std::shared_ptr<MemoryStore> store = signedInStore();
    FixedClock clock;
    RecordingSleep sleep;
    GitHubAccounts accounts {{{QStringLiteral("Iv1.0123456789abcdef"), QStringLiteral("quorvel")}},
                             standIn.http,
                             store,
                             sleep.function(),
                             clock.function(),
                             GitHubHosts {standIn.base(), standIn.base()}};

    static std::shared_ptr<MemoryStore> signedInStore()
    {
        auto store = std::make_shared<MemoryStore>();
        store->data = R"([{"login":"octocat","token":{"accessToken":"x"}}])";
        return store;
    }
};

} // namespace quorvel::test
