// Progress of a run of frames on standard error: frames done (of how many,
// when that is known), frames per second and the time left.  On a terminal
// one line is redrawn in place, at most ten times a second; when asked for
// elsewhere (a log), a line is written once a second and at the end.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace vorlane::cli {

class Progress {
 public:
  // `total` frames, 0 or less when not known; shown on a terminal, and
  // anywhere when `always`.
  explicit Progress(int64_t total, bool always = false)
      : total_(total), terminal_(isatty(STDERR_FILENO) != 0), enabled_(always || terminal_) {}
  ~Progress() { Finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(int64_t done) {
    if (!enabled_) return;
    done_ = done;
    const Clock::time_point now = Clock::now();
    const auto gap = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
    if (now - lastShown_ < gap && done != total_) return;
    Show(now);
  }
  // The last count, shown if it was not yet, and the line ended.
  void Finish() {
    if (!enabled_ || done_ == 0) return;
    if (shown_ != done_) Show(Clock::now());
    if (terminal_) std::fputc('\n', stderr);
    std::fflush(stderr);
    shown_ = -1;
    enabled_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Show(Clock::time_point now) {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fps = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    std::string line;
    char text[160];
    if (total_ > 0) {
      constexpr int kWidth = 30;
      const int filled = static_cast<int>(kWidth * std::min(done_, total_) / total_);
      line.assign(1, '[').append(filled, '#').append(kWidth - filled, '.').append("] ");
      std::snprintf(text, sizeof text, "%lld/%lld frames", static_cast<long long>(done_),
                    static_cast<long long>(total_));
    } else {
      std::snprintf(text, sizeof text, "%lld frames", static_cast<long long>(done_));
    }
    line += text;
    if (fps > 0) {
      std::snprintf(text, sizeof text, ", %.1f fps", fps);
      line += text;
    }
    if (total_ > 0 && done_ < total_ && fps > 0) {
      const long long left = static_cast<long long>((total_ - done_) / fps + 0.5);
      std::snprintf(text, sizeof text, ", %lld:%02lld left", left / 60, left % 60);
      line += text;
    }
    if (terminal_) {
      // Padding wipes what a longer line before left.
      std::fprintf(stderr, "\r%-*s", static_cast<int>(std::max<size_t>(width_, line.size())), line.c_str());
      width_ = std::max(width_, line.size());
    } else {
      std::fprintf(stderr, "vorlane: %s\n", line.c_str());
    }
    std::fflush(stderr);
    shown_ = done_;
    lastShown_ = now;
  }

  int64_t total_;
  bool terminal_;
  bool enabled_;
  int64_t done_ = 0;
  int64_t shown_ = -1;  // the count last shown, -1 before the first
  size_t width_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_ = start_;  // the first line comes after one gap
};

}  // namespace vorlane::cli
