// Operations split into bands of rows on several threads: for every operation
// the bytes (and the status) are those of one thread, at 2, 3 and 8 threads,
// on pictures with fewer rows than threads, with one or two columns, and with
// the mask.  Built and run under the thread sanitizer by
// scripts/test-sanitized thread.
#include <string>
#include <vector>

#include "core/video_transform.h"
#include "every_operation.h"

namespace vorlane::test {
namespace {

uint32_t FixedTick() { return 4242; }

ComPtr<IVideoTransformThreads> ThreadsOf(IVideoTransform* object) {
  ComPtr<IVideoTransformThreads> threads;
  EXPECT_EQ(object->QueryInterface(IID_IVideoTransformThreads, reinterpret_cast<void**>(threads.put())), S_OK);
  return threads;
}

TEST(ThreadsBands, ThreadCountIsSetReadAndRefused) {
  ComPtr<IVideoTransform> object = NewTransform();
  ComPtr<IVideoTransformThreads> threads = ThreadsOf(object.get());
  ASSERT_TRUE(threads);
  LONG count = -5;
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, 1) << "one thread by default";
  EXPECT_EQ(threads->get_Threads(nullptr), E_POINTER);
  EXPECT_EQ(threads->put_Threads(3), S_OK);
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(threads->put_Threads(-1), E_INVALIDARG);
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, 3) << "a refused count leaves the count as it was";
  EXPECT_EQ(threads->put_Threads(100000), S_OK);
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, BandPool::kMaxThreads);
  EXPECT_EQ(threads->put_Threads(0), S_OK);
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, UsableCores());
  EXPECT_EQ(threads->put_Threads(1), S_OK);
  EXPECT_EQ(threads->get_Threads(&count), S_OK);
  EXPECT_EQ(count, 1);
  // The extension is an interface of the same object.
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(a.put())), S_OK);
  ASSERT_EQ(threads->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.put())), S_OK);
  EXPECT_EQ(a.get(), b.get());
}

// A band that throws stops no other band; the exception reaches the caller
// once all are done, and the pool takes the next job.
TEST(ThreadsBands, PoolRunsEveryBandOnceAndPassesOnAFailure) {
  BandPool pool(4);
  for (int64_t rows : {1, 2, 3, 15, 16, 17, 1000}) {
    std::vector<int> seen(size_t(rows), 0);
    ForEachBand(&pool, rows, [&](int64_t first, int64_t last) {
      for (int64_t r = first; r < last; ++r) ++seen[size_t(r)];
    });
    EXPECT_EQ(seen, std::vector<int>(size_t(rows), 1)) << rows << " rows";
  }
  std::vector<int> seen(64, 0);
  EXPECT_THROW(ForEachBand(&pool, 64,
                           [&](int64_t first, int64_t last) {
                             for (int64_t r = first; r < last; ++r) ++seen[size_t(r)];
                             if (first == 0) throw std::bad_alloc();
                           }),
               std::bad_alloc);
  EXPECT_EQ(seen, std::vector<int>(64, 1));
  int inner = 0;
  ForEachBand(&pool, 8, [&](int64_t first, int64_t) {
    if (first == 0) ForEachBand(&pool, 5, [&](int64_t f, int64_t l) { inner += int(l - f) * (f == 0 ? 1 : 100); });
  });
  EXPECT_EQ(inner, 5) << "a band's own split runs at once, as one band";
}

struct Size {
  int32_t width, height;
};

TEST(ThreadsBands, EveryOperationGivesTheOneThreadBytesOnEveryThreadCount) {
  const std::vector<const automation::Member*> operations = Operations();
  ASSERT_GE(operations.size(), 44u);
  // Fewer rows than threads, one or two columns, odd widths past a vector's
  // lanes, and a picture that 8 threads cut into 32 uneven bands.
  const Size sizes[] = {{1, 9}, {2, 2}, {2, 19}, {23, 2}, {3, 7}, {37, 5}, {17, 33}, {61, 47}};
  const double shares[] = {0.7, 0.35};
  ComPtr<IFontDisp> font = StressFont();
  std::vector<ComPtr<IVideoTransform>> objects;
  for (LONG threads : {1, 2, 3, 8}) {
    objects.push_back(NewTransform());
    Impl(objects.back().get()).SetTickSource(&FixedTick);
    ASSERT_EQ(ThreadsOf(objects.back().get())->put_Threads(threads), S_OK);
  }
  int compared = 0;
  for (const automation::Member* m : operations)
    for (const Size& size : sizes)
      for (bool useMask : {false, true})
        for (double share : shares) {
          const uint32_t seed = uint32_t(size.width * 131 + size.height * 7 + (useMask ? 1 : 0));
          const Picture subject = RandomPictureWithMask(size.width, size.height, seed, useMask ? 0.3 : 0);
          Picture want;
          HRESULT wantStatus = S_OK;
          for (size_t i = 0; i < objects.size(); ++i) {
            IVideoTransform* object = objects[i].get();
            ArrayPtr array = MakeImageArray(subject);
            SAFEARRAY* raw = array.get();
            ASSERT_EQ(object->SetSafeArray(&raw), size.width >= 2 ? S_OK : S_FALSE);
            object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
            const HRESULT hr = CallOperation(object, *m, font.get(), share);
            const Picture got = size.width >= 2 ? Fetch(object) : subject;
            if (i == 0) {
              want = got;
              wantStatus = hr;
              continue;
            }
            const std::string where = std::string(m->name) + " " + std::to_string(size.width) + "x" +
                                      std::to_string(size.height) + (useMask ? " with the mask" : "") +
                                      " at share " + std::to_string(share) + ", object " + std::to_string(i);
            EXPECT_EQ(hr, wantStatus) << where;
            EXPECT_EQ(FirstDifference(got, want), "") << where;
            ++compared;
          }
        }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace vorlane::test
