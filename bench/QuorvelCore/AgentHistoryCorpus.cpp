/*
 * Makes a synthetic Claude Code and Codex history on disk, or reopens one made earlier, and hands
 * it out as one object for the whole process. agentHistoryCorpus() settles the scale and folder
 * and looks for a marker file: without it, make() writes the files through Writer, compresses some
 * and writes the marker last; with it, the special paths are read back from the marker. Either way
 * warm() then reads the files and measures the totals. Sizes come from a generator with a fixed
 * seed and repeat, while file names are fresh UUIDs, so the marker has to record them.
 */
#include "AgentHistoryCorpus.h"

#include "QuorvelCore/Agents/ClaudeHistory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quorvel::bench {

namespace {

// Decimal units: 60 * MB is 60,000,000 bytes. Binary sizes are spelled out with 1024 where they
// are used.
constexpr qint64 KB = 1000;
constexpr qint64 MB = 1000 * KB;

// Output text with escaped line breaks, sliced for tool results of any size.
const QByteArray &filler()
{
    static const QByteArray text = [] {
        QByteArray bytes;
        // The text ends each line with a backslash and an n, not a real line feed, so it can stand
        // inside a JSON string without splitting the record.
        for (int line = 0; bytes.size() < 2 * MB; ++line)
            bytes += "src/module" + QByteArray::number(line % 97) + "/file.ts:" + QByteArray::number(line)
                     + ": const value = compute(input, options); // output line\\n";
        return bytes;
    }();
    return text;
}

// Takes slices from the front of filler(), so equal sizes give equal bytes; the largest tool
// result, 1 MB, fits in one slice. A cut between a backslash and its n would leave a backslash
// that escapes the closing quote of the record, so the result may be one byte shorter than asked.
QByteArray fillerOf(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size)
        bytes += filler().left(std::min<qint64>(size - bytes.size(), filler().size()));
    // Never end inside an escape.
    while (bytes.endsWith('\\'))
        bytes.chop(1);
    return bytes;
}

// 60 % 10 KB, 30 % 50 KB, 9 % 200 KB, 1 % 1 MB.
qint64 toolResultSize(QRandomGenerator &random)
{
    const int pick = int(random.bounded(100));
    // The mean is 0.6 * 10 + 0.3 * 50 + 0.09 * 200 + 0.01 * 1000 = 49 KB.
    return pick < 60 ? 10 * KB : pick < 90 ? 50 * KB : pick < 99 ? 200 * KB : 1 * MB;
}

// Turns a non-negative count of seconds into a June 2025 time. Days wrap after 28, so the date
// stays valid, and the milliseconds are derived from the second: 90061 gives
// 2025-06-02T01:01:01.257Z.
QByteArray timestamp(qint64 second)
{
    char text[40];
    std::snprintf(text, sizeof text, "2025-06-%02lldT%02lld:%02lld:%02lld.%03lldZ", 1 + (second / 86400) % 28,
                  (second / 3600) % 24, (second / 60) % 60, second % 60, (second * 37) % 1000);
    return text;
}

// Owns one output file and counts the bytes handed to it, so the generators can test their target
// size without asking the file system. The file is complete only once the destructor has flushed
// and closed it.
class Writer {
public:
    explicit Writer(const QString &path) : m_file(std::fopen(QFile::encodeName(path).constData(), "wb"))
    {
        if (!m_file)
            qFatal("cannot write %s", qPrintable(path));
        // The buffer has to be set before the first write to the stream; 4 MiB keeps the number of
        // system calls low.
        std::setvbuf(m_file, nullptr, _IOFBF, 4 << 20);
    }
    ~Writer() { std::fclose(m_file); }
    void line(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file);
        std::fputc('\n', m_file);
        m_size += bytes.size() + 1;
    }
    // Adds no line feed, which is what makes the line-less transcript possible.
    void raw(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_file);
        m_size += bytes.size();
    }
    qint64 size() const { return m_size; }

private:
    FILE *m_file;
    qint64 m_size = 0;
};

// Drawn from Qt's own source, not from the seeded generator, so two corpora of one scale differ in
// their ids and file names.
QByteArray uuid()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// A Claude Code transcript of about `target` bytes: turns of 3 user lines (a prompt and two
// tool results), 4 assistant lines and 3 system lines.
qint64 writeTranscript(const QString &path, const QByteArray &session, const QByteArray &cwd, qint64 target,
                       QRandomGenerator &random)
{
    Writer out(path);
    // Fields shared by the user, assistant and system lines, ending in a comma so that more can
    // follow. The session and cwd go in unescaped and so must hold no quotes or backslashes.
    const QByteArray common = R"("isSidechain":false,"userType":"external","cwd":")" + cwd + R"(","sessionId":")" + session
                              + R"(","version":"2.0.14","gitBranch":"main",)";
    qint64 second = random.bounded(86400 * 20);
    // Each stamp moves the clock on by one second, so the lines of a file are in time order until
    // the day wraps.
    const auto stamp = [&] { return timestamp(second++); };
    const auto system = [&] {
        // The parent is a fresh id here and in the other lines that have one, so the lines do not
        // form a chain.
        out.line(R"({"parentUuid":")" + uuid() + R"(",)" + common
                 + R"("type":"system","subtype":"informational","content":"Running PostToolUse hooks…","level":"info","uuid":")"
                 + uuid() + R"(","timestamp":")" + stamp() + R"("})");
    };
    const auto assistant = [&](const QByteArray &content) {
        out.line(R"({"parentUuid":")" + uuid() + R"(",)" + common
                 + R"("message":{"id":"msg_01","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":)"
                 + content
                 + R"(,"stop_reason":null,"usage":{"input_tokens":12,"output_tokens":340}},"type":"assistant","uuid":")"
                 + uuid() + R"(","timestamp":")" + stamp() + R"("})");
    };
    const auto toolResult = [&] {
        // The output is written twice, as the message content and as stdout, so half the drawn
        // size makes a line of about that size: 10 KB gives two copies of 5,000 bytes.
        const QByteArray output = fillerOf(toolResultSize(random) / 2);
        out.line(R"({"parentUuid":")" + uuid() + R"(",)" + common
                 + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_01","type":"tool_result","content":")"
                 + output + R"("}]},"uuid":")" + uuid() + R"(","timestamp":")" + stamp()
                 + R"(","toolUseResult":{"stdout":")" + output + R"(","stderr":"","interrupted":false}})");
    };
    out.line(R"({"type":"ai-title","aiTitle":"Fix the flaky build","leafUuid":")" + uuid() + R"("})");
    // The size is checked only between turns, so the file ends with a whole turn and may pass the
    // target by up to one turn.
    for (int turn = 0; out.size() < target; ++turn) {
        out.line(R"({"parentUuid":null,)" + common + R"("type":"user","message":{"role":"user","content":"Please fix the failing test number )"
                 + QByteArray::number(turn) + R"( and explain what went wrong."},"uuid":")" + uuid()
                 + R"(","timestamp":")" + stamp() + R"("})");
        assistant(R"([{"type":"text","text":"I'll look at the test output first."}])");
        system();
        assistant(R"([{"type":"tool_use","id":"toolu_01","name":"Bash","input":{"command":"npm test -- --run test)"
                  + QByteArray::number(turn) + R"(","description":"Run the failing test"}}])");
        toolResult();
        system();
        assistant(R"([{"type":"tool_use","id":"toolu_02","name":"Read","input":{"file_path":"/x/src/app.ts"}}])");
        toolResult();
        system();
        assistant(R"([{"type":"text","text":"The test failed because the fixture was stale; I updated it."}])");
    }
    return out.size();
}

// A Codex rollout of about `target` bytes.
qint64 writeRollout(const QString &path, const QByteArray &session, const QByteArray &cwd, qint64 target,
                    QRandomGenerator &random)
{
    Writer out(path);
    qint64 second = random.bounded(86400 * 20);
    const auto record = [&](const char *type, const QByteArray &payload) {
        out.line(R"({"timestamp":")" + timestamp(second++) + R"(","type":")" + type + R"(","payload":)" + payload + "}");
    };
    // The payload is built before record() advances the clock, so both timestamps of this first
    // line are the same second.
    record("session_meta", R"({"id":")" + session + R"(","timestamp":")" + timestamp(second) + R"(","cwd":")" + cwd
                               + R"(","originator":"codex_cli_rs","cli_version":"0.50.0","instructions":null,"source":"cli"})");
    record("turn_context", R"({"cwd":")" + cwd + R"(","approval_policy":"on-request","model":"gpt-5-codex","effort":"medium"})");
    for (int turn = 0; out.size() < target; ++turn) {
        const QByteArray prompt = "Refactor the parser, step " + QByteArray::number(turn);
        // The prompt is recorded twice, as a message item and as an event, with the same text.
        record("response_item", R"({"type":"message","role":"user","content":[{"type":"input_text","text":")" + prompt + R"("}]})");
        record("event_msg", R"({"type":"user_message","message":")" + prompt + R"(","images":[]})");
        record("response_item", R"({"type":"reasoning","summary":[{"type":"summary_text","text":"Looking at the parser"}],"content":null,"encrypted_content":"gAAAAABo)"
                                    + QByteArray(600, 'Q') + R"("})");
        for (int call = 0; call < 2; ++call) {
            // The arguments are JSON inside a JSON string, hence the backslashes before the inner
            // quotes.
            record("response_item", R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"rg -n parse src\"],\"workdir\":\")"
                                        + cwd + R"(\"}","call_id":"call_1"})");
            // The output appears once in a rollout, so the drawn size is used whole.
            record("response_item", R"({"type":"function_call_output","call_id":"call_1","output":"{\"output\":\")"
                                        + fillerOf(toolResultSize(random)) + R"(\",\"metadata\":{\"exit_code\":0}}"})");
        }
        record("event_msg", R"({"type":"token_count","info":null,"rate_limits":null})");
        record("response_item", R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"Done with step )"
                                    + QByteArray::number(turn) + R"(."}]})");
    }
    return out.size();
}

// Replaces each file by its .zst: --rm deletes the source. Batches of 200 keep the command line
// short, and the wait has no time limit because a batch can hold very large files.
void runZstd(const QStringList &files)
{
    for (qsizetype at = 0; at < files.size(); at += 200) {
        QProcess zstd;
        zstd.start(QStringLiteral("zstd"), QStringList{"-q", "--rm", "-1", "-T0"} + files.mid(at, 200));
        if (!zstd.waitForFinished(-1) || zstd.exitCode() != 0)
            qFatal("zstd failed: %s", zstd.readAllStandardError().constData());
    }
}

// Rounds to the nearest count but never below one: 3000 at 0.1 gives 300, and 20 at 0.01 gives 1
// instead of 0.
qint64 scaled(qint64 count, double scale)
{
    return std::max<qint64>(1, qint64(double(count) * scale + 0.5));
}

// Needs the scale and the three folders already set, and a folder without old files. Fills in the
// project list and the special paths; the byte and file totals are left to warm().
void make(AgentHistoryCorpus &corpus)
{
    // One fixed seed feeds all sizes in turn, so adding, removing or moving a draw changes the
    // sizes of everything after it.
    QRandomGenerator random(20250601);
    const double s = corpus.scale;
    QDir().mkpath(corpus.folder);
    const qint64 projectCount = scaled(150, s);
    for (qint64 p = 0; p < projectCount; ++p)
        corpus.projects.append(QStringLiteral("/home/dev/projects/project-%1").arg(p, 3, 10, QLatin1Char('0')));
    corpus.oneProject = corpus.projects.first();

    // Claude Code: the one project (300 transcripts, 20 of them 30–60 MB, one exactly 60 MB
    // and live), a project holding the file without a line feed, and the rest at about
    // 160 KB a transcript, 60 to a project.
    const auto folderOf = [&](const QString &project) {
        const QString folder = corpus.claudeRoot + u'/' + ClaudeHistory::folderName(project);
        QDir().mkpath(folder);
        return folder;
    };
    const auto transcript = [&](const QString &project, qint64 size) {
        const QByteArray session = uuid();
        const QString path = folderOf(project) + u'/' + QString::fromLatin1(session) + QStringLiteral(".jsonl");
        writeTranscript(path, session, project.toUtf8(), size, random);
        return path;
    };
    const qint64 large = scaled(20, s);
    for (qint64 i = 0; i < scaled(300, s); ++i) {
        // The scale changes how many files there are, not how big they are: at 0.1 there are 30
        // transcripts, one of 60 MB, one of 30–60 MB and 28 of about 1 MB.
        const qint64 size = i == 0 ? 60 * MB : i < large ? (30 + random.bounded(31)) * MB : 1070 * KB;
        const QString path = transcript(corpus.oneProject, size);
        if (i == 0)
            corpus.liveTranscript = path;
    }
    // With a single project, as at scale 0.005 (150 * 0.005 + 0.5 = 1.25), the file goes into the
    // one project's folder.
    const QString linelessProject = corpus.projects.value(1, corpus.oneProject);
    corpus.linelessTranscript = folderOf(linelessProject) + u'/' + QString::fromLatin1(uuid()) + QStringLiteral(".jsonl");
    {
        Writer out(corpus.linelessTranscript);
        // The JSON string is opened and never closed, so the file is one unfinished record. Whole
        // 4 MiB blocks follow: at scale 0.1 the 73.4 MB target takes 18 of them, about 75.5 MB.
        out.raw(R"({"type":"user","message":{"content":")");
        const QByteArray block(4 * 1024 * 1024, 'a');
        while (out.size() < qint64(734 * MB * s))
            out.raw(block);
    }
    // Starts at 1 because the first project already has its own transcripts.
    for (qint64 p = 1; p < projectCount; ++p) {
        for (int i = 0; i < 60; ++i)
            transcript(corpus.projects[p], (20 + random.bounded(281)) * KB);
    }

    // Codex: one 415 MB rollout, one that decompresses to nearly 200 MiB, the rest about
    // 2.1 MB each; a third of them compressed.
    QStringList compress;
    const qint64 rolloutCount = scaled(3000, s);
    for (qint64 i = 0; i < rolloutCount; ++i) {
        // Thirty rollouts share a day folder and 300 a month: rollout 950 goes to 2025/04/04.
        const QString day = QStringLiteral("%1/sessions/2025/%2/%3").arg(corpus.codexRoot).arg(1 + (i / 300) % 12, 2, 10, QLatin1Char('0')).arg(1 + (i / 30) % 28, 2, 10, QLatin1Char('0'));
        QDir().mkpath(day);
        const QByteArray session = uuid();
        const QString path = day + QStringLiteral("/rollout-2025-06-01T10-00-00-") + QString::fromLatin1(session) + QStringLiteral(".jsonl");
        const QString project = corpus.projects[i % corpus.projects.size()];
        qint64 size = (300 + random.bounded(3500)) * KB;
        if (i == 0)
            size = qint64(415 * MB * s);
        if (i == 1)
            size = qint64(199 * 1024 * 1024 * s);
        const qint64 written = writeRollout(path, session, project.toUtf8(), size, random);
        if (i == 1) {
            // This path exists only after runZstd() below; the byte count is the size before
            // compression.
            corpus.bigCompressedRollout = path + QStringLiteral(".zst");
            corpus.bigCompressedRolloutBytes = written;
        }
        // Rollout 0, the largest, stays plain although 0 is a multiple of 3. Of 300 rollouts,
        // number 1 and the 99 multiples from 3 to 297 are compressed.
        if (i == 1 || (i > 1 && i % 3 == 0))
            compress.append(path);
    }
    runZstd(compress);
    // The marker names the special files, so a later run finds them again.
    QFile marker(corpus.folder + QStringLiteral("/.complete"));
    if (!marker.open(QIODevice::WriteOnly))
        qFatal("cannot finish the corpus");
    // Written after everything else, since its presence alone marks the corpus as finished. The
    // order and number of these lines must match what agentHistoryCorpus() reads back.
    marker.write(QStringList{corpus.liveTranscript, corpus.linelessTranscript, corpus.bigCompressedRollout,
                             QString::number(corpus.bigCompressedRolloutBytes)}
                     .join(u'\n')
                     .toUtf8());
}

// Reads every file once (page cache) and sums sizes.
void warm(AgentHistoryCorpus &corpus)
{
    auto buffer = std::make_unique<char[]>(1 << 20);
    // Sums sizes as they are on disk, so compressed rollouts count with their compressed size.
    // Files that cannot be opened are left out of both totals.
    const auto readAll = [&](const QString &root, qint64 &bytes, qint64 &files) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            while (::read(fd, buffer.get(), 1 << 20) > 0) {
            }
            ::close(fd);
            bytes += QFileInfo(path).size();
            ++files;
            // The closing slash keeps out a folder whose name merely begins with this project's
            // folder name.
            if (path.startsWith(corpus.claudeRoot + u'/' + ClaudeHistory::folderName(corpus.oneProject) + u'/'))
                corpus.oneProjectBytes += QFileInfo(path).size();
        }
    };
    // Measured on each run instead of kept in the marker, because the append benchmark makes the
    // live transcript grow between runs.
    readAll(corpus.claudeRoot, corpus.claudeBytes, corpus.transcripts);
    readAll(corpus.codexRoot + QStringLiteral("/sessions"), corpus.codexBytes, corpus.rollouts);
}

} // namespace

const AgentHistoryCorpus &agentHistoryCorpus()
{
    static const AgentHistoryCorpus corpus = [] {
        AgentHistoryCorpus made;
        bool ok = false;
        const double scale = qEnvironmentVariable("QUORVEL_BENCH_SCALE").toDouble(&ok);
        // An unset, unreadable, zero or negative scale falls back to 0.1.
        made.scale = ok && scale > 0 ? scale : 0.1;
        QString base = qEnvironmentVariable("QUORVEL_BENCH_DATA");
        if (base.isEmpty())
            base = QDir::tempPath();
        // Only the scale is part of the name, so a change to the generators shows up only after
        // the old folder is deleted.
        made.folder = base + QStringLiteral("/agent-history-") + QString::number(made.scale);
        made.claudeRoot = made.folder + QStringLiteral("/claude/projects");
        made.codexRoot = made.folder + QStringLiteral("/codex");
        const qint64 projectCount = scaled(150, made.scale);
        QFile marker(made.folder + QStringLiteral("/.complete"));
        if (!marker.open(QIODevice::ReadOnly)) {
            // An interrupted run leaves files but no marker. They must go first: new files get new
            // names, so the old ones would stay and be counted by warm().
            QDir(made.folder).removeRecursively();
            std::fprintf(stderr, "Making the agent history corpus in %s …\n", qPrintable(made.folder));
            make(made);
        } else {
            // Must build the same list as make(), because the folders on disk are named after
            // these paths.
            for (qint64 p = 0; p < projectCount; ++p)
                made.projects.append(QStringLiteral("/home/dev/projects/project-%1").arg(p, 3, 10, QLatin1Char('0')));
            made.oneProject = made.projects.first();
            const QStringList names = QString::fromUtf8(marker.readAll()).split(u'\n');
            if (names.size() != 4)
                qFatal("the corpus marker is damaged; delete %s", qPrintable(made.folder));
            made.liveTranscript = names[0];
            made.linelessTranscript = names[1];
            made.bigCompressedRollout = names[2];
            made.bigCompressedRolloutBytes = names[3].toLongLong();
        }
        warm(made);
        std::fprintf(stderr, "Corpus: %lld transcripts / %.2f GB, %lld rollouts / %.2f GB (scale %g)\n",
                     made.transcripts, double(made.claudeBytes) / 1e9, made.rollouts, double(made.codexBytes) / 1e9,
                     made.scale);
        return made;
    }();
    return corpus;
}

} // namespace quorvel::bench
