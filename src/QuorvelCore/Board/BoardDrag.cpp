#include "QuorvelCore/Board/BoardDrag.h"

#include "QuorvelShared/Foundation/StrictJson.h"
#include "QuorvelShared/Foundation/UuidText.h"

#include <QJsonObject>
#include <QMimeData>

using namespace Qt::StringLiterals;

namespace quorvel {

QString BoardDrag::dragText() const
{
    // QJsonDocument writes the keys sorted, which is the order the record's keys come in,
    // and never fails; "/" is written as it stands (readers take "\/" too).
    return QString::fromUtf8(compactJsonText(toJson()));
}

std::optional<BoardDrag> BoardDrag::fromDragText(const QString &dragText)
{
    // Every UTF-16 unit is at least one UTF-8 byte, so a long text is refused before it is
    // even converted.
    if (dragText.size() >= maxTextBytes)
        return std::nullopt;
    return fromDragText(dragText.toUtf8());
}

std::optional<BoardDrag> BoardDrag::fromDragText(const QByteArray &utf8)
{
    if (utf8.size() >= maxTextBytes)
        return std::nullopt;
    const std::optional<QJsonObject> object = parseJsonObject(utf8);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    BoardDrag drag = fromJson(reader);
    if (!reader.ok())
        return std::nullopt;
    return drag;
}

QMimeData *BoardDrag::mimeData() const
{
    const QString text = dragText();
    auto *data = new QMimeData;
    data->setData(mimeType, text.toUtf8());
    data->setText(text);
    return data;
}

std::optional<BoardDrag> BoardDrag::fromMimeData(const QMimeData &data)
{
    // The first of the two that reads as a record counts.
    if (data.hasFormat(mimeType)) {
        if (std::optional<BoardDrag> drag = fromDragText(data.data(mimeType)))
            return drag;
    }
    if (data.hasText())
        return fromDragText(data.text());
    return std::nullopt;
}

bool BoardDrag::mayHoldRecord(const QMimeData &data)
{
    return data.hasFormat(mimeType) || data.hasText();
}

QJsonObject BoardDrag::toJson() const
{
    return QJsonObject {
        {u"projectID"_s, uuidText(projectID)},
        {u"section"_s, section},
        {u"text"_s, text},
    };
}

BoardDrag BoardDrag::fromJson(JsonReader &reader)
{
    BoardDrag drag;
    drag.projectID = reader.requiredUuid(u"projectID"_s);
    drag.section = reader.requiredString(u"section"_s);
    drag.text = reader.requiredString(u"text"_s);
    return drag;
}

} // namespace quorvel
