#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/QStringPrinter.h"
#include "support/TerminalGrammar.h"
#include "support/TerminalOracle.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace quorvel;
using quorvel::test::TerminalOracle;

namespace {

// Feeds the stream to a surface in reads of random lengths (1 to `longest` bytes).
void differentialFeedInPieces(TerminalSurface &surface, const QByteArray &stream, std::mt19937 &random, int longest)
{
    qsizetype position = 0;
    while (position < stream.size()) {
        const qsizetype length = 1 + qsizetype(random() % unsigned(longest));
        surface.feed(stream.mid(position, length));
        position += length;
    }
}

// What differs from libvterm after the stream, fed whole to libvterm and to one surface,
// and in random reads to another; empty when both surfaces agree with libvterm.
QString differentialReport(const QByteArray &stream, int rows, int columns, unsigned seed, bool compareMouse = true)
{
    TerminalOracle oracle(rows, columns);
    oracle.feed(stream);
    TerminalSurface whole(rows, columns);
    whole.setWriter([](const QByteArray &) {});
    whole.feed(stream);
    QString report = test::terminalDifferences(whole, oracle, compareMouse);
    if (!report.isEmpty())
        return QStringLiteral("fed whole:\n") + report;
    TerminalSurface pieces(rows, columns);
    pieces.setWriter([](const QByteArray &) {});
    std::mt19937 random(seed);
    differentialFeedInPieces(pieces, stream, random, seed % 2 == 0 ? 7 : 200);
    report = test::terminalDifferences(pieces, oracle, compareMouse);
    if (!report.isEmpty())
        return QStringLiteral("fed in reads from seed %1:\n").arg(seed) + report;
    return {};
}

QString differentialEscaped(const QByteArray &bytes, qsizetype limit = 600)
{
    QString result;
    for (qsizetype i = 0; i < std::min(bytes.size(), limit); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b)
            result += QStringLiteral("\\e");
        else if (byte < 0x20 || byte >= 0x7f)
            result += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        else
            result += QLatin1Char(char(byte));
    }
    if (bytes.size() > limit)
        result += QStringLiteral("… (%1 bytes)").arg(bytes.size());
    return result;
}

} // namespace

// Streams from the grammar of sequences on which libvterm 0.1.4 is right, at a few sizes,
// in both of its mixes (narrow characters with every editing sequence; wide characters
// with whole-line editing).
TEST(TerminalDifferential, RandomStreamsShowWhatLibvtermShows)
{
    struct Size {
        int rows;
        int columns;
    };
    const Size sizes[] = {{4, 10}, {8, 23}, {24, 80}};
    int failures = 0;
    for (const Size size : sizes) {
        for (unsigned seed = 1; seed <= 120 && failures < 3; ++seed) {
            std::mt19937 random(seed * 7919 + unsigned(size.columns));
            QByteArray choices;
            const int length = 50 + int(random() % 700);
            for (int i = 0; i < length; ++i)
                choices += char(random() & 0xFF);
            choices[0] = char(seed % 2); // both mixes at every size
            const QByteArray stream = test::TerminalGrammar::stream(choices, size.rows, size.columns);
            const QString report = differentialReport(stream, size.rows, size.columns, seed);
            if (report.isEmpty())
                continue;
            ++failures;
            ADD_FAILURE() << size.rows << "x" << size.columns << ", seed " << seed << ", stream "
                          << differentialEscaped(stream).toStdString() << "\n"
                          << report.toStdString();
        }
    }
}

// Recorded output of real programs at 80x24 with TERM=xterm-256color: a shell session with
// a coloured prompt, `ls --color`, vim opening, scrolling and editing a file (and a C header
// in syntax colours), less paging one, and htop's frames. htop asks for the mouse with two
// modes in one sequence, of which libvterm 0.1.4 takes the first only: the mouse mode is not
// compared here.
TEST(TerminalDifferential, RecordedProgramsShowWhatLibvtermShows)
{
    for (const char *name : {"shell", "ls-color", "vim", "vim-syntax", "less", "htop"}) {
        SCOPED_TRACE(name);
        const QByteArray stream = test::testFile(QStringLiteral("data/terminal/%1.bin").arg(QLatin1String(name)));
        ASSERT_FALSE(stream.isEmpty());
        for (unsigned seed : {2U, 3U}) {
            const QString report = differentialReport(stream, 24, 80, seed, false);
            EXPECT_TRUE(report.isEmpty()) << report.toStdString();
            if (!report.isEmpty())
                break;
        }
    }
}

// The fuzz target's seeds, at the size their first two bytes give, without the read plan.
// Left out: modes-requests-broken-utf8, made of what libvterm 0.1.4 gets wrong (several
// modes in one sequence, a status request for an unknown setting, invalid UTF-8).
TEST(TerminalDifferential, FuzzSeedsShowWhatLibvtermShows)
{
    for (const char *name : {"bash-prompt", "ls-color", "tput-screen"}) {
        SCOPED_TRACE(name);
        const QByteArray seed
            = test::testFile(QStringLiteral("../fuzz/corpus/TerminalOutput/%1").arg(QLatin1String(name)));
        ASSERT_GT(seed.size(), 2);
        const int rows = std::max(static_cast<unsigned char>(seed[0]) % 60 + 1, 2);
        const int columns = std::max(static_cast<unsigned char>(seed[1]) % 200 + 1, 2);
        const qsizetype planEnd = seed.indexOf('\0', 2);
        const QByteArray stream = planEnd < 0 ? QByteArray() : seed.mid(planEnd + 1);
        ASSERT_FALSE(stream.isEmpty());
        const QString report = differentialReport(stream, rows, columns, 5);
        EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    }
}

// The harness itself: a difference in a cell, the cursor or the scrollback is reported
// with its place and both sides.
TEST(TerminalDifferential, ReportsWhereTheScreensDiffer)
{
    TerminalOracle oracle(3, 10);
    oracle.feed("\x1b[1;31mab\x1b[m\r\n1\r\n2\r\n3");
    TerminalSurface surface(3, 10);
    surface.feed("\x1b[1;31mab\x1b[m\r\n1\r\n2\r\n3");
    EXPECT_EQ(test::terminalDifferences(surface, oracle), QString());

    surface.feed("\x1b[1;2Hx");
    const QString report = test::terminalDifferences(surface, oracle);
    EXPECT_TRUE(
        report.contains("row 0, column 1: ours 'x' U+0078 width 1, fg default, bg default | libvterm (empty) width 1"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("cursor: ours (0, 2) | libvterm (2, 1)")) << report.toStdString();

    TerminalSurface other(3, 10);
    other.feed("\x1b[1;31mAb\x1b[m\r\n1\r\n2\r\n3");
    EXPECT_TRUE(test::terminalDifferences(other, oracle).contains("scrollback line -1: ours \"Ab\" | libvterm \"ab\""));
}
