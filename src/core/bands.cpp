#include "core/bands.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace vorlane {

namespace {

// Set while a thread runs a band, so that a band's own ForEachBand does not
// hand work to a pool whose threads are all busy with the outer bands.
thread_local bool insideBand = false;

class BandScope {
 public:
  BandScope() { insideBand = true; }
  ~BandScope() { insideBand = false; }
  BandScope(const BandScope&) = delete;
  BandScope& operator=(const BandScope&) = delete;
};

}  // namespace

bool InsideBand() { return insideBand; }

int32_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count >= 1) return count < BandPool::kMaxThreads ? count : BandPool::kMaxThreads;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  if (hardware == 0) return 1;
  return hardware < unsigned(BandPool::kMaxThreads) ? int32_t(hardware) : BandPool::kMaxThreads;
}

BandPool::BandPool(int32_t threads) : threads_(threads < 1 ? 1 : (threads > kMaxThreads ? kMaxThreads : threads)) {
  workers_.reserve(size_t(threads_ - 1));
  // The pool's threads start with every signal blocked (a new thread takes
  // its creator's mask), so that the host's signals reach the host's own
  // threads: a handler that relies on the host blocking a signal where it
  // must not run keeps working.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    for (int32_t i = 1; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : workers_) t.join();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BandPool::~BandPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void BandPool::TakeBands(std::unique_lock<std::mutex>& lock) {
  // The band itself runs without the lock.
  while (next_ < bands_) {
    const int64_t band = next_++;
    auto* const body = body_;
    void* const context = context_;
    lock.unlock();
    std::exception_ptr failure;
    {
      BandScope scope;
      try {
        body(context, band);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (++done_ == bands_) finished_.notify_all();
  }
}

void BandPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t seen = generation_;
  for (;;) {
    start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    TakeBands(lock);
  }
}

void BandPool::Run(int64_t bands, void (*body)(void*, int64_t), void* context) {
  if (bands <= 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  body_ = body;
  context_ = context;
  bands_ = bands;
  next_ = 0;
  done_ = 0;
  failure_ = nullptr;
  ++generation_;
  start_.notify_all();
  TakeBands(lock);
  finished_.wait(lock, [&] { return done_ == bands_; });
  std::exception_ptr failure = failure_;
  failure_ = nullptr;
  body_ = nullptr;
  context_ = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vorlane
