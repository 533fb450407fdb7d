// Bands of output rows worked on several threads.
//
// An object given more than one thread owns a BandPool: that many threads
// less one, which wait for work, and the calling thread, which takes its share.
// An operation whose output rows are each computed from inputs that no other
// row writes (a copy of the picture, tables, the row itself) splits its rows
// with ForEachBand; each band then computes exactly what the whole loop would
// have computed for its rows, so the bytes are the same for every thread count.
// Operations that run in strict scan order (each pixel reads what an earlier
// pixel wrote) do not split.
//
// Work is handed out a band at a time, several bands per thread, so that a
// band of cheap rows (a turned picture's empty corners) does not leave the
// other threads idle.  A band that throws stops nothing else; the first
// exception is raised again in the calling thread once every band is done.
// A band never splits again: ForEachBand inside a band runs its rows at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace vorlane {

class BandPool {
 public:
  // The most threads an object may be given.
  static constexpr int32_t kMaxThreads = 256;
  // Bands per thread: enough for uneven rows to even out.
  static constexpr int64_t kBandsPerThread = 4;

  // Starts threads - 1 waiting threads; throws std::system_error or
  // std::bad_alloc when they cannot be had.
  explicit BandPool(int32_t threads);
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  int32_t Threads() const { return threads_; }

  // Calls body(context, band) once for every band in [0, bands), on the pool's
  // threads and the calling thread, and returns when all are done.
  void Run(int64_t bands, void (*body)(void* context, int64_t band), void* context);

 private:
  void Work();
  // Takes bands of the current job until none is left; `lock` holds mutex_.
  void TakeBands(std::unique_lock<std::mutex>& lock);

  int32_t threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_, finished_;
  uint64_t generation_ = 0;  // counts jobs; a waiting thread wakes on a new one
  bool stopping_ = false;
  // The current job, under mutex_.
  void (*body_)(void*, int64_t) = nullptr;
  void* context_ = nullptr;
  int64_t bands_ = 0;
  int64_t next_ = 0;
  int64_t done_ = 0;
  std::exception_ptr failure_;
};

// The cores this process may run on (its affinity), at least 1.
int32_t UsableCores();

// True while the calling thread works on a band.
bool InsideBand();

// How many bands ForEachBand makes of `rows` rows of at least `minRows` each.
inline int64_t BandCount(const BandPool* pool, int64_t rows, int64_t minRows = 1) {
  if (rows <= 0) return 0;
  if (minRows < 1) minRows = 1;
  int64_t bands = pool == nullptr || InsideBand() ? 1 : int64_t{pool->Threads()} * BandPool::kBandsPerThread;
  if (bands > rows / minRows) bands = rows / minRows;
  return bands < 1 ? 1 : bands;
}

// Splits rows [0, rows) into contiguous bands and calls body(first, last) for
// each, rows first .. last - 1, on the pool; with no pool (or a pool of one
// thread, or inside a band) body(0, rows) runs at once.  Bands are at least
// `minRows` rows.  A body that takes three arguments gets the band's number
// first, 0 .. BandCount - 1, for working memory set aside per band.
template <class Body>
void ForEachBand(BandPool* pool, int64_t rows, Body&& body, int64_t minRows = 1) {
  const int64_t bands = BandCount(pool, rows, minRows);
  if (bands == 0) return;
  using Plain = std::remove_reference_t<Body>;
  struct Job {
    Plain* body;
    int64_t rows, bands;
    void Call(int64_t band) const {
      // Band b covers rows [b * rows / bands, (b + 1) * rows / bands).
      const int64_t first = band * rows / bands, last = (band + 1) * rows / bands;
      if constexpr (std::is_invocable_v<Plain&, int64_t, int64_t, int64_t>) (*body)(band, first, last);
      else (*body)(first, last);
    }
  } job{&body, rows, bands};
  if (bands == 1) {
    job.Call(0);
    return;
  }
  pool->Run(
      bands, [](void* context, int64_t band) { static_cast<Job*>(context)->Call(band); }, &job);
}

}  // namespace vorlane
