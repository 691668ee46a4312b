// The stored list of chats moved to the Trash: any bytes either fail with a sentence or
// decode to chats that encode to bytes which decode to equal chats and the same bytes again.
//   input: the stored JSON
#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/TrashedChat.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const Expected<QList<TrashedChat>, QString> chats = TrashedChat::decodeList(bytes);
    if (!chats) {
        FUZZ_CHECK(!chats.error().isEmpty());
        return 0;
    }
    for (const TrashedChat &chat : *chats)
        FUZZ_CHECK(chat.deletedAt.isValid());
    const QByteArray encoded = TrashedChat::encodeList(*chats);
    const Expected<QList<TrashedChat>, QString> again = TrashedChat::decodeList(encoded);
    FUZZ_CHECK(again.hasValue());
    FUZZ_CHECK(*again == *chats);
    FUZZ_CHECK(TrashedChat::encodeList(*again) == encoded);
    return 0;
}
