// stream: raw frames from standard input to standard output, worked on by J
// objects on J threads.
//
// The frames live in a fixed pool of 2 x J buffers made once for the run.
// One reader thread fills a free buffer with the next whole frame and queues
// it; a free worker (the one idle for the shortest time) takes the next frame
// from that one queue, copies it into its own picture with the rows reversed
// (raw rows run top-down, the object's bottom-up), calls the operations and
// copies the result back into the buffer.  The writer (the main thread) writes the
// frames in their input order and hands each buffer back to the pool, so a
// slow frame holds up only the writing, never the other workers, and at most
// 2 x J frames are in flight.  The I/O threads do nothing but whole-frame
// read() and write() calls.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "progress.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

// Frame buffers per job: one being worked on and one waiting on either side.
constexpr size_t kBuffersPerJob = 2;

// One frame of the run, in a buffer of the pool.
struct Frame {
  int64_t index = 0;
  uint8_t* raw = nullptr;
  std::string error;  // set when the worker failed on this frame
  int status = 0;     // the failure's exit status
};

// The buffers not in use, handed out last in, first out: the one just written
// out is the most likely to be still in the cache.
class Spares {
 public:
  void Push(uint8_t* buffer) {
    std::lock_guard lock(mutex_);
    spare_.push_back(buffer);
    changed_.notify_one();
  }
  uint8_t* Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !spare_.empty(); });
    uint8_t* buffer = spare_.back();
    spare_.pop_back();
    return buffer;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t*> spare_;
};

// Frames for the workers, in input order.  A frame that arrives while
// workers wait goes to the one that became idle last, whose picture is the
// most likely to be still in the cache; with a light operation a few workers
// then do all the work instead of every worker taking turns with a cold one.
class WorkQueue {
 public:
  // One per worker: where a frame handed to it directly waits.
  struct Seat {
    std::condition_variable woken;
    std::optional<Frame> frame;
  };

  void Push(Frame frame) {
    std::lock_guard lock(mutex_);
    if (idle_.empty()) {
      queue_.push_back(std::move(frame));
      return;
    }
    Seat* seat = idle_.back();
    idle_.pop_back();
    seat->frame = std::move(frame);
    seat->woken.notify_one();
  }
  // The next frame for `seat`'s worker; nothing once the input has ended.
  std::optional<Frame> Pop(Seat& seat) {
    std::unique_lock lock(mutex_);
    if (!queue_.empty()) {
      Frame frame = std::move(queue_.front());
      queue_.pop_front();
      return frame;
    }
    if (closed_) return std::nullopt;
    idle_.push_back(&seat);
    seat.woken.wait(lock, [&] { return seat.frame.has_value() || closed_; });
    std::optional<Frame> frame = std::move(seat.frame);
    seat.frame.reset();
    return frame;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (Seat* seat : idle_) seat->woken.notify_one();
  }

 private:
  std::mutex mutex_;
  std::deque<Frame> queue_;
  std::vector<Seat*> idle_;  // the last one became idle last
  bool closed_ = false;
};

// Finished frames, handed out in their input order.  The reader says how many
// frames there are once the input ends.
class Reorder {
 public:
  void Put(Frame frame) {
    std::lock_guard lock(mutex_);
    done_.emplace(frame.index, std::move(frame));
    changed_.notify_one();
  }
  void End(int64_t count) {
    std::lock_guard lock(mutex_);
    count_ = count;
    changed_.notify_one();
  }
  // Blocks until frame `index` is done; nothing when the input ended before it.
  std::optional<Frame> Take(int64_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_.count(index) != 0 || (count_ >= 0 && index >= count_); });
    auto it = done_.find(index);
    if (it == done_.end()) return std::nullopt;
    Frame frame = std::move(it->second);
    done_.erase(it);
    return frame;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int64_t, Frame> done_;
  int64_t count_ = -1;
};

// Reads exactly `size` bytes; returns how many arrived before the end.
size_t ReadFully(uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(STDIN_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Failure(std::string("cannot read standard input: ") + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void WriteFully(const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failure(std::string("cannot write standard output: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

// Pipes carry 64 KiB by default, a few rows of a frame; a pipe on either side
// is enlarged up to the kernel's limit (fs.pipe-max-size) so that each read()
// and write() moves a megabyte or more.  Anything else, or a kernel that
// refuses, is left as it is.
void EnlargePipe(int fd) {
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISFIFO(about.st_mode)) return;
  long limit = 1 << 20;
  std::ifstream("/proc/sys/fs/pipe-max-size") >> limit;
  // An unprivileged user past the per-user allowance gets EPERM: try smaller.
  for (long size = limit; size >= (1 << 20); size /= 2)
    if (fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<long>(size, 1L << 30))) >= 0) return;
}

struct Shared {
  const CommandLine& line;
  const Job& job;
  int32_t width, height;
  std::vector<uint8_t> mask;  // the --mask plane in raw (top-down) order, or empty
};

void Work(const Shared& shared, WorkQueue& work, Reorder& done) {
  std::optional<Transform> transform;
  Image image;
  std::string setupError;
  int setupStatus = 0;
  try {
    transform.emplace(shared.job.resources);
    image = Image(shared.width, shared.height);
    transform->SetUseMask(shared.line.useMask);
    transform->Bind(image);
  } catch (const CliError& e) {
    setupError = e.what();
    setupStatus = e.kind;
  } catch (const std::bad_alloc&) {
    setupError = "out of memory";
    setupStatus = CliError::kFailure;
  }
  WorkQueue::Seat seat;
  while (std::optional<Frame> frame = work.Pop(seat)) {
    if (setupError.empty()) {
      try {
        uint8_t* raw = frame->raw;
        if (!shared.mask.empty())
          for (size_t i = 0; i < shared.mask.size(); ++i) raw[i * 4 + 3] = shared.mask[i];
        FrameFromRaw(raw, image);
        const int64_t frames = shared.line.frames;
        const double progress =
            frames <= 1 ? 1.0 : static_cast<double>(frame->index) / static_cast<double>(frames - 1);
        transform->CallAll(shared.job.calls, progress);
        FrameToRaw(image, raw);
      } catch (const CliError& e) {
        frame->error = "frame " + std::to_string(frame->index + 1) + ": " + e.what();
        frame->status = e.kind;
      } catch (const std::bad_alloc&) {
        frame->error = "frame " + std::to_string(frame->index + 1) + ": out of memory";
        frame->status = CliError::kFailure;
      }
    } else {
      frame->error = setupError;
      frame->status = setupStatus;
    }
    done.Put(std::move(*frame));
  }
}

// The number of cores this process may run on, as ffmpeg's automatic threads.
int64_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? online : 1;
}

}  // namespace

int Stream(const CommandLine& line) {
  if (line.size.empty()) UsageError("stream needs --size WxH");
  // Raw frames neither come from nor go to a terminal (see vorlane stream --help).
  if (isatty(STDIN_FILENO)) UsageError("stream reads raw frames from standard input; pipe them in, e.g. from ffmpeg");
  if (isatty(STDOUT_FILENO)) UsageError("stream writes raw frames to standard output; pipe them on, e.g. into ffmpeg");
  int32_t width = 0, height = 0;
  ParseSize(line.size, width, height);
  const size_t frameBytes = static_cast<size_t>(width) * height * 4;

  Job job;
  {
    Transform probe(job.resources);
    PrepareJob(line, line.positional, line.frames > 0, probe, job);
  }
  Shared shared{line, job, width, height, {}};
  if (!line.mask.empty()) {
    Image mask(width, height);
    ReadMask(line.mask, mask);
    shared.mask.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        shared.mask[static_cast<size_t>(y) * width + x] = mask.DisplayedRow(y)[x * 4 + 3];
  }

  // A reader that has gone away is reported as a failed write, not by the
  // signal that would end the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  EnlargePipe(STDIN_FILENO);
  EnlargePipe(STDOUT_FILENO);

  const size_t jobs = static_cast<size_t>(line.jobs > 0 ? line.jobs : UsableCores());
  // Left uninitialised: a buffer's pages are first touched by the read that
  // fills it, and buffers the run never needs cost nothing.
  std::vector<std::unique_ptr<uint8_t[]>> pool(kBuffersPerJob * jobs);
  Spares spare;
  for (std::unique_ptr<uint8_t[]>& buffer : pool) {
    buffer.reset(new uint8_t[frameBytes]);
    spare.Push(buffer.get());
  }
  WorkQueue work;
  Reorder done;
  std::vector<std::thread> workers;
  for (size_t k = 0; k < jobs; ++k)
    workers.emplace_back(Work, std::cref(shared), std::ref(work), std::ref(done));

  // The reader: whole frames into free buffers; a short frame stops the run
  // and is reported once the frames before it are written.
  std::string readError;
  std::thread reader([&] {
    int64_t i = 0;
    try {
      for (; line.frames < 0 || i < line.frames; ++i) {
        uint8_t* buffer = spare.Pop();
        const size_t got = ReadFully(buffer, frameBytes);
        if (got == 0) break;
        if (got < frameBytes) {
          readError = "frame " + std::to_string(i + 1) + " is short: " + std::to_string(got) +
                      " of " + std::to_string(frameBytes) + " bytes (" + line.size + " BGRA)";
          break;
        }
        work.Push(Frame{i, buffer, {}, 0});
      }
    } catch (const CliError& e) {
      readError = e.what();
    }
    done.End(i);
    work.Close();
  });

  Progress progress(line.frames);
  std::string error;
  int status = 0;
  int64_t written = 0;
  for (;; ++written) {
    std::optional<Frame> frame = done.Take(written);
    if (!frame) break;
    if (!frame->error.empty()) {
      error = frame->error;
      status = frame->status;
      break;
    }
    try {
      WriteFully(frame->raw, frameBytes);
    } catch (const CliError& e) {
      error = e.what();
      status = e.kind;
      break;
    }
    spare.Push(frame->raw);
    progress.Update(written + 1);
  }
  if (!error.empty()) {
    // Stop everything; the reader may still wait on standard input.
    progress.Finish();
    std::fprintf(stderr, "vorlane: %s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(status);
  }
  reader.join();
  for (std::thread& w : workers) w.join();
  progress.Finish();
  if (!readError.empty()) Failure(readError);
  if (line.frames > 0 && written < line.frames)
    std::fprintf(stderr, "vorlane: warning: the input ended after %lld of %lld frames\n",
                 static_cast<long long>(written), static_cast<long long>(line.frames));
  return 0;
}

}  // namespace vorlane::cli
