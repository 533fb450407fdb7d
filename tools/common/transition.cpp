// The transition renderer (transition.h states the rule).  Per frame: the
// coverage picture is cleared to black and drawn on, a copy of A is drawn on,
// and one pass blends the two with B into `out`.  The working pictures are
// kept for the next frame of the same size, so a run of frames allocates
// once; the object is bound to each in turn, and to nothing of the caller's.
#include "transition.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <string_view>

#include "vorlane/members.h"
#include "vorlane/vorlane.h"

namespace {

constexpr LONG kCoverageColor = 0xFFFFFF;  // white: every covered byte becomes 255
constexpr LONG kOpaque = 255;
constexpr LONG kNoTint = 0;  // Alpha 0: the tint leaves the moved bytes as they are
constexpr size_t kChannels = 4;
constexpr uint32_t kFull = 255;

// The pattern codes, from DrawMovObject's `Type` in the member table.
constexpr std::span<const vorlane::automation::CodeRange> PatternCodes() {
  for (const vorlane::automation::Member& m : vorlane::automation::kMembers) {
    if (m.name != std::string_view("DrawMovObject")) continue;
    for (const vorlane::automation::Param& p : m.Params())
      if (p.name == std::string_view("Type")) return p.hint.codes;
  }
  return {};
}
static_assert(!PatternCodes().empty(), "DrawMovObject's Type lists its codes");

SAFEARRAY* MakePicture(int32_t width, int32_t height) {
  SAFEARRAYBOUND bounds[3] = {{static_cast<ULONG>(kChannels), 0}, {static_cast<ULONG>(width), 0},
                              {static_cast<ULONG>(height), 0}};
  SAFEARRAY* picture = SafeArrayCreate(VT_UI1, 3, bounds);
  if (picture != nullptr && picture->pvData == nullptr) {
    SafeArrayDestroy(picture);
    return nullptr;
  }
  return picture;
}

}  // namespace

struct VorlaneTransition {
  IVideoTransform* object = nullptr;
  SAFEARRAY* coverage = nullptr;  // C, bottom-up
  SAFEARRAY* moved = nullptr;     // M, bottom-up
  int32_t width = 0;
  int32_t height = 0;

  ~VorlaneTransition() {
    ReleasePictures();
    if (object != nullptr) object->Release();
  }
  void ReleasePictures() {
    if (coverage != nullptr) SafeArrayDestroy(coverage);
    if (moved != nullptr) SafeArrayDestroy(moved);
    coverage = moved = nullptr;
    width = height = 0;
  }
  bool Fit(int32_t w, int32_t h) {
    if (w == width && h == height && coverage != nullptr) return true;
    ReleasePictures();
    coverage = MakePicture(w, h);
    moved = MakePicture(w, h);
    if (coverage == nullptr || moved == nullptr) {
      ReleasePictures();
      return false;
    }
    width = w;
    height = h;
    return true;
  }
  // Draws the pattern on `picture` in place; S_FALSE for a picture the
  // component cannot work on.
  HRESULT Draw(SAFEARRAY* picture, double p, int32_t type, int32_t divisions, LONG color, LONG alpha) {
    HRESULT hr = object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(picture));
    if (hr == S_OK) hr = object->DrawMovObject(p, type, divisions, color, alpha);
    return hr;
  }
};

extern "C" {

VorlaneTransition* VorlaneTransitionCreate(void) {
  try {
    auto* renderer = new (std::nothrow) VorlaneTransition;
    if (renderer == nullptr) return nullptr;
    IClassFactory* factory = nullptr;
    if (FAILED(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        factory == nullptr) {
      delete renderer;
      return nullptr;
    }
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IVideoTransform, reinterpret_cast<void**>(&renderer->object));
    factory->Release();
    if (FAILED(hr) || renderer->object == nullptr) {
      renderer->object = nullptr;
      delete renderer;
      return nullptr;
    }
    return renderer;
  } catch (...) {
    return nullptr;
  }
}

void VorlaneTransitionDestroy(VorlaneTransition* renderer) { delete renderer; }

int32_t VorlaneTransitionIsPattern(int32_t type) {
  for (const vorlane::automation::CodeRange& range : PatternCodes())
    if (type >= range.first && type <= range.last) return 1;
  return 0;
}

int32_t VorlaneTransitionRender(VorlaneTransition* renderer, const uint8_t* a, const uint8_t* b, uint8_t* out,
                                int32_t width, int32_t height, int32_t rowOrder, double completeness, int32_t type,
                                int32_t divisions) {
  try {
    if (renderer == nullptr || a == nullptr || b == nullptr || out == nullptr || width < 0 || height < 0 ||
        (rowOrder != VORLANE_ROWS_BOTTOM_UP && rowOrder != VORLANE_ROWS_TOP_DOWN))
      return VORLANE_TRANSITION_BAD_ARGUMENT;
    const size_t rowBytes = static_cast<size_t>(width) * kChannels;
    if (width < 2 || height < 2) {
      // No pattern is drawn on such a picture: nothing is covered.
      if (out != a) std::memmove(out, a, rowBytes * static_cast<size_t>(height));
      return VORLANE_TRANSITION_TOO_SMALL;
    }
    if (static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height) > 0x7FFFFFFFu)
      return VORLANE_TRANSITION_BAD_ARGUMENT;  // beyond what the component holds
    if (!renderer->Fit(width, height)) return VORLANE_TRANSITION_NO_MEMORY;

    auto* coverage = static_cast<uint8_t*>(renderer->coverage->pvData);
    auto* moved = static_cast<uint8_t*>(renderer->moved->pvData);
    const bool topDown = rowOrder == VORLANE_ROWS_TOP_DOWN;
    // Caller row r is working row WorkRow(r) (working pictures are bottom-up).
    auto WorkRow = [&](int32_t r) { return static_cast<size_t>(topDown ? height - 1 - r : r) * rowBytes; };

    std::memset(coverage, 0, rowBytes * static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r)
      std::memcpy(moved + WorkRow(r), a + static_cast<size_t>(r) * rowBytes, rowBytes);
    HRESULT hr = renderer->Draw(renderer->coverage, completeness, type, divisions, kCoverageColor, kOpaque);
    if (hr == S_OK) hr = renderer->Draw(renderer->moved, completeness, type, divisions, 0, kNoTint);
    if (hr != S_OK) return VORLANE_TRANSITION_COMPONENT_FAILED;

    for (int32_t r = 0; r < height; ++r) {
      const uint8_t* c = coverage + WorkRow(r);
      const uint8_t* m = moved + WorkRow(r);
      const uint8_t* from = b + static_cast<size_t>(r) * rowBytes;
      uint8_t* to = out + static_cast<size_t>(r) * rowBytes;
      for (size_t i = 0; i < rowBytes; ++i) {
        const uint32_t cover = c[i & ~(kChannels - 1)];
        to[i] = static_cast<uint8_t>((m[i] * (kFull - cover) + from[i] * cover + kFull / 2) / kFull);
      }
    }
    return VORLANE_TRANSITION_DONE;
  } catch (const std::bad_alloc&) {
    return VORLANE_TRANSITION_NO_MEMORY;
  } catch (...) {
    return VORLANE_TRANSITION_COMPONENT_FAILED;
  }
}

}  // extern "C"
