#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class Settings;
class Updater;

// Whether this build offers updates, and the two values the menus and settings show.
// A controller (the Updater) exists only when the feed address is text ("updates.feedURL",
// else the build's address; an empty text counts) and the build's public key is 32
// bytes; without one nothing offers updates for the life of the process. GUI thread.
class AppUpdater : public QObject {
    Q_OBJECT
public:
    struct BuildValues {
        std::optional<QString> feedURL;
        // Base64, as the build carries it.
        QString publicKey;
        QString version;
    };

    // Uses the build's own values.
    explicit AppUpdater(Settings &settings, QObject *parent = nullptr);
    AppUpdater(Settings &settings, const BuildValues &build, QObject *parent = nullptr);
    ~AppUpdater() override;

    // Absent when updates are not offered.
    Updater *controller() const { return m_controller; }

    // False at first and during a check; an equal write notifies nobody.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // False without a controller, where writes change nothing; every write notifies.
    bool checksAutomatically() const;
    void setChecksAutomatically(bool on);

    // The check a user starts from the menu or the settings page.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();
    void checksAutomaticallyChanged();

private:
    void setCanCheckForUpdates(bool value);

    Updater *m_controller = nullptr;
    bool m_canCheckForUpdates = false;
};

} // namespace quorvel
