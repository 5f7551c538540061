// The bound task: an await resumes only while what its coroutine belongs to
// is still there, whatever it awaits; and the app library's coroutines keep
// to the rules that make that hold.
#include "core/async.h"
#include "core/task.h"
#include "core/worker.h"
#include "support/app_sources.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace kwantel;

namespace {

// What a coroutine got to do before it ended.
struct Trail {
    QStringList steps;
    bool abandoned = false;
    bool finished = false;
};

class Owner : public QObject {
  public:
    explicit Owner(Trail* trail) : trail_(trail) {}

    // Awaits `answer` twice over: once through another task, once directly.
    Task<int> twoSteps(Completer<int> first, Completer<int> second) {
        const int a = co_await later(first);
        trail_->steps << QStringLiteral("after first");
        const int b = co_await second;
        trail_->steps << QStringLiteral("after second");
        co_return a + b;
    }

    // A body as an action takes it: bound through its guard.
    Task<> body(Completer<int> answer) {
        auto run = [this, answer](Guard) -> Task<> {
            co_await answer;
            trail_->steps << QStringLiteral("body went on");
        };
        co_await run(Guard(this));
        trail_->steps << QStringLiteral("caller went on");
    }

    // A failure of the awaited answer after the owner went is nobody's.
    Task<> failing(Completer<int> answer) {
        co_await throwsAfter(answer);
        trail_->steps << QStringLiteral("went on");
    }

    Task<QString> onAWorker() {
        co_return co_await onWorker([] { return QStringLiteral("worked"); });
    }

    static Task<int> later(Completer<int> answer) { co_return co_await answer; }
    static Task<> throwsAfter(Completer<int> answer) {
        co_await answer;
        throw std::runtime_error("refused");
    }

  private:
    Trail* trail_;
};

// Awaits `task` and writes down how it ended.
template <typename T> QCoro::Task<> record(Task<T> task, Trail* trail) {
    try {
        co_await std::move(task);
        trail->finished = true;
    } catch (const Abandoned&) {
        trail->abandoned = true;
    } catch (const std::exception&) {
        trail->steps << QStringLiteral("failed");
    }
}

// A free coroutine that takes a QPointer is bound to nothing: it goes on.
Task<> goesOn(QPointer<Owner> owner, Completer<int> answer, Trail* trail) {
    co_await answer;
    trail->steps << (owner ? QStringLiteral("owner there") : QStringLiteral("owner gone"));
}

// Coroutines that take their object by pointer or by reference, free and as
// lambdas: each is bound to it.
Task<> freeByPointer(Owner* owner, Completer<int> answer, Trail* trail) {
    co_await answer;
    trail->steps << QStringLiteral("went on");
    (void)owner;
}

Task<> startedBy(int way, Owner* owner, Completer<int> answer, Trail* trail) {
    switch (way) {
    case 0:
        return freeByPointer(owner, answer, trail);
    case 1:
        return [](Owner* self, Completer<int> a, Trail* t) -> Task<> {
            co_await a;
            t->steps << QStringLiteral("went on");
            (void)self;
        }(owner, answer, trail);
    default:
        return [](Owner& self, Completer<int> a, Trail* t) -> Task<> {
            co_await a;
            t->steps << QStringLiteral("went on");
            (void)self;
        }(*owner, answer, trail);
    }
}

// A coroutine bound to a load's ticket and to its owner.
Task<> load(Guard, Completer<int> answer, Trail* trail) {
    const int value = co_await answer;
    trail->steps << QStringLiteral("applied %1").arg(value);
}

// One that takes its ticket itself.
Task<> ownTicket(Generation* loads, QObject* owner, Completer<int> answer, Trail* trail) {
    const Guard guard(owner, *loads, loads->next());
    co_await bindTo(guard);
    const int value = co_await answer;
    trail->steps << QStringLiteral("applied %1").arg(value);
}

// Where the braced body that starts at or after `from` ends.
qsizetype bracedEnd(const QString& text, qsizetype from) {
    qsizetype at = text.indexOf(QLatin1Char('{'), from);
    if (at < 0)
        return text.size();
    for (qsizetype depth = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('{'))
            ++depth;
        else if (text[at] == QLatin1Char('}') && --depth == 0)
            return at + 1;
    }
    return text.size();
}

// The lines of `text` where a coroutine lambda captures anything without
// taking a Guard: such a lambda reaches through its captures what its task
// is not bound to. (A lambda that is no coroutine itself, whose own body
// neither awaits nor returns, may capture: it runs at once.)
QList<int> unboundLambdaLines(const QString& text) {
    static const QRegularExpression lambda(
        QStringLiteral("\\[([^\\[\\]]*)\\]\\s*\\(([^()]*(?:\\([^()]*\\)[^()]*)*)\\)\\s*(?:mutable\\s*)?->\\s*"
                       "(?:kwantel::)?Task\\s*<"));
    static const QRegularExpression coroutineWord(QStringLiteral("\\bco_(await|return|yield)\\b"));
    QList<int> lines;
    for (auto it = lambda.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).trimmed().isEmpty() || m.captured(2).contains(QLatin1String("Guard")))
            continue;
        // Only a lambda that is a coroutine itself: its own body, without
        // the coroutine lambdas made inside it, awaits or returns.
        QString body = text.mid(m.capturedEnd(), bracedEnd(text, m.capturedEnd()) - m.capturedEnd());
        for (qsizetype inner = body.indexOf(lambda, 1); inner > 0; inner = body.indexOf(lambda, inner))
            body.remove(inner, bracedEnd(body, inner) - inner);
        if (body.contains(coroutineWord))
            lines << int(text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1);
    }
    return lines;
}

// Lets the queued resumptions run.
void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TaskTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void anOwnerThatStaysGetsEveryResult() {
        Trail trail;
        Owner owner(&trail);
        Completer<int> first, second;
        Trail outcome;
        auto driver = record(owner.twoSteps(first, second), &outcome);
        first.complete(2);
        second.complete(3);
        QCOMPARE(testing::runTask(owner.twoSteps(first, second)), 5);
        settle();
        QVERIFY(outcome.finished);
        QCOMPARE(trail.steps.count(QStringLiteral("after second")), 2);
    }

    // Whatever is awaited, and wherever the owner goes, no line after the
    // await runs, and whoever awaits the task hears it was abandoned.
    void noLineRunsAfterTheOwnerWent_data() {
        QTest::addColumn<int>("goneBefore");
        QTest::newRow("before the first answer") << 1;
        QTest::newRow("before the second answer") << 2;
    }
    void noLineRunsAfterTheOwnerWent() {
        QFETCH(int, goneBefore);
        Trail trail;
        auto* owner = new Owner(&trail);
        Completer<int> first, second;
        Trail outcome;
        auto driver = record(owner->twoSteps(first, second), &outcome);
        if (goneBefore == 2) {
            first.complete(1);
            settle();
            QCOMPARE(trail.steps, QStringList{QStringLiteral("after first")});
        }
        delete owner;
        first.complete(1);
        second.complete(2);
        settle();
        QCOMPARE(trail.steps.size(), goneBefore - 1);
        QVERIFY(outcome.abandoned);
        QVERIFY(!outcome.finished);
    }

    // An action's body is bound through its guard, and a failure of what
    // it awaited after the owner went is nobody's: neither is shown.
    void abandonedBodiesSayNothing_data() {
        QTest::addColumn<bool>("failing");
        QTest::newRow("a body bound through its guard") << false;
        QTest::newRow("a failure after the owner went") << true;
    }
    void abandonedBodiesSayNothing() {
        QFETCH(bool, failing);
        Trail trail;
        auto* owner = new Owner(&trail);
        Completer<int> answer;
        Trail outcome;
        auto driver = record(failing ? owner->failing(answer) : owner->body(answer), &outcome);
        delete owner;
        answer.complete(1);
        settle();
        QVERIFY(trail.steps.isEmpty());
        QVERIFY(outcome.abandoned);
        QVERIFY(outcome.steps.isEmpty());
    }

    void onlyTheNewestLoadApplies() {
        Owner owner(nullptr);
        Generation loads;
        Completer<int> older, newer;
        Trail trail;
        Trail first, second;
        auto a = record(load(Guard(&owner, loads, loads.next()), older, &trail), &first);
        auto b = record(load(Guard(&owner, loads, loads.next()), newer, &trail), &second);
        newer.complete(2);
        older.complete(1);
        settle();
        QCOMPARE(trail.steps, QStringList{QStringLiteral("applied 2")});
        QVERIFY(first.abandoned);
        QVERIFY(second.finished);

        Completer<int> third, fourth;
        Trail later;
        auto c = record(ownTicket(&loads, &owner, third, &trail), &later);
        auto d = record(ownTicket(&loads, &owner, fourth, &trail), &later);
        third.complete(3);
        fourth.complete(4);
        settle();
        QCOMPARE(trail.steps.last(), QStringLiteral("applied 4"));
        QVERIFY(!trail.steps.contains(QStringLiteral("applied 3")));
    }

    void whatMustGoOnIsBoundToNothing() {
        Trail trail;
        auto* owner = new Owner(&trail);
        Completer<int> answer;
        Trail outcome;
        auto driver = record(goesOn(owner, answer, &trail), &outcome);
        delete owner;
        answer.complete(1);
        settle();
        QCOMPARE(trail.steps, QStringList{QStringLiteral("owner gone")});
        QVERIFY(outcome.finished);
    }

    // A coroutine that takes its object by pointer is bound to it as one
    // that takes it by reference: no line after its await runs once the
    // object has gone.
    void anObjectTakenByPointerBindsToo_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("a free coroutine, by pointer") << 0;
        QTest::newRow("a coroutine lambda, by pointer") << 1;
        QTest::newRow("a coroutine lambda, by reference") << 2;
    }
    void anObjectTakenByPointerBindsToo() {
        QFETCH(int, way);
        Trail trail;
        auto* owner = new Owner(&trail);
        Completer<int> answer;
        Trail outcome;
        auto driver = record(startedBy(way, owner, answer, &trail), &outcome);
        delete owner;
        answer.complete(1);
        WAIT_VERIFY(outcome.abandoned || outcome.finished);
        QVERIFY(trail.steps.isEmpty());
        QVERIFY(outcome.abandoned);

        Owner staying(&trail);
        Completer<int> later;
        later.complete(2);
        testing::runTask(startedBy(way, &staying, later, &trail));
        QCOMPARE(trail.steps, QStringList{QStringLiteral("went on")});
    }

    void workOnAWorkerIsBoundToo() {
        Trail trail;
        auto* owner = new Owner(&trail);
        Trail outcome;
        auto driver = record(owner->onAWorker(), &outcome);
        delete owner;
        WAIT_VERIFY(outcome.abandoned || outcome.finished);
        QVERIFY(outcome.abandoned);

        Owner staying(&trail);
        QCOMPARE(testing::runTask(staying.onAWorker()), QStringLiteral("worked"));
    }

    void qcoroTasksAndFuturesAreAwaited() {
        Owner owner(nullptr);
        QPromise<int> promise;
        QFuture<int> future = promise.future();
        promise.start();
        auto task = [](Owner&, QFuture<int> f) -> Task<int> {
            const int v = co_await f;
            co_return v + co_await []() -> QCoro::Task<int> { co_return 10; }();
        }(owner, future);
        promise.addResult(5);
        promise.finish();
        QCOMPARE(testing::runTask(std::move(task)), 15);
    }

    // Every coroutine of the app library is a bound task: none awaits
    // through another kind, and every coroutine lambda gets what it reaches
    // through its parameters (where the task binds to each QObject it
    // takes), or takes the guard it is bound to.
    void theAppLibraryAwaitsOnlyThroughBoundTasks() {
        const QRegularExpression qcoroTask(QStringLiteral("QCoro::Task\\s*<"));
        QStringList faults;
        const QList<testing::SourceFile> sources = testing::appSources();
        for (const testing::SourceFile& source : sources) {
            const QString& path = source.path;
            if (path.contains(QLatin1String("/platform/")) || path.endsWith(QLatin1String("/core/task.h")))
                continue;
            if (source.text.contains(qcoroTask))
                faults << path + QStringLiteral(": names QCoro::Task");
            for (int line : unboundLambdaLines(source.text))
                faults << path + QStringLiteral(":%1: a coroutine lambda captures without taking its guard")
                                     .arg(line);
        }
        QVERIFY(sources.size() > 100);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The check above refuses a capture of the screen under any name, and
    // leaves alone what is bound.
    void theCheckRefusesEveryCapture_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the screen under another name")
            << QStringLiteral("connect(b, &QPushButton::clicked, this, [this] {\n"
                              "    [self = this]() -> Task<> {\n"
                              "        co_await self->api_.request(path);\n"
                              "        self->done();\n"
                              "    }();\n"
                              "});")
            << true;
        QTest::newRow("a part of the screen")
            << QStringLiteral("void TeamPage::change() {\n"
                              "    [ui = ui_.get(), api = &api_]() -> Task<> {\n"
                              "        co_await api->request(path);\n"
                              "        ui->status->setText(QString());\n"
                              "    }();\n"
                              "}")
            << true;
        QTest::newRow("a QPointer") << QStringLiteral(
                                           "[self]() -> Task<> { if (self) co_await self->reload(); }")
                                    << true;
        QTest::newRow("this, with a mutable body")
            << QStringLiteral("[this]() mutable -> kwantel::Task<int> { co_return co_await later(); }")
            << true;
        QTest::newRow("the screen as a parameter")
            << QStringLiteral(
                   "[](TeamPage* self, QString id) -> Task<> { co_await self->change(id); }(this, id);")
            << false;
        QTest::newRow("an action's body")
            << QStringLiteral(
                   "auto body = [this, ui = ui_.get()](Guard) -> Task<> { co_await api_.request(p); };")
            << false;
        QTest::newRow("a plain lambda that starts a task")
            << QStringLiteral(
                   "[self] { return [](QPointer<Page> p) -> Task<> { if (p) co_await p->reload(); }(self); }")
            << false;
        QTest::newRow("a lambda that returns a task it did not start")
            << QStringLiteral("[this]() -> Task<> { return reload(); }") << false;
    }
    void theCheckRefusesEveryCapture() {
        QFETCH(QString, source);
        QFETCH(bool, refused);
        QCOMPARE(!unboundLambdaLines(source).isEmpty(), refused);
    }
};

KWANTEL_TEST(TaskTest)
#include "test_task.moc"
