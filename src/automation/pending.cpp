// Placeholders for late binding, not built yet: each answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT VideoTransform::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT VideoTransform::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT VideoTransform::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

}  // namespace vorlane

extern "C" HRESULT VariantChangeType(VARIANTARG*, const VARIANTARG*, USHORT, VARTYPE) {
  return E_NOTIMPL;
}
