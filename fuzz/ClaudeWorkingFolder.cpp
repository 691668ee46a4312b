// The working folder a Claude Code transcript records. Whatever the bytes, the answer is
// nothing or an absolute, cleaned path of at most 1,024 characters without control or
// format characters; it is the first "cwd" text among the lines, so the answer for the
// transcript equals the answer for its deciding line alone; and bytes past the read limit
// never change it.
//   input: transcript bytes (JSON Lines)
#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelShared/Foundation/TextRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;

namespace {

std::optional<QString> claudeWorkingFolderOf(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    return ClaudeHistory::workingFolder(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("3f2c6a4e-8d1b-4c7a-9e5f-0a1b2c3d4e5f.jsonl"));

    const std::optional<QString> found = claudeWorkingFolderOf(path, bytes);
    if (found) {
        FUZZ_CHECK(found->startsWith(QLatin1Char('/')));
        FUZZ_CHECK(QDir::cleanPath(*found) == *found);
        FUZZ_CHECK(graphemeCount(*found) <= 1024);
        FUZZ_CHECK(!hasControlCharacters(*found));
        // A line that names it decides alone as well.
        bool decided = false;
        for (const QByteArray &line : bytes.split('\n')) {
            if (!line.contains("\"cwd\""))
                continue;
            if (claudeWorkingFolderOf(path, line) == found) {
                decided = true;
                break;
            }
        }
        FUZZ_CHECK(decided);
    }
    // Bytes after the limit are never read.
    if (bytes.size() <= ClaudeHistory::workingFolderReadLimit) {
        const QByteArray padded = bytes + QByteArray(ClaudeHistory::workingFolderReadLimit - bytes.size(), '\n')
                                  + QByteArrayLiteral("{\"cwd\":\"/late\"}\n");
        FUZZ_CHECK(claudeWorkingFolderOf(path, padded) == found);
    }
    return 0;
}
