#pragma once

#include "QuorvelShared/Agents/CodingAgent.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorvel {

class JsonReader;

// A one-off notice to the phone that an agent needs the user or is done; the phone's
// subscription turns each new one into a notification. The cutting constructor applies the
// length limits and the plain-text reduction; a decoded record keeps its values as found.
// A plain value, identified by `id`.
struct ClaudeAlert {
    enum class Kind { needsYou, done };

    static constexpr int currentFormatVersion = 1;
    static constexpr qsizetype maxProjectNameLength = 200;
    static constexpr qsizetype maxTextLength = 180;
    // The title and body of the alert subscription's notification.
    static QString genericTitle();
    static QString genericBody();

    int formatVersion = currentFormatVersion;
    QUuid id;
    Kind kind = Kind::needsYou;
    QUuid projectID;
    QString projectName;
    std::optional<QString> sessionID;
    // One line of plain text.
    std::optional<QString> text;
    QDateTime createdAt;
    // Absent means Claude.
    std::optional<CodingAgent> agent;

    ClaudeAlert() = default;
    // Sets formatVersion 1; cuts the project name to 200 characters; reduces the text to one
    // line of plain text (Markdown marks removed) cut to 180 characters, absent when nothing
    // is left. Cuts end in "…".
    ClaudeAlert(QUuid id, Kind kind, QUuid projectID, const QString &projectName, std::optional<QString> sessionID,
        const std::optional<QString> &text, QDateTime createdAt, std::optional<CodingAgent> agent);

    // The notification's title: the project's name.
    QString title() const { return projectName; }
    // The notification's text: the question, or "<Agent> needs you."; "<Agent> is done: <text>"
    // or "<Agent> is done.".
    QString body() const;

    // "needsYou", "done".
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &text);

    // "alert-" and the id in lower case.
    QString recordName() const;
    // The payload's fields (see SyncSchema); reading keeps the values as found, uncut.
    QJsonObject payload() const;
    static ClaudeAlert fromPayload(JsonReader &reader);

    friend bool operator==(const ClaudeAlert &, const ClaudeAlert &) = default;
};

} // namespace quorvel
