// Layouts of flowchart-like graphs of 100, 1,000 and 5,000 nodes: flat, with back edges, and with
// three levels of subgraphs. Besides the time, every benchmark reports per layout:
//   instructions   user-space instructions, read from the CPU's counter around the call (absent
//                  where the machine exposes no counter, as in many virtual machines; there,
//                  count-instructions.sh beside this file counts them under valgrind instead),
//   heap_peak_MB   the most heap in use during the call beyond what was in use before it.
// BM_FirstLayoutInProcess starts a fresh process per run and reports its first layout's time, the
// next one's on an equal graph, and the growth of the process's resident memory.
#include "MermaidLayered/Layout/LayeredLayout.h"

#include <benchmark/benchmark.h>

#include <linux/perf_event.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

using namespace mermaid::layered;

// ---- Heap accounting: every allocation of the process goes through these. ----

namespace {

std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};
// Off in a probe process, whose instructions count the layout alone.
const bool accountHeap = std::getenv("QUORVEL_LAYOUT_PROBE") == nullptr;

void *allocate(std::size_t size, std::size_t alignment = 0)
{
    void *p = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                                                    : std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    if (accountHeap) {
        const auto usable = static_cast<int64_t>(malloc_usable_size(p));
        const int64_t now = heapInUse.fetch_add(usable) + usable;
        int64_t peak = heapPeak.load();
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

void release(void *p)
{
    if (!p)
        return;
    if (accountHeap)
        heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, std::align_val_t alignment) { return allocate(size, static_cast<std::size_t>(alignment)); }
void *operator new[](std::size_t size, std::align_val_t alignment) { return allocate(size, static_cast<std::size_t>(alignment)); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete(void *p, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { release(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

// ---- The instruction counter of this thread, when the machine has one. ----

class InstructionCounter {
public:
    InstructionCounter()
    {
        perf_event_attr attributes{};
        attributes.size = sizeof(attributes);
        attributes.type = PERF_TYPE_HARDWARE;
        attributes.config = PERF_COUNT_HW_INSTRUCTIONS;
        attributes.disabled = 1;
        attributes.exclude_kernel = 1;
        attributes.exclude_hv = 1;
        m_fd = static_cast<int>(syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0));
        if (m_fd >= 0)
            ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;

    bool available() const { return m_fd >= 0; }
    uint64_t read() const
    {
        uint64_t value = 0;
        if (m_fd < 0 || ::read(m_fd, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
            return 0;
        return value;
    }

private:
    int m_fd = -1;
};

// ---- The graphs. ----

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
constexpr std::array<const char *, 3> kindNames{"dag", "backEdges", "compound"};

// prefix + number, built by appending (GCC 12 warns falsely about "literal" + std::string here).
std::string name(const char *prefix, int64_t number)
{
    std::string result(prefix);
    result += std::to_string(number);
    return result;
}

// A flowchart-like graph of n boxes with about 1.5 edges per node, most of them to a node a little
// further on, one in five with a text. backEdges: one edge in ten points back. compound: subgraphs
// three levels deep, each holding a run of consecutive nodes.
LayoutGraph makeGraph(int64_t n, Kind kind)
{
    Random random(static_cast<uint64_t>(n) * 7919 + static_cast<uint64_t>(kind));
    LayoutGraph g(GraphOptions{true, true, kind == Kind::compound});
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

std::shared_ptr<LayoutOptions> flowchartOptions()
{
    auto options = std::make_shared<LayoutOptions>();
    options->marginx = 16;
    options->marginy = 16;
    return options;
}

// The peak resident memory of this process image in KiB (getrusage's maximum would also count
// the process that started this one).
int64_t maxResidentKiB()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long kib = 0;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void layoutBenchmark(benchmark::State &state, Kind kind)
{
    const int64_t n = state.range(0);
    const InstructionCounter counter;
    uint64_t instructions = 0;
    int64_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LayoutGraph g = makeGraph(n, kind);
        const auto options = flowchartOptions();
        const int64_t before = heapInUse.load();
        heapPeak.store(before);
        const uint64_t start = counter.read();
        state.ResumeTiming();
        LayeredLayout::layout(g, options);
        state.PauseTiming();
        instructions += counter.read() - start;
        peak = std::max(peak, heapPeak.load() - before);
        benchmark::DoNotOptimize(options->width);
        state.ResumeTiming();
    }
    if (counter.available())
        state.counters["instructions"] = benchmark::Counter(static_cast<double>(instructions) / static_cast<double>(state.iterations()));
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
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

// ---- The first layout of a fresh process. ----

// In a child started with QUORVEL_LAYOUT_PROBE="<kind> <nodes> <layouts>", runs that many layouts
// of equal graphs before main and prints each one's milliseconds, then the resident memory before
// and after in KiB. With one layout it serves count-instructions.sh.
[[maybe_unused]] const bool probeRan = [] {
    const char *probe = std::getenv("QUORVEL_LAYOUT_PROBE");
    if (!probe)
        return false;
    std::istringstream words(probe);
    int kind = 0;
    int64_t n = 0;
    int layouts = 0;
    words >> kind >> n >> layouts;
    const int64_t residentBefore = maxResidentKiB();
    std::string report;
    for (int i = 0; i < layouts; ++i) {
        LayoutGraph g = makeGraph(n, static_cast<Kind>(kind));
        const auto options = flowchartOptions();
        const auto start = std::chrono::steady_clock::now();
        LayeredLayout::layout(g, options);
        report += std::to_string(millisecondsSince(start)) + " ";
    }
    std::printf("%s%lld %lld\n", report.c_str(), static_cast<long long>(residentBefore),
                static_cast<long long>(maxResidentKiB()));
    std::fflush(stdout);
    std::_Exit(0);
}();

// Runs this executable as a probe and returns its output.
std::string runProbe(Kind kind, int64_t n, int layouts)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.push_back("QUORVEL_LAYOUT_PROBE=" + std::to_string(static_cast<int>(kind)) + " " + std::to_string(n) + " "
                          + std::to_string(layouts));
    std::vector<char *> envp;
    for (std::string &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char *argv[] = {self.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t count = 0;
        while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
            output.append(buffer, static_cast<std::size_t>(count));
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(pipeEnds[0]);
    return output;
}

void BM_FirstLayoutInProcess(benchmark::State &state)
{
    const auto kind = static_cast<Kind>(state.range(0));
    const int64_t n = state.range(1);
    double first = 0;
    double next = 0;
    double residentGrowth = 0;
    for (auto _ : state) {
        std::istringstream words(runProbe(kind, n, 2));
        double firstMs = 0;
        double nextMs = 0;
        int64_t residentBefore = 0;
        int64_t residentAfter = 0;
        if (!(words >> firstMs >> nextMs >> residentBefore >> residentAfter)) {
            state.SkipWithError("the probe process failed");
            return;
        }
        first += firstMs;
        next += nextMs;
        residentGrowth = std::max(residentGrowth, static_cast<double>(residentAfter - residentBefore) / 1024.0);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first / runs;
    state.counters["next_ms"] = next / runs;
    state.counters["first_over_next"] = next > 0 ? first / next : 0;
    state.counters["resident_growth_MB"] = residentGrowth;
    state.SetLabel(kindNames[static_cast<std::size_t>(kind)]);
}

// With --benchmark_repetitions, "_min" reports the best repetition: on a busy machine the other
// figures mostly measure the neighbours.
double smallest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_LayoutDag)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);
BENCHMARK(BM_LayoutWithBackEdges)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest);
BENCHMARK(BM_LayoutCompound)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", smallest);
BENCHMARK(BM_FirstLayoutInProcess)
    ->Args({static_cast<int>(Kind::dag), 5000})
    ->Args({static_cast<int>(Kind::compound), 1000})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", smallest);
