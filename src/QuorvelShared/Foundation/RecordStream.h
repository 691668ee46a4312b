#pragma once

#include "QuorvelShared/Foundation/Expected.h"
#include "QuorvelShared/Foundation/FileDescriptor.h"
#include "QuorvelShared/Foundation/FileRead.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// Streaming reads of the files other programs write and we only read (agent transcripts,
// rollouts, indexes, events files). Such a file can be huge, can grow or be truncated while
// it is read, or can be a FIFO named like one, so it is never read whole or mapped: it is
// read in chunks and split into records as the bytes come, with a cap on one record. A
// record over the cap is passed over like one that does not decode, and is never held whole.
// Whatever the chunking, the records handed out are those a whole read of the same bytes
// would give.
//
// A splitter or a file is used by one thread at a time.
namespace quorvel {

// How a byte stream is cut into records.
struct RecordFormat {
    // The bytes that end a record (the separator belongs to no record).
    QByteArray separator;
    // Records longer than this are passed over.
    qsizetype maxRecordBytes = 0;

    // JSON Lines: records end at a line feed; a line over 64 MiB is passed over.
    static RecordFormat jsonLines();
};

// Called with each record in order; returns false to stop reading. The view is valid only
// during the call, and at least RecordSplitter::padding readable bytes follow it (a JSON
// parser that reads ahead may rely on that; their values are unspecified).
using RecordHandler = std::function<bool(QByteArrayView record)>;

// Cuts pushed bytes into records. Empty records are skipped. A record is held in memory up
// to `holdBytes`; a longer one is, when a re-read function is given, only scanned for its
// end and then read again from its source if it is within the cap, and otherwise held up to
// the cap. Either way memory never grows with a record beyond the cap.
class RecordSplitter {
public:
    static constexpr qsizetype padding = 64;
    // Gives `length` bytes of the stream at `offset` followed by `padding` more bytes of
    // room, or nothing when they cannot be read (the record is then passed over).
    using Reread = std::function<std::optional<QByteArray>(quint64 offset, qsizetype length)>;

    RecordSplitter(RecordFormat format, quint64 startOffset = 0, Reread reread = {},
                   qsizetype holdBytes = 8 * 1024 * 1024);
    ~RecordSplitter();
    RecordSplitter(const RecordSplitter &) = delete;
    RecordSplitter &operator=(const RecordSplitter &) = delete;

    // Room for `count` more bytes: write into it, then commit how many were written.
    char *prepare(qsizetype count);
    // Hands out every record the committed bytes complete. False once a handler stopped.
    bool commit(qsizetype count, const RecordHandler &onRecord);
    // prepare, copy and commit.
    bool push(QByteArrayView bytes, const RecordHandler &onRecord);

    // Hands out the bytes after the last separator, when there are any within the cap: what
    // a whole read treats as a last line without its line feed. Leaves the splitter as it
    // was. False when the handler stopped.
    bool finish(const RecordHandler &onTrailing);

    // The stream offset just after the last separator seen: where reading continues so that
    // an unfinished last record is read whole next time.
    quint64 consumed() const { return m_consumed; }
    // The stream offset after the last byte committed.
    quint64 position() const { return m_position; }
    bool stopped() const { return m_stopped; }

private:
    void ensureRoom(qsizetype count);
    bool deliverReread(quint64 offset, quint64 length, const RecordHandler &handler);
    void startScanning();

    RecordFormat m_format;
    Reread m_reread;
    qsizetype m_holdBytes;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;      // bytes in the buffer
    qsizetype m_begin = 0;     // where the unfinished record begins in the buffer
    qsizetype m_searched = 0;  // the buffer holds no separator that ends before this
    quint64 m_bufferStart;     // stream offset of m_buffer[0]
    quint64 m_position;
    quint64 m_consumed;
    // Scanning: the unfinished record is not held; only its start and, in the buffer, its
    // last separator-length − 1 bytes (a separator may begin there) are kept.
    bool m_scanning = false;
    quint64 m_recordStart = 0;
    bool m_stopped = false;
};

// What a streamed read covered.
struct RecordRead {
    // The file offset after the last byte read.
    quint64 end = 0;
    // The file offset just after the last separator read.
    quint64 consumed = 0;
    // A handler asked to stop.
    bool stopped = false;
};

// A file another program writes, opened for streamed reading: O_RDONLY | O_CLOEXEC |
// O_NONBLOCK, so a FIFO cannot block the open, and regular files only (checked on the
// opened descriptor). Movable, not copyable; closed when it goes.
class StreamedFile {
public:
    // Bytes read at once.
    static constexpr qsizetype chunkBytes = 1024 * 1024;

    static Expected<StreamedFile, FileReadError> open(const QString &path);

    StreamedFile(StreamedFile &&other) noexcept = default;
    StreamedFile &operator=(StreamedFile &&other) noexcept = default;
    ~StreamedFile() = default;

    // The size and content-modification time when the file was opened.
    quint64 size() const { return m_size; }
    QDateTime modified() const { return m_modified; }

    // Reads from `offset` to the end in chunks of at most chunkBytes; stops when the handler
    // returns false. Gives the offset after the last byte read.
    Expected<quint64, FileReadError> readChunks(quint64 offset,
                                                const std::function<bool(QByteArrayView)> &onChunk);
    // Exactly `length` bytes at `offset` followed by `padding` bytes of room, or an error
    // (also when the file ends sooner).
    Expected<QByteArray, FileReadError> readAt(quint64 offset, qsizetype length,
                                               qsizetype padding = 0);

    // Reads from `offset` to the end, handing out each record in order, then, when
    // `onTrailing` is given, the bytes after the last separator (see RecordSplitter::finish).
    Expected<RecordRead, FileReadError> readRecords(quint64 offset, const RecordFormat &format,
                                                    const RecordHandler &onRecord,
                                                    const RecordHandler &onTrailing = {});

private:
    StreamedFile(FileDescriptor fd, quint64 size, QDateTime modified);

    FileDescriptor m_fd;
    quint64 m_size = 0;
    QDateTime m_modified;
};

// Opens `path` and splits all of it into records, the bytes after the last separator
// included as the last record: what "the lines of the file" means for JSON Lines.
Expected<RecordRead, FileReadError> readRecordFile(const QString &path, const RecordFormat &format,
                                                   const RecordHandler &onRecord);

} // namespace quorvel
