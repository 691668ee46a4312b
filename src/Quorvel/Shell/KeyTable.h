#pragma once

#include <QKeySequence>
#include <QList>

class QWidget;

namespace quorvel {

// The application's one table of keyboard shortcuts. A focused terminal keeps every key
// for the program in it except the chords the table reserves, so commands whose plain
// chord a shell needs (Ctrl+N, Ctrl+Q) take Ctrl+Shift while a terminal has the focus.
class KeyTable {
public:
    enum class Command {
        addProjectFolder,
        exportBackup,
        settings,
        quit,
        today,
        board,
        showInFileManager,
        openInTerminalApp,
        openInEditor,
        openOnGitHub,
        run,
        startAgent,
        talkInTerminal,
        toggleTerminal,
        onlyTerminal,
        newTerminal,
        refresh,
        // Adds what the Ideas page's capture form holds; a focused terminal keeps the key.
        addIdea,
        // Within the Code tab and text readers; a focused terminal keeps these keys.
        save,
        find,
        findNext,
        findPrevious,
        // Back to the list a page came from (all sessions, from a chat); a focused terminal
        // keeps both keys.
        back,
    };

    // The command's keys, the main one first; none where the terminal keeps the chord.
    static QList<QKeySequence> shortcuts(Command command, bool terminalFocused);
    // The main key; empty when there is none.
    static QKeySequence shortcut(Command command, bool terminalFocused);
    // The key of the workspace tab at `position` (1 to 6) among the shown tabs.
    static QKeySequence tabShortcut(int position);
    // The main key as help texts name it ("Ctrl+Alt+E").
    static QString text(Command command);
    static QString text(const QKeySequence &key);

    // Whether a focused terminal leaves the key to the application: it is the main or other
    // key of a command while a terminal has the focus. Shifted digits count as the digit
    // (Ctrl+Shift+0 arrives as Ctrl+Shift+")").
    static bool isReservedInTerminal(int key, Qt::KeyboardModifiers modifiers);

    // Whether the widget, or one that holds it, is a terminal (it carries the dynamic
    // property "quorvelTerminal" set to true).
    static bool isTerminal(const QWidget *widget);

    static constexpr const char *terminalProperty = "quorvelTerminal";
};

} // namespace quorvel
