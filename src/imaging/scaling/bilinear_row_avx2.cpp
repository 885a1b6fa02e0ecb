// The vector loop of the bilinear scaler: eight destination pixels at a time,
// one 32-bit lane per pixel and colour byte, with the plain loop's arithmetic
// lane by lane.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "imaging/scaling/bilinear_row.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CROVANTA_AVX2_LOOP 1
#include <immintrin.h>
#endif

namespace crovanta::bilinear {
namespace {

std::atomic<int> plainLoopRequests{0};

}  // namespace

ScopedPlainLoop::ScopedPlainLoop() { ++plainLoopRequests; }
ScopedPlainLoop::~ScopedPlainLoop() { --plainLoopRequests; }

bool VectorLoopInUse() {
  return ProcessorHasVectorLoop() && plainLoopRequests.load(std::memory_order_relaxed) == 0;
}

#if CROVANTA_AVX2_LOOP

// The compiler's check asks the processor and, for AVX, whether the system
// saves the vector registers; it works alike on Linux and Windows. Its data is
// filled in first, in case a constructor of another file asks this early.
bool ProcessorHasVectorLoop() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

namespace {

constexpr int kLanes = 8;
constexpr std::uint32_t kLineBytes = 64;
// The processor's own prefetching does not keep up with reads that step
// unevenly along two rows: without asking for the source ahead, shrinking a
// large picture took about 40% longer.
constexpr std::uint32_t kPrefetchBytes = 2048;

using ByteControl = std::array<std::int8_t, 32>;
constexpr std::int8_t kZero = -128;  // a shuffle control byte that yields 0

// A blended sum is below 2^24, so its value shifted right by 16 is the lane's
// third byte: put that byte of four lanes in place as one colour byte of four
// 3-byte pixels, leaving the other bytes 0.
constexpr ByteControl PlaceControl(int channel) {
  ByteControl control{};
  for (int half = 0; half < 2; ++half) {
    for (int b = 0; b < 16; ++b) {
      const bool ours = b < 12 && b % 3 == channel;
      control[std::size_t(half * 16 + b)] = ours ? std::int8_t(4 * (b / 3) + 2) : kZero;
    }
  }
  return control;
}

alignas(32) constexpr ByteControl kPlaces[3] = {PlaceControl(0), PlaceControl(1),
                                                PlaceControl(2)};

__attribute__((target("avx2"))) inline __m256i Load(const ByteControl& control) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(control.data()));
}

__attribute__((target("avx2"))) inline __m256i LoadEight(const std::uint32_t* values) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
}

// A hint only: it never faults, so running past the row's end is harmless.
inline void Prefetch(const std::uint8_t* row, std::uint32_t offset) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(row) + offset),
               _MM_HINT_T0);
}

// One colour byte of the eight columns' left and right source pixels in one row.
struct ChannelPixels {
  __m256i left;
  __m256i right;
};

struct RowPixels {
  ChannelPixels channel[3];
};

// The 8 bytes that hold a column's two neighbouring source pixels: from the
// left pixel on, or for 24-bit pixels the 8 bytes ending with the right
// pixel's red byte, so that the read never passes the pair. Eight plain loads
// per row proved much quicker than gathering the same pairs.
template <int kLead>
inline long long PairAt(const std::uint8_t* row, std::uint32_t leftOffset) {
  long long pair;
  std::memcpy(&pair, row + (leftOffset - kLead), sizeof pair);
  return pair;
}

// Byte kByte of each column's 8-byte pair, given their first and last 4 bytes.
template <int kByte>
__attribute__((target("avx2"))) inline __m256i PairByte(__m256i firstHalves,
                                                        __m256i lastHalves) {
  constexpr int kShift = 8 * (kByte % 4);
  const __m256i word = kByte < 4 ? firstHalves : lastHalves;
  const __m256i shifted = kShift == 0 ? word : _mm256_srli_epi32(word, kShift);
  return kShift == 24 ? shifted : _mm256_and_si256(shifted, _mm256_set1_epi32(0xFF));
}

template <int kLead, int kSourceBytesPerPixel, int kChannel>
__attribute__((target("avx2"))) inline ChannelPixels Channel(__m256i firstHalves,
                                                             __m256i lastHalves) {
  return {PairByte<kLead + kChannel>(firstHalves, lastHalves),
          PairByte<kLead + kSourceBytesPerPixel + kChannel>(firstHalves, lastHalves)};
}

// The eight columns' pixels of one row. The pairs go in as columns 0, 1, 4, 5
// and 2, 3, 6, 7, so that taking every other half of both puts them in order.
template <int kSourceBytesPerPixel>
__attribute__((target("avx2"))) inline RowPixels ReadPixels(const std::uint8_t* row,
                                                            const std::uint32_t* leftOffset) {
  constexpr int kLead = kSourceBytesPerPixel == 3 ? 2 : 0;
  const auto pair = [row, leftOffset](int column) {
    return PairAt<kLead>(row, leftOffset[column]);
  };
  const __m256 first = _mm256_castsi256_ps(_mm256_set_epi64x(pair(5), pair(4), pair(1), pair(0)));
  const __m256 second =
      _mm256_castsi256_ps(_mm256_set_epi64x(pair(7), pair(6), pair(3), pair(2)));
  const __m256i firstHalves =
      _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i lastHalves =
      _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
  return {{Channel<kLead, kSourceBytesPerPixel, 0>(firstHalves, lastHalves),
           Channel<kLead, kSourceBytesPerPixel, 1>(firstHalves, lastHalves),
           Channel<kLead, kSourceBytesPerPixel, 2>(firstHalves, lastHalves)}};
}

// The four weights of eight columns.
struct Weights {
  __m256i w00, w01, w10, w11;
};

// MulDiv(fraction, weight, 65536) in every lane.
__attribute__((target("avx2"))) inline __m256i ScaleWeights(__m256i fraction, __m256i weight) {
  const __m256i half = _mm256_set1_epi32(std::int32_t(kOne / 2));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fraction, weight), half), 16);
}

__attribute__((target("avx2"))) inline Weights ColumnWeights(__m256i fraction,
                                                             __m256i upperWeight,
                                                             __m256i lowerWeight) {
  const __m256i w01 = ScaleWeights(fraction, upperWeight);
  const __m256i w11 = ScaleWeights(fraction, lowerWeight);
  return {_mm256_sub_epi32(upperWeight, w01), w01, _mm256_sub_epi32(lowerWeight, w11), w11};
}

// u0 * w00 + u1 * w01 + l0 * w10 + l1 * w11 for one colour byte of eight pixels.
__attribute__((target("avx2"))) inline __m256i BlendChannel(const ChannelPixels& upper,
                                                            const ChannelPixels& lower,
                                                            const Weights& w) {
  __m256i sum = _mm256_mullo_epi32(upper.left, w.w00);
  sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(upper.right, w.w01));
  sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(lower.left, w.w10));
  return _mm256_add_epi32(sum, _mm256_mullo_epi32(lower.right, w.w11));
}

// The eight pixels' 24 bytes at the start of the register, then eight zero bytes.
__attribute__((target("avx2"))) inline __m256i PackPixels(__m256i blue, __m256i green,
                                                          __m256i red) {
  const __m256i halves = _mm256_or_si256(
      _mm256_or_si256(_mm256_shuffle_epi8(blue, Load(kPlaces[0])),
                      _mm256_shuffle_epi8(green, Load(kPlaces[1]))),
      _mm256_shuffle_epi8(red, Load(kPlaces[2])));
  return _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

// Everything one row's loop keeps at hand.
struct RowJob {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  const std::uint32_t* leftOffset;
  const std::uint32_t* fraction;
  __m256i upperWeight;
  __m256i lowerWeight;
  int prefetchLines;
};

// Destination pixels x to x + 7. With kRoomAfter, the 8 bytes after them
// belong to later pixels of the same call and are overwritten with those
// pixels later; otherwise exactly the 24 bytes are written.
template <int kSourceBytesPerPixel, bool kRoomAfter>
__attribute__((target("avx2"))) inline void BlendEight(const RowJob& job, int x,
                                                       std::uint8_t* out) {
  const std::uint32_t ahead = job.leftOffset[x] + kPrefetchBytes;
  for (int line = 0; line < job.prefetchLines; ++line) {
    Prefetch(job.upper, ahead + std::uint32_t(line) * kLineBytes);
    Prefetch(job.lower, ahead + std::uint32_t(line) * kLineBytes);
  }
  const Weights weights =
      ColumnWeights(LoadEight(job.fraction + x), job.upperWeight, job.lowerWeight);
  const RowPixels upper =
      ReadPixels<kSourceBytesPerPixel>(job.upper, job.leftOffset + x);
  const RowPixels lower =
      ReadPixels<kSourceBytesPerPixel>(job.lower, job.leftOffset + x);
  const __m256i pixels =
      PackPixels(BlendChannel(upper.channel[0], lower.channel[0], weights),
                 BlendChannel(upper.channel[1], lower.channel[1], weights),
                 BlendChannel(upper.channel[2], lower.channel[2], weights));
  std::uint8_t* target = out + 3 * x;
  if (kRoomAfter) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), pixels);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm256_castsi256_si128(pixels));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 16),
                     _mm256_extracti128_si256(pixels, 1));
  }
}

template <int kSourceBytesPerPixel>
__attribute__((target("avx2"), noinline)) int BlendEightAtATime(const SourceRows& rows,
                                                              const SourceColumns& columns,
                                                              int first, int last,
                                                              std::uint8_t* out) {
  if (last - first < kLanes) return first;
  const RowJob job{rows.upper,
                   rows.lower,
                   columns.leftOffset.data(),
                   columns.fraction.data(),
                   _mm256_set1_epi32(std::int32_t(kOne - rows.fraction)),
                   _mm256_set1_epi32(std::int32_t(rows.fraction + 1)),
                   columns.prefetchLines};
  // The start of the row has no earlier iteration to fetch it: ask for it all at once.
  for (std::uint32_t ahead = 0; ahead < kPrefetchBytes; ahead += kLineBytes) {
    Prefetch(job.upper, job.leftOffset[first] + ahead);
    Prefetch(job.lower, job.leftOffset[first] + ahead);
  }
  // A 32-byte store of eight pixels (24 bytes) stays inside pixels [x, x + 11).
  int x = first;
  for (; x + kLanes + 3 <= last; x += kLanes) {
    BlendEight<kSourceBytesPerPixel, true>(job, x, out);
  }
  if (x + kLanes <= last) {
    BlendEight<kSourceBytesPerPixel, false>(job, x, out);
    x += kLanes;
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

bool ProcessorHasVectorLoop() { return false; }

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
