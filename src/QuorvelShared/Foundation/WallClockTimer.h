#pragma once

#include "QuorvelShared/Foundation/ClockTimer.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QFileSystemWatcher;

namespace quorvel {

// An alarm on the wall clock: it reads the time and runs out at an instant, and it says
// when the clock or the time zone changed, after which whoever waits computes its instant
// anew. The application uses WallClockTimer; tests put in a clock they set by hand.
// GUI thread.
class WallClockAlarm {
public:
    virtual ~WallClockAlarm() = default;

    // What runs when the alarm rings, and what runs when the clock was set or the zone
    // changed (the alarm is then stopped).
    void setActions(std::function<void()> ranOut, std::function<void()> clockChanged)
    {
        m_ranOut = std::move(ranOut);
        m_clockChanged = std::move(clockChanged);
    }

    virtual QDateTime now() const = 0;
    // Rings at the instant (at once when it has passed), replacing an earlier one.
    virtual void startAt(const QDateTime &instant) = 0;
    virtual void stop() = 0;

protected:
    void ring()
    {
        if (m_ranOut)
            m_ranOut();
    }
    void reportClockChange()
    {
        if (m_clockChanged)
            m_clockChanged();
    }

private:
    std::function<void()> m_ranOut;
    std::function<void()> m_clockChanged;
};

// The real alarm: a timerfd on CLOCK_REALTIME armed for an absolute instant, so it rings
// on time after a suspend; a set clock cancels it (TFD_TIMER_CANCEL_ON_SET) and counts as
// a clock change, and so does a replaced /etc/localtime. No periodic wake-up.
class WallClockTimer final : public WallClockAlarm, private ClockTimer {
public:
    // `zoneFile`: the file whose change means another time zone.
    explicit WallClockTimer(const QString &zoneFile = QStringLiteral("/etc/localtime"));
    ~WallClockTimer() override;

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    void startAt(const QDateTime &instant) override;
    void stop() override { ClockTimer::stop(); }

private:
    void clockWasSet() override { reportClockChange(); }
    void watchZone();

    QString m_zoneFile;
    std::unique_ptr<QFileSystemWatcher> m_zoneWatcher;
};

} // namespace quorvel
