// Claude's answer of new-project ideas: any bytes either give at most five ideas within
// their lengths or fail with a reason, and every idea survives its JSON form.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Advice/ClaudeAdvice.h"
#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/TextRules.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto ideas = ClaudeAdvice::projectIdeas(bytes);
    if (!ideas) {
        FUZZ_CHECK(!ideas.error().isEmpty());
        return 0;
    }
    FUZZ_CHECK(ideas->size() <= 5);
    for (const ClaudeAdvice::ProjectIdea &idea : *ideas) {
        FUZZ_CHECK(!trimmed(idea.name).isEmpty());
        FUZZ_CHECK(graphemeCount(idea.name) <= 80);
        FUZZ_CHECK(graphemeCount(idea.description) <= 800);
        FUZZ_CHECK(graphemeCount(idea.why) <= 400);
        JsonReader reader(*parseJsonObject(compactJsonText(ClaudeAdvice::toJson(idea))));
        FUZZ_CHECK(ClaudeAdvice::readProjectIdea(reader) == idea && reader.ok());
    }
    // The same answer reads the same.
    FUZZ_CHECK(ClaudeAdvice::projectIdeas(bytes) == ideas);
    return 0;
}
