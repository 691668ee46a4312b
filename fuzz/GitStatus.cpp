// The parser of `git status --porcelain=v2 --branch -z` and of `git remote -v`.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Git/GitRemote.h"
#include "QuorvelShared/Git/GitSnapshot.h"

using namespace quorvel;

// The low bit of the first byte picks the remote parser or the status parser, which then gets all
// the remaining bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const bool remotes = input.byte() & 1;
    const QByteArray bytes = input.rest();
    if (remotes) {
        for (const GitRemote &remote : GitRemote::parse(bytes))
            FUZZ_CHECK(!remote.name.isEmpty());
        return 0;
    }
    const GitSnapshot snapshot = GitSnapshot::parse(bytes);
    FUZZ_CHECK(snapshot.stagedCount >= 0 && snapshot.unstagedCount >= 0 && snapshot.untrackedCount >= 0
               && snapshot.conflictCount >= 0);
    // Staged and unstaged counts stay out of the sum because Git can report one file as both; 2
    // untracked and 1 conflicted need at least 3 changed files.
    FUZZ_CHECK(snapshot.untrackedCount + snapshot.conflictCount <= snapshot.changedFiles.size());
    return 0;
}
