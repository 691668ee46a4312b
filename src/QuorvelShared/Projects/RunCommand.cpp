/*
 * Turns raw texts into run commands and derives folder variants and ids from them. The constructor
 * is private and make is its only caller here, so a new command, a folder variant included, passes
 * the same trimming, checks and shortening. The two texts are treated differently: a bad command
 * refuses the whole result, a bad name is only replaced.
 */
#include "QuorvelShared/Projects/RunCommand.h"

#include "QuorvelShared/Foundation/TextRules.h"

#include <QChar>

namespace quorvel {

bool RunCommand::isPlainText(const QString &text)
{
    for (const char32_t c : codePoints(text)) {
        switch (QChar::category(c)) {
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<RunCommand> RunCommand::make(const QString &name, const QString &command, bool asksFirst)
{
    const QString trimmedCommand = trimmed(command);
    if (trimmedCommand.isEmpty() || !isPlainText(trimmedCommand)
        || graphemeCount(trimmedCommand) > maxCommandLength)
        return std::nullopt;
    QString trimmedName = trimmed(name);
    // By now the command has passed every check, so it can stand in for the name; a long one is
    // still cut to 60 characters below, while the stored command stays whole.
    if (trimmedName.isEmpty() || !isPlainText(trimmedName))
        trimmedName = trimmedCommand;
    return RunCommand(shortenedWithEllipsis(trimmedName, maxNameLength), trimmedCommand, asksFirst);
}

QString RunCommand::id() const
{
    // Name and asksFirst play no part: renaming a command keeps its id, and the same command in
    // two folders gets two ids.
    if (m_folderPath)
        return *m_folderPath + QLatin1Char('|') + m_command;
    return m_command;
}

std::optional<RunCommand> RunCommand::inFolder(const QString &folderName, const QString &path) const
{
    // The prefix lengthens the name, so it goes through make again; make leaves the folder path
    // unset, hence the assignment after it.
    std::optional<RunCommand> result = make(folderName + QStringLiteral(": ") + m_name, m_command, m_asksFirst);
    if (result)
        result->m_folderPath = path;
    return result;
}

} // namespace quorvel
