#pragma once

#include "QuorvelCore/Advice/ProjectBrief.h"
#include "QuorvelShared/Foundation/Expected.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel {

class JsonReader;

// Claude-driven advice: the kinds that can be asked for, what the prompts say about the
// user's projects, the answers' schemas and the reading of the ideas answer. Pure; any
// thread. The Smart Schedule plan and its prompt are in SmartSchedule.h.
namespace ClaudeAdvice {

enum class Kind { smartSchedule, newProjectIdeas };
// "smartSchedule", "newProjectIdeas".
QString rawValue(Kind kind);
inline constexpr Kind allKinds[] = {Kind::smartSchedule, Kind::newProjectIdeas};

// One idea for a new project; its identity is its name.
struct ProjectIdea {
    QString name;
    QString description;
    QString why;

    const QString &id() const { return name; }
    friend bool operator==(const ProjectIdea &, const ProjectIdea &) = default;
};

// A project that waits on something; its identity is the project's name.
struct Waiting {
    QString project;
    QString reason;

    const QString &id() const { return project; }
    friend bool operator==(const Waiting &, const Waiting &) = default;
};

// The projects that can be planned now, and those that wait.
struct FocusSelection {
    QList<ProjectBrief> projects;
    QList<Waiting> waiting;

    friend bool operator==(const FocusSelection &, const FocusSelection &) = default;
};

FocusSelection focusSelection(const QList<ProjectBrief> &briefs);
// The short reason of a blocked task ("Waiting on the design review; …" gives "the design review").
QString waitingReason(const QString &task);
// The lines that describe a project in any prompt.
QStringList header(const ProjectBrief &brief);
QString newProjectIdeasPrompt(const QList<ProjectBrief> &briefs, const QStringList &savedIdeas);
// The compact JSON schema of a kind's answer.
QString schema(Kind kind);
// The ideas of a newProjectIdeas answer; the error names what did not decode.
Expected<QList<ProjectIdea>, QString> projectIdeas(const QByteArray &answer);

// The JSON forms, as the answers file keeps them. Reading fails through the reader.
QJsonObject toJson(const ProjectIdea &idea);
ProjectIdea readProjectIdea(JsonReader &reader);
QJsonObject toJson(const Waiting &waiting);
Waiting readWaiting(JsonReader &reader);

} // namespace ClaudeAdvice
} // namespace quorvel
