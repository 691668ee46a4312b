/*
 * Writes a shell script that plays the command and talks to it only through files in a records
 * folder. The test side writes output, error, status and sleep files, which the script reads on
 * each run; the script leaves one folder per run, which the test side reads back.
 */
#include "support/ClaudeStandIn.h"

#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quorvel::test {

namespace {

// Each run records itself in a folder of its own under "partial" and moves it into "runs"
// when complete, named so that the names sort in the order of the runs.
QByteArray standInScript(const QString &records)
{
    QByteArray script = "#!/bin/sh\nrecords='" + QFile::encodeName(records) + "'\n";
    // The input is read to its end before the move, so a run counts as recorded only once its
    // standard input is closed. The move comes before the sleep and the answer, so a recorded run
    // may still be running. The answer files are looked up when they are needed, so a change made
    // during the sleep still reaches that run.
    script += R"script(run="$records/partial/$$"
mkdir -p "$run"
for argument in "$@"; do printf '%s\000' "$argument"; done > "$run/arguments"
pwd -P > "$run/folder"
printf '%s' "$PATH" > "$run/path"
cat > "$run/input"
mv "$run" "$records/runs/$(date +%s%N)-$$"
if [ -s "$records/sleep" ]; then sleep "$(cat "$records/sleep")"; fi
if [ -f "$records/error" ]; then cat "$records/error" >&2; fi
if [ -f "$records/output" ]; then cat "$records/output"; fi
exit "$(cat "$records/status" 2>/dev/null || echo 0)"
)script";
    return script;
}

} // namespace

ClaudeStandIn::ClaudeStandIn(const QString &executable)
    : m_executable(executable)
{
    m_records.mkdir("partial");
    // The script does not make this folder itself, and its final move fails without it.
    m_records.mkdir("runs");
    EXPECT_TRUE(QDir().mkpath(QFileInfo(executable).absolutePath()));
    QFile file(executable);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << executable.toStdString();
    file.write(standInScript(m_records.path()));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void ClaudeStandIn::answer(const QByteArray &output, int exitCode, const QByteArray &error)
{
    // Until this is first called the files are absent, and the script then falls back to no output
    // and status 0.
    m_records.write("output", output);
    m_records.write("error", error);
    m_records.write("status", QByteArray::number(exitCode));
}

void ClaudeStandIn::sleep(double seconds)
{
    // An empty file fails the script's size test, so 0 or less means no sleep; 0.5 is written as
    // 0.5.
    m_records.write("sleep", seconds > 0 ? QByteArray::number(seconds) : QByteArray());
}

QList<ClaudeStandInRun> ClaudeStandIn::runs() const
{
    QList<ClaudeStandInRun> runs;
    const QDir folder(m_records.filePath("runs"));
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString run = "runs/" + name + "/";
        ClaudeStandInRun recorded;
        const QByteArray arguments = m_records.read(run + "arguments");
        // Each argument ends in a NUL.
        if (!arguments.isEmpty()) {
            // The last NUL is cut first, or the split would add an empty argument: "a" and "" are
            // recorded as a, NUL, NUL, and give back exactly two.
            for (const QByteArray &argument : arguments.chopped(1).split('\0'))
                recorded.arguments.append(QString::fromUtf8(argument));
        }
        // Drops the line break that pwd prints.
        recorded.folder = QString::fromUtf8(m_records.read(run + "folder")).chopped(1);
        recorded.input = m_records.read(run + "input");
        recorded.path = QString::fromUtf8(m_records.read(run + "path"));
        runs.append(recorded);
    }
    return runs;
}

std::optional<ClaudeStandInRun> ClaudeStandIn::lastRun() const
{
    const auto all = runs();
    if (all.isEmpty())
        return std::nullopt;
    return all.last();
}

bool ClaudeStandIn::waitForRuns(qsizetype count, int milliseconds) const
{
    const QDir folder(m_records.filePath("runs"));
    return waitUntil([&] { return folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() >= count; }, milliseconds);
}

} // namespace quorvel::test
