// The document screens against the fake service: the viewer (PDF pages,
// images, other files, save and share, refused paths), the archive, the
// documents page with its counts and statements, the sales statement card,
// the smart upload card and the rent deposit check; and the benchmark of a
// large archive.
#include "bank_vat/official_sources.h"
#include "bank_vat/sales_statements.h"
#include "core/api.h"
#include "core/bidi.h"
#include "core/card_list.h"
#include "core/main.h"
#include "documents/archive.h"
#include "documents/archive_page.h"
#include "documents/document_viewer.h"
#include "documents/documents_page.h"
#include "documents/documents_support.h"
#include "documents/rent_deposit.h"
#include "documents/smart_upload.h"
#include "pdf_pages.h"
#include "support/documents.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/local_stand_in.h"
#include "support/run_task.h"
#include "support/screens.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <utility>

using namespace kwantel;
using doctest::kRoot;
using doctest::pngBytes;

namespace {

// A file of `size` bytes starting with the PDF signature.
platform::PickedFile pdfFile(const QTemporaryDir& dir, const QString& name, qint64 size = 64) {
    // The resize pads the file with zero bytes after the nine-byte signature: the default gives 9
    // + 55 = 64 bytes, and a size under 9 would cut the signature itself. The returned size is the
    // one asked for, not one measured, so it matches the disk only when the open succeeded. The
    // file is flushed and closed as `f` leaves scope, before the caller can hand the path to an
    // upload.
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write("%PDF-1.4\n");
        f.resize(size);
    }
    return {path, name, size};
}

// Set-up and tear-down shared by the test classes that script their own answers. The base class
// supplies `api`, `service` and `nav`, which are opened afresh for each test function and each
// data row, so queued answers and recorded requests do not carry over from one to the next.
struct Bench : testing::ScreenBench {
    void setUp() {
        testing::installFakePlatform();
        // The fakes go in first and this real rasterizer after them, so that it is the one in
        // place when a viewer asks for pages. The viewer tests look at drawn pixels, which need a
        // PDF that has truly been rendered. The helper's path comes in as a build definition.
        platform::registry().registerPdfRasterizer(
            std::make_unique<host::PdfPages>(QStringLiteral(KWANTEL_PDF_HELPER)));
        openBench(QSize(900, 800));
    }
    void tearDown() { closeBench(); }
    // Makes the page the navigator's base and returns it with its own type, so a test can create
    // and keep it in one statement. The navigator disposes of the page: setting another base later
    // destroys the earlier one, though not at once, which is why the tests that replace a page
    // wait on a QPointer.
    template <typename T> T* show(T* page) {
        nav->setBase(page);
        return page;
    }
};

// A file picker that records the choices each pick offers (its filters),
// and an image picker of its own; both answer from their queues.
class OfferedFiles final : public platform::FilePicker {
  public:
    // An empty queue answers like a user who cancelled. The filters are recorded before that is
    // decided, so a cancelled pick still shows what was offered. A queued nullopt is also a
    // cancel, but uses up its place in the queue.
    QCoro::Task<std::optional<platform::PickedFile>> pickFile(QString, QStringList filters) override {
        offered.append(filters.join(QStringLiteral(";;")));
        co_return files.isEmpty() ? std::nullopt : files.takeFirst();
    }
    // Unlike the single pick, this takes the whole queue in one go, skips the queued cancels and
    // leaves the queue empty. With nothing queued the result is an empty list, which callers see
    // as a cancelled dialog.
    QCoro::Task<QList<platform::PickedFile>> pickFiles(QString, QStringList filters) override {
        offered.append(filters.join(QStringLiteral(";;")));
        // The hook runs before the queue is read and before the coroutine returns, so whatever it
        // destroys is already gone when the caller resumes with the chosen files.
        if (whileOpen)
            whileOpen(); // what happens while the dialog is open
        QList<platform::PickedFile> out;
        for (const auto& file : std::exchange(files, {}))
            if (file)
                out << *file;
        co_return out;
    }
    QList<std::optional<platform::PickedFile>> files;
    QStringList offered;
    // Left empty by default. A test may set it to change the world under the caller, for instance
    // to delete the very widget that is waiting for this dialog.
    std::function<void()> whileOpen;
};
class QueuedPhotos final : public platform::ImagePicker {
  public:
    // Keeps the width limit and the quality of each request, so that a test can check what the
    // screen asked of the camera or gallery. No scaling happens here: the queued file is handed
    // back as it is, and an empty queue counts as a cancel.
    QCoro::Task<std::optional<platform::PickedFile>> pickImage(Source, int maxWidth, int quality) override {
        requests.append({maxWidth, quality});
        co_return photos.isEmpty() ? std::nullopt : photos.takeFirst();
    }
    QCoro::Task<std::optional<QByteArray>> pickImageBytes(Source, int, int) override {
        co_return std::nullopt;
    }
    QList<std::optional<platform::PickedFile>> photos;
    QList<std::pair<int, int>> requests;
};
// Borrowed pointers: the platform registry owns both pickers. They become invalid once other
// pickers are registered in their place, so a test should not keep them beyond its own run.
struct Pickers {
    OfferedFiles* files;
    QueuedPhotos* photos;
};
// Puts the two pickers in place of the shared fakes (testing::picker() is
// not to be used after this, until the next test's set-up).
Pickers installOfferedPickers() {
    auto files = std::make_unique<OfferedFiles>();
    auto photos = std::make_unique<QueuedPhotos>();
    // The raw pointers are taken before the two moves below. Afterwards `files` and `photos` are
    // null, and the registry's own reference would have to be cast back to reach the queues.
    Pickers out{files.get(), photos.get()};
    platform::registry().registerFilePicker(std::move(files));
    platform::registry().registerImagePicker(std::move(photos));
    return out;
}

// Collects the texts of the labels with this object name that would show if `within` were shown.
// isVisibleTo is used rather than isVisible, so the answer does not depend on the window itself
// being on screen. Hidden labels are left out, and no match gives an empty list.
QStringList texts(QWidget* within, const QString& objectName) {
    QStringList out;
    for (QLabel* l : within->findChildren<QLabel*>(objectName))
        if (l->isVisibleTo(within))
            out << l->text();
    return out;
}

} // namespace

// Each test scripts the answer for a document path, shows a viewer on it and waits for one of its
// end states: pages, image, file card or error. The viewer downloads by itself once created, so
// the answer has to be registered before the viewer is made.
class DocumentViewerTest : public QObject {
    Q_OBJECT
    Bench b;

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    void twoPagePdfRendersBothPages() {
        b.service->on("GET", kRoot + "/documents/9",
                      httpkit::Response::bytes(testing::twoPagePdf(), "application/pdf"));
        auto* viewer = b.show(
            new DocumentViewer(*b.api, "101", {"/documents/9", "application/pdf", "scan.pdf", "Scan"}));
        // The page count arrives after the download and the opening of the PDF, so it is waited
        // for. The checks that follow need no wait of their own, because they describe the state
        // that goes with a known page count.
        WAIT_COMPARE(viewer->pageCount(), 2);
        QVERIFY(viewer->file());
        QVERIFY(!viewer->error());
        QCOMPARE(viewer->title(), QStringLiteral("Scan"));
        QVERIFY(testing::child<QWidget>(viewer, "viewerSave")->isEnabled());
        QCOMPARE(testing::child<QStackedWidget>(viewer, "viewerBody")->currentWidget()->objectName(),
                 QStringLiteral("viewerPages"));
        // Each page is drawn onto white at about 110 dots per inch.
        WAIT_VERIFY(!viewer->page(0).isNull());
        const QImage first = viewer->page(0);
        // At 110 dots per inch 909 pixels are about 8.26 inches, the 210 mm width of an A4 sheet.
        // A change to the drawing resolution changes this number.
        QCOMPARE(first.width(), 909);
        // A point near the corner, where the page has no content. PDF pages carry no background of
        // their own, so without the white fill this pixel would keep whatever the image started
        // with.
        QCOMPARE(first.pixelColor(2, 2), QColor(Qt::white));
        // The list has one row per page, whether or not that page has been drawn yet.
        QCOMPARE(testing::child<QListView>(viewer, "viewerPages")->model()->rowCount(), 2);
    }

    // Two documents opened one after the other, again and again: each viewer
    // shows its own first page, never the other's.
    void alternatingViewersShowTheirOwnPages() {
        // The two documents differ in colour at the sampled point: the first is white there, the
        // second is not. A page picked up from the other viewer therefore shows as a wrong colour,
        // although both documents have two pages and the viewers carry the same names.
        b.service->on("GET", kRoot + "/documents/1",
                      httpkit::Response::bytes(testing::twoPagePdf(), "application/pdf"));
        b.service->on("GET", kRoot + "/documents/2",
                      httpkit::Response::bytes(testing::longPdf(2), "application/pdf"));
        for (int round = 0; round < 4; ++round) {
            // Rounds 0 and 2 open document 1, rounds 1 and 3 open document 2, so each document is
            // also opened again after the other one has been shown.
            const bool blue = round % 2 == 1;
            const QString id = blue ? "2" : "1";
            auto* viewer = b.show(
                new DocumentViewer(*b.api, "101", {"/documents/" + id, "application/pdf", "x.pdf", "X"}));
            WAIT_VERIFY(!viewer->page(0).isNull());
            const QColor corner = viewer->page(0).pixelColor(100, 100);
            // Comparing two booleans covers both cases in one line: white is expected for document
            // 1 and anything but white for document 2.
            QCOMPARE(corner == QColor(Qt::white), !blue);
            // Replacing the base lets the old viewer go, and the wait makes sure it is destroyed
            // before the next round starts. Without it two viewers could be alive together, and
            // the test would no longer be about one closing and the next opening.
            QPointer<DocumentViewer> gone(viewer);
            b.nav->setBase(new QWidget);
            WAIT_VERIFY(gone.isNull());
        }
    }

    // A long PDF opens at once and scrolls; only the pages near the view are
    // held, however far it is scrolled.
    void longPdfScrollsWithFewPagesHeld() {
        b.service->on("GET", kRoot + "/documents/9",
                      httpkit::Response::bytes(testing::longPdf(300), "application/pdf"));
        auto* viewer = b.show(
            new DocumentViewer(*b.api, "101", {"/documents/9", "application/pdf", "long.pdf", "Long"}));
        WAIT_COMPARE(viewer->pageCount(), 300);
        WAIT_VERIFY(!viewer->page(0).isNull());
        auto* list = testing::child<QListView>(viewer, "viewerPages");
        // Counts the pages that have an image at this moment by asking for all of them, not just
        // those near the view, so images left behind by earlier scrolling are counted too.
        const auto held = [&] {
            int n = 0;
            for (int i = 0; i < viewer->pageCount(); ++i)
                n += viewer->page(i).isNull() ? 0 : 1;
            return n;
        };
        for (int step = 1; step <= 6; ++step) {
            // Six equal jumps along the scroll range: step 1 lands on a sixth of the maximum and
            // step 6 exactly on it. Each jump is far longer than what is kept around the view, so
            // pages drawn for the previous stop have to be given up.
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() * step / 6);
            // The row under a point 10 pixels below the top edge, in the middle of the viewport. A
            // point between rows or beside the page would give an invalid index with row -1, which
            // the check for a row above 0 also catches.
            const int shown = list->indexAt(QPoint(list->viewport()->width() / 2, 10)).row();
            QVERIFY(shown > 0);
            WAIT_VERIFY(!viewer->page(shown).isNull());
            // The bound is checked after each stop, once the page in view has been drawn. A viewer
            // that kept what it drew could still pass at the early stops and would fail at a later
            // one. The message shows the number held.
            QVERIFY2(held() <= 12, qPrintable(QString::number(held())));
        }
        // The last page has index 299. Waiting for its image and then asking about failure
        // separates a page that is really drawn from one that was given up on.
        WAIT_VERIFY(!viewer->page(299).isNull());
        QVERIFY(!viewer->pageFailed(299));
        // Prints the peak (VmHWM) and current (VmRSS) resident memory as information, with no
        // limit attached. On a system without this file the open fails and the block is skipped,
        // so the test result does not depend on it.
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmHWM") || line.startsWith("VmRSS"))
                    qInfo("300-page PDF, this process: %s", line.simplified().constData());
    }

    void unreadablePdfKeepsTheFile() {
        // A PDF that cannot be read is still the user's file: the file card
        // offers it, and Save and Share work.
        // Made once: the PDF carries the second it was made.
        const QByteArray cut = testing::twoPagePdf().left(200);
        // The first 200 bytes still begin with the PDF signature, so the download passes the check
        // for a claimed PDF and is kept. What is lost is the end of the file, where a PDF has its
        // trailer, and so opening it for pages fails.
        b.service->on("GET", kRoot + "/documents/9", httpkit::Response::bytes(cut, "application/pdf"));
        auto* viewer = b.show(
            new DocumentViewer(*b.api, "101", {"/documents/9", "application/pdf", "scan.pdf", "Scan"}));
        WAIT_VERIFY(viewer->unreadable());
        QVERIFY(!viewer->error());
        QVERIFY(viewer->file());
        QCOMPARE(viewer->pageCount(), 0);
        // Unreadable is a state apart from an error: the body switches to the file card and not to
        // the error text, and the page count stays 0.
        QCOMPARE(testing::child<QStackedWidget>(viewer, "viewerBody")->currentWidget()->objectName(),
                 QStringLiteral("viewerFile"));
        QVERIFY(testing::child<QWidget>(viewer, "viewerSave")->isEnabled());
        QVERIFY(testing::child<QWidget>(viewer, "viewerShare")->isEnabled());
        QFile kept(*viewer->file());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept file has to be the download byte for byte. Nothing may be repaired or rewritten
        // on the way, since this copy is what the user saves or shares.
        QCOMPARE(kept.readAll(), cut);
    }

    void refusedDownload() {
        // The message shown is built from the status code alone; the service's own "NOT_FOUND"
        // does not appear in it.
        b.service->onJson("GET", kRoot + "/documents/9", Json{{"message", "NOT_FOUND"}}, 404);
        auto* viewer = b.show(new DocumentViewer(*b.api, "101", {"/documents/9", "image/png", "a.png", "A"}));
        WAIT_VERIFY(viewer->error().has_value());
        QCOMPARE(*viewer->error(), QStringLiteral("Exception: Download failed (404)"));
    }

    // Each row spoils one thing: no leading slash, a climb with "..", a query, a backslash, a line
    // break, an empty path, or a good path with no organisation. The last row shows that the
    // organisation is checked as well as the path.
    void badPathSendsNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("org");
        QTest::newRow("relative") << "documents/9"
                                  << "101";
        QTest::newRow("climbing") << "/documents/../../admin"
                                  << "101";
        QTest::newRow("query") << "/documents/9?all=1"
                               << "101";
        QTest::newRow("backslash") << "/documents\\9"
                                   << "101";
        QTest::newRow("control") << QStringLiteral("/documents/9\r\n") << "101";
        QTest::newRow("empty") << ""
                               << "101";
        QTest::newRow("no organisation") << "/documents/9"
                                         << "";
    }
    void badPathSendsNothing() {
        QFETCH(QString, path);
        QFETCH(QString, org);
        auto* viewer = b.show(new DocumentViewer(*b.api, org, {path, "application/pdf", "x.pdf", "X"}));
        WAIT_VERIFY(viewer->error().has_value());
        QCOMPARE(*viewer->error(), QStringLiteral("Exception: This document cannot be opened"));
        // The paths are turned down before any request is made. Checking the error text alone
        // would not show that, because a request could have been sent and its answer discarded.
        QVERIFY(b.service->requests().isEmpty());
    }

    // The answer is the same PNG, sent as image/png, in each row, so only the type given in the
    // document reference varies. The CSV row ends on the file card although the response says
    // image/png: the reference decides the body, not the response header.
    void kindDecidesTheBody_data() {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("png") << "image/png"
                             << "viewerImage";
        QTest::newRow("csv") << "text/csv"
                             << "viewerFile";
        QTest::newRow("no mime") << ""
                                 << "viewerFile";
        // A picture that claims to be a PDF is not handed on as one.
        QTest::newRow("pdf in capitals") << "APPLICATION/PDF"
                                         << "viewerError";
    }
    void kindDecidesTheBody() {
        QFETCH(QString, mime);
        QFETCH(QString, shown);
        b.service->on("GET", kRoot + "/documents/9", httpkit::Response::bytes(pngBytes(), "image/png"));
        auto* viewer = b.show(new DocumentViewer(*b.api, "101", {"/documents/9", mime, "bon.png", "Bon"}));
        // Waits for either outcome first, since the rows differ in which one they reach. Only
        // after that is it settled which of the checks below applies.
        WAIT_VERIFY(viewer->file() || viewer->error());
        if (shown == QLatin1String("viewerError")) {
            WAIT_VERIFY(testing::child<QLabel>(viewer, "viewerError")->isVisible());
            return;
        }
        // A picture is decoded on a worker: its body shows once that is done.
        WAIT_COMPARE(testing::child<QStackedWidget>(viewer, "viewerBody")->currentWidget()->objectName(),
                     shown);
        // The name on the card is the one from the document reference. The image body has no such
        // label, so this check is limited to the file card.
        if (shown == QLatin1String("viewerFile"))
            QCOMPARE(testing::child<QLabel>(viewer, "viewerFileName")->text(), QStringLiteral("bon.png"));
    }

    // What is offered on as a PDF is one: an HTML page (a sign-in page, a
    // proxy's error) or a picture under a PDF's name is refused, and
    // nothing can be saved or shared from the viewer.
    void claimedPdfThatIsNoneIsRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("html page") << QByteArray("<html><body>Please sign in</body></html>")
                                   << "application/pdf"
                                   << "jaar.pdf";
        QTest::newRow("picture") << pngBytes() << "application/pdf"
                                 << "jaar.pdf";
        QTest::newRow("empty") << QByteArray() << "application/pdf"
                               << "jaar.pdf";
        // Claimed by its name alone.
        QTest::newRow("html page named as a PDF")
            << QByteArray("<html><body>Please sign in</body></html>") << "application/octet-stream"
            << "jaar.pdf";
    }
    void claimedPdfThatIsNoneIsRefused() {
        QFETCH(QByteArray, body);
        QFETCH(QString, mime);
        QFETCH(QString, fileName);
        b.service->on("GET", kRoot + "/documents/9", httpkit::Response::bytes(body, mime.toLatin1()));
        auto* viewer = b.show(new DocumentViewer(*b.api, "101", {"/documents/9", mime, fileName, "Jaar"}));
        WAIT_VERIFY(viewer->error().has_value());
        QCOMPARE(*viewer->error(), QStringLiteral("Exception: The service did not send a PDF file."));
        QCOMPARE(testing::child<QLabel>(viewer, "viewerError")->text(), *viewer->error());
        // No file is kept after the refusal, and both buttons are disabled. Compare the cut PDF
        // above, which has the signature and stays available: the signature decides whether the
        // file is kept, not whether its pages can be drawn.
        QVERIFY(!viewer->file());
        QVERIFY(!testing::child<QWidget>(viewer, "viewerSave")->isEnabled());
        QVERIFY(!testing::child<QWidget>(viewer, "viewerShare")->isEnabled());
    }

    // Goes through the three ways a save can end, in order: cancelled, written, and fallen back to
    // sharing. The picker's `locations` queue steers this, as an empty queue means cancelled. The
    // body starts like a PDF but is text by type and name, so no PDF check gets in the way.
    void saveAndShare() {
        b.service->on("GET", kRoot + "/documents/9",
                      httpkit::Response::bytes("%PDF-not-really", "text/plain"));
        auto* viewer = b.show(
            new DocumentViewer(*b.api, "101", {"/documents/9", "text/plain", "../../a:b.txt", "Note"}));
        WAIT_VERIFY(viewer->file().has_value());
        QTemporaryDir dir;
        // Cancelled: nothing written, nothing shared.
        testing::runTask(viewer->save());
        // The suggested name is the given one with each slash and colon turned into an underscore,
        // so "../../a:b.txt" becomes ".._.._a_b.txt". The dots may stay: without separators they
        // no longer lead out of a folder.
        QCOMPARE(testing::picker().suggestedNames, QStringList{".._.._a_b.txt"});
        QVERIFY(testing::shareSheet().files.isEmpty());
        // Saved where chosen.
        testing::picker().locations << dir.filePath("out.txt");
        testing::runTask(viewer->save());
        QFile saved(dir.filePath("out.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF-not-really"));
        // A place that cannot be written falls back to the share sheet.
        testing::picker().locations << dir.filePath("missing/folder/out.txt");
        testing::runTask(viewer->save());
        QCOMPARE(testing::shareSheet().files.size(), 1);
        const auto shared = testing::shareSheet().files.first();
        QCOMPARE(shared.subject, QStringLiteral(".._.._a_b.txt"));
        QCOMPARE(shared.mimeType, QStringLiteral("text/plain"));
        // The slash before the name shows that the whole cleaned name is one file in its folder,
        // and that no part of it became a folder of its own.
        QVERIFY(shared.path.endsWith(QLatin1String("/.._.._a_b.txt")));
        // The file handed on stays after the sheet closed and after the
        // viewer has gone: the other program may still be starting.
        QVERIFY(QFile::exists(shared.path));
        // The QPointer turns null when the viewer has really been destroyed. Testing for the file
        // straight after deleteLater would prove nothing, because the destructor would not have
        // run yet.
        QPointer<DocumentViewer> gone(viewer);
        viewer->deleteLater();
        WAIT_VERIFY(gone.isNull());
        QVERIFY(QFile::exists(shared.path));
    }
};

class ArchivePageTest : public QObject {
    Q_OBJECT
    Bench b;

    // Three items with differing gaps: the first is complete, the second has no subtitle, amount
    // or file name, and the third has no document path or type. Two dates fall in March and one in
    // February. The counts include a group at 0, which is what the tests on missing chips rely on.
    static Json answer() {
        return Json{{"items", Json::array({
                                  Json{{"id", "1"},
                                       {"group", "PURCHASES"},
                                       {"title", "Makro"},
                                       {"subtitle", "F-1"},
                                       {"date", "2024-03-02"},
                                       {"status", "BOOKED"},
                                       {"amountCents", 1210},
                                       {"mime", "application/pdf"},
                                       {"path", "/documents/1"},
                                       {"fileName", "makro.pdf"}},
                                  Json{{"id", "2"},
                                       {"group", "RECEIPTS"},
                                       {"title", "Shell"},
                                       {"date", "2024-03-20"},
                                       {"status", "TO_REVIEW"},
                                       {"mime", "image/png"},
                                       {"path", "/documents/2"}},
                                  Json{{"id", "3"},
                                       {"group", "OFFICIAL"},
                                       {"title", "Aanslag"},
                                       {"date", "2024-02-01"},
                                       {"status", "FILED"}},
                              })},
                    {"counts", Json{{"PURCHASES", 1}, {"RECEIPTS", 1}, {"OFFICIAL", 1}, {"PAYROLL", 0}}}};
    }

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    // The line under a document's title is a line of the interface's
    // language: it reads in the interface's direction, the document's
    // number and date in it each in their own ("F-1" first on the right in
    // Arabic, the status word at its end).
    void secondLineReadsInTheInterfacesDirection_data() {
        QTest::addColumn<kwantel::AppLanguage>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("en") << kwantel::AppLanguage::en << Qt::LeftToRight;
        QTest::newRow("ar") << kwantel::AppLanguage::ar << Qt::RightToLeft;
    }
    void secondLineReadsInTheInterfacesDirection() {
        QFETCH(kwantel::AppLanguage, language);
        QFETCH(Qt::LayoutDirection, direction);
        kwantel::l10n::appLanguage().set(language);
        // A failing check returns from the test function at once, so the language is put back by a
        // guard and not by a last line. Otherwise one failure in Arabic would leave the setting
        // changed for the code that runs next.
        const auto english = qScopeGuard([] { kwantel::l10n::appLanguage().set(kwantel::AppLanguage::en); });
        b.service->onJson("GET", kRoot + "/archive", answer());
        auto* page = b.show(new ArchivePage(*b.api, "101"));
        WAIT_VERIFY(!page->loading());
        // Row 0 is the item dated 2 March although the one of 20 March is newer, so the model
        // keeps the order in which the service sent the items.
        const QString second =
            page->model()->data(page->model()->index(0), documents::ArchiveModel::SecondLineRole).toString();
        QCOMPARE(kwantel::bidi::ownDirection(second), direction);
        // The document number is wrapped in isolating characters, so its letters and digits keep
        // their own order and do not pull the rest of the line along. The expected start is built
        // with the same function the screen uses, not with the bare "F-1".
        QVERIFY(second.startsWith(kwantel::bidi::isolate(QStringLiteral("F-1"))));
    }

    void listsChipsHeadingsAndOpens() {
        b.service->onJson("GET", kRoot + "/archive", answer());
        b.service->on("GET", kRoot + "/documents/2", httpkit::Response::bytes(pngBytes(), "image/png"));
        auto* page = b.show(new ArchivePage(*b.api, "101"));
        WAIT_VERIFY(!page->loading());
        QCOMPARE(page->title(), QStringLiteral("Archive"));
        // The two March items share one heading, so three items give two headings, in the order of
        // the items.
        QCOMPARE(page->model()->headings(), (QStringList{"March 2024", "February 2024"}));
        QCOMPARE(testing::child<QPushButton>(page, "chip-ALL")->text(), QStringLiteral("All (3)"));
        QCOMPARE(testing::child<QPushButton>(page, "chip-RECEIPTS")->text(), QStringLiteral("Receipts (1)"));
        // A group whose count is 0 gets no chip. The group filter itself still works without one,
        // as the test that opens on such a group shows.
        QVERIFY(!page->findChild<QPushButton*>("chip-PAYROLL"));
        QVERIFY(testing::child<QPushButton>(page, "chip-ALL")->isChecked());
        // Choosing a chip filters at once, so the row count is compared without waiting. Typing in
        // the search field is waited for further down, since the filter may follow the keys a
        // little later.
        QTest::mouseClick(testing::child<QPushButton>(page, "chip-RECEIPTS"), Qt::LeftButton);
        QCOMPARE(page->model()->rowCount(), 1);
        QVERIFY(!testing::child<QPushButton>(page, "chip-ALL")->isChecked());
        // Searching does not change the counts.
        QTest::mouseClick(testing::child<QPushButton>(page, "chip-ALL"), Qt::LeftButton);
        QTest::keyClicks(testing::child<QLineEdit>(page, "archiveSearch"), "makro");
        WAIT_COMPARE(page->model()->rowCount(), 1);
        QCOMPARE(testing::child<QPushButton>(page, "chip-ALL")->text(), QStringLiteral("All (3)"));
        page->setQuery("shell");
        // This item has no subtitle, so its line starts with the date and has no leading
        // separator. The status code TO_REVIEW is shown as the word "To check".
        QCOMPARE(
            page->model()->data(page->model()->index(0), documents::ArchiveModel::SecondLineRole).toString(),
            QStringLiteral("2024-03-20 · To check"));
        // A tap opens the document in the viewer on the same stack.
        QListView* list = page->list();
        // The click goes to the list's viewport, because that is the widget that receives mouse
        // events in an item view. The position is the middle of the row as it is laid out now,
        // after the search has left one row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(page->model()->index(0)).center());
        WAIT_VERIFY(qobject_cast<DocumentViewer*>(b.nav->top()));
        auto* viewer = qobject_cast<DocumentViewer*>(b.nav->top());
        QCOMPARE(viewer->document().path, QStringLiteral("/documents/2"));
        WAIT_VERIFY(viewer->file().has_value());
    }

    // A double click (and Enter after it) on a row opens one viewer, which
    // downloads the document once.
    void aDoubleClickOpensOneViewer() {
        // The row can be activated several times here: by the clicks inside the double click and
        // by the Return key. The page has to remember that an opening is already under way, so
        // that the later activations do nothing.
        b.service->onJson("GET", kRoot + "/archive", answer());
        b.service->on("GET", kRoot + "/documents/2", httpkit::Response::bytes(pngBytes(), "image/png"));
        auto* page = b.show(new ArchivePage(*b.api, "101"));
        WAIT_VERIFY(!page->loading());
        page->setQuery("shell");
        QListView* list = page->list();
        const QModelIndex row = page->model()->index(0);
        // Makes the row current first, so that the Return key sent later has a row to act on.
        list->setCurrentIndex(row);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QTest::keyClick(list, Qt::Key_Return);
        WAIT_VERIFY(qobject_cast<DocumentViewer*>(b.nav->top()));
        auto* viewer = qobject_cast<DocumentViewer*>(b.nav->top());
        WAIT_VERIFY(viewer->file().has_value());
        // Depth counts the pages above the base, so 1 means a single viewer. The download count is
        // checked too, because a second viewer that was opened and closed again would leave the
        // depth right but fetch the document twice.
        QCOMPARE(b.nav->depth(), 1);
        QCOMPARE(b.service->count("GET", kRoot + "/documents/2"), 1);
        // Once it is closed, the next click opens again.
        viewer->close();
        WAIT_COMPARE(b.nav->depth(), 0);
        QVERIFY(testing::settle()); // the opening hears that its viewer closed
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        WAIT_COMPARE(b.nav->depth(), 1);
    }

    void openedOnAnEmptyGroup() {
        b.service->onJson("GET", kRoot + "/archive", answer());
        // A page can be opened on a group, here one with nothing in it. There is no chip to mark
        // for it, and "All" must not be marked instead, since the list really is filtered down to
        // nothing.
        auto* page = b.show(new ArchivePage(*b.api, "101", QStringLiteral("PAYROLL")));
        WAIT_VERIFY(!page->loading());
        QVERIFY(!page->findChild<QPushButton*>("chip-PAYROLL"));
        for (QPushButton* chip : page->findChildren<QPushButton*>())
            QVERIFY2(!chip->isChecked(), qPrintable(chip->objectName()));
        QCOMPARE(page->model()->rowCount(), 0);
        QVERIFY(testing::child<QLabel>(page, "archiveNothing")->isVisibleTo(page));
    }

    void failedReloadKeepsTheItems() {
        // Answers registered for the same request are used in turn: the first load gets the items
        // and the reload gets the 503.
        b.service->onJson("GET", kRoot + "/archive", answer());
        b.service->onJson("GET", kRoot + "/archive", Json{{"message", "DOWN"}}, 503);
        auto* page = b.show(new ArchivePage(*b.api, "101"));
        WAIT_VERIFY(!page->loading());
        // The reload reports failure through its result and keeps the error text, while the three
        // rows from the first load stay. The label for an empty archive stays hidden, as it would
        // be untrue here.
        QVERIFY(testing::runTask(page->reload()) == false);
        QCOMPARE(page->error().value_or(QString()), QStringLiteral("Exception: Action failed (503)"));
        QCOMPARE(page->model()->rowCount(), 3);
        QVERIFY(!testing::child<QLabel>(page, "archiveNothing")->isVisibleTo(page));
    }
};

class DocumentsPageTest : public QObject {
    Q_OBJECT
    Bench b;
    QTemporaryDir dir;

    // Builds a till report whose parts add up: 1000.00 at 9% and 200.50 at 21% make the total of
    // 1200.50. The id also ends up in the card's object name, so statement 5 is found as
    // "statement-5".
    static Json statement(int id, const char* state, Json checks = Json::array()) {
        return Json{{"id", id},
                    {"kind", "TILL_REPORT"},
                    {"state", state},
                    {"periodFrom", "2024-03-01"},
                    {"periodTo", "2024-03-31"},
                    {"checks", checks},
                    {"result", Json{{"brand", "Kassa Zon"},
                                    {"grossTotal", "1200.50"},
                                    {"gross9", "1000.00"},
                                    {"gross21", "200.50"}}}};
    }

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    void countsAndStatements() {
        b.service->onJson("GET", kRoot + "/handover-evidence",
                          Json{{"items", Json::array({Json{{"id", 1}, {"kind", "TAX_LETTER"}},
                                                      Json{{"id", 2}, {"kind", "OTHER"}},
                                                      Json{{"id", 3}, {"kind", "LEASE_CONTRACT"}}})}});
        // The page asks for statements twice, once for each state, and shows both answers
        // together. The handler reads the state from the query so that each call gets a different
        // statement; two equal answers would hide a missing call.
        b.service->onHandler("GET", kRoot + "/sales-statements", [](const testing::Recorded& r) {
            const bool proposed = r.query.queryItemValue("state") == QLatin1String("PROPOSED");
            return httpkit::Response::json(json::dump(proposed
                                                          ? Json::array({statement(5, "PROPOSED")})
                                                          : Json::array({statement(6, "NEEDS_REVIEW")})));
        });
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(page->statements().size(), std::size_t(2));
        // The single item of kind OTHER is counted both on the accountant row and on the row for
        // other paperwork, because uploads from the accountant row are stored under that kind. The
        // lease contract adds to neither of them.
        QCOMPARE(testing::child<QLabel>(page, "kindCount-TAX_LETTER")->text(), QStringLiteral("1 received"));
        QCOMPARE(testing::child<QLabel>(page, "kindCount-ACCOUNTANT_EXPORT")->text(),
                 QStringLiteral("1 received"));
        QCOMPARE(testing::child<QLabel>(page, "kindCount-OTHER")->text(), QStringLiteral("1 received"));
        QCOMPARE(testing::child<QLabel>(page, "kindCount-VAT_RETURN")->text(),
                 QStringLiteral("Nothing received yet"));
        QVERIFY(testing::child<QLabel>(page, "salesHeading")->isVisibleTo(page));
        QVERIFY(page->findChild<SalesStatementCard*>("statement-5"));
        QVERIFY(page->findChild<SalesStatementCard*>("statement-6"));
        // Only "Other paperwork" has a plain upload button; the others show their guide.
        QVERIFY(page->findChild<QPushButton*>("kindUpload-OTHER"));
        QVERIFY(!page->findChild<QPushButton*>("kindUpload-TAX_LETTER"));
        QCOMPARE(page->findChildren<OfficialSourceGuide*>().size(), 7);
        // Fixes the order of loading: the evidence list comes first, then the two calls for
        // statements. Other tests use this by waiting for the second statements call as the sign
        // that the page has asked for everything.
        QCOMPARE(b.service->log().mid(0, 3),
                 (QStringList{"GET " + kRoot + "/handover-evidence", "GET " + kRoot + "/sales-statements",
                              "GET " + kRoot + "/sales-statements"}));
    }

    void failedEvidenceStillShowsSales() {
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"message", "X"}}, 500);
        // One answer serves both statements calls, because the last registered answer is used
        // again. The failed evidence call before them must not stop the page from making these
        // calls, and the counts simply stay at nothing received.
        b.service->onJson("GET", kRoot + "/sales-statements", Json::array({statement(5, "PROPOSED")}));
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_VERIFY(!page->statements().empty());
        QCOMPARE(testing::child<QLabel>(page, "kindCount-TAX_LETTER")->text(),
                 QStringLiteral("Nothing received yet"));
    }

    void uploadOnTheAccountantRowCountsAsOther() {
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        b.service->onJson("GET", kRoot + "/sales-statements", Json::array());
        b.service->onJson("POST", kRoot + "/handover-evidence", Json{{"id", 9}, {"duplicate", false}});
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(b.service->count("GET", kRoot + "/sales-statements"), 2);
        testing::picker().files << pdfFile(dir, "export.pdf");
        // The upload button has the same object name in each guide, so it is looked up inside this
        // row and not in the whole page, where the first match could belong to another kind.
        auto* guide = testing::child<QWidget>(page, "kind-ACCOUNTANT_EXPORT");
        testing::child<QPushButton>(guide, "sourceUpload")->click();
        WAIT_COMPARE(b.service->count("POST", kRoot + "/handover-evidence"), 1);
        const testing::Recorded post = b.service->requestsTo("POST", kRoot + "/handover-evidence").first();
        // The row's own code is not what goes to the service: it is sent as OTHER. The file's
        // status goes along as UNKNOWN, since nothing has been checked at this point.
        QCOMPARE(post.part("kind")->body, QByteArray("OTHER"));
        QCOMPARE(post.part("status")->body, QByteArray("UNKNOWN"));
        QCOMPARE(post.part("file")->fileName, QByteArray("export.pdf"));
        // The page loads again after the upload.
        WAIT_COMPARE(b.service->count("GET", kRoot + "/handover-evidence"), 2);
    }

    // Each row's file choice offers PDF and images, and CSV only on the bank
    // statements row; a photo is named after the kind it is uploaded as.
    void rowsOfferFilesAndNamePhotos() {
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        b.service->onJson("GET", kRoot + "/sales-statements", Json::array());
        b.service->onJson("POST", kRoot + "/handover-evidence", Json{{"id", 9}, {"duplicate", false}});
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(b.service->count("GET", kRoot + "/sales-statements"), 2);
        // The advanced part and the two rows are opened first, for the picture and so that their
        // buttons have been reached the way a user would.
        testing::child<QToolButton>(page, "documentsAdvanced")->click();
        testing::child<QToolButton>(page, "kindHeader-BANK_STATEMENT")->click();
        testing::child<QToolButton>(page, "kindHeader-OTHER")->click();
        testing::shoot(b.nav.get(), "documents-rows");
        // The pickers are exchanged after the page was built, and the page still uses them. It
        // therefore looks the picker up at the moment of the click and holds no pointer to an
        // earlier one.
        const Pickers pickers = installOfferedPickers();
        const QString plain = QStringLiteral("Documents (*.pdf *.jpg *.jpeg *.png)");
        for (const QString& code : documents::documentKinds()) {
            auto* row = testing::child<QWidget>(page, "kind-" + code);
            // Most of the rows keep their button inside a guide under a shared name; a row without
            // one has a plain button named after its kind. The lookup may come back null, so the
            // second, strict lookup is used only then.
            auto* upload = row->findChild<QPushButton*>("sourceUpload");
            if (!upload)
                upload = testing::child<QPushButton>(row, "kindUpload-" + code);
            upload->click(); // cancelled: nothing is sent
            // Exactly one filter text per click, taken out again so that the next row starts from
            // an empty list. The check needs no wait: the click runs straight through to the
            // question to the picker.
            QCOMPARE(pickers.files->offered.size(), 1);
            QCOMPARE(pickers.files->offered.takeFirst(),
                     code == QLatin1String("BANK_STATEMENT")
                         ? QStringLiteral("Documents (*.pdf *.jpg *.jpeg *.png *.csv)")
                         : plain);
        }
        QVERIFY(testing::settle());
        QCOMPARE(b.service->count("POST", kRoot + "/handover-evidence"), 0);
        // A cancelled choice does not load the page again either, so the evidence list has still
        // been fetched just once.
        QCOMPARE(b.service->count("GET", kRoot + "/handover-evidence"), 1);

        // The photo is named after the kind it is stored as, in small letters. This is why the
        // accountant row gives other.jpg and not accountant_export.jpg.
        const std::pair<QString, QByteArray> photos[] = {{"TAX_LETTER", "tax_letter.jpg"},
                                                         {"ACCOUNTANT_EXPORT", "other.jpg"},
                                                         {"BANK_STATEMENT", "bank_statement.jpg"}};
        for (const auto& [code, name] : photos) {
            pickers.photos->photos << doctest::photo(dir);
            testing::child<QPushButton>(page, "kindPhoto-" + code)->click();
            // Each photo has to be taken from the queue before the next click, so the pairing of
            // row and photo stays certain and the uploads arrive in the order of this table.
            WAIT_COMPARE(pickers.photos->photos.size(), 0);
        }
        WAIT_COMPARE(b.service->count("POST", kRoot + "/handover-evidence"), 3);
        const auto posts = b.service->requestsTo("POST", kRoot + "/handover-evidence");
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(posts[i].part("file")->fileName, photos[i].second);
            QCOMPARE(posts[i].part("kind")->body, documents::uploadKind(photos[i].first).toUtf8());
        }
        // Three photo requests, each with a width limit of 2200 and a quality of 85. The cancelled
        // file choices above did not ask for a photo.
        QCOMPARE(pickers.photos->requests, (QList<std::pair<int, int>>(3, {2200, 85})));
    }

    // What the snack bar says after an upload, and whether the page loads again.
    void uploadOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("received") << 200 << false << "Received. We will process it for you." << true;
        QTest::newRow("already received") << 200 << true << "This file was already received" << true;
        QTest::newRow("refused") << 500 << false << "Exception: Could not save (500)" << false;
    }
    void uploadOutcomes() {
        QFETCH(int, status);
        QFETCH(bool, duplicate);
        QFETCH(QString, said);
        QFETCH(bool, reloads);
        // The messenger is made before the page so that it is there to receive what the page says.
        // It is attached to the navigator, which disposes of it at tear-down.
        auto* messenger = new Messenger(b.nav.get());
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        b.service->onJson("GET", kRoot + "/sales-statements", Json::array());
        b.service->onJson("POST", kRoot + "/handover-evidence",
                          status == 200 ? Json{{"id", 9}, {"duplicate", duplicate}} : Json{{"message", "X"}},
                          status);
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(b.service->count("GET", kRoot + "/sales-statements"), 2);
        testing::picker().files << pdfFile(dir, "letter.pdf");
        testing::child<QPushButton>(page, "kindUpload-OTHER")->click();
        WAIT_COMPARE(messenger->lastText(), said);
        // The message can appear before the reload has been sent. Settling first matters most in
        // the refused row, where an early count of 1 would pass even if a reload were still to
        // come.
        QVERIFY(testing::settle());
        QCOMPARE(b.service->count("GET", kRoot + "/handover-evidence"), reloads ? 2 : 1);
    }

    // Many statements to check: the first cards show, not one card per
    // statement without end.
    void manyStatementsShowTheFirstCards() {
        Json many = Json::array();
        for (int i = 1; i <= 45; ++i)
            many.push_back(statement(i, "PROPOSED"));
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        // The list is captured by value, since the handler is kept by the service. It answers the
        // second state with an empty list, so the total is 45 and not 90.
        b.service->onHandler("GET", kRoot + "/sales-statements", [many](const testing::Recorded& r) {
            const bool proposed = r.query.queryItemValue("state") == QLatin1String("PROPOSED");
            return httpkit::Response::json(json::dump(proposed ? many : Json::array()));
        });
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(page->statements().size(), std::size_t(45));
        // Only the cards are limited. The page still holds all 45 statements, as the line above
        // shows. The limit is 20: the card for statement 20 is there and the one for 21 is not.
        QCOMPARE(page->findChildren<SalesStatementCard*>().size(), DocumentsPage::kMaxStatementCards);
        QVERIFY(page->findChild<SalesStatementCard*>("statement-1"));
        QVERIFY(page->findChild<SalesStatementCard*>("statement-20"));
        QVERIFY(!page->findChild<SalesStatementCard*>("statement-21"));
        testing::child<QToolButton>(page, "documentsAdvanced")->click();
        testing::child<QToolButton>(page, "kindHeader-BANK_STATEMENT")->click();
        testing::shoot(b.nav.get(), "documents-page");
    }

    void hugeFileRefusedBeforeReading() {
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        b.service->onJson("GET", kRoot + "/sales-statements", Json::array());
        auto* page = b.show(new DocumentsPage(*b.api, "101"));
        WAIT_COMPARE(b.service->count("GET", kRoot + "/sales-statements"), 2);
        // Said to be larger than the limit: the file is never opened.
        testing::picker().files << platform::PickedFile{dir.filePath("absent.pdf"), "huge.pdf",
                                                        main::kMaxEvidenceBytes + 1};
        testing::child<QPushButton>(page, "kindUpload-OTHER")->click();
        // An empty queue shows that the click really reached the picker. Without this check the
        // counts below would also be right if the button had done nothing.
        WAIT_VERIFY(testing::picker().files.isEmpty());
        QVERIFY(testing::settle());
        QCOMPARE(b.service->count("POST", kRoot + "/handover-evidence"), 0);
        QCOMPARE(b.service->count("GET", kRoot + "/handover-evidence"), 1);
    }
};

// The card is tested on its own, without the documents page. Its callback stands for the page's
// reload: it is counted, so a test can tell a change that is finished from one that stays within
// the card.
class SalesStatementCardTest : public QObject {
    Q_OBJECT
    Bench b;

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    void correctThenBook() {
        const QString base = kRoot + "/sales-statements/6";
        // The answer to the correction replaces the card's data. It moves the statement to
        // PROPOSED, so the booking button appears, and it marks the VAT split as assumed, so the
        // card asks for a confirmation before booking.
        Json corrected{{"id", 6},
                       {"kind", "TILL_REPORT"},
                       {"state", "PROPOSED"},
                       {"vatSplitAssumed", true},
                       {"result", Json{{"grossTotal", "1250.00"}}}};
        b.service->onJson("POST", base + "/correct", corrected);
        b.service->onJson("POST", base + "/book", Json{{"ok", true}});
        int changed = 0;
        auto* holder = new QWidget;
        auto* card = new SalesStatementCard(
            *b.api, "101",
            Json{{"id", 6},
                 {"kind", "TILL_REPORT"},
                 {"state", "NEEDS_REVIEW"},
                 {"checks", {"VAT_SPLIT_MISMATCH"}},
                 {"result", Json{{"grossTotal", 1200.5}, {"gross9", "1000"}}}},
            [&changed] { ++changed; }, holder);
        (new QVBoxLayout(holder))->addWidget(card);
        b.nav->setBase(holder);
        QCOMPARE(texts(card, "statementCheck"), QStringList{"9% and 21% do not add up to the total"});
        QVERIFY(!testing::child<QPushButton>(card, "statementBook")->isVisibleTo(card));
        QTest::mouseClick(testing::child<QPushButton>(card, "statementCorrect"), Qt::LeftButton);
        QDialog* dialog = nullptr;
        // The dialog opens as a separate step after the click and is searched for from the window.
        // The doubled parentheses keep the assignment and the test together as one macro argument.
        WAIT_VERIFY((dialog = b.nav->window()->findChild<QDialog*>("correctAmounts")));
        QCOMPARE(testing::child<QLineEdit>(dialog, "correct_grossTotal")->text(), QStringLiteral("1200,5"));
        QCOMPARE(dialog->findChildren<QLineEdit*>().size(), 3);
        // Typed with a decimal comma and spaces around it, and sent as "1250.00". A field that was
        // emptied and one that never had a value are both sent as null, so the service can tell no
        // amount from an amount of zero.
        testing::child<QLineEdit>(dialog, "correct_grossTotal")->setText(" 1250,00 ");
        testing::child<QLineEdit>(dialog, "correct_gross9")->clear();
        QTest::mouseClick(testing::child<QPushButton>(dialog, "correctCheck"), Qt::LeftButton);
        WAIT_COMPARE(b.service->count("POST", base + "/correct"), 1);
        QCOMPARE(b.service->requestsTo("POST", base + "/correct").first().json,
                 (Json{{"grossTotal", "1250.00"}, {"gross9", nullptr}, {"gross21", nullptr}}));
        WAIT_COMPARE(card->state(), QStringLiteral("PROPOSED"));
        // A correction alone does not call the callback, because the statement is still on the
        // card waiting to be booked. The callback comes once, after the booking.
        QCOMPARE(changed, 0);
        // The 9% box must be ticked before booking.
        auto* book = testing::child<QPushButton>(card, "statementBook");
        QVERIFY(book->isVisibleTo(card));
        QVERIFY(!book->isEnabled());
        testing::child<QCheckBox>(card, "statementAll9")->click();
        QVERIFY(book->isEnabled());
        QTest::mouseClick(book, Qt::LeftButton);
        WAIT_COMPARE(changed, 1);
        QCOMPARE(b.service->requestsTo("POST", base + "/book").first().json, (Json{{"confirmAll9", true}}));
        QCOMPARE(card->state(), QStringLiteral("POSTED"));
        QVERIFY(testing::child<QLabel>(card, "statementBooked")->isVisibleTo(card));
        // The complete log: the card makes these two calls and does not fetch the statement again
        // in between, so its new state comes from the answer to the correction.
        QCOMPARE(b.service->log(), (QStringList{"POST " + base + "/correct", "POST " + base + "/book"}));
    }

    void failedBookingStaysOnTheCard() {
        b.service->onJson("POST", kRoot + "/sales-statements/5/book", Json{{"message", "X"}}, 409);
        int changed = 0;
        // This statement does not say that the VAT split was assumed, so the button can be used
        // without ticking a box, and the request carries `confirmAll9` as false.
        auto* card = new SalesStatementCard(*b.api, "101", Json{{"id", 5}, {"state", "PROPOSED"}},
                                            [&changed] { ++changed; });
        b.nav->setBase(card);
        QTest::mouseClick(testing::child<QPushButton>(card, "statementBook"), Qt::LeftButton);
        WAIT_COMPARE(testing::child<QLabel>(card, "statementError")->text(),
                     QStringLiteral("Exception: Action failed (409)"));
        QCOMPARE(b.service->requestsTo("POST", kRoot + "/sales-statements/5/book").first().json,
                 (Json{{"confirmAll9", false}}));
        // After a refusal the callback stays silent and the state remains PROPOSED, so the user
        // can try again on the same card with the error in view.
        QCOMPARE(changed, 0);
        QCOMPARE(card->state(), QStringLiteral("PROPOSED"));
    }
};

class SmartUploadTest : public QObject {
    Q_OBJECT
    Bench b;
    QTemporaryDir dir;

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    void batchResultsNewestFirst() {
        const QString path = kRoot + "/smart-upload";
        // Three answers for four files: they are used in order and the last one repeats. The first
        // file is read as bank entries, the second fails with a 500, and the third and fourth both
        // become invoices.
        b.service->onJson("POST", path, Json{{"route", "BANK"}, {"newCount", 4}});
        b.service->onJson("POST", path, Json{{"message", "X"}}, 500);
        b.service->onJson("POST", path, Json{{"route", "INVOICE"}, {"sort", Json{{"title", "Makro"}}}});
        int done = 0;
        auto* card = new UploadEverything(*b.api, "101", [&done] { ++done; });
        b.nav->setBase(card);
        testing::picker().files << pdfFile(dir, "a.pdf") << pdfFile(dir, "b.pdf")
                                << pdfFile(dir, "huge.pdf", main::kMaxEvidenceBytes + 1)
                                << pdfFile(dir, "c.pdf");
        QTest::mouseClick(testing::child<QPushButton>(card, "uploadFiles"), Qt::LeftButton);
        // The callback comes once for the batch, after its last file, and not once per file. The
        // failure of the second file neither stops the files after it nor holds the callback back.
        WAIT_COMPARE(done, 1);
        // Every file goes, the large one too (streamed from disk, whole): the
        // service decides what it takes.
        QCOMPARE(b.service->count("POST", path), 4);
        const auto posts = b.service->requestsTo("POST", path);
        QCOMPARE(posts[0].part("file")->fileName, QByteArray("a.pdf"));
        QCOMPARE(posts[0].part("file")->contentType, QByteArray("application/octet-stream"));
        QCOMPARE(posts[0].part("file")->body.size(), 64);
        QCOMPARE(posts[2].part("file")->fileName, QByteArray("huge.pdf"));
        // This card has no size limit of its own, unlike the documents page. The body is compared
        // with the full size, one byte over the documents page's limit, to show that nothing was
        // cut off.
        QCOMPARE(posts[2].part("file")->body.size(), main::kMaxEvidenceBytes + 1);
        QVERIFY(posts[2].part("file")->body.startsWith("%PDF-1.4\n"));
        QCOMPARE(posts[3].part("file")->fileName, QByteArray("c.pdf"));
        // New rows show on the event loop's next turn.
        WAIT_COMPARE(texts(card, "uploadResultPlace"),
                     (QStringList{"Purchase invoice: ready to check and book.",
                                  "Purchase invoice: ready to check and book.",
                                  "Exception: This file could not be saved (500).",
                                  "Bank statement: 4 new entries read."}));
        QCOMPARE(texts(card, "uploadResultName"), (QStringList{"c.pdf", "huge.pdf", "b.pdf", "a.pdf"}));
        QVERIFY(testing::child<QPushButton>(card, "uploadFiles")->isEnabled());
    }

    void cancelledPickerDoesNothing() {
        int done = 0;
        auto* card = new UploadEverything(*b.api, "101", [&done] { ++done; });
        b.nav->setBase(card);
        // No file is queued, so the picker answers with an empty list. The callback is not called
        // for a batch that never began, and the card does not stay busy.
        testing::runTask(card->addAnything());
        QCOMPARE(done, 0);
        QVERIFY(!card->busy());
        QVERIFY(b.service->requests().isEmpty());
    }

    // The card goes while the first of three files is being sent: the other
    // two are still sent (the card's own comment says so), the completion is
    // called once, and nothing of the card is touched after it is gone.
    void closedInTheMiddleOfABatch() {
        const QString path = kRoot + "/smart-upload";
        b.service->onJson("POST", path, Json{{"route", "INVOICE"}});
        // The hold keeps the first upload unanswered, so the card is certain to be destroyed
        // between the start of the batch and its first answer. The single scripted answer is used
        // for all three files once it is released.
        b.service->hold("POST", path);
        int done = 0;
        QPointer<UploadEverything> card = new UploadEverything(*b.api, "101", [&done] { ++done; });
        b.nav->setBase(card);
        testing::picker().files << pdfFile(dir, "a.pdf") << pdfFile(dir, "b.pdf") << pdfFile(dir, "c.pdf");
        QTest::mouseClick(testing::child<QPushButton>(card, "uploadFiles"), Qt::LeftButton);
        WAIT_COMPARE(b.service->held("POST", path), 1);
        QVERIFY(card->busy());
        QVERIFY(!testing::child<QPushButton>(card, "uploadFiles")->isEnabled());
        // A new base replaces the card, which is then destroyed while its upload is still waiting.
        // The files and the callback must therefore be kept by the running batch itself and not by
        // the card.
        b.nav->setBase(new QWidget);
        WAIT_VERIFY(!card);
        QVERIFY(testing::releaseAndRead(*b.service, *b.api, "POST", path));
        WAIT_COMPARE(done, 1);
        const auto posts = b.service->requestsTo("POST", path);
        QCOMPARE(posts.size(), 3);
        QCOMPARE(posts[2].part("file")->fileName, QByteArray("c.pdf"));
        // Once more after everything has settled, so that a second, late call of the callback
        // would be noticed.
        QVERIFY(testing::settle());
        QCOMPARE(done, 1);
    }

    // Leaving while the picker is still open sends nothing and calls nothing.
    void closedWhileThePickerIsOpen() {
        int done = 0;
        QPointer<UploadEverything> card = new UploadEverything(*b.api, "101", [&done] { ++done; });
        b.nav->setBase(card);
        const Pickers pickers = installOfferedPickers();
        pickers.files->files << pdfFile(dir, "a.pdf");
        // Deletion through deleteLater would normally wait until control is back in the event
        // loop. Sending the deferred deletions by hand destroys the card right here, while its own
        // coroutine is still waiting for the picker.
        pickers.files->whileOpen = [&card] {
            card->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // A file is queued, so the coroutine gets a real choice back and cannot stop merely
        // because nothing was chosen. It has to notice that the card is gone before it touches a
        // member or sends anything.
        testing::runTask(card->addAnything());
        QVERIFY(!card);
        QVERIFY(testing::settle());
        QCOMPARE(done, 0);
        QVERIFY(b.service->requests().isEmpty());
    }

    void onlyTheNewestTenAreShown() {
        b.service->onJson("POST", kRoot + "/smart-upload", Json{{"route", "INVOICE"}});
        auto* card = new UploadEverything(*b.api, "101", [] {});
        b.nav->setBase(card);
        for (int i = 0; i < 12; ++i)
            testing::picker().files << pdfFile(dir, QStringLiteral("f%1.pdf").arg(i));
        testing::runTask(card->addAnything());
        // All twelve results are kept in the card and ten rows are shown. The files run from f0 to
        // f11, so f11 is on top and f0 and f1 have dropped out of view.
        QCOMPARE(card->results().size(), 12);
        WAIT_COMPARE(texts(card, "uploadResultName").size(), 10);
        QCOMPARE(texts(card, "uploadResultName").first(), QStringLiteral("f11.pdf"));
    }
};

class RentDepositTest : public QObject {
    Q_OBJECT
    Bench b;

    // Queues the two answers that loading the page needs. Evidence 8 is the lease to choose, with
    // a slash and a colon in its name for the test on safe names. Evidence 9 is of another kind
    // and must not be offered.
    void script(const Json& movements) {
        b.service->onJson("GET", kRoot + "/bank/transactions", movements);
        b.service->onJson("GET", kRoot + "/handover-evidence",
                          Json{{"items", Json::array({Json{{"id", 8},
                                                           {"kind", "LEASE_CONTRACT"},
                                                           {"originalName", "huur/contract:2024.pdf"}},
                                                      Json{{"id", 9}, {"kind", "TAX_LETTER"}}})}});
    }
    // The sign of the amount makes the case: money that left the account is a deposit payment,
    // money that came in is a refund. The date carries a time, which the screen leaves out. The
    // defaults give a movement that the page accepts.
    static Json movement(int id, qint64 cents, bool eligible = true, const char* status = "OPEN") {
        return Json{{"id", id},
                    {"status", status},
                    {"reviewCode", "LEASE_DEPOSIT_OR_ADVANCE"},
                    {"leaseDepositEligible", eligible},
                    {"amount_cents", cents},
                    {"counterparty", "Vastgoed BV"},
                    {"booking_date", "2024-03-01T10:00:00"},
                    {"description", "Waarborg"}};
    }

  private Q_SLOTS:
    void init() { b.setUp(); }
    void cleanup() { b.tearDown(); }

    void bookPayment() {
        // One of the three movements qualifies: the second is already booked and the third has
        // another review code. The one that is left is selected by itself.
        script(Json::array({movement(3, -150000), movement(4, 5000, true, "BOOKED"),
                            Json{{"id", 5}, {"status", "OPEN"}, {"reviewCode", "OTHER"}}}));
        b.service->onJson("POST", kRoot + "/bank/transactions/3/book", Json{{"ok", true}});
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        QCOMPARE(page->movements().size(), std::size_t(1));
        QCOMPARE(page->selectedId().value_or(QString()), QStringLiteral("3"));
        auto* lines = testing::child<kwantel::CardList>(page, "depositLines");
        QCOMPARE(lines->model()->rowCount(), 1);
        const QModelIndex row = lines->model()->index(0, 0);
        QCOMPARE(row.data(kwantel::CardListModel::KeyRole).toString(), QStringLiteral("3"));
        QVERIFY(row.data(kwantel::CardListModel::SelectedRole).toBool());
        // What a screen reader is told about the row. The amount of -150000 cents reads as
        // -€1500,00, and the description stands between isolating characters so that text of
        // another direction cannot disturb the line.
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Vastgoed BV, 2024-03-01 · \u2068Waarborg\u2069, -€1500,00"));
        auto* book = testing::child<QPushButton>(page, "confirm-deposit");
        QCOMPARE(book->text(), QStringLiteral("Confirm deposit payment"));
        QVERIFY(!book->isEnabled());
        auto* box = testing::child<QComboBox>(page, "depositLeaseBox");
        QCOMPARE(box->count(), 1);
        // A single lease is still not chosen in advance. The user has to point at it, since
        // booking ties the deposit to that contract.
        QCOMPARE(box->currentIndex(), -1);
        box->setCurrentIndex(0);
        // Setting the index from code does not emit `activated`, which Qt keeps for a choice by
        // the user. The page listens for that signal, so the test sends it as well.
        Q_EMIT box->activated(0);
        auto* confirm = testing::child<QCheckBox>(page, "depositConfirm");
        QCOMPARE(confirm->text(),
                 QStringLiteral("I confirm this is a refundable deposit, not advance rent."));
        QVERIFY(!testing::child<QCheckBox>(page, "depositFirstRefund")->isVisibleTo(page));
        confirm->click();
        QVERIFY(book->isEnabled());
        QTest::mouseClick(book, Qt::LeftButton);
        // The second fetch of the movements is the reload that follows a successful booking.
        WAIT_COMPARE(b.service->count("GET", kRoot + "/bank/transactions"), 2);
        QCOMPARE(b.service->requestsTo("POST", kRoot + "/bank/transactions/3/book").first().json,
                 (Json{{"category", "RENT_DEPOSIT_PAYMENT"},
                       {"leaseEvidenceId", "8"},
                       {"confirmRefundableDeposit", true}}));
        WAIT_VERIFY(!page->busy());
        // After a booking the decision is emptied, so that a confirmation given for one movement
        // cannot be used for the next.
        QVERIFY(!page->decision().confirmed);
        QVERIFY(!page->decision().leaseId);
    }

    void firstRefundNeedsTheOldAmount() {
        // A positive amount of 150000 cents is a refund of 1500.00. Its button text changes, and
        // the box for a first refund becomes available.
        script(Json::array({movement(7, 150000)}));
        b.service->onJson("POST", kRoot + "/bank/transactions/7/book", Json{{"message", "NOPE"}}, 422);
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        auto* box = testing::child<QComboBox>(page, "depositLeaseBox");
        box->setCurrentIndex(0);
        Q_EMIT box->activated(0);
        testing::child<QCheckBox>(page, "depositConfirm")->click();
        auto* book = testing::child<QPushButton>(page, "confirm-deposit");
        QCOMPARE(book->text(), QStringLiteral("Confirm refund"));
        QVERIFY(book->isEnabled());
        testing::child<QCheckBox>(page, "depositFirstRefund")->click();
        // Ticking the first refund takes the button away again until an old amount is filled in.
        // That amount is the deposit paid earlier, so it cannot be less than what came back:
        // 1499,99 is refused against 1500.00, and exactly 1500 is accepted.
        QVERIFY(!book->isEnabled());
        auto* amount = testing::child<QLineEdit>(page, "depositOldAmount");
        QTest::keyClicks(amount, "1499,99");
        QVERIFY(!book->isEnabled());
        // The guard refuses it too, not only the button.
        QCOMPARE(testing::runTask(page->bookSelected()), false);
        QCOMPARE(b.service->count("POST", kRoot + "/bank/transactions/7/book"), 0);
        amount->clear();
        QTest::keyClicks(amount, "1500");
        QVERIFY(book->isEnabled());
        QTest::mouseClick(book, Qt::LeftButton);
        WAIT_VERIFY(!page->message().isEmpty());
        // The typed "1500" is sent with two decimals as "1500.00", while the decision keeps it as
        // typed. The last two fields go along because the first refund was ticked.
        QCOMPARE(b.service->requestsTo("POST", kRoot + "/bank/transactions/7/book").first().json,
                 (Json{{"category", "RENT_DEPOSIT_REFUND"},
                       {"leaseEvidenceId", "8"},
                       {"confirmRefundableDeposit", true},
                       {"openingDepositAmount", "1500.00"},
                       {"confirmOpeningDeposit", true}}));
        QVERIFY(page->message().startsWith(QLatin1String("This cannot be confirmed yet.")));
        // The decision stays for another try.
        QVERIFY(page->decision().confirmed);
        QCOMPARE(page->decision().oldAmount, QStringLiteral("1500"));
    }

    // The lease is offered under a safe name, and as the PDF its name says
    // only when it is one, whatever type the service gave it.
    void openLeaseSharesUnderASafeName_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("shared");
        QTest::newRow("a PDF") << QByteArray("%PDF-1.4 lease") << QByteArray("application/pdf") << true;
        QTest::newRow("a PDF as any file")
            << QByteArray("%PDF-1.4 lease") << QByteArray("application/octet-stream") << true;
        QTest::newRow("a page as any file") << QByteArray("<html><body>Sign in</body></html>")
                                            << QByteArray("application/octet-stream") << false;
    }
    void openLeaseSharesUnderASafeName() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(bool, shared);
        script(Json::array({movement(3, -100)}));
        b.service->on("GET", kRoot + "/handover-evidence/8", httpkit::Response::bytes(body, type));
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        auto* box = testing::child<QComboBox>(page, "depositLeaseBox");
        // Only the signal is sent here, without setting the index. The page takes the chosen lease
        // from the signal's argument.
        Q_EMIT box->activated(0);
        QTest::mouseClick(testing::child<QPushButton>(page, "depositOpenLease"), Qt::LeftButton);
        if (!shared) {
            // The answer has status 200, so it is the content that gives it away: a web page under
            // a name ending in ".pdf". The user gets a message and nothing reaches the share
            // sheet.
            WAIT_COMPARE(page->message(), QStringLiteral("Could not open the lease."));
            QVERIFY(testing::shareSheet().files.isEmpty());
            return;
        }
        WAIT_COMPARE(testing::shareSheet().files.size(), 1);
        // The slash and the colon of the original name have become underscores. The type handed on
        // is that of a PDF, also in the row where the service called it application/octet-stream.
        QCOMPARE(testing::shareSheet().files.first().subject, QStringLiteral("huur_contract_2024.pdf"));
        QCOMPARE(testing::shareSheet().files.first().mimeType, QStringLiteral("application/pdf"));
    }

    // While a booking is under way a progress bar shows; a click on the
    // selected card keeps it highlighted.
    void busyShowsProgressAndTheSelectionStays() {
        Json arabic = movement(4, 2000);
        arabic["counterparty"] = "مؤسسة الإسكان";
        arabic["description"] = "تأمين الشقة 12";
        script(Json::array({movement(3, -150000), arabic}));
        // This request never gets an answer, so the page stays busy for the rest of the test and
        // the state in between can be looked at without a race.
        b.service->on("POST", kRoot + "/bank/transactions/3/book", testing::FakeService::silence());
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        auto* lines = testing::child<kwantel::CardList>(page, "depositLines");
        const QModelIndex first = lines->model()->index(0, 0);
        QVERIFY(first.data(kwantel::CardListModel::SelectedRole).toBool());
        // The click on a card that is already selected must not turn the selection off, because
        // the page would then have no movement to book.
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualRect(first).center());
        QCOMPARE(page->selectedId().value_or(QString()), QStringLiteral("3"));
        QVERIFY(first.data(kwantel::CardListModel::SelectedRole).toBool());
        QVERIFY(!lines->model()->index(1, 0).data(kwantel::CardListModel::SelectedRole).toBool());
        // The focus on the second card, the first one chosen.
        lines->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lines->window(), testing::waitBudget()));
        lines->setFocus();
        // Moving the focus does not choose a movement. The picture shows the two marks on
        // different cards, the second one with Arabic text.
        lines->setCurrentIndex(lines->model()->index(1, 0));
        testing::shoot(b.nav.get(), "deposit");
        auto* bar = testing::child<QWidget>(page, "depositBusy");
        QVERIFY(!bar->isVisibleTo(page));
        Q_EMIT testing::child<QComboBox>(page, "depositLeaseBox")->activated(0);
        testing::child<QCheckBox>(page, "depositConfirm")->click();
        QTest::mouseClick(testing::child<QPushButton>(page, "confirm-deposit"), Qt::LeftButton);
        WAIT_COMPARE(b.service->count("POST", kRoot + "/bank/transactions/3/book"), 1);
        QVERIFY(page->busy());
        QVERIFY(bar->isVisibleTo(page));
        // Another movement cannot be chosen meanwhile.
        QVERIFY(!lines->model()->index(1, 0).data(kwantel::CardListModel::EnabledRole).toBool());
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                          lines->visualRect(lines->model()->index(1, 0)).center());
        QCOMPARE(page->selectedId().value_or(QString()), QStringLiteral("3"));
    }

    // 5,000 movements are one list of painted rows, laid out whole: the
    // arrows move the focus, Space chooses a movement and booking sends
    // that movement's body.
    void manyMovements() {
        Json movements = Json::array();
        for (int i = 1; i <= 5000; ++i)
            movements.push_back(movement(i, i % 2 ? -100 * i : 100 * i));
        script(movements);
        b.service->onJson("POST", kRoot + "/bank/transactions/4999/book", Json{{"ok", true}});
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        auto* lines = testing::child<kwantel::CardList>(page, "depositLines");
        QCOMPARE(lines->model()->rowCount(), 5000);
        // The page scrolls the whole list, laid out and painted.
        auto* scroll = testing::child<QScrollArea>(page, "pageScroll");
        // Waits until the layout has given the page its full height. Grabbing or measuring earlier
        // would look at the size from before the rows were added.
        WAIT_VERIFY(scroll->widget()->height() > lines->height());
        const QImage shown = page->grab().toImage();
        QVERIFY(!shown.isNull());
        // No row has a button of its own: the cards are painted by the list. One widget for each
        // movement would make a page of this length slow to build.
        QCOMPARE(lines->findChildren<QAbstractButton*>().size(), 0);
        // The list is as tall as its rows, all of one height.
        QCOMPARE(lines->height(), lines->sizeHintForRow(0) * 5000);

        // Key presses need a focused widget, and focus needs an active window, so activation is
        // waited for before the focus is set.
        lines->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lines->window(), testing::waitBudget()));
        lines->setFocus();
        lines->setCurrentIndex(lines->model()->index(4997, 0));
        QTest::keyClick(lines, Qt::Key_Down);
        QCOMPARE(lines->currentIndex().row(), 4998);
        // The Down key has moved the focus to row 4998, but the movement selected at loading, with
        // id 1, is still the chosen one. Space is what makes the choice.
        QCOMPARE(page->selectedId().value_or(QString()), QStringLiteral("1"));
        QTest::keyClick(lines, Qt::Key_Space);
        QCOMPARE(page->selectedId().value_or(QString()), QStringLiteral("4999"));
        QVERIFY(lines->model()->index(4998, 0).data(kwantel::CardListModel::SelectedRole).toBool());
        QVERIFY(!lines->model()->index(0, 0).data(kwantel::CardListModel::SelectedRole).toBool());
        // The page scrolled to the focused row.
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        // Booking sends the chosen movement's body to its path.
        Q_EMIT testing::child<QComboBox>(page, "depositLeaseBox")->activated(0);
        testing::child<QCheckBox>(page, "depositConfirm")->click();
        auto* book = testing::child<QPushButton>(page, "confirm-deposit");
        QCOMPARE(book->text(), QStringLiteral("Confirm deposit payment"));
        QTest::mouseClick(book, Qt::LeftButton);
        WAIT_COMPARE(b.service->count("POST", kRoot + "/bank/transactions/4999/book"), 1);
        QCOMPARE(b.service->requestsTo("POST", kRoot + "/bank/transactions/4999/book").first().json,
                 (Json{{"category", "RENT_DEPOSIT_PAYMENT"},
                       {"leaseEvidenceId", "8"},
                       {"confirmRefundableDeposit", true}}));
    }

    // Adding a lease: the sheet's choice, the picked file or photo sent as
    // a lease, the page loaded again, and the new lease chosen.
    void addLease_data() {
        QTest::addColumn<bool>("photo");
        QTest::newRow("file") << false;
        QTest::newRow("photo of the clause") << true;
    }
    void addLease() {
        QFETCH(bool, photo);
        auto* messenger = new Messenger(b.nav.get());
        script(Json::array({movement(3, -150000)}));
        b.service->onJson("POST", kRoot + "/handover-evidence", Json{{"id", 12}, {"duplicate", false}});
        // A second answer for the evidence list, behind the one that `script` queued. The first
        // load sees one lease, and the reload after the upload sees the new one with id 12 as
        // well.
        b.service->onJson(
            "GET", kRoot + "/handover-evidence",
            Json{{"items",
                  Json::array({Json{{"id", 8}, {"kind", "LEASE_CONTRACT"}, {"originalName", "a.pdf"}},
                               Json{{"id", 12}, {"kind", "LEASE_CONTRACT"}, {"originalName", "b.pdf"}}})}});
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        const Pickers pickers = installOfferedPickers();
        QTemporaryDir dir;
        if (photo)
            pickers.photos->photos << doctest::photo(dir);
        else
            pickers.files->files << pdfFile(dir, "huur.pdf");
        // The refresh after the upload is held: the screen is busy meanwhile.
        b.service->hold("GET", kRoot + "/bank/transactions");
        // Arranged before the click, since the choice sheet opens as a result of it and the test
        // goes on to wait for something that happens only after the sheet has been answered.
        testing::whenDialog(page, "leaseChoice", [photo](QDialog* sheet) {
            testing::child<QPushButton>(sheet, photo ? "leasePhoto" : "leaseFile")->click();
        });
        QTest::mouseClick(testing::child<QPushButton>(page, "depositAddLease"), Qt::LeftButton);
        WAIT_COMPARE(b.service->held("GET", kRoot + "/bank/transactions"), 1);
        QVERIFY(page->busy());
        QVERIFY(!testing::child<QPushButton>(page, "depositAddLease")->isEnabled());
        const testing::Recorded post = b.service->requestsTo("POST", kRoot + "/handover-evidence").first();
        QCOMPARE(post.part("kind")->body, QByteArray("LEASE_CONTRACT"));
        QCOMPARE(post.part("status")->body, QByteArray("UNKNOWN"));
        // A chosen file keeps its name, while a photo gets a fixed one. Both go out under the same
        // kind and with the status UNKNOWN.
        QCOMPARE(post.part("file")->fileName,
                 photo ? QByteArray("huurcontract-clausule.jpg") : QByteArray("huur.pdf"));
        if (photo) {
            QCOMPARE(pickers.photos->requests, (QList<std::pair<int, int>>{{2200, 85}}));
        } else {
            QCOMPARE(pickers.files->offered, QStringList{"Documents (*.pdf *.jpg *.jpeg *.png)"});
        }
        QVERIFY(testing::releaseAndRead(*b.service, *b.api, "GET", kRoot + "/bank/transactions"));
        WAIT_VERIFY(!page->busy());
        // The id from the upload's answer is the one that gets chosen, and the reload has to keep
        // it. The confirmation is not given along with it: the user still has to tick that the
        // deposit is refundable.
        QCOMPARE(page->decision().leaseId.value_or(QString()), QStringLiteral("12"));
        QVERIFY(!page->decision().confirmed);
        QCOMPARE(page->leases().size(), std::size_t(2));
        QCOMPARE(messenger->lastText(),
                 QStringLiteral("Lease received. Its contents have not been checked yet."));
        QVERIFY(page->message().isEmpty());
    }

    // A lease over 10 MB is refused before it is read; a refused upload says
    // the same. Nothing else changes.
    void leaseRefused_data() {
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("over 10 MB") << true;
        QTest::newRow("service refuses") << false;
    }
    void leaseRefused() {
        QFETCH(bool, tooLarge);
        script(Json::array({movement(3, -150000)}));
        b.service->onJson("POST", kRoot + "/handover-evidence", Json{{"message", "NO"}}, 422);
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        const Pickers pickers = installOfferedPickers();
        QTemporaryDir dir;
        // Both rows end in the same message but differ in how far they get. The large file is
        // stopped on its reported size and sends no request, while the small one is sent and
        // refused by the service with a 422.
        pickers.files->files << (tooLarge ? platform::PickedFile{dir.filePath("absent.pdf"), "huge.pdf",
                                                                 main::kMaxEvidenceBytes + 1}
                                          : pdfFile(dir, "huur.pdf"));
        testing::whenDialog(page, "leaseChoice",
                            [](QDialog* sheet) { testing::child<QPushButton>(sheet, "leaseFile")->click(); });
        QCOMPARE(testing::runTask(page->addLease()), false);
        QCOMPARE(page->message(),
                 QStringLiteral("Could not save the lease. Choose a PDF or image up to 10 MB."));
        QCOMPARE(b.service->count("POST", kRoot + "/handover-evidence"), tooLarge ? 0 : 1);
        // No reload follows a refusal, so the movements have been fetched once, by the opening of
        // the page.
        QCOMPARE(b.service->count("GET", kRoot + "/bank/transactions"), 1);
        QVERIFY(!page->decision().leaseId);
        QVERIFY(!page->busy());
    }

    // The page goes while the lease is being sent: nothing of it is touched
    // after, and it does not load again.
    void closedWhileTheLeaseIsSent() {
        auto* messenger = new Messenger(b.nav.get());
        script(Json::array({movement(3, -150000)}));
        b.service->onJson("POST", kRoot + "/handover-evidence", Json{{"id", 12}});
        b.service->hold("POST", kRoot + "/handover-evidence");
        // The pointer is guarded, because the page is destroyed halfway through the test. The
        // messenger belongs to the navigator and outlives it, so it can still show whether
        // anything was said afterwards.
        QPointer<RentDepositReview> page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        const Pickers pickers = installOfferedPickers();
        QTemporaryDir dir;
        pickers.files->files << pdfFile(dir, "huur.pdf");
        testing::whenDialog(page, "leaseChoice",
                            [](QDialog* sheet) { testing::child<QPushButton>(sheet, "leaseFile")->click(); });
        QTest::mouseClick(testing::child<QPushButton>(page, "depositAddLease"), Qt::LeftButton);
        WAIT_COMPARE(b.service->held("POST", kRoot + "/handover-evidence"), 1);
        b.nav->setBase(new QWidget);
        WAIT_VERIFY(!page);
        // The upload's answer is let through after the page has gone, so the coroutine resumes
        // without its page. The checks below look for the two traces it could leave: a second
        // fetch of the movements and a message.
        QVERIFY(testing::releaseAndRead(*b.service, *b.api, "POST", kRoot + "/handover-evidence"));
        QVERIFY(testing::settle());
        QCOMPARE(b.service->count("GET", kRoot + "/bank/transactions"), 1);
        QVERIFY(messenger->lastText().isEmpty());
    }

    void loadFailure() {
        // The evidence list loads well and the movements fail, and that one failure is enough for
        // the message. The empty label and the retry button show together with it.
        b.service->onJson("GET", kRoot + "/bank/transactions", Json{{"message", "X"}}, 500);
        b.service->onJson("GET", kRoot + "/handover-evidence", Json{{"items", Json::array()}});
        auto* page = b.show(new RentDepositReview(*b.api, "101", true, false));
        WAIT_VERIFY(!page->loading());
        QCOMPARE(page->message(), QStringLiteral("Could not load bank movements. Try again."));
        QVERIFY(testing::child<QLabel>(page, "depositEmpty")->isVisibleTo(page));
        QVERIFY(testing::child<QPushButton>(page, "depositRetry")->isVisibleTo(page));
    }

    void notOwnerSendsNothing() {
        // The two flags are the reverse of those in the other tests: not the owner, and a demo.
        // The page shows both notes and loads nothing, so it must not stay in its loading state
        // either.
        auto* page = b.show(new RentDepositReview(*b.api, "101", false, true));
        QVERIFY(testing::settle());
        QCoreApplication::processEvents();
        QVERIFY(!page->loading());
        QVERIFY(testing::child<QLabel>(page, "depositNotOwner")->isVisibleTo(page));
        QVERIFY(testing::child<QWidget>(page, "depositDemo")->isVisibleTo(page));
        QVERIFY(b.service->requests().isEmpty());
    }
};

// The document screens against the stand-in service, as a user walks them.
// With KWANTEL_SHOTS set to a folder, each step is also saved there as a
// picture (Dutch and Arabic), for looking at the screens by eye.
class DocumentsStandInTest : public QObject {
    Q_OBJECT
    testing::LocalStandIn local;
    Api* api = nullptr;
    std::unique_ptr<Navigator> nav;

    // Does nothing unless the folder is set. Pending events are handled first so that late layout
    // and painting are in the picture. The folder is not created here, and a failed save does not
    // fail the test.
    void shot(const QString& name) {
        const QString folder = qEnvironmentVariable("KWANTEL_SHOTS");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        nav->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

  private Q_SLOTS:
    void init() {
        testing::installFakePlatform();
        platform::registry().registerPdfRasterizer(
            std::make_unique<host::PdfPages>(QStringLiteral(KWANTEL_PDF_HELPER)));
        QString error;
        QVERIFY2(local.start(QStringLiteral(KWANTEL_LOCALSERVICE_DATA),
                             QStringLiteral("https://app.kwantel.test"), &error),
                 qPrintable(error));
        api = local.api.get();
        nav = std::make_unique<Navigator>();
        nav->setBase(new QWidget);
        nav->resize(900, 860);
        // The qualified call is needed: the navigator has a `show` of its own that takes a page,
        // and this hides the QWidget function of the same name.
        nav->QWidget::show();
    }
    void cleanup() {
        // The screens go before the service is stopped, because they hold a reference to the Api
        // object that `local` owns. The language and the layout direction are settings of the
        // whole process, so they are put back for what runs afterwards.
        nav.reset();
        api = nullptr;
        local.stop();
        l10n::appLanguage().set(AppLanguage::nl);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void walk_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("nl") << int(AppLanguage::nl);
        QTest::newRow("ar") << int(AppLanguage::ar);
    }
    void walk() {
        QFETCH(int, language);
        const auto lang = AppLanguage(language);
        l10n::appLanguage().set(lang);
        const QString tag = l10n::name(lang);
        // The direction is set both for the application and on the navigator, which was already
        // created in init with the direction of that moment.
        if (lang == AppLanguage::ar) {
            QGuiApplication::setLayoutDirection(Qt::RightToLeft);
            nav->setLayoutDirection(Qt::RightToLeft);
        }
        auto* archive = new ArchivePage(*api, "101");
        nav->setBase(archive);
        WAIT_VERIFY(!archive->loading());
        QVERIFY(!archive->error());
        QVERIFY(archive->model()->rowCount() > 80);
        QVERIFY(archive->model()->headings().size() >= 18);
        // Here each group must have a chip, so the data has at least one document in all of them.
        // A missing group is named in the failure.
        for (const QString& group : ArchiveGroup::codes())
            QVERIFY2(archive->findChild<QPushButton*>("chip-" + group), qPrintable(group));
        shot("archive-" + tag);

        // A two-page PDF of the stand-in.
        archive->setGroup(QStringLiteral("PAYROLL"));
        // A reference to an item of the model's current rows. It is used up in the next statement,
        // before the group is changed again and the rows with it.
        const ArchiveItem& payslip = archive->model()->itemAt(0);
        auto* viewer = new DocumentViewer(*api, "101", DocumentRef::fromJson(payslip.json));
        nav->show(viewer);
        WAIT_COMPARE(viewer->pageCount(), 2);
        WAIT_VERIFY(!viewer->page(0).isNull());
        shot("viewer-pdf-" + tag);
        // Each screen is taken off before the next one is shown, so the archive is on top again
        // and the pages do not pile up during the walk.
        nav->back();
        archive->setGroup(QStringLiteral("RECEIPTS"));
        auto* image =
            new DocumentViewer(*api, "101", DocumentRef::fromJson(archive->model()->itemAt(0).json));
        nav->show(image);
        WAIT_VERIFY(image->file().has_value());
        // The picture is decoded on a worker after the download.
        WAIT_COMPARE(testing::child<QStackedWidget>(image, "viewerBody")->currentWidget()->objectName(),
                     QStringLiteral("viewerImage"));
        nav->back();

        auto* documents = new DocumentsPage(*api, "101");
        nav->show(documents);
        WAIT_COMPARE(documents->statements().size(), std::size_t(4));
        // The expected text is built with the same translation function, in the order Dutch,
        // English, Arabic, so one check holds for both rows of the test.
        WAIT_COMPARE(testing::child<QLabel>(documents, "kindCount-TAX_LETTER")->text(),
                     l10n::tr("%1 ontvangen", "%1 received", "تم استلام %1").arg(2));
        testing::child<QToolButton>(documents, "documentsAdvanced")->click();
        testing::child<QToolButton>(documents, "kindHeader-BANK_STATEMENT")->click();
        shot("documents-" + tag);
        nav->back();

        auto* deposit = new RentDepositReview(*api, "101", true, false);
        nav->show(deposit);
        WAIT_VERIFY(!deposit->loading());
        // Three movements and one lease come from the service's data. The page is opened as the
        // owner and not as a demo, because otherwise it would load nothing.
        QCOMPARE(deposit->movements().size(), std::size_t(3));
        QCOMPARE(deposit->leases().size(), std::size_t(1));
        shot("deposit-" + tag);
    }
};

KWANTEL_TEST(DocumentsStandInTest)
KWANTEL_TEST(DocumentViewerTest)
KWANTEL_TEST(ArchivePageTest)
KWANTEL_TEST(DocumentsPageTest)
KWANTEL_TEST(SalesStatementCardTest)
KWANTEL_TEST(SmartUploadTest)
KWANTEL_TEST(RentDepositTest)
#include "test_document_screens.moc"
