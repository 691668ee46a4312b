// Strict JSON and the library file read through it: any bytes either decode or fail with a
// reason, and a decoded library writes the same bytes again after a round trip.
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Projects/LibraryData.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (!parseJsonObject(bytes, &error))
        FUZZ_CHECK(!error.isEmpty());

    const Expected<LibraryData, QString> decoded = LibraryData::decode(bytes);
    if (!decoded) {
        FUZZ_CHECK(!decoded.error().isEmpty());
        return 0;
    }
    const QByteArray encoded = LibraryData::encode(*decoded);
    const Expected<LibraryData, QString> again = LibraryData::decode(encoded);
    FUZZ_CHECK(again.hasValue());
    FUZZ_CHECK(LibraryData::encode(*again) == encoded);
    return 0;
}
