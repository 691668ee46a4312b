// The type of a file's first bytes, and whether such content may go to the desktop's default
// application: any bytes give a valid type, only the first 16 KB count, and content that is
// allowed is never of a type that runs (a program, a script, a desktop entry).
//   input: the file's bytes
#include "support/FuzzTarget.h"

#include "QuorvelCore/Files/FileTypes.h"

#include <QMimeType>

using namespace quorvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QMimeType type = FileTypes::ofData(bytes);
    FUZZ_CHECK(type.isValid());
    // What follows the first 16 KB is never looked at.
    FUZZ_CHECK(bytes.size() < FileTypes::sniffedBytes
        || type == FileTypes::ofData(bytes + QByteArray(qsizetype(FileTypes::sniffedBytes), 'x')));
    if (FileTypes::allowsOpeningContent(type)) {
        for (const char *running : {"application/x-executable", "application/x-sharedlib", "application/x-shellscript",
                 "application/x-desktop", "application/x-java-archive"})
            FUZZ_CHECK(!type.inherits(QString::fromLatin1(running)));
    }
    return 0;
}
