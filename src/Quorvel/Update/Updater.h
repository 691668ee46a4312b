#pragma once

#include "QuorvelCore/Update/UpdateFeed.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

namespace quorvel {

class Settings;
class UpdateFetcher;

// Checks the signed update feed and offers a newer version. Automatic checks (while
// "updates.checksAutomatically" is on, the default) run once 24 hours have passed since
// the last one ("updates.lastCheck") and say nothing when they fail or find nothing;
// a check the user starts reports every outcome. A version the user skipped
// ("updates.skippedVersion") is never offered again. Nothing is downloaded before the
// user chose to install. Lives on the GUI thread.
class Updater : public QObject {
    Q_OBJECT
public:
    static const QString feedURLKey;
    static const QString checksAutomaticallyKey;
    static const QString lastCheckKey;
    static const QString skippedVersionKey;
    static constexpr qint64 checkIntervalSeconds = 24 * 60 * 60;

    using Clock = std::function<QDateTime()>;

    Updater(Settings &settings, QUrl feedURL, QByteArray publicKey, QString currentVersion,
            QObject *parent = nullptr);
    ~Updater() override;

    // Arms the automatic checks; the first one waits at least `firstDelay`, so that
    // nothing of the network runs while the application starts.
    void start(std::chrono::milliseconds firstDelay = std::chrono::seconds(30));

    // False while a check runs.
    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // A check the user started: every outcome is reported.
    void checkForUpdates();
    // An automatic check: only an offer is reported.
    void checkInBackground();
    // The user's answer to an offer.
    void skipVersion(const QString &version);

    const QUrl &feedURL() const { return m_feedURL; }
    const QString &currentVersion() const { return m_currentVersion; }
    UpdateFetcher &fetcher() { return *m_fetcher; }
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    // A newer signed version the user may install.
    void updateFound(const quorvel::UpdateItem &item);
    // The end of a check the user started that offered nothing: `failure` is empty when
    // this version is the newest.
    void checkFinishedWithoutOffer(const QString &failure);

private:
    void check(bool userStarted);
    void armTimer();
    void setCanCheck(bool canCheck);
    QDateTime now() const { return m_clock(); }

    Settings &m_settings;
    QUrl m_feedURL;
    QByteArray m_publicKey;
    QString m_currentVersion;
    UpdateFetcher *m_fetcher;
    QTimer m_timer;
    Clock m_clock;
    bool m_canCheck = true;
    bool m_started = false;
};

} // namespace quorvel
