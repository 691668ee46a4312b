#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace quorvel::test {

// Sets and unsets environment variables for the guard's lifetime and restores each one
// it touched (its value, or its absence) when it goes, so that a test that fails halfway
// leaves the rest of the test binary the environment it found. Paths given as QString
// are encoded as file names. Not thread-safe: tests change the environment while no
// other thread of theirs reads it.
//
//   EnvironmentGuard environment;
//   environment.set("HOME", dir.path());
//   environment.unset("XDG_DATA_HOME");
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const char *name, const QString &value) { set(name, value); }
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

    void set(const char *name, const QByteArray &value);
    void set(const char *name, const QString &value);
    void set(const char *name, const char *value) { set(name, QByteArray(value)); }
    void unset(const char *name);

private:
    void remember(const char *name);

    struct Saved {
        QByteArray name;
        bool wasSet = false;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

} // namespace quorvel::test
