// The type-library loader on arbitrary bytes: a library that loads is walked
// through everything it hands out (attributes, type information of every
// kind, functions with their parameters, names, documentation, referenced
// types, lookups by name and by GUID), and everything handed out is released.
#include "fuzz_support.h"

#include "vorlane/typelib.h"

using namespace vorlane;
using namespace vorlane::fuzz;

namespace {

void FreeStrings(BSTR a, BSTR b, BSTR c) {
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(c);
}

void WalkInfo(ITypeInfo* info, int depth) {
  TYPEATTR* attr = nullptr;
  if (info->GetTypeAttr(&attr) != S_OK || attr == nullptr) return;
  for (UINT f = 0; f < attr->cFuncs + 2u; ++f) {  // two past the end: refused, not read
    FUNCDESC* func = nullptr;
    if (info->GetFuncDesc(f, &func) != S_OK || func == nullptr) continue;
    BSTR names[12] = {};
    UINT count = 0;
    if (info->GetNames(func->memid, names, 12, &count) == S_OK) {
      FUZZ_CHECK(count <= 12);
      for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
    }
    BSTR name = nullptr, doc = nullptr, help = nullptr;
    DWORD context = 0;
    if (info->GetDocumentation(func->memid, &name, &doc, &context, &help) == S_OK) FreeStrings(name, doc, help);
    for (SHORT p = 0; p < func->cParams; ++p) (void)func->lprgelemdescParam[p];
    info->ReleaseFuncDesc(func);
  }
  for (UINT i = 0; i < attr->cImplTypes + 1u; ++i) {
    HREFTYPE ref = 0;
    INT flags = 0;
    info->GetImplTypeFlags(i, &flags);
    if (info->GetRefTypeOfImplType(i, &ref) != S_OK) continue;
    ITypeInfo* other = nullptr;
    if (info->GetRefTypeInfo(ref, &other) == S_OK && other != nullptr) {
      if (depth > 0) WalkInfo(other, depth - 1);
      other->Release();
    }
  }
  HREFTYPE dual = 0;
  if (info->GetRefTypeOfImplType(static_cast<UINT>(-1), &dual) == S_OK) {
    ITypeInfo* other = nullptr;
    if (info->GetRefTypeInfo(dual, &other) == S_OK && other != nullptr) {
      if (depth > 0) WalkInfo(other, depth - 1);
      other->Release();
    }
  }
  char16_t probe[] = u"AdjustBrightness";
  LPOLESTR names[] = {probe};
  MEMBERID id = 0;
  info->GetIDsOfNames(names, 1, &id);
  ITypeLib* lib = nullptr;
  UINT index = 0;
  if (info->GetContainingTypeLib(&lib, &index) == S_OK && lib != nullptr) lib->Release();
  info->ReleaseTypeAttr(attr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = ScratchFile("library.tlb");  // fixed for the process
  WriteScratch(file, data, size);
  const std::u16string path(file.begin(), file.end());
  ITypeLib* lib = nullptr;
  if (LoadTypeLib(path.c_str(), &lib) != S_OK || lib == nullptr) return 0;
  TLIBATTR* attr = nullptr;
  if (lib->GetLibAttr(&attr) == S_OK && attr != nullptr) lib->ReleaseTLibAttr(attr);
  const UINT count = lib->GetTypeInfoCount();
  for (UINT i = 0; i < count + 1; ++i) {
    TYPEKIND kind;
    lib->GetTypeInfoType(i, &kind);
    BSTR name = nullptr, doc = nullptr, help = nullptr;
    DWORD context = 0;
    if (lib->GetDocumentation(static_cast<INT>(i), &name, &doc, &context, &help) == S_OK) FreeStrings(name, doc, help);
    ITypeInfo* info = nullptr;
    if (lib->GetTypeInfo(i, &info) != S_OK || info == nullptr) continue;
    WalkInfo(info, 2);
    TYPEATTR* attr2 = nullptr;
    if (info->GetTypeAttr(&attr2) == S_OK && attr2 != nullptr) {
      ITypeInfo* same = nullptr;
      if (lib->GetTypeInfoOfGuid(attr2->guid, &same) == S_OK && same != nullptr) same->Release();
      info->ReleaseTypeAttr(attr2);
    }
    info->Release();
  }
  BSTR name = nullptr, doc = nullptr, help = nullptr;
  DWORD context = 0;
  if (lib->GetDocumentation(-1, &name, &doc, &context, &help) == S_OK) FreeStrings(name, doc, help);
  char16_t probe[] = u"IVideoTransform";
  BOOL found = 0;
  lib->IsName(probe, 0, &found);
  ITypeInfo* infos[2] = {};
  MEMBERID ids[2] = {};
  USHORT wanted = 2;
  if (lib->FindName(probe, 0, infos, ids, &wanted) == S_OK)
    for (USHORT i = 0; i < wanted && i < 2; ++i)
      if (infos[i] != nullptr) infos[i]->Release();
  lib->Release();
  return 0;
}
