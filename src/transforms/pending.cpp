// Placeholders for the geometric transforms not built yet: each answers E_NOTIMPL.
#include "core/video_transform.h"

namespace vorlane {

HRESULT VideoTransform::TransformFlip(double, VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformPerspective(double, VARIANT_BOOL, double) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformSkew(double, VARIANT_BOOL, double) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformShift(double, LONG, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformRotate(double, double) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformResample(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformZoom(double, LONG) { return E_NOTIMPL; }
HRESULT VideoTransform::TransformMirror(double, double, LONG) { return E_NOTIMPL; }

}  // namespace vorlane
