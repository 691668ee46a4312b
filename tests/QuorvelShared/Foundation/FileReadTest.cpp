/*
 * Checks reading files whose kind and size can't be taken for granted, and decoding their bytes as
 * UTF-8. openRegularFile hands back a descriptor once it has ruled out links, folders, pipes and
 * devices, and readRegularFile also holds the content to a limit; every refusal has a kind the
 * caller can act on. The decoder never fails: it puts replacement characters where bytes are
 * ill-formed, while isValidUtf8 tells whether that was needed.
 */
#include "QuorvelShared/Foundation/FileRead.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using Kind = FileReadError::Kind;

namespace {

// Gives nothing for a successful read, so a comparison with an expected kind fails cleanly instead
// of asking a result for an error it doesn't have.
std::optional<Kind> failure(const Expected<QByteArray, FileReadError> &result)
{
    if (result)
        return std::nullopt;
    return result.error().kind;
}

} // namespace

TEST(FileRead, ReadsRegularFilesUpToTheLimit)
{
    const test::TempDir dir;
    const QString exact = dir.write("exact", QByteArray(1000, 'a'));
    const QString over = dir.write("over", QByteArray(1001, 'a'));
    const QString empty = dir.write("empty", QByteArray());

    // The limit is inclusive: 1000 bytes pass with a limit of 1000, and 1001 are refused whole
    // rather than cut short.
    const auto read = readRegularFile(exact, 1000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 1000);
    EXPECT_EQ(failure(readRegularFile(over, 1000)), Kind::tooLarge);
    // The fallback "x" tells an empty file that was read from a read that failed.
    EXPECT_EQ(readRegularFile(empty, 1000).valueOr(QByteArray("x")), QByteArray());
}

TEST(FileRead, RefusesWhatIsNotARegularFile)
{
    const test::TempDir dir;
    const QString target = dir.write("target.txt", "text");
    const QString link = dir.filePath("link.txt");
    // The relative target is resolved from the link's own folder, so the link does lead to a
    // readable file and is refused for being a link.
    ASSERT_EQ(::symlink("target.txt", QFile::encodeName(link).constData()), 0);
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    dir.mkdir("folder");

    // A FIFO with no writer would block a plain open or read: this must answer at once.
    EXPECT_EQ(failure(readRegularFile(fifo, 100)), Kind::notRegularFile);
    EXPECT_EQ(failure(readRegularFile(link, 100)), Kind::symbolicLink);
    EXPECT_EQ(failure(readRegularFile(dir.filePath("folder"), 100)), Kind::notRegularFile);
    EXPECT_EQ(failure(readRegularFile(dir.filePath("absent"), 100)), Kind::missing);
    // A path through a regular file (ENOTDIR) is as missing.
    EXPECT_EQ(failure(readRegularFile(target + "/inside", 100)), Kind::missing);
    EXPECT_EQ(failure(readRegularFile(QString(), 100)), Kind::missing);
}

TEST(FileRead, OpenHandsBackTheCheckedDescriptorOfARegularFileOfAnySize)
{
    const test::TempDir dir;
    // The size has no limit here: opening leaves it to the caller how much to read.
    QByteArray large(5'000'000, 'a');
    large.replace(0, 5, "head:");
    const QString path = dir.write("large.log", large);
    ASSERT_EQ(::symlink("large.log", QFile::encodeName(dir.filePath("link")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);

    FileStamp stamp;
    const Expected<FileDescriptor, FileReadError> file = openRegularFile(path, &stamp);
    ASSERT_TRUE(file);
    // The stamp filled in while opening must equal the one taken from the path, so either can be
    // compared with the other later.
    EXPECT_EQ(stamp, fileStamp(path));
    EXPECT_EQ(stamp.size, 5'000'000);
    char head[5] = {};
    // Reading starts at the first byte, so the checks made while opening must not have moved the
    // descriptor's position.
    EXPECT_EQ(::read(file->get(), head, sizeof head), 5);
    EXPECT_EQ(QByteArray(head, 5), "head:");
    // Not handed on to the programs the application starts.
    EXPECT_TRUE(::fcntl(file->get(), F_GETFD) & FD_CLOEXEC);

    const auto refusal = [](const Expected<FileDescriptor, FileReadError> &opened) {
        return opened ? std::nullopt : std::optional(opened.error().kind);
    };
    EXPECT_EQ(refusal(openRegularFile(dir.filePath("link"))), Kind::symbolicLink);
    EXPECT_EQ(refusal(openRegularFile(dir.filePath("fifo"))), Kind::notRegularFile);
    EXPECT_EQ(refusal(openRegularFile(dir.path())), Kind::notRegularFile);
    // A device opens without trouble but this one never ends, so its kind has to be checked before
    // anything is read.
    EXPECT_EQ(refusal(openRegularFile(QStringLiteral("/dev/zero"))), Kind::notRegularFile);
    EXPECT_EQ(refusal(openRegularFile(dir.filePath("absent"))), Kind::missing);
}

TEST(FileRead, UnreadableFile)
{
    const test::TempDir dir;
    const QString path = dir.write("secret", "x");
    // Root may read a file whatever its mode says, so the read has to be done as an ordinary user
    // to be refused at all.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    ASSERT_TRUE(test::handToUnprivilegedUser(dir.path()));
    // The 0 stands for the expected kind; a successful read or another kind of failure gives 1.
    EXPECT_EQ(test::runUnprivileged([&] { return failure(readRegularFile(path, 100)) == Kind::unreadable ? 0 : 1; }), 0);
    // A file that opens but fails to read: the memory of this process at address 0.
    EXPECT_EQ(failure(readRegularFile(QStringLiteral("/proc/self/mem"), 100)), Kind::unreadable);
}

TEST(FileRead, BoundsWhatArrivesNotOnlyTheReportedSize)
{
    // Files under /proc report a size of 0 yet hold more: only a bounded read notices,
    // just as with a file that grows between the size check and the read.
    const QString maps = QStringLiteral("/proc/self/maps");
    // Reading the whole first proves that there are more than 16 bytes, so the refusal below is
    // due to the limit.
    const auto whole = readRegularFile(maps, 100'000'000);
    ASSERT_TRUE(whole);
    ASSERT_GT(whole->size(), 16);
    EXPECT_EQ(failure(readRegularFile(maps, 16)), Kind::tooLarge);
}

TEST(FileRead, DecodingRepairsEachMaximalIllFormedSubpart)
{
    const QString fffd(QChar(0xFFFD));
    struct Case {
        QByteArray bytes;
        QString text;
        bool valid;
    };
    // In the first row F18080, E180 and C2 are each the start of a character that breaks off, and
    // each becomes one replacement. The later 80, 80 and BF can't start a character, so they get
    // one apiece. In the same way EDA080 gives three, since A0 may not follow ED, while the
    // unfinished E282 gives one. Spaces in the hex are skipped by fromHex.
    const Case cases[] = {
        // The Unicode standard's own example of maximal subparts.
        {QByteArray::fromHex("61F18080E180C2628063 80BF64"),
         "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d", false},
        {QByteArray::fromHex("C0AF"), fffd + fffd, false},           // overlong
        {QByteArray::fromHex("EDA080"), fffd + fffd + fffd, false},  // surrogate
        {QByteArray::fromHex("F4908080"), fffd + fffd + fffd + fffd, false}, // above U+10FFFF
        {QByteArray::fromHex("41E282"), "A" + fffd, false},          // cut short at the end
        {QByteArray::fromHex("E282AC F09F9880"), QString::fromUtf16(u"\u20AC\U0001F600"), true},
        {QByteArray::fromHex("EFBBBF EFBBBF 61"), QString(QChar(0xFEFF)) + "a", true}, // one BOM dropped
        {QByteArray::fromHex("EFBB"), fffd, false},
        {QByteArray(), QString(), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodeUtf8Repairing(c.bytes), c.text) << c.bytes.toHex().toStdString();
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
    }
    // With false the byte order mark stays in the text; by default the first one is dropped.
    EXPECT_EQ(decodeUtf8Repairing(QByteArray::fromHex("EFBBBF61"), false), QString(QChar(0xFEFF)) + "a");
}

TEST(FileRead, ValidTextRoundTripsThroughTheDecoder)
{
    // U+FFFE is a noncharacter but well-formed in UTF-8, so it must survive, as must the emoji,
    // which takes two UTF-16 units. The mark in front comes back because its removal is switched
    // off.
    const QByteArray bytes = QByteArray::fromHex("EFBBBF") + QString::fromUtf16(u"h\u00E9\U0001F600\uFFFE").toUtf8();
    ASSERT_TRUE(isValidUtf8(bytes));
    EXPECT_EQ(decodeUtf8Repairing(bytes, false).toUtf8(), bytes);
}
