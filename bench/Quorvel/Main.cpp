#include <QApplication>

#include <benchmark/benchmark.h>

// The application's benchmarks run beside a QApplication (widgets need one); the ones
// that start the real quorvel run it offscreen in folders of their own.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
