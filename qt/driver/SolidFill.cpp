// SPDX-License-Identifier: MIT
#include "SolidFill.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HEBDORA_FILL_X86 1
#endif

namespace vclqt::detail {

namespace {

// Large plain fills are most of a paint's memory traffic; the compiler does
// not vectorise the plain loop at -O2, so the rows are written 16 or 32 bytes
// at a time.
void FillRowPlain(quint32* p, int n, quint32 pixel) { std::fill(p, p + n, pixel); }

#if HEBDORA_FILL_X86
void FillRowSse2(quint32* p, int n, quint32 pixel) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
  for (; n >= 16; n -= 16, p += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 12), v);
  }
  for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  FillRowPlain(p, n, pixel);
}

__attribute__((target("avx2"))) void FillRowAvx2(quint32* p, int n, quint32 pixel) {
  const __m256i v = _mm256_set1_epi32(static_cast<int>(pixel));
  for (; n >= 32; n -= 32, p += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 24), v);
  }
  for (; n >= 8; n -= 8, p += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  FillRowPlain(p, n, pixel);
}

using RowFiller = void (*)(quint32*, int, quint32);
RowFiller ChooseRowFiller() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? &FillRowAvx2 : &FillRowSse2;
}
const RowFiller kFillRow = ChooseRowFiller();
#else
constexpr auto kFillRow = &FillRowPlain;
#endif

}  // namespace

void FillSolid(QImage& image, const QRect& area, QRgb rgb) {
  const QRect r = area.intersected(image.rect());
  if (r.isEmpty()) return;
  const quint32 pixel = 0xFF000000u | rgb;
  const auto bpl = static_cast<std::size_t>(image.bytesPerLine());
  uchar* row = image.bits() + static_cast<std::size_t>(r.top()) * bpl;
  for (int y = 0; y < r.height(); ++y, row += bpl) {
    kFillRow(reinterpret_cast<quint32*>(row) + r.left(), r.width(), pixel);
  }
}

}  // namespace vclqt::detail
