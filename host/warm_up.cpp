#include "warm_up.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>

namespace kwantel::host {

WarmUp::WarmUp()
    : thread_([] {
          // Both are shared by every thread and guarded by the toolkit.
          QFontDatabase::families();
          QByteArray svg = QByteArrayLiteral(
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\" width=\"1\" height=\"1\"/>");
          QBuffer buffer(&svg);
          buffer.open(QIODevice::ReadOnly);
          QImageReader(&buffer, "svg").read();
      }) {}

WarmUp::~WarmUp() {
    thread_.join();
}

} // namespace kwantel::host
