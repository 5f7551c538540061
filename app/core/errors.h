#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace kwantel {

// Every failure of the program. Its printed form is "Exception: " + message,
// which screens show unchanged in their error lines and snack bars.
class Failure : public std::exception {
  public:
    // A message of the program's own, worded in the current language each
    // time it is asked for, so a message that stays on screen follows a
    // language change.
    using Wording = std::function<QString()>;
    explicit Failure(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
    explicit Failure(Wording wording) : Failure(wording()) {
        wording_ = std::make_shared<Wording>(std::move(wording));
    }
    const QString& message() const { return message_; }
    QString printed() const { return QStringLiteral("Exception: ") + message_; }
    // The printed form in the language of the moment.
    QString printedNow() const {
        return wording_ ? QStringLiteral("Exception: ") + (*wording_)() : printed();
    }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    std::string what_;
    std::shared_ptr<Wording> wording_;
};

// An error status of the service: `code` is the answer's "message" field.
class ApiError : public Failure {
  public:
    ApiError(QString code, QString message, int status = 0)
        : Failure(std::move(message)), code_(std::move(code)), status_(status) {}
    // A failure whose message is worded again in the language of the moment.
    static ApiError worded(QString code, Wording wording, int status = 0) {
        return ApiError(std::move(code), std::move(wording), status, 0);
    }
    const QString& code() const { return code_; }
    // The answer's HTTP status (0 when not known).
    int status() const { return status_; }
    // The service refused the request itself (a status from 400 to 499),
    // whatever its code says.
    bool refused() const { return status_ >= 400 && status_ < 500; }

  private:
    ApiError(QString code, Wording wording, int status, int)
        : Failure(std::move(wording)), code_(std::move(code)), status_(status) {}
    QString code_;
    int status_ = 0;
};

// A success answer that is not JSON.
class JsonFormatError : public Failure {
  public:
    using Failure::Failure;
};

// The HTTP client's own failure (no connection, name resolution, TLS).
class NetworkError : public Failure {
  public:
    using Failure::Failure;
};

// The printed form of any exception caught by a screen.
QString printedError(const std::exception& e);

// The message for a service answer that lacks what the screen needs, in the
// current language.
QString unexpectedAnswerText();
// A failure of a wrong state of the program's own.
class BadState : public Failure {
  public:
    using Failure::Failure;
};
// The printed failure, with a wrong state shown as "Bad state: " + message.
QString printedOrBadState(const std::exception& e);
// The same, worded again in the language of the moment each time it is
// called (for a message that stays on screen).
std::function<QString()> printedErrorWording(const std::exception& e);

} // namespace kwantel
