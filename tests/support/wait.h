#pragma once
// The one wait of the tests. A test waits for the very state it then
// asserts, and the wait ends as soon as that state holds; its budget is long
// (a minute, times KWANTEL_TEST_WAIT_FACTOR when set), so that a loaded
// machine or a sanitizer build only makes it slower, never red. A wait that
// runs out fails with the assertion's own message.
#include <QTest>

#include <utility>

namespace testing {

// How long one wait may take, in milliseconds: a minute by default;
// KWANTEL_TEST_WAIT_FACTOR stretches it. (Defined here, so that the test
// programs that do without the rest of the support wait the same.)
inline int waitBudget() {
    static const int budget = [] {
        bool ok = false;
        const double factor = qEnvironmentVariable("KWANTEL_TEST_WAIT_FACTOR").toDouble(&ok);
        return int(60000 * (ok && factor > 0 ? factor : 1.0));
    }();
    return budget;
}

// Processes events until `done()` holds, for at most the budget; true once
// it held.
template <typename Predicate> [[nodiscard]] bool waitFor(Predicate&& done) {
    return QTest::qWaitFor(std::forward<Predicate>(done), waitBudget());
}

} // namespace testing

// Waits until `expr` holds, then verifies it.
#define WAIT_VERIFY(expr)                                                                                    \
    do {                                                                                                     \
        (void)::testing::waitFor([&]() -> bool { return bool(expr); });                                      \
        QVERIFY(expr);                                                                                       \
    } while (false)

// Waits until `actual` equals `expected`, then compares them.
#define WAIT_COMPARE(actual, expected)                                                                       \
    do {                                                                                                     \
        (void)::testing::waitFor([&]() -> bool { return bool((actual) == (expected)); });                    \
        QCOMPARE(actual, expected);                                                                          \
    } while (false)

// Waits until `expr` holds, then verifies it with `message`.
#define WAIT_VERIFY2(expr, message)                                                                          \
    do {                                                                                                     \
        (void)::testing::waitFor([&]() -> bool { return bool(expr); });                                      \
        QVERIFY2(expr, message);                                                                             \
    } while (false)
