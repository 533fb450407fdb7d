// The type library: read from the module that holds the code, from the
// shared library and from Vorlane.tlb, listing every member as the
// DispatchTable has it; damaged files are refused without harm.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "vorlane/members.h"
#include "automation/module.h"
#include "platform/wide_path.h"
#include "variant_helpers.h"
#include "vorlane/typelib.h"
#include "vorlane_test.h"

namespace vorlane::test {
namespace {

using automation::kMembers;

struct Lib {
  ITypeLib* p = nullptr;
  ~Lib() {
    if (p) p->Release();
  }
};
struct Info {
  ITypeInfo* p = nullptr;
  ~Info() {
    if (p) p->Release();
  }
};

std::string Self() {
  std::string path;
  EXPECT_EQ(ModuleFilePath(&path), S_OK);
  return path;
}

std::string BuildDir() {
  const std::string self = Self();
  const std::string tests = self.substr(0, self.rfind('/'));
  return tests.substr(0, tests.rfind('/'));
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

HRESULT Load(const std::string& path, Lib* lib) {
  return LoadTypeLib(platform::PathToWide(path).c_str(), &lib->p);
}

std::string Take(BSTR s) {
  std::string out = Narrow(s);
  SysFreeString(s);
  return out;
}

VARTYPE Pointee(const TYPEDESC& t) { return t.vt == VT_PTR ? t.lptdesc->vt : VARTYPE{VT_EMPTY}; }

// The whole library as text: what a host listing it would print.
std::string Listing(ITypeLib* lib) {
  std::ostringstream out;
  BSTR name = nullptr, doc = nullptr;
  EXPECT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  out << Take(name) << " / " << Take(doc) << "\n";
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    Info info;
    EXPECT_EQ(lib->GetTypeInfo(i, &info.p), S_OK);
    TYPEATTR* attr = nullptr;
    EXPECT_EQ(info.p->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(info.p->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
    out << attr->typekind << " " << Take(name) << " / " << Take(doc) << " " << attr->cFuncs << "\n";
    for (UINT f = 0; f < attr->cFuncs; ++f) {
      FUNCDESC* fd = nullptr;
      EXPECT_EQ(info.p->GetFuncDesc(f, &fd), S_OK);
      BSTR names[9];
      UINT count = 0;
      EXPECT_EQ(info.p->GetNames(fd->memid, names, 9, &count), S_OK);
      out << fd->memid << " " << fd->invkind;
      for (UINT k = 0; k < count; ++k) out << " " << Take(names[k]);
      for (SHORT k = 0; k < fd->cParams; ++k) out << " " << fd->lprgelemdescParam[k].tdesc.vt;
      out << "\n";
      info.p->ReleaseFuncDesc(fd);
    }
    info.p->ReleaseTypeAttr(attr);
  }
  return out.str();
}

TEST(TypeLibrary, LibraryAndClass) {
  Lib lib;
  ASSERT_EQ(Load(Self(), &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib.p->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_Vorlane);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0u);
  lib.p->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(lib.p->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "Vorlane");
  EXPECT_EQ(Take(doc), "Vorlane 1.0 Type Library");
  EXPECT_EQ(lib.p->GetTypeInfoCount(), 2u);

  Info coclass;
  ASSERT_EQ(lib.p->GetTypeInfoOfGuid(CLSID_VideoTransform, &coclass.p), S_OK);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(coclass.p->GetTypeAttr(&ta), S_OK);
  EXPECT_EQ(ta->typekind, TKIND_COCLASS);
  EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FCANCREATE);
  EXPECT_EQ(ta->cImplTypes, 1);
  ASSERT_EQ(coclass.p->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "VideoTransform");
  EXPECT_EQ(Take(doc), "VideoTransform Class");
  INT flags = 0;
  EXPECT_EQ(coclass.p->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  HREFTYPE href = 0;
  ASSERT_EQ(coclass.p->GetRefTypeOfImplType(0, &href), S_OK);
  Info implemented;
  ASSERT_EQ(coclass.p->GetRefTypeInfo(href, &implemented.p), S_OK);
  TYPEATTR* ia = nullptr;
  ASSERT_EQ(implemented.p->GetTypeAttr(&ia), S_OK);
  EXPECT_EQ(ia->guid, IID_IVideoTransform);
  ITypeLib* containing = nullptr;
  UINT index = 9;
  ASSERT_EQ(coclass.p->GetContainingTypeLib(&containing, &index), S_OK);
  EXPECT_EQ(containing, lib.p);
  EXPECT_EQ(index, 1u);
  containing->Release();
  // Objects come from activation, which finds no class in an empty registry.
  char dir[] = "/tmp/vorlane-registry-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string registry = std::string(dir) + "/registry.reg";
  setenv("VORLANE_REGISTRY", registry.c_str(), 1);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(coclass.p->CreateInstance(nullptr, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  unsetenv("VORLANE_REGISTRY");
  unlink(registry.c_str());
  rmdir(dir);
  EXPECT_EQ(implemented.p->CreateInstance(nullptr, IID_IUnknown, &object), TYPE_E_WRONGTYPEKIND);

  Info missing;
  EXPECT_EQ(lib.p->GetTypeInfoOfGuid(IID_IDispatch, &missing.p), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(lib.p->GetTypeInfo(2, &missing.p), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLibrary, InterfaceListsEveryMemberAsTheTableHasIt) {
  Lib lib;
  ASSERT_EQ(Load(Self(), &lib), S_OK);
  Info dispatch;
  ASSERT_EQ(lib.p->GetTypeInfoOfGuid(IID_IVideoTransform, &dispatch.p), S_OK);
  TYPEATTR* da = nullptr;
  ASSERT_EQ(dispatch.p->GetTypeAttr(&da), S_OK);
  EXPECT_EQ(da->typekind, TKIND_DISPATCH);
  EXPECT_EQ(da->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION),
            TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
  ASSERT_EQ(da->cFuncs, kMembers.size());
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(dispatch.p->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "IVideoTransform");
  EXPECT_EQ(Take(doc), "IVideoTransform Interface");

  // The vtable form, behind the dispatch view.
  HREFTYPE href = 0;
  ASSERT_EQ(dispatch.p->GetRefTypeOfImplType(~UINT{0}, &href), S_OK);
  Info vtable;
  ASSERT_EQ(dispatch.p->GetRefTypeInfo(href, &vtable.p), S_OK);
  TYPEATTR* va = nullptr;
  ASSERT_EQ(vtable.p->GetTypeAttr(&va), S_OK);
  EXPECT_EQ(va->typekind, TKIND_INTERFACE);
  EXPECT_EQ(va->cbSizeVft, (7 + kMembers.size()) * sizeof(void*));
  ASSERT_EQ(dispatch.p->GetRefTypeOfImplType(0, &href), S_OK);
  Info base;
  ASSERT_EQ(dispatch.p->GetRefTypeInfo(href, &base.p), S_OK);
  ASSERT_EQ(base.p->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Take(name), "IDispatch");

  for (size_t i = 0; i < kMembers.size(); ++i) {
    const automation::Member& m = kMembers[i];
    SCOPED_TRACE(std::string(m.name));
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(vtable.p->GetFuncDesc(static_cast<UINT>(i), &fd), S_OK);
    EXPECT_EQ(fd->memid, m.dispid);
    EXPECT_EQ(fd->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(fd->invkind, m.kind == automation::MemberKind::Method        ? INVOKE_FUNC
                           : m.kind == automation::MemberKind::PropertyGet ? INVOKE_PROPERTYGET
                                                                           : INVOKE_PROPERTYPUT);
    EXPECT_EQ(fd->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
    ASSERT_EQ(static_cast<size_t>(fd->cParams), m.paramCount);
    for (size_t k = 0; k < m.paramCount; ++k) {
      const ELEMDESC& e = fd->lprgelemdescParam[k];
      const VARTYPE wanted = automation::WantedType(m.params[k].type);
      switch (m.params[k].type) {
        case automation::ParamType::Font:
          ASSERT_EQ(e.tdesc.vt, VT_PTR);
          ASSERT_EQ(Pointee(e.tdesc), VT_USERDEFINED);
          {
            Info font;
            ASSERT_EQ(vtable.p->GetRefTypeInfo(e.tdesc.lptdesc->hreftype, &font.p), S_OK);
            TYPEATTR* fa = nullptr;
            ASSERT_EQ(font.p->GetTypeAttr(&fa), S_OK);
            EXPECT_EQ(fa->guid, IID_IFontDisp);
            EXPECT_EQ(fa->typekind, TKIND_DISPATCH);
          }
          break;
        case automation::ParamType::ArrayRef:
          ASSERT_EQ(e.tdesc.vt, VT_PTR);
          ASSERT_EQ(Pointee(e.tdesc), VT_SAFEARRAY);
          EXPECT_EQ(e.tdesc.lptdesc->lptdesc->vt, VT_UI1);
          break;
        case automation::ParamType::BytePointer:
        case automation::ParamType::BoolOut:
          EXPECT_EQ(e.tdesc.vt, VT_PTR);
          EXPECT_EQ(Pointee(e.tdesc), wanted & VT_TYPEMASK);
          break;
        default:
          EXPECT_EQ(e.tdesc.vt, wanted);
      }
    }
    // Names by DISPID: the first member of that DISPID (for UseMask the get).
    const automation::Member& first = *automation::FindMember(m.dispid);
    BSTR names[10] = {};
    UINT count = 0;
    ASSERT_EQ(vtable.p->GetNames(m.dispid, names, 10, &count), S_OK);
    ASSERT_EQ(count, 1 + first.paramCount);
    EXPECT_EQ(Take(names[0]), m.name);
    for (UINT k = 1; k < count; ++k) EXPECT_EQ(Take(names[k]), first.params[k - 1].name);
    ASSERT_EQ(vtable.p->GetDocumentation(m.dispid, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(Take(name), m.name);
    EXPECT_EQ(Take(doc), m.help);
    vtable.p->ReleaseFuncDesc(fd);

    // The dispatch view: no HRESULT; the retval parameter is the result.
    ASSERT_EQ(dispatch.p->GetFuncDesc(static_cast<UINT>(i), &fd), S_OK);
    EXPECT_EQ(fd->funckind, FUNC_DISPATCH);
    const bool retval = m.kind == automation::MemberKind::PropertyGet;
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, retval ? VT_BOOL : VT_VOID);
    EXPECT_EQ(static_cast<size_t>(fd->cParams), m.paramCount - (retval ? 1 : 0));
  }
  // Names: members and then their parameters.
  std::u16string member = u"drawline", param = u"y2";
  LPOLESTR names[] = {member.data(), param.data()};
  MEMBERID ids[2] = {};
  EXPECT_EQ(dispatch.p->GetIDsOfNames(names, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 1101);
  EXPECT_EQ(ids[1], 4);
  BOOL found = 0;
  std::u16string probe = u"ADJUSTHUE";
  EXPECT_EQ(lib.p->IsName(probe.data(), 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(probe, u"AdjustHue");
}

// A custom data item as text: "" when absent, the number or the string.
std::string Custom(HRESULT hr, VARIANT& v) {
  EXPECT_EQ(hr, S_OK);
  std::string text;
  if (v.vt == VT_R8) text = "r8:" + std::to_string(v.dblVal);
  else if (v.vt == VT_BSTR) text = "s:" + Narrow(v.bstrVal);
  else EXPECT_EQ(v.vt, VT_EMPTY);
  VariantClear(&v);
  return text;
}

std::string Expected(double v) { return v == v ? "r8:" + std::to_string(v) : ""; }
std::string Expected(std::string_view s) { return s.empty() ? "" : "s:" + std::string(s); }

// Every hint of the table reaches a late-bound host through ITypeInfo2, in
// both views of the interface, and nothing else is there.
TEST(TypeLibrary, CustomDataCarryEveryHintOfTheTable) {
  using automation::HintData;
  using automation::HintGuid;
  Lib lib;
  ASSERT_EQ(Load(Self(), &lib), S_OK);
  Info dispatch;
  ASSERT_EQ(lib.p->GetTypeInfoOfGuid(IID_IVideoTransform, &dispatch.p), S_OK);
  HREFTYPE href = 0;
  ASSERT_EQ(dispatch.p->GetRefTypeOfImplType(~UINT{0}, &href), S_OK);
  Info vtable;
  ASSERT_EQ(dispatch.p->GetRefTypeInfo(href, &vtable.p), S_OK);
  for (ITypeInfo* view : {dispatch.p, vtable.p}) {
    ITypeInfo2* info = nullptr;
    ASSERT_EQ(view->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&info)), S_OK);
    VARIANT v;
    for (size_t i = 0; i < kMembers.size(); ++i) {
      const automation::Member& m = kMembers[i];
      SCOPED_TRACE(std::string(m.name));
      const UINT f = static_cast<UINT>(i);
      EXPECT_EQ(Custom(info->GetFuncCustData(f, HintGuid(HintData::Example), &v), v), Expected(m.example));
      EXPECT_EQ(Custom(info->GetFuncCustData(f, HintGuid(HintData::Role), &v), v), "");
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(view->GetFuncDesc(f, &fd), S_OK);
      for (size_t k = 0; k < static_cast<size_t>(fd->cParams); ++k) {
        const automation::ParamHint& h = m.params[k].hint;
        SCOPED_TRACE(std::string(m.params[k].name));
        const UINT p = static_cast<UINT>(k);
        const auto item = [&](HintData d) { return Custom(info->GetParamCustData(f, p, HintGuid(d), &v), v); };
        EXPECT_EQ(item(HintData::Role), Expected(automation::RoleName(h.role)));
        EXPECT_EQ(item(HintData::Low), Expected(h.low));
        EXPECT_EQ(item(HintData::High), Expected(h.high));
        EXPECT_EQ(item(HintData::Extent), Expected(automation::ExtentName(h.extent)));
        EXPECT_EQ(item(HintData::Unit), Expected(h.unit));
        EXPECT_EQ(item(HintData::Default), h.HasDefault() ? Expected(h.byDefault) : Expected(h.defaultText));
        std::string codes;
        for (const automation::CodeRange& r : h.codes) {
          if (!codes.empty()) codes += '\n';
          codes += std::to_string(r.first) + " " + std::to_string(r.last) + " " + std::string(r.family);
        }
        EXPECT_EQ(item(HintData::Codes), Expected(codes));
        EXPECT_EQ(item(HintData::Example), "");
      }
      EXPECT_EQ(info->GetParamCustData(f, static_cast<UINT>(fd->cParams), HintGuid(HintData::Role), &v),
                TYPE_E_ELEMENTNOTFOUND);
    }
    EXPECT_EQ(info->GetFuncCustData(static_cast<UINT>(kMembers.size()), HintGuid(HintData::Role), &v),
              TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(Custom(info->GetCustData(HintGuid(HintData::Role), &v), v), "");
    UINT index = 0;
    EXPECT_EQ(info->GetFuncIndexOfMemId(1201, INVOKE_FUNC, &index), S_OK);
    EXPECT_EQ(kMembers[index].name, "DrawMovObject");
    EXPECT_EQ(info->GetFuncIndexOfMemId(1104, INVOKE_FUNC, &index), TYPE_E_ELEMENTNOTFOUND);
    info->Release();
  }
}

TEST(TypeLibrary, SharedLibraryTlbFileAndExecutableAgree) {
  const std::string build = BuildDir();
  const std::string module = build + "/libvorlane.so";
  const std::string tlb = build + "/Vorlane.tlb";
  if (!Exists(module) || !Exists(tlb)) GTEST_SKIP() << "the shared library is not built";
  Lib fromSelf, fromModule, fromFile;
  ASSERT_EQ(Load(Self(), &fromSelf), S_OK);
  ASSERT_EQ(Load(module, &fromModule), S_OK);
  ASSERT_EQ(Load(tlb, &fromFile), S_OK);
  const std::string listing = Listing(fromSelf.p);
  EXPECT_EQ(Listing(fromModule.p), listing);
  EXPECT_EQ(Listing(fromFile.p), listing);
  EXPECT_NE(listing.find("1109 1 DrawTextA Completeness Left Top Text Font Color Alpha"), std::string::npos)
      << listing;
}

TEST(TypeLibrary, TypeInfoKeepsItsLibraryAndInvokesTheObject) {
  Info info;
  {
    Lib lib;
    ASSERT_EQ(Load(Self(), &lib), S_OK);
    ASSERT_EQ(lib.p->GetTypeInfoOfGuid(IID_IVideoTransform, &info.p), S_OK);
  }
  ComPtr<IVideoTransform> o = NewTransform();
  ASSERT_EQ(o->put_UseMask(VARIANT_TRUE), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT result = Empty();
  ASSERT_EQ(info.p->Invoke(static_cast<IDispatch*>(o.get()), 0, DISPATCH_PROPERTYGET, &none, &result,
                           nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
}

TEST(TypeLibrary, RefusesWhatIsNoLibrary) {
  Lib lib;
  EXPECT_EQ(LoadTypeLib(u"/nonexistent/Vorlane.tlb", &lib.p), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(lib.p, nullptr);
  EXPECT_EQ(LoadTypeLib(u"/", &lib.p), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(nullptr, &lib.p), E_INVALIDARG);
  EXPECT_EQ(LoadTypeLib(u"/", nullptr), E_POINTER);
  if (Exists("/bin/sh")) {
    EXPECT_EQ(Load("/bin/sh", &lib), TYPE_E_CANTLOADLIBRARY);
  }

  // Every truncation and random damage of a good image: refused or loaded,
  // never a crash or a read out of bounds.
  const std::string tlb = BuildDir() + "/Vorlane.tlb";
  if (!Exists(tlb)) GTEST_SKIP() << "Vorlane.tlb is not built";
  std::ifstream in(tlb, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char dir[] = "/tmp/vorlane-tlb-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/damaged.tlb";
  const auto tryLoad = [&](const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    Lib damaged;
    const HRESULT hr = Load(path, &damaged);
    EXPECT_TRUE(hr == S_OK || hr == TYPE_E_CANTLOADLIBRARY) << hr;
    if (hr == S_OK) Listing(damaged.p);
    return hr;
  };
  for (size_t n = 0; n < good.size(); n += 7) EXPECT_EQ(tryLoad(good.substr(0, n)), TYPE_E_CANTLOADLIBRARY);
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    std::string bytes = good;
    for (int k = 0; k < 3; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    tryLoad(bytes);
  }
  EXPECT_EQ(tryLoad(good), S_OK);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vorlane::test
