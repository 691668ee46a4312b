#include "QuorvelShared/Foundation/WallClockTimer.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/timerfd.h>

namespace quorvel {

WallClockTimer::WallClockTimer(const QString &zoneFile)
    : ClockTimer(CLOCK_REALTIME), m_zoneFile(zoneFile), m_zoneWatcher(std::make_unique<QFileSystemWatcher>())
{
    setAction([this] { ring(); });
    // The zone file is usually replaced, not written: its folder tells of that, and the
    // file is watched again afterwards.
    QObject::connect(m_zoneWatcher.get(), &QFileSystemWatcher::fileChanged, [this] {
        watchZone();
        reportClockChange();
    });
    QObject::connect(m_zoneWatcher.get(), &QFileSystemWatcher::directoryChanged, [this] {
        const bool watched = m_zoneWatcher->files().contains(m_zoneFile);
        watchZone();
        if (!watched)
            reportClockChange();
    });
    watchZone();
    const QString folder = QFileInfo(m_zoneFile).absolutePath();
    if (QFileInfo::exists(folder))
        m_zoneWatcher->addPath(folder);
}

WallClockTimer::~WallClockTimer() = default;

void WallClockTimer::watchZone()
{
    if (!m_zoneWatcher->files().contains(m_zoneFile) && QFileInfo::exists(m_zoneFile))
        m_zoneWatcher->addPath(m_zoneFile);
}

void WallClockTimer::startAt(const QDateTime &instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    // An instant at or before the epoch would disarm the timerfd: it rings at once instead.
    const timespec value {time_t(ms > 0 ? ms / 1000 : 0), long(ms > 0 ? (ms % 1000) * 1'000'000 : 1)};
    arm(TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, value);
}

} // namespace quorvel
