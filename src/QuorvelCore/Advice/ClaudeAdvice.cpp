#include "QuorvelCore/Advice/ClaudeAdvice.h"

#include "QuorvelShared/Foundation/StrictJson.h"

namespace quorvel::ClaudeAdvice {

QString rawValue(Kind kind)
{
    return kind == Kind::smartSchedule ? QStringLiteral("smartSchedule") : QStringLiteral("newProjectIdeas");
}

FocusSelection focusSelection(const QList<ProjectBrief> &) { return {}; }
QString waitingReason(const QString &task) { return task; }
QStringList header(const ProjectBrief &) { return {}; }
QString newProjectIdeasPrompt(const QList<ProjectBrief> &, const QStringList &) { return {}; }
QString schema(Kind) { return {}; }
Expected<QList<ProjectIdea>, QString> projectIdeas(const QByteArray &) { return unexpected(QString()); }
QJsonObject toJson(const ProjectIdea &) { return {}; }
ProjectIdea readProjectIdea(JsonReader &) { return {}; }
QJsonObject toJson(const Waiting &) { return {}; }
Waiting readWaiting(JsonReader &) { return {}; }

} // namespace quorvel::ClaudeAdvice
