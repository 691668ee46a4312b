#pragma once

#include "support/BusNameLock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

namespace quorvel::test {

// Held while a test owns org.freedesktop.ScreenSaver on the session bus, or counts on nobody answering there.
class ScreenSaverNameLock : public BusNameLock {
public:
    ScreenSaverNameLock() : BusNameLock(QStringLiteral("ScreenSaver")) {}
};

// The values a screen-saver stand-in answers with, shared with its thread.
struct ScreenSaverValues {
    std::atomic<bool> active = false;
    std::atomic<quint32> idleSeconds = 0;
    std::atomic<int> calls = 0;
};

// The object on the bus; lives on the stand-in's thread.
class ScreenSaverStandInService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit ScreenSaverStandInService(ScreenSaverValues &values) : m_values(values) {}

public slots:
    bool GetActive();
    uint GetSessionIdleTime();

private:
    ScreenSaverValues &m_values;
};

// A desktop's screen saver on the session bus: owns org.freedesktop.ScreenSaver and answers
// GetActive and GetSessionIdleTime (seconds) at /org/freedesktop/ScreenSaver with the values
// set here. It answers on a thread and a bus connection of its own, so the blocking calls of
// the code under test go through the bus daemon as on a desktop.
//
//   ScreenSaverStandIn screenSaver;
//   ASSERT_TRUE(screenSaver.isRegistered()) << screenSaver.problem().toStdString();
//   screenSaver.setIdleSeconds(120);
class ScreenSaverStandIn {
public:
    static constexpr const char *serviceName = "org.freedesktop.ScreenSaver";
    static constexpr const char *objectPath = "/org/freedesktop/ScreenSaver";

    ScreenSaverStandIn();
    ~ScreenSaverStandIn();

    bool isRegistered() const { return m_registered; }
    QString problem() const { return m_problem; }

    void setActive(bool active) { m_values.active = active; }
    void setIdleSeconds(quint32 seconds) { m_values.idleSeconds = seconds; }
    // How many calls were answered.
    int calls() const { return m_values.calls; }

private:
    ScreenSaverNameLock m_lock;
    ScreenSaverValues m_values;
    QThread m_thread;
    ScreenSaverStandInService *m_service = nullptr;
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    QString m_problem;
};

} // namespace quorvel::test
