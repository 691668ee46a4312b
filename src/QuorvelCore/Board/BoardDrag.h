#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QUuid>

#include <optional>

class QJsonObject;
class QMimeData;

namespace quorvel {

class JsonReader;

// The record a Board card carries while it is dragged: the task's project, the raw value of
// the section it is dragged from ("now", "next", …; free text here, the receiver decides
// whether it names a section) and the task's text. Its text form is one compact JSON object,
// {"projectID":"<UUID>","section":"next","text":"…"}, which travels under the Board's own
// MIME type and as plain text, so other applications receive it too and any plain text can
// be dropped on the Board, where only a text that reads back as a record counts. Plain
// values; any thread.
struct BoardDrag {
    QUuid projectID;
    QString section;
    QString text;

    // The Board's own drag type; drops read it before plain text.
    static constexpr QLatin1StringView mimeType {"application/x-quorvel-board-task"};
    // A text of this many UTF-8 bytes or more is refused before it is parsed.
    static constexpr qsizetype maxTextBytes = 2000;

    // The text form; empty when it cannot be written, which every reader refuses.
    QString dragText() const;
    // The record a text holds: nothing at `maxTextBytes` UTF-8 bytes or more (checked before
    // anything is parsed), for anything but a JSON object, and for a missing key, a value of
    // the wrong type or an identifier that is not a UUID. Keys beyond the three are ignored.
    static std::optional<BoardDrag> fromDragText(const QString &dragText);
    // The same for the text's UTF-8 bytes.
    static std::optional<BoardDrag> fromDragText(const QByteArray &utf8);

    // What a card's drag carries: the text form under `mimeType` and as plain text.
    QMimeData *mimeData() const;
    // The record a drop carries: the Board's own type when it reads as one, else the plain
    // text's.
    static std::optional<BoardDrag> fromMimeData(const QMimeData &data);
    // Whether a drop carries anything that might be a record (before reading it).
    static bool mayHoldRecord(const QMimeData &data);

    QJsonObject toJson() const;
    static BoardDrag fromJson(JsonReader &reader);

    friend bool operator==(const BoardDrag &, const BoardDrag &) = default;
};

} // namespace quorvel
