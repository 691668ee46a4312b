/*
 * Tells where the sync folder is and which environment applies by asking the settings on each
 * call, so a changed setting takes effect without a new object.
 */
#include "QuorvelCore/Sync/ICloudEntitlements.h"

#include "QuorvelShared/Foundation/Settings.h"

#include <QDir>

namespace quorvel {

QString ICloudEntitlements::containerKey()
{
    return QStringLiteral("sync.container");
}

QString ICloudEntitlements::environmentKey()
{
    return QStringLiteral("sync.environment");
}

ICloudEntitlements::ICloudEntitlements(QString containerID, const Settings &settings)
    : m_containerID(std::move(containerID))
    , m_settings(settings)
{
}

std::optional<QString> ICloudEntitlements::container() const
{
    const std::optional<QString> path = m_settings.stringValue(containerKey());
    // A relative path counts as no setting at all.
    if (!path || !path->startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString cleaned = QDir::cleanPath(*path);
    // Tested after cleaning, so that a path such as "/data/..", which cleans to "/", is refused
    // too.
    if (cleaned == QLatin1String("/"))
        return std::nullopt;
    return cleaned;
}

QString ICloudEntitlements::environment() const
{
    const QString environment = m_settings.stringValue(environmentKey(), QString());
    return environment.isEmpty() ? QStringLiteral("Development") : environment;
}

} // namespace quorvel
