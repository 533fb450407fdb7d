#include "picture.h"
#include "text.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorlane::cli {

namespace {

constexpr int kJpegQuality = 95;

std::string DisplayName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::vector<uint8_t> ReadAll(const std::string& path) {
  if (path == "-" && isatty(STDIN_FILENO))
    UsageError("- reads a picture from standard input, which is a terminal here; pipe one in (or give a file name)");
  FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) Failure("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> data;
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  if (file != stdin) std::fclose(file);
  if (failed) Failure("cannot read " + DisplayName(path) + ": " + std::strerror(error));
  return data;
}

bool IsPng(const std::vector<uint8_t>& data) {
  return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}
bool IsJpeg(const std::vector<uint8_t>& data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

struct PngSource {
  const std::vector<uint8_t>& data;
  size_t offset;
  char message[256];
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->data.size() - source->offset) png_error(png, "the file ends early");
  std::memcpy(out, source->data.data() + source->offset, length);
  source->offset += length;
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Decodes into `rows`, bottom-up, as 8-bit gray or as B, G, R, 0 per pixel.
// The samples are taken as stored (no gamma or colour conversion, which
// would change the colours of files written without colour information);
// 16-bit samples are scaled to 8 bits and alpha is dropped.  Returns an
// empty string, or what is wrong with the file.  No C++ object lives in this
// frame across a libpng call, so libpng's error jump skips no destructor.
std::string DecodePngRows(PngSource& source, bool gray, uint32_t& width, uint32_t& height,
                          std::vector<uint8_t>& rows, std::vector<png_bytep>& pointers) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnPngError, OnPngWarning);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::bad_alloc();
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return source.message[0] != '\0' ? source.message : "unreadable";  // never empty: empty is success
  }
  png_set_read_fn(png, &source, ReadPngBytes);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  // The size is checked before anything is decoded: a small file may claim a
  // picture of gigabytes.
  if (!SizeFits(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "";  // the caller reports the size
  }
  const int type = png_get_color_type(png, info);
  png_set_scale_16(png);
  png_set_expand(png);
  png_set_strip_alpha(png);
  if (gray && (type & PNG_COLOR_MASK_COLOR) != 0) png_set_rgb_to_gray_fixed(png, 1, -1, -1);
  if (!gray && (type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if (!gray) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  if (rowBytes != static_cast<size_t>(width) * (gray ? 1 : 4)) png_error(png, "unexpected pixel layout");
  try {
    rows.resize(rowBytes * height);
    pointers.resize(height);
  } catch (...) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw;
  }
  for (uint32_t y = 0; y < height; ++y) pointers[y] = rows.data() + (height - 1 - y) * rowBytes;
  png_read_image(png, pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return "";
}

template <class Fill>
void DecodePng(const std::vector<uint8_t>& data, const std::string& name, bool gray, Fill&& fill) {
  PngSource source{data, 0, "damaged"};
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> pointers;
  const std::string error = DecodePngRows(source, gray, width, height, rows, pointers);
  if (!error.empty()) Failure(name + ": damaged PNG (" + error + ")");
  CheckSize(width, height, name);
  fill(static_cast<int32_t>(width), static_cast<int32_t>(height), rows);
}

// The orientation mark a camera leaves in a JPEG's Exif block (tag 0x0112:
// 1 as stored, 2 to 8 turned or mirrored), or 1 when there is none.
int JpegOrientation(const std::vector<uint8_t>& data) {
  const size_t n = data.size();
  auto u16 = [&](size_t at, bool big) {
    return big ? data[at] << 8 | data[at + 1] : data[at + 1] << 8 | data[at];
  };
  // Segments follow the start marker until the picture data begins.
  for (size_t at = 2; at + 4 <= n && data[at] == 0xFF;) {
    const int marker = data[at + 1];
    const size_t length = u16(at + 2, true);
    if (marker == 0xDA || length < 2 || at + 2 + length > n) break;
    const size_t body = at + 4, end = at + 2 + length;
    if (marker == 0xE1 && end - body >= 14 && std::memcmp(&data[body], "Exif\0\0", 6) == 0) {
      const size_t tiff = body + 6;
      const bool big = data[tiff] == 'M';
      const size_t ifd = tiff + (big ? (size_t{data[tiff + 4]} << 24 | size_t{data[tiff + 5]} << 16 |
                                        size_t{data[tiff + 6]} << 8 | data[tiff + 7])
                                     : (size_t{data[tiff + 7]} << 24 | size_t{data[tiff + 6]} << 16 |
                                        size_t{data[tiff + 5]} << 8 | data[tiff + 4]));
      if (ifd < tiff || ifd + 2 > end) return 1;
      const size_t entries = u16(ifd, big);
      for (size_t e = 0; e < entries && ifd + 2 + e * 12 + 12 <= end; ++e) {
        const size_t entry = ifd + 2 + e * 12;
        if (u16(entry, big) == 0x0112) return u16(entry + 8, big);
      }
      return 1;
    }
    at = end;
  }
  return 1;
}

// True when the file is too short to hold the picture its frame header
// claims.  A Huffman-coded picture spends at least one bit on every 8 x 8
// block of every component (its DC value), so a small damaged file that
// claims a huge size is refused before gigabytes are allocated and decoded.
// Arithmetic coding has no such floor; its frames are not judged here.
bool JpegTooShort(const std::vector<uint8_t>& data) {
  const size_t n = data.size();
  for (size_t at = 2; at + 4 <= n && data[at] == 0xFF;) {
    const int marker = data[at + 1];
    const size_t length = size_t{data[at + 2]} << 8 | data[at + 3];
    if (marker == 0xDA || length < 2 || at + 2 + length > n) return false;
    const bool huffmanFrame = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC3;
    if (huffmanFrame && length >= 8) {
      const size_t body = at + 4;
      const uint64_t height = uint64_t{data[body + 1]} << 8 | data[body + 2];
      const uint64_t width = uint64_t{data[body + 3]} << 8 | data[body + 4];
      const size_t components = data[body + 5];
      if (length < 8 + 3 * components || components == 0) return false;
      int hMax = 1, vMax = 1;
      for (size_t c = 0; c < components; ++c) {
        hMax = std::max(hMax, data[body + 7 + 3 * c] >> 4);
        vMax = std::max(vMax, data[body + 7 + 3 * c] & 15);
      }
      // A lossless frame (0xC3) codes every sample: a block of one sample.
      const uint64_t side = marker == 0xC3 ? 1 : 8;
      uint64_t blocks = 0;
      for (size_t c = 0; c < components; ++c) {
        const uint64_t h = data[body + 7 + 3 * c] >> 4, v = data[body + 7 + 3 * c] & 15;
        const uint64_t w = (width * h + hMax - 1) / hMax, t = (height * v + vMax - 1) / vMax;
        blocks += ((w + side - 1) / side) * ((t + side - 1) / side);
      }
      return uint64_t{n} * 8 < blocks;
    }
    at += 2 + length;
  }
  return false;
}

Image DecodeJpeg(const std::vector<uint8_t>& data, const std::string& name) {
  const int orientation = JpegOrientation(data);
  if (orientation >= 2 && orientation <= 8)
    std::fprintf(stderr,
                 "vorlane: warning: %s: the camera marked this photo to be shown %s; vorlane uses it "
                 "as stored\n",
                 name.c_str(),
                 orientation == 3 ? "turned upside down"
                 : orientation == 6 ? "turned a quarter clockwise"
                 : orientation == 8 ? "turned a quarter anticlockwise"
                 : orientation == 5 || orientation == 7 ? "mirrored and turned"
                                                        : "mirrored");
  tjhandle tj = tjInitDecompress();
  if (tj == nullptr) Failure("cannot start the JPEG decoder");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(tj, data.data(), data.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    const std::string why = tjGetErrorStr2(tj);
    tjDestroy(tj);
    Failure(name + ": not a readable JPEG (" + why + ")");
  }
  if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
    tjDestroy(tj);
    Failure(name + ": a JPEG in print colours (CMYK); save it as an RGB picture first");
  }
  Image image;
  try {
    CheckSize(width, height, name);
    if (JpegTooShort(data))
      Failure(name + ": damaged JPEG (" + std::to_string(data.size()) + " bytes cannot hold a " +
              std::to_string(width) + " x " + std::to_string(height) + " picture)");
    image = Image(width, height);
  } catch (...) {
    tjDestroy(tj);
    throw;
  }
  // Bottom-up output is the picture's memory order.  The decoder's warnings
  // (a file that ends early, corrupt data) stop it: a damaged picture is an
  // error, not a picture filled in with grey.
  const int status = tjDecompress2(tj, data.data(), data.size(), image.bytes(), width, width * 4,
                                   height, TJPF_BGRX, TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING);
  const std::string why = status != 0 ? tjGetErrorStr2(tj) : "";
  tjDestroy(tj);
  if (status != 0) Failure(name + ": damaged JPEG (" + why + ")");
  for (size_t i = 3; i < image.byteSize(); i += 4) image.bytes()[i] = 0;
  return image;
}

// Encodes a bottom-up buffer of `format` pixels as PNG; `path` names it in messages.
std::vector<uint8_t> EncodePngRows(const std::string& path, int32_t width, int32_t height,
                                   uint32_t format, const std::vector<uint8_t>& rows) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = format;
  const png_int_32 stride = -static_cast<png_int_32>(width) * PNG_IMAGE_PIXEL_CHANNELS(format);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rows.data(), stride, nullptr))
    Failure("cannot encode " + path + " as PNG (" + png.message + ")");
  std::vector<uint8_t> encoded(size);
  if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rows.data(), stride, nullptr))
    Failure("cannot encode " + path + " as PNG (" + png.message + ")");
  encoded.resize(size);
  return encoded;
}

void WritePng(OutputFiles& files, const std::string& path, int32_t width, int32_t height,
              uint32_t format, const std::vector<uint8_t>& rows) {
  const std::vector<uint8_t> encoded = EncodePngRows(path, width, height, format, rows);
  files.Add(path, encoded.data(), encoded.size());
}

std::vector<uint8_t> ColourRows(const Image& image) {
  std::vector<uint8_t> rows(static_cast<size_t>(image.width()) * image.height() * 3);
  const uint8_t* pixels = image.bytes();
  for (size_t i = 0, n = rows.size() / 3; i < n; ++i) std::memcpy(&rows[i * 3], &pixels[i * 4], 3);
  return rows;
}

void WriteJpeg(OutputFiles& files, const std::string& path, const Image& image) {
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) Failure("cannot start the JPEG encoder");
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(tj, image.bytes(), image.width(), image.width() * 4,
                                 image.height(), TJPF_BGRX, &encoded, &size, TJSAMP_444,
                                 kJpegQuality, TJFLAG_BOTTOMUP);
  const std::string why = status != 0 ? tjGetErrorStr2(tj) : "";
  tjDestroy(tj);
  if (status != 0) {
    tjFree(encoded);
    Failure("cannot encode " + path + " as JPEG (" + why + ")");
  }
  try {
    files.Add(path, encoded, size);
  } catch (...) {
    tjFree(encoded);
    throw;
  }
  tjFree(encoded);
}

}  // namespace

Image::Image(int32_t width, int32_t height) {
  CheckSize(width, height, "picture");
  SAFEARRAYBOUND bounds[3] = {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
  array_ = SafeArrayCreate(VT_UI1, 3, bounds);
  if (array_ == nullptr || array_->pvData == nullptr)
    Failure("out of memory for a " + std::to_string(width) + " x " + std::to_string(height) +
            " picture");
  width_ = width;
  height_ = height;
  std::memset(array_->pvData, 0, byteSize());
}

Image& Image::operator=(Image&& other) noexcept {
  std::swap(array_, other.array_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  return *this;
}

Image::~Image() {
  if (array_ != nullptr) SafeArrayDestroy(array_);
}

bool SizeFits(int64_t width, int64_t height) {
  return width >= 2 && height >= 2 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= kMaxPixels;
}

void CheckSize(int64_t width, int64_t height, const std::string& what) {
  if (!SizeFits(width, height))
    Failure(what + ": a picture must be 2 to " + std::to_string(kMaxSide) +
            " pixels on each side and at most " + std::to_string(kMaxPixels) + " pixels in all, not " +
            std::to_string(width) + " x " + std::to_string(height));
}

Image DecodePicture(const std::vector<uint8_t>& data, const std::string& name) {
  if (IsJpeg(data)) return DecodeJpeg(data, name);
  if (!IsPng(data)) Failure(name + ": neither a PNG nor a JPEG file");
  Image image;
  DecodePng(data, name, false,
            [&](int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
              image = Image(width, height);
              std::memcpy(image.bytes(), rows.data(), image.byteSize());
              for (size_t i = 3; i < image.byteSize(); i += 4) image.bytes()[i] = 0;  // alpha ignored
            });
  return image;
}

Image ReadPicture(const std::string& path) {
  return DecodePicture(ReadAll(path), DisplayName(path));
}

void ReadMask(const std::string& path, Image& image) {
  const std::vector<uint8_t> data = ReadAll(path);
  if (!IsPng(data)) Failure(DisplayName(path) + ": a mask must be a PNG file");
  DecodePng(data, DisplayName(path), true,
            [&](int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
              if (width != image.width() || height != image.height())
                Failure(DisplayName(path) + ": the mask is " + std::to_string(width) + " x " +
                        std::to_string(height) + ", the picture " +
                        std::to_string(image.width()) + " x " + std::to_string(image.height()));
              uint8_t* pixels = image.bytes();
              for (size_t i = 0; i < rows.size(); ++i) pixels[i * 4 + 3] = rows[i];
            });
}

FileFormat OutputFormat(const std::string& path) {
  if (path == "-" && isatty(STDOUT_FILENO))
    UsageError("- writes a PNG to standard output, which is a terminal here; pipe it on (or give a file name)");
  if (path == "-") return FileFormat::kPng;
  const size_t dot = path.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : Lower(path.substr(dot));
  if (extension == ".png") return FileFormat::kPng;
  if (extension == ".jpg" || extension == ".jpeg") return FileFormat::kJpeg;
  UsageError(path + ": the output must end in .png, .jpg or .jpeg (or be - for PNG on standard output)");
}

// Temporary files that an interrupt (SIGINT, SIGTERM) must not leave behind.
// A signal handler reaches only process-wide state, so this one table is
// that: slots holding the names of the temporary files being written, each
// name a copy of its own that the handler may read at any moment.
namespace {

constexpr size_t kTemporarySlots = 64;
std::atomic<char*> temporaryNames[kTemporarySlots];
std::atomic<bool> interrupted{false};

constexpr size_t kChildSlots = 16;
std::atomic<pid_t> children[kChildSlots];

void RemoveTemporariesAndStop(int signal) {
  interrupted = true;
  for (std::atomic<pid_t>& slot : children)
    if (const pid_t pid = slot.load(); pid > 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  for (std::atomic<char*>& slot : temporaryNames)
    if (const char* name = slot.load()) unlink(name);
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // ends the process as the signal would have
}

// Installs the handler, except where the signal is ignored (a job started
// with nohup keeps running when the terminal goes).
void CatchInterrupts() {
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN ||
        now.sa_handler == RemoveTemporariesAndStop)
      continue;
    struct sigaction catching {};
    catching.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&catching.sa_mask);
    sigaction(signal, &catching, nullptr);
  }
}

// Blocks the interrupts in this thread for its lifetime, so that a file is
// never made without being in the table.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// The slot now naming `temp`, or kTemporarySlots when all are taken (the
// file is then still removed on every path but an interrupt).
size_t RememberTemporary(const std::string& temp) {
  char* copy = strdup(temp.c_str());
  if (copy == nullptr) throw std::bad_alloc();
  for (size_t i = 0; i < kTemporarySlots; ++i) {
    char* none = nullptr;
    if (temporaryNames[i].compare_exchange_strong(none, copy)) return i;
  }
  std::free(copy);
  return kTemporarySlots;
}

void ForgetTemporary(size_t slot) {
  if (slot >= kTemporarySlots) return;
  char* name = temporaryNames[slot].exchange(nullptr);
  // A handler running on another thread may be reading the name; it ends the
  // process, so the name is never freed under it.
  while (interrupted.load()) pause();
  std::free(name);
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& target) : target_(target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const size_t dot = base.rfind('.');
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
  std::string temp = folder + "." + base.substr(0, base.size() - extension.size()) + ".XXXXXX" + extension;
  CatchInterrupts();
  {
    InterruptsHeld held;
    fd_ = mkstemps(temp.data(), static_cast<int>(extension.size()));
    if (fd_ < 0) Failure("cannot write " + target + ": " + std::strerror(errno));
    path_ = temp;
    try {
      slot_ = RememberTemporary(temp);
    } catch (...) {
      Remove();
      throw;
    }
  }
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) {
    const int error = errno;
    Remove();
    Failure("cannot write " + target + ": " + std::strerror(error));
  }
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), slot_(other.slot_), fd_(other.fd_) {
  other.path_.clear();
  other.slot_ = kNoSlot;
  other.fd_ = -1;
}

TemporaryFile::~TemporaryFile() { Remove(); }

void TemporaryFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) Failure("cannot write " + target_ + ": " + std::strerror(errno));
}

void TemporaryFile::Commit() {
  Close();
  if (std::rename(path_.c_str(), target_.c_str()) != 0)
    Failure("cannot write " + target_ + ": " + std::strerror(errno));
  path_.clear();
  ForgetTemporary(slot_);
  slot_ = kNoSlot;
}

void TemporaryFile::Remove() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  ForgetTemporary(slot_);
  slot_ = kNoSlot;
}

void WatchChild(pid_t pid) {
  CatchInterrupts();
  for (std::atomic<pid_t>& slot : children) {
    pid_t none = 0;
    if (slot.compare_exchange_strong(none, pid)) return;
  }
}

void UnwatchChild(pid_t pid) {
  for (std::atomic<pid_t>& slot : children) {
    pid_t expected = pid;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

OutputFiles::~OutputFiles() = default;

std::string OutputFiles::Reserve(const std::string& path) {
  Pending& pending = pending_.emplace_back();
  pending.path = path;
  TemporaryFile& file = pending.file.emplace(path);
  file.Close();
  return file.path();
}

void OutputFiles::Add(const std::string& path, const uint8_t* data, size_t size) {
  Pending& pending = pending_.emplace_back();
  pending.path = path;
  if (path == "-") {
    pending.data.assign(data, data + size);
    return;
  }
  TemporaryFile& file = pending.file.emplace(path);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    const ssize_t n = write(file.fd(), data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) Failure("cannot write " + path + ": " + std::strerror(errno));
  file.Close();
}

void OutputFiles::Commit() {
  for (Pending& p : pending_) {
    if (p.path == "-") {
      if (std::fwrite(p.data.data(), 1, p.data.size(), stdout) != p.data.size() || std::fflush(stdout) != 0)
        Failure(std::string("cannot write standard output: ") + std::strerror(errno));
      continue;
    }
    p.file->Commit();
  }
  pending_.clear();
}

void WritePicture(const std::string& path, const Image& image) {
  OutputFiles files;
  WritePicture(files, path, image);
  files.Commit();
}

void WritePicture(OutputFiles& files, const std::string& path, const Image& image) {
  if (OutputFormat(path) == FileFormat::kJpeg) return WriteJpeg(files, path, image);
  WritePng(files, path, image.width(), image.height(), PNG_FORMAT_BGR, ColourRows(image));
}

std::vector<uint8_t> EncodePng(const Image& image) {
  return EncodePngRows("the picture", image.width(), image.height(), PNG_FORMAT_BGR, ColourRows(image));
}

bool PictureHeaderSize(const std::vector<uint8_t>& data, int64_t& width, int64_t& height) {
  // A PNG starts with its header chunk: width and height, big-endian, after
  // the signature, the chunk's length and its type.
  constexpr size_t kIhdrSizeAt = 16;
  if (IsPng(data)) {
    if (data.size() < kIhdrSizeAt + 8 || std::memcmp(&data[12], "IHDR", 4) != 0) return false;
    auto u32 = [&](size_t at) {
      return int64_t{data[at]} << 24 | int64_t{data[at + 1]} << 16 | int64_t{data[at + 2]} << 8 | data[at + 3];
    };
    width = u32(kIhdrSizeAt);
    height = u32(kIhdrSizeAt + 4);
    return true;
  }
  if (!IsJpeg(data)) return false;
  tjhandle tj = tjInitDecompress();
  if (tj == nullptr) Failure("cannot start the JPEG decoder");
  int w = 0, h = 0, subsampling = 0, colorspace = 0;
  const bool ok = tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &subsampling, &colorspace) == 0;
  tjDestroy(tj);
  width = w;
  height = h;
  return ok;
}

void CheckMaskOutput(const std::string& path) {
  if (OutputFormat(path) != FileFormat::kPng) UsageError(path + ": a mask is written as PNG");
}

void WriteMask(OutputFiles& files, const std::string& path, const Image& image) {
  CheckMaskOutput(path);
  std::vector<uint8_t> plane(static_cast<size_t>(image.width()) * image.height());
  const uint8_t* pixels = image.bytes();
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = pixels[i * 4 + 3];
  WritePng(files, path, image.width(), image.height(), PNG_FORMAT_GRAY, plane);
}

void FrameToRaw(const Image& image, uint8_t* raw) {
  const size_t rowBytes = static_cast<size_t>(image.width()) * 4;
  for (int32_t y = 0; y < image.height(); ++y)
    std::memcpy(raw + static_cast<size_t>(y) * rowBytes, image.DisplayedRow(y), rowBytes);
}

}  // namespace vorlane::cli
