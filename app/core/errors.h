#pragma once
#include <QString>
#include <exception>
#include <string>

namespace kwantel {

// Every failure of the program. Its printed form is "Exception: " + message,
// which screens show unchanged in their error lines and snack bars.
class Failure : public std::exception {
  public:
    explicit Failure(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString& message() const { return message_; }
    QString printed() const { return QStringLiteral("Exception: ") + message_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    std::string what_;
};

// An error status of the service: `code` is the answer's "message" field.
class ApiError : public Failure {
  public:
    ApiError(QString code, QString message) : Failure(std::move(message)), code_(std::move(code)) {}
    const QString& code() const { return code_; }

  private:
    QString code_;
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

} // namespace kwantel
