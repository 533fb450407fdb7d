// stream: raw frames from standard input to standard output, worked on by J
// objects on J threads.
//
// The frames live in a fixed pool of 2 x J pictures made once for the run
// (each worker makes two, in parallel).  One reader thread reads the next
// whole frame straight into a free picture with readv(), the raw frame's top
// row into the picture's last memory row and so on (raw rows run top-down,
// the object's bottom-up), so a frame is never copied in memory, and queues
// it; a free worker (the one idle for the shortest time) takes the next frame
// from that one queue, binds its object to the picture and calls the
// operations in place.  The writer (the main thread) writes the frames in
// their input order with writev(), rows turned back the same way, and hands
// each picture back to the pool, so a slow frame holds up only the writing,
// never the other workers, and at most 2 x J frames are in flight.  The I/O
// threads do nothing but whole-frame reads and writes.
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
#include <sys/uio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands.h"
#include "progress.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

// Pictures per job: one being worked on and one waiting on either side.
constexpr size_t kPicturesPerJob = 2;

// One frame of the run, in a picture of the pool.
struct Frame {
  int64_t index = 0;
  Image* picture = nullptr;
  std::string error;  // set when the worker failed on this frame
  int status = 0;     // the failure's exit status
};

// The pictures not in use, handed out last in, first out: the one just
// written out is the most likely to be still in the cache.
class Spares {
 public:
  void Push(Image* picture) {
    std::lock_guard lock(mutex_);
    spare_.push_back(picture);
    changed_.notify_one();
  }
  Image* Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !spare_.empty(); });
    Image* picture = spare_.back();
    spare_.pop_back();
    return picture;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Image*> spare_;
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
  // A worker that could not start says so here: its pictures never reach the
  // pool, so the frames it would have made possible never come.
  void Abort(std::string error, int status) {
    std::lock_guard lock(mutex_);
    if (abort_.error.empty()) abort_ = Frame{-1, nullptr, std::move(error), status};
    changed_.notify_one();
  }
  // Blocks until frame `index` is done; nothing when the input ended before
  // it; a frame carrying the error once a worker could not start.
  std::optional<Frame> Take(int64_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return done_.count(index) != 0 || (count_ >= 0 && index >= count_) || !abort_.error.empty();
    });
    if (!abort_.error.empty()) return abort_;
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
  Frame abort_;
};

// Moves one whole frame between `fd` and `picture` with `transfer` (readv or
// writev), raw row y being the picture's displayed row y; returns how many
// bytes were moved before `transfer` returned 0.  An error is thrown as
// `failure` with the system's reason.
size_t TransferFrame(const Image& picture, int fd, ssize_t (*transfer)(int, const iovec*, int),
                     const char* failure) {
  constexpr int32_t kRowsPerCall = 1024;  // IOV_MAX on Linux
  const size_t rowBytes = static_cast<size_t>(picture.width()) * 4;
  iovec rows[kRowsPerCall];
  size_t moved = 0;
  for (int32_t y = 0; y < picture.height();) {
    const size_t skip = moved - static_cast<size_t>(y) * rowBytes;  // of row y, already moved
    int count = 0;
    for (int32_t r = y; r < picture.height() && count < kRowsPerCall; ++r, ++count) {
      const size_t start = r == y ? skip : 0;
      rows[count] = iovec{picture.DisplayedRow(r) + start, rowBytes - start};
    }
    const ssize_t n = transfer(fd, rows, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Failure(std::string(failure) + ": " + std::strerror(errno));
    if (n == 0) break;
    moved += static_cast<size_t>(n);
    y = static_cast<int32_t>(moved / rowBytes);
  }
  return moved;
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
  const FrameRun& run;
  const Job& job;
  std::vector<uint8_t> mask;  // the --mask plane in the picture's memory order, or empty
};

// One worker: makes its object and its share of the pool, then works on
// frames until the input ends.
void Work(const Shared& shared, Image* pictures, Spares& spare, WorkQueue& work, Reorder& done) {
  std::optional<Transform> transform;
  try {
    transform.emplace(shared.job.resources);
    transform->SetUseMask(shared.run.useMask);
    for (size_t k = 0; k < kPicturesPerJob; ++k) {
      pictures[k] = Image(shared.run.width, shared.run.height);
      spare.Push(&pictures[k]);
    }
  } catch (const CliError& e) {
    done.Abort(e.what(), e.kind);
    return;
  } catch (const std::bad_alloc&) {
    done.Abort("out of memory", CliError::kFailure);
    return;
  }
  // The input's alpha, put back after the operations (which may write the
  // MaskBytes) unless the MaskBytes are wanted.
  std::vector<uint8_t> alpha;
  WorkQueue::Seat seat;
  while (std::optional<Frame> frame = work.Pop(seat)) {
    try {
      Image& picture = *frame->picture;
      uint8_t* bytes = picture.bytes();
      const size_t pixels = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height());
      if (!shared.run.maskAlpha) {
        alpha.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) alpha[i] = bytes[i * 4 + 3];
      }
      for (size_t i = 0; i < shared.mask.size(); ++i) bytes[i * 4 + 3] = shared.mask[i];
      transform->Bind(picture);
      const int64_t frames = shared.run.frames;
      const double progress =
          frames <= 1 ? 1.0 : static_cast<double>(frame->index) / static_cast<double>(frames - 1);
      transform->CallAll(shared.job.calls, progress);
      if (!shared.run.maskAlpha)
        for (size_t i = 0; i < pixels; ++i) bytes[i * 4 + 3] = alpha[i];
    } catch (const CliError& e) {
      frame->error = "frame " + std::to_string(frame->index + 1) + ": " + e.what();
      frame->status = e.kind;
    } catch (const std::bad_alloc&) {
      frame->error = "frame " + std::to_string(frame->index + 1) + ": out of memory";
      frame->status = CliError::kFailure;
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

int64_t RunFrames(const Job& job, const FrameRun& run) {
  const size_t frameBytes = static_cast<size_t>(run.width) * run.height * 4;
  const std::string size = std::to_string(run.width) + "x" + std::to_string(run.height);
  Shared shared{run, job, {}};
  if (!run.mask.empty()) {
    Image mask(run.width, run.height);
    ReadMask(run.mask, mask);
    shared.mask.resize(static_cast<size_t>(run.width) * run.height);
    for (size_t i = 0; i < shared.mask.size(); ++i) shared.mask[i] = mask.bytes()[i * 4 + 3];
  }

  // A reader that has gone away is reported as a failed write, not by the
  // signal that would end the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  EnlargePipe(run.input);
  EnlargePipe(run.output);
  const std::string cannotRead = "cannot read " + run.inputName;
  const std::string cannotWrite = "cannot write " + run.outputName;

  const size_t jobs = static_cast<size_t>(run.jobs > 0 ? run.jobs : UsableCores());
  std::vector<Image> pool(kPicturesPerJob * jobs);  // filled in by the workers
  Spares spare;
  WorkQueue work;
  Reorder done;
  std::vector<std::thread> workers;
  for (size_t k = 0; k < jobs; ++k)
    workers.emplace_back(Work, std::cref(shared), &pool[k * kPicturesPerJob], std::ref(spare), std::ref(work),
                         std::ref(done));

  // The reader: whole frames into free pictures; a short frame stops the run
  // and is reported once the frames before it are written.
  std::string readError;
  std::thread reader([&] {
    int64_t i = 0;
    try {
      for (; run.frames < 0 || i < run.frames; ++i) {
        Image* picture = spare.Pop();
        const size_t got = TransferFrame(*picture, run.input, readv, cannotRead.c_str());
        if (got == 0) break;
        if (got < frameBytes) {
          readError = "frame " + std::to_string(i + 1) + " is short: " + std::to_string(got) + " of " +
                      std::to_string(frameBytes) + " bytes (" + size + " BGRA)";
          break;
        }
        work.Push(Frame{i, picture, {}, 0});
      }
    } catch (const CliError& e) {
      readError = e.what();
    }
    done.End(i);
    work.Close();
  });

  Progress progress(run.frames, run.progress);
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
      if (TransferFrame(*frame->picture, run.output, writev, cannotWrite.c_str()) < frameBytes)
        Failure(cannotWrite + ": it takes no more bytes");
    } catch (const CliError& e) {
      error = e.what();
      status = e.kind;
      break;
    }
    spare.Push(frame->picture);
    progress.Update(written + 1);
  }
  if (!error.empty()) {
    // Stop everything; the reader may still wait on its input.
    progress.Finish();
    if (run.abandon) run.abandon();
    std::fprintf(stderr, "vorlane: %s\n", error.c_str());
    std::fflush(stderr);
    std::_Exit(status);
  }
  reader.join();
  for (std::thread& w : workers) w.join();
  progress.Finish();
  if (!readError.empty()) Failure(readError);
  if (run.frames > 0 && written < run.frames)
    std::fprintf(stderr, "vorlane: warning: %s ended after %lld of %lld frames\n", run.inputName.c_str(),
                 static_cast<long long>(written), static_cast<long long>(run.frames));
  return written;
}

int Stream(const CommandLine& line) {
  if (line.size.empty()) UsageError("stream needs --size WxH");
  // Raw frames neither come from nor go to a terminal (see vorlane stream --help).
  if (isatty(STDIN_FILENO)) UsageError("stream reads raw frames from standard input; pipe them in, e.g. from ffmpeg");
  if (isatty(STDOUT_FILENO)) UsageError("stream writes raw frames to standard output; pipe them on, e.g. into ffmpeg");
  FrameRun run = RunOf(line);
  ParseSize(line.size, run.width, run.height);
  run.frames = line.frames;
  // A file of another size than whole frames is refused before any frame is
  // written: --size is wrong, or the file is cut.
  const size_t frameBytes = static_cast<size_t>(run.width) * run.height * 4;
  struct stat about {};
  if (fstat(STDIN_FILENO, &about) == 0 && S_ISREG(about.st_mode)) {
    const off_t here = lseek(STDIN_FILENO, 0, SEEK_CUR);
    const uint64_t left = static_cast<uint64_t>(about.st_size - std::max<off_t>(here, 0));
    if (left % frameBytes != 0)
      UsageError("standard input holds " + std::to_string(left) + " bytes, not a whole number of " + line.size +
                 " BGRA frames (" + std::to_string(frameBytes) + " bytes each): is --size the video's size?");
  }

  Job job;
  {
    Transform probe(job.resources);
    PrepareJob(line, line.positional, line.frames > 0, probe, job);
  }
  RunFrames(job, run);
  return 0;
}

FrameRun RunOf(const CommandLine& line) {
  FrameRun run;
  run.jobs = line.jobs;
  run.mask = line.mask;
  run.useMask = line.useMask;
  run.maskAlpha = line.maskAlpha;
  run.progress = line.progress;
  return run;
}

}  // namespace vorlane::cli
