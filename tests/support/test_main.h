#pragma once
// Several Qt Test classes in one program: each class registers itself with
// KWANTEL_TEST(Class) and the shared main runs them all.
#include <QObject>
#include <functional>

namespace testing {
using Factory = std::function<QObject*()>;
int registerTest(const char* name, Factory factory);
} // namespace testing

#define KWANTEL_TEST(Class)                                                                                  \
    static const int kwantelRegistered##Class = testing::registerTest(#Class, [] { return new Class; });
