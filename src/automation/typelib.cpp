// LoadTypeLib and the type library objects it makes: ITypeLib over the
// library read from a file, and one ITypeInfo per view of a type.
//
// Every byte read from the file is untrusted: each read is bounds-checked,
// each count limited, each type reference validated before the objects are
// built.  The structures handed to callers (TYPEATTR, FUNCDESC, TLIBATTR)
// are built once at load time and owned by the library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/wide_path.h"
#include "automation/typelib_image.h"
#include "vorlane/registry.h"
#include "vorlane/typelib.h"

namespace vorlane::automation::typelib {
namespace {

// Limits on what a library file may describe; far above what any real
// library holds, low enough that a hostile file cannot make us allocate much.
constexpr uint64_t kMaxImageBytes = 16u << 20;
constexpr size_t kMaxTypes = 256;
constexpr size_t kMaxFunctions = 1024;
constexpr size_t kMaxParams = 64;
constexpr size_t kMaxImplTypes = 64;
constexpr size_t kMaxExternals = 64;
constexpr size_t kMaxCustomItems = 16;
constexpr int kMaxTypeDescDepth = 8;

// ---------------------------------------------------------------------------
// Reading the file

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads exactly `size` bytes at `offset`; false on a short read or an error.
bool ReadAt(int fd, uint64_t offset, void* out, size_t size) {
  auto* p = static_cast<unsigned char*>(out);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

uint64_t LoadLE(const unsigned char* p, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

uint64_t LoadBE(const unsigned char* p, size_t bytes) {
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Finds the library section of an ELF file (32 or 64 bit, either byte order).
bool FindElfSection(int fd, uint64_t fileSize, uint64_t* offset, uint64_t* size) {
  unsigned char ident[64];
  if (fileSize < 52 || !ReadAt(fd, 0, ident, fileSize < 64 ? 52 : 64)) return false;
  const bool is64 = ident[4] == 2;
  if (!is64 && ident[4] != 1) return false;
  const bool little = ident[5] == 1;
  if (!little && ident[5] != 2) return false;
  if (is64 && fileSize < 64) return false;
  const auto load = [little](const unsigned char* p, size_t n) {
    return little ? LoadLE(p, n) : LoadBE(p, n);
  };
  const uint64_t shoff = is64 ? load(ident + 40, 8) : load(ident + 32, 4);
  const uint64_t shentsize = load(ident + (is64 ? 58 : 46), 2);
  const uint64_t shnum = load(ident + (is64 ? 60 : 48), 2);
  const uint64_t shstrndx = load(ident + (is64 ? 62 : 50), 2);
  const uint64_t minimumEntry = is64 ? 64 : 40;
  if (shnum == 0 || shentsize < minimumEntry || shstrndx >= shnum) return false;
  if (shoff > fileSize || shnum * shentsize > fileSize - shoff) return false;

  struct Section {
    uint64_t name, type, offset, size;
  };
  const auto readSection = [&](uint64_t index, Section* s) {
    unsigned char e[64];
    if (!ReadAt(fd, shoff + index * shentsize, e, minimumEntry)) return false;
    s->name = load(e, 4);
    s->type = load(e + 4, 4);
    s->offset = is64 ? load(e + 24, 8) : load(e + 16, 4);
    s->size = is64 ? load(e + 32, 8) : load(e + 20, 4);
    return true;
  };
  Section names;
  if (!readSection(shstrndx, &names)) return false;
  if (names.offset > fileSize || names.size > fileSize - names.offset) return false;
  constexpr uint64_t kNoBits = 8;
  for (uint64_t i = 0; i < shnum; ++i) {
    Section s;
    if (!readSection(i, &s)) return false;
    if (s.type == kNoBits || s.name >= names.size) continue;
    const uint64_t room = names.size - s.name;
    if (room < kSectionName.size() + 1) continue;
    char name[kSectionName.size() + 1];
    if (!ReadAt(fd, names.offset + s.name, name, sizeof name)) return false;
    if (std::string_view(name, kSectionName.size()) != kSectionName || name[kSectionName.size()] != 0)
      continue;
    if (s.offset > fileSize || s.size > fileSize - s.offset) return false;
    *offset = s.offset;
    *size = s.size;
    return true;
  }
  return false;
}

// The library bytes of a .tlb file or of a module's section.
bool ReadImage(const std::string& path, std::vector<unsigned char>* image) {
  FileHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return false;
  struct stat st;
  if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  unsigned char head[8];
  if (fileSize < sizeof head || !ReadAt(file.get(), 0, head, sizeof head)) return false;
  uint64_t offset = 0;
  uint64_t size = fileSize;
  if (std::memcmp(head, kMagic.data(), kMagic.size()) != 0) {
    if (std::memcmp(head, "\x7f" "ELF", 4) != 0) return false;
    if (!FindElfSection(file.get(), fileSize, &offset, &size)) return false;
  }
  if (size < kHeaderSize || size > kMaxImageBytes) return false;
  image->resize(static_cast<size_t>(size));
  return ReadAt(file.get(), offset, image->data(), image->size());
}

// ---------------------------------------------------------------------------
// Decoding the library

class Reader {
 public:
  Reader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }
  void Fail() { ok_ = false; }

  uint64_t Take(size_t bytes) {
    if (!ok_ || size_ - pos_ < bytes) {
      ok_ = false;
      return 0;
    }
    const uint64_t v = LoadLE(data_ + pos_, bytes);
    pos_ += bytes;
    return v;
  }
  uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  std::u16string Str() {
    const size_t n = U16();
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return {};
    }
    std::string bytes(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return platform::PathToWide(bytes);
  }
  GUID Guid() {
    GUID g{};
    g.Data1 = U32();
    g.Data2 = static_cast<uint16_t>(U16());
    g.Data3 = static_cast<uint16_t>(U16());
    for (auto& b : g.Data4) b = static_cast<uint8_t>(U8());
    return g;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A type reference as stored: internal index or external index.
struct StoredRef {
  bool external = false;
  uint32_t index = 0;
};

struct StoredTypeDesc {
  std::vector<VARTYPE> chain;  // VT_PTR / VT_SAFEARRAY links, then the leaf
  StoredRef ref;               // for a VT_USERDEFINED leaf
};

// One custom data item: a GUID and a number or a string.
struct StoredCustom {
  GUID guid{};
  VARTYPE vt = VT_EMPTY;
  double real = 0;
  int32_t integer = 0;
  std::u16string text;
};

struct StoredParam {
  std::u16string name;
  USHORT flags = 0;
  StoredTypeDesc type;
  std::vector<StoredCustom> custom;
};

struct StoredFunction {
  MEMBERID memid = 0;
  INVOKEKIND invkind = INVOKE_FUNC;
  WORD flags = 0;
  StoredTypeDesc result;
  std::u16string name, help;
  std::vector<StoredParam> params;
  std::vector<StoredCustom> custom;
};

struct StoredType {
  TYPEKIND kind = TKIND_INTERFACE;
  WORD flags = 0;
  GUID guid{};
  WORD major = 0, minor = 0;
  std::u16string name, doc;
  std::vector<std::pair<StoredRef, INT>> impls;
  std::vector<StoredFunction> functions;
};

struct StoredExternal {
  GUID guid{}, library{};
  WORD major = 0, minor = 0;
  TYPEKIND kind = TKIND_INTERFACE;
  std::u16string name;
};

struct StoredLibrary {
  TLIBATTR attr{};
  std::u16string name, help;
  std::vector<StoredType> types;
  std::vector<StoredExternal> externals;
};

StoredRef ReadRef(Reader& r) {
  const uint32_t v = r.U16();
  return StoredRef{(v & kExternalRef) != 0, v & ~uint32_t{kExternalRef}};
}

StoredTypeDesc ReadTypeDesc(Reader& r) {
  StoredTypeDesc t;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxTypeDescDepth) {
      r.Fail();
      return t;
    }
    const VARTYPE vt = static_cast<VARTYPE>(r.U16());
    if (!r.ok()) return t;
    t.chain.push_back(vt);
    if (vt == VT_PTR || vt == VT_SAFEARRAY) continue;
    if (vt == VT_USERDEFINED) t.ref = ReadRef(r);
    return t;
  }
}

std::vector<StoredCustom> ReadCustom(Reader& r) {
  std::vector<StoredCustom> items;
  const size_t count = r.U8();
  if (!r.ok() || count > kMaxCustomItems) {
    r.Fail();
    return items;
  }
  items.resize(count);
  for (StoredCustom& c : items) {
    c.guid = r.Guid();
    c.vt = static_cast<VARTYPE>(r.U16());
    switch (c.vt) {
      case VT_R8: c.real = std::bit_cast<double>(r.Take(8)); break;
      case VT_BSTR: c.text = r.Str(); break;
      case VT_I4: c.integer = static_cast<int32_t>(r.U32()); break;
      case VT_BOOL: c.integer = static_cast<int16_t>(r.U16()); break;
      default: r.Fail(); break;
    }
    if (!r.ok()) return items;
  }
  return items;
}

bool Decode(const std::vector<unsigned char>& image, StoredLibrary* lib) {
  Reader r(image.data(), image.size());
  for (char c : kMagic)
    if (r.U8() != static_cast<unsigned char>(c)) return false;
  if (r.U32() != kFormatVersion) return false;
  if (r.U32() != image.size()) return false;
  lib->attr.guid = r.Guid();
  lib->attr.wMajorVerNum = static_cast<WORD>(r.U16());
  lib->attr.wMinorVerNum = static_cast<WORD>(r.U16());
  lib->attr.lcid = r.U32();
  lib->attr.syskind = static_cast<SYSKIND>(r.U16());
  lib->attr.wLibFlags = static_cast<WORD>(r.U16());
  lib->name = r.Str();
  lib->help = r.Str();
  const size_t typeCount = r.U16();
  if (!r.ok() || typeCount > kMaxTypes) return false;
  lib->types.resize(typeCount);
  for (StoredType& t : lib->types) {
    t.kind = static_cast<TYPEKIND>(r.U8());
    t.flags = static_cast<WORD>(r.U16());
    t.guid = r.Guid();
    t.major = static_cast<WORD>(r.U16());
    t.minor = static_cast<WORD>(r.U16());
    t.name = r.Str();
    t.doc = r.Str();
    const size_t implCount = r.U16();
    if (!r.ok() || implCount > kMaxImplTypes) return false;
    for (size_t i = 0; i < implCount; ++i) {
      const StoredRef ref = ReadRef(r);
      t.impls.emplace_back(ref, static_cast<INT>(r.U16()));
    }
    const size_t functionCount = r.U16();
    if (!r.ok() || functionCount > kMaxFunctions) return false;
    t.functions.resize(functionCount);
    for (StoredFunction& f : t.functions) {
      f.memid = static_cast<MEMBERID>(r.U32());
      f.invkind = static_cast<INVOKEKIND>(r.U8());
      f.flags = static_cast<WORD>(r.U16());
      f.result = ReadTypeDesc(r);
      f.name = r.Str();
      f.help = r.Str();
      const size_t paramCount = r.U8();
      if (!r.ok() || paramCount > kMaxParams) return false;
      f.params.resize(paramCount);
      for (StoredParam& p : f.params) {
        p.name = r.Str();
        p.flags = static_cast<USHORT>(r.U16());
        p.type = ReadTypeDesc(r);
        p.custom = ReadCustom(r);
      }
      f.custom = ReadCustom(r);
      if (!r.ok()) return false;
    }
    if (t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH && t.kind != TKIND_COCLASS)
      return false;
  }
  const size_t externalCount = r.U16();
  if (!r.ok() || externalCount > kMaxExternals) return false;
  lib->externals.resize(externalCount);
  for (StoredExternal& e : lib->externals) {
    e.guid = r.Guid();
    e.library = r.Guid();
    e.major = static_cast<WORD>(r.U16());
    e.minor = static_cast<WORD>(r.U16());
    e.kind = static_cast<TYPEKIND>(r.U8());
    e.name = r.Str();
  }
  if (!r.ok() || !r.AtEnd()) return false;

  // Every reference must name a type that exists.
  const auto valid = [&](const StoredRef& ref) {
    return ref.external ? ref.index < lib->externals.size() : ref.index < lib->types.size();
  };
  const auto validDesc = [&](const StoredTypeDesc& d) {
    return d.chain.back() != VT_USERDEFINED || valid(d.ref);
  };
  for (const StoredType& t : lib->types) {
    for (const auto& impl : t.impls)
      if (!valid(impl.first)) return false;
    for (const StoredFunction& f : t.functions) {
      if (!validDesc(f.result)) return false;
      for (const StoredParam& p : f.params)
        if (!validDesc(p.type)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The objects

class TypeLibrary;

BSTR AllocWide(const std::u16string& s) {
  return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

// Stores a copy of `s` where `out` points, when the caller asked for it.
bool GiveString(BSTR* out, const std::u16string& s) {
  if (out == nullptr) return true;
  *out = AllocWide(s);
  return *out != nullptr;
}

// The answer of GetDocumentation: name and doc string where asked for, no
// help context or help file.  On failure nothing is left allocated.
HRESULT Document(const std::u16string& name, const std::u16string& doc, BSTR* pBstrName,
                 BSTR* pBstrDocString, DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
  if (pBstrName != nullptr) *pBstrName = nullptr;
  if (pBstrDocString != nullptr) *pBstrDocString = nullptr;
  if (!GiveString(pBstrName, name) || !GiveString(pBstrDocString, doc)) {
    if (pBstrName != nullptr) {
      SysFreeString(*pBstrName);
      *pBstrName = nullptr;
    }
    return E_OUTOFMEMORY;
  }
  if (pdwHelpContext != nullptr) *pdwHelpContext = 0;
  if (pBstrHelpFile != nullptr) *pBstrHelpFile = nullptr;
  return S_OK;
}

OLECHAR Fold(OLECHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<OLECHAR>(c - 32) : c; }

bool SameName(const OLECHAR* given, const std::u16string& name) {
  if (given == nullptr) return false;
  size_t i = 0;
  for (; i < name.size(); ++i)
    if (given[i] == 0 || Fold(given[i]) != Fold(name[i])) return false;
  return given[i] == 0;
}

// QueryInterface of an object with one interface besides IUnknown.
template <class Interface>
HRESULT Answer(Interface* self, REFIID own, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == own) {
    *ppv = self;
    self->AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

struct Function {
  std::u16string name, help;
  std::vector<std::u16string> paramNames;
  std::vector<ELEMDESC> params;
  std::vector<std::vector<StoredCustom>> paramCustom;
  std::vector<StoredCustom> custom;
  FUNCDESC desc{};
};

// Copies the item of `guid` into `out`; VT_EMPTY when there is none.
HRESULT GiveCustom(const std::vector<StoredCustom>& items, REFGUID guid, VARIANT* out) {
  if (out == nullptr) return E_INVALIDARG;
  VariantInit(out);
  for (const StoredCustom& c : items) {
    if (c.guid != guid) continue;
    switch (c.vt) {
      case VT_R8: out->dblVal = c.real; break;
      case VT_I4: out->lVal = c.integer; break;
      case VT_BOOL: out->boolVal = static_cast<VARIANT_BOOL>(c.integer); break;
      case VT_BSTR:
        out->bstrVal = AllocWide(c.text);
        if (out->bstrVal == nullptr) return E_OUTOFMEMORY;
        break;
      default: return E_UNEXPECTED;
    }
    out->vt = c.vt;
    return S_OK;
  }
  return S_OK;
}

class TypeInfo final : public ITypeInfo2 {
 public:
  TypeInfo(TypeLibrary* library, int index) : library_(library), index_(index) {}

  std::u16string name, doc;
  TYPEATTR attr{};
  std::vector<std::pair<HREFTYPE, INT>> impls;
  std::vector<Function> functions;
  HREFTYPE otherView = ~HREFTYPE{0};  // a dual's dispatch view: its interface view
  bool dispatchable = false;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && riid == IID_ITypeInfo2) {
      *ppv = static_cast<ITypeInfo2*>(this);
      AddRef();
      return S_OK;
    }
    return Answer(static_cast<ITypeInfo*>(this), IID_ITypeInfo, riid, ppv);
  }
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override {
    if (ppTypeAttr == nullptr) return E_INVALIDARG;
    *ppTypeAttr = &attr;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp** ppTComp) override {
    if (ppTComp != nullptr) *ppTComp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override {
    if (ppFuncDesc == nullptr) return E_INVALIDARG;
    if (index >= functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ppFuncDesc = &functions[index].desc;
    return S_OK;
  }
  HRESULT GetVarDesc(UINT, VARDESC** ppVarDesc) override {
    if (ppVarDesc == nullptr) return E_INVALIDARG;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override {
    if (rgBstrNames == nullptr || pcNames == nullptr) return E_INVALIDARG;
    const Function* f = Find(memid);
    if (f == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    // The function's name, then its parameters' up to the first unnamed one
    // (the value of a property put has no name).
    size_t available = 1;
    while (available - 1 < f->paramNames.size() && !f->paramNames[available - 1].empty()) ++available;
    UINT n = 0;
    for (; n < cMaxNames && n < available; ++n) {
      rgBstrNames[n] = AllocWide(n == 0 ? f->name : f->paramNames[n - 1]);
      if (rgBstrNames[n] == nullptr) {
        while (n > 0) SysFreeString(rgBstrNames[--n]);
        *pcNames = 0;
        return E_OUTOFMEMORY;
      }
    }
    *pcNames = n;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override {
    if (pRefType == nullptr) return E_INVALIDARG;
    if (index == ~UINT{0}) {
      if (otherView == ~HREFTYPE{0}) return TYPE_E_ELEMENTNOTFOUND;
      *pRefType = otherView;
      return S_OK;
    }
    if (index >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pRefType = impls[index].first;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override {
    if (pImplTypeFlags == nullptr) return E_INVALIDARG;
    if (index >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *pImplTypeFlags = impls[index].second;
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override {
    if (cNames == 0) return S_OK;
    if (rgszNames == nullptr || pMemId == nullptr) return E_INVALIDARG;
    for (UINT i = 0; i < cNames; ++i) pMemId[i] = MEMBERID_NIL;
    // The first name is a member; the later names are its parameters, looked
    // up in the first function of that name that has them.
    const Function* first = nullptr;
    for (const Function& f : functions)
      if (SameName(rgszNames[0], f.name)) {
        first = &f;
        break;
      }
    if (first == nullptr) return DISP_E_UNKNOWNNAME;
    pMemId[0] = first->desc.memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < cNames; ++i) {
      bool found = false;
      for (const Function& f : functions) {
        if (f.desc.memid != first->desc.memid) continue;
        for (size_t k = 0; k < f.paramNames.size() && !found; ++k)
          if (!f.paramNames[k].empty() && SameName(rgszNames[i], f.paramNames[k])) {
            pMemId[i] = static_cast<MEMBERID>(k);
            found = true;
          }
        if (found) break;
      }
      if (!found) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (pvInstance == nullptr) return E_INVALIDARG;
    if (!dispatchable) return E_NOTIMPL;
    // An object of a dispatchable type binds late by itself.
    return static_cast<IDispatch*>(pvInstance)
        ->Invoke(memid, IID_NULL, 0, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
  }
  HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                           DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override {
    const std::u16string* n = &name;
    const std::u16string* d = &doc;
    if (memid != MEMBERID_NIL) {
      const Function* f = Find(memid);
      if (f == nullptr) return TYPE_E_ELEMENTNOTFOUND;
      n = &f->name;
      d = &f->help;
    }
    return Document(*n, *d, pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
  }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override {
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void** ppv) override {
    if (ppv != nullptr) *ppv = nullptr;
    return E_NOTIMPL;
  }
  // A class creates its objects through activation, as the registry names
  // its module; other types make no objects.
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override {
    if (ppvObj == nullptr) return E_INVALIDARG;
    *ppvObj = nullptr;
    if (attr.typekind != TKIND_COCLASS) return TYPE_E_WRONGTYPEKIND;
    return CoCreateInstance(attr.guid, pUnkOuter, CLSCTX_INPROC_SERVER, riid, ppvObj);
  }
  HRESULT GetMops(MEMBERID, BSTR* pBstrMops) override {
    if (pBstrMops == nullptr) return E_INVALIDARG;
    *pBstrMops = nullptr;
    return S_OK;
  }
  HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
  void ReleaseTypeAttr(TYPEATTR*) override {}
  void ReleaseFuncDesc(FUNCDESC*) override {}
  void ReleaseVarDesc(VARDESC*) override {}

  HRESULT GetTypeKind(TYPEKIND* pTypeKind) override {
    if (pTypeKind == nullptr) return E_INVALIDARG;
    *pTypeKind = attr.typekind;
    return S_OK;
  }
  HRESULT GetTypeFlags(ULONG* pTypeFlags) override {
    if (pTypeFlags == nullptr) return E_INVALIDARG;
    *pTypeFlags = attr.wTypeFlags;
    return S_OK;
  }
  HRESULT GetFuncIndexOfMemId(MEMBERID memid, INVOKEKIND invKind, UINT* pFuncIndex) override {
    if (pFuncIndex == nullptr) return E_INVALIDARG;
    for (size_t i = 0; i < functions.size(); ++i)
      if (functions[i].desc.memid == memid && (functions[i].desc.invkind & invKind) != 0) {
        *pFuncIndex = static_cast<UINT>(i);
        return S_OK;
      }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetVarIndexOfMemId(MEMBERID, UINT* pVarIndex) override {
    if (pVarIndex == nullptr) return E_INVALIDARG;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetCustData(REFGUID guid, VARIANT* pVarVal) override { return GiveCustom({}, guid, pVarVal); }
  HRESULT GetFuncCustData(UINT index, REFGUID guid, VARIANT* pVarVal) override {
    if (pVarVal == nullptr) return E_INVALIDARG;
    if (index >= functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    return GiveCustom(functions[index].custom, guid, pVarVal);
  }
  HRESULT GetParamCustData(UINT indexFunc, UINT indexParam, REFGUID guid, VARIANT* pVarVal) override {
    if (pVarVal == nullptr) return E_INVALIDARG;
    if (indexFunc >= functions.size() || indexParam >= functions[indexFunc].paramCustom.size())
      return TYPE_E_ELEMENTNOTFOUND;
    return GiveCustom(functions[indexFunc].paramCustom[indexParam], guid, pVarVal);
  }
  HRESULT GetVarCustData(UINT, REFGUID, VARIANT* pVarVal) override {
    if (pVarVal == nullptr) return E_INVALIDARG;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetImplTypeCustData(UINT index, REFGUID guid, VARIANT* pVarVal) override {
    if (pVarVal == nullptr) return E_INVALIDARG;
    if (index >= impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    return GiveCustom({}, guid, pVarVal);
  }
  // The help string is the doc string; there is no help DLL or context.
  HRESULT GetDocumentation2(MEMBERID memid, LCID, BSTR* pbstrHelpString, DWORD* pdwHelpStringContext,
                            BSTR* pbstrHelpStringDll) override {
    if (pbstrHelpStringDll != nullptr) *pbstrHelpStringDll = nullptr;
    return GetDocumentation(memid, nullptr, pbstrHelpString, pdwHelpStringContext, nullptr);
  }
  HRESULT GetAllCustData(CUSTDATA*) override { return E_NOTIMPL; }
  HRESULT GetAllFuncCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }
  HRESULT GetAllParamCustData(UINT, UINT, CUSTDATA*) override { return E_NOTIMPL; }
  HRESULT GetAllVarCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }
  HRESULT GetAllImplTypeCustData(UINT, CUSTDATA*) override { return E_NOTIMPL; }

 private:
  const Function* Find(MEMBERID memid) const {
    for (const Function& f : functions)
      if (f.desc.memid == memid) return &f;
    return nullptr;
  }

  TypeLibrary* library_;
  int index_;  // in the library, or -1 for a view or an external type
};

class TypeLibrary final : public ITypeLib {
 public:
  // The views: first one per stored type (in the library's order), then the
  // interface views of dual interfaces, then the external types.
  std::vector<std::unique_ptr<TypeInfo>> views;
  size_t indexed = 0;
  TLIBATTR attr{};
  std::u16string name, help;
  std::deque<TYPEDESC> typeDescs;  // stable addresses for lptdesc chains

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return Answer(static_cast<ITypeLib*>(this), IID_ITypeLib, riid, ppv);
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  UINT GetTypeInfoCount() override { return static_cast<UINT>(indexed); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (index >= indexed) return TYPE_E_ELEMENTNOTFOUND;
    return Give(index, ppTInfo);
  }
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
    if (pTKind == nullptr) return E_INVALIDARG;
    if (index >= indexed) return TYPE_E_ELEMENTNOTFOUND;
    *pTKind = views[index]->attr.typekind;
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override {
    if (ppTinfo == nullptr) return E_INVALIDARG;
    *ppTinfo = nullptr;
    for (size_t i = 0; i < indexed; ++i)
      if (views[i]->attr.guid == guid) return Give(i, ppTinfo);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override {
    if (ppTLibAttr == nullptr) return E_INVALIDARG;
    *ppTLibAttr = &attr;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp** ppTComp) override {
    if (ppTComp != nullptr) *ppTComp = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                           DWORD* pdwHelpContext, BSTR* pBstrHelpFile) override {
    if (index == -1)
      return Document(name, help, pBstrName, pBstrDocString, pdwHelpContext, pBstrHelpFile);
    if (index < 0 || static_cast<size_t>(index) >= indexed) return TYPE_E_ELEMENTNOTFOUND;
    return views[static_cast<size_t>(index)]->GetDocumentation(MEMBERID_NIL, pBstrName,
                                                              pBstrDocString, pdwHelpContext,
                                                              pBstrHelpFile);
  }
  HRESULT IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) override {
    if (szNameBuf == nullptr || pfName == nullptr) return E_INVALIDARG;
    *pfName = 0;
    const std::u16string* match = nullptr;
    for (size_t i = 0; i < indexed && match == nullptr; ++i) {
      if (SameName(szNameBuf, views[i]->name)) match = &views[i]->name;
      for (const Function& f : views[i]->functions)
        if (match == nullptr && SameName(szNameBuf, f.name)) match = &f.name;
    }
    if (match == nullptr) return S_OK;
    // Same length, only the case differs: the library's spelling fits.
    std::memcpy(szNameBuf, match->data(), match->size() * sizeof(OLECHAR));
    *pfName = 1;
    return S_OK;
  }
  HRESULT FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                   USHORT* pcFound) override {
    if (szNameBuf == nullptr || ppTInfo == nullptr || rgMemId == nullptr || pcFound == nullptr)
      return E_INVALIDARG;
    const USHORT room = *pcFound;
    USHORT found = 0;
    for (size_t i = 0; i < indexed && found < room; ++i) {
      MEMBERID memid = 0;
      bool hit = SameName(szNameBuf, views[i]->name);
      if (hit) memid = MEMBERID_NIL;
      for (const Function& f : views[i]->functions)
        if (!hit && SameName(szNameBuf, f.name)) {
          hit = true;
          memid = f.desc.memid;
        }
      if (!hit) continue;
      Give(i, &ppTInfo[found]);
      rgMemId[found] = memid;
      ++found;
    }
    *pcFound = found;
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR*) override {}

  HRESULT Give(size_t view, ITypeInfo** out) {
    *out = views[view].get();
    AddRef();
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{0};
};

// A type information object shares its library's reference count, so that
// it keeps the library (and everything the library owns) alive.
ULONG TypeInfo::AddRef() { return library_->AddRef(); }
ULONG TypeInfo::Release() { return library_->Release(); }

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
  if (ppTInfo == nullptr) return E_INVALIDARG;
  *ppTInfo = nullptr;
  if (hRefType >= library_->views.size()) return TYPE_E_ELEMENTNOTFOUND;
  return library_->Give(hRefType, ppTInfo);
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
  if (ppTLib != nullptr) *ppTLib = nullptr;
  // An external type belongs to the standard library, which is not at hand.
  if (index_ < 0) return TYPE_E_LIBNOTREGISTERED;
  if (pIndex != nullptr) *pIndex = static_cast<UINT>(index_);
  if (ppTLib != nullptr) {
    *ppTLib = library_;
    library_->AddRef();
  }
  return S_OK;
}

// Builds the objects of a decoded library.
class Builder {
 public:
  Builder(const StoredLibrary& stored, TypeLibrary* lib) : s_(stored), lib_(lib) {}

  void Build() {
    lib_->attr = s_.attr;
    lib_->name = s_.name;
    lib_->help = s_.help;
    lib_->indexed = s_.types.size();
    // Hand out view numbers first: interface views of duals follow the types.
    std::vector<HREFTYPE> interfaceView(s_.types.size(), ~HREFTYPE{0});
    HREFTYPE next = static_cast<HREFTYPE>(s_.types.size());
    for (size_t i = 0; i < s_.types.size(); ++i)
      if (IsDual(s_.types[i])) interfaceView[i] = next++;
    externalBase_ = next;
    lib_->views.resize(next + s_.externals.size());

    for (size_t i = 0; i < s_.types.size(); ++i) {
      const StoredType& t = s_.types[i];
      const bool dual = IsDual(t);
      lib_->views[i] = MakeView(t, static_cast<int>(i), dual);
      if (dual) {
        lib_->views[i]->otherView = interfaceView[i];
        lib_->views[interfaceView[i]] = MakeView(t, static_cast<int>(i), false);
      }
    }
    for (size_t k = 0; k < s_.externals.size(); ++k) {
      const StoredExternal& e = s_.externals[k];
      auto view = std::make_unique<TypeInfo>(lib_, -1);
      view->name = e.name;
      view->attr.guid = e.guid;
      view->attr.typekind = e.kind;
      view->attr.wMajorVerNum = e.major;
      view->attr.wMinorVerNum = e.minor;
      view->attr.memidConstructor = view->attr.memidDestructor = MEMBERID_NIL;
      view->attr.cbSizeVft = static_cast<WORD>(7 * sizeof(void*));
      view->attr.cbAlignment = sizeof(void*);
      lib_->views[externalBase_ + k] = std::move(view);
    }
  }

 private:
  static bool IsDual(const StoredType& t) {
    return t.kind == TKIND_INTERFACE && (t.flags & TYPEFLAG_FDUAL) != 0;
  }

  HREFTYPE Href(const StoredRef& ref) const {
    return ref.external ? externalBase_ + ref.index : ref.index;
  }

  TYPEDESC Desc(const StoredTypeDesc& d, size_t from = 0) {
    TYPEDESC t{};
    t.vt = d.chain[from];
    if (t.vt == VT_PTR || t.vt == VT_SAFEARRAY) {
      lib_->typeDescs.push_back(Desc(d, from + 1));
      t.lptdesc = &lib_->typeDescs.back();
    } else if (t.vt == VT_USERDEFINED) {
      t.hreftype = Href(d.ref);
    }
    return t;
  }

  // The dispatch view of a dual shows what a late-bound caller sees: no
  // HRESULT, and a retval parameter as the result.
  std::unique_ptr<TypeInfo> MakeView(const StoredType& t, int index, bool dispatchView) {
    auto view = std::make_unique<TypeInfo>(lib_, index);
    view->name = t.name;
    view->doc = t.doc;
    TYPEATTR& a = view->attr;
    a.guid = t.guid;
    a.typekind = dispatchView ? TKIND_DISPATCH : t.kind;
    a.wTypeFlags = t.flags;
    a.wMajorVerNum = t.major;
    a.wMinorVerNum = t.minor;
    a.memidConstructor = a.memidDestructor = MEMBERID_NIL;
    a.cbAlignment = sizeof(void*);
    a.cbSizeInstance = t.kind == TKIND_COCLASS ? 0 : sizeof(void*);
    for (const auto& impl : t.impls) view->impls.emplace_back(Href(impl.first), impl.second);
    a.cImplTypes = static_cast<WORD>(view->impls.size());
    view->dispatchable = t.kind == TKIND_DISPATCH || IsDual(t);
    const bool vtableKind = t.kind == TKIND_INTERFACE && !dispatchView;

    view->functions.resize(t.functions.size());
    for (size_t i = 0; i < t.functions.size(); ++i) {
      const StoredFunction& sf = t.functions[i];
      Function& f = view->functions[i];
      f.name = sf.name;
      f.help = sf.help;
      size_t shown = sf.params.size();
      ELEMDESC result{};
      result.tdesc = Desc(sf.result);
      if (dispatchView) {
        result.tdesc = TYPEDESC{};
        result.tdesc.vt = VT_VOID;
        if (shown > 0 && (sf.params[shown - 1].flags & PARAMFLAG_FRETVAL) &&
            sf.params[shown - 1].type.chain.size() > 1) {
          const StoredTypeDesc& retval = sf.params[shown - 1].type;
          result.tdesc = Desc(retval, 1);
          --shown;
        }
      }
      for (size_t k = 0; k < shown; ++k) {
        ELEMDESC e{};
        e.tdesc = Desc(sf.params[k].type);
        e.paramdesc.wParamFlags = sf.params[k].flags;
        f.params.push_back(e);
        f.paramNames.push_back(sf.params[k].name);
        f.paramCustom.push_back(sf.params[k].custom);
      }
      f.custom = sf.custom;
      FUNCDESC& d = f.desc;
      d.memid = sf.memid;
      d.funckind = vtableKind ? FUNC_PUREVIRTUAL : FUNC_DISPATCH;
      d.invkind = sf.invkind;
      d.callconv = CC_STDCALL;
      d.cParams = static_cast<SHORT>(f.params.size());
      d.oVft = static_cast<SHORT>((7 + i) * sizeof(void*));
      d.elemdescFunc = result;
      d.wFuncFlags = sf.flags;
    }
    // Pointers into each function's own parameter list, set once it is final.
    for (Function& f : view->functions)
      f.desc.lprgelemdescParam = f.params.empty() ? nullptr : f.params.data();
    a.cFuncs = static_cast<WORD>(view->functions.size());
    const size_t inherited = 7;
    a.cbSizeVft = static_cast<WORD>(
        (vtableKind ? inherited + t.functions.size() : inherited) * sizeof(void*));
    if (t.kind == TKIND_COCLASS) a.cbSizeVft = 0;
    return view;
  }

  const StoredLibrary& s_;
  TypeLibrary* lib_;
  HREFTYPE externalBase_ = 0;
};

}  // namespace
}  // namespace vorlane::automation::typelib

extern "C" HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
  using namespace vorlane::automation::typelib;
  if (pptlib == nullptr) return E_POINTER;
  *pptlib = nullptr;
  if (szFile == nullptr) return E_INVALIDARG;
  try {
    std::vector<unsigned char> image;
    if (!ReadImage(vorlane::platform::WideToPath(szFile), &image)) return TYPE_E_CANTLOADLIBRARY;
    StoredLibrary stored;
    if (!Decode(image, &stored)) return TYPE_E_CANTLOADLIBRARY;
    auto* library = new TypeLibrary();
    library->AddRef();
    try {
      Builder(stored, library).Build();
    } catch (...) {
      library->Release();
      throw;
    }
    *pptlib = library;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}
