#pragma once
// What the first screens need and the splash does not, loaded on a thread of
// its own while the window comes up: the font database (fontconfig reads its
// configuration and font caches) and the SVG image plugin with its library.
// Whoever needs them meanwhile waits for the same work, so nothing is done
// twice. The destructor waits for the thread; destroy it before the
// application object.
#include <thread>

namespace kwantel::host {

class WarmUp {
  public:
    WarmUp();
    ~WarmUp();
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;

  private:
    std::thread thread_;
};

} // namespace kwantel::host
