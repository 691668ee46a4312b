// The application's benchmarks show real windows beside a QApplication: they need an X
// server, and start again under xvfb-run when there is none (so that xterm and qterminal
// can run beside them). The ones that start the real quorvel run it offscreen in folders
// of their own.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QUORVEL_BENCH_UNDER_XVFB")) {
        ::setenv("QUORVEL_BENCH_UNDER_XVFB", "1", 1);
        std::vector<char *> arguments{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                      const_cast<char *>("-s"), const_cast<char *>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execvp("xvfb-run", arguments.data());
        return 127;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
