#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace quorvel {

// The application's preferences, over QSettings, under the keys the features name.
// Every value reads back exactly as it was written, the empty list included: values
// are stored as text in a form of our own, so QSettings' type guessing never applies.
// Reading a key that is absent, or whose stored value is not of the asked type,
// gives nothing.
//
// Not thread-safe; make one per thread. Changes are written to disk by sync() or when
// the object goes.
class Settings {
public:
    // The user's settings file (~/.config/Quorvel/Quorvel.ini).
    Settings();
    // Settings kept in the INI file at `iniFilePath` (for tests and tools).
    explicit Settings(const QString &iniFilePath);
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    bool contains(const QString &key) const;
    void remove(const QString &key);
    // Writes pending changes; false when the file could not be written.
    bool sync();

    void setBool(const QString &key, bool value);
    std::optional<bool> boolValue(const QString &key) const;
    bool boolValue(const QString &key, bool fallback) const;

    void setInt64(const QString &key, qint64 value);
    std::optional<qint64> int64Value(const QString &key) const;
    qint64 int64Value(const QString &key, qint64 fallback) const;

    void setDouble(const QString &key, double value);
    std::optional<double> doubleValue(const QString &key) const;
    double doubleValue(const QString &key, double fallback) const;

    void setString(const QString &key, const QString &value);
    std::optional<QString> stringValue(const QString &key) const;
    QString stringValue(const QString &key, const QString &fallback) const;

    void setStringList(const QString &key, const QStringList &value);
    std::optional<QStringList> stringListValue(const QString &key) const;

    // A map from text to text, stored as a JSON object with sorted keys; reading gives
    // nothing when a value is not text.
    void setStringMap(const QString &key, const QMap<QString, QString> &value);
    std::optional<QMap<QString, QString>> stringMapValue(const QString &key) const;

    void setBytes(const QString &key, const QByteArray &value);
    std::optional<QByteArray> bytesValue(const QString &key) const;

    // Kept to the millisecond, as a moment (read back in UTC).
    void setDate(const QString &key, const QDateTime &value);
    std::optional<QDateTime> dateValue(const QString &key) const;

    // A map from text to date, each date kept as setDate keeps it, stored as a JSON object
    // with sorted keys; reading gives nothing when a value is not such a date.
    void setDateMap(const QString &key, const QMap<QString, QDateTime> &value);
    std::optional<QMap<QString, QDateTime>> dateMapValue(const QString &key) const;

private:
    void store(const QString &key, const QString &text);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace quorvel
