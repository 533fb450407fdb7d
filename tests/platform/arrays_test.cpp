// Safe arrays as a host written for the platform uses them: the flags and the
// recorded element type of hand-made and created descriptors, copies, locks
// and the destruction of data the array does not own.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "platform_objects.h"
#include "vorlane/automation.h"

namespace vorlane::test {
namespace {

// The 16 bytes in front of a descriptor, read as the IID they may hold.
GUID FrontIid(SAFEARRAY* a) {
  GUID g;
  std::memcpy(&g, reinterpret_cast<unsigned char*>(a) - sizeof(GUID), sizeof(GUID));
  return g;
}

std::optional<VARTYPE> Vartype(SAFEARRAY* a) {
  VARTYPE vt = 0xDEAD;
  if (FAILED(SafeArrayGetVartype(a, &vt))) return std::nullopt;
  return vt;
}

TEST(SafeArrayAllocDescriptorEx, RecordsTheTypeWithoutTakingOwnership) {
  struct Row {
    VARTYPE vt;
    USHORT flags;
    ULONG elementSize;
    VARTYPE reported;  // by SafeArrayGetVartype
  };
  const Row rows[] = {
      {VT_UI1, FADF_HAVEVARTYPE, 1, VT_UI1},
      {VT_I4, FADF_HAVEVARTYPE, 4, VT_I4},
      {VT_DECIMAL, FADF_HAVEVARTYPE, sizeof(DECIMAL), VT_DECIMAL},
      // Elements a host manages itself: no ownership flag.
      {VT_BSTR, FADF_HAVEVARTYPE, sizeof(BSTR), VT_BSTR},
      {VT_VARIANT, FADF_HAVEVARTYPE, sizeof(VARIANT), VT_VARIANT},
      // Interfaces are recorded by IID; without FADF_DISPATCH a bare
      // VT_DISPATCH descriptor reads as VT_UNKNOWN.
      {VT_DISPATCH, FADF_HAVEIID, sizeof(void*), VT_UNKNOWN},
      {VT_UNKNOWN, FADF_HAVEIID, sizeof(void*), VT_UNKNOWN},
      {VT_RECORD, FADF_RECORD, 0, VT_RECORD},
      // Types without an element size are recorded too.
      {VT_EMPTY, FADF_HAVEVARTYPE, 0, VT_EMPTY},
      {VT_NULL, FADF_HAVEVARTYPE, 0, VT_NULL},
      {15, FADF_HAVEVARTYPE, 0, 15},
      {VT_VOID, FADF_HAVEVARTYPE, 0, VT_VOID},
      {VT_HRESULT, FADF_HAVEVARTYPE, 0, VT_HRESULT},
      {VT_PTR, FADF_HAVEVARTYPE, 0, VT_PTR},
      {VT_SAFEARRAY, FADF_HAVEVARTYPE, 0, VT_SAFEARRAY},
      {VT_CARRAY, FADF_HAVEVARTYPE, 0, VT_CARRAY},
      {VT_USERDEFINED, FADF_HAVEVARTYPE, 0, VT_USERDEFINED},
      {VT_LPSTR, FADF_HAVEVARTYPE, 0, VT_LPSTR},
      {VT_LPWSTR, FADF_HAVEVARTYPE, 0, VT_LPWSTR},
      {VT_FILETIME, FADF_HAVEVARTYPE, 0, VT_FILETIME},
      {VT_BLOB, FADF_HAVEVARTYPE, 0, VT_BLOB},
      {VT_STREAM, FADF_HAVEVARTYPE, 0, VT_STREAM},
      {VT_STORAGE, FADF_HAVEVARTYPE, 0, VT_STORAGE},
      {VT_STREAMED_OBJECT, FADF_HAVEVARTYPE, 0, VT_STREAMED_OBJECT},
      {VT_STORED_OBJECT, FADF_HAVEVARTYPE, 0, VT_STORED_OBJECT},
      {VT_BLOB_OBJECT, FADF_HAVEVARTYPE, 0, VT_BLOB_OBJECT},
      {VT_CF, FADF_HAVEVARTYPE, 0, VT_CF},
      {VT_CLSID, FADF_HAVEVARTYPE, 0, VT_CLSID},
      {0xFFFF, FADF_HAVEVARTYPE, 0, 0xFFFF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "VARTYPE " << row.vt);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptorEx(row.vt, 2, &a), S_OK);
    EXPECT_EQ(a->fFeatures, row.flags);
    EXPECT_EQ(a->cbElements, row.elementSize);
    EXPECT_EQ(SafeArrayGetDim(a), 2u);
    EXPECT_EQ(a->pvData, nullptr);
    EXPECT_EQ(Vartype(a), row.reported);
    if (row.vt == VT_DISPATCH) {
      EXPECT_EQ(FrontIid(a), IID_IDispatch);
    } else if (row.vt == VT_UNKNOWN) {
      EXPECT_EQ(FrontIid(a), IID_IUnknown);
    }
    EXPECT_EQ(SafeArrayDestroyDescriptor(a), S_OK);
  }

  SAFEARRAY* a = reinterpret_cast<SAFEARRAY*>(0x1234);
  EXPECT_EQ(SafeArrayAllocDescriptorEx(VT_I4, 0, &a), E_INVALIDARG);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(SafeArrayAllocDescriptorEx(VT_I4, 0x10000, &a), E_INVALIDARG);
  EXPECT_EQ(SafeArrayAllocDescriptorEx(VT_I4, 1, nullptr), E_POINTER);
}

TEST(SafeArrayAllocDescriptorEx, DestroyingAHandMadeArrayLeavesTheHostsElements) {
  // The host fills the array with strings and objects it keeps: destroying
  // the array frees the block, never what the elements point to.
  CountedObject object;
  BSTR text = SysAllocString(u"kept");
  for (VARTYPE vt : {VT_BSTR, VT_DISPATCH, VT_UNKNOWN, VT_VARIANT}) {
    SCOPED_TRACE(testing::Message() << "VARTYPE " << vt);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptorEx(vt, 1, &a), S_OK);
    a->rgsabound[0] = {2, 0};
    ASSERT_EQ(SafeArrayAllocData(a), S_OK);
    if (vt == VT_BSTR) {
      static_cast<BSTR*>(a->pvData)[1] = text;
    } else if (vt == VT_VARIANT) {
      VARIANT* items = static_cast<VARIANT*>(a->pvData);
      items[0].vt = VT_BSTR;
      items[0].bstrVal = text;
      items[1].vt = VT_DISPATCH;
      items[1].pdispVal = &object;
    } else {
      static_cast<IUnknown**>(a->pvData)[0] = &object;
    }
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(object.references, 1u);
    EXPECT_EQ(SysStringLen(text), 4u);
  }
  SysFreeString(text);
}

TEST(SafeArrayCreate, AddsOwnershipAndRefusesTypesWithoutSize) {
  struct Row {
    VARTYPE vt;
    USHORT flags;  // 0: no array
    ULONG elementSize;
    std::optional<IID> iid;
  };
  const Row rows[] = {
      {VT_UI1, FADF_HAVEVARTYPE, 1, {}},
      {VT_R8, FADF_HAVEVARTYPE, 8, {}},
      {VT_DECIMAL, FADF_HAVEVARTYPE, sizeof(DECIMAL), {}},
      {VT_BSTR, FADF_HAVEVARTYPE | FADF_BSTR, sizeof(BSTR), {}},
      {VT_VARIANT, FADF_HAVEVARTYPE | FADF_VARIANT, sizeof(VARIANT), {}},
      {VT_DISPATCH, FADF_HAVEIID | FADF_DISPATCH, sizeof(void*), IID_IDispatch},
      {VT_UNKNOWN, FADF_HAVEIID | FADF_UNKNOWN, sizeof(void*), IID_IUnknown},
      {VT_HRESULT, 0, 0, {}},
      {VT_EMPTY, 0, 0, {}},
      {VT_RECORD, 0, 0, {}},
      {VT_CLSID, 0, 0, {}},
      {0xFFFF, 0, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "VARTYPE " << row.vt);
    SAFEARRAYBOUND bounds[] = {{3, -1}, {2, 5}};
    SAFEARRAY* a = SafeArrayCreate(row.vt, 2, bounds);
    if (row.flags == 0) {
      EXPECT_EQ(a, nullptr);
      continue;
    }
    ASSERT_NE(a, nullptr);
    // A copy keeps the flags and the recorded type.
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    for (SAFEARRAY* each : {a, copy}) {
      EXPECT_EQ(each->fFeatures, row.flags);
      EXPECT_EQ(each->cbElements, row.elementSize);
      EXPECT_EQ(Vartype(each), row.vt);
      if (row.iid) {
        EXPECT_EQ(FrontIid(each), *row.iid);
      }
      LONG lower = 0, upper = 0;
      EXPECT_EQ(SafeArrayGetLBound(each, 1, &lower), S_OK);
      EXPECT_EQ(SafeArrayGetUBound(each, 2, &upper), S_OK);
      EXPECT_EQ(lower, -1);
      EXPECT_EQ(upper, 6);
    }
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  }
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);
  SAFEARRAYBOUND one{1, 0};
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 0, &one), nullptr);
}

TEST(SafeArrayCreate, DestroyReleasesTheObjectsOfAnInterfaceArray) {
  CountedObject object;
  SAFEARRAYBOUND bound{2, 0};
  for (VARTYPE vt : {VT_DISPATCH, VT_UNKNOWN}) {
    SAFEARRAY* a = SafeArrayCreate(vt, 1, &bound);
    ASSERT_NE(a, nullptr);
    object.AddRef();
    static_cast<IUnknown**>(a->pvData)[1] = &object;
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
    EXPECT_EQ(object.references, 3u);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(object.references, 1u);
  }
}

TEST(SafeArrayCopy, RefusesAnElementSizeOfZero) {
  struct Row {
    const char* what;
    SAFEARRAY* source;
    HRESULT hr;
  };
  SAFEARRAY* bare = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptor(1, &bare), S_OK);
  bare->rgsabound[0] = {4, 0};
  SAFEARRAY* sizeless = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_CLSID, 1, &sizeless), S_OK);
  sizeless->rgsabound[0] = {4, 0};
  SAFEARRAY* sized = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptor(1, &sized), S_OK);
  sized->cbElements = 3;
  sized->rgsabound[0] = {2, 7};
  unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
  sized->pvData = bytes;
  const Row rows[] = {
      {"no array", nullptr, S_OK},
      {"bare descriptor", bare, E_INVALIDARG},
      {"type without size", sizeless, E_INVALIDARG},
      {"size set by hand", sized, S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SAFEARRAY* copy = reinterpret_cast<SAFEARRAY*>(0x1234);
    EXPECT_EQ(SafeArrayCopy(row.source, &copy), row.hr);
    if (row.source == sized) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->cbElements, 3u);
      EXPECT_EQ(std::memcmp(copy->pvData, bytes, sizeof bytes), 0);
      EXPECT_EQ(copy->rgsabound[0].lLbound, 7);
      SafeArrayDestroy(copy);
    } else {
      EXPECT_EQ(copy, nullptr);
    }
  }
  EXPECT_EQ(SafeArrayCopy(sized, nullptr), E_INVALIDARG);
  sized->pvData = nullptr;
  for (SAFEARRAY* a : {bare, sizeless, sized}) SafeArrayDestroyDescriptor(a);
}

TEST(SafeArrayCopy, StringsAreCopiedAndNullStringsStayNull) {
  SAFEARRAYBOUND bound{2, 0};
  SAFEARRAY* a = SafeArrayCreate(VT_BSTR, 1, &bound);
  ASSERT_NE(a, nullptr);
  static_cast<BSTR*>(a->pvData)[0] = SysAllocStringLen(u"a\0b", 3);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(a, &copy), S_OK);
  const BSTR* from = static_cast<BSTR*>(a->pvData);
  const BSTR* to = static_cast<BSTR*>(copy->pvData);
  EXPECT_NE(to[0], from[0]);
  ASSERT_EQ(SysStringLen(to[0]), 3u);
  EXPECT_EQ(std::memcmp(to[0], u"a\0b", 6), 0);
  EXPECT_EQ(to[1], nullptr);
  SafeArrayDestroy(a);
  SafeArrayDestroy(copy);
}

TEST(SafeArrayLock, StopsAt65535Locks) {
  SAFEARRAYBOUND bound{1, 0};
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 1, &bound);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 0xFFFF; ++i) ASSERT_EQ(SafeArrayLock(a), S_OK) << "lock " << i + 1;
  EXPECT_EQ(SafeArrayLock(a), E_UNEXPECTED);
  void* data = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(SafeArrayAccessData(a, &data), E_UNEXPECTED);
  EXPECT_EQ(data, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(a->cLocks, 0xFFFFu);
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayAccessData(a, &data), S_OK);
  EXPECT_EQ(data, a->pvData);
  while (a->cLocks > 0) ASSERT_EQ(SafeArrayUnlock(a), S_OK);
  EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArrayDestroyData, StaticDataIsClearedAndKept) {
  struct Row {
    const char* what;
    USHORT flags;
    bool freed;    // pvData freed and null afterwards
    bool cleared;  // the bytes are zero afterwards
  };
  const Row rows[] = {
      {"own data", FADF_HAVEVARTYPE, true, false},
      {"static", FADF_STATIC, false, true},
      {"static strings", FADF_STATIC | FADF_BSTR, false, true},
      {"automatic", FADF_AUTO, false, false},
      {"embedded", FADF_EMBEDDED, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &a), S_OK);
    a->rgsabound[0] = {3, 0};
    a->cbElements = sizeof(BSTR);
    std::vector<BSTR> hostData(3, reinterpret_cast<BSTR>(0x5A5A5A5A5A5A5A5A));
    // The array owns these strings: they are freed before the block is cleared.
    if (row.flags & FADF_BSTR) hostData = {SysAllocString(u"one"), nullptr, SysAllocString(u"three")};
    if (row.freed) ASSERT_EQ(SafeArrayAllocData(a), S_OK);
    else a->pvData = hostData.data();
    a->fFeatures = row.flags;
    void* const before = a->pvData;
    EXPECT_EQ(SafeArrayDestroyData(a), S_OK);
    if (row.freed) {
      EXPECT_EQ(a->pvData, nullptr);
    } else {
      EXPECT_EQ(a->pvData, before);
      for (BSTR item : hostData)
        EXPECT_EQ(item, row.cleared ? nullptr : reinterpret_cast<BSTR>(0x5A5A5A5A5A5A5A5A));
    }
    a->fFeatures = 0;
    a->pvData = nullptr;
    EXPECT_EQ(SafeArrayDestroyDescriptor(a), S_OK);
  }
  SAFEARRAYBOUND bound{1, 0};
  SAFEARRAY* locked = SafeArrayCreate(VT_UI1, 1, &bound);
  ASSERT_EQ(SafeArrayLock(locked), S_OK);
  EXPECT_EQ(SafeArrayDestroyData(locked), DISP_E_ARRAYISLOCKED);
  EXPECT_NE(locked->pvData, nullptr);
  SafeArrayUnlock(locked);
  EXPECT_EQ(SafeArrayDestroy(locked), S_OK);
  EXPECT_EQ(SafeArrayDestroyData(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace vorlane::test
