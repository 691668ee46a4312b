// The record splitter of streamed reads: whatever the chunks the bytes arrive in, whatever
// the cap on a record and the bytes held before a long record is only scanned (and read
// again from its source), it hands out exactly the records of a whole read, in order: the
// non-empty pieces between separators that are within the cap, then with finish() the
// bytes after the last separator. A handler that stops ends the records there. Every record
// is followed by `padding` readable bytes, and consumed()/position() name the offsets of the
// last separator's end and of the last byte.
//   input: <separator length> <separator bytes> <cap> <hold> <flags> <stop after>
//          <chunk sizes…> \0 stream bytes
//   separator bytes: 0 LF, 1 RS, 2 CR, 3 "-"
//   flags: 1 re-reads long records, 2 re-reads fail, 4 feeds through prepare/commit, 8 starts
//   the stream at offset 1000
#include "support/FuzzTarget.h"

#include "QuorvelShared/Foundation/RecordStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace quorvel;

namespace {

struct Records {
    std::vector<QByteArray> list;
    std::optional<QByteArray> trailing;
    quint64 consumed = 0;
    friend bool operator==(const Records &, const Records &) = default;
};

// The whole read, by a plain search: the leftmost separator, then the next after it.
Records wholeRead(const QByteArray &bytes, const QByteArray &separator, qsizetype cap)
{
    Records records;
    qsizetype begin = 0;
    for (qsizetype at = bytes.indexOf(separator); at >= 0; at = bytes.indexOf(separator, begin)) {
        if (at - begin > 0 && at - begin <= cap)
            records.list.push_back(bytes.mid(begin, at - begin));
        begin = at + separator.size();
        records.consumed = quint64(begin);
    }
    if (bytes.size() - begin > 0 && bytes.size() - begin <= cap)
        records.trailing = bytes.mid(begin);
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const unsigned separatorLength = 1 + input.number(3);
    QByteArray separator;
    for (unsigned i = 0; i < separatorLength; ++i)
        separator += "\n\x1e\r-"[input.byte() % 4]; // a small alphabet, so separators occur
    const qsizetype cap = 1 + input.number(256);
    const qsizetype hold = input.number(256);
    const uint8_t flags = input.byte();
    const unsigned stopAfter = input.byte();
    const QByteArray chunkSizes = input.part();
    const QByteArray bytes = input.rest();
    // A stream may start at any offset of its file; the re-read function sees file offsets.
    const quint64 start = flags & 8 ? 1000 : 0;

    Records expected = wholeRead(bytes, separator, cap);
    expected.consumed += start;

    const bool rereads = flags & 1;
    const bool rereadFails = flags & 2;
    RecordSplitter::Reread reread;
    if (rereads) {
        reread = [&](quint64 offset, qsizetype length) -> std::optional<QByteArray> {
            FUZZ_CHECK(offset >= start && length > 0 && length <= cap);
            FUZZ_CHECK(offset - start + quint64(length) <= quint64(bytes.size()));
            if (rereadFails)
                return std::nullopt;
            QByteArray read = bytes.mid(qsizetype(offset - start), length);
            read.append(QByteArray(RecordSplitter::padding, '\xAA'));
            return read;
        };
    }
    RecordSplitter splitter(RecordFormat{separator, cap}, start, reread, hold);

    Records got;
    unsigned delivered = 0;
    const auto onRecord = [&](QByteArrayView record) {
        // The padding must be readable (ASan reports it otherwise).
        volatile char last = record.data()[record.size() + RecordSplitter::padding - 1];
        (void)last;
        got.list.push_back(record.toByteArray());
        return ++delivered != stopAfter;
    };

    qsizetype at = 0;
    qsizetype chunk = 0;
    bool going = true;
    while (going && at < bytes.size()) {
        const qsizetype length =
            std::min<qsizetype>(bytes.size() - at, chunk < chunkSizes.size() ? 1 + uint8_t(chunkSizes[chunk]) % 40 : 40);
        ++chunk;
        const QByteArrayView piece(bytes.constData() + at, length);
        if (flags & 4) {
            // prepare() may offer more room than is committed.
            char *room = splitter.prepare(length + 7);
            std::memcpy(room, piece.data(), size_t(length));
            going = splitter.commit(length, onRecord);
        } else {
            going = splitter.push(piece, onRecord);
        }
        at += length;
        FUZZ_CHECK(splitter.position() == start + quint64(at));
    }
    got.consumed = splitter.consumed();

    const bool failedRereads = rereads && rereadFails;
    if (!going) {
        // Stopped: exactly the records up to the one whose handler said stop.
        FUZZ_CHECK(delivered == stopAfter && splitter.stopped());
        if (!failedRereads) {
            FUZZ_CHECK(got.list.size() <= expected.list.size());
            FUZZ_CHECK(std::equal(got.list.begin(), got.list.end(), expected.list.begin()));
        }
        FUZZ_CHECK(!splitter.finish([](QByteArrayView) { return true; }));
        return 0;
    }
    // finish() leaves the splitter as it was: a second call gives the same.
    std::optional<QByteArray> firstTrailing;
    for (std::optional<QByteArray> *into : {&firstTrailing, &got.trailing}) {
        FUZZ_CHECK(splitter.finish([&](QByteArrayView record) {
            volatile char last = record.data()[record.size() + RecordSplitter::padding - 1];
            (void)last;
            *into = record.toByteArray();
            return true;
        }));
    }
    FUZZ_CHECK(firstTrailing == got.trailing);
    if (failedRereads) {
        // The records that could not be read again are missing; the others are in order.
        FUZZ_CHECK(got.consumed == expected.consumed);
        auto next = expected.list.begin();
        for (const QByteArray &record : got.list) {
            next = std::find(next, expected.list.end(), record);
            FUZZ_CHECK(next != expected.list.end());
            ++next;
        }
        return 0;
    }
    FUZZ_CHECK(got == expected);
    return 0;
}
