// Operations split into bands of rows on several threads: for every operation
// the bytes (and the status) are those of one thread, at 2, 3 and 8 threads,
// on pictures with fewer rows than threads, with one or two columns, and with
// the mask.  Built and run under the thread sanitizer by
// scripts/test-sanitized thread.
#include <cstring>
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

ComPtr<IVideoTransformFrames> FramesOf(IVideoTransform* object) {
  ComPtr<IVideoTransformFrames> frames;
  EXPECT_EQ(object->QueryInterface(IID_IVideoTransformFrames, reinterpret_cast<void**>(frames.put())), S_OK);
  return frames;
}

// A frame as a host holds it: rows top-down, `alpha` in the fourth byte.
std::vector<uint8_t> HostFrame(const Picture& picture, const std::vector<uint8_t>& alpha) {
  const size_t rowBytes = size_t(picture.width) * 4;
  std::vector<uint8_t> frame(picture.bytes.size());
  for (int32_t y = 0; y < picture.height; ++y) {
    std::memcpy(frame.data() + size_t(y) * rowBytes, picture.At(0, picture.height - 1 - y), rowBytes);
    for (int32_t x = 0; x < picture.width; ++x) frame[size_t(y) * rowBytes + size_t(x) * 4 + 3] = alpha[size_t(y) * size_t(picture.width) + size_t(x)];
  }
  return frame;
}

// Every operation on a host's top-down frame bound where it lies, filled
// from a separate input frame, and on a bottom-up frame bound in place: the
// colours of the picture's result, in the frame's row order, with the host's
// alpha untouched.  The alpha goes in as the MaskByte with the mask on and is
// ignored without it (the picture's result then comes from MaskBytes 0).
TEST(ThreadsBands, BoundFramesGiveThePictureResultsWithTheHostsAlpha) {
  const std::vector<const automation::Member*> operations = Operations();
  const Size sizes[] = {{2, 3}, {19, 2}, {37, 29}};
  ComPtr<IFontDisp> font = StressFont();
  ComPtr<IVideoTransform> reference = NewTransform();
  Impl(reference.get()).SetTickSource(&FixedTick);
  std::vector<ComPtr<IVideoTransform>> objects;
  for (LONG threads : {1, 3}) {
    objects.push_back(NewTransform());
    Impl(objects.back().get()).SetTickSource(&FixedTick);
    ASSERT_EQ(ThreadsOf(objects.back().get())->put_Threads(threads), S_OK);
  }
  for (const automation::Member* m : operations)
    for (const Size& size : sizes)
      for (bool useMask : {false, true}) {
        const Picture colours = RandomPictureWithMask(size.width, size.height, uint32_t(size.width * 7 + size.height), 0);
        const Picture masks = RandomPictureWithMask(size.width, size.height, uint32_t(size.height * 5 + 1), 0.4);
        std::vector<uint8_t> alpha(size_t(size.width) * size_t(size.height));
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = useMask ? masks.bytes[4 * i + 3] : uint8_t(i * 37 + 11);
        // The picture's result, from MaskBytes that are the alpha with the mask on, 0 without.
        Picture input = colours;
        for (int32_t y = 0; y < size.height; ++y)
          for (int32_t x = 0; x < size.width; ++x)
            input.At(x, y)[3] = useMask ? alpha[size_t(size.height - 1 - y) * size_t(size.width) + size_t(x)] : 0;
        Load(reference.get(), input);
        reference->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
        const HRESULT wantStatus = CallOperation(reference.get(), *m, font.get());
        const std::vector<uint8_t> want = HostFrame(Fetch(reference.get()), alpha);
        const std::vector<uint8_t> in = HostFrame(input, alpha);
        for (size_t i = 0; i < objects.size(); ++i) {
          IVideoTransform* object = objects[i].get();
          const std::string where = std::string(m->name) + " " + std::to_string(size.width) + "x" +
                                    std::to_string(size.height) + (useMask ? " with the mask" : "") + ", object " +
                                    std::to_string(i);
          std::vector<uint8_t> out(in.size(), 0xA5);
          const LONG step = size.width * 4;
          ASSERT_EQ(FramesOf(object)->BindFrame(in.data() + in.size() - size_t(step), out.data() + in.size() - size_t(step), size.width, size.height, -step), S_OK);
          object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
          EXPECT_EQ(CallOperation(object, *m, font.get()), wantStatus) << where;
          EXPECT_TRUE(out == want) << where << ", top-down";
          // GetSafeArray gives the picture in its own order.
          Picture fetched = Fetch(object);
          EXPECT_EQ(fetched.bytes.size(), out.size());
          // Bottom-up, in place: the host frame read from its last row.
          std::vector<uint8_t> bottomUp(in.size());
          for (int32_t y = 0; y < size.height; ++y)
            std::memcpy(bottomUp.data() + size_t(y) * size_t(step), in.data() + size_t(size.height - 1 - y) * size_t(step), size_t(step));
          ASSERT_EQ(FramesOf(object)->BindFrame(nullptr, bottomUp.data(), size.width, size.height, step), S_OK);
          EXPECT_EQ(CallOperation(object, *m, font.get()), wantStatus) << where;
          bool same = true;
          for (int32_t y = 0; y < size.height; ++y)
            same = same && std::memcmp(bottomUp.data() + size_t(y) * size_t(step), want.data() + size_t(size.height - 1 - y) * size_t(step), size_t(step)) == 0;
          EXPECT_TRUE(same) << where << ", bottom-up";
        }
      }
  // A frame bound with a source gets the source's pixels when its binding
  // ends, or when the picture is taken, with no operation run.
  ComPtr<IVideoTransformFrames> frames = FramesOf(objects[0].get());
  const Picture source = RandomPicture(9, 6, 77);
  for (bool fetch : {false, true}) {
    std::vector<uint8_t> target(source.bytes.size(), 0);
    ASSERT_EQ(frames->BindFrame(source.bytes.data(), target.data(), 9, 6, 36), S_OK);
    if (fetch) {
      EXPECT_PICTURE_EQ(Fetch(objects[0].get()), source);
    }
    EXPECT_EQ(frames->BindFrame(nullptr, nullptr, 0, 0, 0), S_FALSE);
    EXPECT_TRUE(target == source.bytes) << (fetch ? "taken" : "let go");
  }
  // Refused bindings leave no picture.
  std::vector<uint8_t> frame(64 * 4);
  EXPECT_EQ(frames->BindFrame(nullptr, nullptr, 8, 8, 32), S_FALSE);
  EXPECT_EQ(frames->BindFrame(nullptr, frame.data(), 8, 8, 36), S_FALSE);
  EXPECT_EQ(frames->BindFrame(nullptr, frame.data(), 1, 8, 4), S_FALSE);
  EXPECT_EQ(frames->BindFrame(nullptr, frame.data(), 65536, 65536, 262144), S_FALSE);
  EXPECT_EQ(objects[0]->AdjustInvert(1), S_FALSE);
}

TEST(ThreadsBands, EveryOperationGivesTheOneThreadBytesOnEveryThreadCount) {
  const std::vector<const automation::Member*> operations = Operations();
  ASSERT_GE(operations.size(), 44u);
  // Fewer rows than threads, one or two columns, odd widths past a vector's
  // lanes, and a picture that 8 threads cut into 32 uneven bands.
  const Size sizes[] = {{1, 9}, {2, 2}, {2, 19}, {23, 2}, {3, 7}, {37, 5}, {17, 33}, {61, 47}};
  const double shares[] = {0.7, 0.35, 0.12};
  ComPtr<IFontDisp> font = StressFont();
  std::vector<ComPtr<IVideoTransform>> objects;
  for (LONG threads : {1, 2, 3, 8}) {
    objects.push_back(NewTransform());
    Impl(objects.back().get()).SetTickSource(&FixedTick);
    ASSERT_EQ(ThreadsOf(objects.back().get())->put_Threads(threads), S_OK);
  }
  int compared = 0;
  // Every code of a `Type` (each transition, border, credit roll and
  // mirror) on the last, largest size; the first code on every size.
  for (const automation::Member* m : operations)
    for (const Size& size : sizes)
      for (size_t code = 0; code < (&size == &sizes[std::size(sizes) - 1] ? CodeCount(*m) : 1); ++code)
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
              const HRESULT hr = CallOperation(object, *m, font.get(), share, code);
              const Picture got = size.width >= 2 ? Fetch(object) : subject;
              if (i == 0) {
                want = got;
                wantStatus = hr;
                continue;
              }
              const std::string where = std::string(m->name) + " " + std::to_string(size.width) + "x" +
                                        std::to_string(size.height) + (useMask ? " with the mask" : "") +
                                        " at share " + std::to_string(share) + ", code " + std::to_string(code) +
                                        ", object " + std::to_string(i);
              EXPECT_EQ(hr, wantStatus) << where;
              EXPECT_EQ(FirstDifference(got, want), "") << where;
              ++compared;
            }
          }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace vorlane::test
