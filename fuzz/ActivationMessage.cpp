// A later start's message to the running copy: whatever arrives, only "activate" with an
// optional plain token and one line feed is accepted, and the token given back is exactly
// the bytes between the space and the line feed.
#include "support/FuzzTarget.h"

#include "QuorvelCore/App/InstanceLock.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QByteArray> token = ActivationServer::parseMessage(bytes);
    if (!token)
        return 0;
    FUZZ_CHECK(bytes.size() <= ActivationServer::maxMessageSize);
    FUZZ_CHECK(bytes.endsWith('\n') && bytes.count('\n') == 1);
    if (token->isEmpty()) {
        FUZZ_CHECK(bytes == "activate\n");
    } else {
        FUZZ_CHECK(bytes == "activate " + *token + '\n');
        for (const char c : *token)
            FUZZ_CHECK(c > ' ' && c < 0x7f);
    }
    return 0;
}
