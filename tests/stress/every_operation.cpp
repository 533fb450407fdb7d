#include "every_operation.h"

#include <cstring>

namespace vorlane::test {

using automation::ParamType;

std::vector<const automation::Member*> Operations() {
  std::vector<const automation::Member*> operations;
  for (const automation::Member& m : automation::kMembers)
    if (m.kind == automation::MemberKind::Method && m.paramCount > 0 && m.params[0].name == "Completeness")
      operations.push_back(&m);
  return operations;
}

ComPtr<IFontDisp> StressFont() {
  char16_t face[] = u"DejaVu Sans";
  FONTDESC desc{sizeof(FONTDESC), face, {}, FW_BOLD, DEFAULT_CHARSET, false, false, false};
  desc.cySize.int64 = 14 * 10000;
  ComPtr<IFontDisp> font;
  EXPECT_EQ(OleCreateFontIndirect(&desc, IID_IFontDisp, reinterpret_cast<void**>(font.put())), S_OK);
  return font;
}

size_t CodeCount(const automation::Member& member) {
  for (size_t i = 0; i < member.paramCount; ++i) {
    size_t count = 0;
    for (const automation::CodeRange& r : member.params[i].hint.codes) count += size_t(r.last - r.first + 1);
    if (count > 0) return count;
  }
  return 1;
}

namespace {

// The n-th code of the ranges, counting every code of every range.
LONG NthCode(const automation::ParamHint& hint, size_t n) {
  for (const automation::CodeRange& r : hint.codes) {
    const size_t count = size_t(r.last - r.first + 1);
    if (n < count) return static_cast<LONG>(r.first + int32_t(n));
    n -= count;
  }
  return hint.codes[0].first;
}

}  // namespace

HRESULT CallOperation(IVideoTransform* object, const automation::Member& member, IFontDisp* font, double share,
                      size_t code) {
  VARIANT values[automation::kMaxParams];
  VARIANT* pointers[automation::kMaxParams];
  const Picture stamp = RandomPicture(7, 5, 11);
  ArrayPtr stampArray = MakeImageArray(stamp);
  for (size_t i = 0; i < member.paramCount; ++i) {
    const automation::Param& p = member.params[i];
    VARIANT& v = values[i];
    std::memset(&v, 0, sizeof v);
    pointers[i] = &v;
    v.vt = automation::WantedType(p.type);
    switch (p.type) {
      case ParamType::Double:
        v.dblVal = p.hint.HasRange() ? p.hint.low + (p.hint.high - p.hint.low) * share : 3.5;
        break;
      case ParamType::Long:
        v.lVal = !p.hint.codes.empty() ? NthCode(p.hint, code)
                 : p.hint.HasRange()    ? static_cast<LONG>(p.hint.low + (p.hint.high - p.hint.low) * (share - 0.1))
                                        : static_cast<LONG>(5 + 9 * i);  // corners apart
        break;
      case ParamType::Bool: v.boolVal = VARIANT_TRUE; break;
      case ParamType::String: v.bstrVal = SysAllocString(u"Vorlane 23: \u00C5\u03A9 text"); break;
      case ParamType::Font: v.pdispVal = font; break;  // borrowed: not cleared below
      case ParamType::ArrayRef:
        v.vt = VT_ARRAY | VT_UI1;  // held by value; the thunk passes the field's address
        v.parray = stampArray.get();
        break;
      case ParamType::BytePointer: v.pbVal = reinterpret_cast<unsigned char*>(stampArray.get()); break;
      case ParamType::BoolOut: break;
    }
  }
  const HRESULT hr = member.thunk(object, pointers);
  for (size_t i = 0; i < member.paramCount; ++i)
    if (member.params[i].type == ParamType::String) VariantClear(&values[i]);
  return hr;
}

}  // namespace vorlane::test
