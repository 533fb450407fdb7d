// Every drawing operation with a vector form, run in each form this
// processor offers against the plain form (the object's VectorLimit lowered
// to it), on random pictures of odd sizes with random MaskBytes and odd
// arguments: shapes partly or wholly outside the picture, huge and tiny pen
// widths and borders, Alpha 0 and 255, with and without the mask.  The
// reference tests of each operation check the object's own form; this test
// checks that the plain form gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vector_units.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using Call = std::function<HRESULT(IVideoTransform*)>;

constexpr LONG kMin = std::numeric_limits<LONG>::min();
constexpr LONG kMax = std::numeric_limits<LONG>::max();

struct Arguments {
  std::mt19937& rng;
  int32_t width, height;

  LONG Coordinate(int32_t extent) {
    const LONG odd[] = {kMin, -(1 << 23), -100, -1, 0, 1, extent - 1, extent, extent + 7, 1 << 22, kMax};
    if (rng() % 4 == 0) return odd[rng() % std::size(odd)];
    return static_cast<LONG>(rng() % (extent + 20)) - 10;
  }
  LONG Alpha() {
    const LONG odd[] = {0, 255, 128, 1, -40, 300, kMax};
    return rng() % 2 ? odd[rng() % std::size(odd)] : static_cast<LONG>(rng() % 256);
  }
  double Completeness() {
    const double odd[] = {1, 0, 0.5, 0.0005, 0.9995, -2, 3, std::nan("")};
    return rng() % 3 == 0 ? odd[rng() % std::size(odd)] : std::uniform_real_distribution<double>(0, 1)(rng);
  }
  LONG Color() { return static_cast<LONG>(rng()); }
};

struct NamedMaker {
  const char* name;
  std::function<Call(Arguments&)> make;
};

std::vector<int32_t> MovableTypes() {
  std::vector<int32_t> types;
  const int32_t ranges[][2] = {{1100, 1105}, {1200, 1207}, {1300, 1307}, {1400, 1401}, {2100, 2103},
                               {2200, 2203}, {2300, 2301}, {3100, 3118}};
  for (const auto& r : ranges)
    for (int32_t t = r[0]; t <= r[1]; ++t) types.push_back(t);
  return types;
}

const NamedMaker kMakers[] = {
    {"DrawLine", [](Arguments& a) -> Call {
       const LONG x1 = a.Coordinate(a.width), y1 = a.Coordinate(a.height), x2 = a.Coordinate(a.width),
                  y2 = a.Coordinate(a.height);
       const LONG widths[] = {0, 1, 3, 17, -5, 1 << 20, kMax};
       const LONG w = widths[a.rng() % std::size(widths)];
       const LONG color = a.Color(), alpha = a.Alpha();
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawLine(c, x1, y1, x2, y2, color, alpha, w); };
     }},
    {"DrawEllipse", [](Arguments& a) -> Call {
       const LONG l = a.Coordinate(a.width), t = a.Coordinate(a.height), r = a.Coordinate(a.width),
                  b = a.Coordinate(a.height);
       const LONG color = a.Color(), alpha = a.Alpha();
       const VARIANT_BOOL solid = a.rng() % 2 ? VARIANT_TRUE : 0;
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawEllipse(c, l, t, r, b, color, alpha, solid); };
     }},
    {"DrawInvEllipse", [](Arguments& a) -> Call {
       const LONG l = a.Coordinate(a.width), t = a.Coordinate(a.height), r = a.Coordinate(a.width),
                  b = a.Coordinate(a.height);
       const LONG color = a.Color(), alpha = a.Alpha();
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawInvEllipse(c, l, t, r, b, color, alpha); };
     }},
    {"DrawRectangle", [](Arguments& a) -> Call {
       const LONG l = a.Coordinate(a.width), t = a.Coordinate(a.height), r = a.Coordinate(a.width),
                  b = a.Coordinate(a.height);
       const LONG color = a.Color(), alpha = a.Alpha();
       const VARIANT_BOOL solid = a.rng() % 3 == 0 ? 0 : VARIANT_TRUE;
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawRectangle(c, l, t, r, b, color, alpha, solid); };
     }},
    {"DrawBorder", [](Arguments& a) -> Call {
       const LONG sizes[] = {0, 1, 2, 5, 40, a.width / 2 - 1, a.height / 2 - 1, kMax, -3};
       const LONG size = a.rng() % 2 ? sizes[a.rng() % std::size(sizes)] : static_cast<LONG>(a.rng() % 30);
       const LONG type = 10000 + 100 * static_cast<LONG>(1 + a.rng() % 4) + static_cast<LONG>(a.rng() % 7);
       const LONG color = a.Color();
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawBorder(c, color, size, type); };
     }},
    {"DrawImage", [](Arguments& a) -> Call {
       const int32_t ow = 1 + static_cast<int32_t>(a.rng() % (a.width + 12)), oh = 1 + static_cast<int32_t>(a.rng() % (a.height + 6));
       Picture overlay = RandomPicture(ow, oh, a.rng());
       // A key that some overlay pixels have, so that both kinds of pixel meet in a group of four.
       for (size_t i = 0; i < overlay.bytes.size(); i += 4 * (1 + a.rng() % 5))
         overlay.bytes[i] = 9, overlay.bytes[i + 1] = 8, overlay.bytes[i + 2] = 7;  // Color 0x090807
       const LONG keys[] = {-1, 0x090807, static_cast<LONG>(a.rng() & 0xFFFFFF), kMin};
       const LONG key = keys[a.rng() % std::size(keys)];
       const LONG alphas[] = {0, 255, 128, 1, -40, 300, kMax, kMin, 1 << 24};
       const LONG alpha = alphas[a.rng() % std::size(alphas)];
       const LONG left = static_cast<LONG>(a.rng() % (a.width + 20)) - 10 - ow / 2, top = static_cast<LONG>(a.rng() % (a.height + 20)) - 10 - oh / 2;
       const double c = a.Completeness();
       const std::shared_ptr<SAFEARRAY> array(MakeImageArray(overlay).release(), SafeArrayDestroy);
       return [=](IVideoTransform* o) {
         SAFEARRAY* raw = array.get();
         return o->DrawImage(c, left, top, &raw, key, alpha);
       };
     }},
    {"DrawMovObject", [](Arguments& a) -> Call {
       static const std::vector<int32_t> types = MovableTypes();
       const LONG type = types[a.rng() % types.size()];
       const LONG divisions = static_cast<LONG>(1 + a.rng() % 9);
       const LONG color = a.Color(), alpha = a.Alpha();
       const double c = a.Completeness();
       return [=](IVideoTransform* o) { return o->DrawMovObject(c, type, divisions, color, alpha); };
     }},
};

Picture RunForm(IVideoTransform* object, const Picture& input, bool useMask, VectorUnit form, const Call& call) {
  Load(object, input);
  object->put_UseMask(useMask ? VARIANT_TRUE : VARIANT_FALSE);
  Impl(object).State().VectorLimit = form;
  call(object);
  return Fetch(object);
}

TEST(DrawVectorForms, EveryFormGivesThePlainFormsBytes) {
  const int32_t sizes[][3] = {{2, 2, 10}, {3, 5, 10}, {17, 9, 10}, {61, 33, 8}, {9, 64, 8}, {203, 151, 4}, {1031, 19, 2}};
  for (const NamedMaker& maker : kMakers) {
    std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>{}(maker.name)));
    for (const auto& size : sizes) {
      ComPtr<IVideoTransform> object = NewTransform();
      Arguments arguments{rng, size[0], size[1]};
      for (int32_t trial = 0; trial < size[2]; ++trial) {
        const Call call = maker.make(arguments);
        const bool useMask = rng() % 2 == 0;
        const Picture input = RandomPictureWithMask(size[0], size[1], rng(), 0.3);
        const Picture plain = RunForm(object.get(), input, useMask, VectorUnit::Plain, call);
        for (VectorUnit form : VectorUnitsHere())
          ASSERT_EQ(FirstDifference(RunForm(object.get(), input, useMask, form, call), plain), "")
              << maker.name << " " << Name(form) << " " << size[0] << "x" << size[1] << " trial " << trial;
      }
    }
  }
}

}  // namespace
}  // namespace vorlane::test
