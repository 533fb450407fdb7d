// Objects made, used (every operation, text and the font object included)
// and released a thousand times leave nothing behind: no C++ allocation of
// theirs outlives them, the heap in use and the resident memory stay flat,
// and under the address sanitizer its leak report at exit is empty
// (tests/lsan.supp names only the process-wide caches of fontconfig and
// cairo).
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string>

#include "every_operation.h"
// The program's operator new, which counts the blocks not yet deleted (the
// component's own allocations are C++ ones; the text and drawing libraries
// allocate with malloc, and keep caches of it).
#include "failing_allocations.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own allocator, which keeps freed memory a while.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;

// Every block of the C library's allocator not yet freed, whoever asked for
// it (the program, the component, the text and drawing libraries): the C
// library lets a program replace these functions, and here they count and
// hand on.  The allocator's own figures cannot tell a block kept from a
// freed one waiting in its caches.
namespace vorlane::test {
std::atomic<long> liveMallocBlocks{0};
}  // namespace vorlane::test
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
void* CountedBlock(void* p) {
  if (p != nullptr) ++vorlane::test::liveMallocBlocks;
  return p;
}
void* malloc(size_t size) { return CountedBlock(__libc_malloc(size)); }
void* calloc(size_t n, size_t size) { return CountedBlock(__libc_calloc(n, size)); }
void* memalign(size_t alignment, size_t size) { return CountedBlock(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size) { return memalign(4096, size); }
void* pvalloc(size_t size) { return memalign(4096, (size + 4095) & ~size_t{4095}); }
void* realloc(void* p, size_t size) {
  if (p == nullptr) return malloc(size);
  if (size == 0) {
    free(p);
    return nullptr;
  }
  return __libc_realloc(p, size);  // the same block, moved or not
}
void free(void* p) {
  if (p != nullptr) --vorlane::test::liveMallocBlocks;
  __libc_free(p);
}
}
#endif

namespace vorlane::test {
namespace {

long MallocBlocks() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return 0;
#else
  return liveMallocBlocks.load();
#endif
}

// Resident bytes, after the allocator has handed back what it can.
long Resident() {
  malloc_trim(0);
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096;
}

// One object's life: made through the class object, given a picture, every
// operation with and without the mask, the picture taken back, released; a
// font object of its own made, asked for its handle and record, cloned, and
// the clone drawing the text.
void OneLife(const std::vector<const automation::Member*>& operations, const Picture& subject) {
  ComPtr<IVideoTransform> object = NewTransform();
  ComPtr<IFontDisp> font = StressFont();
  ComPtr<IFont> face, clone;
  ComPtr<IFontDisp> cloneDisp;
  ASSERT_EQ(font->QueryInterface(IID_IFont, reinterpret_cast<void**>(face.put())), S_OK);
  HFONT handle = nullptr;
  LOGFONTA record{};
  ASSERT_EQ(face->get_hFont(&handle), S_OK);
  ASSERT_EQ(GetObjectA(handle, sizeof record, &record), static_cast<int>(sizeof record));
  ASSERT_EQ(face->Clone(clone.put()), S_OK);
  ASSERT_EQ(clone->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(cloneDisp.put())), S_OK);
  for (bool useMask : {false, true}) {
    object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
    for (const automation::Member* m : operations) {
      Load(object.get(), subject);
      IFontDisp* which = m->name == "DrawTextA" ? cloneDisp.get() : font.get();
      ASSERT_EQ(CallOperation(object.get(), *m, which), S_OK) << m->name;
    }
  }
  SAFEARRAY* out = nullptr;
  ASSERT_EQ(object->GetSafeArray(&out), S_OK);
  SafeArrayDestroy(out);
}

TEST(Leaks, AThousandObjectsUsedAndReleasedLeaveNothingBehind) {
  const std::vector<const automation::Member*> operations = Operations();
  const Picture subject = RandomPictureWithMask(33, 21, 5, 0.3);
  // The first lives fill the libraries' caches (fonts, glyphs, shaped runs,
  // pixman's and cairo's pools), which level off within a few hundred.
  for (int i = 0; i < 300; ++i) OneLife(operations, subject);
  // A thousand more in five runs of 200.  What an object leaves behind shows
  // in every run; a library's cache that is rebuilt or dropped now and then
  // (some 170 to 1500 blocks at once, up in one run and down in another)
  // shows in one or two: the middle run of the five tells.  The caches
  // sometimes swing in three runs of five, so a round whose middle run grew
  // is tried again, at most three rounds; a block left behind by every
  // object grows the middle run of every round.
  constexpr long kLives = 1000, kRuns = 5, kRounds = 3;
  std::string runs;
  runs.reserve(1024);  // before the count starts: the figures go into it
  std::vector<long> perRun;
  perRun.reserve(kRuns);
  long middle = 0, blocks = 0, resident = 0;
  for (long round = 0; round < kRounds; ++round) {
    perRun.clear();
    const long blocksBefore = liveBlocks.load(), residentBefore = Resident();
    for (long run = 0; run < kRuns; ++run) {
      const long mallocBefore = MallocBlocks();
      for (long i = 0; i < kLives / kRuns; ++i) OneLife(operations, subject);
      perRun.push_back(MallocBlocks() - mallocBefore);
      runs += (run ? ", " : round ? "; " : "") + std::to_string(perRun.back());
    }
    blocks = liveBlocks.load() - blocksBefore;
    resident = Resident() - residentBefore;
    std::nth_element(perRun.begin(), perRun.begin() + kRuns / 2, perRun.end());
    middle = perRun[kRuns / 2];
    // Under a sanitizer the sizes are its allocator's, which keeps freed
    // memory a while: its leak report at exit is the check there (and a
    // skipped test would hide that report).
    if (kSanitized || blocks != 0 || middle < kLives / kRuns / 10) break;
  }
  std::printf("over %ld objects a round: C++ blocks %+ld, C blocks per 200 objects %s, resident %+ld bytes\n", kLives,
              blocks, runs.c_str(), resident);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "every object is gone";
  EXPECT_EQ(blocks, 0) << "C++ allocations outlived their objects";
  if (kSanitized) return;
  // A block left behind by every object would add 200 in each run.
  EXPECT_LT(middle, kLives / kRuns / 10) << runs;
  // The picture buffer alone of one object left behind is 1.9 MB.
  EXPECT_LT(resident, 2 * 1024 * 1024);
}

}  // namespace
}  // namespace vorlane::test
