// The agents' files read from their folders, beyond one transcript or rollout: a Claude Code
// transcript that grows between two reads of the session list, the records of running
// Claude Code sessions, and Codex's index of thread names.
//   input: <mode> then
//   mode 0: <split, two bytes> transcript bytes. The list read after the transcript grew
//           (its first piece read and cached, the rest appended) gives what a fresh read of
//           the whole file gives.
//   mode 1: running-session records separated by NUL, one file each. The running ids are
//           lower-case UUIDs of records whose process was asked about and is alive, and a
//           record reads the same from its file as from its bytes.
//   mode 2: session_index.jsonl bytes. Thread names are keyed by lower-case UUIDs and are
//           one line of 1 to 120 characters.
#include "support/FuzzTarget.h"

#include "QuorvelCore/Agents/ClaudeHistory.h"
#include "QuorvelCore/Agents/CodexHistory.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace quorvel;

namespace {

const QString sessionID = QStringLiteral("3f2c6a4e-8d1b-4c7a-9e5f-0a1b2c3d4e5f");
const QString projectPath = QStringLiteral("/home/ada/app");

void write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size());
}

bool isLowerUuid(const QString &text)
{
    const std::optional<QUuid> uuid = parseUuid(text);
    return uuid && uuidText(*uuid).toLower() == text;
}

void growingTranscript(fuzz::FuzzInput &input, const QString &home)
{
    const unsigned split = input.number(65536);
    const QByteArray bytes = input.rest();
    const qsizetype first = qsizetype(qint64(bytes.size()) * split / 65536);

    ClaudeHistory history(home + QStringLiteral("/.claude/projects"));
    FUZZ_CHECK(QDir().mkpath(history.historyFolder(projectPath)));
    const QString path = history.historyFolder(projectPath) + u'/' + sessionID + QStringLiteral(".jsonl");
    write(path, bytes.left(first));
    (void)history.sessions(projectPath);
    write(path, bytes.mid(first), QIODevice::Append);

    const QList<ClaudeSession> listed = history.sessions(projectPath);
    const auto fresh = ClaudeHistory::summarize(path);
    FUZZ_CHECK(fresh.hasValue());
    FUZZ_CHECK(listed.size() == (*fresh ? 1 : 0));
    if (*fresh)
        FUZZ_CHECK(listed.first() == **fresh);
}

void runningSessions(fuzz::FuzzInput &input, const QString &home)
{
    ClaudeHistory history(home + QStringLiteral("/.claude/projects"));
    const QString folder = history.runningSessionsFolder();
    FUZZ_CHECK(QDir().mkpath(folder));
    QHash<QString, QSet<qint32>> pidsOf;
    for (int i = 0; !input.atEnd() && i < 8; ++i) {
        const QByteArray record = input.part();
        write(folder + QStringLiteral("/%1.json").arg(i), record);
        const auto decoded = ClaudeHistory::decoder().decodeRunningSession(record);
        if (decoded && decoded->pid && decoded->sessionId) {
            if (const std::optional<QUuid> uuid = parseUuid(*decoded->sessionId))
                pidsOf[uuidText(*uuid).toLower()].insert(*decoded->pid);
        }
    }
    QSet<qint32> asked;
    const QSet<QString> running = history.runningSessionIDs([&asked](qint32 pid) {
        asked.insert(pid);
        return pid % 2 != 0;
    });
    for (const QString &id : running) {
        FUZZ_CHECK(isLowerUuid(id) && pidsOf.contains(id));
        const QSet<qint32> &pids = pidsOf[id];
        FUZZ_CHECK(std::any_of(pids.begin(), pids.end(), [&](qint32 pid) { return asked.contains(pid) && pid % 2 != 0; }));
    }
}

void threadNames(fuzz::FuzzInput &input, const QString &home)
{
    const QString root = home + QStringLiteral("/.codex");
    FUZZ_CHECK(QDir().mkpath(root));
    write(root + QStringLiteral("/session_index.jsonl"), input.rest());
    const QHash<QString, QString> names = CodexHistory(root).threadNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        FUZZ_CHECK(isLowerUuid(it.key()));
        FUZZ_CHECK(!it->isEmpty() && !it->contains(u'\n') && graphemeCount(*it) <= 120);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const QString home = fuzz::emptyFolder(QStringLiteral("home"));
    switch (input.byte() % 3) {
    case 0:
        growingTranscript(input, home);
        break;
    case 1:
        runningSessions(input, home);
        break;
    default:
        threadNames(input, home);
        break;
    }
    return 0;
}
