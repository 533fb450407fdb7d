#include "draw/bridge.h"

#include <algorithm>
#include <new>

#include "core/numeric.h"
#include "draw/graphics.h"
#include "draw/pixel_runs.h"

namespace vorlane {

uint32_t MakeArgb(uint32_t alpha, int32_t color) {
  const auto bits = static_cast<uint32_t>(color);
  const uint32_t red = bits & 0xFFu;
  const uint32_t green = (bits >> 8) & 0xFFu;
  const uint32_t blue = (bits >> 16) & 0xFFu;
  return (alpha & 0xFFu) << 24 | red << 16 | green << 8 | blue;
}

uint32_t ColorToArgb(int32_t color, int32_t alpha, double completeness) {
  const int32_t effective = Trunc(alpha * completeness);
  return MakeArgb(LowByte(effective), color);
}

void SetSourceArgb(cairo_t* cr, uint32_t argb) {
  constexpr double kByteScale = 255.0;
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFFu) / kByteScale, ((argb >> 8) & 0xFFu) / kByteScale,
                        (argb & 0xFFu) / kByteScale, (argb >> 24) / kByteScale);
}

bool DrawingBridge::OpenTile(int32_t x, int32_t y, Canvas* canvas) {
  const int32_t width = std::min(kMaxTileSide, state_.Width - x);
  const int32_t height = std::min(kMaxTileSide, state_.Height - y);
  auto* bitmap = new (std::nothrow) BitmapOverPixels;
  if (bitmap == nullptr) return false;
  state_.DrawingBitmap = bitmap;
  // Displayed row y is memory row Height - 1 - y; a negative stride walks up
  // the memory rows as cairo walks down the tile.
  const int64_t stride = int64_t{state_.Width} * kBytesPerPixel;
  uint8_t* topLeft = state_.Pixels + (int64_t{state_.Height} - 1 - y) * stride + int64_t{x} * kBytesPerPixel;
  bitmap->surface = cairo_image_surface_create_for_data(topLeft, CAIRO_FORMAT_RGB24, width, height,
                                                        static_cast<int>(-stride));
  bitmap->context = cairo_create(bitmap->surface);
  if (cairo_status(bitmap->context) != CAIRO_STATUS_SUCCESS) {
    CloseTile();
    return false;
  }
  cairo_set_operator(bitmap->context, CAIRO_OPERATOR_OVER);
  canvas->cr = bitmap->context;
  canvas->x = x;
  canvas->y = y;
  canvas->width = width;
  canvas->height = height;
  return true;
}

void DrawingBridge::CloseTile() {
  DestroyDrawingBitmap(state_.DrawingBitmap);
  state_.DrawingBitmap = nullptr;
}

DrawingBridge::~DrawingBridge() {
  CloseTile();
  ClearMaskBytes(state_.Pixels, state_.ByteSize, state_.VectorUnitToUse());
}

void DestroyDrawingBitmap(BitmapOverPixels* bitmap) {
  if (bitmap == nullptr) return;
  if (bitmap->surface != nullptr) cairo_surface_flush(bitmap->surface);
  if (bitmap->context != nullptr) cairo_destroy(bitmap->context);
  if (bitmap->surface != nullptr) cairo_surface_destroy(bitmap->surface);
  delete bitmap;
}

bool GraphicsStartup(const GraphicsStartupInput&, void** token) {
  *token = nullptr;
  auto* session = new (std::nothrow) GraphicsSession;
  if (session == nullptr) return false;
  session->fontMap = pango_cairo_font_map_new();
  if (session->fontMap == nullptr) {
    delete session;
    return false;
  }
  *token = session;
  return true;
}

void GraphicsShutdown(void* token) {
  auto* session = static_cast<GraphicsSession*>(token);
  if (session == nullptr) return;
  g_object_unref(session->fontMap);
  delete session;
}

}  // namespace vorlane
