#pragma once

#include <QKeySequence>

class QWidget;

namespace quorvel {

// The application's one table of keyboard shortcuts. A focused terminal keeps every key
// for the program in it except the chords the table reserves, so commands whose plain
// chord a shell needs (Ctrl+N, Ctrl+Q) take Ctrl+Shift while a terminal has the focus.
class KeyTable {
public:
    enum class Command { addProjectFolder, exportBackup, settings, quit };

    static QKeySequence shortcut(Command command, bool terminalFocused);

    // Whether the widget, or one that holds it, is a terminal (it carries the dynamic
    // property "quorvelTerminal" set to true).
    static bool isTerminal(const QWidget *widget);

    static constexpr const char *terminalProperty = "quorvelTerminal";
};

} // namespace quorvel
