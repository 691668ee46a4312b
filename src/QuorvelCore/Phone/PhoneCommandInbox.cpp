/*
 * Reads commands from a sync zone, hands them one at a time to a handler and then deletes their
 * records. fetchChanges() lets one read run at a time; readPage() gathers the pages, receive()
 * sorts the batch, handleNext() works through it, finishReceiving() deletes the records, and
 * endRead() answers the caller and starts a waiting read. Each step is chained to the last by a
 * future watcher, and the progress lives in a shared Read or Receiving object. start() must come
 * before a fetch has any effect, and stop() makes a read under way out of date by raising the
 * session number.
 */
#include "QuorvelCore/Phone/PhoneCommandInbox.h"

#include "QuorvelShared/Foundation/Settings.h"
#include "QuorvelShared/Sync/SyncSchema.h"

#include <QFutureWatcher>
#include <QMap>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <iterator>

namespace quorvel {

// One zone read: the pages gathered so far and where the next one starts.
struct PhoneCommandInbox::Read {
    // The value of m_session when the read began; a difference later means stop() was called in
    // between.
    quint64 session = 0;
    // A working copy that moves on page by page. m_zoneToken takes it over only after the last
    // page, so a read that fails midway is repeated from the old position.
    QByteArray token;
    QList<SyncRecord> records;
    QPromise<SyncResult> promise;
};

// One receiving step, handing its commands over one after another.
struct PhoneCommandInbox::Receiving {
    Sorted sorted;
    QDateTime now;
    qsizetype next = 0;
    QPromise<void> promise;
};

QString PhoneCommandInbox::handledKey()
{
    return QStringLiteral("iPhoneCommandsHandled");
}

// The database and the settings are held by reference and must outlive the inbox.
PhoneCommandInbox::PhoneCommandInbox(LocalCloudDatabase &database, Settings &settings, std::optional<QString> stateFile,
    Handler handler, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_settings(settings)
    , m_stateFile(std::move(stateFile))
    , m_handler(std::move(handler))
{
}

PhoneCommandInbox::~PhoneCommandInbox() = default;

void PhoneCommandInbox::setRecordNameFilter(RecordNameFilter filter)
{
    m_filter = std::move(filter);
}

void PhoneCommandInbox::setPageSize(int pageSize)
{
    // Zero and negative sizes become 1.
    m_pageSize = std::max(pageSize, 1);
}

void PhoneCommandInbox::start()
{
    // Does not read anything by itself; it only allows fetchChanges() to do so.
    m_started = true;
}

void PhoneCommandInbox::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // A running read is not cancelled. It notices the new number when its last page arrives and
    // drops its records, even if start() has been called again by then.
    ++m_session;
    // The next session reads the zone from its beginning, which brings back records that were
    // dropped.
    m_zoneToken.clear();
}

template<typename T> void PhoneCommandInbox::whenFinished(const QFuture<T> &future, std::function<void()> next)
{
    // A child of the inbox: once the inbox is gone, nothing follows.
    auto *watcher = new QFutureWatcher<T>(this);
    // Connected before setFuture(), so that the end of a future that has already finished is not
    // missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, next = std::move(next)] {
        watcher->deleteLater();
        next();
    });
    watcher->setFuture(future);
}

QFuture<SyncResult> PhoneCommandInbox::fetchChanges()
{
    if (!m_started)
        return QtFuture::makeReadyFuture(SyncResult());
    if (m_readingZone) {
        // Calls made during a read share one queued promise: three of them lead to one further
        // read, not three. They cannot join the running read, which may already be past the place
        // where a new record appears.
        if (!m_queuedFetch) {
            m_queuedFetch.emplace();
            m_queuedFetch->start();
        }
        return m_queuedFetch->future();
    }
    return startRead();
}

QFuture<SyncResult> PhoneCommandInbox::startRead()
{
    // Stays set until endRead(), so each way out of readPage() has to lead there, or later fetches
    // would wait in the queue for good.
    m_readingZone = true;
    auto read = std::make_shared<Read>();
    read->session = m_session;
    read->token = m_zoneToken;
    read->promise.start();
    QFuture<SyncResult> future = read->promise.future();
    readPage(read);
    return future;
}

void PhoneCommandInbox::readPage(const std::shared_ptr<Read> &read)
{
    QFuture<Expected<SyncZoneChanges, SyncError>> page = m_database.zoneChanges(read->token, m_pageSize);
    whenFinished(page, [this, read, page] {
        // Asking such a future for its result would be invalid, so this case is answered first.
        if (page.isCanceled() || page.resultCount() == 0) {
            endRead(read,
                unexpected(SyncError {
                    SyncError::internalError, QStringLiteral("The sync folder isn’t available."), QString()}));
            return;
        }
        const Expected<SyncZoneChanges, SyncError> changes = page.result();
        if (!changes) {
            const SyncError &error = changes.error();
            // Only a read of this session may change the token.
            if (error.code == SyncError::changeTokenExpired && read->session == m_session)
                m_zoneToken.clear();
            // A zone that does not exist yet counts as having no commands, not as an error.
            if (error.code == SyncError::zoneNotFound)
                endRead(read, SyncResult());
            else
                endRead(read, unexpected(error));
            return;
        }
        for (const SyncStoredRecord &stored : changes->records) {
            if (std::optional<SyncRecord> record = syncRecord(stored, SyncSchema::zoneName()))
                read->records.append(std::move(*record));
        }
        // Must be set before the next readPage(), which would otherwise ask for the same page
        // again.
        read->token = changes->token;
        if (changes->moreComing) {
            readPage(read);
            return;
        }
        if (!m_started || read->session != m_session) {
            endRead(read, SyncResult());
            return;
        }
        m_zoneToken = read->token;
        const QFuture<void> received = receive(read->records, QDateTime::currentDateTimeUtc());
        read->records.clear();
        // The read counts as running until its commands are handled and the delete has ended, so
        // two batches do not overlap.
        whenFinished(received, [this, read] { endRead(read, SyncResult()); });
    });
}

void PhoneCommandInbox::endRead(const std::shared_ptr<Read> &read, const SyncResult &result)
{
    m_readingZone = false;
    // The queued read starts before this one's fetch hears its end, so that a fetch made
    // after that end is answered by a read begun after it.
    if (m_queuedFetch) {
        // Held by a shared pointer because std::function needs a copyable callable and a QPromise
        // can only be moved.
        auto queued = std::make_shared<QPromise<SyncResult>>(std::move(*m_queuedFetch));
        // Emptied before startRead(), so that fetches made from here on can queue behind the new
        // read.
        m_queuedFetch.reset();
        if (m_started) {
            const QFuture<SyncResult> next = startRead();
            whenFinished(next, [queued, next] {
                queued->addResult(next.isCanceled() || next.resultCount() == 0 ? SyncResult() : next.result());
                queued->finish();
            });
        } else {
            queued->addResult(SyncResult());
            queued->finish();
        }
    }
    read->promise.addResult(result);
    read->promise.finish();
}

QFuture<void> PhoneCommandInbox::receive(const QList<SyncRecord> &records, const QDateTime &now)
{
    QList<SyncRecord> mine;
    for (const SyncRecord &record : records) {
        // A command the filter refuses is neither handled nor deleted. Records of other types
        // pass, but sort() leaves them out.
        if (!m_filter || record.type != SyncSchema::commandType() || m_filter(record.name))
            mine.append(record);
    }
    auto receiving = std::make_shared<Receiving>();
    receiving->sorted = sort(mine);
    receiving->now = now;
    receiving->promise.start();
    QFuture<void> future = receiving->promise.future();
    // A batch without a Command record calls no handler and deletes nothing.
    if (receiving->sorted.namesToDelete.isEmpty())
        receiving->promise.finish();
    else
        handleNext(receiving);
    return future;
}

void PhoneCommandInbox::handleNext(const std::shared_ptr<Receiving> &receiving)
{
    const QList<PhoneCommand> &commands = receiving->sorted.commands;
    const QDateTime oldest = receiving->now.addSecs(-handledSeconds);
    while (receiving->next < commands.size()) {
        // The index moves on before the handler runs, so the call that follows its end continues
        // with the next command.
        const PhoneCommand &command = commands[receiving->next++];
        // Read, test and write with no wait in between, and flushed before the handler
        // runs: another read of the same command, or a quit during its handling, must
        // never hand it over again.
        QMap<QString, QDateTime> handled = m_settings.dateMapValue(handledKey()).value_or(QMap<QString, QDateTime>());
        // Entries as old as the limit or older are removed, which keeps the stored map from
        // growing without end.
        for (auto entry = handled.begin(); entry != handled.end();)
            entry = entry.value() <= oldest ? handled.erase(entry) : std::next(entry);
        const QString key = command.id.toString(QUuid::WithoutBraces).toLower();
        if (handled.contains(key))
            continue;
        handled.insert(key, receiving->now);
        m_settings.setDateMap(handledKey(), handled);
        m_settings.sync();
        // Without a handler the command is still marked as handled and its record deleted with the
        // batch.
        if (!m_handler)
            continue;
        // The handler may delete the inbox. After that no member may be touched, and the guard is
        // how this is noticed.
        const QPointer<PhoneCommandInbox> self(this);
        const QFuture<void> handling = m_handler(command);
        if (!self)
            return;
        // The loop is left here and taken up again by this call, so a command starts only after
        // the one before it has finished.
        whenFinished(handling, [this, receiving] { handleNext(receiving); });
        return;
    }
    finishReceiving(receiving);
}

void PhoneCommandInbox::finishReceiving(const std::shared_ptr<Receiving> &receiving)
{
    // A failed delete leaves the records in the zone: the next full read delivers them
    // again, the handled list keeps them from the handler, and they are deleted then.
    whenFinished(
        m_database.deleteRecords(receiving->sorted.namesToDelete), [receiving] { receiving->promise.finish(); });
}

PhoneCommandInbox::Sorted PhoneCommandInbox::sort(const QList<SyncRecord> &records)
{
    Sorted sorted;
    for (const SyncRecord &record : records) {
        if (record.type != SyncSchema::commandType())
            continue;
        // Noted before decoding, so that a command that cannot be decoded is deleted as well
        // instead of returning with each full read.
        sorted.namesToDelete.append(record.name);
        if (std::optional<PhoneCommand> command = SyncSchema::decodeNamed<PhoneCommand>(record.name, record.payload))
            sorted.commands.append(std::move(*command));
    }
    // Oldest first; commands with the same time keep the order in which they arrived.
    std::stable_sort(sorted.commands.begin(), sorted.commands.end(),
        [](const PhoneCommand &a, const PhoneCommand &b) { return a.createdAt < b.createdAt; });
    return sorted;
}

std::optional<SyncRecord> PhoneCommandInbox::syncRecord(const SyncStoredRecord &record, const QString &zone)
{
    // A record without a payload has nothing to decode and is passed over.
    if (zone != SyncSchema::zoneName() || !record.payload)
        return std::nullopt;
    return SyncRecord {record.name, record.type, *record.payload};
}

} // namespace quorvel
