// Every member of the interface table with arguments from the input: edge
// doubles (NaN, infinities, +-2^31, huge values), edge integers, any
// booleans, texts and fonts, on pictures from 2 x 2 to 64 x 64, with and
// without the mask.  Members are reached through the table's thunks, so a
// member added to the table is fuzzed without a change here.
#include "vorlane/members.h"
#include "fuzz_support.h"

#include <cstring>

using namespace vorlane;
using namespace vorlane::fuzz;
using automation::ParamType;

namespace {

// Sets `value` to an argument of `param` drawn from the input.  Resources
// made for it are freed by VariantClear, except the picture descriptors of
// `pictures`.
void DrawArgument(FuzzedDataProvider& in, const automation::Param& param, VARIANT& value,
                  std::vector<SAFEARRAY*>& pictures) {
  std::memset(&value, 0, sizeof value);  // VariantInit sets the type only
  switch (param.type) {
    case ParamType::Double:
      value.vt = VT_R8;
      value.dblVal = param.hint.HasRange() && in.ConsumeBool()
                         ? in.ConsumeFloatingPointInRange<double>(param.hint.low, param.hint.high)
                         : EdgeDouble(in);
      break;
    case ParamType::Long:
      value.vt = VT_I4;
      if (!param.hint.codes.empty() && in.ConsumeBool()) {
        const auto& range = param.hint.codes[in.ConsumeIntegralInRange<size_t>(0, param.hint.codes.size() - 1)];
        value.lVal = in.ConsumeIntegralInRange<LONG>(range.first, range.last);
      } else if (param.hint.HasRange() && in.ConsumeBool()) {
        value.lVal = static_cast<LONG>(in.ConsumeFloatingPointInRange<double>(param.hint.low, param.hint.high));
      } else {
        value.lVal = EdgeLong(in);
      }
      break;
    case ParamType::Bool:
      value.vt = VT_BOOL;
      value.boolVal = AnyBool(in);
      break;
    case ParamType::String:
      value.vt = VT_BSTR;
      value.bstrVal = AnyBstr(in, 64);
      break;
    case ParamType::Font:
      value.vt = VT_DISPATCH;
      value.pdispVal = in.ConsumeIntegralInRange<int>(0, 5) == 0 ? nullptr : NewFont(in);
      break;
    case ParamType::ArrayRef:
      // A picture to take in (SetSafeArray, DrawImage) or the place for one
      // handed out (GetSafeArray): the array is held by value and the thunk
      // passes the address of the variant's field.
      value.vt = VT_ARRAY | VT_UI1;
      value.parray = (param.flags & automation::kOut) != 0 || in.ConsumeIntegralInRange<int>(0, 7) == 0
                         ? nullptr
                         : NewPicture(in, in.ConsumeIntegralInRange<int32_t>(1, 70),
                                      in.ConsumeIntegralInRange<int32_t>(1, 70));
      break;
    case ParamType::BytePointer: {
      // The address of a descriptor (SetSafeArrayPtr, DrawImagePtr); the
      // object may keep it, so it lives until the object is gone.
      SAFEARRAY* picture = NewPicture(in, in.ConsumeIntegralInRange<int32_t>(2, 70),
                                      in.ConsumeIntegralInRange<int32_t>(2, 70));
      pictures.push_back(picture);
      value.vt = VT_BYREF | VT_UI1;
      value.pbVal = reinterpret_cast<unsigned char*>(picture);
      break;
    }
    case ParamType::BoolOut:
      value.vt = VT_BOOL;
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  IVideoTransform* object = NewTransform();
  std::vector<SAFEARRAY*> pictures;
  if (in.ConsumeIntegralInRange<int>(0, 15) != 0) LoadPicture(object, in, 64);
  object->put_UseMask(in.ConsumeBool() ? VARIANT_TRUE : VARIANT_FALSE);
  for (int call = in.ConsumeIntegralInRange<int>(1, 4); call > 0 && in.remaining_bytes() > 0; --call) {
    const automation::Member& member =
        automation::kMembers[in.ConsumeIntegralInRange<size_t>(0, automation::kMembers.size() - 1)];
    VARIANT values[automation::kMaxParams];
    VARIANT* pointers[automation::kMaxParams];
    for (size_t i = 0; i < member.paramCount; ++i) {
      DrawArgument(in, member.params[i], values[i], pictures);
      pointers[i] = &values[i];
    }
    const HRESULT hr = member.thunk(object, pointers);
    (void)hr;
    for (size_t i = 0; i < member.paramCount; ++i) VariantClear(&values[i]);
  }
  SAFEARRAY* out = nullptr;
  if (object->GetSafeArray(&out) == S_OK) SafeArrayDestroy(out);
  object->Release();
  for (SAFEARRAY* picture : pictures) SafeArrayDestroy(picture);
  return 0;
}
