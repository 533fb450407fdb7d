// Self-describing arrays: a descriptor with the element size, the bounds (last
// dimension first) and the data block, and, for arrays made with an element
// type, that type in the 16 bytes in front of the descriptor: the interface's
// IID for the interface types, otherwise the VARTYPE in the last 4 bytes.
#include <cstdlib>
#include <cstring>

#include "vorlane/automation.h"

namespace {

// Room in front of every descriptor we allocate: the platform keeps an IID or
// a record pointer there and the element VARTYPE in the last 4 bytes.
constexpr size_t kFrontRoom = 16;
constexpr size_t kMaxDims = 0xFFFF;
constexpr USHORT kForeignData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
// Locks beyond this many outstanding are refused, as on the platform.
constexpr ULONG kMaxLocks = 0xFFFF;

size_t ElementSizeOf(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_R4: case VT_INT: case VT_UINT: case VT_ERROR: return 4;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 0;
  }
}

size_t DescriptorSize(UINT cDims) {
  return sizeof(SAFEARRAY) + (static_cast<size_t>(cDims) - 1) * sizeof(SAFEARRAYBOUND);
}

unsigned char* FrontRoom(SAFEARRAY* psa) { return reinterpret_cast<unsigned char*>(psa) - kFrontRoom; }

VARTYPE* StoredVartype(SAFEARRAY* psa) {
  return reinterpret_cast<VARTYPE*>(reinterpret_cast<unsigned char*>(psa) - sizeof(DWORD));
}

void StoreIid(SAFEARRAY* psa, REFIID iid) {
  static_assert(sizeof(IID) == kFrontRoom, "the IID fills the room in front of the descriptor");
  std::memcpy(FrontRoom(psa), &iid, sizeof(IID));
}

// The ownership flag SafeArrayCreate adds for elements it frees or releases.
USHORT OwnershipOf(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return FADF_BSTR;
    case VT_UNKNOWN: return FADF_UNKNOWN;
    case VT_DISPATCH: return FADF_DISPATCH;
    case VT_VARIANT: return FADF_VARIANT;
    default: return 0;
  }
}

// Number of elements, or false when the product does not fit in memory sizes.
bool ElementCount(const SAFEARRAY* psa, uint64_t* count) {
  uint64_t n = 1;
  for (UINT i = 0; i < psa->cDims; ++i) {
    const uint64_t e = psa->rgsabound[i].cElements;
    if (e != 0 && n > (uint64_t{1} << 62) / e) return false;
    n *= e;
  }
  *count = n;
  return true;
}

bool DataSize(const SAFEARRAY* psa, size_t* bytes) {
  uint64_t count;
  if (!ElementCount(psa, &count)) return false;
  if (psa->cbElements != 0 && count > (uint64_t{1} << 62) / psa->cbElements) return false;
  *bytes = static_cast<size_t>(count * psa->cbElements);
  return true;
}

void ReleaseElements(SAFEARRAY* psa) {
  if (psa->pvData == nullptr) return;
  uint64_t count;
  if (!ElementCount(psa, &count)) return;
  if (psa->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(psa->pvData);
    for (uint64_t i = 0; i < count; ++i) { SysFreeString(items[i]); items[i] = nullptr; }
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
    auto* items = static_cast<IUnknown**>(psa->pvData);
    for (uint64_t i = 0; i < count; ++i) {
      if (items[i] != nullptr) items[i]->Release();
      items[i] = nullptr;
    }
  } else if (psa->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(psa->pvData);
    for (uint64_t i = 0; i < count; ++i) VariantClear(&items[i]);
  }
}

}  // namespace

extern "C" {

HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
  if (ppsaOut == nullptr) return E_POINTER;
  *ppsaOut = nullptr;
  if (cDims == 0 || cDims > kMaxDims) return E_INVALIDARG;
  auto* block = static_cast<unsigned char*>(std::calloc(1, kFrontRoom + DescriptorSize(cDims)));
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* psa = reinterpret_cast<SAFEARRAY*>(block + kFrontRoom);
  psa->cDims = static_cast<USHORT>(cDims);
  *ppsaOut = psa;
  return S_OK;
}

// Records the element type only: whoever fills a hand-made array manages its
// elements, so no ownership flag is set here.
HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut) {
  const HRESULT hr = SafeArrayAllocDescriptor(cDims, ppsaOut);
  if (FAILED(hr)) return hr;
  SAFEARRAY* psa = *ppsaOut;
  psa->cbElements = static_cast<ULONG>(ElementSizeOf(vt));
  switch (vt) {
    case VT_DISPATCH:
      psa->fFeatures = FADF_HAVEIID;
      StoreIid(psa, IID_IDispatch);
      break;
    case VT_UNKNOWN:
      psa->fFeatures = FADF_HAVEIID;
      StoreIid(psa, IID_IUnknown);
      break;
    case VT_RECORD:
      psa->fFeatures = FADF_RECORD;
      break;
    default:
      psa->fFeatures = FADF_HAVEVARTYPE;
      *StoredVartype(psa) = vt;
      break;
  }
  return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  size_t bytes;
  if (!DataSize(psa, &bytes)) return E_OUTOFMEMORY;
  void* data = std::calloc(1, bytes == 0 ? 1 : bytes);
  if (data == nullptr) return E_OUTOFMEMORY;
  psa->pvData = data;
  return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (rgsabound == nullptr || cDims == 0) return nullptr;
  SAFEARRAY* psa = nullptr;
  if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
  if (psa->cbElements == 0) {
    SafeArrayDestroyDescriptor(psa);
    return nullptr;
  }
  psa->fFeatures |= OwnershipOf(vt);
  // The caller lists dimension 1 first; the descriptor keeps the last first.
  for (UINT i = 0; i < cDims; ++i) psa->rgsabound[cDims - 1 - i] = rgsabound[i];
  if (FAILED(SafeArrayAllocData(psa))) {
    SafeArrayDestroyDescriptor(psa);
    return nullptr;
  }
  return psa;
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  ReleaseElements(psa);
  if ((psa->fFeatures & FADF_STATIC) && psa->pvData != nullptr) {
    // Static data stays where the owner put it, cleared.
    size_t bytes;
    if (DataSize(psa, &bytes)) std::memset(psa->pvData, 0, bytes);
  } else if ((psa->fFeatures & kForeignData) == 0) {
    std::free(psa->pvData);
    psa->pvData = nullptr;
  }
  return S_OK;
}

HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if ((psa->fFeatures & (FADF_STATIC | FADF_EMBEDDED)) == 0)
    std::free(reinterpret_cast<unsigned char*>(psa) - kFrontRoom);
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  const HRESULT hr = SafeArrayDestroyData(psa);
  if (FAILED(hr)) return hr;
  return SafeArrayDestroyDescriptor(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
  if (psa->fFeatures & FADF_RECORD) {
    *pvt = VT_RECORD;
  } else if (psa->fFeatures & FADF_HAVEIID) {
    *pvt = (psa->fFeatures & FADF_DISPATCH) ? VT_DISPATCH : VT_UNKNOWN;
  } else if (psa->fFeatures & FADF_HAVEVARTYPE) {
    *pvt = *StoredVartype(psa);
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
  // As on the platform the result is a LONG; bounds beyond its range wrap.
  *plUbound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks >= kMaxLocks) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(psa);
  if (FAILED(hr)) return hr;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (ppsaOut == nullptr) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (psa == nullptr) return S_OK;
  if (psa->cbElements == 0) return E_INVALIDARG;
  size_t bytes;
  if (!DataSize(psa, &bytes)) return E_OUTOFMEMORY;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
  if (FAILED(hr)) return hr;
  copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~(kForeignData | FADF_FIXEDSIZE));
  copy->cbElements = psa->cbElements;
  std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
  // The recorded type goes with the copy.  Each is read only where its flag
  // says it is there: a host's own descriptor may have no more room in front.
  if (psa->fFeatures & FADF_HAVEIID) std::memcpy(FrontRoom(copy), FrontRoom(psa), sizeof(IID));
  if (psa->fFeatures & FADF_HAVEVARTYPE) *StoredVartype(copy) = *StoredVartype(psa);
  if (psa->pvData != nullptr) {
    hr = SafeArrayAllocData(copy);
    if (FAILED(hr)) {
      SafeArrayDestroyDescriptor(copy);
      return hr;
    }
    const uint64_t count = bytes / psa->cbElements;
    if (psa->fFeatures & FADF_BSTR) {
      auto* from = static_cast<BSTR*>(psa->pvData);
      auto* to = static_cast<BSTR*>(copy->pvData);
      for (uint64_t i = 0; i < count; ++i) {
        if (from[i] == nullptr) continue;
        to[i] = SysAllocStringByteLen(reinterpret_cast<const char*>(from[i]), SysStringByteLen(from[i]));
        if (to[i] == nullptr) hr = E_OUTOFMEMORY;
      }
    } else if (psa->fFeatures & FADF_VARIANT) {
      auto* from = static_cast<VARIANT*>(psa->pvData);
      auto* to = static_cast<VARIANT*>(copy->pvData);
      for (uint64_t i = 0; i < count && SUCCEEDED(hr); ++i) hr = VariantCopy(&to[i], &from[i]);
    } else {
      std::memcpy(copy->pvData, psa->pvData, bytes);
      if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* items = static_cast<IUnknown**>(copy->pvData);
        for (uint64_t i = 0; i < count; ++i)
          if (items[i] != nullptr) items[i]->AddRef();
      }
    }
    if (FAILED(hr)) {
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *ppsaOut = copy;
  return S_OK;
}

}  // extern "C"
