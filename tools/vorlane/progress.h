// A progress bar on standard error for runs of frames: drawn only when
// standard error is a terminal and the number of frames is known.
#pragma once

#include <cstdint>
#include <cstdio>

#include <unistd.h>

namespace vorlane::cli {

class Progress {
 public:
  explicit Progress(int64_t total) : total_(total), enabled_(total > 0 && isatty(STDERR_FILENO)) {}
  ~Progress() { Finish(); }

  void Update(int64_t done) {
    if (!enabled_) return;
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(kWidth * done / total_);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %lld/%lld frames", bar, static_cast<long long>(done),
                 static_cast<long long>(total_));
    std::fflush(stderr);
    drawn_ = true;
  }
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  int64_t total_;
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace vorlane::cli
