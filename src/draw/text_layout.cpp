#include "draw/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi_objects.h"

namespace vorlane {
namespace {

constexpr double kReferenceEmPixels = 256;  // size at which a cell height is converted
constexpr LONG kMinWeight = 100;
constexpr LONG kMaxWeight = 1000;

std::string FaceOf(const LOGFONTA& logfont) {
  char face[LF_FACESIZE + 1] = {};
  std::memcpy(face, logfont.lfFaceName, LF_FACESIZE);
  return face[0] == 0 ? std::string(kDefaultFace) : std::string(face);
}

// The pango description of a logical font: face (fontconfig falls back to an
// installed face), em height in pixels, weight, italic.  A positive height is
// the cell height (ascent + descent) and becomes the em height that gives it.
PangoFontDescription* Describe(const LOGFONTA& logfont, PangoContext* context, double* emPixels) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, FaceOf(logfont).c_str());
  const LONG weight = logfont.lfWeight <= 0 ? FW_NORMAL : std::clamp(logfont.lfWeight, kMinWeight, kMaxWeight);
  pango_font_description_set_weight(description, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(description, logfont.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

  int64_t height = logfont.lfHeight;
  if (height == 0) height = kDefaultCellHeight;
  double em = static_cast<double>(height < 0 ? -height : height);
  if (height > 0) {
    pango_font_description_set_absolute_size(description, kReferenceEmPixels * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);
    const double cell = static_cast<double>(pango_font_metrics_get_ascent(metrics) +
                                            pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    if (cell > 0) em = em * kReferenceEmPixels / cell;
  }
  em = std::clamp(em, 1.0, kMaxEmPixels);
  pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
  *emPixels = em;
  return description;
}

bool IsLineBreakAt(const std::string& s, size_t i, size_t* length) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == '\n') return *length = 1, true;
  if (c == '\r') return *length = (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1, true;
  // U+2028 line separator, U+2029 paragraph separator.
  if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
    return *length = 3, true;
  return false;
}

}  // namespace

bool CreateTextFont(IFontDisp* font, HDC screen, LOGFONTA* logfont) {
  if (!ScreenDefaultFont(screen, logfont)) *logfont = DefaultLogFont();
  if (font == nullptr) return true;
  IFont* face = nullptr;
  if (FAILED(font->QueryInterface(IID_IFont, reinterpret_cast<void**>(&face))) || face == nullptr) return false;
  HFONT handle = nullptr;
  face->get_hFont(&handle);  // a failed call leaves the handle null
  LOGFONTA record;
  if (handle != nullptr && GetObjectA(handle, sizeof record, &record) == static_cast<int>(sizeof record))
    *logfont = record;
  face->Release();  // the handle belongs to the font object
  return true;
}

TextBlock::TextBlock(GraphicsSession* session, const LOGFONTA& logfont, BSTR text) {
  // Null characters would end pango's text; they draw nothing anyway.
  utf8_ = Utf16ToUtf8(text, SysStringLen(text));
  utf8_.erase(std::remove(utf8_.begin(), utf8_.end(), '\0'), utf8_.end());
  if (session == nullptr || utf8_.empty()) return;

  context_ = pango_font_map_create_context(session->fontMap);
  pango_cairo_context_set_resolution(context_, kScreenDotsPerInch);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context_, options);
  cairo_font_options_destroy(options);

  layout_ = pango_layout_new(context_);
  PangoFontDescription* description = Describe(logfont, context_, &emPixels_);
  pango_layout_set_font_description(layout_, description);
  pango_font_description_free(description);
  pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
  PangoAttrList* attributes = pango_attr_list_new();
  if (logfont.lfUnderline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (logfont.lfStrikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout_, attributes);
  pango_attr_list_unref(attributes);

  // The box is the union of every line's logical and ink rectangles: glyphs
  // may reach beyond their logical box (a "j" to the left, an italic "f" to
  // the right, stacked accents above).  Where the ink starts left of or above
  // the origin, the whole block is moved right or down by whole pixels, so
  // that the ink never starts before the origin and always lies in the box
  // (credits at their start and end positions then stand wholly outside the
  // picture).
  double top = 0, left = 0, right = 0, inkTop = 0, bottom = 0;
  size_t begin = 0;
  for (size_t i = 0;; ) {
    size_t breakLength = 0;
    const bool atEnd = i >= utf8_.size();
    if (!atEnd && !IsLineBreakAt(utf8_, i, &breakLength)) {
      ++i;
      continue;
    }
    Line line{begin, i, top, 0, 0, 0};
    if (lines_.size() < kKeptLayouts) {
      kept_.push_back(pango_layout_copy(layout_));
      pango_layout_set_text(kept_.back(), utf8_.data() + begin, static_cast<int>(i - begin));
    }
    lines_.push_back(line);
    PangoRectangle ink, logical;
    pango_layout_get_extents(LayoutOf(lines_.size() - 1), &ink, &logical);
    double x0 = static_cast<double>(logical.x) / PANGO_SCALE;
    double x1 = static_cast<double>(logical.x + logical.width) / PANGO_SCALE;
    double y0 = top + static_cast<double>(logical.y) / PANGO_SCALE;
    double y1 = top + static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
    if (ink.width > 0 && ink.height > 0) {
      x0 = std::min(x0, static_cast<double>(ink.x) / PANGO_SCALE);
      x1 = std::max(x1, static_cast<double>(ink.x + ink.width) / PANGO_SCALE);
      y0 = std::min(y0, top + static_cast<double>(ink.y) / PANGO_SCALE);
      y1 = std::max(y1, top + static_cast<double>(ink.y + ink.height) / PANGO_SCALE);
    }
    line.x = x0;
    line.width = x1 - x0;
    line.height = static_cast<double>(logical.height) / PANGO_SCALE;
    if (lines_.size() == 1 || x0 < left) left = x0;
    if (lines_.size() == 1 || x1 > right) right = x1;
    inkTop = std::min(inkTop, y0);
    bottom = std::max(bottom, y1);
    lines_.back() = line;
    top += line.height;
    if (atEnd) break;
    i += breakLength;
    begin = i;
  }
  bottom = std::max(bottom, top);
  shiftX_ = left < 0 ? std::ceil(-left) : 0;
  shiftY_ = inkTop < 0 ? std::ceil(-inkTop) : 0;
  box_.x = static_cast<float>(left + shiftX_);
  box_.y = static_cast<float>(inkTop + shiftY_);
  box_.width = static_cast<float>(right - left);
  box_.height = static_cast<float>(bottom - inkTop);
}

TextBlock::~TextBlock() {
  for (PangoLayout* kept : kept_) g_object_unref(kept);
  if (layout_ != nullptr) g_object_unref(layout_);
  if (context_ != nullptr) g_object_unref(context_);
}

PangoLayout* TextBlock::LayoutOf(size_t n) const {
  if (n < kept_.size()) return kept_[n];
  const Line& line = lines_[n];
  pango_layout_set_text(layout_, utf8_.data() + line.begin, static_cast<int>(line.end - line.begin));
  return layout_;
}

void TextBlock::Draw(const Canvas& canvas, double originX, double originY, uint32_t argb) const {
  if (layout_ == nullptr || !std::isfinite(originX) || !std::isfinite(originY)) return;
  const double left = originX + shiftX_;
  const double top = originY + shiftY_;
  // Ink may reach beyond the logical box (accents, descenders, italics).
  const double pad = 2 * emPixels_ + kClipMargin;
  SetSourceArgb(canvas.cr, argb);
  for (size_t n = 0; n < lines_.size(); ++n) {
    const Line& line = lines_[n];
    const double y = top + line.top;
    if (y + line.height + pad < canvas.y) continue;
    if (y - pad > static_cast<double>(canvas.y) + canvas.height) break;
    const double x = left + line.x;
    if (line.width > kMaxLinePixels || x + line.width + pad < canvas.x || x - pad > static_cast<double>(canvas.x) + canvas.width)
      continue;
    PangoLayout* layout = LayoutOf(n);
    cairo_move_to(canvas.cr, left - canvas.x, y - canvas.y);
    pango_cairo_show_layout(canvas.cr, layout);
  }
}

}  // namespace vorlane
