#include "tool.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorlane::test {

Picture ColoursOnly(Picture picture) {
  for (size_t i = 3; i < picture.bytes.size(); i += 4) picture.bytes[i] = 0;
  return picture;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

TempDir::TempDir() {
  char name[] = "/tmp/vorlane-cli-XXXXXX";
  path_ = mkdtemp(name);
}
TempDir::~TempDir() { std::filesystem::remove_all(path_); }

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

ScopedEnvironment::ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name.c_str());
    before_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, old] : before_) {
    if (old) setenv(name.c_str(), old->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

ToolResult RunTool(const std::vector<std::string>& args, const std::string& input) {
  TempDir io;
  WriteFile(io / "in", input);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((io / "in").c_str(), O_RDONLY);
    const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(VORLANE_TOOL)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORLANE_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ToolResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(io / "out");
  result.err = ReadFile(io / "err");
  return result;
}

namespace {

void WritePngRows(const std::string& path, int32_t width, int32_t height, uint32_t format,
                  const std::vector<uint8_t>& topDown) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = format;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, topDown.data(), 0, nullptr)) << png.message;
}

std::vector<uint8_t> ReadPngRows(const std::string& path, uint32_t format, int32_t& width,
                                 int32_t& height) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    ADD_FAILURE() << path << ": " << png.message;
    return {};
  }
  png.format = format;
  width = png.width;
  height = png.height;
  std::vector<uint8_t> rows(PNG_IMAGE_SIZE(png));
  EXPECT_TRUE(png_image_finish_read(&png, nullptr, rows.data(), 0, nullptr)) << png.message;
  return rows;
}

// Pixel (x, displayed row y) of a picture stored bottom-up.
const uint8_t* Displayed(const Picture& p, int32_t x, int32_t y) { return p.At(x, p.height - 1 - y); }

// R, G, B per pixel, the top row as displayed first.
std::vector<uint8_t> TopDownRgb(const Picture& picture) {
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint8_t* px = Displayed(picture, x, y);
      rows.insert(rows.end(), {px[2], px[1], px[0]});
    }
  return rows;
}

}  // namespace

void WritePng(const std::string& path, const Picture& picture) {
  WritePngRows(path, picture.width, picture.height, PNG_FORMAT_RGB, TopDownRgb(picture));
}

Picture ReadPng(const std::string& path) {
  int32_t width = 0, height = 0;
  const std::vector<uint8_t> rows = ReadPngRows(path, PNG_FORMAT_RGB, width, height);
  Picture picture(width, height);
  for (int32_t y = 0; y < height && !rows.empty(); ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* rgb = &rows[(static_cast<size_t>(y) * width + x) * 3];
      uint8_t* px = picture.At(x, height - 1 - y);
      px[0] = rgb[2];
      px[1] = rgb[1];
      px[2] = rgb[0];
    }
  return picture;
}

void WriteMaskPng(const std::string& path, const Picture& picture) {
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) rows.push_back(Displayed(picture, x, y)[3]);
  WritePngRows(path, picture.width, picture.height, PNG_FORMAT_GRAY, rows);
}

std::vector<uint8_t> ReadMaskPng(const std::string& path, int32_t& width, int32_t& height) {
  const std::vector<uint8_t> rows = ReadPngRows(path, PNG_FORMAT_GRAY, width, height);
  // Back to memory order.
  std::vector<uint8_t> plane(rows.size());
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(&rows[static_cast<size_t>(y) * width], width,
                &plane[static_cast<size_t>(height - 1 - y) * width]);
  return plane;
}

void WriteJpeg(const std::string& path, const Picture& picture) {
  const std::vector<uint8_t> rows = TopDownRgb(picture);
  tjhandle tj = tjInitCompress();
  unsigned char* data = nullptr;
  unsigned long size = 0;
  ASSERT_EQ(tjCompress2(tj, rows.data(), picture.width, picture.width * 3, picture.height, TJPF_RGB,
                        &data, &size, TJSAMP_444, 100, 0),
            0);
  WriteFile(path, std::string(reinterpret_cast<char*>(data), size));
  tjFree(data);
  tjDestroy(tj);
}

std::string ToRaw(const Picture& picture) {
  std::string raw;
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      raw.append(reinterpret_cast<const char*>(Displayed(picture, x, y)), 4);
  return raw;
}

Picture FromRaw(const std::string& raw, size_t offset, int32_t width, int32_t height) {
  Picture picture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      std::copy_n(raw.data() + offset + (static_cast<size_t>(y) * width + x) * 4, 4,
                  picture.At(x, height - 1 - y));
  return picture;
}

}  // namespace vorlane::test
