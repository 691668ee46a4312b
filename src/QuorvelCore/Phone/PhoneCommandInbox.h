#pragma once

#include "QuorvelCore/Sync/LocalCloudDatabase.h"
#include "QuorvelCore/Sync/SyncRecord.h"
#include "QuorvelShared/Sync/PhoneCommand.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class Settings;

// Takes the commands that arrive as Command records in the sync folder's zone, hands each
// new one once to a handler, then deletes the records.
//
// A fetch reads the zone's changes since a change token kept in memory only (none after
// construction and after every stop, so the first read after a start reads the whole zone
// again). The receiving step sorts the Command records, skips every command whose id was
// handed over in the last four days (the handled list, "iPhoneCommandsHandled" in the
// settings), awaits the handler for each remaining command in the order of their creation
// times, and deletes every Command record of the batch, the ones it skipped or could not
// read included. A command is marked handled, and the settings flushed, before its handler
// runs, so a command that two reads deliver, or whose handling a quit cut short, is handed
// over once. The inbox judges nothing of a command's content.
//
// Lives on the GUI thread, like the settings it is given; the database's answers continue
// here. The database and the settings must outlive the inbox; nothing is delivered or
// written once the inbox is gone.
class PhoneCommandInbox : public QObject {
public:
    // Awaited for each new command; whatever it does with the command (refusing it
    // included) counts as handled. A cancelled future counts as done.
    using Handler = std::function<QFuture<void>(const PhoneCommand &command)>;
    // Whether a Command record of this name is for this inbox.
    using RecordNameFilter = std::function<bool(const QString &recordName)>;

    // The settings key of the handled list: lower-case command id → when it was handed over.
    static QString handledKey();
    // How long a handled id is remembered: four days.
    static constexpr qint64 handledSeconds = 345600;

    // What the receiving step does with a batch: the commands to hand over, in the order
    // of their creation times, and the names of the records to delete.
    struct Sorted {
        QList<PhoneCommand> commands;
        QStringList namesToDelete;
        friend bool operator==(const Sorted &, const Sorted &) = default;
    };

    // `stateFile` is where a platform sync engine would keep its state; there is none here,
    // so the inbox never reads or writes it. It is kept for the owner, which removes it when
    // commands are switched off.
    PhoneCommandInbox(LocalCloudDatabase &database, Settings &settings, std::optional<QString> stateFile,
        Handler handler, QObject *parent = nullptr);
    ~PhoneCommandInbox() override;

    // Only the Command records whose names pass `filter` are handed over and deleted; the
    // others stay in the zone for their own reader. No filter (the default) takes them all.
    void setRecordNameFilter(RecordNameFilter filter);

    // How many records one request of a read asks the store for (400 unless set).
    void setPageSize(int pageSize);

    std::optional<QString> stateFile() const { return m_stateFile; }

    // Starting an inbox that runs does nothing.
    void start();
    // Forgets the change token; a read under way delivers nothing. Waits for nothing and
    // touches neither the handled list nor the state file.
    void stop();
    bool isStarted() const { return m_started; }

    // Reads the zone's changes since the token and receives them. Does nothing while
    // stopped. Reads run one at a time: a fetch during a read is answered by one more read
    // after it, which every later fetch until then shares. An expired token fails with
    // changeTokenExpired, and the next read starts from the beginning; a missing zone ends
    // quietly; any failure drops what the read gathered and keeps the earlier token.
    QFuture<SyncResult> fetchChanges();

    // The receiving step for one batch; `now` dates the handled list. Finishes once the
    // last handler has finished and the delete has been answered (its failure is ignored).
    QFuture<void> receive(const QList<SyncRecord> &records, const QDateTime &now);

    // Commands come only from Command records whose payload decodes and whose name is the
    // one its command's id gives; every Command record's name is to be deleted all the
    // same. Records of other types are left out entirely. Commands with equal creation
    // times keep the records' order.
    static Sorted sort(const QList<SyncRecord> &records);
    // A stored record as the receiving step takes it: only from the shared zone, and only
    // when its payload opened with the store's key. Anything else is no record to act on
    // (and is never deleted).
    static std::optional<SyncRecord> syncRecord(const SyncStoredRecord &record, const QString &zone);

private:
    struct Read;
    struct Receiving;

    QFuture<SyncResult> startRead();
    void readPage(const std::shared_ptr<Read> &read);
    void endRead(const std::shared_ptr<Read> &read, const SyncResult &result);
    void handleNext(const std::shared_ptr<Receiving> &receiving);
    void finishReceiving(const std::shared_ptr<Receiving> &receiving);
    // Runs `next` here once `future` has finished, whatever its outcome.
    template<typename T> void whenFinished(const QFuture<T> &future, std::function<void()> next);

    LocalCloudDatabase &m_database;
    Settings &m_settings;
    std::optional<QString> m_stateFile;
    Handler m_handler;
    RecordNameFilter m_filter;
    int m_pageSize = 400;

    bool m_started = false;
    // Counts stops, so that a read begun before one never delivers or keeps its token.
    quint64 m_session = 0;
    // Where the next read starts; empty reads the whole zone.
    QByteArray m_zoneToken;
    bool m_readingZone = false;
    // The fetch that waits for the running read to end, shared by every fetch until then.
    std::optional<QPromise<SyncResult>> m_queuedFetch;
};

} // namespace quorvel
