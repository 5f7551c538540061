// The splash and the start: the first frame is the app's own, the mark
// comes as soon as it is decoded (within one second or not at all), the
// spinner after 700 ms, the cross-fade to the next screen, and the toolkit's
// locale. Time runs on a clock of the test, never on the wall clock.
#include "core/l10n.h"
#include "core/main.h"
#include "start/brand_start.h"
#include "start/entry.h"
#include "start/root.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_main.h"

#include <QAbstractAnimation>
#include <QAnimationDriver>
#include <QCalendarWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include <functional>
#include <map>

using kwantel::BrandStart;
using kwantel::Json;
using kwantel::Kwantel;
using RootScreen = kwantel::Kwantel::Screen;

namespace {
const QString kSplashOrigin = QStringLiteral("http://127.0.0.1");

// The splash's timers, run when the test moves the clock on.
class Clock {
  public:
    Clock() {
        kwantel::brand::setScheduler([this](int ms, QObject* context, std::function<void()> action) {
            due_.emplace(now_ + ms, Entry{QPointer<QObject>(context), context != nullptr, std::move(action)});
        });
    }
    ~Clock() { kwantel::brand::setScheduler({}); }

    // Runs, in order, everything due up to `ms` from the start.
    void advanceTo(int ms) {
        while (!due_.empty() && due_.begin()->first <= ms) {
            auto node = due_.extract(due_.begin());
            now_ = node.key();
            Entry& entry = node.mapped();
            if (!entry.hadContext || entry.context)
                entry.action();
            else
                ++dropped_;
        }
        now_ = ms;
    }
    // How many timers not yet run were set with `context` or a widget inside it.
    int boundTo(const QObject* context) const {
        int n = 0;
        for (const auto& [due, entry] : due_)
            for (const QObject* o = entry.context.data(); o; o = o->parent())
                if (o == context) {
                    ++n;
                    break;
                }
        return n;
    }
    // How many timers came due after their context had gone, and did nothing.
    int dropped() const { return dropped_; }
    // Also runs what becomes due while running (a reply scheduled by a timer).
    void at(int ms, std::function<void()> action) { due_.emplace(ms, Entry{{}, false, std::move(action)}); }

  private:
    struct Entry {
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> action;
    };
    std::multimap<int, Entry> due_;
    int now_ = 0;
    int dropped_ = 0;
};

// Animations stand still while it is installed.
class AnimationClock : public QAnimationDriver {
  public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    void advanceTo(qint64 ms) {
        now_ = ms;
        advance();
    }

  private:
    qint64 now_ = 0;
};

// A decoder that answers when the test asks it to.
struct Decoder {
    std::function<void(QImage)> done;
    QSize size;
    Decoder() {
        kwantel::brand::setDecoder([this](QSize s, std::function<void(QImage)> d) {
            size = s;
            done = std::move(d);
        });
    }
    ~Decoder() { kwantel::brand::setDecoder({}); }
};

QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QColor centreOf(QWidget& widget) {
    const QImage frame = widget.grab().toImage();
    return frame.pixelColor(frame.width() / 2, frame.height() / 2);
}

const QColor kBrand(0x0B, 0x5D, 0x4B);
const QColor kMark(0xE0, 0x40, 0x30);

// Counts paints of the widgets inside a window's central widget.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(QMainWindow& window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && window_.centralWidget() &&
            window_.centralWidget()->isAncestorOf(static_cast<QWidget*>(watched)))
            ++paints;
        return false;
    }

  private:
    QMainWindow& window_;
};
} // namespace

class SplashTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::FakeService> service;

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        kwantel::brand::Mark::instance().reset();
        service = std::make_unique<testing::FakeService>();
        service->onJson("GET", "/config", {{"production", true}, {"registration", false}});
        service->onJson("GET", "/auth/federated/providers", Json::object());
    }
    void cleanup() {
        service.reset();
        kwantel::brand::Mark::instance().reset();
    }

    void spinnerComesAfter700Ms() {
        Clock clock;
        Decoder decoder;
        BrandStart splash;
        splash.resize(820, 700);
        splash.show();
        clock.advanceTo(699);
        QVERIFY(!splash.spinnerVisible());
        clock.advanceTo(700);
        QVERIFY(splash.spinnerVisible());
    }

    void spinnerTimerEndsWithTheSplash() {
        Clock clock;
        Decoder decoder;
        auto splash = std::make_unique<BrandStart>();
        splash->show();
        // The spinner's timer is set with the splash as its context ...
        QCOMPARE(clock.boundTo(splash.get()), 1);
        splash.reset();
        // ... so once the splash has gone it comes due and does nothing.
        clock.advanceTo(1000);
        QCOMPARE(clock.dropped(), 1);
        // The mark, which outlives the splash, settled on its own time cap.
        QVERIFY(kwantel::brand::Mark::instance().settled());
    }

    void markWaitsAtMostOneSecond_data() {
        QTest::addColumn<int>("decodedAt"); // -1: never
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("settledAt");
        QTest::addColumn<bool>("markShown");
        QTest::newRow("decoded at once") << 0 << false << 0 << true;
        QTest::newRow("decoded in time") << 999 << false << 999 << true;
        QTest::newRow("decoding fails") << 20 << true << 20 << false;
        QTest::newRow("decoded too late") << 1500 << false << 1000 << false;
        QTest::newRow("never decoded") << -1 << false << 1000 << false;
    }
    void markWaitsAtMostOneSecond() {
        QFETCH(int, decodedAt);
        QFETCH(bool, fails);
        QFETCH(int, settledAt);
        QFETCH(bool, markShown);
        Clock clock;
        Decoder decoder;
        BrandStart splash;
        splash.resize(820, 700);
        splash.show();
        QVERIFY(decoder.done);
        QVERIFY(decoder.size.width() >= kwantel::brand::kMarkSize);
        if (decodedAt >= 0)
            clock.at(decodedAt, [&] { decoder.done(fails ? QImage() : solid(decoder.size, kMark)); });

        bool preloaded = false;
        auto preload = [&preloaded]() -> kwantel::Task<> {
            co_await kwantel::preloadBrandMark();
            preloaded = true;
        };
        preload();
        clock.advanceTo(settledAt - 1);
        QCoreApplication::processEvents();
        QVERIFY(!preloaded);
        QVERIFY(!kwantel::brand::Mark::instance().settled());
        clock.advanceTo(2000);
        WAIT_VERIFY(preloaded);
        QCOMPARE(splash.markShown(), markShown);
        QCOMPARE(centreOf(splash), markShown ? kMark : kBrand);
    }

    // Nothing holds the window back: with a mark that is never decoded, the
    // start's first frame still paints the app's own content, the brand colour.
    void firstFrameIsNotHeldBlank() {
        Clock clock;
        Decoder decoder;
        QMainWindow window;
        PaintWatch watch(window);
        kwantel::runEntry(window);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testing::waitBudget()));
        WAIT_VERIFY(watch.paints > 0);
        QVERIFY(window.centralWidget()->updatesEnabled());
    }

    void markIsDrawnAsSoonAsDecoded() {
        Clock clock;
        Decoder decoder;
        BrandStart splash;
        splash.resize(820, 700);
        splash.show();
        QCOMPARE(centreOf(splash), kBrand);
        decoder.done(solid(decoder.size, kMark));
        QCOMPARE(centreOf(splash), kMark);
    }

    // From the splash to the wide sign-in: the splash's last frame lies over
    // the window and fades out over 350 ms while the sign-in settles beneath
    // it into its wide layout, so nothing jumps.
    void splashCrossFadesIntoTheSignIn() {
        // Held still while the sign-in settles beneath the cover.
        auto animations = std::make_unique<AnimationClock>();
        Clock clock;
        Decoder decoder;
        auto root = std::make_unique<Kwantel>(service->baseUrl(), kSplashOrigin);
        root->resize(1300, 800);
        root->show();
        QCOMPARE(root->screen(), RootScreen::splash);
        auto* column = root->findChild<QWidget*>(QStringLiteral("rootColumn"));
        QVERIFY(column->width() < root->width()); // the splash keeps to the column
        // A mark with an opaque ring in the brand colour, as the real one has.
        QImage ringed = solid(decoder.size, kBrand);
        QPainter(&ringed).fillRect(
            QRect(QPoint(), decoder.size / 2).translated(decoder.size.width() / 4, decoder.size.height() / 4),
            kMark);
        decoder.done(ringed);
        const QRect splash = column->geometry();
        QRect mark(QPoint(), decoder.size);
        mark.moveCenter(splash.center());
        const QImage before = root->grab().toImage();

        WAIT_COMPARE(root->screen(), RootScreen::login);
        QPointer<QWidget> cover = root->findChild<QWidget*>(QStringLiteral("crossFade"));
        QVERIFY(cover);
        QVERIFY(cover->isVisible());
        QCOMPARE(cover->geometry(), root->rect());
        QVERIFY(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Still the splash's frame: the mark in the middle of the column, the
        // brand colour around it, the root's background beside the column.
        const QImage frame = root->grab().toImage();
        QCOMPARE(frame.pixelColor(splash.center()), kMark);
        QCOMPARE(frame.pixelColor(splash.left() + 4, splash.top() + 4), kBrand);
        QCOMPARE(frame.pixelColor(splash.right() - 4, splash.bottom() - 4), kBrand);
        for (const QPoint& beside :
             {QPoint(splash.left() - 4, splash.center().y()), QPoint(splash.right() + 4, splash.top() + 4)})
            QCOMPARE(frame.pixelColor(beside), before.pixelColor(beside));

        // Beneath the cover the sign-in takes the whole width before it shows.
        WAIT_VERIFY(root->findChild<QWidget*>(QStringLiteral("wideSignIn")));
        WAIT_COMPARE(column->width(), root->width());
        auto* email = root->findChild<QLineEdit*>(QStringLiteral("email"));
        QVERIFY(email && email->isVisible() && email->isEnabled());

        // Half way, the splash and the sign-in show half each alike everywhere:
        // no part of the splash is painted twice over.
        auto* fade = cover->findChild<QVariantAnimation*>();
        QVERIFY(fade);
        fade->setCurrentTime(fade->duration() / 2);
        const QImage half = root->grab().toImage();
        QVERIFY(cover);
        cover->hide();
        const QImage under = root->grab().toImage();
        cover->show();
        for (const QPoint& point : {mark.topLeft() + QPoint(3, 3), splash.topLeft() + QPoint(4, 4),
                                    QPoint(splash.left() - 4, splash.center().y()), splash.center()}) {
            const QColor a = before.pixelColor(point);
            const QColor b = under.pixelColor(point);
            const QColor shown = half.pixelColor(point);
            for (const auto& [got, from, to] :
                 {std::tuple{shown.red(), a.red(), b.red()}, std::tuple{shown.green(), a.green(), b.green()},
                  std::tuple{shown.blue(), a.blue(), b.blue()}})
                QVERIFY2(std::abs(got - (from + to) / 2) <= 3,
                         qPrintable(QStringLiteral("at %1,%2: %3 between %4 and %5")
                                        .arg(point.x())
                                        .arg(point.y())
                                        .arg(shown.name(), a.name(), b.name())));
        }

        // Let go, the cover fades out and goes.
        animations.reset();
        WAIT_VERIFY(!cover);
    }

    // The toolkit's calendars, dialogs and number fields follow the interface
    // language (a Dutch or Arabic calendar starts its week on Monday and names
    // its months in the language); switching the language switches a calendar
    // that is already open; the app's own money format never changes.
    void toolkitLocaleFollowsLanguage_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("january");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("nl") << kwantel::AppLanguage::nl << "nl_NL"
                            << "januari" << Qt::LeftToRight;
        QTest::newRow("en") << kwantel::AppLanguage::en << "en_NL"
                            << "January" << Qt::LeftToRight;
        QTest::newRow("ar") << kwantel::AppLanguage::ar << "ar_MA" << QStringLiteral("يناير")
                            << Qt::RightToLeft;
    }
    void toolkitLocaleFollowsLanguage() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(QString, name);
        QFETCH(QString, january);
        QFETCH(Qt::LayoutDirection, direction);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // as an American system would
        const QString euroBefore = kwantel::main::euro(123456789);
        kwantel::followToolkitLocale();
        QCalendarWidget open; // on screen while the language changes
        open.show();
        kwantel::l10n::appLanguage().set(language);
        QCalendarWidget later;
        QDoubleSpinBox box;
        box.setRange(0, 1e7);
        box.setValue(1234567.5);
        const QString shown = box.text();
        const QLocale now;
        const QString euroAfter = kwantel::main::euro(123456789);
        const QString openName = open.locale().name();
        const Qt::DayOfWeek openFirst = open.firstDayOfWeek();
        const Qt::DayOfWeek laterFirst = later.firstDayOfWeek();
        kwantel::l10n::appLanguage().set(kwantel::AppLanguage::nl);
        QLocale::setDefault(before);
        QCOMPARE(now.name(), name);
        QCOMPARE(now.monthName(1), january);
        QCOMPARE(now.textDirection(), direction);
        QCOMPARE(openName, name);
        QCOMPARE(openFirst, Qt::Monday);
        QCOMPARE(laterFirst, Qt::Monday);
        // No thousands separators and western digits in the toolkit's number fields.
        QCOMPARE(shown, QStringLiteral("1234567,50"));
        QCOMPARE(euroAfter, euroBefore);
        QCOMPARE(euroAfter, QStringLiteral("€1234567,89"));
    }
};

KWANTEL_TEST(SplashTest)
#include "test_splash.moc"
