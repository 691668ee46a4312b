/*
 * Reads files in chunks and cuts the bytes into records. StreamedFile::readRecords has pread write
 * straight into the room that RecordSplitter::prepare gives, and commit then hands each completed
 * record to the handler as a view into that buffer. A record that outgrows the hold limit is
 * dropped from the buffer and only its start offset is kept; once its separator turns up, it is
 * fetched again through readAt. All reads use pread with explicit offsets, so such a fetch in the
 * middle of a pass doesn't disturb the position of the main loop. Each prepare must be followed by
 * its commit before the next one.
 */
#include "QuorvelShared/Foundation/RecordStream.h"

#include "QuorvelShared/Foundation/SystemError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// ENOTDIR counts as missing too: when a parent in the path is not a folder, the file can't exist.
FileReadError readErrorFor(int error)
{
    const QString text = systemErrorText(error);
    if (error == ENOENT || error == ENOTDIR)
        return {FileReadError::Kind::missing, text};
    return {FileReadError::Kind::unreadable, text};
}

// The first index >= from where `separator` begins in data[0, size), or -1.
qsizetype findSeparator(const char *data, qsizetype size, qsizetype from, const QByteArray &separator)
{
    const qsizetype length = separator.size();
    const char first = separator.at(0);
    qsizetype at = from;
    while (at + length <= size) {
        // The first byte is sought only where a whole separator still fits, which keeps memcmp
        // inside the data: with 10 bytes, a 2-byte separator and at = 0, that is indexes 0 to 8.
        const void *hit = std::memchr(data + at, first, size_t(size - at - length + 1));
        if (!hit)
            return -1;
        at = static_cast<const char *>(hit) - data;
        if (length == 1 || std::memcmp(data + at + 1, separator.constData() + 1, size_t(length - 1)) == 0)
            return at;
        ++at;
    }
    return -1;
}

} // namespace

RecordFormat RecordFormat::jsonLines()
{
    return {QByteArray("\n"), qsizetype(64) * 1024 * 1024};
}

// Without a re-read function a record dropped from the buffer is lost, so the hold limit is then
// the cap itself. The limit is computed from m_format and m_reread, which must therefore stay
// declared before m_holdBytes.
RecordSplitter::RecordSplitter(RecordFormat format, quint64 startOffset, Reread reread,
                               qsizetype holdBytes)
    : m_format(std::move(format)),
      m_reread(std::move(reread)),
      m_holdBytes(m_reread ? std::min(holdBytes, m_format.maxRecordBytes) : m_format.maxRecordBytes),
      m_bufferStart(startOffset),
      m_position(startOffset),
      m_consumed(startOffset)
{
    // findSeparator reads the separator's first byte, so an empty separator is not allowed.
    Q_ASSERT(!m_format.separator.isEmpty());
}

RecordSplitter::~RecordSplitter() = default;

void RecordSplitter::ensureRoom(qsizetype count)
{
    // The padding is counted in, so that even a record ending at the last byte has readable bytes
    // after it.
    const qsizetype needed = m_size + count + padding;
    if (needed <= m_capacity)
        return;
    // Growing by at least half keeps the copying low while a long record builds up over many
    // chunks.
    const qsizetype capacity = std::max(needed, m_capacity + m_capacity / 2);
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    if (m_size > 0)
        std::memcpy(buffer.get(), m_buffer.get(), size_t(m_size));
    m_buffer = std::move(buffer);
    m_capacity = capacity;
}

// The pointer goes stale at the next prepare, which may reallocate, and at commit, which may move
// the held bytes.
char *RecordSplitter::prepare(qsizetype count)
{
    ensureRoom(count);
    return m_buffer.get() + m_size;
}

bool RecordSplitter::push(QByteArrayView bytes, const RecordHandler &onRecord)
{
    if (bytes.isEmpty())
        return !m_stopped;
    std::memcpy(prepare(bytes.size()), bytes.data(), size_t(bytes.size()));
    return commit(bytes.size(), onRecord);
}

// False means that the handler asked to stop. A record that is over the cap or can't be read again
// gives true, so reading goes on after it.
bool RecordSplitter::deliverReread(quint64 offset, quint64 length, const RecordHandler &handler)
{
    if (length == 0 || length > quint64(m_format.maxRecordBytes) || !m_reread)
        return true;
    const std::optional<QByteArray> bytes = m_reread(offset, qsizetype(length));
    if (!bytes || bytes->size() < qsizetype(length))
        return true;
    return handler(QByteArrayView(bytes->constData(), qsizetype(length)));
}

void RecordSplitter::startScanning()
{
    // Keep only the bytes a separator could begin in.
    m_scanning = true;
    // Must be computed before m_bufferStart moves. For example, with m_bufferStart 1000, m_size
    // 500 and a 2-byte separator, one byte is kept and m_bufferStart becomes 1499.
    m_recordStart = m_bufferStart + quint64(m_begin);
    const qsizetype keep = std::min<qsizetype>(m_format.separator.size() - 1, m_size - m_begin);
    std::memmove(m_buffer.get(), m_buffer.get() + m_size - keep, size_t(keep));
    m_bufferStart += quint64(m_size - keep);
    m_size = keep;
    m_begin = 0;
    m_searched = 0;
}

// The handler must not call prepare or push on this splitter: data and the views handed out point
// into the buffer, which those calls may replace.
bool RecordSplitter::commit(qsizetype count, const RecordHandler &onRecord)
{
    if (m_stopped)
        return false;
    m_size += count;
    m_position += quint64(count);
    const QByteArray &separator = m_format.separator;
    const qsizetype separatorLength = separator.size();
    char *const data = m_buffer.get();

    for (;;) {
        // Steps back so that a separator split between two commits is found: with "\r\n", a "\r"
        // at index 9 and m_searched 10, the search restarts at 9. It never goes before m_begin, so
        // bytes of the previous separator aren't used twice.
        const qsizetype from = std::max(m_begin, m_searched - (separatorLength - 1));
        const qsizetype at = findSeparator(data, m_size, from, separator);
        if (at < 0)
            break;
        const qsizetype next = at + separatorLength;
        if (m_scanning) {
            // The record's own bytes are gone, but its end is known now, so its length follows
            // from the two stream offsets.
            const quint64 end = m_bufferStart + quint64(at);
            m_scanning = false;
            m_begin = next;
            m_searched = next;
            m_consumed = m_bufferStart + quint64(next);
            if (!deliverReread(m_recordStart, end - m_recordStart, onRecord)) {
                m_stopped = true;
                return false;
            }
            continue;
        }
        const qsizetype length = at - m_begin;
        const qsizetype begin = m_begin;
        // The state moves past the record before the handler runs, so after a stop consumed() lies
        // behind that record and a later read doesn't repeat it. Empty and over-long records are
        // passed over in the same way.
        m_begin = next;
        m_searched = next;
        m_consumed = m_bufferStart + quint64(next);
        if (length > 0 && length <= m_format.maxRecordBytes
            && !onRecord(QByteArrayView(data + begin, length))) {
            m_stopped = true;
            return false;
        }
    }
    m_searched = m_size;

    // The held bytes may end in the first bytes of a separator, which are not the record's.
    if (!m_scanning && m_size - m_begin > m_holdBytes + separatorLength - 1) {
        // With a limit of 10 and a 2-byte separator, 11 bytes may still be a 10-byte record and
        // half a separator; 12 can't be.
        startScanning();
        return true;
    }
    if (m_scanning) {
        // Only the last separator-length − 1 bytes can still matter.
        const qsizetype keep = std::min<qsizetype>(separatorLength - 1, m_size);
        std::memmove(data, data + m_size - keep, size_t(keep));
        m_bufferStart += quint64(m_size - keep);
        m_size = keep;
        m_begin = 0;
        m_searched = 0;
        return true;
    }
    // Move the unfinished record to the front, so the buffer holds at most it and a chunk.
    if (m_begin > 0) {
        // Done only after the loop, when no handler still uses a view. With m_bufferStart 100,
        // m_begin 30 and m_size 45, 15 bytes move and m_bufferStart becomes 130.
        const qsizetype keep = m_size - m_begin;
        std::memmove(data, data + m_begin, size_t(keep));
        m_bufferStart += quint64(m_begin);
        m_searched -= m_begin;
        m_size = keep;
        m_begin = 0;
    }
    return true;
}

bool RecordSplitter::finish(const RecordHandler &onTrailing)
{
    if (m_stopped)
        return false;
    // A scanned record ends at the last committed byte here. In both branches, the first bytes of
    // an incomplete separator count as part of the record.
    if (m_scanning)
        return deliverReread(m_recordStart, m_position - m_recordStart, onTrailing);
    const qsizetype length = m_size - m_begin;
    if (length <= 0 || length > m_format.maxRecordBytes)
        return true;
    return onTrailing(QByteArrayView(m_buffer.get() + m_begin, length));
}

Expected<StreamedFile, FileReadError> StreamedFile::open(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // A null byte would cut the name short and open another file.
    if (name.isEmpty() || name.contains('\0'))
        return unexpected(FileReadError{FileReadError::Kind::missing, {}});
    FileDescriptor fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen())
        return unexpected(readErrorFor(errno));
    struct stat item {};
    if (::fstat(fd.get(), &item) != 0)
        return unexpected(readErrorFor(errno));
    if (!S_ISREG(item.st_mode))
        return unexpected(FileReadError{FileReadError::Kind::notRegularFile, {}});
    // Whole milliseconds, cut off: 5 s and 123,456,789 ns give 5123.
    const qint64 modifiedMs = qint64(item.st_mtim.tv_sec) * 1000 + item.st_mtim.tv_nsec / 1000000;
    return StreamedFile(std::move(fd), quint64(std::max<off_t>(item.st_size, 0)),
                        QDateTime::fromMSecsSinceEpoch(modifiedMs, Qt::UTC));
}

StreamedFile::StreamedFile(FileDescriptor fd, quint64 size, QDateTime modified)
    : m_fd(std::move(fd)), m_size(size), m_modified(std::move(modified))
{
}

Expected<quint64, FileReadError> StreamedFile::readChunks(
    quint64 offset, const std::function<bool(QByteArrayView)> &onChunk)
{
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(chunkBytes));
    quint64 at = offset;
    for (;;) {
        // The buffer is reused for each chunk, so a handler must copy what it wants to keep.
        const ssize_t got = ::pread(m_fd.get(), buffer.get(), size_t(chunkBytes), off_t(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(readErrorFor(errno));
        }
        if (got == 0)
            return at;
        at += quint64(got);
        // The offset returned includes the chunk at which the handler stopped, so a stop looks the
        // same as the end of the file.
        if (!onChunk(QByteArrayView(buffer.get(), qsizetype(got))))
            return at;
    }
}

Expected<QByteArray, FileReadError> StreamedFile::readAt(quint64 offset, qsizetype length,
                                                         qsizetype padding)
{
    // The array is longer than `length` by the uninitialised padding, so callers must cut it
    // themselves, as deliverReread does.
    QByteArray bytes(length + padding, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < length) {
        // pread may give fewer bytes than asked for, so the loop goes on until the length is
        // reached.
        const ssize_t got = ::pread(m_fd.get(), bytes.data() + total, size_t(length - total),
                                    off_t(offset + quint64(total)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(readErrorFor(errno));
        }
        if (got == 0)
            return unexpected(FileReadError{FileReadError::Kind::unreadable,
                                            QStringLiteral("The file became shorter while it was read.")});
        total += got;
    }
    return bytes;
}

Expected<RecordRead, FileReadError> StreamedFile::readRecords(quint64 offset, const RecordFormat &format,
                                                              const RecordHandler &onRecord,
                                                              const RecordHandler &onTrailing)
{
    RecordSplitter splitter(format, offset, [this](quint64 at, qsizetype length) -> std::optional<QByteArray> {
        Expected<QByteArray, FileReadError> bytes = readAt(at, length, RecordSplitter::padding);
        // A failed re-read costs just this record, while a failed chunk read below ends the whole
        // pass with an error, even after records were handed out.
        if (!bytes)
            return std::nullopt;
        return std::move(bytes).value();
    });
    quint64 at = offset;
    for (;;) {
        char *room = splitter.prepare(chunkBytes);
        const ssize_t got = ::pread(m_fd.get(), room, size_t(chunkBytes), off_t(at));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return unexpected(readErrorFor(errno));
        }
        if (got == 0)
            break;
        at += quint64(got);
        // After a stop, `at` covers the whole chunk, but consumed() ends at the last record dealt
        // with, so resuming must use consumed().
        if (!splitter.commit(qsizetype(got), onRecord))
            return RecordRead{at, splitter.consumed(), true};
    }
    bool stopped = false;
    // Without onTrailing the leftover bytes aren't reported; consumed() still points to their
    // start.
    if (onTrailing)
        stopped = !splitter.finish(onTrailing);
    return RecordRead{at, splitter.consumed(), stopped};
}

Expected<RecordRead, FileReadError> readRecordFile(const QString &path, const RecordFormat &format,
                                                   const RecordHandler &onRecord)
{
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(path);
    if (!file)
        return unexpected(file.error());
    return file->readRecords(0, format, onRecord, onRecord);
}

} // namespace quorvel
