// The parser of `git show -z --name-status --format=%B%x00`.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Git/GitCommitDetail.h"

using namespace quorvel;

// Parses the raw bytes and requires a path on every file found; an input that yields no files
// passes, as the loop has nothing to check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const GitCommitDetail::NameStatus parsed = GitCommitDetail::parse(bytes);
    for (const GitCommitFile &file : parsed.files)
        FUZZ_CHECK(!file.path.isEmpty());
    return 0;
}
