// Running the built `vorlane` and reading and writing its files, written
// independently of the tool so that its orientation and channel order are
// checked rather than repeated.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vorlane_test.h"

namespace vorlane::test {

struct ToolResult {
  int status = -1;  // exit status, or -1 when the tool did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs `vorlane args...` with `input` on standard input.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& input = "");

// Sets environment variables, which the tools run meanwhile inherit, and
// puts back what was there before.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// A fresh folder, removed with what it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

// PNG files: the first file row is the top row as displayed (memory row
// Height - 1); R, G, B in the file are bytes 2, 1, 0 of a pixel.  The
// MaskBytes are not stored; a read picture has MaskByte 0.
void WritePng(const std::string& path, const Picture& picture);
Picture ReadPng(const std::string& path);
// Grey PNG of the MaskBytes, in the same orientation.
void WriteMaskPng(const std::string& path, const Picture& picture);
std::vector<uint8_t> ReadMaskPng(const std::string& path, int32_t& width, int32_t& height);
// JPEG at the highest quality without chroma subsampling.
void WriteJpeg(const std::string& path, const Picture& picture);

// Raw frames as ffmpeg's bgra: rows top-down, A = MaskByte.
std::string ToRaw(const Picture& picture);
Picture FromRaw(const std::string& raw, size_t offset, int32_t width, int32_t height);

// The picture with every MaskByte 0, as it is after a trip through a file.
Picture ColoursOnly(Picture picture);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);

}  // namespace vorlane::test
