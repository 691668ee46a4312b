// A tab's events file and the agent state folded from it. Reading the file while it grows,
// each read continuing at the offset the last one gave, yields exactly the events and the
// offset of one read of the whole file; a read from any offset ends within the file. Folding
// any events by either agent's rules keeps the state's promises: the agent of the last event,
// a session id only as a lower-case UUID, a last reply of at most 20,000 characters and "…",
// a question of at most 300 and "…".
//   input: <offset pick> <chunk sizes…> \0 events file bytes (records end with 0A 1E 0A)
#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/ClaudeHooks.h"
#include "QuorvelCore/Agents/ClaudeTabState.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;

namespace {

void checkState(const ClaudeTabState &state)
{
    if (state.sessionID) {
        const std::optional<QUuid> uuid = parseUuid(*state.sessionID);
        FUZZ_CHECK(uuid && uuidText(*uuid).toLower() == *state.sessionID);
    }
    if (state.lastReply)
        FUZZ_CHECK(graphemeCount(*state.lastReply) <= 20001);
    if (state.activity && state.activity->isNeedsYou())
        FUZZ_CHECK(!state.activity->text().isEmpty() && graphemeCount(state.activity->text()) <= 301);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t offsetPick = input.byte();
    const QByteArray chunkSizes = input.part();
    const QByteArray bytes = input.rest();
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("5D1F0C8E-3B7A-4E2F-9C6D-1A2B3C4D5E6F.events"));

    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    const ClaudeHooks::EventsRead whole = ClaudeHooks::readEvents(path, 0);
    FUZZ_CHECK(whole.offset <= quint64(bytes.size()));

    // From an offset anywhere in the file, or past its end.
    const quint64 offset = bytes.isEmpty() ? offsetPick : offsetPick % (bytes.size() + 2);
    FUZZ_CHECK(ClaudeHooks::readEvents(path, offset).offset <= quint64(bytes.size()));

    // The file as the hooks write it: a piece at a time, read after each.
    FUZZ_CHECK(file.resize(0) && file.seek(0));
    ClaudeHooks::EventsRead grown;
    qsizetype at = 0;
    for (qsizetype chunk = 0; at < bytes.size(); ++chunk) {
        const qsizetype length =
            std::min<qsizetype>(bytes.size() - at, chunk < chunkSizes.size() ? 1 + uint8_t(chunkSizes[chunk]) % 64 : 64);
        FUZZ_CHECK(file.write(bytes.constData() + at, length) == length);
        at += length;
        const ClaudeHooks::EventsRead read = ClaudeHooks::readEvents(path, grown.offset);
        grown.events += read.events;
        grown.offset = read.offset;
    }
    FUZZ_CHECK(grown == whole);

    ClaudeTabState state;
    ClaudeTabState codex;
    for (const ClaudeHookEvent &event : whole.events) {
        state.apply(event);
        FUZZ_CHECK(state.agent == event.agent);
        checkState(state);
        codex.applyCodex(event);
        checkState(codex);
    }
    return 0;
}
