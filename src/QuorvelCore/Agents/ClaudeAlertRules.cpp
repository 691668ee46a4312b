/*
 * Turns an agent's state into the values for the phone and decides which changes raise an alert. A
 * tab's state first becomes a snapshot; the states of an earlier and a later snapshot give the
 * alert's kind, and kind and snapshot together give the alert. No state is kept here, so callers
 * supply the earlier state and do any waiting themselves.
 */
#include "QuorvelCore/Agents/ClaudeAlertRules.h"

namespace quorvel {

std::optional<ClaudeAlert::Kind> ClaudeAlertRules::kind(std::optional<ClaudeSnapshot::State> from,
                                                        std::optional<ClaudeSnapshot::State> to)
{
    using State = ClaudeSnapshot::State;
    if (!from || !to)
        return std::nullopt;
    // Only the step into a state counts: working to ready gives done, ready to ready gives
    // nothing, and needsYou to working falls through to nothing.
    if (*to == State::ready && *from != State::ready)
        return ClaudeAlert::Kind::done;
    if (*to == State::needsYou && *from != State::needsYou)
        return ClaudeAlert::Kind::needsYou;
    return std::nullopt;
}

bool ClaudeAlertRules::isAway(double idleSeconds, bool screenLocked)
{
    // A locked screen counts even at 0 idle seconds; otherwise exactly 120 is already away.
    return screenLocked || idleSeconds >= awayAfter;
}

ClaudeAlert ClaudeAlertRules::alert(ClaudeAlert::Kind kind, const ClaudeSnapshot &snapshot,
                                    const QString &projectName, const QDateTime &now)
{
    const std::optional<QString> &text =
        kind == ClaudeAlert::Kind::needsYou ? snapshot.question : snapshot.lastReply;
    return ClaudeAlert(QUuid::createUuid(), kind, snapshot.projectID, projectName, snapshot.id, text, now,
                       snapshot.codingAgent());
}

std::optional<ClaudeSnapshot> makeClaudeSnapshot(const ClaudeTabState &state, const QUuid &projectID,
                                                 const std::optional<QString> &title, const QDateTime &updatedAt,
                                                 std::optional<CodingAgent> agent)
{
    if (!state.sessionID || !state.activity)
        return std::nullopt;
    ClaudeSnapshot::State snapshotState = ClaudeSnapshot::State::working;
    std::optional<QString> question;
    switch (state.activity->kind()) {
    case ClaudeActivity::Kind::working:
        break;
    case ClaudeActivity::Kind::ready:
        snapshotState = ClaudeSnapshot::State::ready;
        break;
    case ClaudeActivity::Kind::needsYou:
        snapshotState = ClaudeSnapshot::State::needsYou;
        // The activity's text becomes a question only in this state; the last reply is passed on
        // in all three.
        question = state.activity->text();
        break;
    }
    return ClaudeSnapshot(*state.sessionID, projectID, title, snapshotState, question, state.lastReply, updatedAt,
                          agent);
}

std::optional<ProjectSnapshot::RecentSession> recentSession(const ClaudeSession &session,
                                                            std::optional<CodingAgent> agent)
{
    return ProjectSnapshot::RecentSession::make(session.id, session.title, session.lastActivityAt, agent);
}

} // namespace quorvel
