// Rewrapping a full scrollback when the terminal's width changes, and the cost of a row
// that scrolls off the screen into the scrollback.
#include "QuorvelCore/Terminal/TerminalReflow.h"
#include "QuorvelCore/Terminal/TerminalScrollback.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvel;

namespace {

// A row of 120 coloured columns of text: a run of a new colour every 12 columns.
TerminalRow reflowBenchRow(TerminalStyleTable &styles, int seed, bool wrapped)
{
    TerminalRow row;
    row.cells.resize(120);
    for (int column = 0; column < 120; ++column) {
        TerminalStyle style;
        style.foreground = TerminalColor::indexed((seed + column / 12) % 16);
        if ((column / 12) % 3 == 0)
            style.flags = TerminalStyle::bold;
        row.cells[std::size_t(column)] = {char32_t('!' + (seed * 7 + column) % 90), styles.intern(style), 1, 0};
    }
    row.wrapped = wrapped;
    return row;
}

// A 40×120 screen under a full scrollback of 10,000 lines, half of them in wrapped pairs
// (or all of them one line, going on onto the screen), and the prompt on the last row.
struct ReflowBenchTerminal {
    explicit ReflowBenchTerminal(bool oneLine = false)
    {
        for (int line = 0; line < 10000; ++line)
            scrollback.push(reflowBenchRow(styles, line, oneLine || line % 4 == 0), styles);
        for (int row = 0; row < 39; ++row)
            screen.push_back(reflowBenchRow(styles, row, (oneLine && row < 38) || row % 4 == 0));
        TerminalRow prompt;
        prompt.cells.resize(120);
        prompt.cells[0] = {U'$', 0, 1, 0};
        prompt.cells[1] = {U' ', 0, 1, 0};
        screen.push_back(prompt);
        cursor = {39, 2};
    }

    TerminalScrollback scrollback {10000};
    std::vector<TerminalRow> screen;
    TerminalStyleTable styles;
    TerminalReflowCursor cursor;
};

} // namespace

static void TerminalReflowFullScrollbackNarrower(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto terminal = std::make_unique<ReflowBenchTerminal>(state.range(0) != 0);
        state.ResumeTiming();
        reflowTerminal(terminal->scrollback, terminal->screen, terminal->styles, 40, 80, terminal->cursor);
        benchmark::DoNotOptimize(terminal->scrollback.size());
        state.PauseTiming();
        terminal.reset();
        state.ResumeTiming();
    }
}
// 0: lines of one and two rows; 1: one line through the whole scrollback onto the screen.
BENCHMARK(TerminalReflowFullScrollbackNarrower)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void TerminalReflowFullScrollbackWider(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto terminal = std::make_unique<ReflowBenchTerminal>(state.range(0) != 0);
        reflowTerminal(terminal->scrollback, terminal->screen, terminal->styles, 40, 80, terminal->cursor);
        state.ResumeTiming();
        reflowTerminal(terminal->scrollback, terminal->screen, terminal->styles, 40, 120, terminal->cursor);
        benchmark::DoNotOptimize(terminal->scrollback.size());
        state.PauseTiming();
        terminal.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(TerminalReflowFullScrollbackWider)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A height change only moves rows between the screen and the scrollback.
static void TerminalReflowHeightOnly(benchmark::State &state)
{
    ReflowBenchTerminal terminal;
    for (auto _ : state) {
        reflowTerminal(terminal.scrollback, terminal.screen, terminal.styles, 20, 120, terminal.cursor);
        reflowTerminal(terminal.scrollback, terminal.screen, terminal.styles, 40, 120, terminal.cursor);
    }
}
BENCHMARK(TerminalReflowHeightOnly)->Unit(benchmark::kMicrosecond);

// One coloured 120-column row into a full scrollback, per row.
static void TerminalScrollbackPushRow(benchmark::State &state)
{
    TerminalStyleTable styles;
    std::vector<TerminalRow> rows;
    for (int seed = 0; seed < 64; ++seed)
        rows.push_back(reflowBenchRow(styles, seed, seed % 2 == 0));
    TerminalScrollback scrollback(10000);
    std::size_t next = 0;
    for (auto _ : state) {
        scrollback.push(rows[next], styles);
        next = (next + 1) % rows.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["scrollbackBytes"] = double(scrollback.memoryUsage());
}
BENCHMARK(TerminalScrollbackPushRow);
