#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

class QJsonObject;

namespace quorvel {

class JsonReader;

// An idea for a project not yet started.
struct InboxIdea {
    QUuid id;
    QString title;
    QString details;
    QDateTime createdAt;

    // Keys "id", "title", "details", "createdAt", all required.
    QJsonObject toJson() const;
    static InboxIdea fromJson(JsonReader &reader);

    friend bool operator==(const InboxIdea &, const InboxIdea &) = default;
};

size_t qHash(const InboxIdea &idea, size_t seed = 0) noexcept;

} // namespace quorvel
