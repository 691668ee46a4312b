#include "QuorvelShared/Sync/ClaudeAlert.h"

#include "QuorvelShared/Foundation/TextRules.h"
#include "QuorvelShared/Markdown/PlainText.h"

namespace quorvel {

QString ClaudeAlert::genericTitle()
{
    return QStringLiteral("Quorvel");
}

QString ClaudeAlert::genericBody()
{
    return QStringLiteral("Claude or Codex on your computer needs you, or is done.");
}

ClaudeAlert::ClaudeAlert(QUuid id, Kind kind, QUuid projectID, const QString &projectName,
                         std::optional<QString> sessionID, const std::optional<QString> &text, QDateTime createdAt,
                         std::optional<CodingAgent> agent)
    : id(id),
      kind(kind),
      projectID(projectID),
      projectName(cutWithEllipsis(projectName, maxProjectNameLength)),
      sessionID(std::move(sessionID)),
      createdAt(std::move(createdAt)),
      agent(agent)
{
    if (text) {
        if (const std::optional<QString> line = PlainText::oneLine(*text))
            this->text = cutWithEllipsis(*line, maxTextLength);
    }
}

QString ClaudeAlert::body() const
{
    const QString name = agent.value_or(CodingAgent::claude).name();
    if (kind == Kind::needsYou)
        return text ? *text : name + QStringLiteral(" needs you.");
    return text ? name + QStringLiteral(" is done: ") + *text : name + QStringLiteral(" is done.");
}

QString ClaudeAlert::rawValue(Kind kind)
{
    return kind == Kind::done ? QStringLiteral("done") : QStringLiteral("needsYou");
}

std::optional<ClaudeAlert::Kind> ClaudeAlert::kindFromRawValue(const QString &text)
{
    if (text == QLatin1String("needsYou"))
        return Kind::needsYou;
    if (text == QLatin1String("done"))
        return Kind::done;
    return std::nullopt;
}

} // namespace quorvel
