// The lanes of the random source: Fill in every vector form gives exactly the
// draws that Next gives one at a time, whatever the counts asked for, and the
// draws of one position in the step are as evenly spread as the whole.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "effects/random_draws.h"
#include "vector_units.h"

namespace vorlane::effects {
namespace {

TEST(RandomDrawsLanes, FillInEveryFormGivesTheDrawsOfNext) {
  for (VectorUnit form : test::VectorUnitsHere()) {
    for (uint32_t seed : {0u, 1u, 4242u, 0xFFFFFFFFu}) {
      RandomDraws one(seed), many(seed);
      std::mt19937 counts(seed);
      for (int round = 0; round < 300; ++round) {
        // Counts below, at and well above one step, and single draws between.
        const size_t count = counts() % 3 == 0 ? counts() % 4 : counts() % 700;
        std::vector<uint16_t> filled(count + 1, 0xABCD);
        many.Fill(filled.data(), count, form);
        ASSERT_EQ(filled[count], 0xABCD) << "wrote past the draws";
        for (size_t i = 0; i < count; ++i)
          ASSERT_EQ(filled[i], one.Next()) << "form " << static_cast<int>(form) << " seed " << seed << " round "
                                           << round << " draw " << i;
        ASSERT_EQ(many.Next(), one.Next());
      }
    }
  }
}

TEST(RandomDrawsLanes, StepsKeep1000Of1024CandidatesAndConsecutiveDrawsAreIndependent) {
  // Consecutive draws come from different lanes or bit fields of one output;
  // pairs of them, in 10 x 10 classes, must be as evenly spread as
  // independent uniform draws.
  RandomDraws::State state;
  uint64_t x = 12345;
  for (auto& word : state.word)
    for (uint32_t& lane : word) {
      x = x * 6364136223846793005u + 1442695040888963407u;
      lane = static_cast<uint32_t>(x >> 32) | 1u;
    }
  constexpr int kSteps = 40000;
  std::vector<int> pairs(100, 0);
  uint16_t out[RandomDraws::kStepDraws];
  long total = 0, pairCount = 0;
  int previous = -1;
  for (int step = 0; step < kSteps; ++step) {
    const size_t n = RandomDraws::Step(state, out, VectorUnit::Plain);
    ASSERT_LE(n, RandomDraws::kStepDraws);
    for (size_t i = 0; i < n; ++i) {
      ASSERT_LT(out[i], 1000);
      if (previous >= 0) {
        ++pairs[static_cast<size_t>(previous / 100 * 10 + out[i] / 100)];
        ++pairCount;
      }
      previous = out[i];
    }
    total += static_cast<long>(n);
  }
  EXPECT_NEAR(static_cast<double>(total) / (kSteps * RandomDraws::kStepDraws), 1000.0 / 1024.0, 0.002);
  // Chi-square with 99 degrees of freedom: mean 99, standard deviation 14.
  const double expected = static_cast<double>(pairCount) / 100.0;
  double chi = 0;
  for (int c : pairs) chi += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi, 99 + 6 * 14.0);
}

}  // namespace
}  // namespace vorlane::effects
