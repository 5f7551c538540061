#include "support/test_main.h"

#include "support/bench.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace testing {
namespace {
struct Registered {
    const char* name;
    Factory factory;
    bool benchmark;
};

std::vector<Registered>& tests() {
    static std::vector<Registered> all;
    return all;
}
} // namespace

// Ends what the tests left under way: the widgets they let go are deleted,
// and the coroutines that awaited them (a dialog that went completes its
// awaiter from the event loop) run to their end, so that nothing of them
// stays allocated.
static void endWhatIsLeft() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int registerTest(const char* name, Factory factory, bool benchmark) {
    tests().push_back({name, std::move(factory), benchmark});
    return static_cast<int>(tests().size());
}
} // namespace testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("kwantel-tests"));
    // "-only Name" runs one class; "-benchmarks" runs the benchmark classes
    // instead of the tests; the remaining arguments go to Qt Test.
    QStringList args = app.arguments();
    QString only;
    if (int i = args.indexOf(QStringLiteral("-only")); i > 0 && i + 1 < args.size()) {
        only = args.at(i + 1);
        args.remove(i, 2);
    }
    const bool benchmarks = args.removeAll(QStringLiteral("-benchmarks")) > 0;
    // A crash (or a sanitizer's report, which aborts) ends the program at
    // once: Qt Test's own handler stays installed after its run and would
    // catch the abort of the leak check at exit again and again.
    if (!args.contains(QStringLiteral("-nocrashhandler")))
        args.append(QStringLiteral("-nocrashhandler"));
    // Qt Test ends a test function that runs longer than its watchdog (five
    // minutes of its own). A function may wait several times, each for as
    // long as the wait's budget: the watchdog allows ten of them, so that it
    // stretches with KWANTEL_TEST_WAIT_FACTOR as the waits do, and stays
    // below the time limit of a program in tests/CMakeLists.txt.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(10 * testing::waitBudget()));
    int failed = 0;
    for (auto& [name, factory, benchmark] : testing::tests()) {
        if (!only.isEmpty() && only != QLatin1String(name))
            continue;
        if (benchmark != benchmarks)
            continue;
        testing::installFakePlatform();
        std::unique_ptr<QObject> test(factory());
        failed += QTest::qExec(test.get(), args);
        test.reset();
        testing::endWhatIsLeft();
    }
    // A benchmark that missed a goal fails its program, after every figure.
    if (benchmarks && bench::missed() > 0) {
        std::fprintf(stdout, "%d figure(s) missed their goal\n", bench::missed());
        failed += 1;
    }
    return failed == 0 ? 0 : 1;
}
