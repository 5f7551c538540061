#pragma once
// Start-up measurement for scripts/measure-startup. Compiled only into the
// measuring programs (kwantel-measure and bare_window), never into the
// shipped program: it reads the environment and quits on its own.
//
// It prints, in milliseconds since the launcher started the process:
//   first-content-ms N   the first frame with the program's own content
//                        (a descendant of the central widget was painted;
//                        for a window without one, the window itself)
//   sign-in-typing-ms N  the sign-in's e-mail field was painted, shown,
//                        enabled and holding the keyboard focus: typing
//                        reaches it from here on
//   sign-in-shown-ms N   the same field painted without any fade over it
// then the resident memory in kB:
//   rss-kb N             one second after the first content
//   shell-rss-kb N       two seconds after the signed-in shell first painted
// and quits. With KWANTEL_MEASURE_EMAIL and KWANTEL_MEASURE_PASSWORD set it
// signs in with them once the sign-in form is shown, to reach the shell.
// "none" in place of a figure means it never came (20 s at most).
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace kwantel::host::startup {

// Milliseconds since the launcher started the process (KWANTEL_MEASURE_T0_NS,
// nanoseconds of the wall clock); without it, since the kernel started it,
// which is only as fine as the clock tick.
inline double sinceStartMs() {
    using WallTime = struct ::timespec;
    WallTime now{};
    bool ok = false;
    const qint64 t0 = qEnvironmentVariable("KWANTEL_MEASURE_T0_NS").toLongLong(&ok);
    if (ok && t0 > 0) {
        clock_gettime(CLOCK_REALTIME, &now);
        return double(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec - t0) / 1e6;
    }
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name (which may hold spaces): the start time
    // is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double ticks = fields.at(19).toDouble();
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
    return nowMs - ticks * 1000 / double(sysconf(_SC_CLK_TCK));
}

// The resident memory of the process in kB (VmRSS), or -1.
inline qint64 residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline void print(const char* name, double value) {
    std::printf("%s %.1f\n", name, value);
    std::fflush(stdout);
}

inline void printNone(const char* name) {
    std::printf("%s none\n", name);
    std::fflush(stdout);
}

class Probe : public QObject {
  public:
    explicit Probe(QMainWindow& window) : QObject(&window), window_(&window) {
        email_ = qEnvironmentVariable("KWANTEL_MEASURE_EMAIL");
        password_ = qEnvironmentVariable("KWANTEL_MEASURE_PASSWORD");
        qApp->installEventFilter(this);
        // A figure that never comes ends the measurement too.
        QTimer::singleShot(20000, this, [this] { finish(1); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted(static_cast<QWidget*>(watched));
        // The focus may come after the field's first frame.
        if (event->type() == QEvent::FocusIn && field_ && watched == field_)
            maybeTyping();
        return QObject::eventFilter(watched, event);
    }

  private:
    // Runs after the paint has been handled, that is after the frame went
    // to the screen.
    template <typename F> void afterFrame(F f) { QTimer::singleShot(0, this, f); }

    // Whether a fade still lies over the widget: an opacity effect on it or
    // an ancestor, or the root's cross-fade cover.
    static bool faded(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (w->graphicsEffect() && w->graphicsEffect()->isEnabled())
                return true;
        const auto* cover = widget->window()->findChild<QWidget*>(QStringLiteral("crossFade"));
        return cover && cover->isVisible();
    }

    void painted(QWidget* widget) {
        if (!window_ || widget->window() != window_)
            return;
        maybeTyping();
        QWidget* content = window_->centralWidget();
        if (!firstContent_ && (content ? content->isAncestorOf(widget) : widget == window_)) {
            firstContent_ = true;
            afterFrame([this] {
                print("first-content-ms", sinceStartMs());
                QTimer::singleShot(1000, this, [this] {
                    print("rss-kb", double(residentKb()));
                    rss_ = true;
                    maybeFinish();
                });
            });
        }
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (field && field->objectName() == QLatin1String("email") && field->isVisible() &&
            field->isEnabled() && !field->isReadOnly()) {
            field_ = field;
            maybeTyping();
            if (!shown_ && !faded(field)) {
                shown_ = true;
                afterFrame([this, f = QPointer<QLineEdit>(field)] {
                    print("sign-in-shown-ms", sinceStartMs());
                    signIn(f);
                    maybeFinish();
                });
            }
        }
        if (!shell_ && (widget->objectName() == QLatin1String("desktopShell") ||
                        widget->objectName() == QLatin1String("home"))) {
            shell_ = true;
            QTimer::singleShot(2000, this, [this] {
                print("shell-rss-kb", double(residentKb()));
                shellRss_ = true;
                maybeFinish();
            });
        }
    }

    // Typing reaches the field once it has been painted ready and holds the
    // window's focus.
    void maybeTyping() {
        if (typing_ || !field_ || field_->window()->focusWidget() != field_)
            return;
        typing_ = true;
        afterFrame([] { print("sign-in-typing-ms", sinceStartMs()); });
    }

    // Done once every figure this program can give has come: a bare window
    // (no central widget) has no sign-in.
    void maybeFinish() {
        const bool bare = window_ && !window_->centralWidget();
        if (rss_ && (bare || (shown_ && (email_.isEmpty() || shellRss_))))
            finish(0);
    }

    void signIn(QPointer<QLineEdit> field) {
        if (!field || email_.isEmpty()) {
            maybeFinish();
            return;
        }
        QWidget* form = field->window();
        auto* password = form->findChild<QLineEdit*>(QStringLiteral("password"));
        auto* submit = form->findChild<QPushButton*>(QStringLiteral("submit"));
        if (!password || !submit) {
            finish(1);
            return;
        }
        field->setText(email_);
        password->setText(password_);
        submit->click();
    }

    void finish(int code) {
        if (done_)
            return;
        done_ = true;
        if (!firstContent_)
            printNone("first-content-ms");
        if (!typing_)
            printNone("sign-in-typing-ms");
        if (!shown_)
            printNone("sign-in-shown-ms");
        if (!email_.isEmpty() && !shell_)
            printNone("shell-rss-kb");
        QCoreApplication::exit(code);
    }

    QPointer<QMainWindow> window_;
    QPointer<QLineEdit> field_; // painted ready, perhaps not yet focused
    QString email_;
    QString password_;
    bool firstContent_ = false;
    bool typing_ = false;
    bool shown_ = false;
    bool shell_ = false;
    bool rss_ = false;
    bool shellRss_ = false;
    bool done_ = false;
};

// Call before the window is shown.
inline void watch(QMainWindow& window) {
    new Probe(window);
}

} // namespace kwantel::host::startup
