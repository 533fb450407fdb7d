// stream: raw frames from standard input to standard output, worked on by J
// objects on J threads.  Frame i goes to worker i mod J and is collected from
// it in turn, so frames leave in the order they came.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

#include "commands.h"
#include "progress.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

// Frames a worker may hold waiting on either side.
constexpr size_t kQueueDepth = 2;

struct Frame {
  int64_t index = 0;
  std::vector<uint8_t> raw;
  std::string error;  // set when the worker failed on this frame
  int status = 0;     // the failure's exit status
};

// A bounded first-in, first-out queue between two threads.
class Channel {
 public:
  bool Push(Frame frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || queue_.size() < kQueueDepth; });
    if (closed_) return false;
    queue_.push_back(std::move(frame));
    changed_.notify_all();
    return true;
  }
  // Blocks until a frame arrives; nothing once the channel is closed and empty.
  std::optional<Frame> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    Frame frame = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return frame;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  bool closed_ = false;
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

struct Shared {
  const CommandLine& line;
  const Job& job;
  int32_t width, height;
  std::vector<uint8_t> mask;  // the --mask plane in raw (top-down) order, or empty
};

void Work(const Shared& shared, Channel& in, Channel& out) {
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
  }
  while (std::optional<Frame> frame = in.Pop()) {
    if (setupError.empty()) {
      try {
        if (!shared.mask.empty())
          for (size_t i = 0; i < shared.mask.size(); ++i) frame->raw[i * 4 + 3] = shared.mask[i];
        FrameFromRaw(frame->raw.data(), image);
        const int64_t frames = shared.line.frames;
        const double progress =
            frames <= 1 ? 1.0 : static_cast<double>(frame->index) / static_cast<double>(frames - 1);
        transform->CallAll(shared.job.calls, progress);
        FrameToRaw(image, frame->raw.data());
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
    if (!out.Push(std::move(*frame))) break;
  }
  out.Close();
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

  const size_t jobs = static_cast<size_t>(line.jobs);
  std::vector<Channel> inputs(jobs), outputs(jobs);
  std::vector<std::thread> workers;
  for (size_t k = 0; k < jobs; ++k)
    workers.emplace_back(Work, std::cref(shared), std::ref(inputs[k]), std::ref(outputs[k]));

  // The reader: whole frames go to the workers in turn; a short frame stops
  // the run and is reported once the frames before it are written.
  std::string readError;
  std::thread reader([&] {
    try {
      for (int64_t i = 0; line.frames < 0 || i < line.frames; ++i) {
        Frame frame;
        frame.index = i;
        frame.raw.resize(frameBytes);
        const size_t got = ReadFully(frame.raw.data(), frameBytes);
        if (got == 0) break;
        if (got < frameBytes) {
          readError = "frame " + std::to_string(i + 1) + " is short: " + std::to_string(got) +
                      " of " + std::to_string(frameBytes) + " bytes (" + line.size + " BGRA)";
          break;
        }
        if (!inputs[static_cast<size_t>(i) % jobs].Push(std::move(frame))) break;
      }
    } catch (const CliError& e) {
      readError = e.what();
    }
    for (Channel& c : inputs) c.Close();
  });

  Progress progress(line.frames);
  std::string error;
  int status = 0;
  int64_t written = 0;
  for (int64_t i = 0;; ++i) {
    std::optional<Frame> frame = outputs[static_cast<size_t>(i) % jobs].Pop();
    if (!frame) break;
    if (!frame->error.empty()) {
      error = frame->error;
      status = frame->status;
      break;
    }
    try {
      WriteFully(frame->raw.data(), frame->raw.size());
    } catch (const CliError& e) {
      error = e.what();
      status = e.kind;
      break;
    }
    progress.Update(++written);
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
