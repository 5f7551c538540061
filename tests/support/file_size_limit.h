#pragma once
// A full disk, as far as this process can tell: while a FileSizeLimit lives,
// no file of the process grows past `bytes` (a write that would is cut short,
// then fails with "File too large" instead of ending the process with
// SIGXFSZ). The limit and the signal's handling go back as they were when it
// goes.
#include <QtGlobal>

#include <csignal>

#include <sys/resource.h>

namespace testing {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ok_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        if (ok_) {
            rlimit limited = previous_;
            limited.rlim_cur = previous_.rlim_max == RLIM_INFINITY ? bytes : qMin(bytes, previous_.rlim_max);
            ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit() {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // Whether the limit holds (a test cannot go on without it).
    bool ok() const { return ok_; }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace testing
