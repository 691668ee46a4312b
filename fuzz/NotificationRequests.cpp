// The stored notification requests: any bytes either read as a file of requests or are
// refused, never a crash; what was read writes a file that reads back as the same requests.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Notifications/NotificationStore.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<NotificationRequest>> requests = readNotificationRequests(bytes);
    if (!requests)
        return 0;
    const std::optional<QList<NotificationRequest>> again =
        readNotificationRequests(notificationRequestsJson(*requests));
    FUZZ_CHECK(again == requests);
    return 0;
}
