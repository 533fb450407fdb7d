// The random source of EffectNoise and EffectDiffuse: a small deterministic
// generator, seeded once per call from a millisecond tick count, whose draws
// are whole numbers 0 to 999, each exactly equally likely.  Each call owns its
// generator, so objects and calls share no random state, and two calls seeded
// with the same tick make the same draws.
#pragma once

#include <chrono>
#include <cstdint>

namespace vorlane::effects {

// Milliseconds of the monotonic clock, wrapping at 2^32 like a 32-bit tick
// counter.
inline uint32_t MillisecondTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

// A permuted congruential generator (64-bit state, 32-bit output).  A draw is
// one output reduced modulo 1000; outputs from the top 296 values of the
// 32-bit range, which would favour the low draws, are drawn again, so each of
// 0…999 comes from exactly 4294967 outputs.
class RandomDraws {
 public:
  explicit RandomDraws(uint32_t seed) {
    Step();
    state_ += seed;
    Step();
  }

  uint32_t Next() {
    uint32_t value = Output();
    while (value >= kAcceptedOutputs) value = Output();
    return value % kDrawRange;
  }

  static constexpr uint32_t kDrawRange = 1000;

 private:
  static constexpr uint64_t kMultiplier = 6364136223846793005u;
  static constexpr uint64_t kIncrement = 1442695040888963407u;
  static constexpr uint32_t kAcceptedOutputs = 4294967u * kDrawRange;

  void Step() { state_ = state_ * kMultiplier + kIncrement; }
  uint32_t Output() {
    const uint64_t old = state_;
    Step();
    const uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t rotation = static_cast<uint32_t>(old >> 59);
    return (shifted >> rotation) | (shifted << ((0u - rotation) & 31u));
  }

  uint64_t state_ = 0;
};

}  // namespace vorlane::effects
