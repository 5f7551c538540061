#pragma once
// Several Qt Test classes in one program: each class registers itself with
// KWANTEL_TEST(Class) and the shared main runs them all.
//
// Benchmark classes register with KWANTEL_BENCHMARK(Class) instead: a plain
// run skips them, "-benchmarks" runs only them, and a figure that missed its
// goal (support/bench.h) fails the program. The test program holding them is
// named in tests/CMakeLists.txt with kwantel_benchmarks(), so that
// scripts/bench runs it from an optimised build.
#include "support/wait.h"

#include <QObject>
#include <functional>

namespace testing {
using Factory = std::function<QObject*()>;
int registerTest(const char* name, Factory factory, bool benchmark = false);
} // namespace testing

#define KWANTEL_TEST(Class)                                                                                  \
    static const int kwantelRegistered##Class = testing::registerTest(#Class, [] { return new Class; });

#define KWANTEL_BENCHMARK(Class)                                                                             \
    static const int kwantelRegistered##Class = testing::registerTest(                                       \
        #Class, [] { return new Class; }, true);
