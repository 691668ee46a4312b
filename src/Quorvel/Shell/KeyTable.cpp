#include "Quorvel/Shell/KeyTable.h"

#include <QVariant>
#include <QWidget>

namespace quorvel {

QKeySequence KeyTable::shortcut(Command command, bool terminalFocused)
{
    switch (command) {
    case Command::addProjectFolder:
        return QKeySequence(terminalFocused ? QStringLiteral("Ctrl+Shift+N") : QStringLiteral("Ctrl+N"));
    case Command::exportBackup:
        return QKeySequence(QStringLiteral("Ctrl+Shift+E"));
    case Command::settings:
        return QKeySequence(QStringLiteral("Ctrl+,"));
    case Command::quit:
        return QKeySequence(terminalFocused ? QStringLiteral("Ctrl+Shift+Q") : QStringLiteral("Ctrl+Q"));
    }
    return {};
}

bool KeyTable::isTerminal(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->property(terminalProperty).toBool())
            return true;
    }
    return false;
}

} // namespace quorvel
