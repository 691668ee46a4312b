/*
 * Checks the menus, the table of shortcuts and the About panel. What ties the first two together
 * is keyboard focus: a widget marked as a terminal keeps plain Ctrl keys for its program, so menu
 * shortcuts move to other chords while it has focus, and the table decides which chords the
 * application still takes. The README is checked against the same table. The update check runs
 * against a local server that holds back its answer, so that the state in between can be seen.
 */
#include "Quorvel/Shell/AppCommands.h"
#include "Quorvel/Shell/AboutPanel.h"
#include "Quorvel/Shell/KeyTable.h"
#include "Quorvel/Update/Updater.h"
#include "QuorvelCore/Update/UpdateFetcher.h"

#include "../App/AppStateFixture.h"

#include "support/LoopbackHttpServer.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::AppStateFixture;

namespace {

// Separators are left out, so a comparison pins the wording and order of the entries but not their
// grouping. The texts are raw, so an & marking an access key would count as a difference.
QStringList titles(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            list.append(action->text());
    }
    return list;
}

TEST(AppCommands, TheMenusAndTheirShortcuts)
{
    AppStateFixture fixture;
    AppState &state = fixture.make();
    QMainWindow window;
    AppCommands commands(window.menuBar(), state, {});
    EXPECT_EQ(titles(commands.fileMenu()),
        (QStringList {"Add Project Folder…", "Add Projects from Claude Code…", "Import Backup…", "Export Backup…",
            "Settings…", "Quit"}));
    EXPECT_EQ(titles(commands.helpMenu()), QStringList {"About Quorvel"}) << "no update controller, no check";
    EXPECT_EQ(commands.checkForUpdates(), nullptr);
    EXPECT_EQ(commands.fileMenu()->actions().first()->shortcut(), QKeySequence("Ctrl+N"));

    commands.fileMenu()->actions().at(1)->trigger();
    EXPECT_TRUE(state.showsClaudeProjects());
    // Import Backup is third among the titles but has index 3 here, because actions() also counts
    // the separator before it.
    commands.fileMenu()->actions().at(3)->trigger();
    EXPECT_TRUE(state.isImportingBackup());

    // A focused terminal keeps Ctrl+N and Ctrl+Q for its program.
    auto *terminal = new QLineEdit(&window);
    // The property is what marks a terminal, so a plain line edit can stand in for one.
    terminal->setProperty(KeyTable::terminalProperty, true);
    window.show();
    terminal->setFocus();
    // A widget gets keyboard focus only in the active window, and not every platform activates a
    // window on show(). Focus may still arrive late, hence the wait.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->hasFocus(); }, 5000));
    // The actions are the same as before; only their shortcuts change, and they do so when the
    // focus moves.
    EXPECT_EQ(commands.fileMenu()->actions().first()->shortcut(), QKeySequence("Ctrl+Shift+N"));
    EXPECT_EQ(commands.fileMenu()->actions().last()->shortcut(), QKeySequence("Ctrl+Shift+Q"));
}

TEST(KeyTable, AFocusedTerminalLeavesOnlyTheTablesTerminalKeysToTheApplication)
{
    // True means the application takes the chord although a terminal has focus, false that it goes
    // to the program inside. Ctrl+T is left to the program, for example, while Ctrl+Shift+T is
    // taken.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reserved;
    } cases[] = {
        {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_N, Qt::ControlModifier, false},
        {Qt::Key_Q, Qt::ControlModifier, false},
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_T, Qt::ControlModifier, false},
        {Qt::Key_R, Qt::ControlModifier, false},
        {Qt::Key_F5, Qt::NoModifier, false},
        {Qt::Key_QuoteLeft, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
        // Ctrl+Shift+0 arrives as the shifted symbol.
        {Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_C, Qt::ControlModifier, false},
        {Qt::Key_A, Qt::NoModifier, false},
        // Ctrl+Return adds an idea outside a terminal; in one it goes to the program.
        {Qt::Key_Return, Qt::ControlModifier, false},
    };
    for (const auto &c : cases) {
        // The keypad flag is added to each case, so the table must disregard it: Ctrl+Shift+N with
        // the flag is still reserved. The cases have no names, so a failure prints the chord.
        EXPECT_EQ(KeyTable::isReservedInTerminal(c.key, c.modifiers | Qt::KeypadModifier), c.reserved)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
}

TEST(KeyTable, TheReadmeNamesTheKeyThatStandsInForOneAFocusedTerminalKeeps)
{
    // The source folder is compiled in as a string, so the file is found whatever folder the test
    // is run from.
    QFile readme(QStringLiteral(QUORVEL_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Counts through the commands by value, so back has to remain the last one and the values must
    // have no gaps. A command added after it would go unchecked.
    for (int i = 0; i <= int(KeyTable::Command::back); ++i) {
        const auto command = KeyTable::Command(i);
        const QString key = KeyTable::text(KeyTable::shortcut(command, false));
        const QString inTerminal = KeyTable::text(KeyTable::shortcut(command, true));
        // Passes over commands whose key is the same in a terminal and keys the README does not
        // mention.
        if (key == inTerminal || !text.contains(key))
            continue;
        // If the README names Ctrl+N, it must also name Ctrl+Shift+N. A command with no key in a
        // terminal has nothing to name and passes.
        EXPECT_TRUE(inTerminal.isEmpty() || text.contains(inTerminal)) << key.toStdString();
    }
}

TEST(AppCommands, CheckForUpdatesFollowsWhetherACheckCanStart)
{
    test::LoopbackHttpServer server;
    server.on("/feed.json", [](const auto &) {
        test::LoopbackHttpServer::Response held = test::LoopbackHttpServer::Response::json(R"({"items":[]})");
        // Holding the answer keeps the check running until release(), so the disabled entry can be
        // seen without a race.
        held.held = true;
        return held;
    });
    AppStateFixture fixture;
    fixture.updateBuild = AppUpdater::BuildValues {
        server.url("/feed.json").toString(), QString::fromLatin1(QByteArray(32, 'k').toBase64()), "1.0.0"};
    AppState &state = fixture.make();
    // The local server speaks plain HTTP, which the fetcher would otherwise refuse, so this must
    // come before the check is started.
    state.updater().controller()->fetcher().setRequiresHttps(false);
    QMainWindow window;
    AppCommands commands(window.menuBar(), state, {});
    EXPECT_EQ(titles(commands.helpMenu()), (QStringList {"Check for Updates…", "About Quorvel"}));
    ASSERT_TRUE(commands.checkForUpdates()->isEnabled());
    commands.checkForUpdates()->trigger();
    EXPECT_FALSE(commands.checkForUpdates()->isEnabled()) << "disabled while the check runs";
    // The request has to be at the server before release() is called, or there would be nothing to
    // let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.heldCount() == 1; }, 20000));
    server.release();
    // An empty feed ends the check too, and the entry must come back afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands.checkForUpdates()->isEnabled(); }, 20000));
}

TEST(AboutPanel, CreditsAndALinkLineOnlyWithASiteHost)
{
    const QStringList credits = AboutPanel::credits();
    // An assertion, because first() and last() need a list that isn't empty.
    ASSERT_EQ(credits.size(), 2);
    EXPECT_EQ(credits.first(), u"A home for your software projects."_qs);
    EXPECT_TRUE(credits.last().startsWith(u"Your projects, tasks, and ideas are kept on this computer."));
    EXPECT_TRUE(credits.last().contains(u"leaves this computer only when you ask"));
    EXPECT_FALSE(credits.last().contains(u"Mac"));

    AboutPanel without("1.2.3", {});
    EXPECT_EQ(without.linkLine(), nullptr);
    AboutPanel with("1.2.3", "quorvel.example.org");
    ASSERT_TRUE(with.linkLine());
    EXPECT_EQ(with.linkLine()->text(), u"<a href=\"https://quorvel.example.org\">quorvel.example.org</a>"_qs);
    bool version = false;
    // The whole label text must match, so a label with only the number would not count.
    for (const QLabel *label : with.findChildren<QLabel *>())
        version = version || label->text() == u"Version 1.2.3";
    EXPECT_TRUE(version);
}

} // namespace
