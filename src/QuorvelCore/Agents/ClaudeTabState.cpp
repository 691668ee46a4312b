/*
 * Folds hook events, one at a time, into the state of one tab. The event's agent picks the rule
 * set, and both sets first offer the event to applyCommon; only what it declines reaches the
 * agent's own branches. Order matters, because several branches look at the activity left by
 * earlier events before they change it. An event name that no branch knows still sets the agent
 * and leaves everything else as it was.
 */
#include "QuorvelCore/Agents/ClaudeTabState.h"

#include "QuorvelCore/Agents/CodexHooks.h"
#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Foundation/UuidText.h"

namespace quorvel {

namespace {

// Parsing and writing the id out again gives one spelling, so ids that differ only in letter case
// compare equal when a Codex session ends. Text that is no UUID gives nothing.
std::optional<QString> lowerCaseUuid(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const std::optional<QUuid> uuid = parseUuid(*text);
    if (!uuid)
        return std::nullopt;
    return uuidText(*uuid).toLower();
}

void takeSessionID(ClaudeTabState &state, const ClaudeHookEvent &event)
{
    if (const std::optional<QString> id = lowerCaseUuid(event.sessionID))
        state.sessionID = id;
}

void takeLastReply(ClaudeTabState &state, const ClaudeHookEvent &event)
{
    // A stop without a reply keeps the one from before.
    if (event.lastReply)
        state.lastReply = cutWithEllipsis(trimmedWithLineBreaks(*event.lastReply), 20000);
}

// The events both agents report alike. False for the others.
bool applyCommon(ClaudeTabState &state, const ClaudeHookEvent &event)
{
    if (event.name == QLatin1String("SessionStart")) {
        takeSessionID(state, event);
        state.activity = ClaudeActivity::ready();
    } else if (event.name == QLatin1String("UserPromptSubmit")) {
        state.activity = ClaudeActivity::working();
    } else if (event.name == QLatin1String("Stop")) {
        state.activity = ClaudeActivity::ready();
        takeLastReply(state, event);
    } else {
        return false;
    }
    return true;
}

} // namespace

void ClaudeTabState::apply(const ClaudeHookEvent &event)
{
    if (event.agent == CodingAgent::codex) {
        applyCodex(event);
        return;
    }
    agent = CodingAgent::claude;
    if (applyCommon(*this, event))
        return;
    const QString &name = event.name;
    if (name == QLatin1String("PermissionRequest")) {
        // A tab already waiting keeps its text, so a specific question from a notification is not
        // replaced by this general sentence.
        if (!needsYou())
            activity = ClaudeActivity::needsYou(QStringLiteral("Claude is asking for permission."));
    } else if (name == QLatin1String("PostToolUse") || name == QLatin1String("PostToolUseFailure")) {
        // A finished tool ends a wait, but must not turn a ready tab back to working.
        if (needsYou())
            activity = ClaudeActivity::working();
    } else if (name == QLatin1String("Notification")) {
        const std::optional<QString> &type = event.notificationType;
        if (type == QLatin1String("idle_prompt")) {
            activity = ClaudeActivity::ready();
        } else if (type == QLatin1String("permission_prompt") || type == QLatin1String("elicitation_dialog")) {
            const QString question = cutWithEllipsis(trimmedWithLineBreaks(event.message.value_or(QString())), 300);
            activity = ClaudeActivity::needsYou(question.isEmpty() ? QStringLiteral("Claude is asking you something.")
                                                                   : question);
        }
    } else if (name == QLatin1String("SessionEnd")) {
        activity.reset();
    }
}

void ClaudeTabState::applyCodex(const ClaudeHookEvent &event)
{
    agent = CodingAgent::codex;
    if (applyCommon(*this, event))
        return;
    const QString &name = event.name;
    if (name == QLatin1String("PermissionRequest")) {
        activity = ClaudeActivity::needsYou(QStringLiteral("Codex is asking for permission."));
    } else if (name == QLatin1String("PostToolUse")) {
        if (needsYou())
            activity = ClaudeActivity::working();
    } else if (name == QLatin1String("PostModelRequest")) {
        if (!event.status)
            return;
        if (*event.status == QLatin1String("failed") && event.error && CodexHooks::isLimitError(*event.error)) {
            // The note's text doubles as the mark of a limit wait: the branch below compares the
            // whole value, so a completed request clears this wait and leaves a permission request
            // standing.
            activity = ClaudeActivity::needsYou(CodexHooks::limitNote());
        } else if (*event.status == QLatin1String("completed")
                   && activity == ClaudeActivity::needsYou(CodexHooks::limitNote())) {
            activity = ClaudeActivity::working();
        }
    } else if (name == QLatin1String("SessionEnd")) {
        const std::optional<QString> ended = lowerCaseUuid(event.sessionID);
        // An end that names a different session is ignored; one without a usable id still clears
        // the activity.
        if (!ended || ended == sessionID)
            activity.reset();
    }
}

} // namespace quorvel
