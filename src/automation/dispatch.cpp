// VideoTransform's IDispatch members: name lookup, Invoke over the
// DispatchTable, argument coercion and the type information.
#include "automation/dispatch.h"

#include <new>

#include "automation/module.h"
#include "automation/typelib_image.h"
#include "platform/wide_path.h"
#include "core/video_transform.h"
#include "vorlane/typelib.h"

namespace vorlane {
namespace {

// The component's type library, kept in a section of its own in the module
// file, where LoadTypeLib finds it (and from where the build copies it to
// Vorlane.tlb).  It lives in this file, next to GetTypeInfo, so that every
// program holding VideoTransform also links it; `used` and `retain` keep the
// compiler and the linker from dropping data that no code reads.
[[gnu::section(".vorlane_typelib"), gnu::used, gnu::retain]]
constexpr auto kTypeLibraryImage = automation::typelib::VorlaneLibraryImage();

}  // namespace
namespace automation {

bool IsScalarType(VARTYPE vt) {
  switch (vt) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_DATE: case VT_ERROR: case VT_BOOL:
    case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT:
    case VT_UINT: case VT_HRESULT:
      return true;
    default:
      return false;
  }
}

HRESULT CoerceArg(VARIANT* arg, VARTYPE wanted, VARIANT** value) {
  VARIANT* target = arg;
  // A reference to a variant: work on the host's own variable.
  if (target->vt == (VT_BYREF | VT_VARIANT)) {
    target = target->pvarVal;
    if (target == nullptr) return DISP_E_TYPEMISMATCH;
  }
  if (target->vt == wanted) {
    *value = target;
    return S_OK;
  }
  // By reference against by value is refused, except for array parameters.
  const bool argByRef = (target->vt & VT_BYREF) != 0;
  const bool wantedByRef = (wanted & VT_BYREF) != 0;
  if (argByRef != wantedByRef && (wanted & VT_ARRAY) == 0) return DISP_E_TYPEMISMATCH;
  // A byte pointer parameter takes a reference to any scalar as it is.
  if (wanted == (VT_BYREF | VT_UI1) && argByRef && IsScalarType(target->vt & ~VT_BYREF)) {
    *value = target;
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, target, 0, wanted);
  if (SUCCEEDED(hr)) {
    if (FAILED(VariantClear(target))) {
      VariantClear(&converted);
      return DISP_E_TYPEMISMATCH;
    }
    *target = converted;
    *value = target;
    return S_OK;
  }
  // An array of variants goes to an array parameter unchanged; the picture
  // checks reject it, so the method answers S_FALSE.
  if (hr == DISP_E_TYPEMISMATCH && (wanted & VT_ARRAY) != 0 &&
      (target->vt & ~VT_BYREF) == (VT_ARRAY | VT_VARIANT)) {
    *value = target;
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

namespace {

OLECHAR FoldAscii(OLECHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - 32) : c; }

bool SameNameIgnoringCase(const OLECHAR* given, std::string_view name) {
  size_t i = 0;
  for (; i < name.size(); ++i) {
    if (given[i] == 0) return false;
    if (FoldAscii(given[i]) != FoldAscii(static_cast<OLECHAR>(name[i]))) return false;
  }
  return given[i] == 0;
}

}  // namespace

bool LookUpName(const OLECHAR* name, DISPID* dispid) {
  if (name == nullptr) return false;
  for (const NameEntry& entry : kNames) {
    if (SameNameIgnoringCase(name, entry.name)) {
      *dispid = entry.dispid;
      return true;
    }
  }
  return false;
}

}  // namespace automation

using automation::CoerceArg;
using automation::FindMember;
using automation::Member;
using automation::WantedType;

static_assert(automation::kMembers[0].kind == automation::MemberKind::PropertyGet &&
                  automation::kMembers[1].kind == automation::MemberKind::PropertyPut &&
                  automation::kMembers[0].dispid == automation::kUseMaskId &&
                  automation::kMembers[1].dispid == automation::kUseMaskId,
              "the UseMask get entry comes first, its put entry right after it");

HRESULT VideoTransform::GetTypeInfoCount(UINT* pctinfo) {
  if (pctinfo == nullptr) return E_POINTER;
  ITypeInfo* info = nullptr;
  const HRESULT hr = GetTypeInfo(0, 0, &info);
  if (info != nullptr) info->Release();
  *pctinfo = SUCCEEDED(hr) && info != nullptr ? 1 : 0;
  return S_OK;
}

HRESULT VideoTransform::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (iTInfo != 0) return DISP_E_BADINDEX;
  if (ppTInfo == nullptr) return E_POINTER;
  *ppTInfo = nullptr;
  // The library stored in the file that holds this code, loaded anew on every
  // call: nothing is cached.
  try {
    std::string path;
    HRESULT hr = ModuleFilePath(&path);
    if (FAILED(hr)) return hr;
    ITypeLib* library = nullptr;
    hr = LoadTypeLib(platform::PathToWide(path).c_str(), &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID_IVideoTransform, ppTInfo);
    library->Release();
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT VideoTransform::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                      DISPID* rgDispId) {
  if (cNames == 0) return S_OK;
  if (rgszNames == nullptr || rgDispId == nullptr) return E_INVALIDARG;
  // Every name, the later ones too, is a member name: parameters are not named.
  for (UINT i = 0; i < cNames; ++i) {
    DISPID id;
    if (!automation::LookUpName(rgszNames[i], &id)) return DISP_E_UNKNOWNNAME;
    rgDispId[i] = id;
  }
  return S_OK;
}

HRESULT VideoTransform::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*,
                               UINT* puArgErr) {
  if (pDispParams == nullptr) return DISP_E_BADVARTYPE;
  const UINT count = pDispParams->cArgs;
  if (count > automation::kMaxParams) return DISP_E_BADPARAMCOUNT;
  VARIANT* const args = pDispParams->rgvarg;
  if (count > 0 && args == nullptr) return E_INVALIDARG;
  if (pVarResult != nullptr) VariantInit(pVarResult);
  // The one named argument allowed is the value of a property put, and it is
  // taken like a positional one.
  if (pDispParams->cNamedArgs != 0 &&
      (pDispParams->cNamedArgs != 1 || pDispParams->rgdispidNamedArgs == nullptr ||
       pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
    return DISP_E_NONAMEDARGS;

  const Member* member = FindMember(dispIdMember);
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  const auto mismatch = [puArgErr](UINT index) {
    if (puArgErr != nullptr) *puArgErr = index;
    return DISP_E_TYPEMISMATCH;
  };
  VARIANT* values[automation::kMaxParams] = {};

  if (dispIdMember == automation::kUseMaskId) {
    // The get bit is tested first: a property read usually sets the method
    // bit as well.
    if (wFlags & DISPATCH_PROPERTYGET) {
      if (count != 0) return DISP_E_BADPARAMCOUNT;
      VARIANT mask;
      VariantInit(&mask);
      mask.vt = VT_BOOL;
      mask.boolVal = VARIANT_FALSE;
      values[0] = &mask;
      const HRESULT hr = member->thunk(this, values);
      if (pVarResult != nullptr) {
        pVarResult->vt = VT_BOOL;
        pVarResult->boolVal = mask.boolVal;
      }
      return hr;
    }
    if ((wFlags & DISPATCH_PROPERTYPUT) == 0) return DISP_E_MEMBERNOTFOUND;
    member = member + 1;  // the put entry follows the get entry
  }

  if (count != member->paramCount) return DISP_E_BADPARAMCOUNT;

  if (dispIdMember == automation::kGetSafeArrayId) {
    VARIANT* arg = &args[0];
    if (arg->vt == (VT_BYREF | VT_ARRAY | VT_UI1)) {
      values[0] = arg;
      return member->thunk(this, values);
    }
    if (arg->vt != (VT_BYREF | VT_VARIANT) || arg->pvarVal == nullptr) return mismatch(0);
    // A reference to a variant is cleared and receives the new picture as a
    // byte array held by value, as a script's variable expects.  An array
    // whose data is the bound picture is the host's own and is not destroyed.
    VARIANT* variable = arg->pvarVal;
    const bool holdsBoundPicture = (variable->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY &&
                                   variable->parray != nullptr && state_.Pixels != nullptr &&
                                   variable->parray->pvData == state_.Pixels;
    if (holdsBoundPicture) VariantInit(variable);
    else if (FAILED(VariantClear(variable))) return mismatch(0);
    SAFEARRAY* picture = nullptr;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    reference.pparray = &picture;
    values[0] = &reference;
    const HRESULT hr = member->thunk(this, values);
    if (picture != nullptr) {
      variable->vt = VT_ARRAY | VT_UI1;
      variable->parray = picture;
    }
    return hr;
  }

  // Arguments arrive last parameter first; they are converted first
  // parameter first, and the first failure names its index in rgvarg.
  for (UINT i = 0; i < count; ++i) {
    const UINT index = count - 1 - i;
    if (FAILED(CoerceArg(&args[index], WantedType(member->params[i].type), &values[i])))
      return mismatch(index);
  }
  return member->thunk(this, values);
}

}  // namespace vorlane
