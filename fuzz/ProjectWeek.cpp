// The week of a project in its JSON form (sent to the phone): any bytes either fail to
// decode or give a week that encodes to JSON which decodes to an equal week and the same
// bytes again; the week's weight is defined for every decoded week.
//   input: JSON text
#include "support/FuzzTarget.h"

#include "QuorvelShared/Analysis/WeekRecap.h"
#include "QuorvelShared/Foundation/StrictJson.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonObject> object = parseJsonObject(bytes);
    if (!object)
        return 0;
    JsonReader reader(*object);
    const ProjectWeek week = ProjectWeek::fromJson(reader);
    if (!reader.ok()) {
        FUZZ_CHECK(!reader.error().isEmpty());
        return 0;
    }
    (void)week.weight();
    (void)week.isEmpty();

    const QByteArray encoded = compactJsonText(week.toJson());
    const std::optional<QJsonObject> again = parseJsonObject(encoded);
    FUZZ_CHECK(again.has_value());
    JsonReader againReader(*again);
    const ProjectWeek decoded = ProjectWeek::fromJson(againReader);
    FUZZ_CHECK(againReader.ok());
    FUZZ_CHECK(decoded == week);
    FUZZ_CHECK(compactJsonText(decoded.toJson()) == encoded);
    return 0;
}
