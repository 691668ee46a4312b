/*
 * Turns a reminder's text into one quoted shell argument, or into nothing when the text is unfit.
 */
#include "QuorvelCore/ProjectFile/ReminderDelivery.h"

#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/ProjectFile/Reminder.h"
#include "QuorvelShared/Projects/RunCommand.h"

namespace quorvel {

std::optional<QString> ReminderDelivery::shellArgument(const Reminder &reminder, ShellFamily family)
{
    const QString text = trimmed(reminder.text);
    const qsizetype length = graphemeCount(text);
    // The checks run on the trimmed text, so leading spaces cannot hide a dash from the test for
    // options.
    if (length < 1 || text.startsWith(u'-') || length > Reminder::maxTextLength
        || !RunCommand::isPlainText(text))
        return std::nullopt;
    return shellQuoted(text, family);
}

} // namespace quorvel
