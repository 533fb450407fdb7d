#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "picture.h"

namespace vorlane::cli {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

namespace {

// Starts `argv` with the given descriptors as its standard streams (-1:
// the tool's own).  Every other descriptor the tool made is close-on-exec.
pid_t Start(const std::vector<std::string>& argv, int in, int out, int err) {
  if (!OnPath(argv[0])) Failure(argv[0] + " is not installed (apt-get install ffmpeg)");
  std::vector<std::string> words = argv;
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  // Interrupts are held until the child is watched (see WatchChild).
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  const pid_t pid = fork();
  if (pid > 0) WatchChild(pid);
  const int forkError = errno;
  if (pid != 0) pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) Failure("cannot start " + argv[0] + ": " + std::strerror(forkError));
  if (pid == 0) {
    // The child starts with the default signal handling and none held.
    for (int s : {SIGINT, SIGTERM, SIGPIPE}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if ((in >= 0 && dup2(in, STDIN_FILENO) < 0) || (out >= 0 && dup2(out, STDOUT_FILENO) < 0) ||
        (err >= 0 && dup2(err, STDERR_FILENO) < 0))
      _exit(126);
    execvp(pointers[0], pointers.data());
    _exit(127);
  }
  return pid;
}

void MakePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) Failure(std::string("cannot make a pipe: ") + std::strerror(errno));
}

bool WaitFor(pid_t pid) {
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  UnwatchChild(pid);
  return ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, int pipes) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  try {
    if (pipes & kInput) MakePipe(in);
    if (pipes & kOutput) MakePipe(out);
    pid_ = Start(argv, in[0], out[1], -1);
  } catch (...) {
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) close(fd);
    throw;
  }
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  input_ = in[1];
  output_ = out[0];
  // A program that has gone away is a failed write, not the end of the tool.
  signal(SIGPIPE, SIG_IGN);
}

Child::~Child() {
  CloseInput();
  if (output_ >= 0) close(output_);
  if (pid_ > 0) WaitFor(pid_);
}

void Child::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool Child::Wait() {
  CloseInput();
  if (output_ >= 0) close(output_);
  output_ = -1;
  const bool ok = pid_ > 0 && WaitFor(pid_);
  pid_ = -1;
  return ok;
}

void Child::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

std::string RunForOutput(const std::vector<std::string>& argv, bool& ok, std::string* error) {
  int out[2], err[2] = {-1, -1};
  MakePipe(out);
  if (error != nullptr) MakePipe(err);
  const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t pid;
  try {
    pid = Start(argv, devnull, out[1], err[1]);
  } catch (...) {
    for (int fd : {out[0], out[1], err[0], err[1], devnull})
      if (fd >= 0) close(fd);
    throw;
  }
  for (int fd : {out[1], err[1], devnull})
    if (fd >= 0) close(fd);
  // Both pipes are drained together, so that neither fills and stalls it.
  std::string text, errorText;
  pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int live = error != nullptr ? 2 : 1; live > 0;) {
    if (poll(ends, error != nullptr ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      if (ends[k].fd < 0 || ends[k].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(ends[k].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(ends[k].fd);
        ends[k].fd = -1;
        --live;
        continue;
      }
      (k == 0 ? text : errorText).append(chunk, static_cast<size_t>(n));
    }
  }
  for (const pollfd& end : ends)
    if (end.fd >= 0) close(end.fd);
  ok = WaitFor(pid);
  if (error != nullptr) *error = errorText;
  return text;
}

namespace {

// "key=value" lines, as ffprobe's default writer without wrappers gives them.
std::string Entry(const std::string& text, const std::string& key) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, key.size() + 1, key + "=") == 0) return text.substr(start + key.size() + 1, end - start - key.size() - 1);
    start = end + 1;
  }
  return "";
}

int64_t WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

}  // namespace

VideoInfo ProbeVideo(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) Failure("cannot open " + path + ": " + std::strerror(errno));
  auto probe = [&](const std::vector<std::string>& options, const std::string& entries) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-show_entries", "stream=" + entries, "-of", "default=noprint_wrappers=1", "--", path});
    bool ok = false;
    std::string error;
    const std::string text = RunForOutput(argv, ok, &error);
    if (!ok) {
      while (!error.empty() && error.back() == '\n') error.pop_back();
      const size_t last = error.rfind('\n');
      Failure(path + ": ffprobe cannot read it (" + (last == std::string::npos ? error : error.substr(last + 1)) + ")");
    }
    return text;
  };
  const std::string text = probe({}, "width,height,r_frame_rate,nb_frames");
  VideoInfo info;
  info.width = static_cast<int32_t>(std::max<int64_t>(WholeNumber(Entry(text, "width")), 0));
  info.height = static_cast<int32_t>(std::max<int64_t>(WholeNumber(Entry(text, "height")), 0));
  info.rate = Entry(text, "r_frame_rate");
  if (info.width == 0 || info.height == 0 || info.rate.empty() || info.rate.find_first_not_of("0123456789/") != std::string::npos ||
      info.rate[0] == '0')
    Failure(path + ": ffprobe finds no video stream in it");
  CheckSize(info.width, info.height, path);
  info.frames = WholeNumber(Entry(text, "nb_frames"));
  // Matroska and others keep no frame count: the packets are counted.
  if (info.frames <= 0) info.frames = WholeNumber(Entry(probe({"-count_packets"}, "nb_read_packets"), "nb_read_packets"));
  if (info.frames <= 0) Failure(path + ": its video stream holds no frames");
  return info;
}

}  // namespace vorlane::cli
