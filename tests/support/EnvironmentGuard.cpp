/*
 * Saves a variable's state before its first change and puts the saved states back on destruction.
 */
#include "support/EnvironmentGuard.h"

#include <QFile>

#include <algorithm>

namespace quorvel::test {

EnvironmentGuard::~EnvironmentGuard()
{
    for (const Saved &saved : m_saved) {
        // A variable that was set but empty comes back empty, not unset.
        if (saved.wasSet)
            qputenv(saved.name.constData(), saved.value);
        else
            qunsetenv(saved.name.constData());
    }
}

void EnvironmentGuard::remember(const char *name)
{
    // The first value seen is the one to restore.
    const bool known = std::any_of(m_saved.cbegin(), m_saved.cend(),
                                   [&](const Saved &saved) { return saved.name == name; });
    if (!known)
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
}

void EnvironmentGuard::set(const char *name, const QByteArray &value)
{
    // Must come before the change, or the new value would be saved as the old one. Later calls for
    // the same name save nothing.
    remember(name);
    qputenv(name, value);
}

void EnvironmentGuard::set(const char *name, const QString &value)
{
    set(name, QFile::encodeName(value));
}

void EnvironmentGuard::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}

} // namespace quorvel::test
