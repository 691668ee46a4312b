/*
 * Compares splitting bytes into records piece by piece with a plain split of the whole, then
 * checks reading records from files. wholeSplit works out the expected answer, streamedSplit feeds
 * the same bytes to a RecordSplitter in random pieces, and the two must agree for each seed, hold
 * size and reread setting tried. The other tests cover a handler that stops the reading, lines of
 * many megabytes, reading on from an offset and paths that are not regular files.
 */
#include "QuorvelShared/Foundation/RecordStream.h"

#include "support/TempDir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;

namespace {

const QByteArray eventsSeparator("\n\x1e\n");

// What a whole read gives: the pieces between separators, empty ones and those over the cap
// left out, and the piece after the last separator.
struct Split {
    QList<QByteArray> records;
    QByteArray trailing;
    // Offset just past the last separator, which is where an unfinished record begins.
    qsizetype consumed = 0;

    friend bool operator==(const Split &, const Split &) = default;
    // GoogleTest calls this when a comparison fails. Percent encoding keeps line feeds and control
    // bytes readable in the message.
    friend void PrintTo(const Split &split, std::ostream *out)
    {
        for (const QByteArray &record : split.records)
            *out << '[' << record.toPercentEncoding().constData() << "] ";
        *out << "trailing [" << split.trailing.toPercentEncoding().constData() << "] consumed "
             << split.consumed;
    }
};

// With a line feed as separator, "ab\n\ncd" gives the record "ab", the trailing piece "cd" and a
// consumed count of 4.
Split wholeSplit(const QByteArray &bytes, const RecordFormat &format)
{
    Split split;
    qsizetype begin = 0;
    for (;;) {
        const qsizetype at = bytes.indexOf(format.separator, begin);
        if (at < 0)
            break;
        const QByteArray record = bytes.mid(begin, at - begin);
        if (!record.isEmpty() && record.size() <= format.maxRecordBytes)
            split.records.append(record);
        // Moves on for records left out as well, so they count as consumed.
        begin = at + format.separator.size();
    }
    split.consumed = begin;
    const QByteArray rest = bytes.mid(begin);
    // A rest over the cap leaves trailing empty, and consumed still ends before it.
    if (rest.size() <= format.maxRecordBytes)
        split.trailing = rest;
    return split;
}

// Splits by pushing the bytes in pieces of random sizes (seeded, so a failure repeats).
Split streamedSplit(const QByteArray &bytes, const RecordFormat &format, quint32 seed, bool rereads,
                    qsizetype holdBytes)
{
    Split split;
    RecordSplitter::Reread reread;
    if (rereads) {
        // Gives the asked bytes followed by padding. The padding is filled with 'x', so that it
        // would show up in a record if it were taken for data.
        reread = [&bytes](quint64 offset, qsizetype length) -> std::optional<QByteArray> {
            QByteArray copy = bytes.mid(qsizetype(offset), length);
            copy.append(QByteArray(RecordSplitter::padding, 'x'));
            return copy;
        };
    }
    RecordSplitter splitter(format, 0, reread, holdBytes);
    QRandomGenerator random(seed);
    const auto collect = [&split](QByteArrayView record) {
        // A view owns no bytes, so what is kept beyond the call has to be copied.
        split.records.append(record.toByteArray());
        return true;
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Pieces are 1 to 9 bytes long, as bounded(9) gives 0 to 8, and never longer than what is
        // left.
        const qsizetype piece = std::min<qsizetype>(bytes.size() - at, 1 + random.bounded(9));
        splitter.push(QByteArrayView(bytes.constData() + at, piece), collect);
        at += piece;
    }
    // The unfinished rest goes to trailing and not to records. If the handler is not called,
    // trailing stays empty, just as wholeSplit leaves it.
    splitter.finish([&split](QByteArrayView record) {
        split.trailing = record.toByteArray();
        return true;
    });
    split.consumed = qsizetype(splitter.consumed());
    return split;
}

} // namespace

TEST(RecordStream, AnyChunkingGivesTheRecordsOfAWholeRead)
{
    // Records that straddle chunk edges, separators split across pushes, empty records,
    // a separator prefix inside a record, records just at and over the cap.
    const QByteArray events = "{\"a\":1}\n\x1e\n\n\x1e\n\n\x1e\n{\"b\":\"\n\x1e\"}\n\x1e\n"
                              "0123456789\n\x1e\n01234567890\n\x1e\n\n\x1e{\"half\":";
    const QByteArray lines = "one\n\ntwo\r\n0123456789\n01234567890123\nthree\nlast without a line feed";
    for (const auto &[bytes, separator] : {std::pair{events, eventsSeparator}, std::pair{lines, QByteArray("\n")}}) {
        // With a cap of 10, "0123456789" is kept and "01234567890" is left out. The record with a
        // separator prefix inside it is exactly 10 bytes long too, and "two" keeps its carriage
        // return, because only the line feed separates.
        const RecordFormat format{separator, 10};
        const Split expected = wholeSplit(bytes, format);
        for (quint32 seed = 1; seed <= 200; ++seed) {
            for (const bool rereads : {false, true}) {
                // Holds of 2 and 5 bytes are below the cap of 10 and 64 is above it. The outcome
                // must not depend on that, nor on whether bytes can be read again.
                for (const qsizetype hold : {qsizetype(2), qsizetype(5), qsizetype(64)}) {
                    ASSERT_EQ(streamedSplit(bytes, format, seed, rereads, hold), expected)
                        << "seed " << seed << (rereads ? " rereading" : "") << " hold " << hold;
                }
            }
        }
    }
}

TEST(RecordStream, StopsWhenTheHandlerSaysSo)
{
    RecordSplitter splitter(RecordFormat::jsonLines());
    QList<QByteArray> seen;
    const bool going = splitter.push("a\nb\nc\n", [&seen](QByteArrayView record) {
        seen.append(record.toByteArray());
        // Says stop at the second record, so "b" still arrives but "c" does not. Later pushes are
        // then refused.
        return seen.size() < 2;
    });
    EXPECT_FALSE(going);
    EXPECT_TRUE(splitter.stopped());
    EXPECT_EQ(seen, (QList<QByteArray>{"a", "b"}));
    EXPECT_FALSE(splitter.push("d\n", [](QByteArrayView) { return true; }));
}

TEST(RecordStream, FileReadEqualsWholeReadAndPassesOverAHugeLineWithoutHoldingIt)
{
    const test::TempDir dir;
    // A 12 MiB line (beyond what is held, so it is scanned and read again), a 20 MiB line
    // over the cap, short lines around them and a last line without a line feed.
    QByteArray bytes = "{\"first\":1}\n";
    bytes += QByteArray(12 * 1024 * 1024, 'a') + '\n';
    bytes += "{\"second\":2}\n";
    bytes += QByteArray(20 * 1024 * 1024, 'b') + '\n';
    bytes += "{\"third\":3}\n{\"last\":4}";
    const QString path = dir.write("big.jsonl", bytes);
    // The cap of 16 MiB lies between the two long lines: the first is delivered and the second is
    // passed over.
    const RecordFormat format{"\n", 16 * 1024 * 1024};

    QList<QByteArray> records;
    const Expected<RecordRead, FileReadError> read = readRecordFile(path, format, [&](QByteArrayView r) {
        records.append(r.toByteArray());
        return true;
    });
    ASSERT_TRUE(read);
    const Split expected = wholeSplit(bytes, format);
    QList<QByteArray> all = expected.records;
    // readRecordFile also hands over the last line without a line feed, so the trailing piece
    // belongs to the expected records.
    all.append(expected.trailing);
    EXPECT_EQ(records, all);
    EXPECT_EQ(read->end, quint64(bytes.size()));
    EXPECT_EQ(read->consumed, quint64(expected.consumed));

    // Reading on from an offset inside the file, leaving the unfinished record.
    Expected<StreamedFile, FileReadError> file = StreamedFile::open(path);
    ASSERT_TRUE(file);
    records.clear();
    const qsizetype from = bytes.indexOf("{\"second\"");
    const Expected<RecordRead, FileReadError> rest =
        file->readRecords(quint64(from), format, [&](QByteArrayView r) {
            records.append(r.toByteArray());
            return true;
        });
    ASSERT_TRUE(rest);
    // Unlike the whole read above, readRecords does not hand over the unfinished last record.
    EXPECT_EQ(records, (QList<QByteArray>{"{\"second\":2}", "{\"third\":3}"}));
    // sizeof counts the literal's closing null byte, hence the + 1: the 10 bytes of the last
    // record are taken off the file size. The count is an offset in the whole file and not from
    // where this read began.
    EXPECT_EQ(rest->consumed, quint64(bytes.size() - qsizetype(sizeof("{\"last\":4}")) + 1));
}

TEST(RecordStream, RefusesWhatIsNotARegularFile)
{
    const test::TempDir dir;
    const QString fifo = dir.filePath("named.jsonl");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits until a writer comes. There is none here,
    // so open has to return without one.
    const auto fifoOpened = StreamedFile::open(fifo);
    ASSERT_FALSE(fifoOpened);
    EXPECT_EQ(fifoOpened.error().kind, FileReadError::Kind::notRegularFile);
    const auto folder = StreamedFile::open(dir.mkdir("folder.jsonl"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind, FileReadError::Kind::notRegularFile);
    const auto missing = StreamedFile::open(dir.filePath("missing.jsonl"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileReadError::Kind::missing);
}
