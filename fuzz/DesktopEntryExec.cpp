// The Exec line of a desktop entry becomes an argument vector: never an empty program, the
// folder given for a file code stands whole in an argument, and no argument holds half of
// a surrogate pair.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Launcher/DesktopEntry.h"

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    DesktopEntry entry;
    entry.path = QStringLiteral("/usr/share/applications/app.desktop");
    entry.name = QStringLiteral("App");
    entry.icon = QStringLiteral("app");
    entry.exec = QString::fromUtf8(input.rest());
    const QString folder = QStringLiteral("/home/a user/project \"x\"");
    bool used = false;
    const auto arguments = entry.arguments({QUrl::fromLocalFile(folder)}, &used);
    if (!arguments)
        return 0;
    FUZZ_CHECK(!arguments->isEmpty());
    const QString joined = arguments->join(QChar(0));
    FUZZ_CHECK(!used || joined.contains(folder) || joined.contains(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)));
    for (const QString &argument : *arguments)
        FUZZ_CHECK(argument.isValidUtf16());
    return 0;
}
