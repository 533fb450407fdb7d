// Late binding: name lookup, Invoke's checks in their order, argument
// conversion, the members handled apart, and every member reached by name
// giving the same status and bytes as the same call through the vtable.
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "automation/dispatch.h"
#include "variant_helpers.h"
#include "vorlane/font.h"
#include "vorlane/typelib.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using automation::kMembers;
using automation::kNames;

DISPID Lookup(IVideoTransform* o, std::string_view name, HRESULT expected = S_OK) {
  std::u16string w = Wide(name);
  LPOLESTR names[] = {w.data()};
  DISPID id = 12345;
  EXPECT_EQ(o->GetIDsOfNames(IID_NULL, names, 1, 0, &id), expected) << name;
  return id;
}

HRESULT WithText(const std::function<HRESULT(BSTR)>& call) {
  BSTR text = SysAllocString(u"Hi");
  const HRESULT hr = call(text);
  SysFreeString(text);
  return hr;
}

// Invoke with the arguments in parameter order (they are reversed for the call).
struct Call {
  std::vector<VARIANT> args;  // rgvarg order: last parameter first
  VARIANT result = Empty();
  UINT argErr = 999;
  HRESULT hr = E_FAIL;

  Call(IVideoTransform* o, DISPID id, std::vector<VARIANT> params, WORD flags = DISPATCH_METHOD,
       std::vector<DISPID> named = {}) {
    args.assign(params.rbegin(), params.rend());
    DISPPARAMS dp{args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
                  static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
    hr = o->Invoke(id, IID_NULL, 0, flags, &dp, &result, nullptr, &argErr);
  }
  ~Call() {
    for (VARIANT& v : args) VariantClear(&v);
    VariantClear(&result);
  }
};

TEST(GetIDsOfNames, FindsEveryNameInAnyCase) {
  ComPtr<IVideoTransform> o = NewTransform();
  EXPECT_EQ(Lookup(o.get(), "drawline"), 1101);
  EXPECT_EQ(Lookup(o.get(), "PUT_USEMASK"), 0);
  EXPECT_EQ(Lookup(o.get(), "get_usemask"), 0);
  EXPECT_EQ(Lookup(o.get(), "DRAWTEXTA"), 1109);
  for (const auto& entry : kNames) EXPECT_EQ(Lookup(o.get(), entry.name), entry.dispid);
  for (const char* unknown : {"DrawLin", "DrawLineX", "Mask", "Completeness", "", "DrawText",
                              "DrawInvLine", "Invoke"})
    Lookup(o.get(), unknown, DISP_E_UNKNOWNNAME);
  EXPECT_EQ(o->GetIDsOfNames(IID_NULL, nullptr, 0, 0, nullptr), S_OK);
}

TEST(GetIDsOfNames, LaterNamesAreMembersTooAndAFailureStops) {
  ComPtr<IVideoTransform> o = NewTransform();
  std::u16string a = u"DrawLine", b = u"X1", c = u"EffectBlur";
  LPOLESTR names[] = {a.data(), b.data(), c.data()};
  DISPID ids[3] = {7, 7, 7};
  EXPECT_EQ(o->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1101);
  EXPECT_EQ(ids[1], 7);
  EXPECT_EQ(ids[2], 7);
  LPOLESTR two[] = {a.data(), c.data()};
  EXPECT_EQ(o->GetIDsOfNames(IID_NULL, two, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[1], 201);
}

TEST(Invoke, ChecksInTheirOrder) {
  ComPtr<IVideoTransform> o = NewTransform();
  VARIANT result = I4(77);
  UINT err = 5;
  EXPECT_EQ(o->Invoke(101, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, &err),
            DISP_E_BADVARTYPE);

  // Nine arguments: refused before the result is touched or the named
  // arguments are looked at.
  std::vector<VARIANT> nine(9, R8(0.0));
  DISPID badNamed[] = {5, 6};
  DISPPARAMS dp{nine.data(), badNamed, 9, 2};
  EXPECT_EQ(o->Invoke(1101, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, &err),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(result.vt, VT_I4);

  // Named arguments other than one DISPID_PROPERTYPUT, after the result
  // has been emptied.
  std::vector<VARIANT> one{R8(0.5)};
  for (std::vector<DISPID> named : {std::vector<DISPID>{5}, std::vector<DISPID>{DISPID_PROPERTYPUT, 0}}) {
    result = I4(77);
    DISPPARAMS p{one.data(), named.data(), 1, static_cast<UINT>(named.size())};
    EXPECT_EQ(o->Invoke(107, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr, &err),
              DISP_E_NONAMEDARGS);
    EXPECT_EQ(result.vt, VT_EMPTY);
  }
  {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p{one.data(), &put, 1, 1};
    EXPECT_EQ(o->Invoke(107, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, &err),
              o->AdjustInvert(0.5));
  }
  for (DISPID unknown : {1104, 4, 100, 116, 1112, 1200, -1, -3, 0x7FFFFFFF}) {
    Call c(o.get(), unknown, {R8(0.5)});
    EXPECT_EQ(c.hr, DISP_E_MEMBERNOTFOUND) << unknown;
  }
  for (size_t count : {0, 1, 7}) {
    Call c(o.get(), 1101, std::vector<VARIANT>(count, I4(1)));
    EXPECT_EQ(c.hr, DISP_E_BADPARAMCOUNT) << count;
  }
  // The method's own status comes back unchanged (S_FALSE: no picture).
  Call c(o.get(), 101, {R8(0.5), I2(-10)});
  EXPECT_EQ(c.hr, o->AdjustBrightness(0.5, -10));
  Call set(o.get(), 1, {Ref(VT_ARRAY | VT_UI1, nullptr)});
  EXPECT_EQ(set.hr, S_FALSE);
}

TEST(Invoke, ConvertsInPlaceAndNamesTheFailingArgument) {
  ComPtr<IVideoTransform> o = NewTransform();
  {
    Call c(o.get(), 110, {Str("0.25"), I2(-10)});
    EXPECT_EQ(c.hr, o->AdjustHue(0.25, -10));
    EXPECT_EQ(c.args[1].vt, VT_R8);
    EXPECT_EQ(c.args[1].dblVal, 0.25);
    EXPECT_EQ(c.args[0].vt, VT_R8);
    EXPECT_EQ(c.args[0].dblVal, -10.0);
  }
  {
    // A string that is no number, first of two: index 1; the one after is untouched.
    Call c(o.get(), 101, {Str("abc"), I2(3)});
    EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(c.argErr, 1u);
    EXPECT_EQ(c.args[0].vt, VT_I2);
  }
  {
    // The third parameter fails; the first two have been converted already.
    LONG x = 5;
    Call c(o.get(), 1101, {I4(1), Str("7"), Ref(VT_I4, &x), I4(0), I4(0), I4(0), I4(0), I4(0)});
    EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(c.argErr, 5u);
    EXPECT_EQ(c.args[7].vt, VT_R8);
    EXPECT_EQ(c.args[6].vt, VT_I4);
    EXPECT_EQ(c.args[6].lVal, 7);
    EXPECT_EQ(c.args[5].vt, VT_BYREF | VT_I4);
  }
  {
    // A host variable passed as a reference to a variant receives the converted value.
    VARIANT variable = I2(-3);
    Call c(o.get(), 101, {R8(1), Ref(VT_VARIANT, &variable)});
    EXPECT_EQ(c.hr, o->AdjustBrightness(1, -3));
    EXPECT_EQ(variable.vt, VT_I4);
    EXPECT_EQ(variable.lVal, -3);
  }
  {
    // Overflow is folded into a type mismatch.
    Call c(o.get(), 101, {R8(1), R8(3e9)});
    EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(c.argErr, 0u);
  }
  {
    // A null reference to a variant, and a by-value argument for a byte pointer.
    Call a(o.get(), 101, {R8(1), Ref(VT_VARIANT, nullptr)});
    EXPECT_EQ(a.hr, DISP_E_TYPEMISMATCH);
    Call b(o.get(), 2, {I4(0)});
    EXPECT_EQ(b.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(b.argErr, 0u);
  }
}

TEST(Invoke, UseMaskGetTestedBeforePut) {
  ComPtr<IVideoTransform> o = NewTransform();
  const WORD read = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  {
    Call c(o.get(), 0, {}, read);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.result.vt, VT_BOOL);
    EXPECT_EQ(c.result.boolVal, VARIANT_FALSE);
  }
  const auto put = [&](VARIANT v) {
    Call c(o.get(), 0, {v}, DISPATCH_PROPERTYPUT, {DISPID_PROPERTYPUT});
    return c.hr;
  };
  const auto get = [&]() {
    Call c(o.get(), 0, {}, read);
    return c.result.boolVal;
  };
  EXPECT_EQ(put(I4(1)), S_OK);  // converted to VARIANT_TRUE
  EXPECT_EQ(get(), VARIANT_TRUE);
  EXPECT_EQ(put(Bool(1)), S_OK);  // already VT_BOOL: 1 is not true
  EXPECT_EQ(get(), VARIANT_FALSE);
  EXPECT_EQ(put(Str("True")), S_OK);
  EXPECT_EQ(get(), VARIANT_TRUE);
  {
    Call c(o.get(), 0, {Str("maybe")}, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(c.argErr, 0u);
  }
  {
    Call both(o.get(), 0, {}, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT);
    EXPECT_EQ(both.hr, S_OK);
    EXPECT_EQ(both.result.vt, VT_BOOL);
    Call getWithArgument(o.get(), 0, {I4(1)}, read);
    EXPECT_EQ(getWithArgument.hr, DISP_E_BADPARAMCOUNT);
    Call putWithout(o.get(), 0, {}, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(putWithout.hr, DISP_E_BADPARAMCOUNT);
    Call neither(o.get(), 0, {}, DISPATCH_METHOD);
    EXPECT_EQ(neither.hr, DISP_E_MEMBERNOTFOUND);
    Call putRef(o.get(), 0, {I4(1)}, DISPATCH_PROPERTYPUTREF);
    EXPECT_EQ(putRef.hr, DISP_E_MEMBERNOTFOUND);
  }
}

TEST(Invoke, PictureArrays) {
  const Picture picture = RandomPicture(6, 5, 3);
  ArrayPtr array = MakeImageArray(picture);
  SAFEARRAY* raw = array.get();
  ComPtr<IVideoTransform> o = NewTransform();
  {
    Call byValue(o.get(), 1, {Make(VT_ARRAY | VT_UI1, [&](VARIANT& v) { v.parray = raw; })});
    EXPECT_EQ(byValue.hr, DISP_E_TYPEMISMATCH);
    byValue.args[0].vt = VT_EMPTY;  // not ours to destroy
    Call byRef(o.get(), 1, {Ref(VT_ARRAY | VT_UI1, &raw)});
    EXPECT_EQ(byRef.hr, S_OK);
  }
  EXPECT_PICTURE_EQ(Fetch(o.get()), picture);

  // Arrays of variants reach the method and are rejected there, by value too.
  SAFEARRAYBOUND bound{3, 0};
  ArrayPtr variants(SafeArrayCreate(VT_VARIANT, 1, &bound));
  SAFEARRAY* rawVariants = variants.get();
  {
    Call byValue(o.get(), 1, {Make(VT_ARRAY | VT_VARIANT, [&](VARIANT& v) { v.parray = rawVariants; })});
    EXPECT_EQ(byValue.hr, S_FALSE);
    byValue.args[0].vt = VT_EMPTY;
    Call byRef(o.get(), 1, {Ref(VT_ARRAY | VT_VARIANT, &rawVariants)});
    EXPECT_EQ(byRef.hr, S_FALSE);
    VARIANT holder = Make(VT_ARRAY | VT_VARIANT, [&](VARIANT& v) { v.parray = rawVariants; });
    Call viaVariant(o.get(), 1, {Ref(VT_VARIANT, &holder)});
    EXPECT_EQ(viaVariant.hr, S_FALSE);
  }

  // The byte pointer: the array's address, also through any scalar reference.
  Load(o.get(), RandomPicture(3, 3, 9));
  {
    Call c(o.get(), 2, {Ref(VT_UI1, raw)});
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(Impl(o.get()).State().Pixels, raw->pvData);
    Call viaDouble(o.get(), 2, {Ref(VT_R8, raw)});
    EXPECT_EQ(viaDouble.hr, S_OK);
    Call viaBstr(o.get(), 2, {Ref(VT_BSTR, raw)});
    EXPECT_EQ(viaBstr.hr, DISP_E_TYPEMISMATCH);
  }
}

TEST(Invoke, GetSafeArrayIntoArrayOrVariant) {
  const Picture picture = RandomPicture(4, 3, 5);
  ComPtr<IVideoTransform> o = NewTransform();
  {
    // No picture: S_FALSE, and the variant has been cleared.
    VARIANT variable = Str("old");
    Call c(o.get(), 3, {Ref(VT_VARIANT, &variable)});
    EXPECT_EQ(c.hr, S_FALSE);
    EXPECT_EQ(variable.vt, VT_EMPTY);
  }
  Load(o.get(), picture);
  {
    SAFEARRAY* out = nullptr;
    Call c(o.get(), 3, {Ref(VT_ARRAY | VT_UI1, &out)});
    EXPECT_EQ(c.hr, S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_PICTURE_EQ(ReadImageArray(out), picture);
    SafeArrayDestroy(out);
  }
  {
    VARIANT variable = Str("old");
    Call first(o.get(), 3, {Ref(VT_VARIANT, &variable)});
    EXPECT_EQ(first.hr, S_OK);
    ASSERT_EQ(variable.vt, VT_ARRAY | VT_UI1);
    EXPECT_PICTURE_EQ(ReadImageArray(variable.parray), picture);
    Call again(o.get(), 3, {Ref(VT_VARIANT, &variable)});  // the earlier array is freed
    EXPECT_EQ(again.hr, S_OK);
    EXPECT_PICTURE_EQ(ReadImageArray(variable.parray), picture);
    VariantClear(&variable);
  }
  {
    // Any other array type is refused and the variable keeps its array.
    SAFEARRAYBOUND bound{4, 0};
    SAFEARRAY* longs = SafeArrayCreate(VT_I4, 1, &bound);
    Call c(o.get(), 3, {Ref(VT_ARRAY | VT_I4, &longs)});
    EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(c.argErr, 0u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(longs, &vt), S_OK);
    EXPECT_EQ(vt, VT_I4);
    SafeArrayDestroy(longs);
    Call value(o.get(), 3, {I4(0)});
    EXPECT_EQ(value.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(value.argErr, 0u);
    Call two(o.get(), 3, {I4(0), I4(0)});
    EXPECT_EQ(two.hr, DISP_E_BADPARAMCOUNT);
  }
  {
    // The host's bound array handed back in a variant is not freed.
    ArrayPtr bound = MakeImageArray(picture);
    ASSERT_EQ(o->SetSafeArrayPtr(reinterpret_cast<unsigned char*>(bound.get())), S_OK);
    VARIANT variable = Make(VT_ARRAY | VT_UI1, [&](VARIANT& v) { v.parray = bound.get(); });
    Call c(o.get(), 3, {Ref(VT_VARIANT, &variable)});
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_NE(variable.parray, bound.get());
    EXPECT_PICTURE_EQ(ReadImageArray(bound.get()), picture);
    VariantClear(&variable);
  }
}

// Every member through Invoke, with arguments of other types than the
// parameters', against the same call through the vtable.
struct LateCall {
  const char* name;
  std::function<HRESULT(IVideoTransform*)> direct;
  std::function<std::vector<VARIANT>()> args;
};

// The status of one call on a fresh object holding `input`, and the picture after it.
Picture After(const Picture& input, bool mask, const std::function<HRESULT(IVideoTransform*)>& call,
              HRESULT* status) {
  ComPtr<IVideoTransform> o = NewTransform();
  Impl(o.get()).SetTickSource([]() -> uint32_t { return 424242; });  // the same random draws
  Load(o.get(), input);
  o->put_UseMask(mask ? VARIANT_TRUE : VARIANT_FALSE);
  *status = call(o.get());
  return Fetch(o.get());
}

std::vector<LateCall> LateCalls(SAFEARRAY** image) {
  using I = IVideoTransform*;
  const VARIANT_BOOL T = VARIANT_TRUE, F = VARIANT_FALSE;
  const auto byte = [image] { return reinterpret_cast<unsigned char*>(*image); };
  return {
      {"AdjustBrightness", [](I o) { return o->AdjustBrightness(0.75, -40); },
       [] { return std::vector{Str("0.75"), I2(-40)}; }},
      {"AdjustBrightnessEx", [](I o) { return o->AdjustBrightnessEx(0.5, 30, -20, 100); },
       [] { return std::vector{R4(0.5f), Str("30"), R8(-20.4), UI1(100)}; }},
      {"AdjustContrast", [](I o) { return o->AdjustContrast(1, 35); },
       [] { return std::vector{I4(1), Str("35")}; }},
      {"AdjustGamma", [](I o) { return o->AdjustGamma(0.6, -45.5); },
       [] { return std::vector{R8(0.6), Str("-45.5")}; }},
      {"AdjustEqualize", [](I o) { return o->AdjustEqualize(0.5); }, [] { return std::vector{Str(".5")}; }},
      {"AdjustGrayscale", [T](I o) { return o->AdjustGrayscale(0.8, T); },
       [] { return std::vector{R8(0.8), I4(1)}; }},
      {"AdjustInvert", [](I o) { return o->AdjustInvert(0.3); }, [] { return std::vector{Str("0.3")}; }},
      {"AdjustAutocontrast", [](I o) { return o->AdjustAutocontrast(-1); }, [] { return std::vector{Bool(-1)}; }},
      {"AdjustAutolevels", [](I o) { return o->AdjustAutolevels(0.9); }, [] { return std::vector{R8(0.9)}; }},
      {"AdjustHue", [](I o) { return o->AdjustHue(0.7, 120); }, [] { return std::vector{R8(0.7), I2(120)}; }},
      {"AdjustSaturation", [](I o) { return o->AdjustSaturation(1, -60); },
       [] { return std::vector{I2(1), Str("-60")}; }},
      {"AdjustPosterize", [](I o) { return o->AdjustPosterize(1, 4); }, [] { return std::vector{R8(1), R8(3.5)}; }},
      {"AdjustTemperature", [](I o) { return o->AdjustTemperature(0.5, 80); },
       [] { return std::vector{R8(0.5), I4(80)}; }},
      {"AdjustColorize", [](I o) { return o->AdjustColorize(0.6, 200, 100, 20); },
       [] { return std::vector{R8(0.6), Str("200"), I2(100), UI2(20)}; }},
      {"AdjustThreshold", [F](I o) { return o->AdjustThreshold(1, 128, F); },
       [] { return std::vector{R8(1), Str("128"), I4(0)}; }},
      {"EffectBlur", [](I o) { return o->EffectBlur(0.4, 50); }, [] { return std::vector{R8(0.4), I4(50)}; }},
      {"EffectSharpen", [](I o) { return o->EffectSharpen(0.5, 70); }, [] { return std::vector{Str("0.5"), I2(70)}; }},
      {"EffectMosaic", [T](I o) { return o->EffectMosaic(1, 3, T); },
       [] { return std::vector{R8(1), Str("3"), Str("true")}; }},
      {"EffectGaussianBlur", [](I o) { return o->EffectGaussianBlur(1, 2); }, [] { return std::vector{R8(1), R8(2)}; }},
      {"EffectNoise", [F](I o) { return o->EffectNoise(0.5, 40, F); },
       [] { return std::vector{R8(0.5), I4(40), Bool(0)}; }},
      {"EffectDiffuse", [](I o) { return o->EffectDiffuse(1, 3); }, [] { return std::vector{R8(1), I2(3)}; }},
      {"EffectMotionBlur", [](I o) { return o->EffectMotionBlur(1, 30, 4); },
       [] { return std::vector{R8(1), I4(30), Str("4")}; }},
      {"EffectEmboss", [](I o) { return o->EffectEmboss(1, 45, 2, 50); },
       [] { return std::vector{R8(1), I4(45), I4(2), I4(50)}; }},
      {"EffectMinimal", [](I o) { return o->EffectMinimal(1, 2); }, [] { return std::vector{R8(1), Str("2")}; }},
      {"EffectMaximal", [](I o) { return o->EffectMaximal(1, 2); }, [] { return std::vector{R8(1), I8(2)}; }},
      {"TransformFlip", [T](I o) { return o->TransformFlip(1, T); }, [] { return std::vector{R8(1), R8(2)}; }},
      {"TransformPerspective", [F](I o) { return o->TransformPerspective(0.7, F, 30); },
       [] { return std::vector{R8(0.7), Str("False"), Str("30")}; }},
      {"TransformSkew", [T](I o) { return o->TransformSkew(0.7, T, -20); },
       [] { return std::vector{R8(0.7), Str("-1"), I2(-20)}; }},
      {"TransformShift", [](I o) { return o->TransformShift(1, 3, -2); },
       [] { return std::vector{R8(1), Str("3"), I2(-2)}; }},
      {"TransformRotate", [](I o) { return o->TransformRotate(0.5, 90); }, [] { return std::vector{R8(0.5), I4(90)}; }},
      {"TransformResample", [](I o) { return o->TransformResample(1, 2); }, [] { return std::vector{R8(1), Str("2")}; }},
      {"TransformZoom", [](I o) { return o->TransformZoom(1, 40); }, [] { return std::vector{R8(1), R8(40)}; }},
      {"TransformMirror", [](I o) { return o->TransformMirror(1, 50, 8100); },
       [] { return std::vector{R8(1), I4(50), Str("8100")}; }},
      {"DrawLine", [](I o) { return o->DrawLine(1, 1, 2, 20, 9, 0x0000FF, 200, 2); },
       [] { return std::vector{R8(1), I4(1), I4(2), Str("20"), I2(9), Str("&HFF"), I4(200), I4(2)}; }},
      {"DrawRectangle", [T](I o) { return o->DrawRectangle(1, 2, 2, 12, 9, 0x00FF00, 128, T); },
       [] { return std::vector{R8(1), I4(2), I4(2), I4(12), I4(9), I4(0x00FF00), I4(128), I4(1)}; }},
      {"DrawEllipse", [F](I o) { return o->DrawEllipse(1, 2, 2, 12, 9, 0xFF0000, 255, F); },
       [] { return std::vector{R8(1), I4(2), I4(2), I4(12), I4(9), I4(0xFF0000), I4(255), I4(0)}; }},
      {"DrawInvRectangle", [](I o) { return o->DrawInvRectangle(0.5, 3, 3, 10, 8, 0x123456, 100); },
       [] { return std::vector{R8(0.5), I4(3), I4(3), I4(10), I4(8), I4(0x123456), I4(100)}; }},
      {"DrawInvEllipse", [](I o) { return o->DrawInvEllipse(0.5, 3, 3, 10, 8, 0x654321, 100); },
       [] { return std::vector{R8(0.5), I4(3), I4(3), I4(10), I4(8), I4(0x654321), I4(100)}; }},
      {"DrawImage", [image](I o) { return o->DrawImage(1, 2, 3, image, 0x000000, 180); },
       [image] { return std::vector{R8(1), I4(2), I4(3), Ref(VT_ARRAY | VT_UI1, image), I4(0), I4(180)}; }},
      {"DrawImagePtr", [byte](I o) { return o->DrawImagePtr(1, 2, 3, byte(), 0x000000, 180); },
       [byte] { return std::vector{R8(1), I4(2), I4(3), Ref(VT_UI1, byte()), I4(0), I4(180)}; }},
      {"DrawTextA", [](I o) { return WithText([o](BSTR t) { return o->DrawTextA(1, 2, 3, t, nullptr, 0xFFFFFF, 255); }); },
       [] { return std::vector{R8(1), I4(2), I4(3), Str("Hi"), NullObject(), I4(0xFFFFFF), I4(255)}; }},
      {"DrawCredits", [](I o) { return WithText([o](BSTR t) { return o->DrawCredits(0.5, t, nullptr, 0xFFFFFF, 255, 5101); }); },
       [] { return std::vector{R8(0.5), Str("Hi"), NullObject(), I4(0xFFFFFF), I4(255), I4(5101)}; }},
      {"DrawBorder", [](I o) { return o->DrawBorder(1, 0x0000FF, 3, 10100); },
       [] { return std::vector{R8(1), I4(0xFF), Str("3"), Str("10100")}; }},
      {"DrawMovObject", [](I o) { return o->DrawMovObject(0.5, 1200, 2, 0x00FF00, 200); },
       [] { return std::vector{R8(0.5), I4(1200), I4(2), I4(0x00FF00), I4(200)}; }},
  };
}

TEST(Invoke, EveryMemberByNameMatchesTheVtableCall) {
  const Picture overlay = RandomPicture(5, 4, 77);
  ArrayPtr overlayArray = MakeImageArray(overlay);
  SAFEARRAY* image = overlayArray.get();
  const std::vector<LateCall> calls = LateCalls(&image);
  std::set<std::string> covered;
  for (const Picture& input : {RandomPicture(23, 17, 11), RandomPictureWithMask(16, 12, 12, 0.3)}) {
    for (bool mask : {false, true}) {
      for (const LateCall& call : calls) {
        SCOPED_TRACE(call.name);
        covered.insert(call.name);
        HRESULT directStatus = E_FAIL, lateStatus = E_FAIL;
        const Picture want = After(input, mask, call.direct, &directStatus);
        const Picture got = After(input, mask, [&](IVideoTransform* o) {
          Call late(o, Lookup(o, call.name), call.args());
          EXPECT_EQ(late.result.vt, VT_EMPTY);
          return late.hr;
        }, &lateStatus);
        EXPECT_EQ(lateStatus, directStatus);
        EXPECT_PICTURE_EQ(got, want);
      }
    }
  }
  // Every operation of the table is in the list above.
  for (const auto& m : kMembers)
    if (m.dispid > 3) {
      EXPECT_TRUE(covered.count(std::string(m.name))) << m.name;
    }
}

TEST(CoerceArg, ByteReferencesAndByReferenceRules) {
  double d = 1.5;
  VARIANT ref = Ref(VT_R8, &d);
  VARIANT* value = nullptr;
  EXPECT_EQ(automation::CoerceArg(&ref, VT_BYREF | VT_UI1, &value), S_OK);
  EXPECT_EQ(value, &ref);
  EXPECT_EQ(value->byref, &d);
  // A reference to a string, a decimal or a variant is no scalar reference.
  BSTR s = nullptr;
  VARIANT strRef = Ref(VT_BSTR, &s);
  EXPECT_EQ(automation::CoerceArg(&strRef, VT_BYREF | VT_UI1, &value), DISP_E_TYPEMISMATCH);
  // By value for a by-value parameter converts; by reference does not.
  VARIANT byValue = R8(2.5);
  EXPECT_EQ(automation::CoerceArg(&byValue, VT_I4, &value), S_OK);
  EXPECT_EQ(byValue.vt, VT_I4);
  EXPECT_EQ(byValue.lVal, 2);
  VARIANT byRef = Ref(VT_R8, &d);
  EXPECT_EQ(automation::CoerceArg(&byRef, VT_R8, &value), DISP_E_TYPEMISMATCH);
  // A reference to a variant that already has the type is taken as it is.
  VARIANT variable = R8(0.5);
  VARIANT refVar = Ref(VT_VARIANT, &variable);
  EXPECT_EQ(automation::CoerceArg(&refVar, VT_R8, &value), S_OK);
  EXPECT_EQ(value, &variable);
  EXPECT_TRUE(automation::IsScalarType(VT_HRESULT));
  EXPECT_FALSE(automation::IsScalarType(VT_CY));
  EXPECT_FALSE(automation::IsScalarType(VT_BSTR));
}

TEST(Invoke, FontObjectsReachTheMethod) {
  // VT_UNKNOWN is converted to VT_DISPATCH by QueryInterface; an object
  // without IDispatch fails.
  struct Plain final : IUnknown {
    HRESULT QueryInterface(REFIID, void** p) override { *p = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
  } plain;
  ComPtr<IVideoTransform> o = NewTransform();
  Call c(o.get(), 1109, {R8(1), I4(0), I4(0), Str("x"),
                         Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = &plain; }), I4(0), I4(255)});
  EXPECT_EQ(c.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(c.argErr, 2u);
  c.args[2].vt = VT_EMPTY;  // the stack object is not released
  Call nullFont(o.get(), 1109, {R8(1), I4(0), I4(0), Str("Hi"),
                                Make(VT_UNKNOWN, [](VARIANT& v) { v.punkVal = nullptr; }), I4(0), I4(255)});
  EXPECT_EQ(nullFont.hr, WithText([&](BSTR t) { return o->DrawTextA(1, 0, 0, t, nullptr, 0, 255); }));
  EXPECT_EQ(nullFont.args[2].vt, VT_DISPATCH);
  // Any automation object may arrive; one without IFont is the method's S_FALSE.
  ComPtr<IVideoTransform> notAFont = NewTransform();
  Load(o.get(), RandomPicture(4, 3, 2));
  notAFont->AddRef();  // the argument's reference, released with the argument
  Call other(o.get(), 1109, {R8(1), I4(0), I4(0), Str("Hi"),
                             Make(VT_DISPATCH, [&](VARIANT& v) { v.pdispVal = notAFont.get(); }), I4(0), I4(255)});
  EXPECT_EQ(other.hr, S_FALSE);
}

TEST(Invoke, FontObjectAsUnknownDrawsLikeTheDirectCall) {
  std::u16string face = u"DejaVu Sans";
  FONTDESC desc{sizeof(FONTDESC), face.data(), CY{}, FW_BOLD, DEFAULT_CHARSET, 0, 0, 0};
  desc.cySize.int64 = 14 * 10000;
  IUnknown* font = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IUnknown, reinterpret_cast<void**>(&font)), S_OK);
  IFontDisp* fontDisp = nullptr;
  ASSERT_EQ(font->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(&fontDisp)), S_OK);
  const Picture input = RandomPicture(40, 24, 31);
  HRESULT direct = E_FAIL, late = E_FAIL;
  const Picture want = After(input, false, [&](IVideoTransform* o) {
    return WithText([&](BSTR t) { return o->DrawTextA(1, 2, 3, t, fontDisp, 0x00FFFF, 255); });
  }, &direct);
  const Picture got = After(input, false, [&](IVideoTransform* o) {
    font->AddRef();  // the argument's reference, released with the argument
    Call c(o, 1109, {R8(1), I4(2), I4(3), Str("Hi"), Make(VT_UNKNOWN, [&](VARIANT& v) { v.punkVal = font; }),
                     Str("&HFFFF"), I4(255)});
    EXPECT_EQ(c.args[2].vt, VT_DISPATCH);
    return c.hr;
  }, &late);
  EXPECT_EQ(late, direct);
  EXPECT_PICTURE_EQ(got, want);
  fontDisp->Release();
  EXPECT_EQ(font->Release(), 0u);
}

TEST(TypeInformation, CountAndInfoOfTheObject) {
  ComPtr<IVideoTransform> o = NewTransform();
  UINT count = 7;
  EXPECT_EQ(o->GetTypeInfoCount(nullptr), E_POINTER);
  EXPECT_EQ(o->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(o->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  EXPECT_EQ(o->GetTypeInfo(0, 0, nullptr), E_POINTER);
  ASSERT_EQ(o->GetTypeInfo(0, 0x409, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IVideoTransform);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, automation::kEntryCount);
  info->ReleaseTypeAttr(attr);
  // Each call loads anew: two calls give two separate objects.
  ITypeInfo* second = nullptr;
  ASSERT_EQ(o->GetTypeInfo(0, 0, &second), S_OK);
  EXPECT_NE(second, info);
  second->Release();
  info->Release();
}

}  // namespace
}  // namespace vorlane::test

namespace vorlane::test {
namespace {

// Arguments of every kind a host may send, for every member but the two
// whose byte pointer the host vouches for: no crash, only documented results,
// and the picture's size never changes behind the object's back.
TEST(Invoke, AnyArgumentsGiveADocumentedResult) {
  const Picture picture = RandomPicture(9, 7, 21);
  ArrayPtr overlay = MakeImageArray(RandomPicture(3, 2, 22));
  SAFEARRAY* overlayRaw = overlay.get();
  SAFEARRAYBOUND bound{2, 0};
  ArrayPtr variants(SafeArrayCreate(VT_VARIANT, 1, &bound));
  SAFEARRAY* variantsRaw = variants.get();
  double real = 0.75;
  LONG integer = 3;
  VARIANT_BOOL boolean = VARIANT_TRUE;
  BSTR text = SysAllocString(u"12");
  VARIANT inner = Str("0.5");
  const std::vector<std::function<VARIANT()>> pool = {
      [] { return Empty(); }, [] { return Null(); }, [] { return I2(-7); }, [] { return I4(1 << 30); },
      [] { return R8(-1e300); }, [] { return R8(NAN); }, [] { return R4(0.5f); }, [] { return Bool(1); },
      [] { return Str("abc"); }, [] { return Str(" 1,000 "); }, [] { return Str("&HFFFFFFFF"); },
      [] { return Cy(-123456789); }, [] { return Dec(5, 1, true); }, [] { return Error(1); },
      [] { return Date(40000.5); }, [] { return UI8(~0ull); }, [] { return I1(-1); },
      [&] { return Ref(VT_R8, &real); }, [&] { return Ref(VT_I4, &integer); },
      [&] { return Ref(VT_BOOL, &boolean); }, [&] { return Ref(VT_BSTR, &text); },
      [&] { return Ref(VT_VARIANT, &inner); }, [&] { return Ref(VT_ARRAY | VT_UI1, &overlayRaw); },
      [&] { return Ref(VT_ARRAY | VT_VARIANT, &variantsRaw); },
      [] { return NullObject(); },
      [] { return Make(0x7F, [](VARIANT&) {}); },
  };
  const std::set<HRESULT> documented = {S_OK, S_FALSE, E_NOTIMPL, E_OUTOFMEMORY,
                                        DISP_E_TYPEMISMATCH, DISP_E_BADPARAMCOUNT};
  std::mt19937 rng(8);
  ComPtr<IVideoTransform> o = NewTransform();
  for (int round = 0; round < 400; ++round) {
    Load(o.get(), picture);
    for (const auto& m : kMembers) {
      if (m.dispid == 2 || m.dispid == 1108 || m.dispid == 3) continue;
      std::vector<VARIANT> args;
      for (size_t k = 0; k < m.paramCount; ++k) args.push_back(pool[rng() % pool.size()]());
      const WORD flags = m.kind == automation::MemberKind::PropertyPut ? DISPATCH_PROPERTYPUT
                                                                       : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
      Call c(o.get(), m.dispid, args, flags);
      EXPECT_TRUE(documented.count(c.hr)) << m.name << " " << c.hr;
      if (c.hr == DISP_E_TYPEMISMATCH) {
        EXPECT_LT(c.argErr, args.size());
      }
      // Arguments that referred to the test's own variables are not the call's to clear.
      for (VARIANT& v : c.args)
        if (v.vt & VT_BYREF) v.vt = VT_EMPTY;
      if (inner.vt != VT_BSTR) {
        VariantClear(&inner);
        inner = Str("0.5");
      }
      const ImageState& s = Impl(o.get()).State();
      if (s.Pixels != nullptr) {
        EXPECT_EQ(s.ByteSize, s.Width * s.Height * 4);
      }
    }
  }
  VariantClear(&inner);
  SysFreeString(text);
}

}  // namespace
}  // namespace vorlane::test
