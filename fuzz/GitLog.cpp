// The parser of `git log -z --format=%H%x1f%P%x1f%D%x1f%an%x1f%ct%x1f%s` and of its
// decorations.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Git/GitCommit.h"
#include "QuorvelCore/Git/GitRef.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

// Feeds the same bytes to the commit parser and, decoded as UTF-8, to the decoration parser, then
// checks the hashes, counts and text lengths of whatever they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const GitCommit &commit : GitCommit::parse(bytes)) {
        FUZZ_CHECK(GitCommit::isValidHash(commit.hash));
        for (const QString &parent : commit.parents)
            FUZZ_CHECK(GitCommit::isValidHash(parent));
        FUZZ_CHECK(commit.refs.size() <= 20);
        FUZZ_CHECK(graphemeCount(commit.author) <= 100 && graphemeCount(commit.subject) <= 300);
    }
    // Takes the whole input rather than a field of a parsed commit, so decorations are tried even
    // when no commit parses.
    for (const GitRef &ref : GitRef::parse(QString::fromUtf8(bytes)))
        FUZZ_CHECK(graphemeCount(ref.name) <= 100);
    return 0;
}
