// serve: a local web page for trying the operations on a picture, with a
// live preview rendered by the component.
//
// Safety: the server listens on 127.0.0.1 unless told otherwise; every
// request must carry the random key of the printed address as the first
// part of its path and a Host header that names this server (so that a page
// of another site, even one whose name resolves here, cannot drive it); a
// request with an Origin must come from the page itself.  Uploads are held
// in memory, limited in bytes and checked by their header before they are
// decoded.  No request names a file: the server opens no file but the
// picture given on its command line.  A bad request is answered with a 4xx
// status and a one-line reason, and the server goes on.
#include <arpa/inet.h>
#include <httplib.h>
#include <pango/pangocairo.h>
#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "commands.h"
#include "serve.h"
#include "serve_assets.h"
#include "testcard.h"

namespace vorlane::cli {
namespace {

using namespace serve;

// An upload's most bytes, and most pixels by its header.
constexpr size_t kMaxUploadBytes = size_t{64} << 20;
constexpr int64_t kMaxUploadPixels = int64_t{8192} * 8192;
constexpr int32_t kTestCardPreviewWidth = 1280;
constexpr int32_t kTestCardPreviewHeight = 720;
constexpr size_t kTokenBytes = 16;
constexpr time_t kSocketTimeoutSeconds = 10;

std::string RandomToken() {
  uint8_t bytes[kTokenBytes];
  for (size_t done = 0; done < sizeof bytes;) {
    const ssize_t n = getrandom(bytes + done, sizeof bytes - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failure(std::string("no random numbers for the key: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing about the key.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

bool IsWildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }
bool IsLoopback(const std::string& address) { return address.rfind("127.", 0) == 0 || address == "::1"; }

bool IsAddressLiteral(const std::string& host) {
  uint8_t buffer[16];
  if (inet_pton(AF_INET, host.c_str(), buffer) == 1) return true;
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), buffer) == 1;
}

// The address as it appears in a URL and a Host header.
std::string UrlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

struct Site {
  std::string token;
  std::string listen;
  int port = 0;

  std::mutex mutex;  // guards the pictures; each is read-only once made
  std::shared_ptr<const Picture> given, testcard, upload;

  std::shared_ptr<const Picture> Find(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (id == "given" || (id.empty() && given)) return given;
    if (id == "upload") return upload;
    if (id == "testcard" || id.empty()) return testcard;
    return nullptr;
  }

  // A Host header names this server: its port, and the address it listens
  // on (localhost too for a loopback address; any address literal when it
  // listens on every address).  A name other than localhost could be
  // anyone's, pointed here to reach the server from another site's page.
  bool HostIsOurs(const std::string& header) const {
    const size_t colon = header.rfind(':');
    if (colon == std::string::npos || header.substr(colon + 1) != std::to_string(port)) return false;
    const std::string host = header.substr(0, colon);
    if (IsWildcard(listen)) return host == "localhost" || IsAddressLiteral(host);
    if (IsLoopback(listen) && host == "localhost") return true;
    return host == UrlHost(listen);
  }
};

void Reply(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// The font families installed, for the page's font choice.
std::string FontsJson() {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(pango_font_family_get_name(families[i]));
  g_free(families);
  g_object_unref(map);
  std::sort(names.begin(), names.end());
  std::string json = "[";
  for (const std::string& name : names) {
    if (json.size() > 1) json += ",";
    json += JsonString(name);
  }
  return json + "]";
}

std::string PicturesJson(Site& site) {
  std::string json = "[";
  for (const char* id : {"given", "testcard", "upload"}) {
    const std::shared_ptr<const Picture> p = site.Find(id);
    if (!p || p->id != id) continue;
    const Image& preview = p->PreviewImage();
    if (json.size() > 1) json += ",";
    json += "{\"id\":" + JsonString(p->id) + ",\"name\":" + JsonString(p->name) +
            ",\"width\":" + std::to_string(p->full.width()) + ",\"height\":" + std::to_string(p->full.height()) +
            ",\"previewWidth\":" + std::to_string(preview.width()) +
            ",\"previewHeight\":" + std::to_string(preview.height()) + "}";
  }
  return json + "]";
}

// The picture as PNG, or for the page's canvas as bytes R, G, B, A top-down
// (A = 255) with its size in the headers: no encoding, so the preview is quick.
void SendImage(httplib::Response& res, const Image& image, const std::string& format) {
  res.set_header("X-Width", std::to_string(image.width()));
  res.set_header("X-Height", std::to_string(image.height()));
  if (format == "png") {
    const std::vector<uint8_t> png = EncodePng(image);
    res.set_content(reinterpret_cast<const char*>(png.data()), png.size(), "image/png");
    return;
  }
  std::string rgba(image.byteSize(), '\0');
  const size_t rowBytes = static_cast<size_t>(image.width()) * 4;
  for (int32_t y = 0; y < image.height(); ++y) {
    const uint8_t* in = image.DisplayedRow(y);
    char* out = rgba.data() + static_cast<size_t>(y) * rowBytes;
    for (size_t x = 0; x < rowBytes; x += 4) {
      out[x] = static_cast<char>(in[x + 2]);
      out[x + 1] = static_cast<char>(in[x + 1]);
      out[x + 2] = static_cast<char>(in[x]);
      out[x + 3] = static_cast<char>(0xFF);
    }
  }
  res.set_content(rgba, "application/octet-stream");
}

// Runs a handler; what it throws becomes the answer: a usage error (a bad
// chain, a bad font) 400, a failure of the component or a file 422, no
// memory 503.
template <class Handler>
httplib::Server::Handler Guarded(Handler handler) {
  return [handler](const httplib::Request& req, httplib::Response& res) {
    try {
      handler(req, res);
    } catch (const CliError& e) {
      Reply(res, e.kind == CliError::kUsage ? 400 : 422, e.what());
    } catch (const std::bad_alloc&) {
      Reply(res, 503, "out of memory");
    } catch (const std::exception& e) {
      Reply(res, 500, e.what());
    }
  };
}

std::shared_ptr<const Picture> Source(Site& site, const httplib::Request& req) {
  const std::shared_ptr<const Picture> picture = site.Find(req.get_param_value("source"));
  if (!picture) UsageError("no picture '" + req.get_param_value("source") + "' (given, testcard or upload)");
  return picture;
}

bool FullSize(const httplib::Request& req) {
  const std::string size = req.get_param_value("size");
  if (size != "" && size != "preview" && size != "full") UsageError("size is preview or full, not '" + size + "'");
  return size == "full";
}

std::string Format(const httplib::Request& req) {
  const std::string format = req.get_param_value("format");
  if (format != "" && format != "png" && format != "rgba") UsageError("format is png or rgba, not '" + format + "'");
  return format.empty() ? "png" : format;
}

Chain ChainOf(const httplib::Request& req) {
  return ReadChain(req.body, req.get_param_value("font"), req.get_param_value("overlay"));
}

// A name fit for a command line: the upload's base name with anything but
// letters, digits, '.', '-' and '_' replaced.
std::string SafeName(const std::string& name) {
  std::string base = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  if (base.empty() || base[0] == '.' || base[0] == '-') base = "upload" + base;
  return base.substr(0, 100);
}

void Upload(Site& site, const httplib::Request& req, httplib::Response& res) {
  const std::vector<uint8_t> data(req.body.begin(), req.body.end());
  const std::string name = SafeName(req.get_param_value("name"));
  int64_t width = 0, height = 0;
  if (!PictureHeaderSize(data, width, height))
    return Reply(res, 415, "the upload is not a readable PNG or JPEG file");
  if (width * height > kMaxUploadPixels || !SizeFits(width, height))
    return Reply(res, 413, "the upload is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels; at most " + std::to_string(kMaxUploadPixels) + " pixels are taken");
  auto picture = std::make_shared<const Picture>(MakePicture("upload", name, DecodePicture(data, name)));
  {
    std::lock_guard<std::mutex> lock(site.mutex);
    site.upload = std::move(picture);
  }
  res.set_content(PicturesJson(site), "application/json");
}

void Route(httplib::Server& server, Site& site) {
  const std::string root = "/" + site.token + "/";
  // Every request: the Host and the key before anything else.
  server.set_pre_routing_handler([&site, root](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    const std::string host = req.get_header_value("Host");
    if (!site.HostIsOurs(host)) {
      Reply(res, 403, "the Host header '" + host + "' does not name this server");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path.size() < root.size() || !SameKey(std::string_view(req.path).substr(0, root.size()), root)) {
      Reply(res, 403, "the address lacks the key the server printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
      Reply(res, 403, "requests from other pages are refused");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413) Reply(res, 413, "the request is larger than " + std::to_string(kMaxUploadBytes >> 20) + " MiB");
    else if (res.status == 404) Reply(res, 404, "no such page");
    else Reply(res, res.status, "bad request");
  });

  for (size_t i = 0; i < kWebAssetCount; ++i) {
    const WebAsset& asset = kWebAssets[i];
    const std::string path = root + (asset.name == std::string_view("index.html") ? "" : asset.name);
    server.Get(path, [&asset](const httplib::Request&, httplib::Response& res) {
      res.set_header("Content-Security-Policy",
                     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
                     "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'");
      res.set_content(asset.data, asset.size, asset.type);
    });
  }
  server.Get(root + "members", Guarded([](const httplib::Request&, httplib::Response& res) {
               static const std::string json = MembersJson();
               res.set_content(json, "application/json");
             }));
  server.Get(root + "fonts", Guarded([](const httplib::Request&, httplib::Response& res) {
               static const std::string json = FontsJson();
               res.set_content(json, "application/json");
             }));
  server.Get(root + "pictures", Guarded([&site](const httplib::Request&, httplib::Response& res) {
               res.set_content(PicturesJson(site), "application/json");
             }));
  server.Get(root + "picture", Guarded([&site](const httplib::Request& req, httplib::Response& res) {
               const std::shared_ptr<const Picture> picture = Source(site, req);
               SendImage(res, FullSize(req) ? picture->full : picture->PreviewImage(), Format(req));
             }));
  server.Post(root + "picture", Guarded([&site](const httplib::Request& req, httplib::Response& res) {
                Upload(site, req, res);
              }));
  server.Post(root + "render", Guarded([&site](const httplib::Request& req, httplib::Response& res) {
                const std::shared_ptr<const Picture> picture = Source(site, req);
                const bool full = FullSize(req);
                const std::string format = Format(req);
                SendImage(res, Render(*picture, ChainOf(req), full), format);
              }));
  server.Post(root + "commands", Guarded([&site](const httplib::Request& req, httplib::Response& res) {
                const std::shared_ptr<const Picture> picture = Source(site, req);
                res.set_content(CommandsJson(*picture, ChainOf(req)), "application/json");
              }));
}

}  // namespace

int Serve(const CommandLine& line) {
  if (line.positional.size() > 1) UsageError("serve takes at most one picture (see vorlane serve --help)");
  Site site;
  site.listen = line.listen;
  uint8_t probe[16];
  if (inet_pton(AF_INET, site.listen.c_str(), probe) != 1 && inet_pton(AF_INET6, site.listen.c_str(), probe) != 1)
    UsageError("--listen wants a numeric address such as 127.0.0.1, not '" + site.listen + "'");
  site.token = RandomToken();
  if (!line.positional.empty()) {
    const std::string& path = line.positional[0];
    site.given = std::make_shared<const Picture>(
        MakePicture("given", path, IsTestCard(path) ? MakeTestCard(path) : ReadPicture(path)));
  }
  site.testcard = std::make_shared<const Picture>(
      MakePicture("testcard",
                  "testcard:" + std::to_string(kTestCardPreviewWidth) + "x" + std::to_string(kTestCardPreviewHeight),
                  MakeTestCard(kTestCardPreviewWidth, kTestCardPreviewHeight)));

  // Ctrl-C and SIGTERM are taken by one thread, which stops the server; the
  // server's threads inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  // Not the library's default of SO_REUSEPORT too, which lets a second
  // server share a port in use instead of failing.
  server.set_socket_options([](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.set_payload_max_length(kMaxUploadBytes);
  server.set_read_timeout(kSocketTimeoutSeconds, 0);
  server.set_write_timeout(kSocketTimeoutSeconds, 0);
  Route(server, site);
  if (line.port == 0) {
    site.port = server.bind_to_any_port(site.listen);
    if (site.port < 0) Failure("cannot listen on " + site.listen + ": " + std::strerror(errno));
  } else {
    site.port = static_cast<int>(line.port);
    if (!server.bind_to_port(site.listen, site.port))
      Failure("cannot listen on " + site.listen + " port " + std::to_string(site.port) + ": " +
              std::strerror(errno) + " (--port 0 takes any free port)");
  }
  const std::string shown = IsWildcard(site.listen) ? "127.0.0.1" : UrlHost(site.listen);
  std::printf("vorlane serve: http://%s:%d/%s/\n", shown.c_str(), site.port, site.token.c_str());
  if (!IsLoopback(site.listen))
    std::printf("vorlane serve: listening on %s: whoever reaches it and has the address can use the page\n",
                site.listen.c_str());
  std::fflush(stdout);

  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int signal = 0;
    if (sigwait(&stopSignals, &signal) == 0 && signal != 0) signalled = true;
    server.stop();
  });
  const bool listened = server.listen_after_bind();
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!listened && !signalled) Failure("the server stopped on an error");
  std::fprintf(stderr, "vorlane serve: stopped\n");
  return 0;
}

}  // namespace vorlane::cli
