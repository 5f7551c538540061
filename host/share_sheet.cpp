/*
 * Builds and runs the small dialog that shares either a text or a file, and reports whether a
 * file's path went to another program. DialogShareSheet packs its arguments into a ShareRequest,
 * and runShareDialog shows a ShareDialog for it and waits for the close. Whether the request holds
 * a file path decides which buttons exist. An action that succeeds closes the dialog through
 * accept; one that fails leaves it open with a message, so the user can try another way.
 */
#include "share_sheet.h"

#include "core/l10n.h"
#include "core/navigation.h"
#include "core/safe_save.h"
#include "core/worker.h"
#include "files.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace kwantel::host {

namespace {
// Line breaks are first reduced to "\n" and only then widened, so a "\r\n" is not doubled.
// "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc", and leaves as "a%0D%0Ab%0D%0Ac".
QByteArray mailField(const QString& value) {
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QUrl::toPercentEncoding(text);
}

} // namespace

// The fields arrive percent-encoded, so the address is parsed with fromEncoded. Subject "A&B"
// without a body gives "mailto:?subject=A%26B": the "&" cannot start a new field.
QUrl mailtoUrl(const QString& subject, const QString& body) {
    QByteArray encoded = QByteArrayLiteral("mailto:?subject=") + mailField(subject);
    if (!body.isEmpty())
        encoded += QByteArrayLiteral("&body=") + mailField(body);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

ShareDialog::ShareDialog(ShareRequest request, QWidget* parent)
    : QDialog(parent), request_(std::move(request)) {
    setObjectName(QStringLiteral("shareDialog"));
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    chooseSaveLocation = [this](QString name) {
        return askSaveLocation(this, l10n::tr("Bestand opslaan", "Save file", "حفظ الملف"), std::move(name),
                               {});
    };
    // True means only that xdg-email was started; what it does afterwards is not seen here.
    startMailer = [](const QStringList& arguments) {
        return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
    };

    auto* layout = new QVBoxLayout(this);
    subject_ = new QLabel(this);
    subject_->setObjectName(QStringLiteral("shareSubject"));
    // Plain text, because a QLabel otherwise guesses the format and would render markup found in a
    // subject or file name.
    subject_->setTextFormat(Qt::PlainText);
    subject_->setWordWrap(true);
    layout->addWidget(subject_);

    auto button = [&](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog push buttons are auto-default, so without this Enter could set off a
        // sharing action.
        b->setAutoDefault(false);
        layout->addWidget(b);
        return b;
    };
    if (request_.isFile()) {
        save_ = button("shareSave");
        open_ = button("shareOpen");
        // The returned task is dropped: the coroutine runs on by itself, so saveFile must handle
        // its own errors.
        connect(save_, &QPushButton::clicked, this, [this] { saveFile(); });
        connect(open_, &QPushButton::clicked, this, &ShareDialog::openFile);
    } else {
        copy_ = button("shareCopy");
        connect(copy_, &QPushButton::clicked, this, &ShareDialog::copyText);
    }
    mail_ = button("shareMail");
    connect(mail_, &QPushButton::clicked, this, &ShareDialog::mail);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("shareProblem"));
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);

    close_ = button("shareClose");
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    // Comes after all widgets are made, since retext uses subject_, mail_ and close_ without a
    // null check.
    l10n::live(this, [this] { retext(); });
}

// Starts from request_ each time and not from the label, so running it again does not append the
// file name twice.
void ShareDialog::retext() {
    setLayoutDirection(l10n::rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(l10n::tr("Delen", "Share", "مشاركة"));
    QString what = request_.subject;
    if (request_.isFile()) {
        // The file's name once: the subject is often the same name.
        const QString name = QFileInfo(request_.filePath).fileName();
        // With the file "Report.pdf", the subject "Report" shows just "Report.pdf", and "Your
        // Report.pdf is ready" stays as it is. The subject "Invoice" shares nothing with the name,
        // so both appear on two lines.
        if (what.isEmpty() || what.contains(name) || name.contains(what))
            what = name.size() >= what.size() ? name : what;
        else
            what += QLatin1Char('\n') + name;
    }
    subject_->setText(what);
    subject_->setVisible(!what.isEmpty());
    if (copy_)
        copy_->setText(l10n::tr("Tekst kopiëren", "Copy text", "نسخ النص"));
    if (save_)
        save_->setText(l10n::tr("Bestand opslaan…", "Save file…", "حفظ الملف…"));
    if (open_)
        open_->setText(l10n::tr("Openen met standaardprogramma", "Open with default program",
                                "فتح بالبرنامج الافتراضي"));
    mail_->setText(l10n::tr("Versturen per e-mail", "Send by e-mail", "إرسال بالبريد الإلكتروني"));
    close_->setText(l10n::tr("Sluiten", "Close", "إغلاق"));
}

// isHidden looks at the label's own flag, so a problem is reported even while the dialog itself is
// not on screen.
QString ShareDialog::problem() const {
    return problem_->isHidden() ? QString() : problem_->text();
}

void ShareDialog::showProblem(const QString& text) {
    problem_->setText(text);
    problem_->show();
}

void ShareDialog::copyText() {
    setClipboardText(request_.text);
    accept();
}

// The dialog may be deleted during either co_await, so `self` is checked after each before a
// member is touched. The paths are locals of the coroutine and outlive the dialog.
QCoro::Task<> ShareDialog::saveFile() {
    const QPointer<ShareDialog> self(this);
    const QString source = QFileInfo(request_.filePath).absoluteFilePath();
    std::optional<QString> target;
    try {
        QCoro::Task<std::optional<QString>> asking = chooseSaveLocation(QFileInfo(source).fileName());
        target = co_await std::move(asking);
    } catch (const std::exception&) {
        // Nobody awaits this click: a failing question counts as a failed save.
        if (self)
            showProblem(files::notSavedText());
        co_return;
    }
    // A cancelled question leaves the dialog open without a message.
    if (!self || !target)
        co_return;
    const QString destination = QFileInfo(*target).absoluteFilePath();
    // The user picked the shared file itself: its content is already there, so this counts as
    // saved and nothing is copied.
    if (destination == source) {
        accept();
        co_return;
    }
    // The dialog already asked whether to replace an existing file; the old
    // one stays until the copy is complete, which a worker makes (a large
    // file takes a while).
    auto copy = [source, destination] { return files::copyFileSafely(source, destination); };
    // Keeps a second save from starting while the worker copies. The job holds its own copies of
    // both paths and does not touch the dialog.
    save_->setEnabled(false);
    const bool saved = co_await onWorker(std::move(copy));
    if (!self)
        co_return;
    // Enabled before the result is looked at, so a failed save can be repeated.
    save_->setEnabled(true);
    if (!saved) {
        showProblem(files::notSavedText());
        co_return;
    }
    accept();
}

void ShareDialog::openFile() {
    if (!openUrl(QUrl::fromLocalFile(request_.filePath))) {
        showProblem(l10n::tr("Geen programma kon het bestand openen.", "No program could open the file.",
                             "لم يتمكن أي برنامج من فتح الملف."));
        return;
    }
    // Must be set before accept, which emits finished, where runShareDialog reads the flag.
    handedOver_ = true;
    accept();
}

void ShareDialog::mail() {
    if (request_.isFile()) {
        // A new message with the file attached; the file stays in the private
        // folder until the program ends, so the mail program finds it.
        QStringList arguments;
        if (!request_.subject.isEmpty())
            arguments << QStringLiteral("--subject") << request_.subject;
        // The path is made absolute so that it does not depend on the working directory of the
        // program receiving it.
        arguments << QStringLiteral("--attach") << QFileInfo(request_.filePath).absoluteFilePath();
        if (!startMailer(arguments)) {
            showProblem(
                l10n::tr("Het bestand kon niet aan een e-mail worden toegevoegd. Sla het op en voeg "
                         "het zelf toe.",
                         "The file could not be attached to an e-mail. Save it and attach it yourself.",
                         "تعذّر إرفاق الملف برسالة بريد إلكتروني. احفظه وأرفقه بنفسك."));
            if (save_)
                save_->setFocus();
            return;
        }
        handedOver_ = true;
        accept();
        return;
    }
    // A text goes out as a mailto address. handedOver_ stays false, as no file path was given
    // away.
    if (!openUrl(mailtoUrl(request_.subject, request_.text))) {
        showProblem(l10n::tr("Er is geen e-mailprogramma ingesteld.", "No e-mail program is set up.",
                             "لم يتم إعداد برنامج بريد إلكتروني."));
        return;
    }
    accept();
}

// The flag is shared by the coroutine and the connected lambda, so it can still be read after the
// dialog is gone. The connection is made before the dialog runs, and closing by reject also emits
// finished.
QCoro::Task<bool> runShareDialog(ShareRequest request) {
    auto* dialog = new ShareDialog(std::move(request), dialogParent());
    // Read while the dialog is there: it deletes itself once closed.
    auto handedOver = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, handedOver] { *handedOver = dialog->handedOver(); });
    co_await dialogs::run(dialog);
    co_return *handedOver;
}

QCoro::Task<> DialogShareSheet::shareText(QString text, QString subject) {
    ShareRequest request{std::move(text), QString(), QString(), std::move(subject)};
    co_await runShareDialog(std::move(request));
}

QCoro::Task<> DialogShareSheet::shareFile(QString path, QString mimeType, QString subject) {
    co_await offerFile(std::move(path), std::move(mimeType), std::move(subject));
}

// `path` must not be empty: isFile looks at nothing else, and an empty one would bring up the
// buttons for a text.
QCoro::Task<bool> DialogShareSheet::offerFile(QString path, QString mimeType, QString subject) {
    ShareRequest request{QString(), std::move(path), std::move(mimeType), std::move(subject)};
    co_return co_await runShareDialog(std::move(request));
}

} // namespace kwantel::host
