// The binary form of a type library and the component's own library, built
// at compile time from the DispatchTable.
//
// Layout (little-endian; "str" is a 16-bit byte length and UTF-8 bytes; a
// GUID is Data1 u32, Data2 u16, Data3 u16, Data4 8 bytes):
//
//   header    "VRLNTLB1", u32 format version, u32 total size in bytes
//   library   GUID, u16 major, u16 minor, u32 lcid, u16 syskind, u16 flags,
//             str name, str help string, u16 type count
//   type      u8 TYPEKIND, u16 type flags, GUID, u16 major, u16 minor,
//             str name, str doc string,
//             u16 implemented-type count, each: u16 href, u16 impltype flags,
//             u16 function count, each function below
//   function  i32 memid, u8 INVOKEKIND, u16 function flags, typedesc result,
//             str name, str help string,
//             u8 parameter count, each: str name, u16 parameter flags, typedesc,
//             custom;
//             custom (the function's)
//   custom    u8 count, each: GUID, u16 VARTYPE and the value: VT_R8 8 bytes
//             (the IEEE bits), VT_BSTR a str, VT_I4 4 bytes, VT_BOOL 2 bytes
//   externals u16 count, each: GUID, GUID of its library, u16 major,
//             u16 minor, u8 TYPEKIND, str name
//   typedesc  u16 VARTYPE; VT_PTR and VT_SAFEARRAY are followed by the
//             element's typedesc, VT_USERDEFINED by a u16 href
//   href      an index into the types, or kExternalRef | an external's index
//
// An interface is stored once, in its vtable form (functions return HRESULT);
// the loader derives the dispatch view of a dual interface from it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "vorlane/members.h"
#include "vorlane/typelib.h"

namespace vorlane::automation::typelib {

inline constexpr std::string_view kMagic = "VRLNTLB1";
constexpr uint32_t kFormatVersion = 2;
constexpr size_t kHeaderSize = 16;
constexpr uint16_t kExternalRef = 0x8000;

// The ELF section of the module file that holds the library.
inline constexpr std::string_view kSectionName = ".vorlane_typelib";

// External types of the standard OLE library that the component refers to.
constexpr uint16_t kExternalIDispatch = 0;
constexpr uint16_t kExternalIFontDisp = 1;

constexpr SYSKIND kSysKind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

// Counts (out == nullptr) or writes the bytes of a library.
class Writer {
 public:
  constexpr explicit Writer(unsigned char* out) : out_(out) {}
  constexpr size_t size() const { return size_; }

  constexpr void U8(uint32_t v) {
    if (out_ != nullptr) out_[size_] = static_cast<unsigned char>(v & 0xFFu);
    ++size_;
  }
  constexpr void U16(uint32_t v) { U8(v); U8(v >> 8); }
  constexpr void U32(uint32_t v) { U16(v & 0xFFFFu); U16(v >> 16); }
  constexpr void U64(uint64_t v) { U32(static_cast<uint32_t>(v & 0xFFFFFFFFu)); U32(static_cast<uint32_t>(v >> 32)); }
  constexpr void Str(std::string_view s) {
    U16(static_cast<uint32_t>(s.size()));
    for (char c : s) U8(static_cast<unsigned char>(c));
  }
  constexpr void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    for (uint8_t b : g.Data4) U8(b);
  }
  // Writes a 32-bit value at an offset already counted.
  constexpr void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      if (out_ != nullptr) out_[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
  }

 private:
  unsigned char* out_;
  size_t size_ = 0;
};

constexpr void WriteTypeDesc(Writer& w, ParamType type) {
  switch (type) {
    case ParamType::Double: w.U16(VT_R8); break;
    case ParamType::Long: w.U16(VT_I4); break;
    case ParamType::Bool: w.U16(VT_BOOL); break;
    case ParamType::String: w.U16(VT_BSTR); break;
    case ParamType::Font:
      w.U16(VT_PTR);
      w.U16(VT_USERDEFINED);
      w.U16(kExternalRef | kExternalIFontDisp);
      break;
    case ParamType::ArrayRef:
      w.U16(VT_PTR);
      w.U16(VT_SAFEARRAY);
      w.U16(VT_UI1);
      break;
    case ParamType::BytePointer:
      w.U16(VT_PTR);
      w.U16(VT_UI1);
      break;
    case ParamType::BoolOut:
      w.U16(VT_PTR);
      w.U16(VT_BOOL);
      break;
  }
}

constexpr uint32_t InvokeKindOf(MemberKind kind) {
  switch (kind) {
    case MemberKind::PropertyGet: return INVOKE_PROPERTYGET;
    case MemberKind::PropertyPut: return INVOKE_PROPERTYPUT;
    case MemberKind::Method: return INVOKE_FUNC;
  }
  return INVOKE_FUNC;
}

constexpr uint32_t ParamFlagsOf(const Param& p) {
  uint32_t flags = 0;
  if (p.flags & kIn) flags |= PARAMFLAG_FIN;
  if (p.flags & kOut) flags |= PARAMFLAG_FOUT;
  if (p.flags & kRetval) flags |= PARAMFLAG_FRETVAL;
  return flags;
}

// The custom data items of the hints (vorlane/members.h names them).
constexpr void CustomString(Writer& w, HintData item, std::string_view text) {
  w.Guid(HintGuid(item));
  w.U16(VT_BSTR);
  w.Str(text);
}
constexpr void CustomNumber(Writer& w, HintData item, double value) {
  w.Guid(HintGuid(item));
  w.U16(VT_R8);
  w.U64(std::bit_cast<uint64_t>(value));
}

constexpr size_t DecimalLength(int32_t v) {
  size_t n = v < 0 ? 2 : 1;
  for (int64_t rest = v < 0 ? -int64_t{v} : v; rest >= 10; rest /= 10) ++n;
  return n;
}
constexpr void Decimal(Writer& w, int32_t v) {
  int64_t rest = v;
  if (rest < 0) {
    w.U8('-');
    rest = -rest;
  }
  int64_t scale = 1;
  while (rest / scale >= 10) scale *= 10;
  for (; scale > 0; scale /= 10) w.U8(static_cast<uint32_t>('0' + (rest / scale) % 10));
}

// "first last family" per run of codes, one run a line.
constexpr void CustomCodes(Writer& w, std::span<const CodeRange> codes) {
  w.Guid(HintGuid(HintData::Codes));
  w.U16(VT_BSTR);
  size_t length = 0;
  for (const CodeRange& r : codes)
    length += (length ? 1 : 0) + DecimalLength(r.first) + 1 + DecimalLength(r.last) + 1 + r.family.size();
  w.U16(static_cast<uint32_t>(length));
  bool first = true;
  for (const CodeRange& r : codes) {
    if (!first) w.U8('\n');
    first = false;
    Decimal(w, r.first);
    w.U8(' ');
    Decimal(w, r.last);
    w.U8(' ');
    for (char c : r.family) w.U8(static_cast<unsigned char>(c));
  }
}

constexpr void WriteParamHints(Writer& w, const ParamHint& h) {
  const std::string_view extent = ExtentName(h.extent);
  const uint32_t count = 1 + (h.HasRange() ? 2 : 0) + (extent.empty() ? 0 : 1) + (h.unit.empty() ? 0 : 1) +
                         (h.HasDefault() || !h.defaultText.empty() ? 1 : 0) + (h.codes.empty() ? 0 : 1);
  w.U8(count);
  CustomString(w, HintData::Role, RoleName(h.role));
  if (h.HasRange()) {
    CustomNumber(w, HintData::Low, h.low);
    CustomNumber(w, HintData::High, h.high);
  }
  if (!extent.empty()) CustomString(w, HintData::Extent, extent);
  if (!h.unit.empty()) CustomString(w, HintData::Unit, h.unit);
  if (h.HasDefault()) CustomNumber(w, HintData::Default, h.byDefault);
  else if (!h.defaultText.empty()) CustomString(w, HintData::Default, h.defaultText);
  if (!h.codes.empty()) CustomCodes(w, h.codes);
}

constexpr void WriteVorlaneLibrary(Writer& w) {
  for (char c : kMagic) w.U8(static_cast<unsigned char>(c));
  w.U32(kFormatVersion);
  w.U32(0);  // total size, patched below

  w.Guid(LIBID_Vorlane);
  w.U16(1);
  w.U16(0);
  w.U32(0);
  w.U16(kSysKind);
  w.U16(LIBFLAG_FHASDISKIMAGE);
  w.Str("Vorlane");
  w.Str("Vorlane 1.0 Type Library");
  w.U16(2);

  // Type 0: the dual interface, in its vtable form.
  w.U8(TKIND_INTERFACE);
  w.U16(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
  w.Guid(IID_IVideoTransform);
  w.U16(1);
  w.U16(0);
  w.Str("IVideoTransform");
  w.Str("IVideoTransform Interface");
  w.U16(1);
  w.U16(kExternalRef | kExternalIDispatch);
  w.U16(0);
  w.U16(static_cast<uint32_t>(kMembers.size()));
  for (const Member& m : kMembers) {
    w.U32(static_cast<uint32_t>(m.dispid));
    w.U8(InvokeKindOf(m.kind));
    w.U16(0);
    w.U16(VT_HRESULT);
    w.Str(m.name);
    w.Str(m.help);
    w.U8(static_cast<uint32_t>(m.paramCount));
    for (const Param& p : m.Params()) {
      w.Str(p.name);
      w.U16(ParamFlagsOf(p));
      WriteTypeDesc(w, p.type);
      WriteParamHints(w, p.hint);
    }
    w.U8(m.example.empty() ? 0 : 1);
    if (!m.example.empty()) CustomString(w, HintData::Example, m.example);
  }

  // Type 1: the creatable class.
  w.U8(TKIND_COCLASS);
  w.U16(TYPEFLAG_FCANCREATE);
  w.Guid(CLSID_VideoTransform);
  w.U16(1);
  w.U16(0);
  w.Str("VideoTransform");
  w.Str("VideoTransform Class");
  w.U16(1);
  w.U16(0);
  w.U16(IMPLTYPEFLAG_FDEFAULT);
  w.U16(0);

  w.U16(2);
  w.Guid(IID_IDispatch);
  w.Guid(LIBID_StdOle);
  w.U16(2);
  w.U16(0);
  w.U8(TKIND_INTERFACE);
  w.Str("IDispatch");
  w.Guid(IID_IFontDisp);
  w.Guid(LIBID_StdOle);
  w.U16(2);
  w.U16(0);
  w.U8(TKIND_DISPATCH);
  w.Str("IFontDisp");

  w.PatchU32(kMagic.size() + 4, static_cast<uint32_t>(w.size()));
}

constexpr size_t VorlaneLibrarySize() {
  Writer counter(nullptr);
  WriteVorlaneLibrary(counter);
  return counter.size();
}

constexpr std::array<unsigned char, VorlaneLibrarySize()> VorlaneLibraryImage() {
  std::array<unsigned char, VorlaneLibrarySize()> image{};
  Writer w(image.data());
  WriteVorlaneLibrary(w);
  return image;
}

}  // namespace vorlane::automation::typelib
