// Pictures of the command line: an ImageArray the tool owns, and reading and
// writing it as PNG, JPEG or raw frames.
//
// Orientation: a file's first row is the top row as displayed, which is memory
// row Height - 1 of the picture; red, green and blue go to the red, green and
// blue bytes.  Alpha in a file is ignored; the fourth byte is the MaskByte.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <sys/types.h>

#include "errors.h"
#include "vorlane/automation.h"

namespace vorlane::cli {

// Largest picture the tool accepts, in pixels per side; keeps every size and
// offset far inside 64 bits and the 32-bit extents of an ImageArray.
constexpr int32_t kMaxSide = 32768;

// A picture held in an ImageArray (VT_UI1, extents 4 x Width x Height, lower
// bounds 0): rows bottom-up, four bytes per pixel (B, G, R, MaskByte).
class Image {
 public:
  Image() = default;
  Image(int32_t width, int32_t height);  // all bytes 0
  Image(Image&& other) noexcept { *this = std::move(other); }
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  size_t byteSize() const { return static_cast<size_t>(width_) * height_ * 4; }
  uint8_t* bytes() const { return static_cast<uint8_t*>(array_->pvData); }
  // Memory row `row` (0 = bottom row as displayed).
  uint8_t* Row(int32_t row) const { return bytes() + static_cast<size_t>(row) * width_ * 4; }
  // The displayed row `y` (0 = top).
  uint8_t* DisplayedRow(int32_t y) const { return Row(height_ - 1 - y); }
  SAFEARRAY* array() const { return array_; }
  // The address of the array pointer, for parameters that take a reference.
  SAFEARRAY** arrayRef() { return &array_; }
  bool empty() const { return array_ == nullptr; }

 private:
  SAFEARRAY* array_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// Most pixels a picture may have: the component holds Width x Height x 4
// bytes in a 32-bit count, so at most 2^31 - 1 of them.
constexpr int64_t kMaxPixels = 0x7FFFFFFF / 4;

// True when the component can hold a picture of this size.
bool SizeFits(int64_t width, int64_t height);
// Checks a width and height from the user or a file header.
void CheckSize(int64_t width, int64_t height, const std::string& what);

// Reads a PNG or JPEG (told apart by their signatures) from a file, or from
// standard input for "-".  The MaskBytes are 0.
Image ReadPicture(const std::string& path);
// Decodes a PNG or JPEG held in memory; `name` is used in messages.
Image DecodePicture(const std::vector<uint8_t>& data, const std::string& name);

// The width and height a PNG or JPEG states in its header, read without
// decoding it; false when the data is neither or its header is unreadable.
bool PictureHeaderSize(const std::vector<uint8_t>& data, int64_t& width, int64_t& height);

// Sets every MaskByte from an 8-bit gray PNG of the same size and orientation.
void ReadMask(const std::string& path, Image& image);

enum class FileFormat { kPng, kJpeg };
// The output format by the file's extension (".png", ".jpg", ".jpeg"); "-"
// is PNG on standard output.  Any other extension is a usage error.
FileFormat OutputFormat(const std::string& path);

// A file being made under a temporary name beside its target ("." before the
// name, six random characters, the target's extension kept so that a program
// that picks a format by the name, as ffmpeg does, picks the target's): it
// is removed unless committed, and when the process is interrupted (SIGINT,
// SIGTERM).  Nothing is written to standard output this way.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target);  // made empty, mode by the umask
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  TemporaryFile(TemporaryFile&& other) noexcept;
  ~TemporaryFile();
  const std::string& target() const { return target_; }
  const std::string& path() const { return path_; }
  // The open file, for the one who writes it; -1 once closed.
  int fd() const { return fd_; }
  // Closes the file; a failure to close is a failure to write.
  void Close();
  // Renames the file into place.
  void Commit();
  // Removes the file now (before a run ends without its destructors).
  void Remove();

 private:
  static constexpr size_t kNoSlot = ~size_t{0};
  std::string target_;
  std::string path_;       // empty once renamed or removed
  size_t slot_ = kNoSlot;  // where the interrupt handler finds `path_`
  int fd_ = -1;
};

// A program the tool has started, which may be writing a temporary file: an
// interrupt ends it (and waits for it) before the temporary files are
// removed, so that it cannot make one of them anew.  Call with the
// interrupts held around the fork.
void WatchChild(pid_t pid);
void UnwatchChild(pid_t pid);

// Files written together: each goes to a temporary file beside its target,
// and Commit renames them all into place ("-" is written to standard output
// then), so that a failure in any of them leaves no file behind.  Files not
// committed are removed, and so are those being written when the process is
// interrupted (SIGINT, SIGTERM).
class OutputFiles {
 public:
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  ~OutputFiles();
  void Add(const std::string& path, const uint8_t* data, size_t size);
  // A temporary file beside `path`, with the same extension, for another
  // program to write (ffmpeg picks the format by it); Commit renames it.
  std::string Reserve(const std::string& path);
  void Commit();

 private:
  struct Pending {
    std::string path;
    std::optional<TemporaryFile> file;  // none for standard output
    std::vector<uint8_t> data;          // kept for standard output
  };
  std::vector<Pending> pending_;
};

// Adds the picture's colour to `files` (PNG or JPEG by extension, "-" for
// standard output).
void WritePicture(OutputFiles& files, const std::string& path, const Image& image);
// The same for one picture alone.
void WritePicture(const std::string& path, const Image& image);
// The picture's colour as a PNG file in memory.
std::vector<uint8_t> EncodePng(const Image& image);
// A mask is written as PNG; anything else is a usage error.
void CheckMaskOutput(const std::string& path);
// Adds the MaskByte plane to `files` as an 8-bit gray PNG.
void WriteMask(OutputFiles& files, const std::string& path, const Image& image);

// Raw frames as ffmpeg's "bgra": rows top-down, B, G, R, A with A carried as
// the MaskByte.
void FrameToRaw(const Image& image, uint8_t* raw);

}  // namespace vorlane::cli
