/*
 * Decides when the update feed is fetched and turns the answer into a signal. A single-shot timer,
 * armed from the stored date of the last check, starts background checks; those the user starts go
 * through the same check() and differ only in that a result without an offer is reported. The
 * timer stays stopped until start() has run, and each finished check arms it again.
 */
#include "Quorvel/Update/Updater.h"

#include "QuorvelCore/Update/UpdateFetcher.h"
#include "QuorvelShared/Foundation/Settings.h"

#include <algorithm>

namespace quorvel {

const QString Updater::feedURLKey = QStringLiteral("updates.feedURL");
const QString Updater::checksAutomaticallyKey = QStringLiteral("updates.checksAutomatically");
const QString Updater::lastCheckKey = QStringLiteral("updates.lastCheck");
const QString Updater::skippedVersionKey = QStringLiteral("updates.skippedVersion");

Updater::Updater(Settings &settings, QUrl feedURL, QByteArray publicKey, QString currentVersion, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_feedURL(std::move(feedURL)),
      m_publicKey(std::move(publicKey)),
      m_currentVersion(std::move(currentVersion)),
      m_fetcher(new UpdateFetcher(this)),
      m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!automaticallyChecksForUpdates())
            return;
        const std::optional<QDateTime> last = m_settings.dateValue(lastCheckKey);
        // A last check in the future means the clock was set back. Checking at once stores a fresh
        // date in its place.
        if (!last || last->secsTo(now()) >= checkIntervalSeconds || last->secsTo(now()) < 0)
            checkInBackground();
        else
            armTimer();
    });
}

Updater::~Updater() = default;

void Updater::start(std::chrono::milliseconds firstDelay)
{
    m_started = true;
    if (!automaticallyChecksForUpdates())
        return;
    armTimer();
    // A due check leaves 0 ms on the timer, which is raised to `firstDelay`, 30,000 ms by default.
    // After a check 23 h 50 min ago, 600,000 ms remain and are kept.
    m_timer.start(std::max(std::chrono::milliseconds(m_timer.remainingTime()), firstDelay));
}

void Updater::armTimer()
{
    if (!m_started || !automaticallyChecksForUpdates()) {
        m_timer.stop();
        return;
    }
    // The timer does not run while the computer sleeps, so it wakes at least hourly and
    // compares the wall clock with the last check.
    qint64 wait = checkIntervalSeconds;
    // With 80,000 s since the last check, 6,400 s are left, which the hourly cap cuts to 3,600;
    // the next wake finds 2,800 left. The clamp keeps a future date from giving more than a day.
    if (const std::optional<QDateTime> last = m_settings.dateValue(lastCheckKey))
        wait = std::clamp<qint64>(checkIntervalSeconds - last->secsTo(now()), 0, checkIntervalSeconds);
    else
        wait = 0;
    m_timer.start(std::chrono::seconds(std::min<qint64>(wait, 60 * 60)));
}

bool Updater::automaticallyChecksForUpdates() const
{
    return m_settings.boolValue(checksAutomaticallyKey, true);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    // Stored first, because armTimer() reads the setting to choose between stopping and starting
    // the timer.
    m_settings.setBool(checksAutomaticallyKey, on);
    armTimer();
}

void Updater::checkForUpdates()
{
    check(true);
}

void Updater::checkInBackground()
{
    check(false);
}

void Updater::skipVersion(const QString &version)
{
    m_settings.setString(skippedVersionKey, version);
}

void Updater::setCanCheck(bool canCheck)
{
    if (m_canCheck == canCheck)
        return;
    m_canCheck = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void Updater::check(bool userStarted)
{
    // A request during a running check is dropped, not queued.
    if (!m_canCheck)
        return;
    setCanCheck(false);
    m_fetcher->fetchFeed(m_feedURL, [this, userStarted](Expected<QByteArray, QString> bytes) {
        // Written after a failed fetch too, so automatic checks wait a full day before trying
        // again. It must precede armTimer(), which works out the wait from this date.
        m_settings.setDate(lastCheckKey, now());
        setCanCheck(true);
        armTimer();
        QString failure;
        std::optional<UpdateItem> offer;
        if (!bytes) {
            failure = bytes.error();
        } else if (auto items = UpdateFeed::parse(*bytes); !items) {
            failure = items.error();
        } else {
            const QString skipped = m_settings.stringValue(skippedVersionKey, QString());
            offer = UpdateFeed::newestOffer(*items, m_currentVersion, skipped, m_publicKey);
        }
        if (offer)
            emit updateFound(*offer);
        else if (userStarted)
            emit checkFinishedWithoutOffer(failure);
    });
}

} // namespace quorvel
