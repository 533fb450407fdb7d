// What the fuzz targets share: reading typed values from the input, objects
// made the way a host makes them, pictures and font objects.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "vorlane/font.h"
#include "vorlane/vorlane.h"

namespace vorlane::fuzz {

// A fault the sanitizers cannot see (a broken promise of the interface): the
// target stops here so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

// Doubles where arithmetic on arguments goes wrong most often.
inline double EdgeDouble(FuzzedDataProvider& in) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr double kEdges[] = {
      std::numeric_limits<double>::quiet_NaN(), kInf, -kInf, 0.0, -0.0, 1.0, -1.0, 0.5,
      2147483648.0, -2147483648.0, 2147483647.0, -2147483649.0, 4294967296.0, 1e308, -1e308,
      std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(), 255.0, 256.0, 360.0, -360.0, 100.0, -100.0,
      1e-300, 9.2233720368547758e18, -9.2233720368547758e18};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
    case 1: {
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      double v;
      static_assert(sizeof v == sizeof bits);
      __builtin_memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 2: return in.ConsumeIntegralInRange<int32_t>(-400, 400);
    default: return in.ConsumeFloatingPointInRange<double>(-1000.0, 1000.0);
  }
}

inline LONG EdgeLong(FuzzedDataProvider& in) {
  static constexpr LONG kEdges[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 0, -1, 1, 2,
                                    3, 255, 256, 65535, 65536, 0xFFFFFF, 0x1000000, -256, 1 << 30};
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
    case 1: return in.ConsumeIntegral<LONG>();
    default: return in.ConsumeIntegralInRange<LONG>(-300, 300);
  }
}

inline VARIANT_BOOL AnyBool(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return VARIANT_TRUE;
    case 1: return VARIANT_FALSE;
    default: return in.ConsumeIntegral<VARIANT_BOOL>();
  }
}

// A string of UTF-16 units from the input (any units: lone surrogates too).
inline std::u16string AnyText(FuzzedDataProvider& in, size_t maxUnits) {
  std::u16string text(in.ConsumeIntegralInRange<size_t>(0, maxUnits), u'\0');
  for (char16_t& c : text)
    c = in.ConsumeBool() ? static_cast<char16_t>(in.ConsumeIntegralInRange<int>(0x20, 0x7E))
                         : in.ConsumeIntegral<char16_t>();
  return text;
}

// A BSTR from the input; its byte length may be odd, so that its last unit
// is half a character.
inline BSTR AnyBstr(FuzzedDataProvider& in, size_t maxBytes) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return nullptr;
  if (in.ConsumeBool()) {
    const std::string bytes = in.ConsumeRandomLengthString(maxBytes);
    return SysAllocStringByteLen(bytes.data(), static_cast<UINT>(bytes.size()));
  }
  const std::u16string text = AnyText(in, maxBytes / 2);
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// One reference to an interface, released at the end of the scope.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* q) : p(q) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  T* operator->() const { return p; }
  T** put() { return &p; }
};

// A new object through the class object, as a host makes one.
inline IVideoTransform* NewTransform() {
  IClassFactory* factory = nullptr;
  FUZZ_CHECK(DllGetClassObject(CLSID_VideoTransform, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)) == S_OK);
  IVideoTransform* object = nullptr;
  FUZZ_CHECK(factory->CreateInstance(nullptr, IID_IVideoTransform,
                                     reinterpret_cast<void**>(&object)) == S_OK);
  factory->Release();
  return object;
}

// An ImageArray of width x height whose bytes come from the input (repeated
// when the input runs short).
inline SAFEARRAY* NewPicture(FuzzedDataProvider& in, int32_t width, int32_t height) {
  SAFEARRAYBOUND bounds[3] = {{4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
  FUZZ_CHECK(array != nullptr);
  auto* bytes = static_cast<uint8_t*>(array->pvData);
  const size_t size = static_cast<size_t>(width) * height * 4;
  const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  for (size_t i = 0; i < size; ++i)
    bytes[i] = pattern.empty() ? static_cast<uint8_t>((i * 2654435761u + seed) >> 13)
                               : static_cast<uint8_t>(pattern[i % pattern.size()] + (i / pattern.size()) * seed);
  return array;
}

// Hands the object a picture of the input's choice of size.
inline void LoadPicture(IVideoTransform* object, FuzzedDataProvider& in, int32_t maxSide) {
  const int32_t width = in.ConsumeIntegralInRange<int32_t>(2, maxSide);
  const int32_t height = in.ConsumeIntegralInRange<int32_t>(2, maxSide);
  SAFEARRAY* array = NewPicture(in, width, height);
  FUZZ_CHECK(object->SetSafeArray(&array) == S_OK);
  SafeArrayDestroy(array);
}

// A font object of the input's choice of face, size and style.
inline IFontDisp* NewFont(FuzzedDataProvider& in) {
  static constexpr const char16_t* kFaces[] = {u"DejaVu Sans", u"DejaVu Sans Mono", u"Serif", u"", u"No Such Face"};
  std::u16string face = kFaces[in.ConsumeIntegralInRange<size_t>(0, std::size(kFaces) - 1)];
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) face = AnyText(in, 40);
  FONTDESC desc{};
  desc.cbSizeofstruct = sizeof desc;
  desc.lpstrName = face.data();
  desc.cySize.int64 = in.ConsumeBool() ? in.ConsumeIntegralInRange<LONGLONG>(0, 200 * 10000)
                                       : in.ConsumeIntegral<LONGLONG>();
  desc.sWeight = in.ConsumeBool() ? FW_BOLD : in.ConsumeIntegral<SHORT>();
  desc.sCharset = in.ConsumeIntegral<SHORT>();
  desc.fItalic = in.ConsumeBool();
  desc.fUnderline = in.ConsumeBool();
  desc.fStrikethrough = in.ConsumeBool();
  IFontDisp* font = nullptr;
  if (OleCreateFontIndirect(&desc, IID_IFontDisp, reinterpret_cast<void**>(&font)) != S_OK) return nullptr;
  return font;
}

// A file of this process's own for targets whose reader takes a path.
inline std::string ScratchFile(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vorlane-fuzz-" +
         std::to_string(getpid()) + "-" + name;
}

inline void WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  if (size > 0) FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
  FUZZ_CHECK(std::fclose(f) == 0);
}

}  // namespace vorlane::fuzz
