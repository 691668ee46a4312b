#include "QuorvelShared/Sync/ClaudeSnapshot.h"

#include "QuorvelShared/Foundation/TextRules.h"

namespace quorvel {

namespace {

std::optional<QString> cut(const std::optional<QString> &text, qsizetype keep)
{
    if (!text)
        return std::nullopt;
    return cutWithEllipsis(*text, keep);
}

} // namespace

ClaudeSnapshot::ClaudeSnapshot(QString id, QUuid projectID, std::optional<QString> title, State state,
                               std::optional<QString> question, std::optional<QString> lastReply,
                               QDateTime updatedAt, std::optional<CodingAgent> agent)
    : id(std::move(id)),
      projectID(projectID),
      title(cut(title, maxTitleLength)),
      state(state),
      question(cut(question, maxQuestionLength)),
      lastReply(cut(lastReply, maxReplyLength)),
      updatedAt(std::move(updatedAt)),
      agent(agent)
{
}

QString ClaudeSnapshot::rawValue(State state)
{
    switch (state) {
    case State::working:
        return QStringLiteral("working");
    case State::ready:
        return QStringLiteral("ready");
    case State::needsYou:
        return QStringLiteral("needsYou");
    }
    return {};
}

std::optional<ClaudeSnapshot::State> ClaudeSnapshot::stateFromRawValue(const QString &text)
{
    for (const State state : {State::working, State::ready, State::needsYou}) {
        if (rawValue(state) == text)
            return state;
    }
    return std::nullopt;
}

} // namespace quorvel
