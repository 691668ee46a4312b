#pragma once

#include <QString>

#include <optional>

namespace quorvel {

class Settings;

// Whether this computer has a sync folder, and where: the setting "sync.container" names
// it (an absolute path) and "sync.environment" the environment. Without the setting
// there is no sync at all. Read from the settings each time they are asked for.
//
// `containerID` is the application's id, which the application hands down.
class ICloudEntitlements {
public:
    static QString containerKey();
    static QString environmentKey();

    // `settings` must outlive this object.
    ICloudEntitlements(QString containerID, const Settings &settings);

    const QString &containerID() const { return m_containerID; }
    // The folder of the record store, cleaned, when the setting holds an absolute path.
    std::optional<QString> container() const;
    // The setting, or "Development" when it is absent or empty.
    QString environment() const;
    bool hasContainer() const { return container().has_value(); }

private:
    QString m_containerID;
    const Settings &m_settings;
};

} // namespace quorvel
