#pragma once

#include "support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::test {

// One run of the stand-in `claude` as it recorded it.
struct ClaudeStandInRun {
    // Its arguments, one by one (recorded NUL-separated, so line breaks and empty ones stay).
    QStringList arguments;
    // The folder it ran in, links resolved.
    QString folder;
    // Everything it read on standard input.
    QByteArray input;
    // Its PATH.
    QString path;
};

// A stand-in for the user's Claude Code: a shell script written at `executable` (folders
// made) that records each run and then gives the answer set here. Every run records its
// arguments, working folder, standard input and PATH before it answers; then it sleeps
// when told to, writes the error bytes to standard error and the output bytes to standard
// output, and ends with the exit status. Without an answer it prints nothing and exits 0.
//
//   ClaudeStandIn claude(home + "/.local/bin/claude");
//   claude.answer(R"({"is_error":false,"result":"{}"})", 0);
//   ... run the code under test ...
//   EXPECT_EQ(claude.lastRun()->folder, privateFolder);
//
// The answer may be changed between runs; the records live in a temporary folder of the
// stand-in's own.
class ClaudeStandIn {
public:
    explicit ClaudeStandIn(const QString &executable);

    const QString &executable() const { return m_executable; }

    // What every later run prints, on standard output and standard error, and its exit status.
    void answer(const QByteArray &output, int exitCode = 0, const QByteArray &error = {});
    // Every later run sleeps this long after recording itself, before it answers; 0 stops it.
    void sleep(double seconds);

    // The runs recorded so far, oldest first.
    QList<ClaudeStandInRun> runs() const;
    std::optional<ClaudeStandInRun> lastRun() const;
    // Turns the event loop until `count` runs have been recorded; whether they were.
    bool waitForRuns(qsizetype count, int milliseconds = 30000) const;

private:
    QString m_executable;
    TempDir m_records;
};

} // namespace quorvel::test
