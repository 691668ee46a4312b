/*
 * Times QuorvelFile::parse on a generated project file of 1 MB and 10 MB. The text, its UTF-8 size
 * and the current time are all taken before the timed loop, so every pass parses the same text
 * against the same moment. The requested size sets the number of sections, not their length.
 */
#include "QuorvelShared/ProjectFile/QuorvelFile.h"

#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>

using namespace quorvel;

namespace {

// A project file of about `megabytes` MB with 100 sections per MB: front matter, then
// sections cycling through the task headings, Run, Reminders and a free-text heading,
// each with task lines, prose, a fenced block and reminder lines.
QString projectFile(int megabytes)
{
    static const char *headings[] = {"Now", "Next", "Blocked", "Done", "Run", "Reminders", "Notes"};
    const qsizetype target = qsizetype(megabytes) * 1'000'000;
    const int sections = 100 * megabytes;
    // This is 10,000 whatever the size, as `megabytes` cancels out; it must be at least 1, or this
    // divides by zero.
    const qsizetype perSection = target / sections;
    QString text = u"---\nname: \"Bench\"\nstatus: active\nversion: 1.2.3\npriority: high\n---\n"_qs;
    for (int section = 0; section < sections; ++section) {
        text += u"\n## "_qs + QString::fromLatin1(headings[section % 7]) + u"\n\n"_qs;
        // Taken after the heading, so the body alone reaches the 10,000 and its last line may run
        // over; the file ends up somewhat above its target.
        const qsizetype end = text.size() + perSection;
        for (int line = 0; text.size() < end; ++line) {
            switch (line % 6) {
            case 0: text += u"- [ ] Task %1 with **bold** words and `code`\n"_qs.arg(line); break;
            case 1: text += u"- [x] Finished task %1, see [the notes](https://x.test/%1)\n"_qs.arg(line); break;
            case 2: text += u"Some prose about the project that the reader passes over quickly.\n"_qs; break;
            case 3: text += u"- 2026-05-%1 9:30 Claude: check the *build* %2\n"_qs.arg(1 + line % 28, 2, 10, QChar(u'0')).arg(line); break;
            case 4: text += u"- Build %1: `make target-%1`\n"_qs.arg(line); break;
            case 5: text += u"```sh\necho %1\n```\n"_qs.arg(line); break;
            }
        }
    }
    return text;
}

void parseProjectFile(benchmark::State &state)
{
    const QString text = projectFile(int(state.range(0)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 bytes = text.toUtf8().size();
    for (auto _ : state) {
        QuorvelFile file = QuorvelFile::parse(text, now);
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(parseProjectFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
