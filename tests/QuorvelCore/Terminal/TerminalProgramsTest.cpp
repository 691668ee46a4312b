/*
 * Runs bash and a Python curses program end to end and checks what they leave on the screen.
 * Output reaches the surface on the process's reader thread, and the surface's answers return
 * through its writer, so a program can ask and wait for a reply. The tests start a program, wait
 * until the screen shows an expected state, and then read cells or send input; looking earlier
 * would race with the output.
 */
#include "QuorvelCore/Terminal/PtyProcess.h"
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/EventLoopWait.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <mutex>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quorvel;
using quorvel::test::waitUntil;

// Real programs in a real pseudo-terminal at 80x24, their output fed to a surface whose
// answers (to queries, keys and the mouse) go back to them.

namespace {

// Joins one child process to one surface. The reading methods take `lock` themselves and
// std::mutex is not recursive, so they must not be called from inside a `with` callback.
class ProgramsTerminal {
public:
    ProgramsTerminal()
    {
        surface.setWriter([this](const QByteArray &bytes) { process.write(bytes); });
        // The output comes on the pseudo-terminal's reader thread: the surface and what its
        // callbacks record are shared with the test's thread under `lock`.
        process.setOutputHandler([this](const char *data, qsizetype size) {
            const std::lock_guard guard(lock);
            surface.feed(data, size);
        });
        QObject::connect(&process, &PtyProcess::finished, [this](int) { finished = true; });
        surface.onDirectory = [this](const QString &folder) { folders << folder; };
    }

    bool start(const QString &program, const QStringList &arguments, const QStringList &extraEnvironment = {})
    {
        // A fixed environment keeps the caller's locale and terminal type out of the results. TERM
        // selects the terminfo entry that tput and curses use, and an LC_ALL in `extraEnvironment`
        // outranks LANG.
        const QStringList environment
            = QStringList {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "HOME=" + home.path(), "LANG=C.UTF-8"}
            + extraEnvironment;
        // The size is given as columns, rows, the reverse of the surface's constructor below. Both
        // must describe the same screen, or programs would wrap and place text for another one.
        return process.start(program, QFileInfo(program).fileName(), arguments, environment, home.path(), {80, 24});
    }
    bool run(const QString &script) { return start("/bin/bash", {"--norc", "--noprofile", "-c", script}); }

    // Calls `use` with the surface under the lock.
    template<typename Use> decltype(auto) with(Use &&use)
    {
        const std::lock_guard guard(lock);
        return use(surface);
    }
    QString row(int index) const
    {
        const std::lock_guard guard(lock);
        return rowText(index);
    }
    bool isAltScreen()
    {
        return with([](TerminalSurface &surface) { return surface.isAltScreen(); });
    }
    QStringList recordedFolders() const
    {
        const std::lock_guard guard(lock);
        return folders;
    }
    // The cell is returned by value, so it stays valid when the reader thread changes the surface
    // after the lock is released. A column beyond the line makes `at` throw.
    TerminalCell cell(int row, int column) const
    {
        const std::lock_guard guard(lock);
        std::vector<TerminalCell> cells;
        surface.line(row, cells);
        return cells.at(std::size_t(column));
    }
    // Gives the first code point of the cell, without combining marks, and 0 for a cell that holds
    // nothing.
    char32_t character(int row, int column) const
    {
        const TerminalCell at = cell(row, column);
        return at.count > 0 ? at.characters[0] : 0;
    }
    QString screen() const
    {
        const std::lock_guard guard(lock);
        QString text;
        // rowText is used instead of row(), which would try to take the held lock again.
        for (int index = 0; index < surface.rows(); ++index)
            text += rowText(index) + QLatin1Char('\n');
        return text;
    }

    QTemporaryDir home;
    mutable std::mutex lock;
    TerminalSurface surface {24, 80};
    // After the surface: the child's output handler feeds it until the process goes.
    PtyProcess process;
    bool finished = false;

private:
    // The caller must hold `lock`.
    QString rowText(int index) const { return surface.text(index, 0, index, surface.columns() - 1); }

    QStringList folders;
};

} // namespace

TEST(TerminalPrograms, TputAndPrintfDrawWhereAndHowTheyAsk)
{
    ProgramsTerminal terminal;
    // tput cup counts from zero, so "here" starts in cell (5, 10). The octal bytes are UTF-8 for
    // U+4E2D and for U+0301 after the e, and %% leaves a single % in the folder's address.
    ASSERT_TRUE(terminal.run("tput setaf 1; printf red; tput sgr0; tput cup 5 10; printf here; tput cup 7 0; "
                             R"(printf '\033[1;4mbold\033[0m \033[38;5;208mamber\033[0m \033[38;2;10;20;30mrgb\033[0m )"
                             R"(\344\270\255e\314\201|\n'; )"
                             R"(printf '\033]0;built by printf\007\033]7;file://host/tmp/a%%20b\033\\')"));
    ASSERT_TRUE(waitUntil([&] { return terminal.finished; }));
    EXPECT_EQ(terminal.row(0), "red");
    EXPECT_EQ(terminal.cell(0, 0).style.foreground, TerminalColor::indexed(1));
    EXPECT_TRUE(terminal.cell(0, 3).style.foreground.isDefault()) << "sgr0 ends the colour";
    EXPECT_EQ(terminal.row(5), "          here");
    EXPECT_EQ(terminal.row(7),
        QString::fromUtf8("bold amber rgb \xe4\xb8\xad"
                          "e\xcc\x81|"));
    // Columns in row 7: "bold" 0-3, "amber" 5-9, "rgb" 11-13, the wide character 15 and 16, the
    // accented e 17 and the bar 18.
    EXPECT_EQ(terminal.cell(7, 0).style.flags & (TerminalStyle::bold | TerminalStyle::underline),
        TerminalStyle::bold | TerminalStyle::underline);
    EXPECT_EQ(terminal.cell(7, 5).style.foreground, TerminalColor::indexed(208));
    // The decimal parts 10;20;30 are 0a, 14 and 1e in hex.
    EXPECT_EQ(terminal.cell(7, 11).style.foreground, TerminalColor::fromRgb(0x0a141e));
    EXPECT_EQ(terminal.cell(7, 15).width, 2);
    EXPECT_EQ(terminal.cell(7, 16).width, 0);
    EXPECT_EQ(terminal.cell(7, 17).count, 2) << "e with its combining acute";
    EXPECT_EQ(terminal.cell(7, 18).characters[0], U'|');
    EXPECT_EQ(terminal.with([](TerminalSurface &surface) { return surface.title(); }), "built by printf");
    // The address is handed on as it was sent, with %20 not decoded.
    EXPECT_EQ(terminal.recordedFolders(), QStringList {"file://host/tmp/a%20b"});
}

TEST(TerminalPrograms, AlternateScreenComesAndGoesAndQueriesAreAnswered)
{
    ProgramsTerminal terminal;
    // -icanon lets `read` see a key without Enter, and -echo keeps the cursor report off the
    // screen. The second read stops at the R that ends the report, and ${answer:1} drops its
    // leading ESC. The first and last reads hold each screen still until the test sends a key.
    ASSERT_TRUE(terminal.run("stty -icanon -echo; printf main; tput smcup; printf alt; read -r -n 1 key; tput rmcup; "
                             "printf ' back\\033[6n'; IFS= read -r -d R answer; printf '\\r\\n<%s>' \"${answer:1}\"; "
                             "read -r -n 1 key"));
    // Switching screens leaves the cursor after "main", so "alt" starts at column 4 of an empty
    // screen.
    ASSERT_TRUE(waitUntil([&] { return terminal.isAltScreen() && terminal.row(0) == "    alt"; }))
        << terminal.screen().toStdString();
    terminal.process.write("x");
    // "main back" fills nine columns, so the cursor is in the tenth and the report, counted from
    // one, says 1;10.
    ASSERT_TRUE(waitUntil([&] { return !terminal.isAltScreen() && terminal.row(1) == "<[1;10>"; }))
        << "the main screen comes back with its text, and the cursor report reaches the program\n"
        << terminal.screen().toStdString();
    EXPECT_EQ(terminal.row(0), "main back");
    terminal.process.write("x");
    EXPECT_TRUE(waitUntil([&] { return terminal.finished; }));
}

// A curses program that asks for the mouse, draws a box with the line-drawing character set
// (the C locale makes curses use it) and reports the clicks it gets.
TEST(TerminalPrograms, CursesBoxAndMouseClicks)
{
    ProgramsTerminal terminal;
    const QString script = terminal.home.filePath("clicks.py");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(import curses

def main(screen):
    curses.mousemask(curses.ALL_MOUSE_EVENTS | curses.REPORT_MOUSE_POSITION)
    curses.mouseinterval(0)
    curses.curs_set(0)
    window = curses.newwin(5, 20, 2, 4)
    window.box()
    window.addstr(2, 2, "click me")
    screen.refresh()
    window.refresh()
    while True:
        key = screen.getch()
        if key == ord("q"):
            return
        if key != curses.KEY_MOUSE:
            continue
        try:
            _, x, y, _, state = curses.getmouse()
        except curses.error:
            continue
        # A press and its release read together come as one click.
        if state & (curses.BUTTON1_PRESSED | curses.BUTTON1_CLICKED):
            screen.addstr(10, 0, "clicked at %d %d" % (y, x))
            screen.refresh()

curses.wrapper(main)
)");
    // Closing flushes the script to disk before Python opens it.
    file.close();
    ASSERT_TRUE(terminal.start("/usr/bin/python3", {script}, {"LC_ALL=C"}));
    // newwin(5, 20, 2, 4) covers rows 2 to 6 and columns 4 to 23. Opposite corners and the text
    // are awaited together, since the drawing may arrive in several reads.
    ASSERT_TRUE(waitUntil([&] {
        return terminal.character(2, 4) == U'\u250C' && terminal.character(6, 23) == U'\u2518'
            && terminal.row(4).contains("click me");
    })) << terminal.screen().toStdString();
    EXPECT_EQ(terminal.character(2, 23), U'\u2510');
    EXPECT_EQ(terminal.character(6, 4), U'\u2514');
    EXPECT_EQ(terminal.character(2, 10), U'\u2500');
    EXPECT_EQ(terminal.character(4, 4), U'\u2502');
    EXPECT_TRUE(terminal.isAltScreen());
    // The click must not be sent before the surface has seen the program turn the mouse on.
    ASSERT_TRUE(
        waitUntil([&] { return terminal.with([](TerminalSurface &surface) { return surface.mouseMode() != 0; }); }));

    // The button calls carry no position, so the move has to come first. Row 4, column 8 are
    // counted from zero, as curses reports them.
    terminal.with([](TerminalSurface &surface) {
        surface.mouseMove(4, 8, Qt::NoModifier);
        surface.mouseButton(1, true, Qt::NoModifier);
        surface.mouseButton(1, false, Qt::NoModifier);
    });
    EXPECT_TRUE(waitUntil([&] { return terminal.row(10) == "clicked at 4 8"; })) << terminal.screen().toStdString();

    // Leaving main lets curses.wrapper restore the terminal, which brings the main screen back.
    terminal.process.write("q");
    ASSERT_TRUE(waitUntil([&] { return terminal.finished; }));
    EXPECT_FALSE(terminal.isAltScreen());
}
