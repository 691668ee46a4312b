/*
 * Turns one command from the sync folder into a decision value: either an action with its values
 * parsed and normalised, or a refusal with the sentence the user reads. decide() runs the checks
 * that all actions share, then hands over to the helper for the command's action, which checks the
 * fields that action needs. Nothing here acts or keeps state; what the rules know of this computer
 * arrives in the Context. The first failed check returns, so the order of the checks settles which
 * sentence is shown.
 */
#include "QuorvelCore/Phone/PhoneCommandRules.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"
#include "QuorvelShared/ProjectFile/TaskChat.h"
#include "QuorvelShared/Projects/RunCommand.h"

#include <unicode/uchar.h>

namespace quorvel::PhoneCommandRules {

namespace {

using PhoneCommandDecision::AddReminder;
using PhoneCommandDecision::AddTask;
using PhoneCommandDecision::Refuse;
using PhoneCommandDecision::ReminderDone;
using PhoneCommandDecision::Resume;
using PhoneCommandDecision::Send;
using PhoneCommandDecision::SendReminder;
using PhoneCommandDecision::SnoozeReminder;
using PhoneCommandDecision::Start;
using PhoneCommandDecision::Wait;

// Takes a null-terminated UTF-16 literal, because several sentences hold curly quotes; fromUtf16
// without a length reads up to the terminator.
Refuse refusal(const char16_t *text)
{
    return Refuse{QString::fromUtf16(text)};
}

// Ends the sentence with the limit taken from its constant, so the two can't drift apart:
// maxTaskLength of 200 gives “up to 200 characters.”
QString withNumber(const char16_t *beginning, qsizetype number)
{
    return QString::fromUtf16(beginning) + QString::number(number) + QStringLiteral(" characters.");
}

Refuse taskTextRefusal()
{
    return Refuse{withNumber(u"The task must be one line of plain text, up to ", maxTaskLength)};
}

Refuse reminderTextRefusal()
{
    return Refuse{withNumber(u"The reminder must be one line of plain text, up to ", maxTaskLength)};
}

// True when the text has at most `limit` characters; looks at no more of it than that needs.
bool hasAtMost(const QString &text, qsizetype limit)
{
    return !graphemePrefixWhenLonger(text, 0, limit).has_value();
}

// An agent would take a message starting with these as a shell or a slash command.
bool startsAsCommand(const QString &text)
{
    return !text.isEmpty() && (text.front() == u'!' || text.front() == u'/');
}

// The session id as lower-case text, when it is a UUID in either case.
std::optional<QString> sessionText(const std::optional<QString> &sessionID)
{
    if (!sessionID)
        return std::nullopt;
    const std::optional<QUuid> uuid = parseUuid(*sessionID);
    if (!uuid)
        return std::nullopt;
    // Session ids are compared as plain strings with the resumable ids and
    // RunningClaude::sessionID, both lower-case, so an id sent in upper case would match nothing
    // without this.
    return uuidText(*uuid).toLower();
}

// The refusal of a command made too long before now, or too far after it; none when its
// age fits its action's window.
std::optional<Refuse> ageRefusal(const PhoneCommand &command, const QDateTime &now)
{
    // This only picks the sentence. The window itself comes from command.maxAge() below, so the
    // two must agree for the sentence to be true.
    const bool waits = PhoneCommand::waitsForTheMac(command.action);
    const Refuse refused = waits ? refusal(u"The command is more than 3 days old.")
                                 : refusal(u"The command is more than 5 minutes old.");
    // msecsTo gives 0 when either time is invalid, which would pass as a brand-new command.
    if (!command.createdAt.isValid() || !now.isValid())
        return refused;
    const qint64 ageMs = command.createdAt.msecsTo(now);
    const qint64 shortMs = qint64(PhoneCommand::kMaxAge.count()) * 1000;
    const qint64 oldestMs = qint64(command.maxAge().count()) * 1000;
    // The age is negative for a command dated after now. That side allows kMaxAge whatever the
    // action, while the past side allows the action's own maxAge. Both limits are inclusive: with
    // a kMaxAge of 300 seconds, -300000 ms passes and -300001 ms doesn't.
    if (ageMs > oldestMs || ageMs < -shortMs)
        return refused;
    return std::nullopt;
}

PhoneCommandDecisionValue decideResume(const PhoneCommand &command, const Context &context)
{
    const std::optional<QString> session = sessionText(command.sessionID);
    if (!session)
        return refusal(u"The session isn’t valid.");
    // Calling an empty std::function throws, so a context without a lookup counts as offering no
    // sessions, and the resume is refused.
    const QSet<QString> resumable
        = context.resumableSessions ? context.resumableSessions(command.projectID) : QSet<QString>();
    if (!resumable.contains(*session))
        return refusal(u"The session isn’t in this project’s Claude history.");
    // Compares the session alone, not the project, so a session open under another project refuses
    // the resume too.
    for (const RunningClaude &claude : context.claudes) {
        if (claude.sessionID == *session)
            return refusal(u"The session is already open on this computer.");
    }
    return Resume{command.projectID, *session};
}

PhoneCommandDecisionValue decideSend(const PhoneCommand &command, const Context &context)
{
    const std::optional<QString> session = sessionText(command.sessionID);
    if (!session)
        return refusal(u"The session isn’t valid.");
    // Measured on the raw text, before cleaned() runs, so characters that cleaning would drop
    // still count towards the limit.
    if (!command.text || !hasAtMost(*command.text, PhoneCommand::maxTextLength))
        return Refuse{withNumber(u"The message is longer than ", PhoneCommand::maxTextLength)};
    const QString text = cleaned(*command.text);
    if (text.isEmpty())
        return refusal(u"The message is empty.");
    // Has to follow the cleaning, which can bring the sign to the front: “  /clear” only starts
    // with “/” once its blanks are trimmed.
    if (startsAsCommand(text))
        return refusal(u"The message can’t start with “!” or “/”.");
    // The first tab with both the session and the project decides. If that one is busy the message
    // waits, even when a later tab of the same session is ready.
    for (const RunningClaude &claude : context.claudes) {
        if (claude.sessionID != *session || claude.projectID != command.projectID)
            continue;
        if (claude.activity.kind() == ClaudeActivity::Kind::ready)
            return Send{claude.tabID, text};
        // Carries the session and not the tab, because the queue picks a ready tab of that session
        // at delivery.
        return Wait{*session, text};
    }
    return refusal(u"That Claude isn’t running in Quorvel.");
}

PhoneCommandDecisionValue decideAddTask(const PhoneCommand &command)
{
    // Bounds the raw text first, so newTaskText, which decides what a task may be, never works on
    // more than maxRawTextLength characters.
    if (!command.text || !hasAtMost(*command.text, maxRawTextLength))
        return taskTextRefusal();
    const std::optional<QString> text = QuorvelFile::newTaskText(*command.text);
    if (!text)
        return taskTextRefusal();
    return AddTask{command.projectID, *text};
}

PhoneCommandDecisionValue decideTaskChat(const PhoneCommand &command)
{
    const std::optional<QuorvelFile::Section> section
        = command.section ? QuorvelFile::sectionFromRawValue(*command.section) : std::nullopt;
    if (!section)
        return refusal(u"The task’s section isn’t valid.");
    // Only the trimmed task is held to a length, so blanks around it never refuse a chat.
    if (!command.text)
        return taskTextRefusal();
    const QString text = trimmedBy(*command.text, isSpaceOrTab);
    // Called only as a test: the prompt is thrown away, and the decision carries the trimmed task
    // and its section.
    if (!quorvel::TaskChat::prompt(text, *section))
        return taskTextRefusal();
    // Written with its namespace because quorvel::TaskChat is another name in reach here; for the
    // same reason the using-declarations above leave it out.
    return PhoneCommandDecision::TaskChat{command.projectID, text, *section};
}

PhoneCommandDecisionValue decideAddReminder(const PhoneCommand &command, const QDateTime &now)
{
    const std::optional<QDateTime> date = reminderDate(command.date, now);
    if (!date)
        return refusal(u"The reminder’s time isn’t valid.");
    if (!command.text || !hasAtMost(*command.text, maxRawTextLength))
        return reminderTextRefusal();
    QString text = trimmedBy(*command.text, isSpaceOrTab);
    // "claude:" has no letter with a second upper-case form, so an ASCII test is exact.
    const bool toClaude = text.left(claudePrefix.size()).compare(claudePrefix, Qt::CaseInsensitive) == 0;
    // The prefix goes before the text is checked, so it takes nothing from the task length.
    // “Claude: call Ann” sets toClaude and leaves “ call Ann” for newTaskText.
    if (toClaude)
        text.remove(0, claudePrefix.size());
    const std::optional<QString> accepted = QuorvelFile::newTaskText(text);
    if (!accepted)
        return reminderTextRefusal();
    // The text becomes an agent's first prompt when the reminder is sent to one.
    if (Reminder::startsAsCommand(*accepted))
        return Refuse{Reminder::startsAsCommandMessage()};
    return AddReminder{command.projectID, Reminder(*date, *accepted, toClaude)};
}

PhoneCommandDecisionValue decideOnReminder(const PhoneCommand &command, const QDateTime &now)
{
    if (!command.text || !hasAtMost(*command.text, maxRawTextLength) || !RunCommand::isPlainText(*command.text))
        return refusal(u"The reminder isn’t valid.");
    // The key is passed on exactly as it came, blanks included, unlike the task and reminder
    // texts.
    const QString &key = *command.text;
    // Sending a reminder and marking it done need no date and return here; of the three actions
    // decide() routes to this function, only snoozeReminder goes on to the date check.
    switch (command.action) {
    case PhoneCommand::Action::sendReminder: return SendReminder{command.projectID, key};
    case PhoneCommand::Action::reminderDone: return ReminderDone{command.projectID, key};
    default: break;
    }
    const std::optional<QDateTime> date = reminderDate(command.date, now);
    if (!date)
        return refusal(u"The reminder’s time isn’t valid.");
    return SnoozeReminder{command.projectID, key, *date};
}

} // namespace

PhoneCommandDecisionValue decide(const PhoneCommand &command, const Context &context)
{
    if (!context.isAllowed)
        return refusal(u"Commands from the sync folder are off.");
    // Comes before the checks on age, project and content, so a command in a newer format is
    // refused before its other fields are judged by today's rules.
    if (command.formatVersion > PhoneCommand::currentFormatVersion)
        return refusal(u"This command needs a newer Quorvel on this computer.");
    if (std::optional<Refuse> tooOld = ageRefusal(command, context.now))
        return *tooOld;
    if (!context.projectIDs.contains(command.projectID))
        return refusal(u"The project isn’t on Today on this computer, or its folder is missing.");

    // Without a default, a compiler can warn when a new action has no case. The return after the
    // switch catches a value that matches none.
    switch (command.action) {
    case PhoneCommand::Action::start: return Start{command.projectID};
    case PhoneCommand::Action::resume: return decideResume(command, context);
    case PhoneCommand::Action::send: return decideSend(command, context);
    case PhoneCommand::Action::addTask: return decideAddTask(command);
    case PhoneCommand::Action::taskChat: return decideTaskChat(command);
    case PhoneCommand::Action::addReminder: return decideAddReminder(command, context.now);
    case PhoneCommand::Action::reminderDone:
    case PhoneCommand::Action::snoozeReminder:
    case PhoneCommand::Action::sendReminder: return decideOnReminder(command, context.now);
    }
    return refusal(u"The reminder isn’t valid.");
}

QString cleaned(const QString &text)
{
    // Nothing grows: each unit is kept, dropped or (a CR) turned into a LF.
    const qsizetype size = text.size();
    QString kept(size, Qt::Uninitialized);
    const QChar *in = text.constData();
    QChar *out = kept.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = in[i].unicode();
        if (unit == u'\r') {
            // CR LF and a lone CR both become one LF.
            *out++ = u'\n';
            if (i + 1 < size && in[i + 1] == u'\n')
                ++i;
            continue;
        }
        // Plain ASCII skips the category lookup. 0x7F is left out on purpose: it is a control
        // character and is dropped below.
        if ((unit >= 0x20 && unit < 0x7F) || unit == u'\t' || unit == u'\n') {
            *out++ = QChar(unit);
            continue;
        }
        // A pair must be judged as one code point: U+E0001 is a format character, but its two
        // halves looked up singly are surrogates and would be kept.
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < size && in[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, in[i + 1].unicode()) : char32_t(unit);
        const int8_t type = u_charType(UChar32(c));
        if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) {
            *out++ = QChar(unit);
            if (pair)
                *out++ = in[i + 1];
        }
        // Steps over the low half whether the pair was kept or dropped; otherwise the next round
        // would keep it as a lone unit.
        if (pair)
            ++i;
    }
    kept.truncate(out - kept.constData());
    // Trimming comes last because dropping can expose white space: a zero-width space followed by
    // a blank leaves the blank in front.
    return trimmedWithLineBreaks(kept);
}

std::optional<QDateTime> reminderDate(const std::optional<QDateTime> &date, const QDateTime &now)
{
    if (!date || !date->isValid() || !now.isValid())
        return std::nullopt;
    // With now at noon on 10 May in UTC, noon on 9 May is accepted and one millisecond earlier is
    // not.
    if (*date < now.addSecs(-reminderSecondsBefore) || *date > now.addSecs(reminderSecondsAfter))
        return std::nullopt;
    return date;
}

} // namespace quorvel::PhoneCommandRules
