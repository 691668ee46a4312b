/*
 * Sends records of projects, ClaudeSnapshots and alerts to a SyncDatabase and keeps in the
 * settings what was sent, so that later passes can plan against it and a switch-off knows that
 * something is left to delete. The database answers with futures, whose continuations run on this
 * object's thread. Saves and deletions of named records go through write(), which counts those in
 * flight; the deletion of everything waits until that count is zero. The switches can change while
 * an answer is out, so continuations look at them again before they start another write. A project
 * send that meets a running one is dropped, while sendClaudes keeps the latest list waiting.
 */
#include "QuorvelCore/Sync/ICloudSync.h"

#include "QuorvelShared/Foundation/FutureContinuation.h"
#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/ClaudeAlert.h"
#include "QuorvelShared/Sync/ProjectSnapshot.h"
#include "QuorvelShared/Sync/SyncOverview.h"

#include <QSet>

#include <utility>

namespace quorvel {

namespace {

using ICloudSyncDone = std::shared_ptr<QPromise<void>>;

// Shared because QPromise can only be moved, while the callbacks that finish it are copied into
// std::function.
ICloudSyncDone iCloudSyncDone()
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    return done;
}

QFuture<void> iCloudSyncFinished()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

QString iCloudSyncUnavailableText()
{
    return QStringLiteral("The sync folder isn’t available.");
}

// Runs `then` on `context`'s thread with the future's result, or with `whenCancelled` when the
// future ends without one, so that every operation reaches its end.
template<typename T, typename Function>
void iCloudSyncOn(QObject *context, QFuture<T> future, T whenCancelled, Function then)
{
    // A cancelled future would skip `then`; flags such as m_sending and the count of writes would
    // then stay set. onCanceled puts a value in its place, so the callers need only their ordinary
    // failure path.
    continueOn(context, future.onCanceled([whenCancelled] { return whenCancelled; }), std::move(then));
}

SyncResult iCloudSyncCancelledWrite()
{
    return unexpected(SyncError {SyncError::internalError, iCloudSyncUnavailableText(), {}});
}

// True while less than `seconds` have passed from `then` to `now`; a `then` later than `now`
// (a clock set back) is never recent.
bool iCloudSyncWithin(const QDateTime &then, const QDateTime &now, qint64 seconds)
{
    // With `seconds` 60, an elapsed 59,999 ms is recent and 60,000 ms is not.
    const qint64 elapsed = then.msecsTo(now);
    return elapsed >= 0 && elapsed < seconds * 1000;
}

// Keeps the first record of each name.
QList<SyncRecord> iCloudSyncFirstOfEachName(const QList<SyncRecord> &records)
{
    QList<SyncRecord> kept;
    kept.reserve(records.size());
    QSet<QString> names;
    for (const SyncRecord &record : records) {
        if (!names.contains(record.name)) {
            names.insert(record.name);
            kept.append(record);
        }
    }
    return kept;
}

// The records of `snapshots` in their order, taken from `built` where the snapshot is
// unchanged; `built` then holds those of `snapshots` alone, and `hashes` each record's hash
// by name. The first failure is the error.
template<typename Snapshot, typename Key, typename Built, typename Build>
Expected<QList<SyncRecord>, QString> iCloudSyncRecords(
    const QList<Snapshot> &snapshots, QHash<Key, Built> &built, QHash<QString, QString> &hashes, Build build)
{
    QList<SyncRecord> records;
    records.reserve(snapshots.size());
    QHash<Key, Built> next;
    next.reserve(snapshots.size());
    for (const Snapshot &snapshot : snapshots) {
        Built entry;
        const auto known = built.constFind(snapshot.id);
        // The whole snapshot is compared, not just its id, so a changed one is built and hashed
        // again.
        if (known != built.cend() && known->snapshot == snapshot) {
            entry = *known;
        } else {
            Expected<SyncRecord, QString> record = build(snapshot);
            // Returning here leaves `built` as it was, since it is replaced only after the loop
            // has gone through.
            if (!record)
                return unexpected(record.error());
            entry = Built {snapshot, record.value(), SyncPlan::hash(record->payload)};
        }
        records.append(entry.record);
        // The first hash of a name is kept, in step with iCloudSyncFirstOfEachName, so the stored
        // hash belongs to the record that is sent.
        if (!hashes.contains(entry.record.name))
            hashes.insert(entry.record.name, entry.hash);
        if (!next.contains(snapshot.id))
            next.insert(snapshot.id, std::move(entry));
    }
    built = std::move(next);
    return records;
}

} // namespace

// These strings are the names under which values already lie in the settings. Changing one hides
// the stored value: without the sent hashes, for instance, the next send plans as if nothing had
// been sent.
QString ICloudSync::enabledKey()
{
    return QStringLiteral("sendsProjectsToIPhone");
}
QString ICloudSync::commandsKey()
{
    return QStringLiteral("allowsCommandsFromIPhone");
}
QString ICloudSync::lastSentKey()
{
    return QStringLiteral("iPhoneSyncLastSent");
}
QString ICloudSync::sentHashesKey()
{
    return QStringLiteral("iPhoneSyncSentHashes");
}
QString ICloudSync::sentAllowsCommandsKey()
{
    return QStringLiteral("iPhoneSyncSentAllowsCommands2");
}
QString ICloudSync::sentStartsAgentKey()
{
    return QStringLiteral("iPhoneSyncSentStartsAgent");
}
QString ICloudSync::sentClaudesKey()
{
    return QStringLiteral("iPhoneSyncSentClaudes");
}
QString ICloudSync::sentAlertsKey()
{
    return QStringLiteral("iPhoneSyncSentAlerts");
}

// Restores the state of the last session without emitting signals. With sync off it returns early,
// so a stored permission for commands is not even read. A deletion left over from before is not
// started here; send() does that while sync is off.
ICloudSync::ICloudSync(SyncDatabase &database, Settings &settings, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_settings(settings)
{
    m_enabled = m_settings.boolValue(enabledKey(), false);
    if (!m_enabled)
        return;
    m_allowsCommands = m_settings.boolValue(commandsKey(), false);
    const std::optional<QDateTime> lastSent = m_settings.dateValue(lastSentKey());
    if (!lastSent) {
        m_state = Sending {};
        return;
    }
    QMap<QString, QString> sent = m_settings.stringMapValue(sentHashesKey()).value_or(QMap<QString, QString>());
    // The overview's hash lies in the same map but is no project: a map of four names that
    // includes it gives a count of three.
    sent.remove(SyncRecord::overviewName());
    m_state = Sent {*lastSent, sent.size()};
}

ICloudSync::~ICloudSync() = default;

// While sync is off, a trace of something sent means that the deletion has not gone through,
// because deleteAllNow removes these keys only on success. The list here and the one there must
// stay the same; a key missing there would keep this true for good.
bool ICloudSync::deletionPending() const
{
    if (m_enabled)
        return false;
    for (const QString &key : {sentHashesKey(), lastSentKey(), sentClaudesKey(), sentAllowsCommandsKey(),
             sentStartsAgentKey(), sentAlertsKey()}) {
        if (m_settings.contains(key))
            return true;
    }
    return false;
}

void ICloudSync::setState(const State &state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void ICloudSync::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // The answer is taken before and after the change, so commandsAllowedChanged goes out only
    // when it really flips.
    const bool wasAllowed = commandsAllowed();
    m_enabled = enabled;
    emit enabledChanged(enabled);
    if (commandsAllowed() != wasAllowed)
        emit commandsAllowedChanged(commandsAllowed());
}

void ICloudSync::setAllowsCommandsValue(bool allowsCommands)
{
    if (m_allowsCommands == allowsCommands)
        return;
    const bool wasAllowed = commandsAllowed();
    m_allowsCommands = allowsCommands;
    emit allowsCommandsChanged(allowsCommands);
    if (commandsAllowed() != wasAllowed)
        emit commandsAllowedChanged(commandsAllowed());
}

void ICloudSync::setClaudeError(const std::optional<QString> &error)
{
    if (m_claudeError == error)
        return;
    m_claudeError = error;
    emit claudeErrorChanged();
}

// `then` runs before the write is counted as ended, so a write that it starts keeps the count
// above zero. For a save followed by a deletion the count goes 1, 2, 1, 0, and whatever waits in
// whenWritesEnd is not let in between the two.
void ICloudSync::write(QFuture<SyncResult> future, std::function<void(const SyncResult &)> then)
{
    ++m_writesInFlight;
    iCloudSyncOn(this, std::move(future), iCloudSyncCancelledWrite(), [this, then](const SyncResult &result) {
        then(result);
        writeEnded();
    });
}

void ICloudSync::writeEnded()
{
    if (--m_writesInFlight > 0)
        return;
    // The list is taken out first, so a function that calls whenWritesEnd again cannot alter the
    // list being walked.
    const QList<std::function<void()>> after = std::exchange(m_afterWrites, {});
    for (const std::function<void()> &function : after)
        function();
}

// With no write in flight `then` runs at once, before this returns.
void ICloudSync::whenWritesEnd(std::function<void()> then)
{
    if (m_writesInFlight == 0)
        then();
    else
        m_afterWrites.append(std::move(then));
}

// Sends nothing itself; the state reads Sending until a later send() settles it.
void ICloudSync::turnOn()
{
    // Ends the Off: a deletion still waiting for its writes belongs to it and is dropped.
    ++m_switchOns;
    m_settings.setBool(enabledKey(), true);
    setEnabled(true);
    setState(Sending {});
}

// Both switches go off before the deletion is asked for, so continuations still out see it and
// start no further write. The state shows Off at once and turns to Failed if the deletion does not
// succeed.
QFuture<void> ICloudSync::turnOff()
{
    m_settings.setBool(enabledKey(), false);
    m_settings.setBool(commandsKey(), false);
    setEnabled(false);
    setAllowsCommandsValue(false);
    setState(Off {});
    return deleteAllNow();
}

QFuture<void> ICloudSync::retryPendingDeletion()
{
    // The count of deletions keeps repeated calls from stacking a second one on a deletion that
    // still waits or runs.
    if (!deletionPending() || m_deletions > 0)
        return iCloudSyncFinished();
    return deleteAllNow();
}

// Remembers which switch-on it belongs to by the value of m_switchOns. Say the first Off captures
// 1, a switch-on makes it 2 and a second Off captures 2: the first deletion finds 2 instead of 1
// and drops out, and only the second deletes. Testing m_enabled alone would let both through.
QFuture<void> ICloudSync::deleteAllNow()
{
    ICloudSyncDone done = iCloudSyncDone();
    ++m_deletions;
    // A write that lands after the zone was deleted would make it again, with records that
    // nothing deletes; the store's own order is not relied on for that.
    whenWritesEnd([this, done, switchOns = m_switchOns] {
        // Sync went on again meanwhile: what those writes left is what was sent, and the
        // send that follows builds on it.
        if (switchOns != m_switchOns) {
            // Every way out lowers the count; otherwise retryPendingDeletion would hold back for
            // good.
            --m_deletions;
            // Commands went off with that Off: their records go as switching them off removes them.
            if (m_allowsCommands)
                done->finish();
            else
                continueOn(this, deleteCommandRecords(), [done] { done->finish(); });
            return;
        }
        iCloudSyncOn(this, m_database.deleteAll(), iCloudSyncCancelledWrite(), [this, done](const SyncResult &result) {
            --m_deletions;
            if (result) {
                // Removing the keys is what ends deletionPending. After a failure they stay, so
                // the next send() while sync is off tries again.
                for (const QString &key : {sentHashesKey(), lastSentKey(), sentClaudesKey(), sentAllowsCommandsKey(),
                         sentStartsAgentKey(), sentAlertsKey()})
                    m_settings.remove(key);
                // A failed switch-off shown before is over once the deletion went through.
                if (!m_enabled)
                    setState(Off {});
            } else if (!m_enabled) {
                setState(Failed {turnOffFailureText(result.error())});
            }
            done->finish();
        });
    });
    return done->future();
}

// Allowing commands while sync is off is stored as false. That case also reaches
// deleteCommandRecords, which then ends without a write, as both of its steps return early while
// sync is off.
QFuture<void> ICloudSync::setAllowsCommands(bool on)
{
    const bool value = on && m_enabled;
    m_settings.setBool(commandsKey(), value);
    setAllowsCommandsValue(value);
    if (value)
        return iCloudSyncFinished();
    return deleteCommandRecords();
}

// Sends an empty list, so the pass has no record to save and plans only against what was sent. The
// flag `true` gets it past the check of m_allowsCommands, which is already false by now. The
// alerts follow once that pass has ended.
QFuture<void> ICloudSync::deleteCommandRecords()
{
    ICloudSyncDone done = iCloudSyncDone();
    continueOn(this, sendClaudes({}, true),
        [this, done] { continueOn(this, deleteAlerts(std::nullopt), [done] { done->finish(); }); });
    return done->future();
}

// Asks whether the store is available, builds the records, plans against the stored hashes, saves,
// deletes what is gone and only then notes what was sent. One send runs at a time: a call during
// another returns a finished future and its snapshots are not kept. While sync is off the call
// serves to retry a deletion that is still pending.
QFuture<void> ICloudSync::send(const QList<ProjectSnapshot> &snapshots, const QList<ProjectStatus> &todayStatuses,
    bool allowsCommands, CodingAgent startsAgent, const QDateTime &now)
{
    if (!m_enabled)
        return retryPendingDeletion();
    if (m_sending)
        return iCloudSyncFinished();
    m_sending = true;
    ICloudSyncDone done = iCloudSyncDone();
    // Ends the send; the state changes only while sync is on (switching off shows its own).
    auto stop = [this, done](const std::optional<State> &state) {
        if (state && m_enabled)
            setState(*state);
        // Every path below has to end in stop(). One that did not would leave m_sending set, and
        // all later sends would return at once.
        m_sending = false;
        done->finish();
    };
    iCloudSyncOn(this, m_database.unavailableReason(), std::optional<QString>(iCloudSyncUnavailableText()),
        [=, this](const std::optional<QString> &reason) {
            if (reason) {
                stop(Unavailable {*reason});
                return;
            }
            // Sync may have gone off while the question was out. A write started now could land
            // after the deletion, which waits only for writes already counted.
            if (!m_enabled) {
                stop(std::nullopt);
                return;
            }
            const QMap<QString, QString> sent
                = m_settings.stringMapValue(sentHashesKey()).value_or(QMap<QString, QString>());
            QHash<QString, QString> hashes;
            const Expected<QList<SyncRecord>, QString> built
                = iCloudSyncRecords(snapshots, m_projectRecords, hashes, &SyncRecord::project);
            if (!built) {
                stop(Failed {built.error()});
                return;
            }
            // Two projects of one id would make every send write and count twice.
            const QList<SyncRecord> records = iCloudSyncFirstOfEachName(built.value());
            const qint64 projectCount = records.size();
            const SyncPlan plan = SyncPlan::make(records, sent);

            const std::optional<QDateTime> lastSent = m_settings.dateValue(lastSentKey());
            const bool settingsUnchanged = m_settings.boolValue(sentAllowsCommandsKey()) == allowsCommands
                && m_settings.stringValue(sentStartsAgentKey()) == startsAgent.program();
            // Skips only when there is nothing to save or delete, both settings are as last sent
            // and the last send is recent. Once skipSeconds have passed, the overview goes out
            // again even with no project changed. todayStatuses is not compared, so a change in it
            // alone waits for that moment.
            if (plan.isEmpty() && settingsUnchanged && lastSent && iCloudSyncWithin(*lastSent, now, skipSeconds)) {
                stop(Sent {*lastSent, projectCount});
                return;
            }

            const Expected<SyncRecord, QString> overview = SyncRecord::overview(SyncOverview(
                now, todayStatuses, projectCount, allowsCommands, allowsCommands, allowsCommands, startsAgent));
            if (!overview) {
                stop(Failed {overview.error()});
                return;
            }
            // Shown only from here on, so a skipped send does not flicker through Sending.
            setState(Sending {});
            hashes.insert(overview->name, SyncPlan::hash(overview->payload));
            // The overview is not part of the plan; it carries the time of this send and is saved
            // each time.
            QList<SyncRecord> saving {overview.value()};
            saving.append(plan.save);

            // What was written; stored even when sync went off meanwhile, so that a failed
            // switch-off knows what it left behind.
            auto record = [=, this] {
                // Runs only after both the save and the deletion succeeded. After a failure the
                // old map stays, so the next send plans against it and covers the same changes
                // again.
                QMap<QString, QString> newSent = sent;
                for (const QString &name : plan.deleteNames)
                    newSent.remove(name);
                for (const SyncRecord &saved : std::as_const(saving))
                    newSent.insert(saved.name, hashes.value(saved.name));
                m_settings.setStringMap(sentHashesKey(), newSent);
                m_settings.setDate(lastSentKey(), now);
                m_settings.setBool(sentAllowsCommandsKey(), allowsCommands);
                m_settings.setString(sentStartsAgentKey(), startsAgent.program());
                stop(Sent {now, projectCount});
            };
            write(m_database.save(saving), [=, this](const SyncResult &saved) {
                if (!saved) {
                    stop(Failed {describe(saved.error())});
                    return;
                }
                if (plan.deleteNames.isEmpty()) {
                    record();
                    return;
                }
                if (!m_enabled) {
                    // No write starts once sync is off; the switch-off deletes the rest.
                    stop(std::nullopt);
                    return;
                }
                write(m_database.deleteRecords(plan.deleteNames), [=](const SyncResult &deleted) {
                    if (!deleted)
                        stop(Failed {describe(deleted.error())});
                    else
                        record();
                });
            });
        });
    return done->future();
}

QFuture<void> ICloudSync::sendClaudes(const QList<ClaudeSnapshot> &snapshots)
{
    return sendClaudes(snapshots, false);
}

// Keeps just the latest list. If A is being sent while B and then C arrive, C replaces B, which is
// not sent, and the futures of all three calls finish together once C's pass has ended.
QFuture<void> ICloudSync::sendClaudes(const QList<ClaudeSnapshot> &snapshots, bool evenWhenOff)
{
    if (!m_enabled || (!evenWhenOff && !m_allowsCommands))
        return iCloudSyncFinished();
    m_pendingClaudes = snapshots;
    ICloudSyncDone done = iCloudSyncDone();
    // Added before the pass starts, because a pass with nothing to write ends, and finishes its
    // waiters, before runClaudePass returns.
    m_claudeWaiters.append(done);
    if (!m_sendingClaudes) {
        m_sendingClaudes = true;
        runClaudePass();
    }
    return done->future();
}

// Works as a loop: each pass takes the waiting list, and however it ends it calls this again,
// until no list waits or sync is off. Only then do the waiters finish, after failures too, so
// their futures say that the work has ended and not that it succeeded.
void ICloudSync::runClaudePass()
{
    // A list still waiting when sync went off stays where it is.
    if (!m_pendingClaudes || !m_enabled) {
        m_sendingClaudes = false;
        // The flag is cleared and the waiters are taken out first, so a sendClaudes call made from
        // a waiter's continuation starts a fresh pass.
        const QList<ICloudSyncDone> waiters = std::exchange(m_claudeWaiters, {});
        for (const ICloudSyncDone &waiter : waiters)
            waiter->finish();
        return;
    }
    // Empties the slot, so a list that arrives during the writes below counts as a new one.
    const QList<ClaudeSnapshot> snapshots = *std::exchange(m_pendingClaudes, std::nullopt);
    const QMap<QString, QString> sent = m_settings.stringMapValue(sentClaudesKey()).value_or(QMap<QString, QString>());
    QHash<QString, QString> hashes;
    const Expected<QList<SyncRecord>, QString> records
        = iCloudSyncRecords(snapshots, m_claudeRecords, hashes, &SyncRecord::claude);
    if (!records) {
        // The list that could not be built is given up, but one that came in meanwhile still gets
        // its turn.
        setClaudeError(records.error());
        runClaudePass();
        return;
    }
    const SyncPlan plan = SyncPlan::make(iCloudSyncFirstOfEachName(records.value()), sent);

    // Does not retry by itself. The stored hashes stay as they were, so the next list is planned
    // against the last pass that succeeded.
    auto failed = [this](const SyncError &error) {
        setClaudeError(describe(error));
        runClaudePass();
    };
    // The end of a successful pass, also reached when there was nothing to delete. `sent` is still
    // current here because only one pass runs at a time.
    auto deleteEnded = [this, plan, sent, hashes] {
        if (m_enabled) {
            QMap<QString, QString> newSent = sent;
            for (const QString &name : plan.deleteNames)
                newSent.remove(name);
            for (const SyncRecord &saved : plan.save)
                newSent.insert(saved.name, hashes.value(saved.name));
            m_settings.setStringMap(sentClaudesKey(), newSent);
            setClaudeError(std::nullopt);
        }
        runClaudePass();
    };
    auto saveEnded = [this, plan, failed, deleteEnded] {
        if (plan.deleteNames.isEmpty()) {
            deleteEnded();
            return;
        }
        // No deletion starts once sync is off; the call lets the waiters finish.
        if (!m_enabled) {
            runClaudePass();
            return;
        }
        write(m_database.deleteRecords(plan.deleteNames), [failed, deleteEnded](const SyncResult &result) {
            if (result)
                deleteEnded();
            else
                failed(result.error());
        });
    };
    // With nothing to save, the step after the save is taken directly, which keeps the order of
    // saving before deleting.
    if (plan.save.isEmpty()) {
        saveEnded();
        return;
    }
    write(m_database.save(plan.save), [failed, saveEnded](const SyncResult &result) {
        if (result)
            saveEnded();
        else
            failed(result.error());
    });
}

// Asks whether alerts are wanted, saves the record, notes its name and time, and then clears out
// old alerts. Alerts are not queued, so several calls may overlap. The future finishes after the
// clean-up, and also when the alert was not wanted or could not be saved.
QFuture<void> ICloudSync::sendAlert(const ClaudeAlert &alert, const QDateTime &now)
{
    if (!commandsAllowed())
        return iCloudSyncFinished();
    ICloudSyncDone done = iCloudSyncDone();
    wantsAlerts(now, [this, alert, now, done](bool wanted) {
        if (!wanted) {
            done->finish();
            return;
        }
        auto cleanUp = [this, now, done] {
            continueOn(this, deleteAlerts(now.addSecs(-alertLifetimeSeconds)), [done] { done->finish(); });
        };
        const Expected<SyncRecord, QString> record = SyncRecord::alert(alert);
        // Commands may have gone off while the question was out; then nothing is saved.
        if (!record || !commandsAllowed()) {
            cleanUp();
            return;
        }
        const QString name = record->name;
        write(m_database.save({record.value()}), [this, name, now, cleanUp](const SyncResult &saved) {
            if (saved && m_enabled) {
                // Read only now, after the save, because another alert may have added its name
                // while this one was being written.
                QMap<QString, QDateTime> alerts
                    = m_settings.dateMapValue(sentAlertsKey()).value_or(QMap<QString, QDateTime>());
                alerts.insert(name, now);
                m_settings.setDateMap(sentAlertsKey(), alerts);
                // Switching commands off deleted the alerts it knew of before this one landed.
                if (!commandsAllowed())
                    deleteAlerts(std::nullopt);
            }
            cleanUp();
        });
    });
    return done->future();
}

// `then` may run before this returns, when a recent yes is reused. A failed or cancelled question
// counts as a no and leaves the remembered answer as it was.
void ICloudSync::wantsAlerts(const QDateTime &now, std::function<void(bool)> then)
{
    // Only a yes is reused: after a no, the next alert asks again, so alerts go out as soon
    // as they are wanted.
    if (m_alertsWanted && m_alertsWanted->first && iCloudSyncWithin(m_alertsWanted->second, now, alertsWantedSeconds)) {
        then(true);
        return;
    }
    const Expected<bool, SyncError> cancelled = unexpected(SyncError {SyncError::internalError, {}, {}});
    iCloudSyncOn(
        this, m_database.iPhoneWantsAlerts(), cancelled, [this, now, then](const Expected<bool, SyncError> &answer) {
            if (!answer) {
                then(false);
                return;
            }
            m_alertsWanted = std::pair(answer.value(), now);
            then(answer.value());
        });
}

// Works from the names noted in the settings and does not ask the store for its alerts. Without a
// limit all noted alerts go; with one, an alert dated exactly at the limit stays.
QFuture<void> ICloudSync::deleteAlerts(const std::optional<QDateTime> &olderThan)
{
    if (!m_enabled)
        return iCloudSyncFinished();
    const QMap<QString, QDateTime> alerts
        = m_settings.dateMapValue(sentAlertsKey()).value_or(QMap<QString, QDateTime>());
    QStringList names;
    for (auto it = alerts.cbegin(); it != alerts.cend(); ++it) {
        if (!olderThan || it.value() < *olderThan)
            names.append(it.key());
    }
    if (names.isEmpty())
        return iCloudSyncFinished();
    ICloudSyncDone done = iCloudSyncDone();
    write(m_database.deleteRecords(names), [this, names, done](const SyncResult &result) {
        // On failure the names stay, for the next clean-up. The map may have grown meanwhile.
        if (result && m_enabled) {
            QMap<QString, QDateTime> now
                = m_settings.dateMapValue(sentAlertsKey()).value_or(QMap<QString, QDateTime>());
            for (const QString &name : names)
                now.remove(name);
            m_settings.setDateMap(sentAlertsKey(), now);
        }
        done->finish();
    });
    return done->future();
}

// Codes with a wording of their own come first, then the error's description, and the bare code
// number only when that is empty.
QString ICloudSync::describe(const SyncError &error)
{
    switch (error.code) {
    case SyncError::zoneBusy:
        return QStringLiteral("The sync folder is busy. Quorvel will try again.");
    case SyncError::quotaExceeded:
        return QStringLiteral("The disk that holds the sync folder is full.");
    case SyncError::notAuthenticated:
        return QStringLiteral("Unlock your keyring, then try again.");
    case SyncError::limitExceeded:
        return QStringLiteral("A record is too large for the sync folder.");
    default:
        break;
    }
    if (!error.description.isEmpty())
        return error.description;
    return QStringLiteral("The sync folder failed (sync error %1).").arg(error.code);
}

// Turning sync on and off again leads back to deleteAllNow through turnOff, hence the advice.
QString ICloudSync::turnOffFailureText(const SyncError &error)
{
    return QStringLiteral("Couldn’t remove your projects from the sync folder: ") + describe(error)
        + QStringLiteral(" Turn it on and off again to retry.");
}

} // namespace quorvel
