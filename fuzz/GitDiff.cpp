// The cutting of a patch into one diff per file.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Git/GitFileDiff.h"

using namespace quorvel;

// Parses arbitrary patch text under an optional group and checks that each resulting diff is a
// verbatim piece of it carrying that group.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    // An odd first byte gives the group and an even one gives none.
    const std::optional<QString> group =
        input.byte() & 1 ? std::optional<QString>(QStringLiteral("Staged")) : std::nullopt;
    const QString patch = input.textRest();
    for (const GitFileDiff &diff : GitFileDiff::parse(patch, group)) {
        FUZZ_CHECK(diff.group == group);
        FUZZ_CHECK(diff.patch.startsWith(QStringLiteral("diff --git ")));
        FUZZ_CHECK(patch.contains(diff.patch));
    }
    return 0;
}
