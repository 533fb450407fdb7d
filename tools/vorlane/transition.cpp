// transition: from picture or video A to B through a DrawMovObject pattern,
// each frame made by the shared transition renderer (transition.h).
//
// Videos: two ffmpeg processes decode A and B into raw top-down BGRA frames
// on pipes (B at A's frame rate), the frames of A pass until the offset, the
// transition frames are rendered, the rest of B passes, and a third ffmpeg
// encodes the result into a temporary file beside OUT that is renamed into
// place once it is complete.  Every program is run with its argument vector,
// never through a shell.
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "child.h"
#include "commands.h"
#include "progress.h"
#include "testcard.h"
#include "transition_renderer.h"
#include "vorlane/members.h"

namespace vorlane::cli {
namespace {

constexpr double kDefaultDuration = 1.0;
constexpr int32_t kDefaultDivisions = 1;

// "1100-1105, 1200-1207, ...", from the member table.
std::string PatternCodes() {
  std::string text;
  for (const automation::Member& m : automation::kMembers) {
    if (m.name != std::string_view("DrawMovObject")) continue;
    for (const automation::Param& p : m.Params())
      for (const automation::CodeRange& r : p.hint.codes)
        text += (text.empty() ? "" : ", ") + std::to_string(r.first) + "-" + std::to_string(r.last);
  }
  return text;
}

int32_t ParseType(const CommandLine& line) {
  if (line.type.empty()) UsageError("transition needs --type CODE (a DrawMovObject pattern, e.g. 1305)");
  char* end = nullptr;
  errno = 0;
  const long long code = std::strtoll(line.type.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || code < INT32_MIN || code > INT32_MAX ||
      !VorlaneTransitionIsPattern(static_cast<int32_t>(code)))
    UsageError("--type " + line.type + " names no DrawMovObject pattern (" + PatternCodes() + ")");
  return static_cast<int32_t>(code);
}

// Any 32-bit number: the component caps it at a quarter of the picture's
// side, and below 1 gives one cell.
int32_t ParseDivisions(const CommandLine& line) {
  if (line.divisions.empty()) return kDefaultDivisions;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(line.divisions.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX)
    UsageError("--divisions wants a whole number, not '" + line.divisions + "'");
  return static_cast<int32_t>(n);
}

// Seconds: a finite number, not negative.
double ParseSeconds(const std::string& option, const std::string& value) {
  char* end = nullptr;
  const double seconds = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 1e7)
    UsageError(option + " wants seconds (a number, 0 or more), not '" + value + "'");
  return seconds;
}

void CheckSameSize(int64_t aw, int64_t ah, int64_t bw, int64_t bh) {
  if (aw != bw || ah != bh)
    UsageError("A is " + std::to_string(aw) + "x" + std::to_string(ah) + " and B " + std::to_string(bw) + "x" +
               std::to_string(bh) + ": the sizes must match");
  if (aw < 2 || ah < 2) UsageError("the pictures must be at least 2x2 for a pattern");
}

bool IsFramePattern(const std::string& out) { return out.find('%') != std::string::npos; }

// --frames: two pictures, N numbered PNGs.
int TransitionPictures(const CommandLine& line, int32_t type, int32_t divisions) {
  if (!line.duration.empty() || !line.offset.empty())
    UsageError("--duration and --offset are for videos; with --frames A and B are pictures");
  const FramePattern pattern(line.positional[2]);
  OutputFormat(pattern.Name(0));
  const Image a = ReadInput(line.positional[0], line);
  const Image b = ReadInput(line.positional[1], line);
  CheckSameSize(a.width(), a.height(), b.width(), b.height());
  Image frame(a.width(), a.height());
  TransitionRenderer renderer;
  Progress progress(line.frames);
  for (int64_t i = 0; i < line.frames; ++i) {
    renderer.Render(a, b, frame, FrameProgress(i, line.frames), type, divisions);
    OutputFiles files;
    WritePicture(files, pattern.Name(i), frame);
    files.Commit();
    progress.Update(i + 1);
  }
  return 0;
}

// Room for a megabyte of frames in a pipe from a decoder (where the kernel
// allows), so that it runs ahead instead of stopping every 64 KiB.
constexpr int kPipeRoom = 1 << 20;

// Reads up to `size` bytes; fewer only at the end of the input.
size_t ReadFully(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void WriteFully(int fd, const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failure("ffmpeg stopped taking frames");
    done += static_cast<size_t>(n);
  }
}

// What ffprobe says of a video's first video stream.
struct VideoInfo {
  int32_t width = 0, height = 0;
  std::string rate;    // "25/1"
  double fps = 0;      // the same as a number
  double seconds = 0;  // the container's duration
};

VideoInfo Probe(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) Failure("cannot read " + path + ": " + std::strerror(errno));
  bool ok = false;
  std::string error;
  const std::string text =
      RunForOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                    "stream=width,height,r_frame_rate:format=duration", "-of", "default=noprint_wrappers=1", "--",
                    path},
                   ok, &error);
  VideoInfo info;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = entry.substr(0, equals), value = entry.substr(equals + 1);
    if (key == "width") info.width = std::atoi(value.c_str());
    else if (key == "height") info.height = std::atoi(value.c_str());
    else if (key == "duration") info.seconds = std::atof(value.c_str());
    else if (key == "r_frame_rate") {
      info.rate = value;
      const size_t slash = value.find('/');
      const double num = std::atof(value.c_str()), den = slash == std::string::npos ? 1 : std::atof(value.c_str() + slash + 1);
      info.fps = den > 0 ? num / den : 0;
    }
  }
  if (!ok || info.width <= 0 || info.height <= 0 || !(info.fps > 0))
    Failure(path + ": ffprobe finds no video stream in it");
  CheckSize(info.width, info.height, path);
  return info;
}

// Raw BGRA frames of a video's first video stream on a pipe.
class Decoder {
 public:
  // From frame `first` on (counted at the video's own rate), at `rate` when given.
  Decoder(const std::string& path, const std::string& rate, int64_t first)
      : child_(Args(path, rate, first), Child::kOutput), path_(path) {
    fcntl(child_.output(), F_SETPIPE_SZ, kPipeRoom);
  }
  // False at the end of the video.
  bool Next(uint8_t* frame, size_t size) {
    if (ended_) return false;
    const size_t got = ReadFully(child_.output(), frame, size);
    if (got == size) return true;
    ended_ = true;
    if (!child_.Wait()) Failure("ffmpeg could not decode " + path_);
    if (got != 0) Failure(path_ + ": the last frame is short");
    return false;
  }
  // Stops decoding: the frames left are not needed.
  void Stop() {
    if (ended_) return;
    ended_ = true;
    child_.Kill();
    child_.Wait();
  }

 private:
  static std::vector<std::string> Args(const std::string& path, const std::string& rate, int64_t first) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v:0"};
    // Frames are kept by number, before they are converted: exact for any file.
    if (first > 0)
      args.insert(args.end(), {"-vf", "select=gte(n\\," + std::to_string(first) + ")", "-fps_mode", "passthrough"});
    if (!rate.empty()) args.insert(args.end(), {"-r", rate});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "bgra", "pipe:1"});
    return args;
  }
  Child child_;
  std::string path_;
  bool ended_ = false;
};

// Where the frames go: ffmpeg encoding a video into a temporary file, or
// numbered PNGs.
class Sink {
 public:
  // A video's encoder reads the frames of A before the transition and of B
  // after it from the files itself, so that only the transition's frames
  // pass through the tool (and the others keep their colours without a
  // round trip through BGRA); numbered PNGs take every frame from the tool.
  Sink(const std::string& out, const VideoInfo& info, const std::string& pathA, const std::string& pathB,
       int64_t before, int64_t steps)
      : width_(info.width), height_(info.height) {
    if (IsFramePattern(out)) {
      pattern_ = std::make_unique<FramePattern>(out);
      OutputFormat(pattern_->Name(0));
      picture_ = Image(width_, height_);
      return;
    }
    const std::string temp = files_.Reserve(out);
    const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    // A is read no further than its part (trim cuts it exactly; -t only
    // spares decoding what follows).
    char head[32];
    std::snprintf(head, sizeof head, "%.6f", (static_cast<double>(before) + 1) / info.fps);
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-t", head, "-i", pathA, "-f", "rawvideo",
                                     "-pix_fmt", "bgra", "-s", size, "-framerate", info.rate, "-i", "pipe:0",
                                     "-i", pathB};
    std::string graph, parts;
    if (before > 0) {
      graph = "[0:v:0]trim=end_frame=" + std::to_string(before) + ",setpts=PTS-STARTPTS,settb=AVTB[a];";
      parts = "[a]";
    }
    graph += "[1:v]setpts=PTS-STARTPTS,settb=AVTB[t];[2:v:0]fps=" + info.rate +
             ",trim=start_frame=" + std::to_string(steps) + ",setpts=PTS-STARTPTS,settb=AVTB[b];" + parts +
             "[t][b]concat=n=" + std::to_string(before > 0 ? 3 : 2) + ":v=1:a=0,format=yuv420p[v]";
    args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]", "-fps_mode", "cfr", "-r", info.rate, "--",
                             temp});
    encoder_ = std::make_unique<Child>(args, Child::kInput);
  }
  // Whether the frames outside the transition go through Write too.
  bool TakesEveryFrame() const { return pattern_ != nullptr; }
  // A top-down raw frame.
  void Write(const uint8_t* frame) {
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    if (pattern_) {
      for (int32_t y = 0; y < height_; ++y) std::memcpy(picture_.DisplayedRow(y), frame + y * rowBytes, rowBytes);
      OutputFiles files;
      WritePicture(files, pattern_->Name(written_), picture_);
      files.Commit();
    } else {
      WriteFully(encoder_->input(), frame, rowBytes * static_cast<size_t>(height_));
    }
    ++written_;
  }
  void Finish() {
    if (!encoder_) return;
    if (!encoder_->Wait()) Failure("ffmpeg could not encode the video");
    files_.Commit();
  }

 private:
  int32_t width_, height_;
  int64_t written_ = 0;
  std::unique_ptr<FramePattern> pattern_;
  Image picture_;
  OutputFiles files_;  // the temporary file, removed unless committed
  std::unique_ptr<Child> encoder_;
};

using Buffer = std::unique_ptr<uint8_t[]>;

// Frames handed from one thread to the next, at most `limit` waiting; once
// closed, Push drops its frame and Pop returns null when nothing is left.
class FrameQueue {
 public:
  explicit FrameQueue(size_t limit) : limit_(limit) {}
  void Push(Buffer frame) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || frames_.size() < limit_; });
    if (closed_) return;
    frames_.push_back(std::move(frame));
    changed_.notify_all();
  }
  Buffer Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || !frames_.empty(); });
    if (frames_.empty()) return nullptr;
    Buffer frame = std::move(frames_.front());
    frames_.pop_front();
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
  std::deque<Buffer> frames_;
  size_t limit_;
  bool closed_ = false;
};

// The first failure of a thread, reported by the main thread.
class FirstError {
 public:
  void Set(const std::string& message, int status) {
    std::lock_guard lock(mutex_);
    if (message_.empty()) message_ = message, status_ = status;
  }
  void Throw() {
    std::lock_guard lock(mutex_);
    if (!message_.empty()) throw CliError(static_cast<CliError::Kind>(status_), message_);
  }

 private:
  std::mutex mutex_;
  std::string message_;
  int status_ = 0;
};

// Frames waiting between two stages; the pool holds every buffer the run
// uses, so memory stays at kBuffers frames.
constexpr size_t kQueued = 3;
constexpr size_t kBuffers = 4 * kQueued + 3;  // three queues, the pool's turn, and what the main thread holds

// The decoders, the pattern and the encoder work side by side: a thread
// reads each video ahead into frames of the pool, the main thread passes
// the frames of A and B on or renders the transition into a frame of the
// pool, and a thread writes the frames to the sink in order.
int TransitionVideos(const CommandLine& line, int32_t type, int32_t divisions) {
  const std::string &pathA = line.positional[0], &pathB = line.positional[1], &out = line.positional[2];
  // The two probes run side by side: each is a program started and waited for.
  std::future<VideoInfo> probeB = std::async(std::launch::async, Probe, pathB);
  const VideoInfo a = Probe(pathA);
  const VideoInfo b = probeB.get();
  CheckSameSize(a.width, a.height, b.width, b.height);
  const double duration = line.duration.empty() ? kDefaultDuration : ParseSeconds("--duration", line.duration);
  const double offset = line.offset.empty() ? std::max(0.0, a.seconds - duration) : ParseSeconds("--offset", line.offset);
  if (offset >= a.seconds) {
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", a.seconds);
    UsageError("--offset " + (line.offset.empty() ? std::string("(by default)") : line.offset) +
               " is past the end of A (" + length + " s)");
  }
  const int64_t before = std::llround(offset * a.fps);
  const int64_t steps = std::max<int64_t>(1, std::llround(duration * a.fps));
  const int64_t total = before + std::max<int64_t>(steps, std::llround(b.seconds * a.fps));

  const size_t frameBytes = static_cast<size_t>(a.width) * a.height * 4;
  FrameQueue pool(kBuffers), fromA(kQueued), fromB(kQueued), toSink(kQueued);
  for (size_t i = 0; i < kBuffers; ++i) pool.Push(Buffer(new uint8_t[frameBytes]));
  Sink sink(out, a, pathA, pathB, before, steps);
  const bool every = sink.TakesEveryFrame();
  Decoder decodeA(pathA, "", every ? 0 : before);
  Decoder decodeB(pathB, a.rate, 0);
  TransitionRenderer renderer;
  FirstError error;
  Progress progress(total);

  // A reads only the frames it shows; B to its end.
  auto read = [&](Decoder& decoder, FrameQueue& queue, int64_t count) {
    try {
      for (int64_t i = 0; i < count; ++i) {
        Buffer frame = pool.Pop();
        if (!frame || !decoder.Next(frame.get(), frameBytes)) break;
        queue.Push(std::move(frame));
      }
    } catch (const CliError& e) {
      error.Set(e.what(), e.kind);
    }
    queue.Close();
  };
  std::atomic<int64_t> written{0};
  auto write = [&] {
    bool failed = false;
    while (Buffer frame = toSink.Pop()) {
      try {
        if (!failed) sink.Write(frame.get());
        ++written;
      } catch (const CliError& e) {
        error.Set(e.what(), e.kind);
        failed = true;
      }
      pool.Push(std::move(frame));
    }
  };
  std::vector<std::thread> threads;
  // However the run ends, every thread is let go and joined before the
  // decoders and the sink are torn down: with the queues closed, a reader
  // ends after the frame it is reading and the writer after those queued
  // (the programs on the other side keep going until their pipes close).
  struct Joiner {
    std::vector<std::thread>& threads;
    std::array<FrameQueue*, 4> queues;
    ~Joiner() {
      for (FrameQueue* q : queues) q->Close();
      for (std::thread& t : threads)
        if (t.joinable()) t.join();
    }
  } joiner{threads, {&pool, &fromA, &fromB, &toSink}};
  threads.emplace_back(read, std::ref(decodeA), std::ref(fromA), every ? before + steps : steps);
  threads.emplace_back(read, std::ref(decodeB), std::ref(fromB), every ? INT64_MAX : steps);
  threads.emplace_back(write);

  auto give = [&](Buffer frame) {
    toSink.Push(std::move(frame));
    progress.Update(std::min<int64_t>(written, total));
  };
  Buffer lastA, lastB;
  for (int64_t i = 0; every && i < before; ++i) {
    Buffer frame = fromA.Pop();
    if (!frame) break;
    if (i + 1 == before) {  // kept in case A ends before the transition does
      lastA = Buffer(new uint8_t[frameBytes]);
      std::memcpy(lastA.get(), frame.get(), frameBytes);
    }
    give(std::move(frame));
  }
  // A frame of A or B that is missing is its last one held.
  for (int64_t k = 0; k < steps; ++k) {
    if (Buffer frame = fromA.Pop()) {
      if (lastA) pool.Push(std::move(lastA));
      lastA = std::move(frame);
    }
    if (Buffer frame = fromB.Pop()) {
      if (lastB) pool.Push(std::move(lastB));
      lastB = std::move(frame);
    }
    error.Throw();
    if (!lastA) Failure(pathA + " holds no frame");
    if (!lastB) Failure(pathB + " holds no frame");
    Buffer mixed = pool.Pop();
    if (!mixed) break;
    renderer.Render(lastA.get(), lastB.get(), mixed.get(), a.width, a.height, VORLANE_ROWS_TOP_DOWN,
                    static_cast<double>(k) / static_cast<double>(steps), type, divisions);
    give(std::move(mixed));
  }
  while (Buffer frame = fromB.Pop()) give(std::move(frame));
  toSink.Close();
  threads[2].join();
  threads[0].join();
  threads[1].join();
  error.Throw();
  decodeA.Stop();  // the rest of A is not shown
  decodeB.Stop();  // nor, for a video, the rest of B here
  sink.Finish();
  progress.Update(total);
  return 0;
}

}  // namespace

int Transition(const CommandLine& line) {
  if (line.positional.size() != 3) UsageError("transition needs A, B and OUT (see vorlane transition --help)");
  const int32_t type = ParseType(line);
  const int32_t divisions = ParseDivisions(line);
  if (line.frames > 0) return TransitionPictures(line, type, divisions);
  return TransitionVideos(line, type, divisions);
}

}  // namespace vorlane::cli
