#include "effects/random_draws.h"

#include <cstring>

#include "core/vector_unit.h"

#if VORLANE_HAS_X86_VECTORS
#include <immintrin.h>
#endif

namespace vorlane::effects {
namespace {

constexpr uint32_t kCandidateMask = (1u << RandomDraws::kCandidateBits) - 1;

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

inline uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

size_t StepPlain(RandomDraws::State& state, uint16_t* out) {
  uint32_t output[RandomDraws::kLanes];
  uint32_t(&s)[4][RandomDraws::kLanes] = state.word;
  for (size_t l = 0; l < RandomDraws::kLanes; ++l) {
    output[l] = Rotl(s[1][l] * 5, 7) * 9;
    const uint32_t t = s[1][l] << 9;
    s[2][l] ^= s[0][l];
    s[3][l] ^= s[1][l];
    s[1][l] ^= s[2][l];
    s[0][l] ^= s[3][l];
    s[2][l] ^= t;
    s[3][l] = Rotl(s[3][l], 11);
  }
  size_t n = 0;
  for (uint32_t c = 0; c < RandomDraws::kCandidatesPerOutput; ++c)
    for (size_t l = 0; l < RandomDraws::kLanes; ++l) {
      const uint32_t candidate = (output[l] >> (c * RandomDraws::kCandidateBits)) & kCandidateMask;
      if (candidate < RandomDraws::kDrawRange) out[n++] = static_cast<uint16_t>(candidate);
    }
  return n;
}

#if VORLANE_HAS_X86_VECTORS

// AVX2: the sixteen lanes as two vectors of eight.  A candidate vector is
// packed by a permutation chosen by its acceptance mask.
struct PackTable {
  uint32_t index[256][8];
  constexpr PackTable() : index() {
    for (int mask = 0; mask < 256; ++mask) {
      int n = 0;
      for (int l = 0; l < 8; ++l)
        if (mask & (1 << l)) index[mask][n++] = static_cast<uint32_t>(l);
      for (; n < 8; ++n) index[mask][n] = 0;
    }
  }
};
constexpr PackTable kPackTable;

VORLANE_TARGET_AVX2 inline __m256i RotlAvx2(__m256i x, int k) {
  return _mm256_or_si256(_mm256_slli_epi32(x, k), _mm256_srli_epi32(x, 32 - k));
}

VORLANE_TARGET_AVX2 size_t StepAvx2(RandomDraws::State& state, uint16_t* out) {
  __m256i output[2];
  for (int h = 0; h < 2; ++h) {
    auto* w0 = reinterpret_cast<__m256i*>(state.word[0] + 8 * h);
    auto* w1 = reinterpret_cast<__m256i*>(state.word[1] + 8 * h);
    auto* w2 = reinterpret_cast<__m256i*>(state.word[2] + 8 * h);
    auto* w3 = reinterpret_cast<__m256i*>(state.word[3] + 8 * h);
    __m256i s0 = _mm256_load_si256(w0), s1 = _mm256_load_si256(w1), s2 = _mm256_load_si256(w2),
            s3 = _mm256_load_si256(w3);
    const __m256i times5 = _mm256_add_epi32(s1, _mm256_slli_epi32(s1, 2));
    const __m256i r = RotlAvx2(times5, 7);
    output[h] = _mm256_add_epi32(r, _mm256_slli_epi32(r, 3));
    const __m256i t = _mm256_slli_epi32(s1, 9);
    s2 = _mm256_xor_si256(s2, s0);
    s3 = _mm256_xor_si256(s3, s1);
    s1 = _mm256_xor_si256(s1, s2);
    s0 = _mm256_xor_si256(s0, s3);
    s2 = _mm256_xor_si256(s2, t);
    s3 = RotlAvx2(s3, 11);
    _mm256_store_si256(w0, s0);
    _mm256_store_si256(w1, s1);
    _mm256_store_si256(w2, s2);
    _mm256_store_si256(w3, s3);
  }
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kCandidateMask));
  const __m256i limit = _mm256_set1_epi32(static_cast<int>(RandomDraws::kDrawRange));
  size_t n = 0;
  for (uint32_t c = 0; c < RandomDraws::kCandidatesPerOutput; ++c)
    for (int h = 0; h < 2; ++h) {
      const __m256i candidate =
          _mm256_and_si256(_mm256_srli_epi32(output[h], static_cast<int>(c * RandomDraws::kCandidateBits)), mask);
      const int accepted = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(limit, candidate)));
      const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPackTable.index[accepted]));
      const __m256i packed = _mm256_permutevar8x32_epi32(candidate, index);
      // Eight 32-bit values to eight 16-bit ones (each below 1024).
      const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_packus_epi32(low, high));
      n += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(accepted)));
    }
  return n;
}

// Shifts and rotations in their masked forms over all lanes, which name no
// undefined source vector.
constexpr __mmask16 kAllLanes = 0xFFFF;

VORLANE_TARGET_AVX512 size_t StepAvx512(RandomDraws::State& state, uint16_t* out) {
  __m512i s0 = _mm512_load_si512(state.word[0]), s1 = _mm512_load_si512(state.word[1]),
          s2 = _mm512_load_si512(state.word[2]), s3 = _mm512_load_si512(state.word[3]);
  const __m512i times5 = _mm512_add_epi32(s1, _mm512_maskz_slli_epi32(kAllLanes, s1, 2));
  const __m512i r = _mm512_maskz_rol_epi32(kAllLanes, times5, 7);
  const __m512i output = _mm512_add_epi32(r, _mm512_maskz_slli_epi32(kAllLanes, r, 3));
  const __m512i t = _mm512_maskz_slli_epi32(kAllLanes, s1, 9);
  s2 = _mm512_xor_si512(s2, s0);
  s3 = _mm512_xor_si512(s3, s1);
  s1 = _mm512_xor_si512(s1, s2);
  s0 = _mm512_xor_si512(s0, s3);
  s2 = _mm512_xor_si512(s2, t);
  s3 = _mm512_maskz_rol_epi32(kAllLanes, s3, 11);
  _mm512_store_si512(state.word[0], s0);
  _mm512_store_si512(state.word[1], s1);
  _mm512_store_si512(state.word[2], s2);
  _mm512_store_si512(state.word[3], s3);
  const __m512i mask = _mm512_set1_epi32(static_cast<int>(kCandidateMask));
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(RandomDraws::kDrawRange));
  size_t n = 0;
  for (uint32_t c = 0; c < RandomDraws::kCandidatesPerOutput; ++c) {
    const __m512i candidate =
        _mm512_and_si512(_mm512_maskz_srli_epi32(kAllLanes, output, static_cast<unsigned>(c * RandomDraws::kCandidateBits)), mask);
    const __mmask16 accepted = _mm512_cmplt_epu32_mask(candidate, limit);
    const __m512i packed = _mm512_maskz_compress_epi32(accepted, candidate);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm512_maskz_cvtepi32_epi16(kAllLanes, packed));
    n += static_cast<size_t>(__builtin_popcount(accepted));
  }
  return n;
}

#endif

using StepForm = size_t (*)(RandomDraws::State&, uint16_t*);
constexpr VectorForms<StepForm> kStepForms{StepPlain, VORLANE_X86_FORM(StepAvx2), VORLANE_X86_FORM(StepAvx512)};

}  // namespace

RandomDraws::RandomDraws(uint32_t seed) {
  uint64_t x = seed;
  for (size_t l = 0; l < kLanes; ++l) {
    const uint64_t a = SplitMix64(x), b = SplitMix64(x);
    state_.word[0][l] = static_cast<uint32_t>(a);
    state_.word[1][l] = static_cast<uint32_t>(a >> 32);
    state_.word[2][l] = static_cast<uint32_t>(b);
    state_.word[3][l] = static_cast<uint32_t>(b >> 32);
    // xoshiro's one forbidden state.
    if ((a | b) == 0) state_.word[0][l] = 1;
  }
}

size_t RandomDraws::Step(State& state, uint16_t* out, VectorUnit unit) { return kStepForms.For(unit)(state, out); }

void RandomDraws::Fill(uint16_t* out, size_t count, VectorUnit unit) {
  size_t n = 0;
  while (n < count && pendingBegin_ < pendingEnd_) out[n++] = pending_[pendingBegin_++];
  // Whole steps straight into `out` while it has room for a whole step.
  const StepForm step = kStepForms.For(unit);
  while (count - n >= kStepDraws) n += step(state_, out + n);
  while (n < count) {
    if (pendingBegin_ == pendingEnd_) Refill(unit);
    out[n++] = pending_[pendingBegin_++];
  }
}

}  // namespace vorlane::effects
