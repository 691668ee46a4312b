#include "MermaidLayered/Layout/LayeredLayout.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace mermaid::layered;

namespace {

class Random {
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    uint64_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 33;
    }
    int64_t between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(next() % static_cast<uint64_t>(hi - lo + 1)); }

private:
    uint64_t m_state;
};

enum class Kind { dag, backEdges, compound };

// prefix + number, built by appending (GCC 12 warns falsely about "literal" + std::string here).
std::string name(const char *prefix, int64_t number)
{
    std::string result(prefix);
    result += std::to_string(number);
    return result;
}

// A flowchart-like graph of n boxes with about 1.5 edges per node, most of them to a node a little
// further on. backEdges: one edge in ten points back. compound: subgraphs three levels deep, each
// holding a run of consecutive nodes.
LayoutGraph makeGraph(int64_t n, Kind kind)
{
    Random random(static_cast<uint64_t>(n) * 7919 + static_cast<uint64_t>(kind));
    LayoutGraph g(GraphOptions{true, true, kind == Kind::compound});
    g.setGraph(std::make_shared<LayoutOptions>());
    for (int64_t i = 0; i < n; ++i) {
        g.setNode(name("n", i), std::make_shared<LayeredNodeLabel>(static_cast<double>(random.between(40, 160)),
                                                                            static_cast<double>(random.between(30, 60))));
    }
    const int64_t edges = n * 3 / 2;
    for (int64_t i = 0; i < edges && n > 1; ++i) {
        int64_t from = random.between(0, n - 2);
        int64_t to = std::min(n - 1, from + random.between(1, 12));
        if (kind == Kind::backEdges && i % 10 == 0)
            std::swap(from, to);
        auto label = std::make_shared<LayeredEdgeLabel>(1, 1);
        if (i % 5 == 0) {
            label->width = 50;
            label->height = 14;
        }
        g.setEdge(name("n", from), name("n", to), label, name("e", i));
    }
    if (kind == Kind::compound) {
        // Level 1 holds 50 nodes, split into level-2 blocks of 10, split into level-3 blocks of 5;
        // every other level-1 block is left flat at the top.
        for (int64_t start = 0; start + 50 <= n; start += 100) {
            const std::string top = name("top", start);
            g.setNode(top, std::make_shared<LayeredNodeLabel>(0, 0));
            for (int64_t mid = start; mid < start + 50; mid += 10) {
                const std::string middle = name("mid", mid);
                g.setNode(middle, std::make_shared<LayeredNodeLabel>(0, 0));
                g.setParent(middle, top);
                const std::string inner = name("in", mid);
                g.setNode(inner, std::make_shared<LayeredNodeLabel>(0, 0));
                g.setParent(inner, middle);
                for (int64_t i = mid; i < mid + 10; ++i)
                    g.setParent(name("n", i), i < mid + 5 ? inner : middle);
            }
        }
    }
    return g;
}

void layoutBenchmark(benchmark::State &state, Kind kind)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        LayoutGraph g = makeGraph(n, kind);
        auto options = std::make_shared<LayoutOptions>();
        options->marginx = 16;
        options->marginy = 16;
        state.ResumeTiming();
        LayeredLayout::layout(g, options);
        benchmark::DoNotOptimize(options->width);
    }
    state.SetComplexityN(n);
}

void BM_LayoutDag(benchmark::State &state)
{
    layoutBenchmark(state, Kind::dag);
}
void BM_LayoutWithBackEdges(benchmark::State &state)
{
    layoutBenchmark(state, Kind::backEdges);
}
void BM_LayoutCompound(benchmark::State &state)
{
    layoutBenchmark(state, Kind::compound);
}

} // namespace

BENCHMARK(BM_LayoutDag)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutWithBackEdges)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutCompound)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
