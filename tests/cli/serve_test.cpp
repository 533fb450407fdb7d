// `vorlane serve` over HTTP: the running server on 127.0.0.1 and an
// ephemeral port, asked as the page asks it, and compared with what `vorlane
// apply` writes for the same picture and operations.
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "tool.h"

namespace vorlane::test {
namespace {

constexpr int kStartSeconds = 60;
constexpr int kStopSeconds = 30;
constexpr time_t kRequestSeconds = 60;

// The server as a child process; stopped (SIGTERM, then SIGKILL) at the end.
class Server {
 public:
  explicit Server(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a test that dies
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      std::vector<char*> argv{const_cast<char*>(VORLANE_TOOL), const_cast<char*>("serve")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(VORLANE_TOOL, argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    // The first line is the address: http://127.0.0.1:PORT/KEY/
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c[256];
      const ssize_t n = read(out_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(http://([0-9.]+):(\d+)/([0-9a-f]{32})/)"))) {
      address = m[1];
      port = std::stoi(m[2]);
      key = m[3];
    }
  }
  ~Server() { Stop(SIGTERM); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Signals the server and waits for it; its exit status and standard error.
  int Stop(int signal) {
    if (pid_ <= 0) return status_;
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStopSeconds);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    char c[4096];
    for (ssize_t n; (n = read(err_, c, sizeof c)) > 0;) err.append(c, static_cast<size_t>(n));
    close(out_);
    close(err_);
    return status_;
  }

  bool Running() const { return port > 0; }
  std::string Path(const std::string& rest) const { return "/" + key + "/" + rest; }

  // A client that names the server in its Host header, as a browser does.
  httplib::Client Client() const {
    httplib::Client client(address, port);
    client.set_read_timeout(kRequestSeconds, 0);
    client.set_write_timeout(kRequestSeconds, 0);
    return client;
  }

  httplib::Result Get(const std::string& rest) const { return Client().Get(Path(rest)); }
  httplib::Result Post(const std::string& rest, const std::string& body) const {
    return Client().Post(Path(rest), body, "text/plain");
  }

  std::string address;
  int port = 0;
  std::string key;
  std::string err;

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = -1;
};

// Percent-encodes everything but letters and digits.
std::string Encode(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(c);
      continue;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

// The text of a JSON string (the escapes the server writes).
std::string JsonText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    if (c == 'n') out.push_back('\n');
    else if (c == 'u' && i + 4 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16)));
      i += 4;
    } else out.push_back(c);
  }
  return out;
}

// The value of `key` in a JSON object, a string or null.
std::string JsonField(const std::string& json, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + key + "\":\"((?:[^\"\\\\]|\\\\.)*)\""))) return "";
  return JsonText(m[1]);
}

struct Example {
  std::string name;
  std::string operation;
};

std::vector<Example> Examples(const Server& server) {
  const auto r = server.Get("members");
  std::vector<Example> examples;
  if (!r || r->status != 200) return examples;
  const std::regex member("\\{\"name\":\"(\\w+)\",\"example\":\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (auto it = std::sregex_iterator(r->body.begin(), r->body.end(), member); it != std::sregex_iterator(); ++it)
    examples.push_back({(*it)[1], JsonText((*it)[2])});
  return examples;
}

// A PNG answer as a picture in memory order.
Picture PngOf(const std::string& body) {
  TempDir dir;
  WriteFile(dir / "p.png", body);
  return ReadPng(dir / "p.png");
}

// A raw answer (R, G, B, A top-down) as a picture in memory order, MaskByte 0.
Picture RgbaOf(const httplib::Result& r) {
  const int32_t w = std::stoi(r->get_header_value("X-Width")), h = std::stoi(r->get_header_value("X-Height"));
  Picture p(w, h);
  EXPECT_EQ(r->body.size(), static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h && r->body.size() == p.bytes.size(); ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* in = reinterpret_cast<const uint8_t*>(r->body.data()) + (static_cast<size_t>(y) * w + x) * 4;
      uint8_t* out = p.At(x, h - 1 - y);
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  return p;
}

bool Random(const std::string& name) { return name == "EffectNoise" || name == "EffectDiffuse"; }

// The words a chain needs for its font and overlay, on the command line and
// in a request.
struct Extras {
  std::vector<std::string> options;
  std::string query;
};
Extras ExtrasFor(const std::string& operation, const std::string& font, const std::string& overlay) {
  Extras e;
  if (operation.find(" font ") != std::string::npos) {
    e.options = {"--font", font};
    e.query += "&font=" + Encode(font);
  }
  if (operation.find(" image ") != std::string::npos) {
    e.options.insert(e.options.end(), {"--image", overlay});
    e.query += "&overlay=" + Encode(overlay);
  }
  return e;
}

Picture Apply(const std::string& in, const std::vector<std::string>& options, const std::string& operation,
              const TempDir& dir) {
  std::vector<std::string> args{"apply", in, dir / "apply.png"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(operation);
  const ToolResult r = RunTool(args);
  EXPECT_EQ(r.status, 0) << operation << ": " << r.err;
  return r.status == 0 ? ReadPng(dir / "apply.png") : Picture();
}

// Every member, on pictures that fit the preview: the preview (raw and PNG)
// and the full-size result are the bytes `vorlane apply` writes.
TEST(CliServe, EveryMemberRendersWhatApplyWrites) {
  TempDir dir;
  struct Case {
    int32_t width, height;
    uint32_t seed;
  };
  for (const Case& c : {Case{64, 48, 1}, Case{333, 77, 2}}) {
    const std::string in = dir / ("in" + std::to_string(c.width) + ".png");
    WritePng(in, ColoursOnly(RandomPicture(c.width, c.height, c.seed)));
    Server server({in, "--port", "0"});
    ASSERT_TRUE(server.Running());
    const std::vector<Example> examples = Examples(server);
    ASSERT_GE(examples.size(), 40u);
    for (const Example& e : examples) {
      SCOPED_TRACE(e.operation);
      const Extras x = ExtrasFor(e.operation, "DejaVu Sans 14 bold", "testcard:40x30");
      const auto preview = server.Post("render?format=rgba" + x.query, e.operation);
      ASSERT_TRUE(preview);
      ASSERT_EQ(preview->status, 200) << preview->body;
      const auto full = server.Post("render?size=full&format=png" + x.query, e.operation);
      ASSERT_TRUE(full);
      ASSERT_EQ(full->status, 200) << full->body;
      const Picture got = RgbaOf(preview);
      EXPECT_EQ(got.width, c.width);
      EXPECT_EQ(got.height, c.height);
      if (Random(e.name)) continue;
      const Picture want = Apply(in, x.options, e.operation, dir);
      EXPECT_TRUE(got == want);
      EXPECT_TRUE(PngOf(full->body) == want);
    }
  }
}

// Requests on many connections at once (the page sends a preview and its
// commands together) give what they give one at a time, while uploads
// replace the uploaded picture.
TEST(CliServe, ConcurrentRequestsGiveTheSameBytes) {
  TempDir dir;
  WritePng(dir / "in.png", ColoursOnly(RandomPicture(120, 90, 5)));
  Server server({dir / "in.png", "--port", "0"});
  ASSERT_TRUE(server.Running());
  const std::vector<std::string> chains = {"EffectBlur 1 40", "TransformRotate 1 30",
                                           "DrawTextA 1 5 5 Hi font 0xFFFFFF 255", "AdjustHue 1 90\nEffectMosaic 1 5 true"};
  std::vector<std::string> alone;
  for (const std::string& chain : chains) alone.push_back(server.Post("render?format=rgba&font=Sans", chain)->body);
  const std::string upload = ReadFile(dir / "in.png");
  constexpr int kThreads = 8, kRounds = 6;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const size_t k = static_cast<size_t>(t + round) % chains.size();
        if (t == 0) {
          const auto r = server.Client().Post(server.Path("picture?name=u.png"), upload, "image/png");
          wrong[t] += !r || r->status != 200;
        }
        const auto r = server.Post("render?format=rgba&font=Sans", chains[k]);
        wrong[t] += !r || r->status != 200 || r->body != alone[k];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Above 1280 x 720 the preview is the picture scaled down to fit, each pixel
// the rounded mean of the block it covers; the full size is apply's result.
TEST(CliServe, LargePicturesArePreviewedScaledDown) {
  TempDir dir;
  const Picture source = ColoursOnly(RandomPicture(2000, 1001, 7));
  WritePng(dir / "big.png", source);
  Server server({dir / "big.png", "--port", "0"});
  ASSERT_TRUE(server.Running());
  const auto before = server.Get("picture?format=rgba");
  ASSERT_TRUE(before);
  const Picture preview = RgbaOf(before);
  ASSERT_EQ(preview.width, 1280);
  ASSERT_EQ(preview.height, 641);  // 1001 x 1280 / 2000, rounded
  Picture want(1280, 641);
  for (int32_t y = 0; y < 641; ++y)
    for (int32_t x = 0; x < 1280; ++x) {
      const int64_t x0 = int64_t{x} * 2000 / 1280, x1 = std::max(x0 + 1, int64_t{x + 1} * 2000 / 1280);
      const int64_t y0 = int64_t{y} * 1001 / 641, y1 = std::max(y0 + 1, int64_t{y + 1} * 1001 / 641);
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int64_t sy = y0; sy < y1; ++sy)
          for (int64_t sx = x0; sx < x1; ++sx) sum += source.At(int32_t(sx), int32_t(sy))[c];
        const int64_t n = (x1 - x0) * (y1 - y0);
        want.At(x, y)[c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
    }
  EXPECT_TRUE(preview == want);

  // Coordinates follow the scale: a line across the whole picture stays across it.
  const std::string line = "DrawLine 1 0 500 2000 500 0x0000FF 255 9";
  const auto scaled = server.Post("render?format=rgba", line);
  ASSERT_TRUE(scaled);
  ASSERT_EQ(scaled->status, 200) << scaled->body;
  const Picture drawn = RgbaOf(scaled);
  for (const int32_t x : {2, 640, 1277}) EXPECT_EQ(drawn.At(x, 641 - 1 - 320)[2], 255) << x;
  const auto full = server.Post("render?size=full&format=png", line);
  ASSERT_TRUE(full);
  EXPECT_TRUE(PngOf(full->body) == Apply(dir / "big.png", {}, line, dir));
}

// The commands the page shows, run, write what the server renders.
TEST(CliServe, CommandsReproduceTheResult) {
  TempDir dir;
  const std::string in = dir / "photo.png";
  WritePng(in, ColoursOnly(RandomPicture(320, 180, 11)));
  Server server({in, "--port", "0"});
  ASSERT_TRUE(server.Running());
  const std::string tool = VORLANE_TOOL;
  const std::string bin = tool.substr(0, tool.rfind('/'));
  const std::string build = bin.substr(0, bin.rfind('/'));
  const ScopedEnvironment env({{"PATH", bin + ":" + std::getenv("PATH")},
                               {"PYTHONPATH", std::string(VORLANE_SOURCE_DIR) + "/bindings/python"},
                               {"VORLANE_BUILD_DIR", build}});
  struct Case {
    std::string source, chain;
    bool ffmpeg;  // whether an ffmpeg line is offered
  };
  const Case cases[] = {
      {"given", "AdjustHue 0.7 30.25", true},
      {"given", "EffectBlur 1 40\nTransformFlip 1 true\nAdjustContrast 0.5 -20", true},
      {"given", "TransformShift 1 -37 12\nDrawLine 1 3 4 300 170 0x30A0FF 200 7", true},
      {"given", "DrawTextA 1 20 30 'Hello world' font 0x00FF00 255", true},
      {"given", "DrawTextA 1 20 30 'it\\'s: 2\\\\1' font 0xFFFFFF 128", false},
      {"given", "DrawImage 1 10 20 image 0xFFFFFFFF 200", false},
      {"testcard", "DrawBorder 1 0x3080FF 20 10300\nAdjustGrayscale 1 true", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain);
    const Extras x = ExtrasFor(c.chain + " ", "DejaVu Sans 20 italic", "testcard:100x60");
    const std::string query = "source=" + c.source + x.query;
    const auto full = server.Post("render?size=full&format=png&" + query, c.chain);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->status, 200) << full->body;
    const Picture want = PngOf(full->body);
    const auto commands = server.Post("commands?" + query, c.chain);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->status, 200) << commands->body;
    const std::string apply = JsonField(commands->body, "apply");
    const std::string python = JsonField(commands->body, "python");
    const std::string ffmpeg = JsonField(commands->body, "ffmpeg");
    ASSERT_EQ(ffmpeg.empty(), !c.ffmpeg) << commands->body;
    WriteFile(dir / "program.py", python);
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"apply", apply}, {"python", "/usr/bin/python3 " + dir / "program.py"}, {"ffmpeg", ffmpeg}};
    for (const auto& [what, command] : runs) {
      if (command.empty()) continue;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
      // Python and ffmpeg cannot load a module built with a sanitizer.
      if (what != "apply") continue;
#endif
      SCOPED_TRACE(what + ": " + command);
      std::filesystem::remove(dir / "out.png");
      const std::string run = "cd " + std::string(dir / "") + " && " + command + " 2>&1";
      ASSERT_EQ(std::system(run.c_str()), 0);
      ASSERT_TRUE(Exists(dir / "out.png"));
      EXPECT_TRUE(ColoursOnly(ReadPng(dir / "out.png")) == want);
    }
  }
}

// Without the key, or with a Host or Origin that is not the server's, a
// request is refused with a reason, and the server goes on.
TEST(CliServe, KeyHostAndOriginAreChecked) {
  Server server({"--port", "0"});
  ASSERT_TRUE(server.Running());
  const std::string port = std::to_string(server.port);
  struct Case {
    std::string path, host, origin;
    int status;
  };
  const std::string key = server.key;
  const Case cases[] = {
      {"/" + key + "/", "127.0.0.1:" + port, "", 200},
      {"/" + key + "/members", "localhost:" + port, "", 200},
      {"/", "127.0.0.1:" + port, "", 403},
      {"/members", "127.0.0.1:" + port, "", 403},
      {"/" + std::string(32, '0') + "/", "127.0.0.1:" + port, "", 403},
      {"/" + key.substr(0, 31) + "/", "127.0.0.1:" + port, "", 403},
      {"/" + key + "x/", "127.0.0.1:" + port, "", 403},
      {"/" + key + "/", "attacker.example:" + port, "", 403},
      {"/" + key + "/", "127.0.0.1:" + std::to_string(server.port + 1), "", 403},
      {"/" + key + "/", "127.0.0.1", "", 403},
      {"/" + key + "/", "", "", 403},
      {"/" + key + "/", "127.0.0.1:" + port, "http://attacker.example", 403},
      {"/" + key + "/", "127.0.0.1:" + port, "http://127.0.0.1:" + port, 200},
      {"/" + key + "/nothing", "127.0.0.1:" + port, "", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " Host: " + c.host + " Origin: " + c.origin);
    httplib::Client client = server.Client();
    httplib::Headers headers{{"Host", c.host}};
    if (!c.origin.empty()) headers.emplace("Origin", c.origin);
    const auto r = client.Get(c.path, headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status != 200) {
      EXPECT_FALSE(r->body.empty());
      EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << r->body;  // one line
      EXPECT_EQ(r->body.find(key), std::string::npos);
    }
  }
  // On another address the Host must name that address (or localhost, for
  // an address of this machine's loopback).
  Server other({"--port", "0", "--listen", "127.0.0.2"});
  ASSERT_TRUE(other.Running());
  ASSERT_EQ(other.address, "127.0.0.2");
  const std::string otherPort = std::to_string(other.port);
  for (const auto& [host, status] : {std::pair{"127.0.0.2:" + otherPort, 200}, {"127.0.0.1:" + otherPort, 403},
                                     {"localhost:" + otherPort, 200}, {"attacker.example:" + otherPort, 403}}) {
    const auto r = other.Client().Get(other.Path(""), httplib::Headers{{"Host", host}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, status) << host;
  }

  // A refused render does no work: the key comes first.
  httplib::Client client = server.Client();
  const auto r = client.Post("/render", "AdjustInvert 1", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(server.Get("members")->status, 200);
}

// Bad pictures and bad chains get a 4xx and a one-line reason; the server
// answers the next request.
TEST(CliServe, BadRequestsAreRefusedAndTheServerGoesOn) {
  TempDir dir;
  Server server({"--port", "0"});
  ASSERT_TRUE(server.Running());
  WritePng(dir / "good.png", ColoursOnly(RandomPicture(50, 40, 3)));
  const std::string good = ReadFile(dir / "good.png");
  std::string huge = good;  // the header claims 30000 x 30000
  for (const size_t at : {16u, 20u}) {
    huge[at] = 0;
    huge[at + 1] = 0;
    huge[at + 2] = char(30000 >> 8);
    huge[at + 3] = char(30000 & 255);
  }
  std::string damaged = good.substr(0, good.size() / 2);
  struct Case {
    std::string what, path, body;
    int status;
  };
  const Case cases[] = {
      {"too many bytes", "picture?name=x.png", std::string((64 << 20) + 1, 'x'), 413},
      {"too many pixels", "picture?name=huge.png", huge, 413},
      {"damaged", "picture?name=damaged.png", damaged, 422},
      {"not a picture", "picture?name=a.txt", "hello", 415},
      {"unknown operation", "render", "AdjustHu 1 30", 400},
      {"wrong count", "render", "AdjustHue 1", 400},
      {"bad value", "render", "AdjustHue 1 thirty", 400},
      {"unclosed quote", "render", "DrawTextA 1 0 0 'open font 0 255", 400},
      {"bad font", "render?font=" + Encode("DejaVu Sans 0"), "DrawTextA 1 0 0 x font 0 255", 400},
      {"a file as the overlay", "render?overlay=" + Encode("/etc/passwd"), "DrawImage 1 0 0 image 0 255", 400},
      {"an oversized overlay", "render?overlay=testcard:30000x30000", "DrawImage 1 0 0 image 0 255", 400},
      {"no upload yet", "render?source=upload", "AdjustInvert 1", 400},
      {"no such source", "render?source=" + Encode("/etc/passwd"), "AdjustInvert 1", 400},
      {"bad size", "render?size=huge", "AdjustInvert 1", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = server.Client().Post(server.Path(c.path), c.body, "application/octet-stream");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_FALSE(r->body.empty());
    EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << r->body;
    const auto after = server.Get("pictures");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body.find("\"upload\""), std::string::npos);
  }

  // A good upload is the picture `upload`, and renders as apply does on the file.
  const auto up = server.Client().Post(server.Path("picture?name=" + Encode("../my photo.png")), good,
                                       "application/octet-stream");
  ASSERT_TRUE(up);
  ASSERT_EQ(up->status, 200) << up->body;
  EXPECT_NE(up->body.find("\"name\":\"my_photo.png\""), std::string::npos) << up->body;
  const auto r = server.Post("render?source=upload&format=png", "EffectEmboss 1 45 2 50");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_TRUE(PngOf(r->body) == Apply(dir / "good.png", {}, "EffectEmboss 1 45 2 50", dir));
}

TEST(CliServe, InterruptStopsItWithOneLine) {
  Server server({"--port", "0"});
  ASSERT_TRUE(server.Running());
  ASSERT_EQ(server.Get("pictures")->status, 200);
  EXPECT_EQ(server.Stop(SIGINT), 0);
  EXPECT_EQ(server.err, "vorlane serve: stopped\n");

  // A picture that cannot be read, or a taken port, stops it before it serves.
  EXPECT_EQ(RunTool({"serve", "/nonexistent.png"}).status, 1);
  Server first({"--port", "0"});
  ASSERT_TRUE(first.Running());
  Server second({"--port", std::to_string(first.port)});
  EXPECT_FALSE(second.Running());
  EXPECT_EQ(second.Stop(SIGTERM), 1);
  EXPECT_NE(second.err.find("--port 0"), std::string::npos) << second.err;
  EXPECT_EQ(RunTool({"serve", "--listen", "localhost"}).status, 2);
}

}  // namespace
}  // namespace vorlane::test
