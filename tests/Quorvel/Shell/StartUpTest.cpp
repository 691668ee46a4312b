/*
 * Starts the real quorvel program in a temporary home and checks how it begins and ends: mode
 * choice, command-line output, signals, hand-over to a running copy, and recovery after a crash.
 * The tests watch a process from outside, through its standard error, its exit code and the files
 * in its data folder. Windowed tests first go through waitUntilReady(), because a signal or a
 * second start sent earlier would meet a half-started copy. Tests that need no window use
 * startWithoutDisplay(). Only the mode table calls chooseMode() directly, without a process.
 */
#include "QuorvelProcess.h"

#include "Quorvel/Shell/LaunchMode.h"
#include "QuorvelCore/App/InstanceLock.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::QuorvelHome;
using quorvel::test::waitForError;

namespace {

// The marker on standard error that tells a copy with a window from one that only handed over.
// waitUntilReady() waits for it, and the second-start test checks that it is absent.
const QByteArray firstPaint = "quorvel: first paint at";

// Waits until the running copy painted its window and listens for a second start.
bool waitUntilReady(QProcess &process, const QuorvelHome &home, QByteArray &seen)
{
    // The path is optional: without one the result is false, though the wait for the first paint
    // still comes first. The socket file is checked after the paint because a second start needs
    // it to reach this copy.
    const std::optional<QString> socket = InstanceLock::socketPath(home.dataFolder());
    return waitForError(process, firstPaint, seen) && socket
        && test::waitUntil([&] { return QFile::exists(*socket); });
}

// Starts quorvel where no display can be had, as from a plain terminal or a script.
std::unique_ptr<QProcess> startWithoutDisplay(const QuorvelHome &home, const QStringList &arguments)
{
    // Qt ends a GUI application that asks for an unknown platform plugin. A mode that finishes
    // normally under this setting therefore never set up a display connection.
    QProcessEnvironment noDisplay;
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    return home.start(arguments, noDisplay);
}

// Pins both the matching and the precedence. An option counts only when a whole argument equals
// it, case included, so "--icloud-check=x" and "-icloud-check" open the window. When two options
// are given, a fixed rank decides rather than their order: the sync check wins over the phone
// command though it comes second, version wins over help, and the phone command wins over help.
// The first argument is examined too, and an empty list means windowed.
TEST(StartUp, ChoosesTheModeFromWholeArguments)
{
    const struct {
        QByteArrayList arguments;
        LaunchMode mode;
    } cases[] = {
        {{"quorvel"}, LaunchMode::windowed},
        {{"quorvel", "--icloud-check"}, LaunchMode::iCloudCheck},
        {{"quorvel", "--phone-command", "start"}, LaunchMode::phoneCommand},
        {{"quorvel", "--phone-command", "--icloud-check"}, LaunchMode::iCloudCheck},
        {{"quorvel", "--icloud-check=x"}, LaunchMode::windowed},
        {{"quorvel", "--ICLOUD-CHECK"}, LaunchMode::windowed},
        {{"quorvel", "-icloud-check"}, LaunchMode::windowed},
        {{"--phone-command"}, LaunchMode::phoneCommand},
        {{"quorvel", "--version"}, LaunchMode::version},
        {{"quorvel", "--help"}, LaunchMode::help},
        {{"quorvel", "-h"}, LaunchMode::help},
        {{"quorvel", "--help", "--version"}, LaunchMode::version},
        {{"quorvel", "--phone-command", "--help"}, LaunchMode::phoneCommand},
        {{"quorvel", "--Version"}, LaunchMode::windowed},
        {{}, LaunchMode::windowed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chooseMode(c.arguments), c.mode) << c.arguments.join(' ').constData();
}

TEST(StartUp, CommandLineModesRunWithoutAWindowOrLock)
{
    // Without a sync folder the self-test and the phone-command tool say so on standard
    // output; no display is needed.
    const QByteArray noSyncFolder = "Quorvel sync check\n\u2717 No sync folder is set.\n"
                                    "  Set sync.container to a private folder of yours (README \u203a Sync folder).\n";
    const struct {
        QStringList arguments;
        QByteArray output;
        QByteArray message;
    } cases[] = {
        {{"--icloud-check"}, noSyncFolder, ""},
        {{"--phone-command", "claudes"},
            "No sync folder is set. Set sync.container to a private folder of yours (README \u203a Sync folder).\n",
            ""},
        {{"--phone-command", "--icloud-check"}, noSyncFolder, ""},
    };
    for (const auto &c : cases) {
        // A home of its own for each case, so a lock found below can only come from this run. It
        // is declared before the process and so outlives it.
        QuorvelHome home;
        auto process = startWithoutDisplay(home, c.arguments);
        ASSERT_TRUE(process->waitForFinished(30000));
        // A missing sync folder is a failure to the caller, although its explanation goes to
        // standard output and standard error stays empty.
        EXPECT_EQ(process->exitCode(), 1);
        EXPECT_EQ(process->readAllStandardOutput(), c.output);
        EXPECT_EQ(process->readAllStandardError(), c.message);
        EXPECT_FALSE(QFile::exists(home.dataFolder() + "/instance.lock"));
    }
}

// As command-line programs do: print and end, with no window, no lock and no data folder.
TEST(StartUp, VersionAndHelpPrintAndEnd)
{
    const struct {
        QStringList arguments;
        // Only the beginning is compared: the version case gives its complete first line, while
        // the help text may grow after its usage line.
        QByteArray start;
    } cases[] = {
        {{"--version"}, "Quorvel " + QByteArray(QUORVEL_VERSION_FOR_TESTS) + "\n"},
        {{"--help"}, "Usage: quorvel "},
        {{"-h"}, "Usage: quorvel "},
    };
    for (const auto &c : cases) {
        QuorvelHome home;
        auto process = startWithoutDisplay(home, c.arguments);
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        const QByteArray output = process->readAllStandardOutput();
        EXPECT_TRUE(output.startsWith(c.start)) << output.constData();
        EXPECT_EQ(process->readAllStandardError(), "");
        // Stronger than looking for the lock: even creating the empty data folder would fail here.
        EXPECT_FALSE(QDir(home.dataFolder()).exists());
    }
}

TEST(StartUp, QuitsCleanlyAndSavesWhenTheSessionAsksItTo)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        QuorvelHome home;
        auto app = home.start();
        QByteArray seen;
        ASSERT_TRUE(waitUntilReady(*app, home, seen)) << seen.constData();
        // The library must be absent before the signal, or finding it afterwards would not show
        // that quitting wrote it.
        EXPECT_FALSE(QFile::exists(home.dataFolder() + "/library.json"));
        EXPECT_TRUE(QFile::exists(home.dataFolder() + "/instance.lock"));

        ::kill(static_cast<pid_t>(app->processId()), signalNumber);
        ASSERT_TRUE(app->waitForFinished(30000));
        // QProcess reports a death by signal as CrashExit, so NormalExit shows that the program
        // handled the signal and ended by itself.
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit) << "signal " << signalNumber;
        EXPECT_EQ(app->exitCode(), 0) << app->readAllStandardError().constData();
        EXPECT_TRUE(QFile::exists(home.dataFolder() + "/library.json")) << "the library is saved at the end";
        EXPECT_FALSE(QFile::exists(home.dataFolder() + "/instance.lock")) << "the lock goes with the process";
    }
}

TEST(StartUp, ASecondStartHandsOverToTheFirstAndEnds)
{
    QuorvelHome home;
    auto first = home.start();
    QByteArray seen;
    ASSERT_TRUE(waitUntilReady(*first, home, seen)) << seen.constData();

    QProcessEnvironment launcher;
    launcher.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-1234"));
    auto second = home.start({}, launcher);
    ASSERT_TRUE(second->waitForFinished(30000));
    // The streamed text is evaluated only when the check fails, so on success this does not empty
    // standard error before the next check reads it.
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().constData();
    EXPECT_FALSE(second->readAllStandardError().contains(firstPaint)) << "no second window";
    // The first copy reports the activation in its own time, perhaps after the second has ended,
    // so this waits instead of reading once.
    EXPECT_TRUE(waitForError(*first, "quorvel: activated", seen)) << seen.constData();

    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(30000));
}

TEST(StartUp, ACrashedCopyLeavesNothingThatStopsTheNextStart)
{
    QuorvelHome home;
    auto crashed = home.start();
    QByteArray seen;
    ASSERT_TRUE(waitUntilReady(*crashed, home, seen)) << seen.constData();
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    // SIGKILL cannot be caught, so none of the copy's own cleanup runs. Waiting for its end makes
    // sure the next start meets a dead owner, not a dying one.
    ASSERT_TRUE(crashed->waitForFinished(30000));
    EXPECT_TRUE(QFile::exists(home.dataFolder() + "/instance.lock")) << "a crash leaves its lock behind";

    auto next = home.start();
    QByteArray nextSeen;
    ASSERT_TRUE(waitUntilReady(*next, home, nextSeen)) << nextSeen.constData();
    // The new copy took over the lock and the socket: a third start hands over to it.
    auto third = home.start();
    ASSERT_TRUE(third->waitForFinished(30000));
    EXPECT_EQ(third->exitCode(), 0) << third->readAllStandardError().constData();

    ::kill(static_cast<pid_t>(next->processId()), SIGTERM);
    ASSERT_TRUE(next->waitForFinished(30000));
    EXPECT_EQ(next->exitCode(), 0);
}

// SIGSTOP leaves the first copy alive with its lock and socket in place but unable to answer. That
// differs from a crash: the second start must report the problem rather than take over.
TEST(StartUp, ACopyThatDoesNotAnswerIsReported)
{
    QuorvelHome home;
    auto stuck = home.start();
    QByteArray seen;
    ASSERT_TRUE(waitUntilReady(*stuck, home, seen)) << seen.constData();
    ::kill(static_cast<pid_t>(stuck->processId()), SIGSTOP);

    auto second = home.start();
    QByteArray secondSeen;
    EXPECT_TRUE(waitForError(*second, "Quorvel is already running, but it isn’t responding.", secondSeen))
        << secondSeen.constData();
    ::kill(static_cast<pid_t>(second->processId()), SIGTERM);
    ASSERT_TRUE(second->waitForFinished(30000));
    // Ending after the report counts as a failed start, unlike the 0 that a normally running copy
    // returns on SIGTERM.
    EXPECT_EQ(second->exitCode(), 1);

    ::kill(static_cast<pid_t>(stuck->processId()), SIGCONT);
    ::kill(static_cast<pid_t>(stuck->processId()), SIGTERM);
    // A stopped process acts on SIGTERM only once it is continued, so SIGCONT has to be sent
    // before this wait can succeed.
    ASSERT_TRUE(stuck->waitForFinished(30000));
}

} // namespace
