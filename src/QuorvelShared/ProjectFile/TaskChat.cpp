/*
 * Builds the opening prompt for a chat about one task and quotes it for a shell. shellArgument
 * runs prompt and hands its text to shellQuoted, so both refuse the same task texts. The section
 * changes only the wording around the task.
 */
#include "QuorvelShared/ProjectFile/TaskChat.h"

#include "QuorvelShared/Foundation/ShellQuoting.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Projects/RunCommand.h"

namespace quorvel {

std::optional<QString> TaskChat::prompt(const QString &task, QuorvelFile::Section section)
{
    // The checks and the wording both use the trimmed text, so outer spaces neither count toward
    // the limit nor reach the prompt.
    const QString text = trimmed(task);
    // Counted in graphemes, so an emoji made of several UTF-16 units counts once.
    const qsizetype length = graphemeCount(text);
    if (length < 1 || length > QuorvelFile::maxItemLength || !RunCommand::isPlainText(text))
        return std::nullopt;
    const QString file = QuorvelFile::fileName;
    switch (section) {
    case QuorvelFile::Section::now:
    case QuorvelFile::Section::next:
        return u"Let's work on this task from "_qs + file + QStringLiteral(": ") + text
            + QStringLiteral(" -- Read the code it touches first. Move the task to Now in ") + file
            + QStringLiteral(" when you start, and check it off and move it to Done when it is "
                             "finished. Ask me if anything is unclear.");
    case QuorvelFile::Section::blocked:
        return u"This task is under Blocked in "_qs + file + QStringLiteral(": ") + text
            + QStringLiteral(" -- Help me find out what it is waiting on and how to unblock it.");
    case QuorvelFile::Section::done:
        return u"This task is under Done in "_qs + file + QStringLiteral(": ") + text
            + QStringLiteral(" -- Answer my questions about it. Do not change files unless I ask.");
    }
    // The switch has no default label, so a value that matches none of the four cases ends here.
    return std::nullopt;
}

std::optional<QString> TaskChat::shellArgument(const QString &task, QuorvelFile::Section section)
{
    const std::optional<QString> text = prompt(task, section);
    if (!text)
        return std::nullopt;
    return shellQuoted(*text);
}

} // namespace quorvel
