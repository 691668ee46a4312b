#pragma once

#include "QuorvelCore/Sync/SyncDatabase.h"
#include "QuorvelCore/Sync/SyncPlan.h"
#include "QuorvelShared/Agents/CodingAgent.h"
#include "QuorvelShared/Projects/ProjectStatus.h"
#include "QuorvelShared/Sync/ClaudeSnapshot.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPromise>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel {

class Settings;
struct ClaudeAlert;

// The sync service: the one object that writes what the sync folder should show (the Today
// projects with an overview record, the running agent sessions, alerts) and that keeps the
// user's two switches for it, sync on (`isEnabled`) and commands allowed (`allowsCommands`).
// Only what changed since the last successful write is written again; the record of what
// was written lives in the settings, under the keys below, and survives restarts.
//
// Lives on the GUI thread, as do its signals and its state; the store's work runs off it.
// Each operation returns at once with a future that finishes, on this thread, when the
// operation is over. Nothing throws: a failed project send becomes `state`, a failed pass of
// agent sessions `claudeError`, a failed alert is dropped. Each change signal is emitted
// only when the value really changed.
//
// Once sync is off no write starts; switching off waits for the writes in flight and then
// deletes the whole zone, unless sync was switched on again by then. A deletion that failed
// stays pending (its keys still stored) and is retried by retryPendingDeletion(): creating
// the service touches no store, so the application calls it once its window has painted.
//
// The futures are cancelled when the service goes first.
class ICloudSync : public QObject {
    Q_OBJECT

public:
    // The last project send reached the store at `date` with `projects` project records.
    struct Sent {
        QDateTime date;
        qint64 projects = 0;
        friend bool operator==(const Sent &, const Sent &) = default;
    };
    // The store can't be used now; the text says why.
    struct Unavailable {
        QString text;
        friend bool operator==(const Unavailable &, const Unavailable &) = default;
    };
    // The last project send, or switching sync off, failed; the text says why.
    struct Failed {
        QString text;
        friend bool operator==(const Failed &, const Failed &) = default;
    };
    struct Off {
        friend bool operator==(const Off &, const Off &) = default;
    };
    // A project send is writing, or sync was switched on and nothing was sent since.
    struct Sending {
        friend bool operator==(const Sending &, const Sending &) = default;
    };
    using State = std::variant<Sent, Unavailable, Failed, Off, Sending>;

    // Settings keys; the names are kept from earlier versions.
    static QString enabledKey(); // Boolean: sync is on
    static QString commandsKey(); // Boolean: commands are allowed
    static QString lastSentKey(); // date of the last project send that was written
    static QString sentHashesKey(); // text → text: project and overview records sent
    static QString sentAllowsCommandsKey(); // Boolean: allowsCommands of the last overview
    static QString sentStartsAgentKey(); // "claude" or "codex" of the last overview
    static QString sentClaudesKey(); // text → text: agent-session records sent
    static QString sentAlertsKey(); // text → date: alert records and when written

    // An unchanged project send writes nothing for this long after the last one.
    static constexpr qint64 skipSeconds = 1800;
    // A yes to whether alerts are wanted is reused for this long.
    static constexpr qint64 alertsWantedSeconds = 600;
    // Alert records older than this are removed after each alert.
    static constexpr qint64 alertLifetimeSeconds = 3600;

    // `database` and `settings` must outlive the service. Reads the switches and the last
    // send from `settings`; touches no store (see retryPendingDeletion()).
    ICloudSync(SyncDatabase &database, Settings &settings, QObject *parent = nullptr);
    ~ICloudSync() override;

    const State &state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    // The stored switch; consumers test commandsAllowed().
    bool allowsCommands() const { return m_allowsCommands; }
    // Commands are allowed and sync is on.
    bool commandsAllowed() const { return m_enabled && m_allowsCommands; }
    // Why the last pass of agent sessions failed; nothing after one that succeeded.
    const std::optional<QString> &claudeError() const { return m_claudeError; }

    // Sync is off, yet records that an earlier switch-off failed to delete may remain.
    bool deletionPending() const;
    // A deletion of the zone runs (a retry asked for meanwhile starts no second one).
    bool isDeleting() const { return m_deletions > 0; }

    // Switches sync on and sets the state to sending; sends nothing itself.
    void turnOn();
    // Switches sync and commands off, then deletes the zone once the writes in flight are
    // over (not when sync is on again by then); on success forgets what was sent, on failure
    // the state says so.
    QFuture<void> turnOff();
    // Commands can only be allowed while sync is on. Switching them off deletes every
    // agent-session and alert record written.
    QFuture<void> setAllowsCommands(bool on);
    // Deletes the zone again when sync is off and a deletion is pending (start-up, "Try
    // Again"); otherwise does nothing.
    QFuture<void> retryPendingDeletion();

    // Writes the Today projects and the overview: what changed since the last send, or the
    // overview alone once skipSeconds have passed. Returns at once while another send runs.
    // With sync off it retries a pending deletion instead. Of two snapshots with one record
    // name the first is kept.
    QFuture<void> send(const QList<ProjectSnapshot> &snapshots, const QList<ProjectStatus> &todayStatuses,
        bool allowsCommands, CodingAgent startsAgent, const QDateTime &now);
    // Writes the running agent sessions (all of them) and deletes the records of those that
    // ended. Lists that arrive while a pass runs are coalesced: only the newest is sent next.
    QFuture<void> sendClaudes(const QList<ClaudeSnapshot> &snapshots);
    // Writes one alert record when commands are allowed and alerts are wanted, then
    // removes the alert records older than alertLifetimeSeconds.
    QFuture<void> sendAlert(const ClaudeAlert &alert, const QDateTime &now);

    // A store failure as a sentence for the user. Pure; any thread.
    static QString describe(const SyncError &error);
    // The sentence of a failed switch-off.
    static QString turnOffFailureText(const SyncError &error);

signals:
    void stateChanged();
    void enabledChanged(bool enabled);
    void allowsCommandsChanged(bool allowsCommands);
    void commandsAllowedChanged(bool commandsAllowed);
    void claudeErrorChanged();

private:
    void setState(const State &state);
    void setEnabled(bool enabled);
    void setAllowsCommandsValue(bool allowsCommands);
    void setClaudeError(const std::optional<QString> &error);

    // Starts a store write that switching off must wait for; `then` runs on this thread with
    // its result (a cancelled future gives a failure).
    void write(QFuture<SyncResult> future, std::function<void(const SyncResult &)> then);
    void writeEnded();
    void whenWritesEnd(std::function<void()> then);

    QFuture<void> deleteAllNow();
    // Deletes every agent-session and alert record written.
    QFuture<void> deleteCommandRecords();
    QFuture<void> sendClaudes(const QList<ClaudeSnapshot> &snapshots, bool evenWhenOff);
    void runClaudePass();
    void wantsAlerts(const QDateTime &now, std::function<void(bool)> then);
    // Deletes the alert records written before `olderThan` (all of them for nothing).
    QFuture<void> deleteAlerts(const std::optional<QDateTime> &olderThan);

    SyncDatabase &m_database;
    Settings &m_settings;

    State m_state = Off {};
    bool m_enabled = false;
    bool m_allowsCommands = false;
    std::optional<QString> m_claudeError;

    bool m_sending = false;
    int m_deletions = 0;
    // Counts turnOn() calls, so that a deletion waiting for writes knows its Off has ended.
    quint64 m_switchOns = 0;
    bool m_sendingClaudes = false;
    std::optional<QList<ClaudeSnapshot>> m_pendingClaudes;
    // Finished when the claude loop ends.
    QList<std::shared_ptr<QPromise<void>>> m_claudeWaiters;
    std::optional<std::pair<bool, QDateTime>> m_alertsWanted;

    // The records of the last send and pass by id, with the snapshot each was built from and its
    // hash:
    // equal snapshots give equal bytes, so an unchanged one is not encoded again.
    template<typename Snapshot> struct Built {
        Snapshot snapshot;
        SyncRecord record;
        QString hash;
    };
    QHash<QUuid, Built<ProjectSnapshot>> m_projectRecords;
    QHash<QString, Built<ClaudeSnapshot>> m_claudeRecords;

    int m_writesInFlight = 0;
    QList<std::function<void()>> m_afterWrites;
};

} // namespace quorvel
