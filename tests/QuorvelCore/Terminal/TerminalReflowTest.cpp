/*
 * Tests how screen and scrollback are rewrapped when the terminal changes size, and how the
 * scrollback stores rows. Rows are written as short strings, turned into packed cells for the code
 * under test and turned back into strings for comparison. A small terminal fixture holds the
 * scrollback, screen, style table and cursor that a reflow works on together. Fixed tables pin
 * down single cases, while round trips and random widths check that the logical text survives. A
 * cell's style is a number that has meaning only with the table that interned it, so rows and
 * tables have to stay paired.
 */
#include "QuorvelCore/Terminal/TerminalReflow.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

// Rows are written as text: a trailing '|' marks a row that wrapped into the next, '@'
// stands where the cursor is (before the cell it is on) and takes no cell. CJK characters
// are wide; U+0300 to U+036F combine with the character before them.
bool reflowTestIsWide(char32_t c)
{
    // Rough ranges that serve the characters used in these tests; U+4E2D and U+8A9E both fall into
    // 0x2E80 to 0xA4CF.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x1F300 && c <= 0x1FAFF);
}

// Pads the row with empty cells up to `columns` but does not cut a longer text. For example
// "abcd|" at 5 columns gives four characters, one empty cell and the wrapped flag.
TerminalRow reflowTestRow(const std::string &text, int columns, int *cursorColumn = nullptr)
{
    TerminalRow row;
    QList<uint> characters = QString::fromStdString(text).toUcs4();
    // A '|' marks wrapping only as the last character; anywhere else it is ordinary text.
    if (!characters.isEmpty() && characters.last() == '|') {
        row.wrapped = true;
        characters.removeLast();
    }
    for (const uint c : characters) {
        if (c == '@') {
            // The column is counted in cells, not characters: in "中b@" the cursor is at column 3.
            if (cursorColumn)
                *cursorColumn = int(row.cells.size());
        } else if (c >= 0x300 && c <= 0x36F && !row.cells.empty()) {
            TerminalPackedCell &base = row.cells.back();
            // The first mark moves the base character into `combined`, behind a count, and the
            // cell's code becomes the flag with the offset of that count. For e with U+0301 and
            // U+0302 the array grows from [1, e] to [3, e, U+0301, U+0302].
            if (!base.isCombined()) {
                const std::uint32_t offset = std::uint32_t(row.combined.size());
                row.combined.push_back(1);
                row.combined.push_back(base.code);
                base.code = TerminalPackedCell::combinedFlag | offset;
            }
            ++row.combined[base.combinedOffset()];
            // Appending at the end is right because marks directly follow their base, so the run
            // being extended is the last one in the array.
            row.combined.push_back(c);
        } else if (reflowTestIsWide(c)) {
            // A wide character takes two cells: the first has the code and width 2, the second is
            // empty with width 0.
            row.cells.push_back({c, 0, 2, 0});
            row.cells.push_back({0, 0, 0, 0});
        } else {
            row.cells.push_back({c, 0, 1, 0});
        }
    }
    row.cells.resize(std::size_t(std::max<int>(columns, int(row.cells.size()))));
    return row;
}

// The inverse of reflowTestRow. Empty cells come out as spaces and trailing ones are cut, so text
// alone does not tell a space from a cell that was never written.
std::string reflowTestText(const TerminalRow &row, int cursorColumn = -1)
{
    QString text;
    for (int column = 0; column < int(row.cells.size()); ++column) {
        // Placed before the width test, so that a cursor on the second half of a wide character is
        // still shown, as "中@".
        if (column == cursorColumn)
            text += QLatin1Char('@');
        const TerminalPackedCell &cell = row.cells[std::size_t(column)];
        if (cell.width == 0)
            continue;
        if (cell.isCombined()) {
            const std::size_t offset = cell.combinedOffset();
            for (std::size_t i = 0; i < row.combined[offset]; ++i)
                text += QString::fromUcs4(&row.combined[offset + 1 + i], 1);
        } else if (cell.code == 0) {
            text += QLatin1Char(' ');
        } else {
            const char32_t code = cell.code;
            text += QString::fromUcs4(&code, 1);
        }
    }
    // Trimming comes before the '|' is added, so a wrapped row whose last cell was left empty by a
    // wide character reads "abcd|". A cursor mark protects the spaces before it, as in "$ @".
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (row.wrapped)
        text += QLatin1Char('|');
    return text.toStdString();
}

struct ReflowTestTerminal {
    explicit ReflowTestTerminal(int capacity = 100)
        : scrollback(capacity)
    {
    }
    ReflowTestTerminal(
        const std::vector<std::string> &stored, const std::vector<std::string> &rows, int columns, int capacity = 100)
        : scrollback(capacity)
    {
        // Pushed oldest first, as output would scroll off. No cursor column is asked for here, so
        // a '@' in a stored line would simply be skipped.
        for (const std::string &line : stored)
            scrollback.push(reflowTestRow(line, columns), styles);
        for (int row = 0; row < int(rows.size()); ++row) {
            int column = -1;
            screen.push_back(reflowTestRow(rows[std::size_t(row)], columns, &column));
            if (column >= 0)
                cursor = {row, column};
        }
    }

    // Not const, because reading a line back as a TerminalRow passes `styles` for its style
    // numbers.
    std::vector<std::string> storedText()
    {
        std::vector<std::string> lines;
        TerminalRow row;
        for (int index = 0; index < scrollback.size(); ++index) {
            scrollback.line(index, row, styles);
            lines.push_back(reflowTestText(row));
        }
        return lines;
    }
    std::vector<std::string> screenText() const
    {
        std::vector<std::string> lines;
        for (int row = 0; row < int(screen.size()); ++row)
            lines.push_back(reflowTestText(screen[std::size_t(row)], row == cursor.row ? cursor.column : -1));
        // Blank rows at the bottom are dropped, so expectations stop at the last row with text or
        // the cursor; reflow() checks the real height.
        while (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }
    // Returns void because gtest's ASSERT macros need it. A failure leaves this method, not the
    // test that called it.
    void reflow(int rows, int columns)
    {
        reflowTerminal(scrollback, screen, styles, rows, columns, cursor);
        ASSERT_EQ(int(screen.size()), rows);
        for (const TerminalRow &row : screen)
            ASSERT_EQ(int(row.cells.size()), columns) << "every row is as wide as the screen";
    }

    TerminalScrollback scrollback;
    std::vector<TerminalRow> screen;
    TerminalStyleTable styles;
    TerminalReflowCursor cursor;
};

using ReflowTestLines = std::vector<std::string>;

} // namespace

TEST(TerminalReflow, RewrapsLinesAtTheNewWidth)
{
    // Worked example, "a taller screen takes rows back": "two|" and "three" are one line,
    // "twothree", which at 4 columns becomes "twot|" and "hree". With "four" and the cursor's row
    // they fill the 4 rows, and "one" stays stored. In "a wide character moves whole to the next
    // row", "abcd" leaves one of 5 cells free, too few for a wide character, so that cell stays
    // empty.
    const struct {
        const char *name;
        ReflowTestLines stored;
        ReflowTestLines screen;
        int columns;
        // The old height is the number of strings in `screen`; the new height decides how many
        // rows move to or from the scrollback.
        int newRows;
        int newColumns;
        ReflowTestLines expectedStored;
        ReflowTestLines expectedScreen;
    } cases[] = {
        {"narrower, the top goes into the scrollback", {}, {"abcdefgh|", "ij", "$ @"}, 8, 3, 4, {"abcd|"},
            {"efgh|", "ij", "$ @"}},
        {"wider joins the scrollback's end with the screen", {"abcd|"}, {"efgh|", "ij", "$ @"}, 4, 3, 8, {},
            {"abcdefgh|", "ij", "$ @"}},
        {"a line exactly the width does not wrap", {}, {"abcdefgh|", "ij", "@"}, 8, 3, 5, {}, {"abcde|", "fghij", "@"}},
        {"hard line ends stay", {}, {"ab", "cd", "@"}, 8, 3, 20, {}, {"ab", "cd", "@"}},
        {"hard line ends stay when narrower", {}, {"abc", "de", "@"}, 8, 6, 2, {}, {"ab|", "c", "de", "@"}},
        {"a wide character moves whole to the next row", {}, {"abcd中ef", "@"}, 8, 3, 5, {}, {"abcd|", "中ef", "@"}},
        {"a wide character that ends a line exactly at the width does not wrap", {}, {"ab中", "@"}, 8, 3, 4, {},
            {"ab中", "@"}},
        {"a wide character fits after one cell", {}, {"abcd中ef", "@"}, 8, 4, 3, {}, {"abc|", "d中|", "ef", "@"}},
        {"the cell a wide character left is not text", {}, {"abcd|", "中ef", "@"}, 5, 3, 8, {}, {"abcd中ef", "@"}},
        {"combining marks move with their cell", {}, {"abcde\u0301f", "@"}, 8, 3, 4, {}, {"abcd|", "e\u0301f", "@"}},
        {"combining marks stay on the row's end", {}, {"abcde\u0301f", "@"}, 8, 3, 5, {}, {"abcde\u0301|", "f", "@"}},
        {"the cursor keeps its offset past the prompt's space", {}, {"out", "$ @"}, 8, 4, 2, {},
            {"ou|", "t", "$|", "@"}},
        {"the cursor past the text keeps its offset", {}, {"ab   @"}, 8, 2, 4, {}, {"ab|", " @"}},
        {"the cursor stays on its character", {}, {"abc@def|", "gh"}, 8, 3, 3, {}, {"abc|", "@def|", "gh"}},
        {"rows below the cursor that hold nothing are dropped", {}, {"abcdef", "@", "", ""}, 6, 4, 3, {},
            {"abc|", "def", "@"}},
        {"text below the cursor is kept", {}, {"a@", "", "b"}, 8, 4, 4, {}, {"a@", "", "b"}},
        {"a taller screen takes rows back", {"one", "two|", "three"}, {"four", "@"}, 8, 4, 4, {"one"},
            {"twot|", "hree", "four", "@"}},
        {"a cursor whose row leaves the screen stays in its column", {}, {"a@bcdef"}, 8, 1, 2, {"ab|", "cd|"}, {"e@f"}},
        {"scrollback lines that still fit stay", {"one", "twotwotwo", "three"}, {"@"}, 9, 1, 5,
            {"one", "twotw|", "otwo", "three"}, {"@"}},
        {"one column: a wide character stands alone", {}, {"a中b", "@"}, 8, 3, 1, {"a|"}, {"中|", "b", "@"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        ReflowTestTerminal terminal(test.stored, test.screen, test.columns);
        terminal.reflow(test.newRows, test.newColumns);
        EXPECT_EQ(terminal.storedText(), test.expectedStored);
        EXPECT_EQ(terminal.screenText(), test.expectedScreen);
    }
}

TEST(TerminalReflow, NarrowerAndBackGivesTheOriginal)
{
    const struct {
        const char *name;
        ReflowTestLines stored;
        ReflowTestLines screen;
        // The width the rows are written for. A wrapped row must be full at it, or one cell short
        // before a wide character, as "123456789|" is before "中"; otherwise the way back could not
        // give the same rows.
        int columns;
    } fixtures[] = {
        {"plain lines and a prompt", {"first line", "0123456789|", "abc"}, {"x", "0123456789|", "0123", "$ @"}, 10},
        {"wide characters and marks", {"a中b中c中d", "e\u0301\u0302e\u0301e\u0301e\u0301中中中|", "中中中中中|", "中"},
            {"ab中", "123456789|", "中xy中中@"}, 10},
        {"the cursor inside the last line", {"0"}, {"abcdefghij|", "klmnopqrst|", "u@v"}, 10},
    };
    for (const auto &fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        ReflowTestTerminal original(fixture.stored, fixture.screen, fixture.columns);
        // The height stays the same in both steps, so rows pushed out by the narrow width have to
        // come back.
        const int rows = int(fixture.screen.size());
        // Starts at a single column and goes five past the original width, so the detour is also
        // made through equal and wider sizes. Even at one column the rows stay below the capacity
        // of 100, so none are lost.
        for (int columns = 1; columns <= fixture.columns + 5; ++columns) {
            SCOPED_TRACE(columns);
            ReflowTestTerminal terminal(fixture.stored, fixture.screen, fixture.columns);
            terminal.reflow(rows, columns);
            terminal.reflow(rows, fixture.columns);
            EXPECT_EQ(terminal.storedText(), original.storedText());
            EXPECT_EQ(terminal.screenText(), original.screenText());
        }
    }
}

namespace {

// The logical lines of the scrollback and the screen down to the cursor's row: rows joined
// where they wrapped, empty cells left out (the text has none of its own).
std::vector<std::string> reflowTestLogicalLines(ReflowTestTerminal &terminal, int columns)
{
    std::vector<TerminalRow> rows;
    TerminalRow stored;
    for (int index = 0; index < terminal.scrollback.size(); ++index) {
        terminal.scrollback.line(index, stored, terminal.styles);
        rows.push_back(stored);
    }
    // Rows below the cursor are left out, because a height change may add or drop blank ones
    // there.
    rows.insert(rows.end(), terminal.screen.begin(), terminal.screen.begin() + terminal.cursor.row + 1);
    std::vector<std::string> lines;
    QString line;
    for (const TerminalRow &row : rows) {
        for (std::size_t column = 0; column < row.cells.size(); ++column) {
            const TerminalPackedCell &cell = row.cells[column];
            // At one column there is no room for the second half, so a wide character alone in its
            // row is accepted.
            EXPECT_TRUE(
                cell.width != 2 || columns == 1 || (column + 1 < row.cells.size() && row.cells[column + 1].width == 0))
                << "a wide character is never split";
            // Skips the second half of wide characters and cells that were never written, such as
            // the gap before a wide character that moved down. A typed space has its own code and
            // is kept.
            if (cell.width == 0 || cell.code == 0)
                continue;
            if (cell.isCombined()) {
                const std::size_t offset = cell.combinedOffset();
                line += QString::fromUcs4(&row.combined[offset + 1], qsizetype(row.combined[offset]));
            } else {
                const char32_t code = cell.code;
                line += QString::fromUcs4(&code, 1);
            }
        }
        // A wrapped row leaves the line open for the next one. A line still open at the end is not
        // added, so the cursor's row must be the last of its line.
        if (!row.wrapped) {
            lines.push_back(line.toStdString());
            line.clear();
        }
    }
    return lines;
}

} // namespace

TEST(TerminalReflow, RandomLinesSurviveAnyWidths)
{
    // Mixes narrow, wide, combining and accented characters with spaces. '|' and '@' are missing
    // on purpose, as reflowTestRow gives them a meaning.
    const char32_t alphabet[] = {U'a', U'b', U'c', U' ', U'\u4e2d', U'\u8a9e', U'\u0301', U'\u00e9', U'-'};
    // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
    std::mt19937 random(30);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> rows(std::size_t(1 + random() % 10));
        for (std::string &row : rows) {
            std::u32string text;
            // At most 29 characters, or 58 cells if all are wide, so a line fits into the starting
            // width of 100 without wrapping.
            for (unsigned length = random() % 30; length > 0; --length)
                text += alphabet[random() % std::size(alphabet)];
            row = QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString();
        }
        // Up to two spaces before the cursor also test a cursor that stands beyond the last
        // visible character.
        rows.back() += std::string(random() % 3, ' ') + "@";
        const int height = int(rows.size());
        ReflowTestTerminal original({}, rows, 100, 1000);
        // A capacity of 1000 is enough for ten such lines at one column, roughly 300 rows, so
        // differences cannot come from dropped lines.
        ReflowTestTerminal terminal({}, rows, 100, 1000);
        const std::vector<std::string> lines = reflowTestLogicalLines(original, 100);
        // The resizes build on each other without a return to the start, so damage done by one
        // step is carried into the next comparison.
        for (int step = 0; step < 6; ++step) {
            const int columns = 1 + int(random() % 40);
            SCOPED_TRACE(columns);
            terminal.reflow(1 + int(random() % 8), columns);
            EXPECT_EQ(reflowTestLogicalLines(terminal, columns), lines);
        }
        // At the first size all the lines fit on the screen again, so the scrollback must be
        // empty.
        terminal.reflow(height, 100);
        EXPECT_EQ(terminal.storedText(), ReflowTestLines {});
        EXPECT_EQ(terminal.screenText(), original.screenText());
    }
}

TEST(TerminalReflow, HeightChangesPushAndTakeBackRows)
{
    // As the surface resizes its height: shorter pushes the rows above the cursor, taller
    // takes them back; the width being the same, nothing is rewrapped.
    ReflowTestTerminal terminal({"old"}, {"abcdefgh|", "ij", "x", "@"}, 8);
    // Two of the four rows have to leave. The cursor is on the last one, so the top two are pushed
    // and the cursor moves from row 3 to row 1.
    terminal.reflow(2, 8);
    EXPECT_EQ(terminal.storedText(), (ReflowTestLines {"old", "abcdefgh|", "ij"}));
    EXPECT_EQ(terminal.screenText(), (ReflowTestLines {"x", "@"}));
    EXPECT_EQ(terminal.cursor.row, 1);
    // All three stored rows return above the two on the screen, which puts the cursor on row 1 + 3
    // = 4. The sixth row is blank and does not show in screenText.
    terminal.reflow(6, 8);
    EXPECT_EQ(terminal.storedText(), ReflowTestLines {});
    EXPECT_EQ(terminal.screenText(), (ReflowTestLines {"old", "abcdefgh|", "ij", "x", "@"}));
    EXPECT_EQ(terminal.cursor.row, 4);

    // Blank rows below the cursor go before any row with text.
    ReflowTestTerminal blank({}, {"a", "@", "", ""}, 8);
    // Dropping the two blank rows is enough here, so nothing goes into the scrollback.
    blank.reflow(2, 8);
    EXPECT_EQ(blank.storedText(), ReflowTestLines {});
    EXPECT_EQ(blank.screenText(), (ReflowTestLines {"a", "@"}));
}

TEST(TerminalReflow, AFullScrollbackDropsItsOldestLines)
{
    // Lines are cut row by row, not as a whole. In the third case 8 + 8 + 2 cells become five rows
    // at 4 columns; with room for four, only the first half of the a's goes. In the first case the
    // reflow itself pushes "dddd|", which costs the oldest row, "aaaa".
    const struct {
        ReflowTestLines stored;
        ReflowTestLines screen;
        int capacity;
        ReflowTestLines expectedStored;
        ReflowTestLines expectedScreen;
    } cases[] = {
        {{"aaaa", "bbbb", "cccc"}, {"dddddddd", "@"}, 3, {"bbbb", "cccc", "dddd|"}, {"dddd", "@"}},
        {{"aaaaaaaa", "bbbbbbbb", "cc"}, {"d", "@"}, 3, {"bbbb|", "bbbb", "cc"}, {"d", "@"}},
        {{"aaaaaaaa", "bbbbbbbb", "cc"}, {"d", "@"}, 4, {"aaaa", "bbbb|", "bbbb", "cc"}, {"d", "@"}},
        {{"aaaaaaa|", "a", "bbbbbbbb", "cc"}, {"d", "@"}, 4, {"aaaa", "bbbb|", "bbbb", "cc"}, {"d", "@"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.capacity);
        ReflowTestTerminal terminal(test.stored, test.screen, 8, test.capacity);
        terminal.reflow(2, 4);
        EXPECT_EQ(terminal.storedText(), test.expectedStored);
        EXPECT_EQ(terminal.screenText(), test.expectedScreen);
        // Rewrapping must not change the limit itself, even when the rows would need more.
        EXPECT_EQ(terminal.scrollback.capacity(), test.capacity);
    }
}

TEST(TerminalReflow, StylesSurviveTheScrollback)
{
    // A red word across the break and a blank cell with a background at the line's end,
    // which is text: the row goes into the scrollback and comes back.
    ReflowTestTerminal terminal;
    TerminalStyle red;
    red.foreground = TerminalColor::indexed(1);
    TerminalStyle blue;
    blue.background = TerminalColor::fromRgb(0x0000FF);
    TerminalRow row = reflowTestRow("plain red", 12);
    for (int column = 6; column < 9; ++column)
        row.cells[std::size_t(column)].style = terminal.styles.intern(red);
    // Column 10 has a background but no character, and it still belongs to the line, which is
    // therefore 11 cells long.
    row.cells[10].style = terminal.styles.intern(blue);
    terminal.screen = {row, reflowTestRow("", 12)};
    terminal.cursor = {1, 0};

    // At 4 columns the 11 cells need three rows, and the cursor's row makes four. Two fit on the
    // screen, so the break inside "red" falls between scrollback and screen.
    terminal.reflow(2, 4);
    EXPECT_EQ(terminal.storedText(), (ReflowTestLines {"plai|", "n re|"}));
    EXPECT_EQ(terminal.screenText(), (ReflowTestLines {"d", "@"}));

    terminal.reflow(2, 12);
    ASSERT_EQ(terminal.screenText(), (ReflowTestLines {"plain red", "@"}));
    const TerminalRow &back = terminal.screen[0];
    for (int column = 0; column < 12; ++column) {
        const TerminalStyle expected = column >= 6 && column < 9 ? red : column == 10 ? blue : TerminalStyle {};
        // Styles are looked up and compared by value, since their numbers may differ after a trip
        // through the scrollback.
        EXPECT_EQ(terminal.styles.at(back.cells[std::size_t(column)].style), expected) << column;
    }
}

TEST(TerminalReflow, TheAlternateScreenIsCutOrPadded)
{
    // Without rewrapping, what is cut is lost and the cursor is moved to the nearest cell left. In
    // the first case it goes from row 2, column 2 to row 1, column 2. A cut through a wide
    // character clears the half that remains, so "ab中d" at 3 columns keeps only "ab".
    const struct {
        const char *name;
        ReflowTestLines screen;
        int columns;
        int newRows;
        int newColumns;
        ReflowTestLines expected;
    } cases[] = {
        {"narrower cuts rows, shorter keeps the top", {"abcdef", "ghij", "kl@"}, 6, 2, 3, {"abc", "gh@i"}},
        {"a wide character the cut splits goes", {"ab中d@"}, 6, 1, 3, {"ab@"}},
        {"wider and taller pad", {"ab|", "c@"}, 2, 4, 5, {"ab|", "c@"}},
        {"one column", {"中b@"}, 4, 1, 1, {"@"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        ReflowTestTerminal terminal({}, test.screen, test.columns);
        resizeWithoutReflow(terminal.screen, test.newRows, test.newColumns, terminal.cursor);
        ASSERT_EQ(int(terminal.screen.size()), test.newRows);
        for (const TerminalRow &row : terminal.screen)
            EXPECT_EQ(int(row.cells.size()), test.newColumns);
        EXPECT_EQ(terminal.screenText(), test.expected);
    }
}

TEST(TerminalScrollback, RowsKeepEveryCell)
{
    TerminalStyleTable styles;
    TerminalStyle bold;
    bold.flags = TerminalStyle::bold;
    bold.foreground = TerminalColor::fromRgb(0x102030);
    TerminalRow row = reflowTestRow("ab中e\u0301\u0302 z", 10);
    row.cells[1].style = styles.intern(bold);
    // Both halves of the wide character get the style, and both are checked after storage.
    row.cells[2].style = row.cells[3].style = row.cells[1].style;
    row.wrapped = true;

    TerminalScrollback scrollback(4);
    scrollback.push(row, styles);
    scrollback.push(reflowTestRow("next", 10), styles);
    EXPECT_TRUE(scrollback.isWrapped(0));
    EXPECT_FALSE(scrollback.isWrapped(1));
    // a, b, the two halves of the wide character, e with its marks, the space and z make 7 cells;
    // the three empty ones at the end are not stored.
    EXPECT_EQ(scrollback.lineColumns(0), 7);

    // As cells, the way the view reads it.
    std::vector<TerminalCell> cells;
    scrollback.line(0, cells);
    ASSERT_EQ(cells.size(), 7u);
    EXPECT_EQ(cells[1].style, bold);
    EXPECT_EQ(cells[2].width, 2);
    EXPECT_EQ(cells[3].width, 0);
    EXPECT_EQ(cells[3].style, bold);
    // The count covers the base and its two marks.
    ASSERT_EQ(cells[4].count, 3);
    EXPECT_EQ(cells[4].characters[2], U'\u0302');
    EXPECT_EQ(cells[5].characters[0], U' ');

    // As a row again, with the styles interned into another table.
    TerminalStyleTable other;
    TerminalRow back;
    // pop returns the newest row first, so "next" comes before the wrapped row. Style numbers in
    // `back` belong to `other`, the table passed in, not to `styles`.
    ASSERT_TRUE(scrollback.pop(back, other));
    EXPECT_EQ(reflowTestText(back), "next");
    ASSERT_TRUE(scrollback.pop(back, other));
    EXPECT_EQ(reflowTestText(back), "ab中e\u0301\u0302 z|");
    EXPECT_EQ(other.at(back.cells[2].style), bold);
    EXPECT_EQ(back.cells[3].width, 0);
    // An empty scrollback answers false, and by then it must have given back all the memory it
    // counts.
    EXPECT_FALSE(scrollback.pop(back, other));
    EXPECT_EQ(scrollback.memoryUsage(), 0u);
}

TEST(TerminalScrollback, AFullScrollbackOfColouredRowsStaysSmall)
{
    TerminalStyleTable styles;
    TerminalScrollback scrollback(10000);
    TerminalRow row = reflowTestRow(std::string(120, 'x'), 120);
    for (int column = 0; column < 120; ++column) {
        TerminalStyle style;
        // The colour changes every ten cells, which gives twelve runs of styles in each row.
        style.foreground = TerminalColor::indexed(column / 10);
        row.cells[std::size_t(column)].style = styles.intern(style);
    }
    // 2000 rows more than the capacity, so old rows are also dropped while the memory is measured.
    for (int line = 0; line < 12000; ++line)
        scrollback.push(row, styles);
    EXPECT_EQ(scrollback.size(), 10000);
    // 5 MiB over 10000 rows is about 524 bytes for 120 cells, little more than four bytes a cell
    // with its style.
    EXPECT_LT(scrollback.memoryUsage(), 5u * 1024 * 1024);
}

TEST(TerminalReflow, ALineOfMoreStylesThanATableHoldsKeepsThemAll)
{
    // 72,000 cells, each of its own colour, in one line that wrapped through the scrollback,
    // ending there or going on onto the screen.
    constexpr int storedRows = 600;
    for (const bool ontoTheScreen : {false, true}) {
        SCOPED_TRACE(ontoTheScreen);
        // Rewrapped at 80 columns the 72,000 cells take 900 rows, so a capacity of 1000 keeps them
        // all.
        ReflowTestTerminal terminal(1000);
        TerminalStyleTable colours;
        for (int index = 0; index < storedRows; ++index) {
            TerminalRow row = reflowTestRow(std::string(120, 'x'), 120);
            row.wrapped = ontoTheScreen || index + 1 < storedRows;
            // Cleared before a row is begun, never within one, because the numbers in its cells
            // must stay valid until the push. Rows pushed earlier have to keep their colours
            // regardless.
            if (colours.size() + 120 >= TerminalStyleTable::maxStyles)
                colours.clear();
            for (int column = 0; column < 120; ++column) {
                TerminalStyle style;
                // The colour is the cell's running number, at most 71999, so any cell lost or out
                // of place shows up in the comparison below.
                style.foreground = TerminalColor::fromRgb(std::uint32_t(index * 120 + column));
                row.cells[std::size_t(column)].style = colours.intern(style);
            }
            terminal.scrollback.push(row, colours);
        }
        terminal.screen = {reflowTestRow("", 120), reflowTestRow("", 120)};
        // If the line goes on, the cursor stands on the screen row that continues it; otherwise it
        // is one row below, with a blank row between.
        terminal.cursor = {ontoTheScreen ? 0 : 1, 0};

        terminal.reflow(2, 80);
        std::vector<TerminalCell> cells;
        std::vector<TerminalStyle> seen;
        for (int index = 0; index < terminal.scrollback.size(); ++index) {
            terminal.scrollback.line(index, cells);
            for (const TerminalCell &cell : cells)
                seen.push_back(cell.style);
        }
        for (const TerminalRow &row : terminal.screen) {
            for (const TerminalPackedCell &cell : row.cells) {
                // Blank cells on the screen are not part of the line; counting them would spoil
                // the numbering by position.
                if (cell.code != 0)
                    seen.push_back(terminal.styles.at(cell.style));
            }
        }
        ASSERT_EQ(seen.size(), std::size_t(storedRows * 120));
        // Mismatches are counted and checked once, instead of printing up to 72,000 separate
        // failures.
        int mismatches = 0;
        for (std::size_t index = 0; index < seen.size(); ++index) {
            if (seen[index].foreground != TerminalColor::fromRgb(std::uint32_t(index)))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
}
