// The random source of EffectNoise and EffectDiffuse: a deterministic
// generator, seeded once per call from a millisecond tick count, whose draws
// are whole numbers 0 to 999, each exactly equally likely.  Each call owns its
// generator, so objects and calls share no random state, and two calls seeded
// with the same tick make the same draws.
//
// Sixteen xoshiro128** generators run side by side, one per lane of a vector,
// their 128-bit states filled from the seed by splitmix64.  One step advances
// all sixteen and gives sixteen 32-bit outputs; each output yields three
// candidates, its bits 0–9, 10–19 and 20–29, each uniform on 0…1023.  A
// candidate of 1000 or more is dropped, so every draw that remains is exactly
// uniform on 0…999.  The draws of one step are, in order: the first candidate
// of lanes 0…15, then the second of each, then the third, skipping the
// dropped ones.  Next gives them one at a time; Fill gives the same sequence
// many at a time, with the step in the vector form asked for (plain, AVX2,
// AVX-512), which all give the same draws.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/vector_unit.h"

namespace vorlane::effects {

// Milliseconds of the monotonic clock, wrapping at 2^32 like a 32-bit tick
// counter.
inline uint32_t MillisecondTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

class RandomDraws {
 public:
  static constexpr uint32_t kDrawRange = 1000;
  static constexpr size_t kLanes = 16;
  static constexpr size_t kCandidatesPerOutput = 3;
  static constexpr uint32_t kCandidateBits = 10;
  // The most draws one step gives.
  static constexpr size_t kStepDraws = kLanes * kCandidatesPerOutput;

  explicit RandomDraws(uint32_t seed);

  // The next draw.
  uint32_t Next() {
    if (pendingBegin_ == pendingEnd_) Refill(VectorUnit::Plain);
    return pending_[pendingBegin_++];
  }
  // The next `count` draws into `out`: what `count` calls of Next would give.
  void Fill(uint16_t* out, size_t count, VectorUnit unit);

  // The generator state: word w of lane l is state[w][l].
  struct State {
    alignas(64) uint32_t word[4][kLanes];
  };
  // One step of every lane in the form `unit`: appends the step's draws to
  // `out`, which has room for kStepDraws, and returns how many there are.
  static size_t Step(State& state, uint16_t* out, VectorUnit unit);

 private:
  void Refill(VectorUnit unit) {
    pendingBegin_ = 0;
    pendingEnd_ = 0;
    while (pendingEnd_ == 0) pendingEnd_ = Step(state_, pending_, unit);
  }

  State state_;
  uint16_t pending_[kStepDraws];
  size_t pendingBegin_ = 0;
  size_t pendingEnd_ = 0;
};

}  // namespace vorlane::effects
