#pragma once
// What one drawn PDF page may cost, shared by the program and the process
// that draws the pages.
#include <QtGlobal>

namespace kwantel::pdf {

// The longest side and the most pixels of one drawn page.
inline constexpr int kMaxPageSide = 12'000;
inline constexpr qint64 kMaxPagePixels = 40'000'000;
// The memory the drawing process may take.
inline constexpr quint64 kHelperMemoryBytes = 1536ULL * 1024 * 1024;

} // namespace kwantel::pdf
