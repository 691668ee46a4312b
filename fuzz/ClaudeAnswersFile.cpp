// claude-answers.json as the advice store reads it: any bytes give at most a schedule and
// an ideas section, never a crash, and what was read writes bytes that read back to the
// same answers and write the same bytes again.
#include "support/FuzzTarget.h"

#include "Quorvel/Advice/ClaudeAnswersFile.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ClaudeAnswersFile::Contents decoded = ClaudeAnswersFile::decode(bytes);
    const QByteArray encoded = ClaudeAnswersFile::encode(decoded);
    const ClaudeAnswersFile::Contents again = ClaudeAnswersFile::decode(encoded);
    FUZZ_CHECK(again.schedule.has_value() == decoded.schedule.has_value());
    FUZZ_CHECK(again.ideas.has_value() == decoded.ideas.has_value());
    FUZZ_CHECK(ClaudeAnswersFile::encode(again) == encoded);
    return 0;
}
