/*
 * Raw terminal output is fed to a TerminalSurface, and the screen, styles, scrollback, replies and
 * callbacks it leaves are compared with expected values. Most tests walk a table: a case's bytes
 * go into a newly built surface through feed(), and the result is read back through text(),
 * line(), the cursor position or a registered callback. Modes, margins and tab stops set by one
 * case therefore cannot reach the next. Where a case lists several reads, they are fed one at a
 * time, because a sequence or a character may be cut between two of them. Positions in escape
 * sequences count from one, those asked of the surface from zero.
 */
#include "QuorvelCore/Terminal/TerminalSurface.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quorvel;

namespace {

// The screen's rows as text, trailing blanks dropped, then the cursor as "@row,column".
QStringList terminalStateScreen(const TerminalSurface &surface)
{
    QStringList lines;
    for (int row = 0; row < surface.rows(); ++row)
        lines << surface.text(row, 0, row, surface.columns() - 1);
    // Only empty rows at the end go; one between two lines of text stays as "", so a row's index
    // in the list is still its screen row. A blank screen leaves just the cursor entry.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // A pending wrap does not show here: ten characters on a ten-column row leave the cursor at
    // column 9, just as a move there would. A case has to print one more character to tell the two
    // apart.
    lines << QStringLiteral("@%1,%2").arg(surface.cursorRow()).arg(surface.cursorColumn());
    return lines;
}

// Reads the whole row and picks one cell. at() throws if the row has fewer cells than asked for,
// so a wrong column fails the test instead of reading past the vector.
TerminalStyle terminalStateStyleAt(const TerminalSurface &surface, int row, int column)
{
    std::vector<TerminalCell> cells;
    surface.line(row, cells);
    return cells.at(std::size_t(column)).style;
}

} // namespace

// Margins are inclusive and count from one. With "\x1b[3;6s" text may use columns 2 to 5 counted
// from zero, so "abcdefg" puts "abcd" there, wraps "efg" to column 2 of the next row and leaves
// the cursor at "@1,5".
TEST(TerminalState, CursorMovesAndEditsKeepToTheMargins)
{
    const struct {
        const char *name;
        // Literals are split after "\x1b" when the next character is a hex digit, as in "\x1b" "7"
        // or "\x1b" "cd". A hex escape takes every hex digit that follows, so joined up they would
        // name a different character.
        QByteArray output;
        // The form terminalStateScreen() returns: rows from the top, then the cursor, which must
        // be given even when a case is only about text.
        QStringList screen;
    } cases[] = {
        {"line feed at the region's bottom scrolls the region", "1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\nX",
            {"1", "3", "4", "X", "5", "@3,1"}},
        {"reverse index at the region's top", "1\r\n2\r\n3\x1b[2;3r\x1b[2;1H\x1bMY", {"1", "Y", "2", "@1,1"}},
        {"insert lines", "a\r\nb\r\nc\r\nd\x1b[2;1H\x1b[L", {"a", "", "b", "c", "d", "@1,0"}},
        {"delete lines", "a\r\nb\r\nc\x1b[1;2H\x1b[2M", {"c", "@0,0"}},
        {"insert lines below the region do nothing", "a\x1b[1;2r\x1b[4;1H\x1b[L", {"a", "@3,0"}},
        {"insert characters", "abcdef\x1b[1;3H\x1b[2@", {"ab  cdef", "@0,2"}},
        {"delete characters", "abcdef\x1b[1;2H\x1b[2P", {"adef", "@0,1"}},
        {"erase characters", "abcdef\x1b[1;2H\x1b[3X", {"a   ef", "@0,1"}},
        {"erase to the line's start", "abcdef\x1b[1;3H\x1b[1K", {"   def", "@0,2"}},
        {"erase below", "ab\r\ncd\r\nef\x1b[2;2H\x1b[J", {"ab", "c", "@1,1"}},
        {"erase above", "ab\r\ncd\r\nef\x1b[2;1H\x1b[1J", {"", " d", "ef", "@1,0"}},
        {"wrap within left and right margins", "\x1b[?69h\x1b[3;6s\x1b[1;3Habcdefg", {"  abcd", "  efg", "@1,5"}},
        {"insert within left and right margins", "0123456789\x1b[?69h\x1b[3;6s\x1b[1;4H\x1b[@", {"012 346789", "@0,3"}},
        {"scroll up within left and right margins", "abcdefgh\r\nijklmnop\x1b[?69h\x1b[3;5s\x1b[S",
            {"abklmfgh", "ij   nop", "@0,0"}},
        {"left and right margins need their mode", "\x1b[3;6s\x1b[1;3Habcdefghij", {"  abcdefgh", "ij", "@1,2"}},
        {"origin mode positions within the region", "\x1b[2;4r\x1b[?6h\x1b[1;1HX\x1b[9;1HY",
            {"", "X", "", "Y", "@3,1"}},
        {"a region of one row is refused", "\x1b[3;3r\x1b[5;1H\nZ", {"", "", "", "", "Z", "@4,1"}},
        {"moves stop at the screen's edges", "\x1b[99B\x1b[99C\x1b[3Ax\x1b[99D\x1b[99Ay", {"y", "         x", "@0,1"}},
        {"next and previous line, column and row moves", "\x1b[3E1\x1b[2F2\x1b[5G3\x1b[4d4\x1b[2`5\x1b[2a6\x1b[e7",
            {"", "2   3", "", "15  64", "     7", "@4,6"}},
        {"huge and zero arguments are clamped", "\x1b[0;0Ha\x1b[65535;65535Hb\x1b[0Ac",
            {"a", "", "", "         c", "         b", "@3,9"}},
        {"without auto-wrap the last column is overwritten", "\x1b[?7labcdefghijkl", {"abcdefghil", "@0,9"}},
        {"default tab stops, and a cleared one", "\tX\x1b[3g\r\n\tY", {"        X", "         Y", "@1,9"}},
        {"set tab stop, forward and back tabs", "\x1b[3g\x1b[1;4H\x1bH\r\tA\x1b[1;8H\x1b[ZB\x1b[2;1H\x1b[IC",
            {"   B", "   C", "@1,4"}},
        {"insert mode", "abc\r\x1b[4hX\x1b[4lY", {"XYbc", "@0,2"}},
        {"new-line mode", "\x1b[20ha\nb", {"a", "b", "@1,1"}},
        {"backspace from the pending wrap", "abcdefghij\x08X", {"abcdefghXj", "@0,9"}},
        // What follows differs from libvterm 0.1.4 on purpose, as in xterm.
        {"erasing drops a pending wrap", "abcdefghij\x1b[KZ", {"abcdefghiZ", "@0,9"}},
        {"deleting a character drops a pending wrap", "abcdefghij\x1b[PZ", {"abcdefghiZ", "@0,9"}},
        {"a tab drops a pending wrap", "abcdefghij\tZ", {"abcdefghiZ", "@0,9"}},
        {"a line feed drops a pending wrap", "abcdefghij\nZ", {"abcdefghij", "         Z", "@1,9"}},
        {"insert and delete lines go to the first column", "a\r\nb\x1b[1;4H\x1b[LX\x1b[2;3H\x1b[MY",
            {"X", "Y", "@1,1"}},
        {"up and down stop at the region's margins, from above it too",
            "\x1b[2;4r\x1b[3;1H\x1b[9BX\x1b[9AY\x1b[1;5H\x1b[9BZ", {"", " Y", "", "X   Z", "@3,5"}},
        {"characters are inserted and deleted outside the region", "abc\x1b[3;4r\x1b[1;1H\x1b[P\x1b[2@",
            {"  bc", "@0,0"}},
        {"each screen has its saved cursor",
            "\x1b[2;3H\x1b[?1049h\x1b[4;5H\x1b"
            "7\x1b[?1049lX",
            {"", "  X", "@1,3"}},
        {"save and restore, and CSI s/u without margins",
            "ab\x1b"
            "7\x1b[3;3Hc\x1b"
            "8d\x1b[s\x1b[5;5H\x1b[ue",
            {"abde", "", "  c", "@0,4"}},
        {"the alignment pattern fills the screen", "x\x1b[2;3r\x1b#8",
            {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "@0,0"}},
        {"a full reset clears the screen",
            "abc\x1b[31m\x1b"
            "cd",
            {"d", "@0,1"}},
        {"a soft reset keeps the text", "abc\x1b[2;3r\x1b[?6h\x1b[!p\x1b[5;1Hx", {"abc", "", "", "", "x", "@4,1"}},
    };
    for (const auto &c : cases) {
        // The expected screens depend on this size. "\x1b[99B\x1b[99C" stops at row 4, column 9;
        // "\x1b[3A" then climbs to row 1, which is where the "x" of that case is expected.
        TerminalSurface surface(5, 10);
        surface.feed(c.output);
        EXPECT_EQ(terminalStateScreen(surface), c.screen) << c.name;
    }
}

// "\x1b(0" loads line drawing into the set in use at the start, while "\x1b)0" loads the second
// set, which has no effect until \x0e selects it and \x0f goes back. That is why "a" and the last
// "q" of the second case stay letters.
TEST(TerminalState, CharacterSetsMapLineDrawingPerCharacter)
{
    const struct {
        // The cuts are part of the case: {"\x1b(0\xc3", "\xa9q"} splits one UTF-8 character, and
        // {"\x1b(", "0", ...} splits the escape sequence itself. Joining the pieces would no
        // longer check that the parser keeps its state between feeds.
        QList<QByteArray> reads;
        const char *line;
    } cases[] = {
        {{"\x1b(0qx\x1b(Bq"}, "\xe2\x94\x80\xe2\x94\x82q"},
        {{"\x1b)0a\x0eq\x0fq"}, "a\xe2\x94\x80q"},
        // Only 0x5F–0x7E map; a character past ASCII is never mapped and keeps the set.
        {{"\x1b(0AZ`~"}, "AZ\xe2\x97\x86\xc2\xb7"},
        {{"\x1b(0\xc3\xa9q"}, "\xc3\xa9\xe2\x94\x80"},
        {{"\x1b(0\xc3", "\xa9q"}, "\xc3\xa9\xe2\x94\x80"},
        {{"\x1b(0\xe2\x94\x80", "jq"}, "\xe2\x94\x80\xe2\x94\x98\xe2\x94\x80"},
        // Other sets are ignored; the saved cursor keeps the sets.
        {{"\x1b(0\x1b(Aq"}, "\xe2\x94\x80"},
        {{"\x1b(0\x1b"
          "7\x1b(B\x1b"
          "8q"},
            "\xe2\x94\x80"},
        {{"\x1b(", "0", "q\x1b[2b"}, "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
    };
    for (const auto &c : cases) {
        TerminalSurface surface(3, 10);
        for (const QByteArray &read : c.reads)
            surface.feed(read);
        // The pieces are joined with "|" in the failure message so that it shows where the output
        // was cut.
        EXPECT_EQ(surface.text(0, 0, 0, 9), QString::fromUtf8(c.line)) << c.reads.join("|").toStdString();
    }
}

// Each case sends one parameter list and then prints a character, since the style can only be seen
// on a cell written while it is active.
TEST(TerminalState, GraphicRenditionInEveryForm)
{
    const auto rgb = [](std::uint32_t value) { return TerminalColor::fromRgb(value); };
    const auto indexed = [](int index) { return TerminalColor::indexed(index); };
    using S = TerminalStyle;
    const struct {
        // Just the parameters; the loop adds the "\x1b[" before them and the "m" after. Semicolons
        // separate attributes, while colons keep sub-parameters with theirs, so "4:3" is one curly
        // underline but "4;3" would be underline and italic.
        QByteArray sgr;
        // An empty {} is the default colour, which is also what cut-off colours such as "38;5" or
        // "38;2;1" must leave.
        TerminalColor foreground;
        TerminalColor background;
        // Compared as a whole, so an extra bit fails too. A curly, dotted or dashed underline also
        // carries S::underline, but a double one is S::doubleUnderline alone.
        std::uint16_t flags;
    } cases[] = {
        {"1;2;3;5;7;8;9", {}, {}, S::bold | S::faint | S::italic | S::blink | S::reverse | S::hidden | S::strike},
        {"4", {}, {}, S::underline},
        {"4:3", {}, {}, S::underline | S::curlyUnderline},
        {"4:4", {}, {}, S::underline | S::dottedUnderline},
        {"4:5", {}, {}, S::underline | S::dashedUnderline},
        {"4:2", {}, {}, S::doubleUnderline},
        {"21", {}, {}, S::doubleUnderline},
        {"4:3;4:0", {}, {}, 0},
        {"4;24", {}, {}, 0},
        {"1;2;22;3;23;5;25;7;27;8;28;9;29", {}, {}, 0},
        {"31;42", indexed(1), indexed(2), 0},
        {"91;102", indexed(9), indexed(10), 0},
        {"31;39;41;49", {}, {}, 0},
        {"38;5;200;48;5;17", indexed(200), indexed(17), 0},
        {"38:5:200", indexed(200), {}, 0},
        {"38;2;1;2;3", rgb(0x010203), {}, 0},
        {"38:2::1:2:3", rgb(0x010203), {}, 0},
        {"38:2:1:2:3", rgb(0x010203), {}, 0},
        {"48;2;255;999;0;1", {}, rgb(0xFFFF00), S::bold},
        {"38;5;300", indexed(255), {}, 0},
        {"58;5;3;1", {}, {}, S::bold}, // an underline colour's arguments are skipped
        {"38;5", {}, {}, 0},
        {"38;2;1", {}, {}, 0},
        {"1;0", {}, {}, 0},
        {"1;", {}, {}, 0},
    };
    for (const auto &c : cases) {
        TerminalSurface surface(3, 10);
        // For "48;2;255;999;0;1" the colour takes three values, 999 is clamped to 255, which gives
        // 0xFFFF00, and the 1 left over is read as bold. A parser that took too few or too many
        // values would show it in the flags.
        surface.feed("\x1b[" + c.sgr + "mX");
        const TerminalStyle style = terminalStateStyleAt(surface, 0, 0);
        EXPECT_EQ(style.foreground, c.foreground) << c.sgr.toStdString();
        EXPECT_EQ(style.background, c.background) << c.sgr.toStdString();
        EXPECT_EQ(style.flags, c.flags) << c.sgr.toStdString();
    }

    // Erased and inserted cells take the background only.
    TerminalSurface surface(3, 10);
    // "ab" fills columns 0 and 1, and the erase blanks column 2 onwards. The insert at column 0
    // then pushes the letters right, so column 0 is an inserted cell and column 5 an erased one.
    // Bold, underline and red are still active throughout, which gives the checks for their
    // absence a meaning.
    surface.feed("\x1b[1;4;31;44mab\x1b[K\x1b[1;1H\x1b[@");
    for (const int column : {0, 5}) {
        const TerminalStyle erased = terminalStateStyleAt(surface, 0, column);
        EXPECT_EQ(erased.background, indexed(4)) << column;
        EXPECT_EQ(erased.foreground, TerminalColor {}) << column;
        EXPECT_EQ(erased.flags, 0) << column;
    }
}

// Status requests must be answered in the order they arrive, with the state as it is at that point
// in the output. In the style report, "94" has replaced the earlier "38;5;100", so only the later
// foreground is listed.
TEST(TerminalState, ReportsAnswerInOrder)
{
    const struct {
        QByteArray output;
        QByteArray reply;
    } cases[] = {
        {"\x1b[c", "\x1b[?62;22c"}, {"\x1b[0c", "\x1b[?62;22c"}, {"\x1b[>c", "\x1b[>1;10;0c"}, {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;5H\x1b[6n", "\x1b[3;5R"}, {"\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b[1;31m\x1bP$qm\x1b\\", "\x1bP1$r0;1;31m\x1b\\"},
        {"\x1b[4:3;38;5;100;48;2;1;2;3;94m\x1bP$qm\x1b\\", "\x1bP1$r0;4:3;94;48:2::1:2:3m\x1b\\"},
        {"\x1b[?69h\x1b[2;7s\x1bP$qs\x1b\\", "\x1bP1$r2;7s\x1b\\"}, {"\x1bP$qs\x1b\\", "\x1bP1$r1;20s\x1b\\"},
        {"\x1b[4 q\x1bP$q q\x1b\\", "\x1bP1$r4 q\x1b\\"}, {"\x1bP$q\"q\x1b\\", "\x1bP1$r0\"q\x1b\\"},
        {"\x1bP$qr\x1b\\\x1b[6n\x1b[c", "\x1bP1$r1;5r\x1b\\\x1b[1;1R\x1b[?62;22c"},
        {"\x1b[?6n\x1b[>5c\x1b[1c", ""}, // requests it does not know get nothing
    };
    for (const auto &c : cases) {
        // The replies quote this size: unset margins are reported as "1;20s" and "1;5r".
        TerminalSurface surface(5, 20);
        QList<QByteArray> writes;
        // Keeps each write as its own entry, so that both the bytes and the number of writes can
        // be checked.
        surface.setWriter([&writes](const QByteArray &bytes) { writes << bytes; });
        surface.feed(c.output);
        EXPECT_EQ(writes.join(), c.reply) << c.output.toStdString();
        // Three requests in one feed() must come out as a single write holding three answers. None
        // at all is right for requests that get no reply, hence at most one rather than exactly
        // one.
        EXPECT_LE(writes.size(), 1) << "one write per read";
    }

    // Parameters 3 and 4 share shape 2. With no request, or with 0, the shape is 1, and the
    // unknown 9 sent after 5 leaves shape 3 in place.
    const struct {
        QByteArray output;
        int shape;
    } shapes[] = {{"", 1}, {"\x1b[0 q", 1}, {"\x1b[2 q", 1}, {"\x1b[3 q", 2}, {"\x1b[4 q", 2}, {"\x1b[6 q", 3},
        {"\x1b[5 q\x1b[9 q", 3}};
    for (const auto &c : shapes) {
        TerminalSurface surface(5, 20);
        surface.feed(c.output);
        EXPECT_EQ(surface.cursorShape(), c.shape) << c.output.toStdString();
    }
}

TEST(TerminalState, TitlesFoldersAndBellsReachTheCallbacks)
{
    TerminalSurface surface(5, 20);
    // One list for all three callbacks, so that their order relative to each other is checked as
    // well.
    QStringList events;
    surface.onTitle = [&](const QString &title) { events << "title " + title; };
    surface.onDirectory = [&](const QString &folder) { events << "folder " + folder; };
    surface.onBell = [&] { events << "bell"; };
    // The second title is cut twice, the second time inside a two-byte character, and must be
    // reported once, when its terminator arrives. A \x07 that ends a string is not a bell: the one
    // after "one" closes the title, while the one after "\x1b\\" stands alone and rings.
    for (const QByteArray &read :
        {QByteArray("\x1b]0;one\x07\x1b]2;t"), QByteArray("w\xc3"), QByteArray("\xa9\x1b\\\x07"),
            QByteArray("\x1b]7;file://host/tmp/a b\x1b\\\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\"),
            QByteArray("\x1b]52;c;aGk=\x07\x1b]1337;File=x\x07\x1b]1;icon\x07")})
        surface.feed(read);
    // The hyperlink, clipboard and file sequences must add no event, and the folder is passed on
    // as sent, with its scheme, host and space.
    EXPECT_EQ(events,
        (QStringList {
            "title one", QString::fromUtf8("title tw\xc3\xa9"), "bell", "folder file://host/tmp/a b", "title icon"}));
    EXPECT_EQ(surface.title(), "icon");
    // Only the hyperlink's text may reach the screen; the bodies of the other strings must not be
    // printed.
    EXPECT_EQ(surface.text(0, 0, 0, 19), "link");
}

TEST(TerminalState, WideAndCombiningCharactersAtTheEdges)
{
    const struct {
        const char *name;
        QList<QByteArray> reads;
        QStringList screen;
        // True when text ran on from row 0 to row 1, not when its last cell is occupied. "abcd"
        // followed by a wide character leaves column 4 blank and is still true; "abc" with a wide
        // character fills all five columns but is false until something more is printed.
        bool firstRowWrapped;
    } cases[] = {
        {"a wide character at the last column wraps first", {"abcd\xe4\xb8\xad"}, {"abcd", "\xe4\xb8\xad", "@1,2"},
            true},
        {"a wide character filling the row", {"abc\xe4\xb8\xad"}, {"abc\xe4\xb8\xad", "@0,4"}, false},
        {"a mark after the last column joins it", {"abcde\xcc\x81"}, {"abcde\xcc\x81", "@0,4"}, false},
        {"also in the next read", {"abcde", "\xcc\x81"}, {"abcde\xcc\x81", "@0,4"}, false},
        {"a mark joins a wide character at the edge", {"abc\xe4\xb8\xad", "\xcc\x81", "x"},
            {"abc\xe4\xb8\xad\xcc\x81", "x", "@1,1"}, true},
        {"marks pile up", {"e\xcc\x81\xcc\x82", "\xcc\x83"}, {"e\xcc\x81\xcc\x82\xcc\x83", "@0,1"}, false},
        {"a mark at the start of a line is dropped", {"\xcc\x81x"}, {"x", "@0,1"}, false},
        {"a zero-width space joins",
            {"a\xe2\x80\x8b"
             "b"},
            {"a\xe2\x80\x8b"
             "b",
                "@0,2"},
            false},
        {"writing over a wide character's right half clears its left", {"\xe4\xb8\xad\x1b[1;2Hx"}, {" x", "@0,2"},
            false},
        {"and over its left half clears its right", {"\xe4\xb8\xad\x1b[1;1Hx"}, {"x", "@0,1"}, false},
        {"inserting in a wide character clears it",
            {"a\xe4\xb8\xad"
             "b\x1b[1;3H\x1b[@"},
            {"a   b", "@0,2"}, false},
        {"deleting half of a wide character clears it",
            {"a\xe4\xb8\xad"
             "b\x1b[1;3H\x1b[P"},
            {"a b", "@0,2"}, false},
        {"emoji are wide", {"\xf0\x9f\x98\x80x"}, {"\xf0\x9f\x98\x80x", "@0,3"}, false},
        {"an erase to the end ends the wrap", {"abcdefg\x1b[1;3H\x1b[K"}, {"ab", "fg", "@0,2"}, false},
    };
    for (const auto &c : cases) {
        TerminalSurface surface(3, 5);
        for (const QByteArray &read : c.reads)
            surface.feed(read);
        QStringList expected;
        for (const QString &line : c.screen)
            expected << line;
        EXPECT_EQ(terminalStateScreen(surface), expected) << c.name;
        EXPECT_EQ(surface.isFilledToEnd(0), c.firstRowWrapped) << c.name;
    }

    // A combining sequence survives scrolling into the scrollback and regions moving it.
    TerminalSurface surface(3, 5);
    // The second mark's row is first moved down by "\x1b[T" inside rows 2 to 3 and columns 1 to 3.
    // The region is then reset, because rows leaving a region that starts lower down do not enter
    // the scrollback, and three line feeds on the bottom row push the whole screen out.
    surface.feed("e\xcc\x81\x1b[2;1Ha\xcc\x82\x1b[?69h\x1b[1;3s\x1b[2;3r\x1b[2;1H\x1b[T\x1b[r\x1b[?69l\x1b[3;1H\n\n\n");
    // Negative rows are scrollback, -1 being the newest, so this range covers everything kept.
    // Newlines are removed because only the characters matter here, not the rows they ended on.
    EXPECT_EQ(surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, 4).remove('\n'),
        QString::fromUtf8("e\xcc\x81"
                          "a\xcc\x82"));
}

TEST(TerminalState, ScreensAndTheScrollback)
{
    TerminalSurface surface(3, 10);
    surface.feed("one\r\ntwo\r\nthree\r\nfour");
    // Four lines on three rows push out exactly one, "one".
    EXPECT_EQ(surface.scrollbackSize(), 1);
    EXPECT_EQ(surface.linesPushed(), 1);

    // The alternate screen keeps nothing and gives the main screen back as it was.
    surface.feed("\x1b[?1049hALT\r\n1\r\n2\r\n3\r\n4");
    EXPECT_TRUE(surface.isAltScreen());
    EXPECT_EQ(surface.scrollbackSize(), 1);
    // The "!" shows that the cursor came back too: it lands right after "four", where the main
    // screen was left.
    surface.feed("\x1b[?1049l!");
    EXPECT_FALSE(surface.isAltScreen());
    EXPECT_EQ(terminalStateScreen(surface), (QStringList {"two", "three", "four!", "@2,5"}));

    // A region that does not start at the top keeps its rows off the scrollback.
    surface.feed("\x1b[2;3r\x1b[3;1H\n\n\n\x1b[r");
    EXPECT_EQ(surface.scrollbackSize(), 1);

    // One that starts at the top feeds it, as a status line below the region is kept.
    TerminalSurface status(3, 10);
    // The region covers the top two rows and the cursor waits on its lower one, so each of the two
    // line feeds pushes out one row, first "one" and then "two", while "status" on row 3 stays
    // put.
    status.feed("one\r\ntwo\x1b[1;2r\x1b[3;1Hstatus\x1b[2;1H\n\n");
    EXPECT_EQ(status.scrollbackSize(), 2);
    EXPECT_EQ(status.text(-2, 0, -1, 9), "one\ntwo");
    EXPECT_EQ(status.text(2, 0, 2, 9), "status");

    // A full reset keeps the scrollback; ED 3 clears it.
    surface.feed("\x1b"
                 "c");
    EXPECT_EQ(surface.scrollbackSize(), 1);
    EXPECT_EQ(surface.text(-1, 0, -1, 9), "one");
    surface.feed("\x1b[3J");
    EXPECT_EQ(surface.scrollbackSize(), 0);

    // 47 and 1047 switch screens; 1047 clears the alternate one on leaving.
    TerminalSurface switching(3, 10);
    // Mode 47 does not move the cursor, so "alt" starts at column 4, right after where "main"
    // ended. That explains the four blanks expected below.
    switching.feed("main\x1b[?47halt\x1b[?47l");
    EXPECT_EQ(switching.text(0, 0, 0, 9), "main");
    switching.feed("\x1b[?47h");
    EXPECT_EQ(switching.text(0, 0, 0, 9), "    alt");
    // The alternate screen is current here, so the first sequence leaves and clears it and the
    // second returns to look at the result.
    switching.feed("\x1b[?1047l\x1b[?1047h");
    EXPECT_EQ(switching.text(0, 0, 0, 9), "");
}

// The cells a tab passed over belong to the line: narrowing the screen wraps them like
// text, and widening it back gives the gap back, on screen and in the scrollback.
TEST(TerminalState, TabGapsSurviveANarrowerScreenAndBack)
{
    const struct {
        const char *name;
        QByteArray output;
        // With two rows, three lines push the tabbed one into the scrollback; with four,
        // everything stays on the screen.
        int rows;
    } cases[] = {
        {"on the screen", "\tm", 4},
        {"in the scrollback", "\tm\r\nnext\r\n$ ", 2},
        {"a tab over text keeps the text", "abcdefgh\rab\tm", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSurface surface(c.rows, 17);
        surface.feed(c.output);
        // Scrollback and screen are read together, since narrowing the screen can move rows from
        // one to the other and the comparison should not depend on where they end up.
        const QString before = surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, 16);
        // The gap of eight cells and the "m" make nine, which need two rows of five columns. If
        // the gap were not part of the line, its cells would be lost here and the wider screen
        // could not bring them back.
        surface.resize(c.rows, 5);
        surface.resize(c.rows, 17);
        EXPECT_EQ(surface.text(-surface.scrollbackSize(), 0, surface.rows() - 1, 16), before);
        // The comparison above would also pass if the gap or the text under it had gone missing
        // before the resize, so the starting text is checked separately.
        EXPECT_TRUE(before.startsWith(c.output.startsWith("abc") ? QStringLiteral("abcdefghm")
                                                                 : QStringLiteral("        m")))
            << before.toStdString();
    }
}

// After a resize the program starts from the whole screen: margins, tab stops every eight
// columns, no pending wrap, saved cursors inside the new size, and every row to repaint.
TEST(TerminalState, AResizeStartsFromTheWholeScreen)
{
    const struct {
        const char *name;
        // Fed at 3 rows by 10 columns, to set up the state the resize must discard or clamp. A
        // cursor saved at row 2, column 9 has to be restored at row 1, column 4 once the screen is
        // 2 by 5.
        QByteArray before;
        int rows;
        int columns;
        // Fed at the new size to make the state visible. In the first case the line feed on row 4
        // must scroll "a" away; had the old region of rows 2 to 3 survived, "a" would still be
        // there.
        QByteArray after;
        QStringList screen;
    } cases[] = {
        {"the scrolling region is the whole screen again", "a\x1b[2;3r\x1b[3;1H", 4, 10, "\x1b[4;1H\nb",
            {"", "", "", "b", "@3,1"}},
        {"a tab stop set before is gone", "\x1b[3g\x1b[1;4H\x1bH\r", 3, 20, "\tx", {"        x", "@0,9"}},
        {"a pending wrap is dropped", "abcdefghij", 3, 20, "X", {"abcdefghiX", "@0,10"}},
        {"the saved cursor is clamped",
            "\x1b[3;10H\x1b"
            "7",
            2, 5,
            "\x1b"
            "8X",
            {"", "    X", "@1,4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalSurface surface(3, 10);
        surface.feed(c.before);
        std::vector<std::uint8_t> changed;
        // Takes the damage from construction and the first feed, so that what is reported next
        // comes from the resize alone.
        surface.takeRowDamage(changed);
        surface.resize(c.rows, c.columns);
        EXPECT_TRUE(surface.takeRowDamage(changed));
        // One entry per row of the new size, all set to 1; the vector must have been resized from
        // its earlier three entries.
        EXPECT_EQ(changed, std::vector<std::uint8_t>(std::size_t(c.rows), 1));
        surface.feed(c.after);
        EXPECT_EQ(terminalStateScreen(surface), c.screen);
    }
}

TEST(TerminalState, DamageNamesTheRowsThatChanged)
{
    TerminalSurface surface(4, 10);
    std::vector<std::uint8_t> rows;
    // A new surface starts out damaged, and taking the damage clears it, so a second call with
    // nothing fed in between returns false.
    EXPECT_TRUE(surface.takeRowDamage(rows));
    EXPECT_FALSE(surface.takeRowDamage(rows));
    surface.feed("\x1b[3;2Hx");
    EXPECT_TRUE(surface.takeRowDamage(rows));
    // The cursor left row 0 for row 2, yet only the row whose text changed is marked.
    EXPECT_EQ(rows, (std::vector<std::uint8_t> {0, 0, 1, 0}));
    surface.feed("\x1b[1;1H");
    EXPECT_TRUE(surface.takeRowDamage(rows)) << "a cursor move is damage";
    // The return value and the row flags say different things: a bare cursor move returns true
    // with no row set, so a caller that looked only at the flags would miss it.
    EXPECT_EQ(rows, (std::vector<std::uint8_t> {0, 0, 0, 0}));
    surface.feed("\x1b[4;1H\n");
    EXPECT_TRUE(surface.takeRowDamage(rows));
    EXPECT_EQ(rows, (std::vector<std::uint8_t> {1, 1, 1, 1})) << "a scroll moves every row";
}

TEST(TerminalState, ManyTrueColoursRenumberTheStylesWithoutLosingOne)
{
    // More distinct styles than the table holds: it is rebuilt from those still in use.
    TerminalSurface surface(3, 40, 10);
    QByteArray output;
    const int count = 70000;
    // The loop index is the colour, split into its three bytes: 69999 is 0x01116F and is sent as
    // 1;17;111. Each character thus has a style of its own that can be worked out from its
    // position.
    for (int i = 0; i < count; ++i)
        output += "\x1b[38;2;" + QByteArray::number(i >> 16) + ';' + QByteArray::number((i >> 8) & 0xFF) + ';'
            + QByteArray::number(i & 0xFF) + "mX";
    // One single feed, so the table must be rebuilt in the middle of the output, while cells on
    // the screen still refer to their styles.
    surface.feed(output);
    // The screen shows the last 80 characters and the cursor's row.
    std::vector<TerminalCell> cells;
    int expected = count - 1;
    // Walks back from the last character written, lowering the expected colour by one per cell.
    // Rows start at 69999, 69959 and 69919, all above the limit of 69900, so all three are
    // checked.
    for (int row = surface.cursorRow(); row >= 0 && expected >= count - 100; --row) {
        surface.line(row, cells);
        // Relies on 70000 being a multiple of 40: the last character fills its row and the pending
        // wrap keeps the cursor on it, at column 39. With another count the cursor would stand one
        // cell past the last character and every comparison would be off by one.
        const int last = row == surface.cursorRow() ? surface.cursorColumn() : 39;
        for (int column = last; column >= 0; --column, --expected)
            ASSERT_EQ(cells[std::size_t(column)].style.foreground, TerminalColor::fromRgb(std::uint32_t(expected)))
                << row << ' ' << column;
    }
}
