// Safe-array descriptors built from the input (dimensions, bounds, element
// size, features, element type in front of the descriptor, locks, null data)
// handed to SetSafeArray, SetSafeArrayPtr, GetSafeArray, DrawImage and
// DrawImagePtr, followed by an operation on whatever picture the object then
// holds.  The data block is always as large as the descriptor claims (the
// pointer forms trust the descriptor by contract), or absent when that would
// be more than a few megabytes.
#include "fuzz_support.h"

#include <cstring>
#include <memory>

using namespace vorlane;
using namespace vorlane::fuzz;

namespace {

constexpr size_t kMaxData = size_t{4} << 20;
constexpr size_t kMaxDims = 5;

// A descriptor in memory of this target, with 16 bytes in front of it for the
// element type (FADF_HAVEVARTYPE) or an interface identifier (FADF_HAVEIID).
struct Descriptor {
  alignas(16) uint8_t block[16 + sizeof(SAFEARRAY) + (kMaxDims - 1) * sizeof(SAFEARRAYBOUND)] = {};
  std::unique_ptr<uint8_t[]> data;
  SAFEARRAY* array() { return reinterpret_cast<SAFEARRAY*>(block + 16); }
};

ULONG AnyExtent(FuzzedDataProvider& in) {
  static constexpr ULONG kExtents[] = {0, 1, 2, 3, 4, 5, 8, 64, 65535, 65536, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  return in.ConsumeBool() ? in.ConsumeIntegralInRange<ULONG>(0, 40)
                          : in.ConsumeBool() ? kExtents[in.ConsumeIntegralInRange<size_t>(0, std::size(kExtents) - 1)]
                                             : in.ConsumeIntegral<ULONG>();
}

LONG AnyLower(FuzzedDataProvider& in) {
  static constexpr LONG kLowers[] = {0, 1, -1, INT32_MIN, INT32_MAX, INT32_MAX - 3, -4};
  return in.ConsumeBool() ? 0 : kLowers[in.ConsumeIntegralInRange<size_t>(0, std::size(kLowers) - 1)];
}

void Build(FuzzedDataProvider& in, Descriptor& d) {
  SAFEARRAY* a = d.array();
  const bool picture = in.ConsumeBool();  // close to a picture, so the checks past the first pass
  a->cDims = picture && in.ConsumeBool() ? 3 : in.ConsumeIntegralInRange<USHORT>(0, kMaxDims);
  a->fFeatures = in.ConsumeBool() ? (in.ConsumeBool() ? FADF_HAVEVARTYPE : 0) : in.ConsumeIntegral<USHORT>();
  a->cbElements = picture && in.ConsumeBool() ? 1 : in.ConsumeBool() ? in.ConsumeIntegralInRange<ULONG>(0, 16) : in.ConsumeIntegral<ULONG>();
  a->cLocks = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? in.ConsumeIntegral<ULONG>() : 0;
  const VARTYPE vt = picture && in.ConsumeBool() ? VT_UI1 : in.ConsumeIntegral<VARTYPE>();
  std::memcpy(d.block + 12, &vt, sizeof vt);
  const std::vector<uint8_t> prefix = in.ConsumeBytes<uint8_t>(in.ConsumeBool() ? 0 : 12);
  if (!prefix.empty()) std::memcpy(d.block, prefix.data(), prefix.size());
  // Bounds are stored last dimension first: a picture is Height, Width, 4.
  for (USHORT i = 0; i < a->cDims; ++i) {
    SAFEARRAYBOUND& b = a->rgsabound[i];
    if (picture && a->cDims == 3 && i == 2 && in.ConsumeBool()) b.cElements = 4;
    else b.cElements = AnyExtent(in);
    b.lLbound = AnyLower(in);
  }
  unsigned __int128 bytes = a->cDims == 0 ? 0 : a->cbElements;
  for (USHORT i = 0; i < a->cDims; ++i) bytes *= a->rgsabound[i].cElements;
  if (bytes <= kMaxData && in.ConsumeIntegralInRange<int>(0, 9) != 0) {
    const size_t n = static_cast<size_t>(bytes);
    d.data.reset(new uint8_t[n == 0 ? 1 : n]);
    const std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(std::min<size_t>(n, 256));
    for (size_t i = 0; i < n; ++i) d.data[i] = fill.empty() ? static_cast<uint8_t>(i * 7) : fill[i % fill.size()];
    a->pvData = d.data.get();
  } else {
    a->pvData = nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Descriptors outlive the object: SetSafeArrayPtr binds the host's array.
  Descriptor descriptors[3];
  IVideoTransform* object = NewTransform();
  if (in.ConsumeBool()) LoadPicture(object, in, 16);
  object->put_UseMask(in.ConsumeBool() ? VARIANT_TRUE : VARIANT_FALSE);
  for (Descriptor& d : descriptors) {
    if (in.remaining_bytes() == 0) break;
    Build(in, d);
    SAFEARRAY* a = d.array();
    const double completeness = EdgeDouble(in);
    const LONG left = EdgeLong(in), top = EdgeLong(in), color = EdgeLong(in), alpha = EdgeLong(in);
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
      case 0: object->SetSafeArray(in.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : &a); break;
      case 1: object->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(a)); break;
      case 2: object->DrawImage(completeness, left, top, &a, color, alpha); break;
      case 3: object->DrawImagePtr(completeness, left, top, reinterpret_cast<unsigned char*>(a), color, alpha); break;
      default: {
        // GetSafeArray into a variable that holds nothing or an earlier
        // array, which the object replaces (and frees) on success.
        SAFEARRAY* out = in.ConsumeBool() ? nullptr : NewPicture(in, 2, 2);
        object->GetSafeArray(&out);
        SafeArrayDestroy(out);
        break;
      }
    }
    object->AdjustInvert(1.0);
    object->TransformRotate(0.5, EdgeDouble(in));
  }
  SAFEARRAY* out = nullptr;
  if (object->GetSafeArray(&out) == S_OK) SafeArrayDestroy(out);
  object->Release();
  return 0;
}
