// The vector loop of the bilinear scaler: eight destination pixels at a time,
// one 32-bit lane per pixel, with the plain loop's arithmetic lane by lane.
#include "imaging/bilinear_row.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CROVANTA_AVX2_LOOP 1
#include <immintrin.h>
#endif

namespace crovanta::bilinear {

#if CROVANTA_AVX2_LOOP

bool VectorLoopAvailable() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

namespace {

constexpr int kLanes = 8;
// Gathers do not wake the processor's stream prefetcher; when shrinking a large
// picture the loop would wait for memory most of the time without this hint.
constexpr std::uint32_t kPrefetchBytes = 2048;

// A hint only: it never faults, so running past the row's end is harmless.
inline void Prefetch(const std::uint8_t* row, std::uint32_t offset) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(row) + offset),
               _MM_HINT_T0);
}

// The left and right source pixels of four destination columns, one 64-bit
// lane per column: the left pixel in its low half, the right one (its
// neighbour) in its high half, each with blue in the lowest byte. One read per
// column takes both pixels. A 24-bit pair is read as the eight bytes ending
// with the right pixel's red byte, so the read never passes the pair, and
// spread into two 4-byte pixels.
template <int kSourceBytesPerPixel>
__attribute__((target("avx2"))) inline __m256i GatherPairs(const std::uint8_t* row,
                                                           __m128i offsets) {
  constexpr int kLead = kSourceBytesPerPixel == 3 ? 2 : 0;
  const __m256i pairs =
      _mm256_i32gather_epi64(reinterpret_cast<const long long*>(row - kLead), offsets, 1);
  if (kSourceBytesPerPixel == 4) return pairs;
  const __m256i spread = _mm256_setr_epi8(2, 3, 4, -1, 5, 6, 7, -1, 10, 11, 12, -1, 13, 14, 15, -1,
                                          2, 3, 4, -1, 5, 6, 7, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  return _mm256_shuffle_epi8(pairs, spread);
}

// From the pairs of columns 0-3 and 4-7, the eight left (or right) pixels in column order.
__attribute__((target("avx2"))) inline __m256i LeftPixels(__m256i low, __m256i high) {
  const __m256 mixed = _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                         _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
}

__attribute__((target("avx2"))) inline __m256i RightPixels(__m256i low, __m256i high) {
  const __m256 mixed = _mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                         _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
}

__attribute__((target("avx2"))) inline __m256i Channel(__m256i pixels, int shift) {
  return _mm256_and_si256(_mm256_srli_epi32(pixels, shift), _mm256_set1_epi32(0xFF));
}

// (u0 * w00 + u1 * w01 + l0 * w10 + l1 * w11) >> 16 for one channel of eight pixels.
__attribute__((target("avx2"))) inline __m256i BlendChannel(
    __m256i u0, __m256i u1, __m256i l0, __m256i l1, int shift, __m256i w00, __m256i w01,
    __m256i w10, __m256i w11) {
  __m256i sum = _mm256_mullo_epi32(Channel(u0, shift), w00);
  sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(Channel(u1, shift), w01));
  sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(Channel(l0, shift), w10));
  sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(Channel(l1, shift), w11));
  return _mm256_srli_epi32(sum, 16);
}

__attribute__((target("avx2"))) inline __m256i LoadEight(const std::vector<std::uint32_t>& values,
                                                         int first) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.data() + first));
}

// MulDiv(fraction, weight, 65536) in every lane.
__attribute__((target("avx2"))) inline __m256i ScaleWeights(__m256i fraction, __m256i weight) {
  const __m256i half = _mm256_set1_epi32(std::int32_t(kOne / 2));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fraction, weight), half), 16);
}

// Writes eight pixels held as 0x00RRGGBB lanes as 24 bytes, touching nothing after them.
__attribute__((target("avx2"))) inline void StorePixels(__m256i pixels, std::uint8_t* out) {
  const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(pixels, squeeze);
  const __m128i low = _mm256_castsi256_si128(packed);
  const __m128i high = _mm256_extracti128_si256(packed, 1);
  alignas(16) std::uint8_t bytes[32];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), low);
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), high);
  std::memcpy(out, bytes, 12);
  std::memcpy(out + 12, bytes + 16, 12);
}

template <int kSourceBytesPerPixel>
__attribute__((target("avx2"), noinline)) int BlendEightAtATime(const SourceRows& rows,
                                                              const SourceColumns& columns,
                                                              int first, int last,
                                                              std::uint8_t* out) {
  int x = first;
  const __m256i upperWeight = _mm256_set1_epi32(std::int32_t(kOne - rows.fraction));
  const __m256i lowerWeight = _mm256_set1_epi32(std::int32_t(rows.fraction + 1));
  // The start of the row has no earlier iteration to fetch it: ask for it all at once.
  if (x < last) {
    for (std::uint32_t ahead = 0; ahead < kPrefetchBytes; ahead += 64) {
      Prefetch(rows.upper, columns.leftOffset[std::size_t(x)] + ahead);
      Prefetch(rows.lower, columns.leftOffset[std::size_t(x)] + ahead);
    }
  }
  for (; x + kLanes <= last; x += kLanes) {
    const std::uint32_t ahead = columns.leftOffset[std::size_t(x)] + kPrefetchBytes;
    Prefetch(rows.upper, ahead);
    Prefetch(rows.lower, ahead);
    const __m256i left = LoadEight(columns.leftOffset, x);
    const __m128i leftLow = _mm256_castsi256_si128(left);
    const __m128i leftHigh = _mm256_extracti128_si256(left, 1);
    const __m256i fraction = LoadEight(columns.fraction, x);
    const __m256i w01 = ScaleWeights(fraction, upperWeight);
    const __m256i w00 = _mm256_sub_epi32(upperWeight, w01);
    const __m256i w11 = ScaleWeights(fraction, lowerWeight);
    const __m256i w10 = _mm256_sub_epi32(lowerWeight, w11);
    const __m256i upperLow = GatherPairs<kSourceBytesPerPixel>(rows.upper, leftLow);
    const __m256i upperHigh = GatherPairs<kSourceBytesPerPixel>(rows.upper, leftHigh);
    const __m256i lowerLow = GatherPairs<kSourceBytesPerPixel>(rows.lower, leftLow);
    const __m256i lowerHigh = GatherPairs<kSourceBytesPerPixel>(rows.lower, leftHigh);
    const __m256i u0 = LeftPixels(upperLow, upperHigh);
    const __m256i u1 = RightPixels(upperLow, upperHigh);
    const __m256i l0 = LeftPixels(lowerLow, lowerHigh);
    const __m256i l1 = RightPixels(lowerLow, lowerHigh);
    const __m256i blue = BlendChannel(u0, u1, l0, l1, 0, w00, w01, w10, w11);
    const __m256i green = BlendChannel(u0, u1, l0, l1, 8, w00, w01, w10, w11);
    const __m256i red = BlendChannel(u0, u1, l0, l1, 16, w00, w01, w10, w11);
    const __m256i pixels = _mm256_or_si256(
        blue, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(red, 16)));
    StorePixels(pixels, out + 3 * x);
  }
  return x;
}

}  // namespace

template <int kSourceBytesPerPixel>
int BlendPixelsVector(const SourceRows& rows, const SourceColumns& columns, int first, int last,
                      std::uint8_t* out) {
  return BlendEightAtATime<kSourceBytesPerPixel>(rows, columns, first, last, out);
}

#else

bool VectorLoopAvailable() { return false; }

template <int kSourceBytesPerPixel>
int BlendPixelsVector(const SourceRows&, const SourceColumns&, int first, int, std::uint8_t*) {
  return first;
}

#endif

template int BlendPixelsVector<3>(const SourceRows&, const SourceColumns&, int, int,
                                  std::uint8_t*);
template int BlendPixelsVector<4>(const SourceRows&, const SourceColumns&, int, int,
                                  std::uint8_t*);

}  // namespace crovanta::bilinear
