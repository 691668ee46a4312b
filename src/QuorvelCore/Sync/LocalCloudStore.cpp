/*
 * Keeps sync records, deletions and alert subscriptions in one SQLite file inside a private
 * folder, with record payloads encrypted under a key held in the user's keyring. Methods that
 * touch the store begin with open(), which connects or checks again that folder and file are
 * private, then work inside a Transaction through Statement objects. A single sequence number in
 * the meta table orders record and zone writes; change tokens carry it, so changes() can return
 * what came after a token. Record and zone writers finish through commitWrite(), which stores the
 * new sequence, commits, folds the log and rewrites the change feed file. The key is loaded lazily
 * by checkKey(), which compares its fingerprint with the one stored beside the records and must
 * succeed before seal() runs.
 */
#include "QuorvelCore/Sync/LocalCloudStore.h"

#include "QuorvelCore/GitHub/KeychainCredentialStore.h"
#include "QuorvelShared/Foundation/NumberText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QUuid>
#include <QtEndian>

#include <sodium.h>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Whether SQLite, or a step that failed with its error, said the file is locked by another.
bool localCloudIsBusy(int result)
{
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY. Without the mask the extended variants would pass for
    // other failures.
    return (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED;
}
// This overload lets the retry loop in open() treat a raw SQLite code and a finished SyncResult
// alike. It relies on sqliteError() turning both busy and locked into zoneBusy.
bool localCloudIsBusy(const SyncResult &result)
{
    return !result && result.error().code == SyncError::zoneBusy;
}

// The newest layout of records.sqlite this program reads and writes.
constexpr qint64 localCloudSchemaVersion = 1;
// Deletions are remembered this long; a change token older than the oldest one dropped
// has expired.
constexpr qint64 localCloudTombstoneLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
constexpr qsizetype localCloudKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr qsizetype localCloudNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype localCloudTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// A change token is the store's 16-byte UUID followed by an 8-byte sequence, 24 bytes in all;
// changes() refuses a token of another length.
constexpr qsizetype localCloudTokenSize = 16 + 8;
// Hashed in front of the key, so the fingerprint differs from a plain hash of the same key made
// for another purpose. Changing this text changes every fingerprint, and existing stores would
// then report a wrong key.
constexpr char localCloudFingerprintContext[] = "Quorvel sync folder key fingerprint v1";

QString localCloudNotPrivateText()
{
    return LocalCloudDatabase::notPrivateText();
}

QString localCloudKeyringText()
{
    return QStringLiteral("Your keyring is locked or unavailable. Quorvel will try again.");
}

QString localCloudWrongKeyText()
{
    return QStringLiteral("The key in your keyring doesn’t open the sync folder. Turn it off and on again to start "
                          "over.");
}

QString localCloudUnreadableText()
{
    return QStringLiteral("The sync folder isn’t available.");
}

// The third member stays empty here; saveBatch() fills it with a record name when one record is at
// fault.
SyncError localCloudError(int code, const QString &description)
{
    return SyncError {code, description, {}};
}

SyncError localCloudZoneMissing()
{
    return localCloudError(SyncError::zoneNotFound, QStringLiteral("The sync zone doesn’t exist."));
}

SyncError localCloudDiskFull()
{
    return localCloudError(SyncError::quotaExceeded, QStringLiteral("The disk that holds the sync folder is full."));
}

// The user's own item that nobody else may read or write, seen without following a link.
bool localCloudIsPrivate(const struct stat &info, bool directory)
{
    // The caller's info must come from lstat(): a link then shows up as a link and matches neither
    // kind. The mask 077 covers all group and other bits, so mode 0600 passes while 0640 leaves
    // 040 and fails.
    const bool kindMatches = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    return kindMatches && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Builds the data that is authenticated along with a payload but not encrypted. It ties a sealed
// payload to its zone, type and name, so a payload copied into another row doesn't open there. The
// zero bytes keep the parts apart: "ab" with "c" gives other bytes than "a" with "bc". Changing
// the order or the separators makes existing payloads unreadable.
QByteArray localCloudAssociatedData(const QString &zone, const QString &type, const QString &name)
{
    QByteArray data = zone.toUtf8();
    data.append('\0');
    data.append(type.toUtf8());
    data.append('\0');
    data.append(name.toUtf8());
    return data;
}

// Big-endian order makes the token independent of the machine: sequence 258 ends in the bytes 01
// 02. changes() takes it apart with the matching qFromBigEndian at offset 16.
QByteArray localCloudToken(const QUuid &storeID, qint64 sequence)
{
    QByteArray token = storeID.toRfc4122();
    char number[8];
    qToBigEndian(quint64(sequence), number);
    token.append(number, sizeof number);
    return token;
}

QDateTime localCloudDate(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

} // namespace

// Owns one prepared statement. A failure to prepare is kept and comes out of the first step(), so
// callers can chain bind() calls and check one result. The column getters may be called only after
// step() returned SQLITE_ROW. Declare it after the Transaction it runs in, so that it is finalized
// before a rollback.
class LocalCloudStore::Statement {
public:
    Statement(sqlite3 *db, const char *sql) { m_result = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement &bind(int index, const QString &value)
    {
        // The UTF-8 copy dies when this method returns, so SQLITE_TRANSIENT is needed to make
        // SQLite take its own copy. The length is passed explicitly, so the text isn't cut at an
        // embedded zero.
        const QByteArray utf8 = value.toUtf8();
        if (m_statement)
            sqlite3_bind_text64(
                m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return *this;
    }
    Statement &bind(int index, const QByteArray &value)
    {
        if (m_statement)
            sqlite3_bind_blob64(m_statement, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the failure (of preparing, too).
    int step() { return m_statement ? sqlite3_step(m_statement) : m_result; }
    // Needed before a statement is bound again in a loop, since SQLite refuses to bind one that
    // has been stepped and not reset. Clearing the bindings turns them to NULL, so a value left
    // from the previous round can't slip into the next.
    void reset()
    {
        if (!m_statement)
            return;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 number(int column) const { return sqlite3_column_int64(m_statement, column); }
    QString text(int column) const
    {
        // The text must be fetched before its size: the fetch may convert the value to UTF-8, and
        // the byte count then refers to that form. A NULL column gives a null pointer with size 0,
        // hence an empty string.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
    }
    QByteArray bytes(int column) const
    {
        // SQLite's pointer lasts only until the next step, reset or finalize, so the bytes are
        // copied out here.
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_result = SQLITE_OK;
};

// Holds a transaction for the length of a scope: unless commit() succeeded, leaving the scope
// rolls everything back. The early returns in the store's methods depend on this to leave no
// half-done write. Callers must check begun() before they go on.
class LocalCloudStore::Transaction {
public:
    Transaction(sqlite3 *db, bool write)
        : m_db(db)
    {
        // BEGIN IMMEDIATE takes the write lock at once, so what a writer reads, such as the
        // sequence, can't change before it commits, and any waiting happens here. Plain BEGIN
        // takes no lock yet; the first read fixes the snapshot the later reads share.
        m_result = sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
        m_open = m_result == SQLITE_OK;
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    int begun() const { return m_result; }
    int commit()
    {
        // After a failed commit m_open stays true, so the destructor still rolls back and the
        // connection isn't left inside a transaction.
        const int result = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            m_open = false;
        return result;
    }

private:
    sqlite3 *m_db;
    int m_result = SQLITE_OK;
    bool m_open = false;
};

// Touches neither disk nor keyring; the first method that calls open() does.
LocalCloudStore::LocalCloudStore(QString folder, QString keyringService, std::chrono::milliseconds busyTimeout)
    : m_folder(std::move(folder))
    , m_keyringService(std::move(keyringService))
    , m_busyTimeout(busyTimeout)
{
}

LocalCloudStore::~LocalCloudStore()
{
    close();
}

// Drops the connection and the key. rest() drops the connection alone, for a store that is to be
// used again soon. sodium_free() also wipes the memory before giving it back.
void LocalCloudStore::close()
{
    rest();
    if (m_key)
        sodium_free(m_key);
    m_key = nullptr;
}

// Turns a SQLite code into the error callers act on: zoneBusy can be retried, quotaExceeded means
// a full disk, and the rest become internalError. Call it while the connection is still open,
// because the system error is read from m_db.
SyncError LocalCloudStore::sqliteError(int result) const
{
    const int primary = result & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return localCloudError(SyncError::zoneBusy, QStringLiteral("The sync folder is busy. Quorvel will try again."));
    if (primary == SQLITE_FULL)
        return localCloudDiskFull();
    // An I/O or open failure can also come from a full disk or a used-up quota, which only the
    // system error reveals. This has to be tested before SQLITE_CANTOPEN is reported as an
    // unreadable store below.
    const int systemError = m_db ? sqlite3_system_errno(m_db) : 0;
    if ((primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) && (systemError == ENOSPC || systemError == EDQUOT))
        return localCloudDiskFull();
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN)
        return localCloudError(SyncError::internalError, localCloudUnreadableText());
    return localCloudError(SyncError::internalError,
        QStringLiteral("The sync folder couldn’t be used: %1.").arg(QString::fromUtf8(sqlite3_errstr(result))));
}

SyncResult LocalCloudStore::execute(const char *sql)
{
    const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        return unexpected(sqliteError(result));
    return {};
}

SyncResult LocalCloudStore::stillPrivate() const
{
    // Someone may open the folder to others while the connection is up: every use checks
    // again, so nothing is read or written there once it isn't private.
    struct stat info { };
    // Looks at the folder first, then at the file in it. lstat() doesn't follow links, so a link
    // put in place of either one fails the check as well. open() has already replaced m_folder
    // with the resolved path by the time there is a connection.
    for (const auto &[path, directory] :
        {std::pair(m_folder, true), std::pair(QDir(m_folder).filePath(QStringLiteral("records.sqlite")), false)}) {
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
        if (!localCloudIsPrivate(info, directory))
            return unexpected(localCloudError(SyncError::internalError, localCloudNotPrivateText()));
    }
    return {};
}

// Closes the connection but keeps m_key, so the next use can go on without asking the keyring as
// long as the stored fingerprint still matches. The next open() connects again.
void LocalCloudStore::rest()
{
    // The last connection to close folds the log into the file and removes it and the
    // shared-memory file, so an idle folder holds the store's file alone. The key stays.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Moves the write-ahead log into the main file and cuts the log to zero length. Call it after the
// commit, since a checkpoint can't run inside this connection's own write transaction. Its result
// is ignored because the commit stands either way.
void LocalCloudStore::foldLog()
{
    // Without waiting: while another program reads, the log is folded at a later write or
    // when the last connection closes.
    sqlite3_busy_timeout(m_db, 0);
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // The normal waiting time must come back, or later statements on this connection would fail at
    // once when another program holds the lock.
    sqlite3_busy_timeout(m_db, int(m_busyTimeout.count()));
}

// Makes the store ready: checks the path, creates folder and file if needed, connects, and lays
// out or verifies the tables. With a connection already up it only repeats the privacy check, so
// every method can call it first. The key isn't loaded here; checkKey() does that when it is
// needed. A failure after connecting leaves neither connection nor key behind.
SyncResult LocalCloudStore::open()
{
    if (m_db) {
        struct stat info { };
        const QByteArray databasePath = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("records.sqlite")));
        // Only a file that is certainly gone (ENOENT) leads to a new one. Any other lstat()
        // failure goes to stillPrivate(), which reports it instead of replacing the store.
        if (::lstat(databasePath.constData(), &info) == 0 || errno != ENOENT)
            return stillPrivate();
        // The file went away under the connection: it is made again below.
        rest();
    }
    // sodium_init() returns 0 the first time, 1 if already initialized and -1 on failure, so both
    // 0 and 1 count as ready. The static runs it once per process, before any key memory is
    // allocated.
    static const bool sodiumReady = ::sodium_init() >= 0;
    if (!sodiumReady)
        return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));

    // The folder itself must not be a link; the folders above it may be.
    const QFileInfo given(QDir::cleanPath(m_folder));
    // A relative path would depend on the working directory, and a path such as "/" has no last
    // part to check or create.
    if (!given.isAbsolute() || given.fileName().isEmpty() || given.fileName() == QLatin1String(".."))
        return unexpected(localCloudError(SyncError::internalError, localCloudNotPrivateText()));
    // The result isn't looked at because canonicalFilePath() returns an empty string for a path
    // that doesn't exist, and that is caught next.
    QDir().mkpath(given.path());
    const QString parent = QFileInfo(given.path()).canonicalFilePath();
    if (parent.isEmpty())
        return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
    // Links are resolved in the parent alone: with /home/me/docs linking to /data,
    // /home/me/docs/sync becomes /data/sync. The last part stays as given so that lstat() below
    // can see whether it is itself a link. SQLITE_OPEN_NOFOLLOW later refuses a path with a link
    // in it, so the parent has to be resolved by then.
    const QString folder = QDir(parent).filePath(given.fileName());
    const QByteArray folderPath = QFile::encodeName(folder);
    struct stat info { };
    if (::lstat(folderPath.constData(), &info) != 0) {
        if (errno != ENOENT)
            return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
        // EEXIST means another process made the folder between the two calls. That is fine,
        // because the lstat() after it looks at whatever is there now and the privacy check covers
        // both cases.
        if (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST)
            return unexpected(errno == ENOSPC || errno == EDQUOT
                    ? localCloudDiskFull()
                    : localCloudError(SyncError::internalError, localCloudUnreadableText()));
        if (::lstat(folderPath.constData(), &info) != 0)
            return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
    }
    if (!localCloudIsPrivate(info, true))
        return unexpected(localCloudError(SyncError::internalError, localCloudNotPrivateText()));

    const QByteArray databasePath = QFile::encodeName(QDir(folder).filePath(QStringLiteral("records.sqlite")));
    if (::lstat(databasePath.constData(), &info) != 0) {
        if (errno != ENOENT)
            return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
        // The empty file is made here rather than by SQLite, so that it has mode 0600 from the
        // start; SQLite gives its log and shared-memory files the permissions of the main file.
        // O_EXCL refuses anything already there, and EEXIST again means another process was first.
        // The fchmod() afterwards sets the exact mode even if the umask took bits away.
        const int fd = ::open(databasePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return unexpected(errno == ENOSPC || errno == EDQUOT
                    ? localCloudDiskFull()
                    : localCloudError(SyncError::internalError, localCloudUnreadableText()));
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        if (::lstat(databasePath.constData(), &info) != 0)
            return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
    }
    if (!localCloudIsPrivate(info, false))
        return unexpected(localCloudError(SyncError::internalError, localCloudNotPrivateText()));

    // Without SQLITE_OPEN_CREATE a file that vanished since the check makes this fail, instead of
    // being recreated with default permissions.
    int result
        = sqlite3_open_v2(databasePath.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // The error has to be built before close(), because sqliteError() reads the system error from
    // m_db. SQLite usually hands out a connection even when opening fails, and it must be closed
    // too.
    auto fail = [this](int failure) {
        const SyncError error = sqliteError(failure);
        close();
        return unexpected(error);
    };
    if (result != SQLITE_OK)
        return fail(result);
    // Result codes now carry detail above the low byte, which is why the busy and error checks
    // mask with 0xff.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, int(m_busyTimeout.count()));
    // Payloads run to tens of kilobytes: larger pages keep their overflow chains short (the
    // size only takes on a new, empty file).
    // While a new file is still in rollback mode, SQLite answers "busy" at once instead of
    // waiting when two connections lay it out together (to avoid a deadlock between them):
    // opening tries again until the busy time-out.
    const QDeadlineTimer busyDeadline(m_busyTimeout);
    // Runs the attempt at least once and returns its last outcome, busy or not, so a time-out
    // surfaces as the ordinary busy error. An attempt must clean up after itself, since it may run
    // many times.
    const auto retryWhileBusy = [&busyDeadline](auto attempt) {
        for (;;) {
            auto outcome = attempt();
            if (!localCloudIsBusy(outcome) || busyDeadline.hasExpired())
                return outcome;
            QThread::msleep(5);
        }
    };
    // The page size has to come before WAL mode, because it can't change once the file uses a
    // write-ahead log. With synchronous=NORMAL in that mode, a power cut may lose the latest
    // commits but doesn't damage the file.
    result = retryWhileBusy([this] {
        return sqlite3_exec(m_db, "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr,
            nullptr, nullptr);
    });
    if (result != SQLITE_OK)
        return fail(result);

    // Readers never wait for a writer: the write lock is taken only to lay out a new file.
    auto layOut = [this]() -> SyncResult {
        int result = SQLITE_OK;
        // The first pass only reads. If the meta table is missing, `continue` ends that
        // transaction and the second pass takes the write lock and looks again, since another
        // process may have laid out the file in between. A file already laid out is finished in
        // the first pass.
        for (const bool write : {false, true}) {
            Transaction transaction(m_db, write);
            if (transaction.begun() != SQLITE_OK)
                return unexpected(sqliteError(transaction.begun()));
            Statement hasMeta(m_db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
            result = hasMeta.step();
            if (result != SQLITE_ROW)
                return unexpected(sqliteError(result));
            if (hasMeta.number(0) == 0) {
                if (!write)
                    continue;
                // All tables and the meta rows go in under one transaction, so another connection
                // sees either an empty file or a complete one.
                result = sqlite3_exec(m_db,
                    "CREATE TABLE meta (key TEXT PRIMARY KEY, value);"
                    "CREATE TABLE zones (name TEXT PRIMARY KEY, owner TEXT NOT NULL,"
                    " createdSequence INTEGER NOT NULL);"
                    // `sequence` is the change tag: the sequence of the record's last write.
                    "CREATE TABLE records (zone TEXT NOT NULL, name TEXT NOT NULL, type TEXT NOT NULL,"
                    " createdAt INTEGER NOT NULL, modifiedAt INTEGER NOT NULL, sequence INTEGER NOT NULL,"
                    " payload BLOB NOT NULL, PRIMARY KEY (zone, name));"
                    "CREATE INDEX recordsBySequence ON records (zone, sequence);"
                    "CREATE TABLE tombstones (zone TEXT NOT NULL, name TEXT NOT NULL,"
                    " sequence INTEGER NOT NULL, deletedAt INTEGER NOT NULL, PRIMARY KEY (zone, name));"
                    "CREATE INDEX tombstonesBySequence ON tombstones (zone, sequence);"
                    "CREATE TABLE subscriptions (id TEXT PRIMARY KEY, recordType TEXT NOT NULL,"
                    " zone TEXT NOT NULL, firesOnCreate INTEGER NOT NULL, firesOnUpdate INTEGER NOT NULL,"
                    " firesOnDelete INTEGER NOT NULL, title TEXT NOT NULL, body TEXT NOT NULL,"
                    " sound TEXT NOT NULL, mutableContent INTEGER NOT NULL);",
                    nullptr, nullptr, nullptr);
                if (result != SQLITE_OK)
                    return unexpected(sqliteError(result));
                // The sequence starts at 0, a value no write carries, so the first zone created
                // gets 1. The store ID made here names the keyring item and is part of every
                // change token, so tokens from an earlier file aren't accepted by a new one.
                Statement insert(m_db,
                    "INSERT INTO meta (key, value) VALUES ('schema', ?1), ('storeID', ?2),"
                    " ('sequence', 0), ('purgedThrough', 0)");
                insert.bind(1, localCloudSchemaVersion).bind(2, QUuid::createUuid().toString(QUuid::WithoutBraces));
                result = insert.step();
                if (result != SQLITE_DONE)
                    return unexpected(sqliteError(result));
            }
            // The two subqueries give one row even when a key is missing: the value is then NULL,
            // which reads as schema 0 and an empty ID and fails the check below.
            Statement meta(m_db,
                "SELECT (SELECT value FROM meta WHERE key = 'schema'),"
                " (SELECT value FROM meta WHERE key = 'storeID')");
            result = meta.step();
            if (result != SQLITE_ROW)
                return unexpected(sqliteError(result));
            const qint64 schema = meta.number(0);
            const QString storeID = meta.text(1);
            // Accepts schemas from 1 up to localCloudSchemaVersion, so a file with a newer layout
            // is refused rather than misread.
            if (schema < 1 || schema > localCloudSchemaVersion || QUuid::fromString(storeID).isNull()) {
                return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
            }
            result = transaction.commit();
            if (result != SQLITE_OK)
                return unexpected(sqliteError(result));
            m_storeID = storeID;
            return {};
        }
        return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
    };
    // Statements and transactions are gone before a failure closes the connection.
    if (SyncResult laid = retryWhileBusy(layOut); !laid) {
        close();
        return laid;
    }
    // Set only after everything succeeded, so a failed attempt starts again from the path as
    // given. From here on stillPrivate() and writeChangeFeed() use the resolved path.
    m_folder = folder;
    return {};
}

// Returns nothing when the store can be used, otherwise a text for the user. It goes through
// open() and a read-only key check, so it can create the folder and an empty store but never makes
// a key.
std::optional<QString> LocalCloudStore::unavailableReason()
{
    SyncResult ready = open();
    if (ready) {
        Transaction transaction(m_db, false);
        ready = transaction.begun() == SQLITE_OK ? checkKey(false) : unexpected(sqliteError(transaction.begun()));
    }
    if (ready)
        return std::nullopt;
    if (ready.error().code == SyncError::notAuthenticated)
        return localCloudKeyringText();
    return ready.error().description;
}

// Hashes the context text and then the key with libsodium's generic hash. The result can be kept
// in the file because the key can't be worked back from it. m_key must be loaded, and the -1
// leaves out the text's terminating zero.
QByteArray LocalCloudStore::fingerprint() const
{
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(localCloudFingerprintContext),
        sizeof localCloudFingerprintContext - 1);
    crypto_generichash_update(&state, m_key, localCloudKeySize);
    crypto_generichash_final(&state, hash, sizeof hash);
    return QByteArray(reinterpret_cast<const char *>(hash), sizeof hash);
}

// Tells three cases apart: an error, no fingerprint yet (success holding an empty optional), and
// the stored bytes. checkKey() needs the middle case to know that no key has been settled on.
Expected<std::optional<QByteArray>, SyncError> LocalCloudStore::storedFingerprint()
{
    Statement select(m_db, "SELECT value FROM meta WHERE key = 'fingerprint'");
    const int result = select.step();
    if (result == SQLITE_DONE)
        return std::optional<QByteArray>();
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    return std::optional<QByteArray>(select.bytes(0));
}

// Fills m_key from the keyring item for this store, or with mayCreate makes a key and saves it
// there. An unreachable keyring gives notAuthenticated and leaves m_key as it was, while a missing
// or wrongly sized item without mayCreate gives the wrong-key error and clears m_key. Callers
// still have to compare the fingerprint, since only the size is checked here.
SyncResult LocalCloudStore::loadKeyFromKeyring(bool mayCreate)
{
    KeychainCredentialStore keyring(m_keyringService, m_storeID);
    Expected<std::optional<QByteArray>, KeychainError> loaded = keyring.load();
    if (!loaded)
        return unexpected(localCloudError(SyncError::notAuthenticated, localCloudKeyringText()));
    // Memory from sodium_malloc() is guarded and kept out of swap where the system allows it. An
    // existing buffer is reused and overwritten.
    if (!m_key)
        m_key = static_cast<unsigned char *>(sodium_malloc(localCloudKeySize));
    if (!m_key)
        return unexpected(localCloudError(SyncError::internalError, localCloudUnreadableText()));
    if (std::optional<QByteArray> &bytes = *loaded) {
        // The size is judged before the bytes are wiped, and the wipe happens for unusable items
        // too, so no plain copy of the key lingers in this buffer.
        const bool usable = bytes->size() == localCloudKeySize;
        if (usable)
            std::memcpy(m_key, bytes->constData(), localCloudKeySize);
        sodium_memzero(bytes->data(), size_t(bytes->size()));
        if (usable)
            return {};
    }
    if (!mayCreate) {
        sodium_free(m_key);
        m_key = nullptr;
        return unexpected(localCloudError(SyncError::internalError, localCloudWrongKeyText()));
    }
    // Nothing is sealed yet: a new key replaces whatever unusable item the keyring held.
    crypto_aead_xchacha20poly1305_ietf_keygen(m_key);
    QByteArray copy(reinterpret_cast<const char *>(m_key), localCloudKeySize);
    const Expected<void, KeychainError> saved = keyring.save(copy);
    sodium_memzero(copy.data(), size_t(copy.size()));
    if (saved)
        return {};
    // A key that couldn't be saved must not be used: records sealed with it would be unreadable
    // once this process ends.
    sodium_free(m_key);
    m_key = nullptr;
    return unexpected(localCloudError(SyncError::notAuthenticated, localCloudKeyringText()));
}

// Makes sure m_key is the key this store's records are sealed with. Run it inside the caller's
// transaction, so the fingerprint and the records belong to the same state. Writers that seal pass
// mayCreate and must hold the write lock, which keeps two first writers from settling on different
// keys. Success without mayCreate can still leave m_key null, when no fingerprint is stored.
SyncResult LocalCloudStore::checkKey(bool mayCreate)
{
    const Expected<std::optional<QByteArray>, SyncError> stored = storedFingerprint();
    if (!stored)
        return unexpected(stored.error());
    if (!*stored) {
        // Nothing sealed is kept without a fingerprint: a reader needs no key, and the first
        // writer takes the keyring's key or makes one.
        if (!mayCreate)
            return {};
        if (SyncResult loaded = loadKeyFromKeyring(true); !loaded)
            return loaded;
        // Part of the caller's transaction: if that rolls back, the fingerprint goes too, but the
        // key stays in the keyring and the next writer picks it up.
        Statement insert(m_db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('fingerprint', ?1)");
        insert.bind(1, fingerprint());
        const int result = insert.step();
        if (result != SQLITE_DONE)
            return unexpected(sqliteError(result));
        return {};
    }
    // The key in memory is compared every time, because another process may have deleted the zone
    // and started over with a different key since the last use.
    if (m_key && fingerprint() == **stored)
        return {};
    if (SyncResult loaded = loadKeyFromKeyring(false); !loaded)
        return loaded;
    if (fingerprint() != **stored)
        return unexpected(localCloudError(SyncError::internalError, localCloudWrongKeyText()));
    return {};
}

// The fallback stands in for a missing row only; a failed query is returned as an error, so a busy
// store is not mistaken for sequence 0.
Expected<qint64, SyncError> LocalCloudStore::metaNumber(const char *key, qint64 fallback)
{
    Statement select(m_db, "SELECT value FROM meta WHERE key = ?1");
    select.bind(1, QString::fromLatin1(key));
    const int result = select.step();
    if (result == SQLITE_DONE)
        return fallback;
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    return select.number(0);
}

// Ends a record or zone write. The sequence is stored in the same transaction as the rows that
// carry it, so the two can't drift apart. The log is folded and the feed written only after the
// commit, so whoever is woken by the feed can already read the change. Pass the highest sequence
// the write used.
SyncResult LocalCloudStore::commitWrite(Transaction &transaction, qint64 sequence)
{
    Statement update(m_db, "UPDATE meta SET value = ?1 WHERE key = 'sequence'");
    update.bind(1, sequence);
    int result = update.step();
    if (result != SQLITE_DONE)
        return unexpected(sqliteError(result));
    result = transaction.commit();
    if (result != SQLITE_OK)
        return unexpected(sqliteError(result));
    foldLog();
    writeChangeFeed(sequence);
    return {};
}

// Tells watchers that something changed by writing the sequence as text. Failures are ignored
// because the database holds the real state. O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the
// open from hanging if the path is a pipe without a reader.
void LocalCloudStore::writeChangeFeed(qint64 sequence) const
{
    // Rewritten in place, never replaced, so that a watcher of the file keeps seeing it.
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(LocalCloudDatabase::changeFeedName()));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray text = numberText(sequence).toLatin1() + '\n';
    // Cutting comes after writing, so the file isn't emptied in between. It matters when a newly
    // made store restarts at a low number: writing "3" over "120" first leaves "3", a line break,
    // "0" and a line break, and the cut to two bytes removes the rest.
    if (::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size())
        (void)::ftruncate(fd, text.size());
    ::close(fd);
}

// Forgets deletions older than the lifetime and records how far that went. Call it inside a write
// transaction, so the mark and the deletion take effect together. If tombstones 5 and 9 are
// dropped, purgedThrough becomes 9: a token at 7 may have missed deletion 9 and expires, while one
// at 9 has seen both and stays valid. The mark applies to all zones.
SyncResult LocalCloudStore::dropOldTombstones(qint64 now)
{
    Statement oldest(m_db, "SELECT max(sequence) FROM tombstones WHERE deletedAt < ?1");
    oldest.bind(1, now - localCloudTombstoneLifetimeMs);
    int result = oldest.step();
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    // An aggregate gives one row even when nothing matches; NULL in it means no tombstone is old
    // enough.
    if (oldest.isNull(0))
        return {};
    // max() keeps the mark from moving backwards when the tombstones dropped now have lower
    // sequences than earlier ones.
    Statement purged(m_db, "UPDATE meta SET value = max(value, ?1) WHERE key = 'purgedThrough'");
    purged.bind(1, oldest.number(0));
    Statement drop(m_db, "DELETE FROM tombstones WHERE deletedAt < ?1");
    drop.bind(1, now - localCloudTombstoneLifetimeMs);
    if ((result = purged.step()) != SQLITE_DONE || (result = drop.step()) != SQLITE_DONE)
        return unexpected(sqliteError(result));
    return {};
}

// Returns the nonce, the encrypted payload and the tag in one block: a payload of 10 bytes becomes
// 24 + 10 + 16 = 50. checkKey(true) must have succeeded before, since m_key is used without a
// check.
QByteArray LocalCloudStore::seal(const QString &zone, const SyncRecord &record) const
{
    const QByteArray associated = localCloudAssociatedData(zone, record.type, record.name);
    QByteArray sealed(localCloudNonceSize + record.payload.size() + localCloudTagSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh random nonce for every call, even for the same record, because reusing one with the
    // same key would break the encryption. 24 bytes are long enough to pick at random without
    // keeping a counter. It is stored in front, where unseal() reads it.
    randombytes_buf(out, localCloudNonceSize);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + localCloudNonceSize, &length,
        reinterpret_cast<const unsigned char *>(record.payload.constData()), size_t(record.payload.size()),
        reinterpret_cast<const unsigned char *>(associated.constData()), size_t(associated.size()), nullptr, out,
        m_key);
    return sealed;
}

// The reverse of seal(). Gives nothing when there is no key, the block is too short, or the tag
// doesn't match because the bytes, the key, or the zone, type or name differ. Callers pass that on
// as a record without payload.
std::optional<QByteArray> LocalCloudStore::unseal(
    const QString &zone, const QString &type, const QString &name, const QByteArray &sealed) const
{
    // Keeps the payload size below from going negative. Exactly 40 bytes is valid and stands for
    // an empty payload.
    if (!m_key || sealed.size() < localCloudNonceSize + localCloudTagSize)
        return std::nullopt;
    const QByteArray associated = localCloudAssociatedData(zone, type, name);
    QByteArray payload(sealed.size() - localCloudNonceSize - localCloudTagSize, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    unsigned long long length = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(payload.data()), &length, nullptr,
            in + localCloudNonceSize, size_t(sealed.size() - localCloudNonceSize),
            reinterpret_cast<const unsigned char *>(associated.constData()), size_t(associated.size()), in, m_key)
        != 0)
        return std::nullopt;
    return payload;
}

// Also called by other methods inside their transactions, where the query sees their state and
// open() merely repeats the privacy check.
Expected<bool, SyncError> LocalCloudStore::zoneExists(const QString &zone)
{
    if (SyncResult ready = open(); !ready)
        return unexpected(ready.error());
    Statement select(m_db, "SELECT 1 FROM zones WHERE name = ?1");
    select.bind(1, zone);
    const int result = select.step();
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return unexpected(sqliteError(result));
    return result == SQLITE_ROW;
}

// Creating a zone that exists succeeds and changes nothing: the transaction rolls back and no
// sequence is used. The check runs under the write lock, so two callers can't both find the zone
// missing.
SyncResult LocalCloudStore::createZone(const QString &zone)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    const Expected<bool, SyncError> exists = zoneExists(zone);
    if (!exists)
        return unexpected(exists.error());
    if (*exists)
        return {};
    const Expected<qint64, SyncError> sequence = metaNumber("sequence", 0);
    if (!sequence)
        return unexpected(sequence.error());
    // The creation takes a sequence of its own. If the store is at 7, the zone gets 8, and a token
    // at 5 from an earlier zone of the same name is refused by changes() because 5 is less than 8.
    Statement insert(m_db, "INSERT INTO zones (name, owner, createdSequence) VALUES (?1, '__defaultOwner__', ?2)");
    insert.bind(1, zone).bind(2, *sequence + 1);
    if (const int result = insert.step(); result != SQLITE_DONE)
        return unexpected(sqliteError(result));
    return commitWrite(transaction, *sequence + 1);
}

// Writes the batch in one transaction. A record that is too large is skipped while the others are
// still committed, and the first such record is reported at the end, so an error of limitExceeded
// doesn't mean nothing was saved. A database error, by contrast, rolls back the whole batch. If a
// name occurs twice, the later record wins.
SyncResult LocalCloudStore::saveBatch(const QString &zone, std::span<const SyncRecord> records)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    const Expected<bool, SyncError> exists = zoneExists(zone);
    if (!exists)
        return unexpected(exists.error());
    if (!*exists)
        return unexpected(localCloudZoneMissing());
    if (SyncResult key = checkKey(true); !key)
        return key;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (SyncResult dropped = dropOldTombstones(now); !dropped)
        return dropped;
    Expected<qint64, SyncError> sequence = metaNumber("sequence", 0);
    if (!sequence)
        return unexpected(sequence.error());

    // createdAt is missing from the update list on purpose of the rule that a record keeps its
    // first creation time; ?4 fills both dates only for a new row.
    Statement upsert(m_db,
        "INSERT INTO records (zone, name, type, createdAt, modifiedAt, sequence, payload)"
        " VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6) ON CONFLICT (zone, name) DO UPDATE SET"
        " type = excluded.type, modifiedAt = excluded.modifiedAt,"
        " sequence = excluded.sequence, payload = excluded.payload");
    // A name saved again must lose its tombstone, or changes() would report it both as a record
    // and as deleted.
    Statement revive(m_db, "DELETE FROM tombstones WHERE zone = ?1 AND name = ?2");
    std::optional<SyncError> firstFailure;
    for (const SyncRecord &record : records) {
        // The limit applies to the sealed size, so the 40 bytes that seal() adds for nonce and tag
        // are taken off first.
        if (record.payload.size()
            > LocalCloudDatabase::maxSealedPayloadSize - localCloudNonceSize - localCloudTagSize) {
            if (!firstFailure)
                firstFailure = SyncError {SyncError::limitExceeded,
                    QStringLiteral("A record is too large for the sync folder."), record.name};
            continue;
        }
        const QByteArray sealed = seal(zone, record);
        // Each stored record gets its own number: starting from 7, three records get 8, 9 and 10.
        // Pages in changes() can therefore end after any record. Skipped records use up no number.
        ++*sequence;
        upsert.reset();
        upsert.bind(1, zone).bind(2, record.name).bind(3, record.type).bind(4, now).bind(5, *sequence).bind(6, sealed);
        revive.reset();
        revive.bind(1, zone).bind(2, record.name);
        int result = upsert.step();
        if (result == SQLITE_DONE)
            result = revive.step();
        if (result != SQLITE_DONE)
            return unexpected(sqliteError(result));
    }
    if (SyncResult committed = commitWrite(transaction, *sequence); !committed)
        return committed;
    {
        // The list may be read from another thread through committedSaveBatches(), hence the lock.
        // The number added is the size of the batch as given, oversized records included.
        const QMutexLocker lock(&m_statsMutex);
        m_saveBatches.append(int(records.size()));
    }
    if (firstFailure)
        return unexpected(*firstFailure);
    return {};
}

// Deletes the named records and leaves a tombstone for each, so other readers learn of it through
// changes(). A missing zone or name counts as already deleted, not as an error.
SyncResult LocalCloudStore::deleteBatch(const QString &zone, std::span<const QString> names)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    const Expected<bool, SyncError> exists = zoneExists(zone);
    if (!exists)
        return unexpected(exists.error());
    if (!*exists)
        return {};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (SyncResult dropped = dropOldTombstones(now); !dropped)
        return dropped;
    Expected<qint64, SyncError> sequence = metaNumber("sequence", 0);
    if (!sequence)
        return unexpected(sequence.error());
    const qint64 before = *sequence;
    Statement remove(m_db, "DELETE FROM records WHERE zone = ?1 AND name = ?2");
    Statement bury(m_db, "INSERT OR REPLACE INTO tombstones (zone, name, sequence, deletedAt) VALUES (?1, ?2, ?3, ?4)");
    for (const QString &name : names) {
        remove.reset();
        remove.bind(1, zone).bind(2, name);
        int result = remove.step();
        if (result != SQLITE_DONE)
            return unexpected(sqliteError(result));
        // sqlite3_changes() refers to the latest write on the connection, so it has to be read
        // before the tombstone is inserted. A name that had no record gets neither a tombstone nor
        // a sequence.
        if (sqlite3_changes(m_db) == 0)
            continue;
        ++*sequence;
        bury.reset();
        bury.bind(1, zone).bind(2, name).bind(3, *sequence).bind(4, now);
        if ((result = bury.step()) != SQLITE_DONE)
            return unexpected(sqliteError(result));
    }
    // Nothing was removed, so the transaction rolls back, including any old tombstones dropped
    // above, and watchers of the feed aren't woken.
    if (*sequence == before)
        return {};
    return commitWrite(transaction, *sequence);
}

// Removes the zone with its records and tombstones, and succeeds even if the zone doesn't exist.
// No tombstones are left for the records: a reader notices through zoneNotFound, or through an
// expired token once the zone is created again with a higher sequence.
SyncResult LocalCloudStore::deleteZone(const QString &zone)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    const Expected<qint64, SyncError> sequence = metaNumber("sequence", 0);
    if (!sequence)
        return unexpected(sequence.error());
    // The fingerprint goes with the records, so the next writer starts over with the
    // keyring's key, whichever it is.
    for (const char *sql : {"DELETE FROM records WHERE zone = ?1", "DELETE FROM tombstones WHERE zone = ?1",
             "DELETE FROM zones WHERE name = ?1", "DELETE FROM meta WHERE key = 'fingerprint'"}) {
        Statement statement(m_db, sql);
        // The last statement has no ?1, so binding fails there with a range error, which bind()
        // ignores.
        statement.bind(1, zone);
        if (const int result = statement.step(); result != SQLITE_DONE)
            return unexpected(sqliteError(result));
    }
    // The key in memory is dropped along with its fingerprint. Should the commit fail, the
    // fingerprint is still in the file and checkKey() loads the key from the keyring again.
    if (m_key)
        sodium_free(m_key);
    m_key = nullptr;
    return commitWrite(transaction, *sequence + 1);
}

// Returns one page of what changed in the zone after the token, oldest first, with a token for the
// next call. An empty token reads from the beginning. All queries share one read transaction, so
// the rows and the current sequence describe the same moment even while others write.
Expected<SyncZoneChanges, SyncError> LocalCloudStore::changes(
    const QString &zone, const QByteArray &token, int pageSize)
{
    if (SyncResult ready = open(); !ready)
        return unexpected(ready.error());
    Transaction transaction(m_db, false);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    if (SyncResult key = checkKey(false); !key)
        return unexpected(key.error());
    Statement zoneRow(m_db,
        "SELECT createdSequence, (SELECT value FROM meta WHERE key = 'sequence'),"
        " (SELECT value FROM meta WHERE key = 'purgedThrough') FROM zones WHERE name = ?1");
    zoneRow.bind(1, zone);
    int result = zoneRow.step();
    if (result == SQLITE_DONE)
        return unexpected(localCloudZoneMissing());
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    const qint64 created = zoneRow.number(0);
    const qint64 current = zoneRow.number(1);
    const qint64 purged = zoneRow.number(2);
    const QUuid storeID = QUuid::fromString(m_storeID);

    qint64 from = 0;
    if (!token.isEmpty()) {
        const SyncError expired = localCloudError(
            SyncError::changeTokenExpired, QStringLiteral("The sync folder’s change token has expired."));
        // The length is tested first because first(16) needs at least 16 bytes. The store ID then
        // rules out tokens from another store, whose sequences mean nothing here.
        if (token.size() != localCloudTokenSize || QUuid::fromRfc4122(QByteArrayView(token).first(16)) != storeID)
            return unexpected(expired);
        from = qint64(qFromBigEndian<quint64>(token.constData() + 16));
        // With the zone created at 3, deletions purged through 9 and the store at 20, tokens from
        // 9 to 20 are accepted. A token above the current sequence comes from a later state than
        // this file holds, for instance after an older copy was put back.
        if (from < created || from < purged || from > current)
            return unexpected(expired);
    }

    pageSize = std::max(pageSize, 1);
    // Records and tombstones are merged into one list ordered by sequence, and the seventh column
    // tells them apart: 0 for a record, 1 for a deletion. Paging relies on this common order.
    Statement select(m_db,
        "SELECT name, type, payload, createdAt, modifiedAt, sequence, 0 FROM records"
        " WHERE zone = ?1 AND sequence > ?2"
        " UNION ALL SELECT name, NULL, NULL, NULL, deletedAt, sequence, 1 FROM tombstones"
        " WHERE zone = ?1 AND sequence > ?2 ORDER BY sequence LIMIT ?3");
    // One row more than the page is asked for, just to learn whether anything follows.
    select.bind(1, zone).bind(2, from).bind(3, qint64(pageSize) + 1);
    SyncZoneChanges changes;
    int count = 0;
    qint64 last = from;
    while ((result = select.step()) == SQLITE_ROW) {
        // The extra row isn't consumed. With a page size of 2 and changes 11, 12 and 13, the page
        // holds 11 and 12, and the third row only sets moreComing.
        if (count == pageSize) {
            changes.moreComing = true;
            break;
        }
        ++count;
        last = select.number(5);
        const QString name = select.text(0);
        if (select.number(6) != 0) {
            changes.deletedNames.append(name);
            continue;
        }
        const QString type = select.text(1);
        // A payload that can't be opened doesn't fail the page: the record is returned with an
        // empty optional, and the caller sees which one it is.
        changes.records.append(SyncStoredRecord {name, type, unseal(zone, type, name, select.bytes(2)),
            localCloudDate(select.number(3)), localCloudDate(select.number(4))});
    }
    // SQLITE_ROW is fine here, as it is what remains after leaving the loop at a full page.
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return unexpected(sqliteError(result));
    // An unfinished page must continue after its last row, 12 in the example above. A finished one
    // jumps to the store's current sequence, which may be higher than the last row because other
    // zones use the same numbers; this also keeps the token from expiring needlessly.
    changes.token = localCloudToken(storeID, changes.moreComing ? last : current);
    return changes;
}

// Looks up one record and tells a missing zone (zoneNotFound) from a missing record (unknownItem).
// As in changes(), a payload that can't be opened comes back empty rather than as an error.
Expected<SyncStoredRecord, SyncError> LocalCloudStore::record(const QString &zone, const QString &name)
{
    if (SyncResult ready = open(); !ready)
        return unexpected(ready.error());
    Transaction transaction(m_db, false);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    if (SyncResult key = checkKey(false); !key)
        return unexpected(key.error());
    const Expected<bool, SyncError> exists = zoneExists(zone);
    if (!exists)
        return unexpected(exists.error());
    if (!*exists)
        return unexpected(localCloudZoneMissing());
    Statement select(m_db, "SELECT type, payload, createdAt, modifiedAt FROM records WHERE zone = ?1 AND name = ?2");
    select.bind(1, zone).bind(2, name);
    const int result = select.step();
    if (result == SQLITE_DONE)
        return unexpected(localCloudError(SyncError::unknownItem, QStringLiteral("The record doesn’t exist.")));
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    const QString type = select.text(0);
    return SyncStoredRecord {name, type, unseal(zone, type, name, select.bytes(1)), localCloudDate(select.number(2)),
        localCloudDate(select.number(3))};
}

// Inserts the subscription or replaces the one with the same ID. Subscriptions aren't part of the
// change sequence, so this commits directly instead of through commitWrite(): no number is used
// and the change feed stays untouched. The zone named in it isn't checked.
SyncResult LocalCloudStore::saveSubscription(const AlertSubscription &subscription)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    Statement insert(m_db,
        "INSERT OR REPLACE INTO subscriptions (id, recordType, zone, firesOnCreate, firesOnUpdate,"
        " firesOnDelete, title, body, sound, mutableContent)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.bind(1, subscription.id)
        .bind(2, subscription.recordType)
        .bind(3, subscription.zoneName)
        .bind(4, qint64(subscription.firesOnCreate))
        .bind(5, qint64(subscription.firesOnUpdate))
        .bind(6, qint64(subscription.firesOnDelete))
        .bind(7, subscription.title)
        .bind(8, subscription.body)
        .bind(9, subscription.soundName)
        .bind(10, qint64(subscription.mutableContent));
    int result = insert.step();
    // The commit replaces the step's result, so the single check below catches both: a failed
    // insert is neither SQLITE_DONE nor SQLITE_OK.
    if (result == SQLITE_DONE)
        result = transaction.commit();
    if (result != SQLITE_OK)
        return unexpected(sqliteError(result));
    foldLog();
    return {};
}

SyncResult LocalCloudStore::deleteSubscription(const QString &id)
{
    if (SyncResult ready = open(); !ready)
        return ready;
    Transaction transaction(m_db, true);
    if (transaction.begun() != SQLITE_OK)
        return unexpected(sqliteError(transaction.begun()));
    Statement remove(m_db, "DELETE FROM subscriptions WHERE id = ?1");
    remove.bind(1, id);
    int result = remove.step();
    if (result != SQLITE_DONE)
        return unexpected(sqliteError(result));
    // Unlike deleteBatch(), deleting something that isn't there is reported as an error. The
    // transaction then rolls back with nothing changed.
    if (sqlite3_changes(m_db) == 0)
        return unexpected(localCloudError(SyncError::unknownItem, QStringLiteral("The subscription doesn’t exist.")));
    if ((result = transaction.commit()) != SQLITE_OK)
        return unexpected(sqliteError(result));
    foldLog();
    return {};
}

// An unknown ID gives success with an empty optional, not an error as in record(). A single query
// needs no transaction of its own to see a consistent state.
Expected<std::optional<AlertSubscription>, SyncError> LocalCloudStore::subscription(const QString &id)
{
    if (SyncResult ready = open(); !ready)
        return unexpected(ready.error());
    Statement select(m_db,
        "SELECT recordType, zone, firesOnCreate, firesOnUpdate, firesOnDelete, title, body, sound,"
        " mutableContent FROM subscriptions WHERE id = ?1");
    select.bind(1, id);
    const int result = select.step();
    if (result == SQLITE_DONE)
        return std::optional<AlertSubscription>();
    if (result != SQLITE_ROW)
        return unexpected(sqliteError(result));
    AlertSubscription found;
    found.id = id;
    found.recordType = select.text(0);
    found.zoneName = select.text(1);
    found.firesOnCreate = select.number(2) != 0;
    found.firesOnUpdate = select.number(3) != 0;
    found.firesOnDelete = select.number(4) != 0;
    found.title = select.text(5);
    found.body = select.text(6);
    found.soundName = select.text(7);
    found.mutableContent = select.number(8) != 0;
    return std::optional<AlertSubscription>(found);
}

// open() has to come first, since the ID is read from the file or created while the tables are
// laid out.
Expected<QString, SyncError> LocalCloudStore::storeID()
{
    if (SyncResult ready = open(); !ready)
        return unexpected(ready.error());
    return m_storeID;
}

// Returns a copy made under the lock, so the caller can go through it while saves continue.
QList<int> LocalCloudStore::committedSaveBatches() const
{
    const QMutexLocker lock(&m_statsMutex);
    return m_saveBatches;
}

} // namespace quorvel
