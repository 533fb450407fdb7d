// Late binding with whatever a host might send: any DISPID (the members',
// their neighbours, any number), any flags, argument lists of any length
// whose VARTYPEs may be by reference, arrays or not types at all, named
// arguments, BSTRs of odd byte lengths, and null or present result, exception
// and argument-error places; on an object holding a small picture.  Names go
// through GetIDsOfNames, and the font object's own IDispatch gets the same.
//
// Every pointer an argument carries points to storage of this target, as a
// host's would: the object may read and write through it, never free it.
#include "vorlane/members.h"
#include "fuzz_support.h"

#include <array>
#include <cstring>
#include <memory>

using namespace vorlane;
using namespace vorlane::fuzz;

namespace {

constexpr VARTYPE kBaseTypes[] = {VT_EMPTY, VT_NULL, VT_I2,   VT_I4,      VT_R4,      VT_R8,
                                  VT_CY,    VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR,  VT_BOOL,
                                  VT_VARIANT, VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1,  VT_UI2,
                                  VT_UI4,   VT_I8,   VT_UI8,  VT_INT,     VT_UINT,    VT_VOID,
                                  VT_HRESULT, VT_PTR, VT_SAFEARRAY, VT_CARRAY, VT_USERDEFINED,
                                  VT_LPSTR, VT_LPWSTR, VT_RECORD};

// What one call's arguments own: the variants, what by-reference arguments
// point to, and the arrays and strings they were made of.
struct Arguments {
  std::vector<VARIANT> args;
  std::vector<DISPID> named;
  // Places that by-reference arguments point to.  Each is a whole VARIANT so
  // that any by-reference type fits; a deque-like fixed block keeps them put.
  std::unique_ptr<VARIANT[]> places;
  std::unique_ptr<SAFEARRAY*[]> arrays;  // the array variables of VT_BYREF|VT_ARRAY
  std::unique_ptr<BSTR[]> strings;       // the string variables of VT_BYREF|VT_BSTR
  std::unique_ptr<IUnknown*[]> objects;  // the interface variables of by-reference interfaces
  std::unique_ptr<DECIMAL[]> decimals;
  std::vector<SAFEARRAY*> descriptors;   // pictures given to byte pointers (the object may keep them)

  explicit Arguments(size_t count)
      : args(count), places(new VARIANT[count]), arrays(new SAFEARRAY*[count]()),
        strings(new BSTR[count]()), objects(new IUnknown*[count]()), decimals(new DECIMAL[count]()) {
    // Zeroed whole: VariantInit sets the type only, and a by-reference
    // argument must never point at leftover bits.
    for (size_t i = 0; i < count; ++i) {
      std::memset(&args[i], 0, sizeof(VARIANT));
      std::memset(&places[i], 0, sizeof(VARIANT));
    }
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments() {
    for (size_t i = 0; i < args.size(); ++i) {
      VariantClear(&args[i]);
      VariantClear(&places[i]);
      SafeArrayDestroy(arrays[i]);
      SysFreeString(strings[i]);
      if (objects[i] != nullptr) objects[i]->Release();
    }
  }
};

// An array of the input's choice: a picture (often) or a small array of
// another element type and shape.
SAFEARRAY* AnyArray(FuzzedDataProvider& in, VARTYPE element) {
  if (in.ConsumeIntegralInRange<int>(0, 5) == 0) return nullptr;
  if (element == VT_UI1 && in.ConsumeBool())
    return NewPicture(in, in.ConsumeIntegralInRange<int32_t>(1, 12), in.ConsumeIntegralInRange<int32_t>(1, 12));
  SAFEARRAYBOUND bounds[3];
  const UINT dims = in.ConsumeIntegralInRange<UINT>(1, 3);
  for (UINT d = 0; d < dims; ++d)
    bounds[d] = {in.ConsumeIntegralInRange<ULONG>(0, 6), in.ConsumeIntegralInRange<LONG>(-3, 3)};
  SAFEARRAY* array = SafeArrayCreate(element, dims, bounds);
  if (array != nullptr && array->pvData != nullptr && (element == VT_UI1 || element == VT_I4 || element == VT_R8)) {
    size_t bytes = array->cbElements;
    for (UINT d = 0; d < dims; ++d) bytes *= array->rgsabound[d].cElements;
    const std::vector<uint8_t> fill = in.ConsumeBytes<uint8_t>(bytes);
    if (!fill.empty()) __builtin_memcpy(array->pvData, fill.data(), fill.size());
  }
  return array;
}

// Fills a by-value scalar of type `vt` (VT_TYPEMASK bits only).
void FillScalar(FuzzedDataProvider& in, VARTYPE vt, VARIANT& v) {
  switch (vt) {
    case VT_R8: case VT_DATE: v.dblVal = EdgeDouble(in); break;
    case VT_R4: v.fltVal = static_cast<float>(EdgeDouble(in)); break;
    case VT_I4: case VT_INT: case VT_UI4: case VT_UINT: case VT_ERROR: case VT_HRESULT:
      v.lVal = EdgeLong(in); break;
    case VT_BOOL: v.boolVal = AnyBool(in); break;
    case VT_DECIMAL: {
      const VARTYPE keep = v.vt;
      v.decVal.scale = in.ConsumeIntegral<uint8_t>();
      v.decVal.sign = in.ConsumeIntegral<uint8_t>();
      v.decVal.Hi32 = in.ConsumeIntegral<ULONG>();
      v.decVal.Lo64 = in.ConsumeIntegral<ULONGLONG>();
      v.vt = keep;  // the decimal overlays the reserved words, not the type
      break;
    }
    case VT_I2: case VT_UI2: case VT_I1: case VT_UI1: case VT_CY: case VT_I8: case VT_UI8:
      v.llVal = in.ConsumeIntegral<LONGLONG>(); break;
    default: break;  // everything else carries a pointer, or nothing: left null
  }
}

// Builds argument `i` of `a`.
void DrawArgument(FuzzedDataProvider& in, Arguments& a, size_t i, IVideoTransform* object, IFontDisp* font) {
  VARIANT& v = a.args[i];
  VARTYPE base = in.ConsumeIntegralInRange<int>(0, 15) == 0
                     ? static_cast<VARTYPE>(in.ConsumeIntegral<uint16_t>() & VT_TYPEMASK)
                     : kBaseTypes[in.ConsumeIntegralInRange<size_t>(0, std::size(kBaseTypes) - 1)];
  const bool byref = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  const bool array = in.ConsumeIntegralInRange<int>(0, 5) == 0;
  VARTYPE extra = in.ConsumeIntegralInRange<int>(0, 31) == 0 ? VT_RESERVED : 0;
  v.vt = static_cast<VARTYPE>(base | (byref ? VT_BYREF : 0) | (array ? VT_ARRAY : 0) | extra);
  if (extra != 0 || (base > VT_RECORD) || (base > VT_UI8 && base != VT_INT && base != VT_UINT && !byref)) {
    // Not a type a variant can hold as given: it carries nothing the object
    // may follow, and it is not cleared as if it did.
    v.llVal = 0;
    a.args[i].vt = v.vt;
    return;
  }
  if (array) {
    SAFEARRAY* made = AnyArray(in, base);  // null where no array of `base` can be made
    if (byref) {
      a.arrays[i] = made;
      v.pparray = &a.arrays[i];
    } else {
      v.parray = made;
    }
    return;
  }
  if (!byref) {
    switch (base) {
      case VT_BSTR: v.bstrVal = AnyBstr(in, 48); break;
      case VT_DISPATCH: case VT_UNKNOWN: {
        const int which = in.ConsumeIntegralInRange<int>(0, 2);
        IDispatch* d = which == 0 ? nullptr : which == 1 ? static_cast<IDispatch*>(font) : object;
        if (d != nullptr) d->AddRef();
        v.pdispVal = d;
        break;
      }
      case VT_VARIANT: case VT_PTR: case VT_SAFEARRAY: case VT_CARRAY: case VT_USERDEFINED:
      case VT_LPSTR: case VT_LPWSTR: case VT_RECORD: case VT_VOID:
        v.llVal = 0;
        v.vt = base;  // invalid by value: must be refused, and holds nothing
        break;
      default: FillScalar(in, base, v); break;
    }
    return;
  }
  // By reference: point at places of this target.
  VARIANT& place = a.places[i];
  switch (base) {
    case VT_BSTR:
      a.strings[i] = AnyBstr(in, 48);
      v.pbstrVal = &a.strings[i];
      break;
    case VT_DISPATCH: case VT_UNKNOWN: {
      IUnknown* u = in.ConsumeBool() ? static_cast<IUnknown*>(font) : nullptr;
      if (u != nullptr) u->AddRef();
      a.objects[i] = u;
      v.ppunkVal = &a.objects[i];
      break;
    }
    case VT_VARIANT: {
      // A variant holding a scalar, a string or a picture array.
      const int what = in.ConsumeIntegralInRange<int>(0, 3);
      if (what == 0) {
        place.vt = VT_BSTR;
        place.bstrVal = AnyBstr(in, 32);
      } else if (what == 1) {
        place.vt = VT_ARRAY | VT_UI1;
        place.parray = AnyArray(in, VT_UI1);
      } else {
        place.vt = kBaseTypes[in.ConsumeIntegralInRange<size_t>(2, 7)];
        if (place.vt == VT_BSTR || place.vt == VT_CY) place.vt = VT_I4;
        FillScalar(in, place.vt, place);
      }
      v.pvarVal = &place;
      break;
    }
    case VT_DECIMAL:
      a.decimals[i].scale = in.ConsumeIntegral<uint8_t>();
      a.decimals[i].sign = in.ConsumeIntegral<uint8_t>();
      a.decimals[i].Hi32 = in.ConsumeIntegral<ULONG>();
      a.decimals[i].Lo64 = in.ConsumeIntegral<ULONGLONG>();
      v.pdecVal = &a.decimals[i];
      break;
    case VT_UI1:
      // A byte pointer: often the address of a picture descriptor, as
      // SetSafeArrayPtr and DrawImagePtr take it; else a byte of storage.
      if (in.ConsumeBool()) {
        SAFEARRAY* picture = NewPicture(in, in.ConsumeIntegralInRange<int32_t>(2, 12),
                                        in.ConsumeIntegralInRange<int32_t>(2, 12));
        a.descriptors.push_back(picture);
        v.pbVal = reinterpret_cast<BYTE*>(picture);
      } else {
        place.llVal = in.ConsumeIntegral<LONGLONG>();
        v.pbVal = &place.bVal;
      }
      break;
    case VT_EMPTY: case VT_NULL: case VT_VOID: case VT_PTR: case VT_SAFEARRAY: case VT_CARRAY:
    case VT_USERDEFINED: case VT_LPSTR: case VT_LPWSTR: case VT_RECORD:
      // No by-reference form of these is followed: a null pointer.
      v.byref = nullptr;
      break;
    default:
      FillScalar(in, base, place);
      v.byref = &place.llVal;
      break;
  }
}

DISPID AnyDispid(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: case 1: {
      const DISPID id = automation::kMembers[in.ConsumeIntegralInRange<size_t>(0, automation::kMembers.size() - 1)].dispid;
      return id + (in.ConsumeIntegralInRange<int>(0, 7) == 0 ? in.ConsumeIntegralInRange<int>(-2, 2) : 0);
    }
    case 2: return in.ConsumeIntegralInRange<DISPID>(-10, 10);
    default: return in.ConsumeIntegral<DISPID>();
  }
}

void OneCall(FuzzedDataProvider& in, IDispatch* target, IVideoTransform* object, IFontDisp* font,
             std::vector<SAFEARRAY*>& keep) {
  const DISPID id = AnyDispid(in);
  const WORD flags = in.ConsumeBool() ? in.ConsumeIntegralInRange<WORD>(1, 15) : in.ConsumeIntegral<WORD>();
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, 10);
  Arguments a(count);
  for (size_t i = 0; i < count; ++i) DrawArgument(in, a, i, object, font);
  const size_t named = in.ConsumeIntegralInRange<size_t>(0, count);
  for (size_t i = 0; i < named; ++i)
    a.named.push_back(in.ConsumeBool() ? DISPID_PROPERTYPUT : in.ConsumeIntegralInRange<DISPID>(-4, 9));
  DISPPARAMS params{count == 0 && in.ConsumeBool() ? nullptr : a.args.data(),
                    a.named.empty() ? nullptr : a.named.data(), static_cast<UINT>(count),
                    static_cast<UINT>(named)};
  // The counts never claim more than is given: a host that lies there
  // hands over memory it does not have, which no callee can detect.
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception{};
  UINT argErr = 0xFFFFFFFFu;
  const bool wantResult = in.ConsumeBool(), wantException = in.ConsumeBool(), wantArgErr = in.ConsumeBool();
  const IID riid = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? IID_IDispatch : IID_NULL;
  const HRESULT hr = target->Invoke(id, riid, LOCALE_USER_DEFAULT, flags, &params,
                                    wantResult ? &result : nullptr, wantException ? &exception : nullptr,
                                    wantArgErr ? &argErr : nullptr);
  // An argument named as the faulty one is one of those given.
  if ((hr == DISP_E_TYPEMISMATCH || hr == DISP_E_PARAMNOTFOUND) && wantArgErr && argErr != 0xFFFFFFFFu)
    FUZZ_CHECK(argErr < count);
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  for (SAFEARRAY* d : a.descriptors) keep.push_back(d);
  a.descriptors.clear();
}

void Names(FuzzedDataProvider& in, IDispatch* target) {
  const UINT count = in.ConsumeIntegralInRange<UINT>(0, 4);
  std::vector<std::u16string> texts;
  for (UINT i = 0; i < count; ++i) {
    if (in.ConsumeBool()) {
      const auto& m = automation::kMembers[in.ConsumeIntegralInRange<size_t>(0, automation::kMembers.size() - 1)];
      const size_t p = in.ConsumeIntegralInRange<size_t>(0, m.paramCount);
      const std::string_view name = p == 0 ? m.name : m.params[p - 1].name;
      std::u16string t(name.begin(), name.end());
      if (in.ConsumeBool() && !t.empty()) t[0] = static_cast<char16_t>(t[0] ^ 0x20);  // other case
      texts.push_back(t);
    } else {
      texts.push_back(AnyText(in, 24));
    }
  }
  std::vector<LPOLESTR> names;
  for (auto& t : texts) names.push_back(t.data());
  std::vector<DISPID> ids(count + 1);
  target->GetIDsOfNames(IID_NULL, names.empty() ? nullptr : names.data(), count, LOCALE_USER_DEFAULT, ids.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  IVideoTransform* object = NewTransform();
  LoadPicture(object, in, 12);
  IFontDisp* font = NewFont(in);
  std::vector<SAFEARRAY*> keep;  // descriptors the object may still point to
  for (int call = in.ConsumeIntegralInRange<int>(1, 6); call > 0 && in.remaining_bytes() > 0; --call) {
    const int what = in.ConsumeIntegralInRange<int>(0, 9);
    IDispatch* target = what == 0 && font != nullptr ? static_cast<IDispatch*>(font) : object;
    if (what == 1) Names(in, target);
    else OneCall(in, target, object, font, keep);
  }
  object->Release();
  if (font != nullptr) font->Release();
  for (SAFEARRAY* d : keep) SafeArrayDestroy(d);
  return 0;
}
