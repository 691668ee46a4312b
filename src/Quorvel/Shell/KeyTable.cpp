/*
 * Holds the chords of every command in a single switch and answers from it in both directions:
 * which keys a command has, and whether a pressed key belongs to a command. shortcut(), text() and
 * isReservedInTerminal() all reach the switch through shortcuts(), so a chord changed there
 * changes in menus, help texts and terminals alike. Nothing is kept between calls. tabShortcut()
 * stands apart, building its chord from the position alone.
 */
#include "Quorvel/Shell/KeyTable.h"

#include <QVariant>
#include <QWidget>

namespace quorvel {

QList<QKeySequence> KeyTable::shortcuts(Command command, bool terminalFocused)
{
    const auto keys = [](std::initializer_list<const char *> texts) {
        QList<QKeySequence> list;
        for (const char *text : texts)
            list.append(QKeySequence(QString::fromLatin1(text)));
        return list;
    };
    switch (command) {
    case Command::addProjectFolder: return keys({terminalFocused ? "Ctrl+Shift+N" : "Ctrl+N"});
    case Command::exportBackup: return keys({"Ctrl+Shift+E"});
    case Command::settings: return keys({"Ctrl+,"});
    case Command::quit: return keys({terminalFocused ? "Ctrl+Shift+Q" : "Ctrl+Q"});
    case Command::today: return keys({"Ctrl+0"});
    case Command::board: return keys({"Ctrl+Shift+0"});
    case Command::showInFileManager: return keys({"Ctrl+Shift+O"});
    // Desktops take Ctrl+Alt+T for a new terminal window.
    case Command::openInTerminalApp: return keys({"Ctrl+Alt+Shift+T"});
    case Command::openInEditor: return keys({"Ctrl+Alt+E"});
    case Command::openOnGitHub: return keys({"Ctrl+Alt+G"});
    case Command::run: return keys({"Ctrl+Shift+R"});
    case Command::startAgent: return keys({"Ctrl+Alt+C"});
    case Command::talkInTerminal: return keys({"Ctrl+Alt+V"});
    case Command::toggleTerminal: return keys({"Ctrl+`"});
    case Command::onlyTerminal: return keys({"Ctrl+Shift+M"});
    // Ctrl+Shift+T is the new-tab key of Linux terminals; Ctrl+T belongs to the shell there.
    case Command::newTerminal:
        return terminalFocused ? keys({"Ctrl+Shift+T"}) : keys({"Ctrl+Shift+T", "Ctrl+T"});
    // In a terminal Ctrl+R searches the shell's history.
    case Command::refresh: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+R", "F5"});
    case Command::addIdea: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+Return"});
    case Command::save: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+S"});
    case Command::find: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+F"});
    case Command::findNext: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+G", "F3"});
    case Command::findPrevious:
        return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+Shift+G", "Shift+F3"});
    case Command::back: return terminalFocused ? QList<QKeySequence>() : keys({"Ctrl+[", "Alt+Left"});
    }
    // Reached only by a value that is none of the enumerators, since each case returns. Without a
    // default label, a compiler can warn when a new command has no case.
    return {};
}

QKeySequence KeyTable::shortcut(Command command, bool terminalFocused)
{
    const QList<QKeySequence> keys = shortcuts(command, terminalFocused);
    return keys.isEmpty() ? QKeySequence() : keys.first();
}

QKeySequence KeyTable::tabShortcut(int position)
{
    return QKeySequence(QStringLiteral("Ctrl+%1").arg(position));
}

QString KeyTable::text(Command command)
{
    // Uses the chord that applies outside a terminal, so quit reads Ctrl+Q here although a focused
    // terminal needs Ctrl+Shift+Q.
    return text(shortcut(command, false));
}

QString KeyTable::text(const QKeySequence &key)
{
    return key.toString(QKeySequence::NativeText);
}

bool KeyTable::isReservedInTerminal(int key, Qt::KeyboardModifiers modifiers)
{
    // Drops flags such as the keypad one, which the table's chords don't carry, so that Ctrl+0
    // typed on the number pad still equals today's Ctrl+0.
    const Qt::KeyboardModifiers chord =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (chord.testFlag(Qt::ShiftModifier)) {
        // The shifted symbols of the digit row, read as their digits (US layout).
        static const int shiftedDigits[] = {Qt::Key_ParenRight, Qt::Key_Exclam,  Qt::Key_At,
                                            Qt::Key_NumberSign, Qt::Key_Dollar,  Qt::Key_Percent,
                                            Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,
                                            Qt::Key_ParenLeft};
        // Ctrl+Shift+")" matches index 0 and becomes Qt::Key_0, which then equals board's
        // Ctrl+Shift+0.
        for (int digit = 0; digit < 10; ++digit) {
            if (key == shiftedDigits[digit])
                key = Qt::Key_0 + digit;
        }
    }
    const QKeyCombination pressed(chord, Qt::Key(key));
    // Relies on the enumerators running from 0 without gaps and on back being the last: a command
    // added after it would not be looked at until this bound moves.
    for (int command = 0; command <= int(Command::back); ++command) {
        for (const QKeySequence &sequence : shortcuts(Command(command), true)) {
            // One key press can only equal a sequence of a single chord, so longer sequences never
            // match here.
            if (sequence.count() == 1 && sequence[0] == pressed)
                return true;
        }
    }
    return false;
}

bool KeyTable::isTerminal(const QWidget *widget)
{
    // Starts at the widget itself and climbs its parents, so a child inside a terminal counts too;
    // a null widget gives false.
    for (; widget; widget = widget->parentWidget()) {
        if (widget->property(terminalProperty).toBool())
            return true;
    }
    return false;
}

} // namespace quorvel
