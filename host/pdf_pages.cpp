/*
 * Runs a drawing process for each open document and turns its byte stream into signals.
 * HelperDocument reads the page sizes first, then serves queued requests one at a time: setQueue
 * fills the queue, next writes a request, read collects the answer and calls next again. One timer
 * and one Step value say what the process owes, so a timeout, an exit or a malformed answer is
 * charged to the document or to the current page. A slot may destroy the document, so members are
 * used after a signal only once a QPointer check has passed. EndingProcesses takes over processes
 * that are still running when dropped.
 */
#include "pdf_pages.h"

#include "pdf_limits.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kwantel::host {

namespace {

// The drawing processes being ended. Each is killed and goes once it has
// ended (its `finished`), so the window never waits for one; one still
// going when the application ends (it was killed, so that takes no time)
// is waited for then, rather than destroyed while running.
class EndingProcesses final : public QObject {
  public:
    using QObject::QObject;
    ~EndingProcesses() override {
        for (QProcess* p : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
            // Drops the deleteLater connections before waiting; the base destructor deletes these
            // children anyway.
            p->disconnect();
            p->waitForFinished(1000);
        }
    }

    static EndingProcesses* instance() {
        // The application object owns the collection, so the pointer turns null when the
        // application goes, instead of dangling.
        static QPointer<EndingProcesses> ending;
        if (!ending)
            ending = new EndingProcesses(QCoreApplication::instance());
        return ending;
    }

    void end(QProcess* p) {
        p->setParent(this);
        connect(p, &QProcess::finished, p, &QObject::deleteLater);
        // A process that fails to start emits no finished signal, so this second connection is
        // what deletes it. Both are made before the kill, so neither ending is missed.
        connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                p->deleteLater();
        });
        p->kill();
    }

    int count() const { return int(findChildren<QProcess*>(Qt::FindDirectChildrenOnly).size()); }
};

// One document in its drawing process. While the process reads the document
// or draws a page, a timer runs; when it fires the process is ended: the
// document (while reading) or that page (while drawing) has failed.
class HelperDocument final : public platform::PdfDocument {
  public:
    HelperDocument(QString helper, QString path, std::chrono::milliseconds openBudget,
                   std::chrono::milliseconds pageBudget)
        : helper_(std::move(helper)), path_(std::move(path)), openBudget_(openBudget),
          pageBudget_(pageBudget) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { overBudget(); });
        // Queued, so that open() has returned and the caller can connect its slots before any
        // signal is emitted.
        QMetaObject::invokeMethod(
            this, [this] { start(); }, Qt::QueuedConnection);
    }
    ~HelperDocument() override { stop(); }

    void setQueue(QList<platform::PdfPageRequest> pages) override {
        queue_.clear();
        // The new list replaces the waiting pages but leaves the page being drawn alone, and does
        // not ask for that page twice. Sizes must be positive because fitted() divides by them.
        for (const platform::PdfPageRequest& r : pages)
            if (r.page >= 0 && r.page != current_ && r.size.width() > 0 && r.size.height() > 0)
                queue_.append({r.page, fitted(r.size)});
        next();
    }

  private:
    // A process goes from reading to idle, then back and forth between idle and drawing. A restart
    // returns to reading, and starting lasts only until the first start(). Nothing leaves broken:
    // restart() refuses it and next() acts only when idle.
    enum class Step { starting, reading, idle, drawing, broken };

    // Shrinks a size to the limits the drawing process enforces, keeping its shape and never
    // enlarging. For 20000 x 10000 the side limit gives 0.6 and the pixel limit sqrt(40/200),
    // about 0.447, so the result is 8944 x 4472. A side that would round down to 0, such as the 5
    // in 100000 x 5, becomes 1.
    static QSize fitted(QSize size) {
        double scale = 1.0;
        scale = std::min(scale, double(pdf::kMaxPageSide) / size.width());
        scale = std::min(scale, double(pdf::kMaxPageSide) / size.height());
        const double pixels = double(size.width()) * size.height();
        if (pixels > double(pdf::kMaxPagePixels))
            scale = std::min(scale, std::sqrt(double(pdf::kMaxPagePixels) / pixels));
        return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
    }

    void start() {
        stop();
        process_ = new QProcess(this);
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->setStandardErrorFile(QProcess::nullDevice());
        connect(process_, &QProcess::readyReadStandardOutput, this, [this] { read(); });
        connect(process_, &QProcess::finished, this, [this] { ended(); });
        connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                ended();
        });
        // Set before the process starts, so that a failed start is handled by ended() as a failure
        // to read the document.
        step_ = Step::reading;
        buffer_.clear();
        timer_.start(openBudget_);
        process_->start(helper_, {path_});
    }

    void stop() {
        timer_.stop();
        if (!process_)
            return;
        QProcess* p = process_;
        // Cleared and disconnected first, so that nothing this process still reports reaches
        // read() or ended().
        process_ = nullptr;
        p->disconnect(this);
        if (p->state() == QProcess::NotRunning) {
            // Deleted later rather than now, since stop() can be running inside this process's own
            // finished signal.
            p->deleteLater();
            return;
        }
        // Killed without waiting here: the window goes on while the process
        // ends, and the process object goes once it has. It no longer
        // belongs to this document, which may go first.
        EndingProcesses::instance()->end(p);
    }

    void next() {
        // Harmless to call at any moment: it does nothing unless a process is idle and a page
        // waits. The page leaves the queue here, so one that fails is not tried again after a
        // restart.
        if (step_ != Step::idle || queue_.isEmpty() || !process_)
            return;
        const platform::PdfPageRequest r = queue_.takeFirst();
        current_ = r.page;
        step_ = Step::drawing;
        timer_.start(pageBudget_);
        process_->write("render " + QByteArray::number(r.page) + ' ' + QByteArray::number(r.size.width()) +
                        ' ' + QByteArray::number(r.size.height()) + '\n');
    }

    // The process went: while reading, the document is unreadable; while
    // drawing, the page failed and a new process goes on.
    void ended() {
        if (!process_)
            return;
        timer_.stop();
        if (step_ == Step::reading || step_ == Step::starting) {
            stop();
            fail();
            return;
        }
        // An exit while idle costs no page, and the queue is kept for the next process. An exit
        // while reading does not restart, so an unreadable document cannot cause an endless run of
        // new processes.
        if (step_ == Step::drawing)
            pageGone();
        else
            restart();
    }

    void overBudget() {
        if (step_ == Step::reading) {
            stop();
            fail();
        } else if (step_ == Step::drawing) {
            pageGone();
        }
    }

    void fail() {
        const bool first = !opened_;
        step_ = Step::broken;
        if (first) {
            Q_EMIT failed();
            return;
        }
        // Read before, not any more: every page still asked for fails.
        const QList<platform::PdfPageRequest> left = std::exchange(queue_, {});
        const QPointer<HelperDocument> self(this);
        for (const platform::PdfPageRequest& r : left) {
            Q_EMIT pageFailed(r.page);
            if (!self)
                return;
        }
    }

    void pageGone() {
        // Cleared before the signal, so that a slot may ask for the same page again; setQueue
        // skips the page in current_. That request waits in the queue until the new process has
        // read the document.
        const int page = std::exchange(current_, -1);
        stop();
        const QPointer<HelperDocument> self(this);
        Q_EMIT pageFailed(page);
        if (self)
            restart();
    }

    void restart() {
        if (step_ == Step::broken)
            return;
        start();
    }

    void read() {
        if (!process_)
            return;
        // Output arrives in pieces of any length, so it gathers here and the loop returns whenever
        // the next part is incomplete.
        buffer_ += process_->readAllStandardOutput();
        for (;;) {
            if (step_ == Step::reading) {
                if (!readHead())
                    return;
                continue;
            }
            if (step_ != Step::drawing)
                return;
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0)
                return;
            const QList<QByteArray> words = buffer_.left(end).split(' ');
            if (words.value(0) == "fail") {
                buffer_.remove(0, end + 1);
                timer_.stop();
                const int page = std::exchange(current_, -1);
                step_ = Step::idle;
                const QPointer<HelperDocument> self(this);
                Q_EMIT pageFailed(page);
                if (!self)
                    return;
                next();
                continue;
            }
            if (words.size() != 4 || words[0] != "image") {
                pageGone();
                return;
            }
            const int page = words[1].toInt();
            const int width = words[2].toInt();
            const int height = words[3].toInt();
            const qint64 size = qint64(width) * height * 4;
            // Checked before waiting for the pixels, which bounds how much is buffered. A word
            // that is no number reads as 0 and is refused by the width and height tests.
            if (page != current_ || width < 1 || height < 1 || qint64(width) * height > pdf::kMaxPagePixels) {
                pageGone();
                return;
            }
            // The header stays in the buffer and is parsed again on the next read until all pixels
            // are there: "image 2 800 1100" needs 3,520,000 bytes after its newline.
            if (buffer_.size() < end + 1 + size)
                return;
            QImage image(width, height, QImage::Format_RGB32);
            const char* from = buffer_.constData() + end + 1;
            // Copied row by row, because the stream packs its rows while the image decides where
            // each of its own begins.
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), from + qint64(y) * width * 4, size_t(width) * 4);
            buffer_.remove(0, end + 1 + size);
            timer_.stop();
            // The state is idle again before the signal, so a slot calling setQueue may start the
            // next page at once; the next() below then does nothing.
            current_ = -1;
            step_ = Step::idle;
            const QPointer<HelperDocument> self(this);
            Q_EMIT pageReady(page, image);
            if (!self)
                return;
            next();
        }
    }

    // The first answer of a process: the pages and their sizes.
    bool readHead() {
        // Removes nothing until every size line has arrived, so an incomplete head is parsed again
        // from its start. "pages 2" with lines "595.000 842.000" and "612.000 792.000" takes 40
        // bytes and gives two sizes. False tells read() to stop, whether more bytes are needed,
        // the document failed or a slot destroyed it.
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0)
            return false;
        const QByteArray first = buffer_.left(end);
        if (!first.startsWith("pages ")) {
            stop();
            fail();
            return false;
        }
        const int count = first.mid(6).toInt();
        QList<QSizeF> sizes;
        qsizetype at = end + 1;
        for (int i = 0; i < count; ++i) {
            const qsizetype lineEnd = buffer_.indexOf('\n', at);
            if (lineEnd < 0)
                return false;
            const QList<QByteArray> words = buffer_.mid(at, lineEnd - at).split(' ');
            sizes.append(QSizeF(words.value(0).toDouble(), words.value(1).toDouble()));
            at = lineEnd + 1;
        }
        buffer_.remove(0, at);
        timer_.stop();
        step_ = Step::idle;
        // Only the first process announces the document; after a restart the sizes are parsed just
        // to get past them.
        if (!opened_) {
            opened_ = true;
            const QPointer<HelperDocument> self(this);
            Q_EMIT opened(sizes);
            if (!self)
                return false;
        }
        next();
        return true;
    }

    QString helper_;
    QString path_;
    std::chrono::milliseconds openBudget_;
    std::chrono::milliseconds pageBudget_;
    QProcess* process_ = nullptr;
    QTimer timer_;
    QByteArray buffer_;
    QList<platform::PdfPageRequest> queue_;
    Step step_ = Step::starting;
    int current_ = -1;
    bool opened_ = false;
};

} // namespace

PdfPages::PdfPages(QString helper) : helper_(std::move(helper)) {
    if (helper_.isEmpty())
        helper_ = QCoreApplication::applicationDirPath() + QStringLiteral("/kwantel-pdf-pages");
}

std::unique_ptr<platform::PdfDocument> PdfPages::open(const QString& path) {
    // The budgets are copied, so changing them affects only documents opened later. A missing file
    // or helper shows up as the document's failed signal, not here.
    return std::make_unique<HelperDocument>(helper_, path, openBudget, pageBudget);
}

int PdfPages::processesEnding() {
    // A process that has ended still counts until its deferred deletion has run in the event loop.
    return EndingProcesses::instance()->count();
}

} // namespace kwantel::host
