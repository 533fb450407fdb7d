// Other programs the tool runs (ffmpeg, ffprobe): always with an argument
// vector, never through a shell, so that no file name is ever read as shell
// words.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorlane::cli {

// True when `program` is an executable in one of the folders of $PATH.
bool OnPath(const std::string& program);

// A program running beside the tool.  Its standard input, its standard
// output, or both can be pipes the tool holds the other ends of; its
// standard error is the tool's.
class Child {
 public:
  enum Pipes { kNone = 0, kInput = 1, kOutput = 2 };
  Child(const std::vector<std::string>& argv, int pipes);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();  // closes the pipes and waits

  // The tool's ends of the pipes (-1 without).
  int input() const { return input_; }
  int output() const { return output_; }
  void CloseInput();
  // Waits for the end; true when the program exited with status 0.
  bool Wait();
  // Ends it at once (a run that stops on an error).
  void Kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// Runs a program to its end and returns what it wrote to standard output;
// `ok` says whether it exited with status 0.  Its standard error, when
// `error` is given, is gathered there instead of shown.
std::string RunForOutput(const std::vector<std::string>& argv, bool& ok, std::string* error = nullptr);

// What ffprobe says of a video file's first video stream.
struct VideoInfo {
  int32_t width = 0, height = 0;
  std::string rate;    // frames per second as ffmpeg writes it: "25/1", "30000/1001"
  int64_t frames = 0;  // from the container, else counted from its packets
};
// A failure (with ffprobe's reason) for a file that holds no video stream.
VideoInfo ProbeVideo(const std::string& path);

}  // namespace vorlane::cli
