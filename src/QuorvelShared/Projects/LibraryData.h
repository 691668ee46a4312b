#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Projects/InboxIdea.h"
#include "QuorvelShared/Projects/Project.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonObject;

namespace quorvel {

// The whole content of library.json (and of a backup file).
struct LibraryData {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    QList<Project> projects;
    QList<InboxIdea> inbox;

    // {"inbox": […], "projects": […], "schemaVersion": n}, all required.
    QJsonObject toJson() const;
    static LibraryData fromJson(JsonReader &reader);

    // The file's bytes: pretty-printed, keys sorted, so the same data always gives the
    // same bytes.
    static QByteArray encode(const LibraryData &data);
    // The data in the bytes, or a sentence naming what is wrong and where. The version is
    // not checked here.
    static Expected<LibraryData, QString> decode(const QByteArray &bytes);

    friend bool operator==(const LibraryData &, const LibraryData &) = default;
};

} // namespace quorvel
