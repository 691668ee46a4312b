#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

class QByteArray;

// Strict JSON reading and deterministic writing.
//
// Reading fails where a typed decoder fails: a missing required key, a wrong type,
// a fraction or a string where an integer belongs, a null in a required key. Unknown
// keys are ignored. The first failure is kept as one message naming the key path,
// for example "projects[2].name: expected a string". Everything here may be called from
// any thread; one JsonReader (with the readers made from it) belongs to one thread.
namespace quorvel {

// Parses bytes that must hold one JSON object. On failure gives nothing and, when
// `error` is given, a sentence saying what is wrong and where.
std::optional<QJsonObject> parseJsonObject(const QByteArray &bytes, QString *error = nullptr);
// The same for bytes that must hold one JSON array.
std::optional<QJsonArray> parseJsonArray(const QByteArray &bytes, QString *error = nullptr);

// Pretty-printed (indented) JSON with the keys of every object sorted: the same value
// always gives the same bytes.
QByteArray jsonText(const QJsonObject &object);
QByteArray jsonText(const QJsonArray &array);
// The same on one line, without any white space between tokens.
QByteArray compactJsonText(const QJsonObject &object);
QByteArray compactJsonText(const QJsonArray &array);

// Reads typed values out of one JSON object. Readers made for nested objects share
// the failure state of the reader they came from, so checking the outermost reader's
// ok() covers everything read through it. After a failure every read returns a default
// value; only the first failure's message is kept.
//
//   JsonReader reader(object);
//   QString name = reader.requiredString("name");
//   std::optional<qint64> count = reader.optionalInt64("count");
//   for (const JsonReader &item : reader.requiredObjectArray("projects")) ...
//   if (!reader.ok()) return fail(reader.error());
//
// Optional reads treat an absent key and a null value alike: both give nothing. Lenient
// reads (for values that other programs write loosely) also give nothing for a value of
// the wrong type, and record no failure.
//
// A top-level array of objects is read through a reader of its own, whose element
// readers have the paths "[i]", so a failure reads "[2].name: expected a string":
//   JsonReader reader;
//   for (JsonReader &item : reader.topLevelObjects(array)) ...
//   if (!reader.ok()) return fail(reader.error());
class JsonReader {
public:
    // A reader of the empty object at the top level, for topLevelObjects.
    JsonReader() : JsonReader(QJsonObject()) {}
    explicit JsonReader(const QJsonObject &object, const QString &path = {});

    bool ok() const;
    // The first failure's message; empty while ok().
    QString error() const;
    // Records a failure for `key` (for checks the reader cannot make itself, such as
    // an unknown enumeration value): "<path>.<key>: <message>".
    void fail(const QString &key, const QString &message);
    // Records a failure about the object itself: "<path>: <message>".
    void failHere(const QString &message);

    // The full key path of `key` in this object ("projects[2].name").
    QString keyPath(const QString &key) const;
    const QJsonObject &object() const { return m_object; }
    bool contains(const QString &key) const;

    QString requiredString(const QString &key);
    std::optional<QString> optionalString(const QString &key);

    // Integers: a JSON number without a fraction that fits in 64 bits.
    qint64 requiredInt64(const QString &key);
    std::optional<qint64> optionalInt64(const QString &key);

    bool requiredBool(const QString &key);
    std::optional<bool> optionalBool(const QString &key);

    // A finite JSON number.
    double requiredDouble(const QString &key);
    std::optional<double> optionalDouble(const QString &key);

    // ISO 8601 text with a zone ("2026-05-04T09:30:00Z"); see parseIsoDate.
    QDateTime requiredDate(const QString &key);
    std::optional<QDateTime> optionalDate(const QString &key);

    // UUID text ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", either case, no braces).
    QUuid requiredUuid(const QString &key);
    std::optional<QUuid> optionalUuid(const QString &key);

    // Nested objects, read through a reader that shares this one's failure state.
    JsonReader requiredObject(const QString &key);
    std::optional<JsonReader> optionalObject(const QString &key);

    QJsonArray requiredArray(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);

    // Arrays whose every element is an object (readers with paths "key[i]") or a string.
    QList<JsonReader> requiredObjectArray(const QString &key);
    std::optional<QList<JsonReader>> optionalObjectArray(const QString &key);
    QStringList requiredStringArray(const QString &key);
    std::optional<QStringList> optionalStringArray(const QString &key);

    // Nothing for an absent key, a null, or a value that the strict read would refuse.
    std::optional<QString> lenientString(const QString &key);
    std::optional<qint64> lenientInt64(const QString &key);
    std::optional<bool> lenientBool(const QString &key);
    std::optional<double> lenientDouble(const QString &key);
    std::optional<QDateTime> lenientDate(const QString &key);
    // A nested object, read through a reader that shares this one's failure state (its
    // own required reads still fail).
    std::optional<JsonReader> lenientObject(const QString &key);

    // Readers for the elements of `array`, which are all to be objects, with the paths
    // "<path>[i]" (just "[i]" at the top level), sharing this reader's failure state. A
    // non-object element fails "[i]: expected an object, found …" and gives no readers.
    QList<JsonReader> topLevelObjects(const QJsonArray &array);

private:
    struct State {
        QString error;
    };
    JsonReader(const QJsonObject &object, const QString &path, std::shared_ptr<State> state);

    QJsonValue required(const QString &key);
    std::optional<QJsonValue> optional(const QString &key);
    // Failure at a full key path.
    void failAt(const QString &path, const QString &message);
    // Readers for the elements of the array at `arrayPath`, each of which must be an object.
    QList<JsonReader> objectsIn(const QString &arrayPath, const QJsonArray &array);
    QStringList stringsIn(const QString &key, const QJsonArray &array);

    QJsonObject m_object;
    QString m_path;
    std::shared_ptr<State> m_state;
};

} // namespace quorvel
