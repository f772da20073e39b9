#pragma once
// The main of the window benchmarks: a QApplication on Qt's offscreen platform (unless the
// environment names another), then every benchmark asked for.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace tollaven::bench {

inline int RunWindowBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tollaven::bench
