#include "testcard.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vorlane::cli {
namespace {

constexpr std::string_view kTestCardName = "testcard";

struct Rgb {
  double r, g, b;
};

// Full-intensity bars, then a mid grey, left to right.
constexpr Rgb kBars[] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                         {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0.5, 0.5, 0.5}};

// Hue h in [0, 6) at full saturation and value, as bytes.
void HueToBytes(double h, uint8_t* bgr) {
  const double f = h - std::floor(h);
  const int sector = static_cast<int>(std::floor(h)) % 6;
  const uint8_t up = static_cast<uint8_t>(255.0 * f);
  const uint8_t down = static_cast<uint8_t>(255.0 * (1.0 - f));
  uint8_t r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = 255; g = up; break;
    case 1: r = down; g = 255; break;
    case 2: g = 255; b = up; break;
    case 3: g = down; b = 255; break;
    case 4: r = up; b = 255; break;
    default: r = 255; b = down; break;
  }
  bgr[0] = b;
  bgr[1] = g;
  bgr[2] = r;
}

// The grey and hue ramps, written straight into the surface's pixels
// (cairo's RGB24 is B, G, R, X in memory on little-endian machines).
void DrawRamps(cairo_surface_t* surface, int32_t width, int32_t top, int32_t bandHeight) {
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = top; y < top + 2 * bandHeight; ++y) {
    uint8_t* row = data + static_cast<size_t>(y) * stride;
    const bool grey = y < top + bandHeight;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = row + static_cast<size_t>(x) * 4;
      if (grey) {
        const uint8_t v = static_cast<uint8_t>((255 * x) / (width - 1));
        px[0] = px[1] = px[2] = v;
      } else {
        HueToBytes(6.0 * x / width, px);
      }
      px[3] = 0xFF;
    }
  }
  cairo_surface_mark_dirty(surface);
}

void DrawCard(cairo_t* cr, cairo_surface_t* surface, int32_t w, int32_t h) {
  const double W = w, H = h;
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);

  // Colour bars over the top half.
  const int32_t barsBottom = h / 2;
  for (int i = 0; i < 8; ++i) {
    const double x0 = std::floor(W * i / 8), x1 = std::floor(W * (i + 1) / 8);
    cairo_set_source_rgb(cr, kBars[i].r, kBars[i].g, kBars[i].b);
    cairo_rectangle(cr, x0, 0, x1 - x0, barsBottom);
    cairo_fill(cr);
  }

  // Grey ramp, then hue ramp.
  const int32_t band = std::max(1, h / 10);
  DrawRamps(surface, w, barsBottom, std::min(band, (h - barsBottom) / 2));
  const double lower = std::min<double>(h, barsBottom + 2 * band);

  // Lower strip, left third: fine vertical lines of 1, 2 and 3 pixels, then
  // fine horizontal lines.
  const double third = std::floor(W / 3);
  cairo_save(cr);
  cairo_rectangle(cr, 0, lower, third, H - lower);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  const double half = std::floor(third / 2);
  for (int period = 1; period <= 3; ++period) {
    const double x0 = std::floor(half * (period - 1) / 3), x1 = std::floor(half * period / 3);
    for (double x = x0; x < x1; x += 2 * period) cairo_rectangle(cr, x, lower, period, H - lower);
  }
  for (double y = lower; y < H; y += 2) cairo_rectangle(cr, half, y, third - half, 1);
  cairo_fill(cr);
  cairo_restore(cr);

  // Lower strip, right third: a checkerboard.
  const double cell = std::max(2.0, std::floor(H / 24));
  cairo_save(cr);
  cairo_rectangle(cr, W - third, lower, third, H - lower);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
  for (double y = lower, j = 0; y < H; y += cell, ++j)
    for (double x = W - third, i = 0; x < W; x += cell, ++i)
      if ((static_cast<int>(i) + static_cast<int>(j)) % 2 == 0) cairo_rectangle(cr, x, y, cell, cell);
  cairo_fill(cr);
  cairo_restore(cr);

  // A circle and a cross through the centre, and a frame along the edges.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, std::max(1.0, std::floor(H / 120)));
  cairo_arc(cr, W / 2, H / 2, std::min(W, H) * 0.4, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, W / 2 - H * 0.1, std::floor(H / 2) + 0.5);
  cairo_line_to(cr, W / 2 + H * 0.1, std::floor(H / 2) + 0.5);
  cairo_move_to(cr, std::floor(W / 2) + 0.5, H / 2 - H * 0.1);
  cairo_line_to(cr, std::floor(W / 2) + 0.5, H / 2 + H * 0.1);
  cairo_rectangle(cr, 0.5, 0.5, W - 1, H - 1);
  cairo_stroke(cr);

  // The name and size in the middle of the lower strip.
  const double textHeight = std::max(4.0, std::floor((H - lower) * 0.45));
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "DejaVu Sans");
  pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_font_description_set_absolute_size(font, textHeight * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  const std::string label = "Vorlane " + std::to_string(w) + "\u00d7" + std::to_string(h);
  pango_layout_set_text(layout, label.c_str(), -1);
  int textW = 0, textH = 0;
  pango_layout_get_pixel_size(layout, &textW, &textH);
  const double scale = textW > third ? third / textW : 1.0;
  cairo_save(cr);
  cairo_translate(cr, W / 2 - textW * scale / 2, (lower + H) / 2 - textH * scale / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_rgb(cr, 1, 0.85, 0.2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace

bool IsTestCard(const std::string& name) {
  return name == kTestCardName || name.rfind(std::string(kTestCardName) + ":", 0) == 0;
}

void ParseSize(const std::string& text, int32_t& width, int32_t& height) {
  const size_t x = text.find_first_of("xX");
  auto number = [&](const std::string& part) -> int64_t {
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
      UsageError("bad size '" + text + "': write it as WIDTHxHEIGHT, e.g. 640x360");
    return std::strtoll(part.c_str(), nullptr, 10);
  };
  if (x == std::string::npos) number("");
  const int64_t w = number(text.substr(0, x)), h = number(text.substr(x + 1));
  if (w < 2 || h < 2 || w > kMaxSide || h > kMaxSide)
    UsageError("bad size '" + text + "': each side must be 2 to " + std::to_string(kMaxSide));
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
}

void TestCardSize(const std::string& name, int32_t& width, int32_t& height) {
  width = kTestCardWidth;
  height = kTestCardHeight;
  if (name != kTestCardName) ParseSize(name.substr(kTestCardName.size() + 1), width, height);
}

Image MakeTestCard(const std::string& name) {
  int32_t width = 0, height = 0;
  TestCardSize(name, width, height);
  return MakeTestCard(width, height);
}

Image MakeTestCard(int32_t width, int32_t height) {
  Image image(width, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    Failure("cannot draw the test card");
  }
  cairo_t* cr = cairo_create(surface);
  DrawCard(cr, surface, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image.DisplayedRow(y);
    std::memcpy(row, data + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    for (int32_t x = 0; x < width; ++x) row[x * 4 + 3] = 0;  // MaskByte 0
  }
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace vorlane::cli
