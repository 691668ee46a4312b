#pragma once

// Hand-written Claude Code transcript lines. No agent can hold a chat here, so the lines are
// made from the keys of the transcript line record (type, timestamp, isSidechain, isMeta,
// gitBranch, aiTitle, customTitle, origin{kind,name,body}, message{id,model,content} with
// blocks {type,text,name,input{command,description}}, toolUseResult{questions,answers}), in the
// compact form Claude Code writes (no space after a colon), timestamps as Node's
// toISOString() gives them.

#include "QuorvelShared/Foundation/StrictJson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace quorvel::test::transcript {

inline QByteArray line(const QJsonObject &object)
{
    return compactJsonText(object);
}

inline QJsonObject user(const QString &text, const QString &timestamp, const QString &branch = {})
{
    QJsonObject object{{"type", "user"},
                       {"timestamp", timestamp},
                       {"isSidechain", false},
                       {"message", QJsonObject{{"role", "user"}, {"content", text}}}};
    if (!branch.isNull())
        object.insert("gitBranch", branch);
    return object;
}

inline QJsonObject textBlock(const QString &text)
{
    return {{"type", "text"}, {"text", text}};
}

inline QJsonObject bash(const QString &command, const QString &description = {})
{
    QJsonObject input{{"command", command}};
    if (!description.isNull())
        input.insert("description", description);
    return {{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "Bash"}, {"input", input}};
}

inline QJsonObject tool(const QString &name)
{
    return {{"type", "tool_use"}, {"id", "toolu_02"}, {"name", name}, {"input", QJsonObject{{"file_path", "/x"}}}};
}

inline QJsonObject assistant(const QJsonArray &blocks, const QString &timestamp,
                             const QString &model = QStringLiteral("claude-sonnet-4-5"))
{
    return {{"type", "assistant"},
            {"timestamp", timestamp},
            {"isSidechain", false},
            {"message", QJsonObject{{"id", "msg_01"}, {"model", model}, {"role", "assistant"}, {"content", blocks}}}};
}

// A tool result the user side records after a tool ran: never a prompt.
inline QJsonObject toolResult(const QString &output, const QString &timestamp)
{
    const QJsonObject result{{"type", "tool_result"}, {"content", output}};
    return {{"type", "user"},
            {"timestamp", timestamp},
            {"message", QJsonObject{{"role", "user"}, {"content", QJsonArray{result}}}},
            {"toolUseResult", QJsonObject{{"stdout", output}}}};
}

inline QJsonObject aiTitle(const QString &title)
{
    return {{"type", "ai-title"}, {"aiTitle", title}};
}

inline QJsonObject customTitle(const QString &title)
{
    return {{"type", "custom-title"}, {"customTitle", title}};
}

inline QByteArray lines(std::initializer_list<QJsonObject> objects)
{
    QByteArray bytes;
    for (const QJsonObject &object : objects)
        bytes += line(object) + '\n';
    return bytes;
}

} // namespace quorvel::test::transcript
