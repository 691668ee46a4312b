// The update feed from the network: any bytes either read as a feed or fail with a reason;
// every item read has a secure address, a size, a digest and a signature of the right
// shapes; nothing is offered without a valid signature, and version order is consistent.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Update/UpdateFeed.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto items = UpdateFeed::parse(bytes);
    if (!items) {
        FUZZ_CHECK(!items.error().isEmpty());
        return 0;
    }
    for (const UpdateItem &item : *items) {
        FUZZ_CHECK(item.url.scheme() == QLatin1String("https") && !item.url.host().isEmpty());
        FUZZ_CHECK(item.size > 0);
        FUZZ_CHECK(item.sha256.size() == 64);
        FUZZ_CHECK(item.signature.size() == 64);
        const std::optional<int> self = UpdateFeed::compareVersions(item.version, item.version);
        FUZZ_CHECK(self == 0);
        for (const UpdateItem &other : *items) {
            const std::optional<int> forward = UpdateFeed::compareVersions(item.version, other.version);
            const std::optional<int> backward = UpdateFeed::compareVersions(other.version, item.version);
            FUZZ_CHECK(forward.has_value() && backward.has_value() && *forward == -*backward);
        }
    }
    // A key that signed none of these: nothing is offered.
    FUZZ_CHECK(!UpdateFeed::newestOffer(*items, QStringLiteral("0"), QString(), QByteArray(32, '\0')));
    return 0;
}
