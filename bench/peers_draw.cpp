// Side by side: the drawing operations against cairo (lines, rectangles,
// ellipses, with the colour's alpha) and pango (text laid out and drawn each
// frame) on a surface over the same frame, and the overlay against
// cv::addWeighted.  The borders and the movable objects have no peer.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <opencv2/core.hpp>

#include "peers.h"
#include "vorlane/font.h"

namespace vorlane::bench {
namespace {

using CairoCall = std::function<void(cairo_t*)>;

// The frame under a cairo surface (B, G, R, unused: the frame's own layout),
// the picture put back before each timed call as for our objects.
void RegisterCairo(const std::string& name, CairoCall call) {
  benchmark::RegisterBenchmark(name.c_str(), [call](benchmark::State& state) {
    const std::vector<uint8_t>& picture = PhotoFrame();
    std::vector<uint8_t> pixels = picture;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, kHd.width,
                                                                   kHd.height, kHd.width * 4);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
      state.PauseTiming();
      std::memcpy(pixels.data(), picture.data(), pixels.size());
      cairo_surface_mark_dirty(surface);
      state.ResumeTiming();
      cairo_save(cr);
      call(cr);
      cairo_restore(cr);
      cairo_surface_flush(surface);
      benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
  })->Unit(benchmark::kMillisecond);
}

// Colour 0xBBGGRR with alpha 0..255, as the operations take it.
void Source(cairo_t* cr, uint32_t colour, int alpha) {
  cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0,
                        alpha / 255.0);
}

CairoCall Line(double width) {
  return [=](cairo_t* cr) {
    Source(cr, 0x3366CC, 255);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, 10, 20);
    cairo_line_to(cr, 1900, 1060);
    cairo_stroke(cr);
  };
}

void EllipsePath(cairo_t* cr, double left, double top, double right, double bottom) {
  cairo_save(cr);
  cairo_translate(cr, (left + right) / 2, (top + bottom) / 2);
  cairo_scale(cr, (right - left) / 2, (bottom - top) / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

CairoCall Shape(bool ellipse, bool solid, bool inverse) {
  return [=](cairo_t* cr) {
    Source(cr, 0x3366CC, 200);
    const double l = inverse ? 400 : 100, t = inverse ? 300 : 100, r = inverse ? 1500 : 1800, b = inverse ? 800 : 1000;
    if (inverse) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_rectangle(cr, 0, 0, kHd.width, kHd.height);
    }
    if (ellipse) EllipsePath(cr, l, t, r, b);
    else cairo_rectangle(cr, l, t, r - l, b - t);
    if (solid || inverse) {
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  };
}

CairoCall Text(std::string text, const char* font) {
  return [=](cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    Source(cr, 0xFFFFFF, 255);
    cairo_move_to(cr, 200, 400);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
  };
}

// A font object as hosts pass it; released with the process.
IFontDisp* Font(int points, bool bold) {
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = const_cast<LPOLESTR>(u"DejaVu Sans");
  desc.cySize.int64 = points * 10000;
  desc.sWeight = bold ? FW_BOLD : FW_NORMAL;
  IFontDisp* font = nullptr;
  OleCreateFontIndirect(&desc, IID_IFontDisp, reinterpret_cast<void**>(&font));
  return font;
}

std::string Repeat(const std::string& line, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += line;
  return all;
}

BSTR Wide(const std::string& text) {
  const std::u16string wide(text.begin(), text.end());
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// The overlay: the picture shifted by a few pixels, so that it differs from
// the frame under it.
SAFEARRAY* Overlay(int32_t width, int32_t height) {
  SAFEARRAYBOUND bounds[3] = {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
  const std::vector<uint8_t> picture = PhotoPicture(width, height);
  std::memcpy(array->pvData, picture.data() + 4096, picture.size() - 4096);
  return array;
}

OpenCvCall Blend(double alpha, bool quarter) {
  return [=](const cv::Mat& in, cv::Mat& out) {
    static const std::vector<uint8_t> overlay = PhotoPicture(kHd.width, kHd.height);
    const cv::Mat over(kHd.height, kHd.width, CV_8UC4, const_cast<uint8_t*>(overlay.data()));
    if (!quarter) {
      cv::addWeighted(in, 1 - alpha, over, alpha, 0, out);
      return;
    }
    in.copyTo(out);
    const cv::Rect r(480, 270, 960, 540);
    cv::addWeighted(in(r), 1 - alpha, over(cv::Rect(0, 0, 960, 540)), alpha, 0, out(r));
  };
}

const bool kRegistered = [] {
  const std::string title = "The Title of the Film\nsecond line";
  const std::string longText = Repeat("A long caption that runs across the frame, line after line.\n", 12);
  const std::string credits = Repeat("Director of Photography  Some Name\n", 20);
  const std::string longCredits = Repeat("Director of Photography  Some Name\n", 200);
  IFontDisp* bold36 = Font(36, true);
  IFontDisp* regular24 = Font(24, false);
  SAFEARRAY* full = Overlay(kHd.width, kHd.height);
  SAFEARRAY* quarter = Overlay(960, 540);
  struct DrawCase {
    const char* operation;
    const char* variant;
    OurCall ours;
    std::vector<std::pair<const char*, CairoCall>> cairo;
    std::vector<std::pair<const char*, OpenCvCall>> opencv = {};
  };
  const BSTR titleText = Wide(title), longTextB = Wide(longText), creditsB = Wide(credits), longCreditsB = Wide(longCredits);
  const DrawCase cases[] = {
      {"DrawLine", "typical", [](IVideoTransform* t) { return t->DrawLine(0.8, 10, 20, 1900, 1060, 0x3366CC, 255, 5); }, {{"cairo", Line(5)}}},
      {"DrawLine", "widest", [](IVideoTransform* t) { return t->DrawLine(1, 10, 20, 1900, 1060, 0x3366CC, 255, 100); }, {{"cairo", Line(100)}}},
      {"DrawRectangle", "solid", [](IVideoTransform* t) { return t->DrawRectangle(0.8, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_TRUE); }, {{"cairo", Shape(false, true, false)}}},
      {"DrawRectangle", "outline", [](IVideoTransform* t) { return t->DrawRectangle(1, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_FALSE); }, {{"cairo", Shape(false, false, false)}}},
      {"DrawEllipse", "solid", [](IVideoTransform* t) { return t->DrawEllipse(0.8, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_TRUE); }, {{"cairo", Shape(true, true, false)}}},
      {"DrawEllipse", "outline", [](IVideoTransform* t) { return t->DrawEllipse(1, 100, 100, 1800, 1000, 0x3366CC, 200, VARIANT_FALSE); }, {{"cairo", Shape(true, false, false)}}},
      {"DrawInvRectangle", "typical", [](IVideoTransform* t) { return t->DrawInvRectangle(0.8, 400, 300, 1500, 800, 0x3366CC, 200); }, {{"cairo", Shape(false, true, true)}}},
      {"DrawInvEllipse", "typical", [](IVideoTransform* t) { return t->DrawInvEllipse(0.8, 400, 300, 1500, 800, 0x3366CC, 200); }, {{"cairo", Shape(true, true, true)}}},
      {"DrawImage", "full frame", [full](IVideoTransform* t) { SAFEARRAY* a = full; return t->DrawImage(0.7, 0, 0, &a, -1, 200); }, {}, {{"addWeighted", Blend(200 / 255.0, false)}}},
      {"DrawImage", "colour key", [full](IVideoTransform* t) { SAFEARRAY* a = full; return t->DrawImage(0.7, 0, 0, &a, 0x123456, 200); }, {}, {{"addWeighted", Blend(200 / 255.0, false)}}},
      {"DrawImagePtr", "quarter", [quarter](IVideoTransform* t) { return t->DrawImagePtr(0.7, 480, 270, reinterpret_cast<unsigned char*>(quarter), -1, 200); }, {}, {{"addWeighted", Blend(200 / 255.0, true)}}},
      {"DrawTextA", "title", [=](IVideoTransform* t) { return t->DrawTextA(0.8, 200, 400, titleText, bold36, 0xFFFFFF, 255); }, {{"pango", Text(title, "DejaVu Sans Bold 36")}}},
      {"DrawTextA", "long", [=](IVideoTransform* t) { return t->DrawTextA(1, 10, 10, longTextB, regular24, 0xFFFFFF, 255); }, {{"pango", Text(longText, "DejaVu Sans 24")}}},
      {"DrawCredits", "20 lines", [=](IVideoTransform* t) { return t->DrawCredits(0.5, creditsB, nullptr, 0xFFFFFF, 255, 6101); }, {{"pango", Text(credits, "DejaVu Sans 12")}}},
      {"DrawCredits", "200 lines", [=](IVideoTransform* t) { return t->DrawCredits(0.5, longCreditsB, nullptr, 0xFFFFFF, 255, 6101); }, {{"pango", Text(longCredits, "DejaVu Sans 12")}}},
      {"DrawBorder", "solid", [](IVideoTransform* t) { return t->DrawBorder(1, 0x3366CC, 40, 10100); }, {}},
      {"DrawBorder", "soft", [](IVideoTransform* t) { return t->DrawBorder(1, 0x3366CC, 40, 10200); }, {}},
      {"DrawBorder", "largest", [](IVideoTransform* t) { return t->DrawBorder(1, 0x3366CC, 540, 10300); }, {}},
      {"DrawMovObject", "typical", [](IVideoTransform* t) { return t->DrawMovObject(0.5, 1305, 4, 0x3366CC, 160); }, {}},
      {"DrawMovObject", "finest", [](IVideoTransform* t) { return t->DrawMovObject(0.5, 2300, 270, 0x3366CC, 160); }, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    if (i == 0 || std::string(cases[i - 1].operation) != cases[i].operation)
      RegisterAcrossContents("Draw", cases[i].operation, cases[i].variant, cases[i].ours);
  for (const DrawCase& c : cases) {
    RegisterOurs(BenchName({"side", "Draw", c.operation, c.variant, "vorlane"}), kHd, c.ours);
    for (const auto& [who, call] : c.cairo) RegisterCairo(BenchName({"side", "Draw", c.operation, c.variant, who}), call);
    for (const auto& [how, call] : c.opencv)
      RegisterOpenCv(BenchName({"side", "Draw", c.operation, c.variant, std::string("opencv ") + how}), kHd, call);
  }
  return true;
}();

}  // namespace
}  // namespace vorlane::bench
