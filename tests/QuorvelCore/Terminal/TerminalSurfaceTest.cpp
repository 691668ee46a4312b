#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

using namespace quorvel;

namespace {

QString lineText(const TerminalSurface &surface, int index)
{
    return surface.text(index, 0, index, surface.columns() - 1);
}

struct Recorder {
    QList<QByteArray> writes;
    void attach(TerminalSurface &surface)
    {
        surface.setWriter([this](const QByteArray &bytes) { writes << bytes; });
    }
};

} // namespace

TEST(TerminalSurface, ScrollbackTakesLinesThatLeaveTheScreen)
{
    TerminalSurface surface(5, 20);
    for (int i = 1; i <= 12; ++i)
        surface.feed(
            QByteArray("\x1b[3") + QByteArray::number(i % 8) + "mline " + QByteArray::number(i) + "\x1b[m\r\n");
    EXPECT_EQ(surface.scrollbackSize(), 8);
    EXPECT_EQ(lineText(surface, -8), "line 1");
    EXPECT_EQ(lineText(surface, -1), "line 8");
    EXPECT_EQ(lineText(surface, 0), "line 9");
    std::vector<TerminalCell> cells;
    surface.line(-8, cells);
    EXPECT_EQ(cells[0].style.foreground, TerminalColor::indexed(1)) << "colours stay in the scrollback";
    EXPECT_EQ(surface.linesPushed(), 8);

    TerminalSurface capped(2, 10, 3);
    for (int i = 0; i < 10; ++i)
        capped.feed(QByteArray::number(i) + "\r\n");
    EXPECT_EQ(capped.scrollbackSize(), 3);
    EXPECT_EQ(lineText(capped, -3), "6");
}

TEST(TerminalSurface, ScrollbackKeepsEveryCellOfALine)
{
    // Styles that change and repeat, a wide character, a combining mark, a blank cell with
    // a background, an RGB colour and a coloured erase to the end of the line.
    const QByteArray line = "\x1b[1;31mred\x1b[0m plain\x1b[44m \x1b[m\xe4\xb8\xad"
                            "e\xcc\x81\x1b[7mrev\x1b[m"
                            "\x1b[38;2;1;2;3mrgb\x1b[4;31munder\x1b[4;31m!\x1b[m \x1b[42m\x1b[K";
    TerminalSurface surface(3, 40);
    surface.feed(line);
    std::vector<TerminalCell> onScreen;
    surface.line(0, onScreen);
    surface.feed("\x1b[m\r\n\r\n\r\n");
    ASSERT_EQ(surface.scrollbackSize(), 1);
    std::vector<TerminalCell> stored;
    surface.line(-1, stored);
    ASSERT_EQ(stored.size(), onScreen.size()) << "a coloured erase keeps the line's full width";
    for (std::size_t column = 0; column < stored.size(); ++column) {
        const TerminalCell &a = onScreen[column];
        const TerminalCell &b = stored[column];
        EXPECT_EQ(b.width, a.width) << column;
        EXPECT_EQ(b.style, a.style) << column;
        ASSERT_EQ(b.count, a.count) << column;
        for (int i = 0; i < a.count; ++i)
            EXPECT_EQ(b.characters[i], a.characters[i]) << column;
    }
    EXPECT_EQ(lineText(surface, -1), QStringLiteral("red plain \u4e2de\u0301revrgbunder!"));
}

TEST(TerminalSurface, ResizingKeepsTheScrollbackConsistent)
{
    TerminalSurface surface(6, 30);
    for (int i = 1; i <= 10; ++i)
        surface.feed("row " + QByteArray::number(i) + "\r\n");
    // A wrapped line with a wide character on screen.
    surface.feed(QByteArray(40, 'w') + "\xe4\xb8\xad" + "\r\n");
    const int before = surface.scrollbackSize();
    const auto snapshot = [&] {
        QStringList lines;
        for (int i = -surface.scrollbackSize(); i < surface.rows(); ++i)
            lines << lineText(surface, i);
        return lines;
    };
    const QStringList all = snapshot();

    // A shorter screen pushes rows into the scrollback; a taller one takes them back.
    surface.resize(3, 30);
    EXPECT_GT(surface.scrollbackSize(), before);
    surface.resize(6, 30);
    EXPECT_EQ(surface.scrollbackSize(), before);
    EXPECT_EQ(snapshot(), all);

    // Width changes rewrap the lines: rows go into the scrollback or come back from it as
    // the lines take more rows or fewer, the cursor stays on its empty row at the bottom,
    // and the text read as lines stays the same. Back at 30 columns every line is as it was.
    // (Two columns is the narrowest a surface gets.)
    const auto joined
        = [&] { return surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, surface.columns() - 1); };
    const QString text = joined();
    const struct {
        int columns;
        int stored;
    } widths[] = {{10, 10}, {3, 29}, {2, 46}, {80, 6}, {30, 7}};
    for (const auto &width : widths) {
        surface.resize(6, width.columns);
        EXPECT_EQ(surface.scrollbackSize(), width.stored) << width.columns;
        EXPECT_EQ(surface.cursorRow(), 5) << width.columns;
        EXPECT_EQ(surface.cursorColumn(), 0) << width.columns;
        EXPECT_EQ(joined(), text) << width.columns;
    }
    EXPECT_EQ(surface.scrollbackSize(), before);
    EXPECT_EQ(snapshot(), all);
    EXPECT_EQ(lineText(surface, -1), "row 7");
    EXPECT_EQ(lineText(surface, 3), QString(30, QLatin1Char('w')));
    // Growing and shrinking the height after narrowing keeps the bookkeeping in step.
    surface.resize(2, 10);
    EXPECT_EQ(surface.scrollbackSize(), 14);
    surface.resize(12, 50);
    EXPECT_EQ(surface.scrollbackSize(), 0) << "all the text fits on the taller, wider screen";
    EXPECT_EQ(surface.cursorRow(), 11);
    surface.resize(6, 30);
    EXPECT_EQ(surface.scrollbackSize(), before);
    EXPECT_EQ(snapshot(), all);
    EXPECT_EQ(surface.linesPushed(), surface.scrollbackSize());

    surface.feed("after\r\n");
    EXPECT_TRUE(surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, 29).contains("after"));
}

TEST(TerminalSurface, RepeatPrintsTheLastCharacterAgain)
{
    TerminalSurface surface(4, 20);
    surface.feed("ab\x1b[3bc\xe4\xb8\xad\x1b[2b\x1b[b");
    EXPECT_EQ(lineText(surface, 0), QString::fromUtf8("abbbbc\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"));
    surface.feed("\r\nx\x1b[99999999b");
    EXPECT_LE(surface.scrollbackSize(), 2) << "a huge count prints one screen at most";

    // The character to repeat, whatever controls follow it; and characters split between
    // reads, which arrive whole.
    const struct {
        QList<QByteArray> reads;
        const char *line;
    } cases[] = {
        {{"ab\r\x1b[b"}, "bb"},
        {{"x\xe4\xb8", "\xad\x1b[b"}, "x\xe4\xb8\xad\xe4\xb8\xad"},
        {{"\xc3\xa9\x07\x1b[b"}, "\xc3\xa9\xc3\xa9"},
        {{"z", "\x07\x7f", "\x1b[b"}, "zz"},
        {{"q\xe4\xb8\x07\x1b[b"}, "q\xef\xbf\xbd\xef\xbf\xbd"}, // a character cut short is a U+FFFD, repeated
        {{"a\xf0\x9f", "\x98",
             "\x80"
             "b"},
            "a\xf0\x9f\x98\x80"
            "b"},
        {{"\x1b[31mc\xc3", "\xa9", "d"},
            "c\xc3\xa9"
            "d"},
    };
    for (const auto &test : cases) {
        TerminalSurface fresh(4, 20);
        for (const QByteArray &read : test.reads)
            fresh.feed(read);
        EXPECT_EQ(lineText(fresh, 0), QString::fromUtf8(test.line)) << test.reads.join("|").toStdString();
    }
}

TEST(TerminalSurface, CopiedTextJoinsFilledLines)
{
    TerminalSurface surface(4, 10);
    surface.feed("0123456789abc\r\nshort   \r\nx");
    EXPECT_EQ(surface.text(0, 0, 3, 9), "0123456789abc\nshort\nx");
    EXPECT_EQ(surface.text(0, 3, 2, 2), "3456789abc\nsho");
    surface.feed("\r\n\xe4\xb8\xad\xe6\x96\x87!");
    std::vector<TerminalCell> cells;
    surface.line(3, cells);
    EXPECT_EQ(cells[0].width, 2);
    EXPECT_EQ(cells[1].width, 0);
    EXPECT_EQ(cells[4].characters[0], U'!') << "wide characters take two cells";
    EXPECT_EQ(lineText(surface, 3), QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87!"));
}

TEST(TerminalSurface, BracketedPasteModeIsTrackedAcrossReads)
{
    struct Case {
        QList<QByteArray> chunks;
        bool bracketed;
    };
    const Case cases[] = {
        {{"\x1b[?2004h"}, true},
        {{"\x1b[?20", "04h"}, true},
        {{"\x1b", "[", "?", "2004", "h"}, true},
        {{"\x1b[?1049;2004h"}, true},
        {{"\x1b[?2004;1h"}, true},
        {{"\x1b[?2004h", "\x1b[?2004l"}, false},
        {{"\x1b[?2004h", "text\x1b", "c"}, false},
        {{"\x1b[?2004h", "\x1b(c\x1b#c"}, true}, // behind an intermediate byte 'c' is no reset
        {{"\x1b[?2004h", "\x1b(\x1b", "c"}, false}, // a new ESC starts afresh
        {{"\x1b[2004h"}, false}, // not a private mode
        {{"\x1b[?12004h"}, false},
        {{"\x1b[?2004$h"}, false}, // an intermediate byte makes it another sequence
        {{"\x1b]0;\x1b[?2004h\x07"}, true},
    };
    for (const Case &c : cases) {
        TerminalSurface surface(5, 20);
        for (const QByteArray &chunk : c.chunks)
            surface.feed(chunk);
        EXPECT_EQ(surface.isBracketedPaste(), c.bracketed) << c.chunks.join("|").toStdString();
    }
    TerminalSurface surface(5, 20);
    surface.feed("\x1b[?2004h");
    EXPECT_EQ(surface.pasteBytes(QString::fromUtf16(u"a\x1b[201~b\r\nc\u009b\td")),
        QByteArray("\x1b[200~a[201~b\rc\td\x1b[201~"));
    surface.feed("\x1b[?2004l");
    EXPECT_EQ(surface.pasteBytes("x\ny"), QByteArray("x\ry"));
}

TEST(TerminalSurface, KeysFollowTheProgramsModes)
{
    TerminalSurface surface(5, 20);
    Recorder recorder;
    recorder.attach(surface);
    struct Case {
        QByteArray modes;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QByteArray sent;
    };
    const Case cases[] = {
        {"", Qt::Key_Up, Qt::NoModifier, "", "\x1b[A"},
        {"\x1b[?1h", Qt::Key_Up, Qt::NoModifier, "", "\x1bOA"},
        {"\x1b[?1h", Qt::Key_Down, Qt::NoModifier, "", "\x1bOB"},
        {"\x1b[?1l", Qt::Key_Down, Qt::NoModifier, "", "\x1b[B"},
        {"", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {"", Qt::Key_W, Qt::ControlModifier, "\x17", "\x17"},
        {"", Qt::Key_B, Qt::AltModifier, "b",
            "\x1b"
            "b"},
        {"", Qt::Key_Return, Qt::NoModifier, "\r", "\r"},
        {"", Qt::Key_Backspace, Qt::NoModifier, "\x7f", "\x7f"},
        {"", Qt::Key_A, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"), "\xc3\xa9"},
        {"", Qt::Key_F1, Qt::NoModifier, "", "\x1bOP"},
    };
    for (const Case &c : cases) {
        surface.feed(c.modes);
        recorder.writes.clear();
        EXPECT_TRUE(surface.sendKey(c.key, c.modifiers, c.text));
        EXPECT_EQ(recorder.writes, QList<QByteArray> {c.sent}) << c.sent.toStdString();
    }
}

TEST(TerminalSurface, WheelReportsAndMotionReportsThroughTheEmulator)
{
    TerminalSurface surface(10, 40);
    Recorder recorder;
    recorder.attach(surface);
    surface.wheel(true, 3, 2, 4, Qt::NoModifier);
    EXPECT_TRUE(recorder.writes.isEmpty())
        << "no reports while the program has not asked" << recorder.writes.join("|").toStdString();

    surface.feed("\x1b[?1000;1006h");
    EXPECT_NE(surface.mouseMode(), 0);
    surface.wheel(true, 3, 2, 4, Qt::NoModifier);
    ASSERT_EQ(recorder.writes.size(), 1) << "one write per wheel event";
    EXPECT_EQ(recorder.writes[0], QByteArray("\x1b[<64;5;3M").repeated(3));
    recorder.writes.clear();
    surface.wheel(false, 1, 0, 0, Qt::ControlModifier);
    EXPECT_EQ(recorder.writes, QList<QByteArray> {"\x1b[<81;1;1M"});

    // Motion without a button held, reported by libvterm itself, passes unchanged.
    surface.feed("\x1b[?1003;1006h");
    recorder.writes.clear();
    surface.mouseMove(5, 7, Qt::NoModifier);
    ASSERT_EQ(recorder.writes.size(), 1);
    EXPECT_TRUE(recorder.writes[0].startsWith("\x1b[<35;8;6")) << recorder.writes[0].toStdString();
    EXPECT_TRUE(recorder.writes[0].endsWith("M"));

    surface.feed("\x1b[?1004h");
    recorder.writes.clear();
    surface.focusChanged(true);
    EXPECT_EQ(recorder.writes, QList<QByteArray> {"\x1b[I"});
}

TEST(TerminalSurface, HostileOutputNeverBreaksTheScreen)
{
    TerminalSurface surface(24, 80, 200);
    Recorder recorder;
    recorder.attach(surface);
    QByteArray csi = "\x1b[";
    for (int i = 0; i < 500; ++i)
        csi += QByteArray::number(i) + ';';
    csi += "m";
    const QByteArray inputs[] = {
        csi, "\x1b]0;" + QByteArray(100000, 'x'), // an OSC that never ends
        "\x1b]52;c;aGVsbG8=\x07", // a clipboard write
        "\x1bP" + QByteArray(5000, 'q'), // an unterminated DCS
        "\x1b[99999999999999999999;99999999999999999H", "\x1b[?1049h\x1b[2J\x1b[?1049l",
        "\xff\xfe\xc3\x28\xe2\x82", // broken UTF-8
    };
    for (const QByteArray &input : inputs)
        surface.feed(input);
    QRandomGenerator random(42);
    QByteArray noise(1 << 20, '\0');
    for (char &byte : noise)
        byte = char(random.bounded(256));
    surface.feed(noise);
    // Sequences that crash or hang libvterm 0.1.4 itself, each with the resize that sets
    // the trap; the surface defuses them.
    struct Trap {
        QByteArray before;
        int rows, columns;
        QByteArray after;
    };
    const Trap traps[] = {
        {"", 0, 0, "\x1b[b"}, // a repeat with nothing to repeat
        {"\x1b"
         "c",
            0, 0, "\x1b[0b"},
        {"x\n", 0, 0, "\xcc\x81\x1b[3b"}, // a repeat of a lone combining mark
        {"\x1b"
         "e",
            0, 0, "\xe2\x80\x8b\x1b[b"},
        {"", 2, 3,
            "4*Hq>\x1bS5\\PbT$\x90"
            "ac\xef\xbc\xa1\x1b[b"}, // a repeat of a wide character
        {"\n\n\n\n\n\n\n\x1b"
         "7",
            7, 71,
            "\x1b"
            "8\x1b#3x"}, // a saved cursor below a shrunk screen
        {"\x1b#8", 15, 56, "\x1b#6"}, // a double-width line after shrinking
        {"\x1b#8", 8, 47, "\x1b[K"}, // an erase after the alignment test
        {"\x1b[20;25r", 5, 40,
            "\x1b[S\x1b[T\x1b"
            "D\x1b"
            "M"}, // a scrolling region below a shrunk screen
        {"\x1b[?69h\x1b[10;60s", 10, 20, "\x1b[S\x1b[@\x1b[P"},
        {"\x1b[5;10r\x1b", 3, 81, "T\x1b[T"}, // the resize came inside a sequence
        {"\x1b[?6h\x1b[5;10r\x1b", 3, 87, "\x0b"}, // a control inside it
        {"\x1b[6;9r\x1b[\x94", 2, 65, "\x94\r\n\x1b[S"}, // a sequence a high byte ended
        {"", 0, 0, "\x1b![" + QByteArray(40, ';') + "m"}, // a CSI behind an intermediate byte,
        {"", 0, 0, "\x1b\x91[" + QByteArray(40, ';') + "4h"}, // a byte libvterm ignores
        {"", 0, 0, "\x1b#\x7f[" + QByteArray(40, ';') + "m"}, // or both
        {"\x1b!#8", 8, 47, "\x1b[K"}, // the alignment test behind one
        {"x\x1b[5T", 4, 18, "\x1b[K"}, // text below the cursor of a shrinking screen
        {"\x1b[" + QByteArray("1;").repeated(40) + "m", 0, 0, "\x1b[1:2:3:4:5:6:7:8:9:1:2:3:4:5:6:7:8:9:1m"},
        {"", 0, 0,
            "\x1b[?1049h\x1b"
            "7\x1b[30;90H"},
    };
    for (const Trap &trap : traps) {
        TerminalSurface fresh(29, 85);
        fresh.feed(trap.before);
        if (trap.rows)
            fresh.resize(trap.rows, trap.columns);
        fresh.feed(trap.after);
        fresh.feed("\x1b"
                   "8ok");
        fresh.resize(1, 1);
        fresh.feed("\x1b[?1049l\x1b"
                   "8x\x1b#6\x1b[5b");
    }

    // A sequence libvterm ends where a scan might not (a CSI with a digit after an intermediate
    // byte or a leader after an argument, an ESC _ that is no string to libvterm), or a string
    // whose line feed runs at once, before the screen shrinks under its scrolling margins.
    for (const QByteArray &invalid :
        {QByteArray("9  4"), QByteArray("1?"), QByteArray("\x1b_?"), QByteArray("\x1b]?")}) {
        TerminalSurface narrow(60, 2);
        narrow.feed("\x1b[6;9r\r\n9  4096 D h\x1b[\n" + invalid);
        narrow.resize(1, 1);
        narrow.feed("096m\r\n");
    }

    // An ESC inside a sequence starts a new one, as in libvterm: the cursor restore after an
    // unfinished ESC # stays a restore.
    TerminalSurface restoring(5, 20);
    restoring.feed("ab\x1b"
                   "7cd\x1b#\x1b"
                   "8X");
    EXPECT_TRUE(lineText(restoring, 0).startsWith("abXd")) << lineText(restoring, 0).toStdString();

    // Whatever came before, a reset leaves a working terminal.
    surface.feed("\x18\x1b\\\x1b"
                 "c\x1b[mready");
    EXPECT_EQ(lineText(surface, 0), "ready");
    surface.resize(5, 5);
    surface.resize(30, 120);
}

namespace {

// What a program's modes show from outside: the screen's state, the bytes keys and the mouse
// send, and how text lands (insert and newline modes).
struct ModeView {
    bool altScreen, cursorVisible, bracketedPaste;
    int mouseMode;
    QList<QByteArray> sent;
    QString text;
    bool operator==(const ModeView &) const = default;
};

void PrintTo(const ModeView &view, std::ostream *out)
{
    *out << "alt " << view.altScreen << " cursor " << view.cursorVisible << " paste " << view.bracketedPaste
         << " mouse " << view.mouseMode << " sent " << QByteArray(view.sent.join('|')).toStdString() << " text "
         << view.text.toStdString();
}

ModeView viewModes(const QList<QByteArray> &reads)
{
    TerminalSurface surface(6, 30);
    Recorder recorder;
    recorder.attach(surface);
    surface.feed("main\r\n");
    for (const QByteArray &read : reads)
        surface.feed(read);
    surface.feed("ab\rX\nc");
    surface.sendKey(Qt::Key_Up, Qt::NoModifier, {});
    surface.mouseButton(1, true, Qt::NoModifier);
    surface.mouseButton(1, false, Qt::NoModifier);
    surface.wheel(false, 1, 2, 4, Qt::NoModifier);
    return {surface.isAltScreen(), surface.isCursorVisible(), surface.isBracketedPaste(), surface.mouseMode(),
        recorder.writes, surface.text(0, 0, 2, 29)};
}

} // namespace

TEST(TerminalSurface, EveryModeOfASetOrResetActsAsIfSentAlone)
{
    // Each case: the sequences' leader, then per sequence its modes and final byte.
    const struct {
        QByteArray leader;
        QList<QPair<QByteArray, char>> sequences;
    } cases[] = {
        {"?", {{"1006;1000", 'h'}}},
        {"?", {{"1000;1006", 'h'}}},
        {"?", {{"1002;1006", 'h'}, {"1002;1006", 'l'}}},
        {"?", {{"1003;1015", 'h'}}},
        {"?", {{"2004;1049", 'h'}}},
        {"?", {{"1049;2004", 'h'}, {"2004;1049", 'l'}}},
        {"?", {{"1;25", 'l'}}},
        {"?", {{"25;1", 'h'}, {";25", 'l'}}},
        {"", {{"4;20", 'h'}}},
    };
    for (const auto &c : cases) {
        QList<QByteArray> combined;
        QList<QByteArray> alone;
        QList<QByteArray> byteByByte;
        for (const auto &[modes, final] : c.sequences) {
            combined << "\x1b[" + c.leader + modes + final;
            for (const QByteArray &mode : modes.split(';'))
                alone << "\x1b[" + c.leader + mode + final;
            for (const char byte : combined.last())
                byteByByte << QByteArray(1, byte);
        }
        const std::string name = combined.join("|").toStdString();
        const ModeView expected = viewModes(alone);
        EXPECT_EQ(viewModes(combined), expected) << name;
        EXPECT_EQ(viewModes(byteByByte), expected) << name;
    }

    // What the modes sent alone give, spelled out for the mouse of a curses program.
    const ModeView mouse = viewModes({"\x1b[?1006;1000h"});
    EXPECT_EQ(mouse.sent.mid(1), (QList<QByteArray> {"\x1b[<0;1;1M", "\x1b[<0;1;1m", "\x1b[<65;5;3M"}));
    const ModeView full = viewModes({"\x1b[?2004;1049h\x1b[?1h\x1b[?1;25l"});
    EXPECT_TRUE(full.altScreen && full.bracketedPaste && !full.cursorVisible);
    EXPECT_EQ(full.sent.value(0), "\x1b[A");
    EXPECT_FALSE(full.text.contains("main"));
}

TEST(TerminalSurface, StatusRequestsForUnknownSettingsGetTheInvalidReply)
{
    const QByteArray invalid = "\x1bP0$r\x1b\\";
    const struct {
        QList<QByteArray> reads;
        QByteArray reply;
    } cases[] = {
        {{"\x1bP$qx\x1b\\"}, invalid},
        {{"\x1bP$q\x1b\\"}, invalid},
        {{"\x1bP$qmm\x07"}, invalid},
        {{"\x1bP$q" + QByteArray(300, 'x') + "\x1b\\"}, invalid},
        {{"\x1b", "P$", "q", "x\x1b", "\\"}, invalid},
        {{QByteArrayLiteral("\x1bP$q\0\x7fx\x1b\\")}, invalid}, // NUL and DEL inside are skipped
        {{QByteArrayLiteral("\x1b(P$q\0\x7fx\x1b\\")}, ""}, // ESC ( P designates a set: no request
        // Settings libvterm knows are its to answer, whole even across reads.
        {{"\x1bP$qm\x1b\\"}, "\x1bP1$rm\x1b\\"},
        {{"\x1bP$", "q \x0aq\x07"}, "\x1bP1$r1 q\x1b\\"},
        {{"\x1b[2;4r\x1bP$qr\x1b", "\\"}, "\x1bP1$r2;4r\x1b\\"},
        // Replies come in the order of the requests.
        {{"\x1b[5n\x1bP$qz\x1b\\\x1b[6n"}, "\x1b[0n" + invalid + "\x1b[1;1R"},
        // Other strings, and requests an escape or a cancel abandons, get no reply.
        {{"\x1bPq#0;2;0;0;0\x1b\\"}, ""},
        {{"\x1bP$qx\x18"}, ""},
        {{"\x1bP$qx\x1b[5n"}, "\x1b[0n"},
    };
    for (const auto &c : cases) {
        TerminalSurface surface(5, 20);
        QByteArray written;
        surface.setWriter([&written](const QByteArray &bytes) { written += bytes; });
        for (const QByteArray &read : c.reads)
            surface.feed(read);
        EXPECT_EQ(written, c.reply) << c.reads.join("|").toStdString();
    }

    // The line feed inside a request runs at once, and the text after it prints.
    TerminalSurface surface(5, 20);
    surface.feed("a\x1bP$q\nx\x1b\\b\x1bP$qx\x1b"
                 "7c\x1b"
                 "8d");
    EXPECT_EQ(surface.text(0, 0, 1, 19), "a\n bd");
}

TEST(TerminalSurface, InvalidUtf8ShowsTheSameWhereverAReadEnds)
{
    // Each ill-formed sequence is one replacement character: a character cut short (by text,
    // a control or an escape sequence), bytes no character starts with, an overlong form, a
    // surrogate and a code point past U+10FFFF.
    const QByteArray output = "ab\xec"
                              "8cd \xc3\x07\xa9 \xe4\xb8x\r\n"
                              "\x80\xbf \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf5\xff\r\n"
                              "\xf0\x9f\x98\x1b[1m!\x1b[m \xe4\xb8\xad\xf0\x9f\x98\x80"
                              "e\xcc\x81\xc3\r\n"
                              "\x1b[\xc3\xa9"
                              "q\x1b[2b"; // a character inside a CSI is skipped
    const QString expected = QString::fromUtf8("ab\xef\xbf\xbd"
                                               "8cd \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbdx\n"
                                               "\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd "
                                               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd "
                                               "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd "
                                               "\xef\xbf\xbd\xef\xbf\xbd\n"
                                               "\xef\xbf\xbd! \xe4\xb8\xad\xf0\x9f\x98\x80"
                                               "e\xcc\x81\xef\xbf\xbd\n"
                                               "\xef\xbf\xbd\xef\xbf\xbd");
    const auto screen = [](const QList<QByteArray> &reads) {
        TerminalSurface surface(6, 40);
        for (const QByteArray &read : reads)
            surface.feed(read);
        QStringList lines;
        std::vector<TerminalCell> cells;
        for (int row = 0; row < surface.rows(); ++row) {
            surface.line(row, cells);
            QString cellsText;
            for (const TerminalCell &cell : cells)
                cellsText += QString::number(cell.width) + QString::fromUcs4(cell.characters, cell.count) + '|';
            lines << cellsText;
        }
        return std::pair {surface.text(0, 0, 3, 39), lines};
    };
    const auto whole = screen({output});
    EXPECT_EQ(whole.first, expected);
    for (qsizetype cut = 1; cut < output.size(); ++cut)
        EXPECT_EQ(screen({output.left(cut), output.mid(cut)}), whole) << "cut at " << cut;
    QList<QByteArray> bytes;
    for (const char byte : output)
        bytes << QByteArray(1, byte);
    EXPECT_EQ(screen(bytes), whole) << "a read per byte";
}
